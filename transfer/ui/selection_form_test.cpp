// The transfer's main form over copies of the bundled sample: both plans
// opened, the level buttons, the target following the source row, "Výběr
// tabulky", plans lacking tables, and a second form in the same program.
#include "transfer/ui/selection_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/session.h"
#include "engine/table.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"
#include "sources/ui/chooser_dialog.h"
#include "transfer/transfer_engine.h"
#include "transfer/ui/query_model.h"

namespace lhp::transfer {
namespace {

namespace fs = std::filesystem;

// QApplication keeps a reference to argc and uses argv for as long as it lives, so both stand at
// namespace scope and outlast the application each fixture may create. arg0 is a writable array
// because argv takes char*, which a string literal does not convert to.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

// The rows of a grid, each row's cells joined with "/".
std::vector<std::string> rows(QueryModel& model) {
  std::vector<std::string> out;
  for (int r = 0; r < model.Rows(); ++r) {
    std::string row;
    // The separator goes before each cell but the first, so an empty last cell still shows: cells
    // 5, 1, 5 and blank give "5/1/5/".
    for (int c = 0; c < model.columnCount(); ++c) row += (c ? "/" : "") + model.Text(r, c);
    out.push_back(row);
  }
  return out;
}

std::string currentRow(QueryModel& model, int row) {
  // A grid without a current row reports -1; turning that into text makes a comparison fail with a
  // readable value instead of asking the model for row -1.
  if (row < 0) return "(none)";
  std::string out;
  for (int c = 0; c < model.columnCount(); ++c) out += (c ? "/" : "") + model.Text(row, c);
  return out;
}

// The first matching row wins. A missing row is recorded as a failure without ending the test, and
// the caller goes on with -1.
int rowOf(QueryModel& model, const std::string& text) {
  const auto all = rows(model);
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == text) return static_cast<int>(i);
  ADD_FAILURE() << "no row " << text;
  return -1;
}

// Appends compartments (ID, ODD) and their sub-compartments (ID, parent, DIL) to a plan directory.
void addUnits(const fs::path& dir, const std::vector<std::pair<int, int>>& compartments,
              const std::vector<std::tuple<int, int, std::string>>& subCompartments) {
  // The tables are declared after the session they point to, so they are destroyed before it. The
  // session is separate from those of the form under test and ends with this call.
  engine::Session session;
  engine::Table odd(&session), dil(&session);
  odd.setDatabaseName(dir.string());
  odd.setTableName("ODDELENI.DB");
  odd.open();
  for (const auto& [id, number] : compartments) {
    odd.append();
    odd.setInteger("ID", id);
    odd.setInteger("VAZBA", 1);
    odd.setInteger("ODD", number);
    odd.post();
  }
  dil.setDatabaseName(dir.string());
  dil.setTableName("DILEC.DB");
  dil.open();
  // The parent is the compartment's ID, not its number: {51, 50, "B"} hangs on the compartment
  // with ID 50, whose ODD is 5, and so appears in the grid as "5/B".
  for (const auto& [id, parent, letter] : subCompartments) {
    dil.append();
    dil.setInteger("Id", id);
    dil.setInteger("Vazba", parent);
    dil.setString("DIL", letter);
    dil.post();
  }
  // Both tables are flushed so that the new rows are in the files before a form opens the same
  // directory through its own sessions.
  odd.flushBuffers();
  dil.flushBuffers();
}

// Each test gets its own copy of the sample plans, a recorder for messages and a script for
// questions, so nothing a test writes reaches the next one. Derived fixtures change the plans in
// their constructors, before a test body opens the form.
class SelectionFormTest : public ::testing::Test {
 protected:
  SelectionFormTest() {
    // An application already present is reused, since Qt allows one at a time. Otherwise the
    // fixture owns one for the length of this test.
    if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
    fs::create_directories(program());
  }

  fs::path program() const { return sample.root() / "program"; }

  // Whatever paths the caller set are replaced by those of the fixture's sample; the dialog and
  // the table chooser are kept. A test that needs another copy of the plans must therefore build
  // TFVyber itself. The wait lets the window appear before the tests send mouse clicks to its
  // buttons.
  std::unique_ptr<TFVyber> open(SelectionOptions o = {}) {
    o.zrkIni = sample.zrkIni();
    o.programDirectory = program();
    auto form = std::make_unique<TFVyber>(std::move(o));
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
  }

  // Declared first and so destroyed last, after the other members. Forms are locals of the test
  // bodies and are gone before any of these.
  std::unique_ptr<QApplication> app;
  sources::testing::SampleCopy sample;
  ScopedRecordingUi ui;
  ScopedScriptedQuestions questions;
};

TEST_F(SelectionFormTest, OpensBothPlansWithTheirDirectories) {
  auto form = open();
  EXPECT_EQ(form->Target().Status(), sources::Ovr98Status::Open);
  EXPECT_EQ(form->Source().Status(), sources::Ovr98Status::Open);
  EXPECT_EQ(form->Target().PlanDirectory(), sample.targetData());
  EXPECT_EQ(form->Source().PlanDirectory(), sample.sourceData());
  EXPECT_EQ(form->Label3->text().toStdString(), "Kam : " + sample.targetData().string());
  EXPECT_EQ(form->Label4->text().toStdString(), "Odkud : " + sample.sourceData().string());
  EXPECT_EQ(form->windowTitle().toStdString(), "Sorvel 2005 - Výběr ");
  EXPECT_FALSE(form->Button2->isVisible());
  // This flag belongs to the whole program, not to the form, so it has to be down again once both
  // plans are open.
  EXPECT_FALSE(sources::CtiZdrojovaData);
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
  // Opening the plans chooses no level; both grids stay empty until a button is clicked.
  EXPECT_EQ(form->SourceModel().Rows(), 0);
  EXPECT_EQ(form->TargetModel().Rows(), 0);
}

TEST_F(SelectionFormTest, LevelButtonsFillBothGrids) {
  auto form = open();
  struct Case {
    // A pointer to member lets the table below name a button without a form at hand; it is bound
    // to the open form inside the loop.
    QPushButton* TFVyber::*button;
    std::vector<std::string> columns;
    std::vector<std::string> source, target;
  };
  // The cases run on one form, so each click also has to replace the previous level's columns and
  // rows. Group 10 is expected before group 2 because the order is that of text, not of numbers.
  const Case cases[] = {
      {&TFVyber::ButOdd, {"ODD"}, {"1", "2", "3"}, {"2"}},
      {&TFVyber::ButDl, {"ODD", "DIL"}, {"1/A", "1/B", "2/A"}, {"2/A"}},
      {&TFVyber::ButPor, {"ODD", "DIL", "POR"}, {"1/A/a", "1/B/b", "2/A/a"}, {"2/A/a"}},
      {&TFVyber::ButSkup,
       {"ODD", "DIL", "POR", "PSK"},
       {"1/A/a/10", "1/A/a/2", "1/B/b/7", "2/A/a/6"},
       {"2/A/a/6"}},
  };
  for (const Case& c : cases) {
    QPushButton* button = (*form).*c.button;
    SCOPED_TRACE(button->text().toStdString());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(rows(form->SourceModel()), c.source);
    EXPECT_EQ(rows(form->TargetModel()), c.target);
    for (std::size_t i = 0; i < c.columns.size(); ++i) {
      EXPECT_EQ(form->SourceModel().Column(c.columns[i]), static_cast<int>(i));
      EXPECT_EQ(form->TargetModel().Column(c.columns[i]), static_cast<int>(i));
    }
    // Refilling puts both sides on their first row, even where they do not match: at the second
    // level the source stands on 1/A while the target has just 2/A.
    EXPECT_EQ(form->SourceRow(), 0);
    EXPECT_EQ(form->TargetRow(), 0);
  }
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
}

// Compartment 5 on both sides; only the source has 5A, both have 5B; the
// target's next compartment 6 has an A of its own.
class FollowingTest : public SelectionFormTest {
 protected:
  FollowingTest() {
    // The same units get different IDs in the two plans: 5B is row 16 under 5 in the source but
    // row 51 under 50 in the target. Matching by ID would therefore fail; the numbers and letters
    // have to be compared.
    addUnits(sample.sourceData(), {{5, 5}}, {{15, 5, "A"}, {16, 5, "B"}});
    addUnits(sample.targetData(), {{50, 5}, {60, 6}}, {{51, 50, "B"}, {61, 60, "A"}});
  }
};

TEST_F(FollowingTest, TargetFollowsTheSourceRowAsDeepAsItCan) {
  auto form = open();
  QTest::mouseClick(form->ButDl, Qt::LeftButton);
  ASSERT_EQ(rows(form->TargetModel()), (std::vector<std::string>{"2/A", "5/B", "6/A"}));
  struct Case {
    const char* source;
    const char* target;
  };
  // Neighbouring cases name different source rows, because setting the row that is already current
  // emits no change and the target would not be moved. The first case differs from 1/A, where the
  // refill leaves the source.
  const Case cases[] = {
      {"2/A", "2/A"},
      {"5/A", "5/B"},  // 5A only in the source: the first row of 5, not 6A
      {"5/B", "5/B"},
      {"1/B", "2/A"},  // compartment 1 not in the target: its first row
      {"2/A", "2/A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Row 2 is 6/A, which no case expects, so a target that fails to move is noticed every time.
    form->SetTargetRow(2);
    // The row is set through the view, as a user's click would do, rather than through
    // SetSourceRow.
    form->DBGrid1->setCurrentIndex(form->SourceModel().index(rowOf(form->SourceModel(), c.source), 1));
    EXPECT_EQ(currentRow(form->TargetModel(), form->TargetRow()), c.target);
  }
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
}

TEST_F(FollowingTest, ChosenTableDetachesUntilSubCompartments) {
  // A table file whose name would be SQL of its own: read as the table it names.
  const std::string stem = "moje \"odd\" kopie; delete from oddeleni --";
  // The .PX file is copied under the new stem as well, so the table keeps its primary index beside
  // it.
  for (const char* ext : {".DB", ".PX"})
    fs::copy_file(sample.sourceData() / (std::string("ODDELENI") + ext), sample.sourceData() / (stem + ext));
  std::vector<fs::path> starts;
  SelectionOptions o;
  o.chooseTable = [&](const fs::path& start) {
    starts.push_back(start);
    // The file on disk ends in ".DB" while the answer ends in ".db", so the table must be found
    // whatever the case of its extension.
    return sample.sourceData() / (stem + ".db");
  };
  auto form = open(std::move(o));
  QTest::mouseClick(form->ButOdd, Qt::LeftButton);
  ASSERT_EQ(rows(form->TargetModel()), (std::vector<std::string>{"2", "5", "6"}));
  ASSERT_TRUE(form->SynchronisationAttached());

  QTest::mouseClick(form->Button1, Qt::LeftButton);
  ASSERT_EQ(ui.ui.messages, std::vector<std::string>{});
  // One call, started in the source plan's directory.
  EXPECT_EQ(starts, std::vector<fs::path>{sample.sourceData()});
  EXPECT_FALSE(form->SynchronisationAttached());
  // The chosen table shows its own columns, ID, VAZBA, ODD and a blank one, instead of the level's
  // single ODD. "5/1/5/" is the row the fixture appended.
  EXPECT_EQ(rows(form->SourceModel()), (std::vector<std::string>{"1/1/1/", "2/1/2/", "3/1/3/", "5/1/5/"}));
  // The target is put on compartment 6 and the source on compartment 2, which the target has in
  // its first row. An attached synchronisation would move the target to row 0, so staying on 2
  // proves it is detached.
  form->SetTargetRow(2);
  form->SetSourceRow(rowOf(form->SourceModel(), "2/1/2/"));
  EXPECT_EQ(form->TargetRow(), 2);

  // Another level keeps it detached; "Dílce" attaches it again.
  QTest::mouseClick(form->ButPor, Qt::LeftButton);
  EXPECT_FALSE(form->SynchronisationAttached());
  QTest::mouseClick(form->ButDl, Qt::LeftButton);
  EXPECT_TRUE(form->SynchronisationAttached());
  form->SetSourceRow(rowOf(form->SourceModel(), "5/B"));
  EXPECT_EQ(currentRow(form->TargetModel(), form->TargetRow()), "5/B");
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
}

TEST_F(SelectionFormTest, FileChooserGivesTheChosenTable) {
  auto form = open();
  QTest::mouseClick(form->ButDl, Qt::LeftButton);
  std::vector<std::string> listed;
  // The click further down does not return until the modal chooser closes, so the work on the
  // chooser is queued beforehand and runs in the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    auto* chooser = qobject_cast<sources::TS_VyhlSoub1*>(QApplication::activeModalWidget());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->Directory(), sample.sourceData().string());
    for (int i = 0; i < chooser->FileListBox1->count(); ++i)
      listed.push_back(chooser->FileListBox1->item(i)->text().toStdString());
    const auto found = chooser->FileListBox1->findItems("LHC.DB", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    chooser->FileListBox1->setCurrentItem(found[0]);
    QTest::mouseClick(chooser->OKBtn, Qt::LeftButton);
  });
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
  // The chooser offers table files but leaves out the index files lying beside them.
  EXPECT_NE(std::find(listed.begin(), listed.end(), "ODDELENI.DB"), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "ODDELENI.PX"), listed.end());
  EXPECT_FALSE(form->SynchronisationAttached());
  // The previous level had ODD as its first column. Its absence, with ID in first place, shows
  // that the grid took over the columns of the chosen table.
  EXPECT_EQ(form->SourceModel().Column("ODD"), -1);
  EXPECT_EQ(form->SourceModel().Column("ID"), 0);
  EXPECT_GT(form->SourceModel().Rows(), 0);
}

TEST_F(SelectionFormTest, ChooserLeftWithoutAFileChangesNothing) {
  SelectionOptions o;
  // An empty path stands for a chooser closed without a choice; the level's rows and the
  // synchronisation must both survive it.
  o.chooseTable = [](const fs::path&) { return fs::path(); };
  auto form = open(std::move(o));
  QTest::mouseClick(form->ButDl, Qt::LeftButton);
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  EXPECT_TRUE(form->SynchronisationAttached());
  EXPECT_EQ(rows(form->SourceModel()), (std::vector<std::string>{"1/A", "1/B", "2/A"}));
}

TEST_F(SelectionFormTest, PlanLackingATableSaysWhichAndStillShowsTheRest) {
  struct Case {
    fs::path dir;
    const char* side;
  };
  const Case cases[] = {
      {sample.targetData(), "Data, do kterých se nahrává,"},
      {sample.sourceData(), "Data, ze kterých se načítá,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    // Each case damages a fresh copy, so exactly one of the two plans lacks the table.
    sources::testing::SampleCopy copy;
    // c.dir lies in the fixture's sample; its path relative to that root is carried over to the
    // same place in the copy.
    const fs::path dir = copy.root() / fs::relative(c.dir, sample.root());
    // The index files go together with the table. fs::remove does not throw for a file that isn't
    // there, so the list may name more than the sample has.
    for (const char* f : {"POROST.DB", "POROST.PX", "POROST.X02", "POROST.Y02"}) fs::remove(dir / f);
    ui.ui.messages.clear();
    {
      SelectionOptions o;
      o.zrkIni = copy.zrkIni();
      o.programDirectory = program();
      // Built directly, because open() would put the fixture's own zrkIni in place of the copy's.
      TFVyber form(std::move(o));
      form.show();
      bool named = false;
      // Opening may report more than one thing; it is enough that one message begins with the
      // damaged side and names the table.
      for (const std::string& m : ui.ui.messages)
        if (m.starts_with(c.side) && m.find("POROST") != std::string::npos) named = true;
      EXPECT_TRUE(named) << (ui.ui.messages.empty() ? "no message" : ui.ui.messages.back());
      ui.ui.messages.clear();
      QTest::mouseClick(form.ButPor, Qt::LeftButton);
      // The level is opened on both sides, yet the one missing table must give a single message.
      ASSERT_EQ(ui.ui.messages.size(), 1u);
      EXPECT_NE(ui.ui.messages[0].find("Tabulka porost v adresáři \"" + dir.string() + "\" chybí."), std::string::npos)
          << ui.ui.messages[0];
      ui.ui.messages.clear();
      QTest::mouseClick(form.ButOdd, Qt::LeftButton);
      EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
      EXPECT_EQ(form.SourceModel().Rows(), 3);
    }
  }
}

TEST_F(SelectionFormTest, OpensAgainInTheSameProgram) {
  // The first form is destroyed at the end of its round, so the second one meets whatever
  // program-wide state it left behind and must open the same directories and rows.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto form = open();
    EXPECT_EQ(form->Label3->text().toStdString(), "Kam : " + sample.targetData().string());
    EXPECT_EQ(form->Label4->text().toStdString(), "Odkud : " + sample.sourceData().string());
    QTest::mouseClick(form->ButDl, Qt::LeftButton);
    EXPECT_EQ(rows(form->SourceModel()), (std::vector<std::string>{"1/A", "1/B", "2/A"}));
    EXPECT_EQ(rows(form->TargetModel()), (std::vector<std::string>{"2/A"}));
  }
  EXPECT_FALSE(sources::CtiZdrojovaData);
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
}

// The conflict dialog as a script: each question takes the next answer;
// once the script is used up, the dialog is closed undecided.
class ScriptedDialog : public ConflictDialog {
 public:
  // The question is noted first, then whileAsked runs while the transfer is still waiting, and
  // only then is an answer taken. False means closed undecided; with true the engine finds the
  // answer in Odpoved.
  bool Ask(const ConflictQuestion& q) override {
    asked.push_back(q.Label1);
    if (whileAsked) whileAsked();
    if (answers.empty()) return false;
    Odpoved = answers.front();
    answers.pop_front();
    return true;
  }
  std::string Designation() const override { return designation; }
  std::deque<std::string> answers;
  std::vector<std::string> asked;
  std::string designation;
  std::function<void()> whileAsked;
};

class TransferButtonsTest : public SelectionFormTest {
 protected:
  std::unique_ptr<TFVyber> openScripted() {
    SelectionOptions o;
    // The form does not own this dialog. It is a member of the fixture, so it outlives the form,
    // which is a local of the test.
    o.dialog = &dialog;
    // ID.DB serves as a table without an ODD column, which the engine cannot take rows from.
    o.chooseTable = [this](const fs::path&) { return sample.sourceData() / "ID.DB"; };
    return open(std::move(o));
  }
  ScriptedDialog dialog;
};

TEST_F(TransferButtonsTest, RowCopiesTheSourceRowsUnitAndObnovShowsIt) {
  auto form = openScripted();
  QTest::mouseClick(form->ButDl, Qt::LeftButton);
  form->SetSourceRow(rowOf(form->SourceModel(), "1/B"));
  QTest::mouseClick(form->ButRadek, Qt::LeftButton);
  ASSERT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
  // Copying a row does not refill the target grid; the new unit appears after "Obnov", which also
  // puts the target on the row matching the source's 1/B.
  EXPECT_EQ(rows(form->TargetModel()), (std::vector<std::string>{"2/A"}));
  QTest::mouseClick(form->ButObnov, Qt::LeftButton);
  EXPECT_EQ(rows(form->TargetModel()), (std::vector<std::string>{"1/B", "2/A"}));
  EXPECT_EQ(currentRow(form->TargetModel(), form->TargetRow()), "1/B");
  EXPECT_TRUE(dialog.asked.empty());
}

TEST_F(TransferButtonsTest, WholeTableAsksForWhatExistsAndGoesOn) {
  auto form = openScripted();
  QTest::mouseClick(form->ButDl, Qt::LeftButton);
  // One answer is enough: of the source's 1/A, 1/B and 2/A, the target already has just 2/A.
  dialog.answers = {"N"};
  QTest::mouseClick(form->ButCelTab, Qt::LeftButton);
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
  EXPECT_EQ(dialog.asked, std::vector<std::string>{" Dílec \"2A\" již existuje."});
  QTest::mouseClick(form->ButObnov, Qt::LeftButton);
  EXPECT_EQ(rows(form->TargetModel()), (std::vector<std::string>{"1/A", "1/B", "2/A"}));
}

TEST_F(TransferButtonsTest, WholeTableWithoutOddSaysSoOnce) {
  auto form = openScripted();
  QTest::mouseClick(form->ButOdd, Qt::LeftButton);
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  // With more than one row, a complaint made per row would show up as several messages; exactly
  // one is expected.
  ASSERT_GT(form->SourceModel().Rows(), 1);
  // Comparing the bytes of the whole directory shows that the refused transfer wrote nothing at
  // all.
  const auto before = sources::testing::treeBytes(sample.targetData());
  QTest::mouseClick(form->ButCelTab, Qt::LeftButton);
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Z tabulky nelze načítat, chybí sloupec ODD "});
  EXPECT_EQ(sources::testing::treeBytes(sample.targetData()), before);
}

TEST_F(TransferButtonsTest, AllDataStopsWhenTheDialogIsClosed) {
  struct Case {
    std::deque<std::string> answers;
    std::vector<std::string> messages;
    std::vector<std::string> compartments;
  };
  // Closed at compartment 2: compartment 1 copied before stays, 3 is never reached.
  const Case cases[] = {
      {{"N"}, {}, {"1", "2", "3"}},
      {{}, {"Přenos byl přerušen."}, {"1", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers.size());
    // The transfer writes into the target, so each case starts from an unchanged copy.
    sources::testing::SampleCopy copy;
    ScriptedDialog script;
    script.answers = c.answers;
    SelectionOptions o;
    o.zrkIni = copy.zrkIni();
    o.programDirectory = program();
    o.dialog = &script;
    TFVyber form(std::move(o));
    form.show();
    ui.ui.messages.clear();
    // No level has been shown yet: taking all data does not depend on what the source grid holds.
    QTest::mouseClick(form.ButVse, Qt::LeftButton);
    EXPECT_EQ(ui.ui.messages, c.messages);
    // The target's compartment 2 is merged without asking; its 2A asks.
    EXPECT_EQ(script.asked, std::vector<std::string>{" Dílec \"2A\" již existuje."});
    QTest::mouseClick(form.ButOdd, Qt::LeftButton);
    auto compartments = rows(form.TargetModel());  // in the table's order
    std::sort(compartments.begin(), compartments.end());
    EXPECT_EQ(compartments, c.compartments);
  }
}

TEST_F(TransferButtonsTest, NoSecondCommandWhileATransferRuns) {
  auto form = openScripted();
  QTest::mouseClick(form->ButPor, Qt::LeftButton);
  dialog.answers = {"N"};
  // These clicks arrive from inside Ask, while the work of "Všechna data" is still running, and
  // must be dropped rather than queued for later.
  dialog.whileAsked = [&] {
    QTest::mouseClick(form->ButSmaz, Qt::LeftButton);
    QTest::mouseClick(form->ButOdd, Qt::LeftButton);
  };
  QTest::mouseClick(form->ButVse, Qt::LeftButton);
  EXPECT_EQ(dialog.asked.size(), 1u);
  // The delete button would have asked for confirmation, and the compartment button would have
  // removed the POR column; neither happened.
  EXPECT_TRUE(questions.script.asked.empty());
  EXPECT_EQ(form->SourceModel().Column("POR"), 2);
  // Once it has ended, the buttons work again.
  QTest::mouseClick(form->ButOdd, Qt::LeftButton);
  EXPECT_EQ(form->SourceModel().Column("POR"), -1);
}

TEST_F(TransferButtonsTest, DeleteAsksAndRefreshesTheTarget) {
  auto form = openScripted();
  QTest::mouseClick(form->ButPor, Qt::LeftButton);
  ASSERT_EQ(rows(form->TargetModel()), (std::vector<std::string>{"2/A/a"}));
  const auto before = sources::testing::treeBytes(sample.targetData());
  // First the refusal: one question, with the focus away from yes, and neither the files nor the
  // grid change.
  questions.script.answers = {Answer{false, false}};
  QTest::mouseClick(form->ButSmaz, Qt::LeftButton);
  ASSERT_EQ(questions.script.asked.size(), 1u);
  EXPECT_EQ(questions.script.asked[0].line1, "Mám opravdu smazat porost 2Aa");
  EXPECT_FALSE(questions.script.asked[0].yesFocused);
  EXPECT_EQ(sources::testing::treeBytes(sample.targetData()), before);
  EXPECT_EQ(rows(form->TargetModel()), (std::vector<std::string>{"2/A/a"}));

  // The script holds three consents so that further questions, if the deletion asks them, are
  // answered too; their number is not checked.
  questions.script.answers = {Answer{true, false}, Answer{true, false}, Answer{true, false}};
  QTest::mouseClick(form->ButSmaz, Qt::LeftButton);
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
  // Unlike copying, deleting refreshes the target grid without "Obnov". The stand was its one row,
  // so the grid is empty and has no current row.
  EXPECT_TRUE(rows(form->TargetModel()).empty());
  EXPECT_EQ(form->TargetRow(), -1);
}

}  // namespace
}  // namespace lhp::transfer
