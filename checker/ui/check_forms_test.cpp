// Offscreen tests of the checker's forms: boxes, the saved selection, the
// run over the sample plan and the error list and report over its findings.
#include "checker/ui/check_forms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <set>

#include "base/ini_file.h"
#include "checker/check_catalog.h"
#include "checker/check_run.h"
#include "checker/error_table.h"
#include "checker/gis_tables.h"
#include "checker/ui/brevok_program.h"
#include "checker/ui/error_list_form.h"
#include "checker/ui/error_report.h"
#include "checker/ui/ui_test_support.h"
#include "engine/session.h"
#include "engine/table.h"
#include "forest/forest_classes.h"
#include "framework/core/class_registry.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "framework/tools/world.h"
#include "sources/chooser.h"
#include "sources/forest_unit.h"
#include "sources/ovr98.h"

namespace lhp::checker {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::SampleCopy;

// The program as main() starts it, over a copy of the sample plan.
struct Program {
  // The three pointers below are taken from this object and not deleted here, so use them no
  // longer than the Program itself lives.
  BrevokProgram program;
  TSPX_Kont* main = nullptr;
  TSpx_Chyby* errors = nullptr;
  TSPXKoVZQ* vzq = nullptr;

  // The pointers are fetched after Start() because the error list does not exist before a
  // successful one: Errors() still returns null when the start was refused. The expectation is a
  // non-fatal one, since a constructor cannot hold an ASSERT, which returns from its function.
  Program(const fs::path& zrk, const fs::path& programDir) : program(zrk, programDir) {
    EXPECT_TRUE(program.Start());
    main = program.Main();
    errors = program.Errors();
    vzq = program.Enterprise();
  }
};

// Member order matters here. The application comes first because no widget can exist without it,
// and programDir comes after sample because its initialiser calls sample.root(). Members are
// destroyed in reverse, so the application outlives the rest.
struct CheckForms : ::testing::Test {
  std::unique_ptr<QApplication> application = testing::app();
  ScopedRecordingUi ui;
  ScopedScriptedQuestions questions;
  sources::ScriptedChooser chooser;
  sources::DirectoryChooser* previousChooser = nullptr;
  SampleCopy sample;
  fs::path programDir = sample.root() / "program";
  // What the selection commands' chooser answers, in order.
  std::vector<std::string> chosen;

  // The two flags in sources are globals shared by all tests of the process, so each test sets
  // them back before a program starts. SetChooser returns the chooser it replaces, which TearDown
  // puts back because the fixture's own one dies with the fixture.
  void SetUp() override {
    RegisterFrameworkClasses();
    RegisterForestClasses();
    sources::CtiZdrojovaData = false;
    sources::NeptatSeNaAdresar = false;
    previousChooser = sources::SetChooser(&chooser);
    fs::create_directories(programDir);
  }
  void TearDown() override { sources::SetChooser(previousChooser); }

  // Starts a program over the fixture's plan. It may be called several times in one test, and each
  // start reads zrk.ini as the earlier ones left it. The chooser hook captures the fixture, not a
  // copy of the list, so a test can fill chosen after the start, just before the click that needs
  // it. Each call takes one answer from the front, and an empty list answers kNicSeNavybralo.
  std::unique_ptr<Program> start() {
    auto p = std::make_unique<Program>(sample.zrkIni(), programDir);
    p->main->VyhledejSoubor = [this](const std::string&, const std::string&, const std::string&) {
      if (chosen.empty()) return std::string(sources::kNicSeNavybralo);
      std::string answer = chosen.front();
      chosen.erase(chosen.begin());
      return answer;
    };
    return p;
  }

  // Opens the file anew on each call, so the value is what the program has really written to disk.
  // A missing key reads as an empty string.
  std::string zrkValue(const std::string& key) {
    IniFile ini(sample.zrkIni());
    return ini.ReadString("DATABASE", key, "");
  }

  // Adds a second sub-compartment "a" to the sample's compartment 2: the
  // loader keeps both, and the walk can make only the first one current.
  void addDuplicateSubCompartment() {
    // Works in a session of its own, which ends with the function. Call it before the run that
    // should meet the duplicate, because it changes the table on disk and tells no running program
    // about it.
    engine::Session session;
    engine::Table t(&session);
    t.setDatabaseName(sample.targetData().string());
    t.setTableName("DILEC.DB");
    t.open();
    t.append();
    // The new row has its own Id, 21, so it clashes with the existing "a" by Vazba and DIL and not
    // by Id.
    t.setValue("Id", engine::Value(std::int32_t{21}));
    t.setValue("Vazba", engine::Value(std::int32_t{10}));
    t.setValue("DIL", engine::Value(std::string("a")));
    t.post();
    // Flushed and closed before returning, so that the program's own session finds the row in the
    // file.
    t.flushBuffers();
    t.close();
  }

  // Reads the target plan. A test that runs over a source plan has to call readErrorTable with
  // that directory itself.
  std::vector<ErrorRow> errorRows() { return readErrorTable(sample.targetData()); }
};

// The last status line of a finished run over the plan: the count is of its error table's rows.
std::string doneStatus(const fs::path& plan) {
  // The expected count comes from the table on disk and not from a fixed number, so comparing it
  // with Edit1 ties the shown count to the stored rows. Call it after the run, since the next run
  // replaces the table.
  return kStatusDone + std::string(kFindingsCount) + std::to_string(readErrorTable(plan).size());
}

// Gives the numbers in the order of checkBoxes(), so an expected list such as {70, 72} has to
// follow that order too.
std::vector<int> checkedNumbers(const TSPX_Kont& f) {
  std::vector<int> out;
  for (const CheckBoxInfo& b : checkBoxes()) {
    if (f.Box(b.number)->isChecked()) out.push_back(b.number);
  }
  return out;
}

// Runs the start twice, with the question first left and then answered. Each pass builds a new
// BrevokProgram, since the outcome of Start() decides which forms exist.
TEST_F(CheckForms, StartUpAsksForThePlanDirectoryAndEndsWhenTheQuestionIsLeft) {
  {
    // With SORVEL set to ANO the start asks for the plan directory. The value has to be saved
    // before the program is built, because the program reads it from the file.
    IniFile ini(sample.zrkIni());
    ini.WriteString("DATABASE", "SORVEL", "ANO");
    ini.Save();
  }
  struct Case {
    bool answer;  // the plan directory chosen, or the question left
  };
  for (const Case& c : {Case{false}, Case{true}}) {
    // Both lists are emptied in each pass, so that the single request and the messages checked
    // below belong to this start alone. An empty answer list stands for a user who leaves the
    // question.
    chooser.asked.clear();
    chooser.answers.clear();
    if (c.answer) chooser.answers.push_back(sample.targetData().string());
    ui.ui.messages.clear();
    BrevokProgram program(sample.zrkIni(), programDir);
    EXPECT_EQ(program.Start(), c.answer);
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].caption, "Vyhledej adresář dat morviku98.");
    if (!c.answer) {
      EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Neúspěšné otevření souboru s údaji."});
      EXPECT_FALSE(program.Main()->isVisible());
      // After a refused start the main form exists but stays hidden, and there is no error list at
      // all, so the rest of the pass is skipped.
      EXPECT_EQ(program.Errors(), nullptr);
      continue;
    }
    EXPECT_TRUE(ui.ui.messages.empty());
    TSPX_Kont& main = *program.Main();
    EXPECT_TRUE(main.isVisible());
    // Showing the main form made the first forest unit, listed in the world's object model.
    ASSERT_NE(main.LesniCelek(), nullptr);
    EXPECT_GE(main.World()->ObjectModel()->IndexOf(main.LesniCelek()), 0);
    // The chosen directory is stored with the prefix "PATH=", the same form the other tests write
    // when they switch plans.
    EXPECT_EQ(zrkValue("DATA"), "PATH=" + sample.targetData().string());
    EXPECT_EQ(program.Enterprise()->windowTitle(), QStringLiteral("SPXKoVZQ"));
    // The enterprise form is made at the start but stays hidden until its button is clicked.
    EXPECT_FALSE(program.Enterprise()->isVisible());
    QTest::mouseClick(main.ButVZQ, Qt::LeftButton);
    EXPECT_TRUE(program.Enterprise()->isVisible());
  }
}

// Compares the boxes with the catalogue one by one. A check that is not built keeps its box,
// checked but disabled, so being checked says nothing about whether a check can run.
TEST_F(CheckForms, EveryBoxIsNumberedCheckedAndPlacedAndOnlyBuiltChecksAreOffered) {
  auto p = start();
  ASSERT_EQ(checkBoxes().size(), 113u);
  for (const CheckBoxInfo& b : checkBoxes()) {
    QCheckBox* box = p->main->Box(b.number);
    ASSERT_NE(box, nullptr) << b.number;
    // The whole caption, or its start ending in "…" with the whole as the tooltip.
    const QString caption = QString::fromStdString(numberedCaption(b));
    // A shortened caption ends in one character, U+2026, so chopped(1) leaves exactly the part
    // that must begin the full caption.
    if (box->text() != caption) {
      EXPECT_TRUE(box->text().endsWith(QChar(0x2026))) << b.number;
      EXPECT_TRUE(caption.startsWith(box->text().chopped(1))) << b.number;
      EXPECT_EQ(box->toolTip(), caption) << b.number;
    }
    EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), kBoxWidth) << b.number;
    EXPECT_EQ(box->objectName().toStdString(), b.component);
    EXPECT_TRUE(box->isChecked()) << b.number;
    EXPECT_EQ(box->isEnabled(), isCheckBuilt(b.number)) << b.number;
    // Box() finds boxes of both forms through the main form, so the owning window is what tells
    // the two kinds apart.
    EXPECT_EQ(box->window(), b.form == CheckFormKind::Main ? static_cast<QWidget*>(p->main)
                                                           : static_cast<QWidget*>(p->vzq));
  }
  struct Place {
    int number, left, top;
  };
  // Columns are 206 apart and rows 20. On the main form box 4 stands in the fourth column, 8 + 3 *
  // 206 = 626, and box 5 starts the next row at 102 + 20 = 122. The enterprise form has three
  // columns at its top: box 86 is at 8 + 2 * 206 = 420 and box 87 starts the row at 41 + 20 = 61.
  for (const Place& c : {Place{1, 8, 102}, Place{4, 626, 102}, Place{5, 8, 122}, Place{115, 420, 673},
                         Place{84, 8, 41}, Place{86, 420, 41}, Place{87, 8, 61}, Place{112, 214, 224}}) {
    QCheckBox* box = p->main->Box(c.number);
    EXPECT_EQ(box->geometry(), QRect(c.left, c.top, kBoxWidth, kBoxHeight)) << c.number;
  }
  EXPECT_EQ(p->main->windowTitle(), QStringLiteral("Kontroly"));
  EXPECT_EQ(p->main->ButUlNast->text(), QStringLiteral("Ulož nasatvení kontrol"));
  // Without a saved name in zrk.ini the selection file defaults to brevok.vbk in the program
  // directory, which is where a later save without a chooser goes.
  EXPECT_EQ(p->main->EdAdrKont->text().toStdString(), (programDir / "brevok.vbk").string());
  // A first start has no selection file: nothing said, nothing changed.
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_FALSE(p->main->Selection().NastaveniZmeneno());
}

// Answers every chooser with the directory it opens on, as a user accepting
// the GIS tables zrk.ini names.
class ConfirmingChooser : public sources::DirectoryChooser {
 public:
  // Returning the start directory unchanged accepts whatever the request proposes, so the run can
  // go on without scripted answers.
  std::string Choose(const sources::ChooserRequest& request) override { return request.startDirectory; }
};

// Uses its own copy of the faulty sample and runs over its source plan, so the fixture's sample
// and the helpers tied to it, start(), zrkValue() and errorRows(), do not apply here.
TEST_F(CheckForms, EveryCheckARunRecordsOverTheFaultySampleHasItsBoxEnabled) {
  SampleCopy faulty("sample98-faulty");
  {
    IniFile ini(faulty.zrkIni());
    ini.WriteString("DATABASE", "DATA", "PATH=" + faulty.sourceData().string());
    ini.Save();
  }
  ConfirmingChooser confirming;
  // Replaces the fixture's chooser, which has no answers scripted. It has to be installed before
  // the program starts, as the start may already ask.
  sources::SetChooser(&confirming);
  fs::create_directories(faulty.root() / "program");
  Program p(faulty.zrkIni(), faulty.root() / "program");
  QTest::mouseClick(p.main->ButVse, Qt::LeftButton);
  EXPECT_EQ(p.main->Edit1->text().toStdString(), doneStatus(faulty.sourceData()));
  // A set, because one check can record many rows. Each number then counts 1 if the check found
  // anything and 0 if it found nothing.
  std::set<int> recorded;
  for (const ErrorRow& r : readErrorTable(faulty.sourceData())) {
    ASSERT_TRUE(r.CisKont.has_value()) << r.Poznamka;
    recorded.insert(*r.CisKont);
  }
  // The sample plants faults of the comparisons made in check 72's pass.
  for (int n : {72, 73, 74, 75, 76, 77, 78, 79, 80, 81}) EXPECT_EQ(recorded.count(n), 1u) << n;
  for (int n : recorded) {
    // Structural anomalies carry a number that belongs to no box, so looking one up would fail the
    // test for no reason.
    if (n == kStructuralAnomaly) continue;
    EXPECT_TRUE(isCheckBuilt(n)) << n;
    ASSERT_NE(p.main->Box(n), nullptr) << n;
    EXPECT_TRUE(p.main->Box(n)->isEnabled()) << n;
  }
  // The local chooser is about to go out of scope, so the fixture's chooser is installed again and
  // no pointer to a dead object stays behind.
  sources::SetChooser(&chooser);
}

// Recognises the anomaly for the added sub-compartment: compartment 2, "a", no Por, and the word
// for duplicate in the remark. An empty optional compares unequal to a value, so rows without Odd
// or Dil simply do not match.
bool isDuplicateRow(const ErrorRow& r) {
  return r.CisKont == kStructuralAnomaly && r.Odd == 2 && r.Dil == std::string("a") && !r.Por &&
         r.Poznamka.find("duplicitní") != std::string::npos;
}

// The plain run with every box checked and nothing changed since the start. The click returns when
// the run has ended, so its results can be read straight after it.
TEST_F(CheckForms, ARunOverTheSampleAsksNothingAndFillsTheErrorTableAndTheList) {
  auto p = start();
  QTest::mouseClick(p->main->ButVse, Qt::LeftButton);
  // The selection is unchanged, so the run has no reason to offer a save.
  EXPECT_TRUE(questions.script.asked.empty());
  // zrk.ini names the sample's GIS tables: no chooser either, and both are read.
  EXPECT_TRUE(chooser.asked.empty());
  EXPECT_EQ(p->main->Edit1->text().toStdString(), doneStatus(sample.targetData()));
  for (const ErrorRow& r : errorRows()) {
    EXPECT_NE(r.Poznamka, kP0110NotRead);
    EXPECT_NE(r.Poznamka, kP0135NotRead);
  }
  EXPECT_EQ(zrkValue("HARVO"), (sample.gis() / "P0110.dbf").string());
  ASSERT_TRUE(fs::exists(sample.targetData() / "TB_CHyby.DB"));
  // Every row is a structural anomaly or a finding of a built check, of the
  // sample's one compartment, and none is a duplicate.
  const std::vector<ErrorRow> rows = errorRows();
  for (const ErrorRow& r : rows) {
    ASSERT_TRUE(r.CisKont.has_value()) << r.Poznamka;
    EXPECT_TRUE(*r.CisKont == kStructuralAnomaly || isCheckBuilt(*r.CisKont)) << r.Poznamka;
    EXPECT_EQ(r.Odd, 2) << r.Poznamka;
    EXPECT_FALSE(isDuplicateRow(r));
  }
  // The list form is not shown here, and showing it is what normally loads the rows, so the test
  // loads them itself.
  p->errors->Nacti();
  EXPECT_EQ(p->errors->Model()->rowCount(), static_cast<int>(rows.size()));
  EXPECT_EQ(p->errors->LabelPocet->text().toStdString(), "Počet záznamů: " + std::to_string(rows.size()));
  EXPECT_EQ(p->errors->Model()->columnCount(), 7);
  // Each remark is whole in its tooltip, however narrow the column.
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(p->errors->Model()->index(static_cast<int>(i), 6).data(Qt::ToolTipRole).toString().toStdString(),
              ErrorRowTexts(rows[i])[6]);
  EXPECT_EQ(p->errors->Model()->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("Číslo kontroly"));
}

// Follows one anomaly through all its outputs: the table first, then the list read from the table,
// then the report. The table's rows serve as the expected values for the other two.
TEST_F(CheckForms, TwoSubCompartmentsWithOneKeyBecomeAnAnomalyInTheTableTheListAndTheReport) {
  addDuplicateSubCompartment();
  auto p = start();
  QTest::mouseClick(p->main->ButOdpojVse, Qt::LeftButton);
  // Unchecking the boxes changed the selection, so the run will ask whether to save it. The answer
  // has to be queued before the click; false as its first value means no.
  questions.script.answers.push_back(Answer{false, false});
  QTest::mouseClick(p->main->ButVse, Qt::LeftButton);
  EXPECT_EQ(p->main->Edit1->text().toStdString(), doneStatus(sample.targetData()));

  // After "Odpoj vše" the run writes structural anomalies only; the second
  // "a" is one of them, once.
  const std::vector<ErrorRow> rows = errorRows();
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), isDuplicateRow), 1);
  // With all boxes off no check may record anything, but the structure of the plan is still
  // examined.
  for (const ErrorRow& r : rows) EXPECT_EQ(r.CisKont, kStructuralAnomaly);

  // The list shows the rows as they are in the table.
  p->errors->Nacti();
  ASSERT_EQ(p->errors->Model()->rowCount(), static_cast<int>(rows.size()));
  auto cell = [&](int row, int column) {
    return p->errors->Model()->index(row, column).data().toString().toStdString();
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int r = static_cast<int>(i);
    const ReportLine expected = ErrorRowTexts(rows[i]);
    for (int c = 0; c < 7; ++c) EXPECT_EQ(cell(r, c), expected[c]) << r << "," << c;
    if (isDuplicateRow(rows[i])) {
      // The expected cells written out: Odd 2, Dil "a", an empty Por and the anomaly number 999 in
      // column 5.
      EXPECT_EQ(cell(r, 0), "2");
      EXPECT_EQ(cell(r, 1), "a");
      EXPECT_EQ(cell(r, 2), "");
      EXPECT_EQ(cell(r, 5), "999");
    }
  }

  // The report written from the same table holds the same rows.
  std::string pdf = (sample.root() / "chyby.pdf").string();
  // Replaces showing the report with writing it to a PDF file, whose text can be read back. The
  // hook must be set before the button is clicked.
  p->main->ShowReport = [&](const TQuickReport1& r) { ASSERT_TRUE(r.ExportPdf(pdf)); };
  QTest::mouseClick(p->main->ButSest, Qt::LeftButton);
  std::string text;
  for (const std::string& page : testing::pdfPages(pdf)) text += page;
  for (const ErrorRow& r : rows) {
    // Looks for up to 30 bytes of each remark, starting at its first non-blank, so leading spaces
    // and a cut or wrapped tail do not matter. The cut may fall inside a Czech letter, which does
    // no harm because bytes are compared.
    EXPECT_NE(text.find(r.Poznamka.substr(r.Poznamka.find_first_not_of(' '), 30)), std::string::npos)
        << r.Poznamka;
  }
  EXPECT_NE(text.find("999"), std::string::npos);
  EXPECT_NE(text.find("duplicitní"), std::string::npos);

  // The change the user chose not to save at the run is not offered again.
  EXPECT_TRUE(p->main->close());
  // One question in all: the one at the run. A second would mean that the answer no had been
  // forgotten by the time the window closed.
  EXPECT_EQ(questions.script.asked.size(), 1u);
}

// The status hook runs inside ButVseClick(), so it can act as a user who clicks in the middle of a
// run.
TEST_F(CheckForms, ASecondClickWhileTheRunGoesOnIsRefusedAndTheUnitStays) {
  addDuplicateSubCompartment();
  auto p = start();
  const sources::TLesniCelek* unitOfRun = nullptr;
  int statusCalls = 0;
  bool controlsOff = true;
  p->main->OnStatus = [&](const std::string& text) {
    if (text != kStatusChecking + std::string("2")) return;
    // Counted before the nested attempts. If one of them did start a run, that run would report
    // the same text again and the count would reach 2.
    ++statusCalls;
    unitOfRun = p->main->LesniCelek();
    // The result is kept in a variable and checked after the run, when statusCalls has shown that
    // the hook was reached at all.
    controlsOff = !p->main->ButVse->isEnabled() && !p->main->ButOdpojVse->isEnabled() &&
                  !p->main->ButNactKont->isEnabled();
    // Neither the disabled button nor its handler starts another run.
    QTest::mouseClick(p->main->ButVse, Qt::LeftButton);
    // Calling the handler goes round the disabled button, so this one tests the handler's own
    // refusal. An accepted call would load the plan again and replace the unit the run is working
    // on.
    p->main->ButVseClick();
    EXPECT_EQ(p->main->LesniCelek(), unitOfRun);
    EXPECT_TRUE(p->main->RunActive());
    // Closing the window waits for the run as well.
    EXPECT_FALSE(p->main->close());
  };
  p->main->ButVseClick();
  EXPECT_EQ(statusCalls, 1);
  EXPECT_TRUE(controlsOff);
  EXPECT_FALSE(p->main->RunActive());
  EXPECT_TRUE(p->main->ButVse->isEnabled());
  EXPECT_EQ(p->main->Edit1->text().toStdString(), doneStatus(sample.targetData()));
  // The rows of one run, not of two interleaved ones.
  p->main->OnStatus = nullptr;
  const std::size_t once = errorRows().size();
  p->main->ButVseClick();
  EXPECT_EQ(errorRows().size(), once);
}

// Covers three runs: two in one program, then one in a new program over another plan. The
// duplicate is added to the target plan, so the third run, over the source plan, must not report
// it.
TEST_F(CheckForms, RunsAgainInOneSessionEachRunReplacingTheRowsOfTheLast) {
  addDuplicateSubCompartment();
  std::size_t first = 0;
  {
    auto p = start();
    for (int run = 0; run < 2; ++run) {
      QTest::mouseClick(p->main->ButVse, Qt::LeftButton);
      EXPECT_TRUE(ui.ui.messages.empty()) << run << ": " << (ui.ui.messages.empty() ? "" : ui.ui.messages[0]);
      EXPECT_EQ(p->main->Edit1->text().toStdString(), doneStatus(sample.targetData())) << run;
      const std::vector<ErrorRow> rows = errorRows();
      EXPECT_EQ(std::count_if(rows.begin(), rows.end(), isDuplicateRow), 1) << run;
      // Taken in the first pass, so the comparison below says something in the second: rows added
      // to the old ones would give a larger count.
      if (run == 0) first = rows.size();
      // The second run's rows replace the first run's.
      EXPECT_EQ(rows.size(), first) << run;
    }
    EXPECT_TRUE(p->main->close());
  }
  // Another plan in the same session: the source plan has no duplicate key.
  {
    // The first program is closed and gone by now, and the next start reads the new DATA value
    // from the file.
    IniFile ini(sample.zrkIni());
    ini.WriteString("DATABASE", "DATA", "PATH=" + sample.sourceData().string());
    ini.Save();
  }
  auto p = start();
  QTest::mouseClick(p->main->ButVse, Qt::LeftButton);
  EXPECT_TRUE(ui.ui.messages.empty()) << (ui.ui.messages.empty() ? "" : ui.ui.messages[0]);
  EXPECT_EQ(p->main->Edit1->text().toStdString(), doneStatus(sample.sourceData()));
  // Read from the source plan explicitly, because errorRows() looks at the target plan.
  const std::vector<ErrorRow> rows = readErrorTable(sample.sourceData());
  EXPECT_FALSE(rows.empty());
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), isDuplicateRow), 0);
  // The first plan's table is the one its own runs left.
  EXPECT_EQ(errorRows().size(), first);
}

// A click as the window system queues it: delivered when events are next processed.
void queueClick(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  const QPointF global = w->mapToGlobal(at);
  // postEvent takes ownership of the event, so it must be allocated with new and not deleted here.
  // A button needs the press and then the release to count as clicked, and posted events of equal
  // priority keep their order.
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                                                  Qt::NoModifier));
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                  Qt::NoButton, Qt::NoModifier));
}

// Unlike a click sent directly, a queued one could wait until the run has ended and the buttons
// work again, and then take effect. These clicks must be thrown away instead.
TEST_F(CheckForms, ClicksQueuedDuringTheRunAreDroppedAndTheRunShowsItsProgress) {
  auto p = start();
  int runs = 0;
  std::string progress;
  p->main->OnStatus = [&](const std::string& text) {
    // The unit status is counted as the sign of a run, so a second run set off by a queued click
    // would make it 2.
    if (text == kStatusUnit) ++runs;
    if (text == kStatusChecking + std::string("2")) {
      queueClick(p->main->ButVse);
      queueClick(p->main->ButOdpojVse);
    }
    // The empty status text is used as the moment to read the progress label, while the single
    // compartment is not yet counted as done: 0 of 1. After the run the label says 1 of 1.
    if (text.empty()) progress = p->main->LabelPrubeh->text().toStdString();
  };
  p->main->ButVseClick();
  // Gives any click that survived its chance to act. A leftover click on ButVse would raise runs
  // to 2, and one on ButOdpojVse would leave 0 boxes checked and not 113.
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(checkedNumbers(*p->main).size(), 113u);
  EXPECT_EQ(progress, "oddělení 0 z 1");
  EXPECT_EQ(p->main->LabelPrubeh->text().toStdString(), "oddělení 1 z 1");
  EXPECT_EQ(p->main->Edit1->text().toStdString(), doneStatus(sample.targetData()));
  EXPECT_TRUE(p->main->ButVse->isEnabled());
  EXPECT_FALSE(p->main->ButStop->isEnabled());
}

// A stop takes effect between compartments. While compartment 2 is still loading it is not checked
// and the table is left empty; once its checking has begun it is finished and its rows are kept.
TEST_F(CheckForms, StopOrEscEndsTheRunBeforeTheNextCompartmentKeepingItsRows) {
  struct Case {
    std::string at;  // the status text at which the user stops
    bool escape;
    bool compartmentChecked;
  };
  // The row count of an undisturbed run, for comparison. It must be above 0, or a complete run and
  // a stopped one could not be told apart.
  std::size_t full = 0;
  {
    auto p = start();
    p->main->ButVseClick();
    full = errorRows().size();
    ASSERT_GT(full, 0u);
  }
  for (const Case& c : {Case{kStatusLoading + std::string("2"), false, false},
                        Case{kStatusLoading + std::string("2"), true, false},
                        Case{kStatusChecking + std::string("2"), false, true}}) {
    auto p = start();
    p->main->OnStatus = [&](const std::string& text) {
      if (text != c.at) return;
      EXPECT_TRUE(p->main->ButStop->isEnabled());
      if (c.escape) QTest::keyClick(p->main, Qt::Key_Escape);
      else QTest::mouseClick(p->main->ButStop, Qt::LeftButton);
    };
    p->main->ButVseClick();
    // The earlier run left its rows in the same plan, so a count of 0 also shows that a stopped
    // run had already cleared the old table.
    EXPECT_EQ(errorRows().size(), c.compartmentChecked ? full : 0u) << c.at;
    // Stopped while the plan's last compartment was checked, the run had nothing left to skip.
    EXPECT_EQ(p->main->Edit1->text().toStdString(),
              c.compartmentChecked ? doneStatus(sample.targetData())
                                   : kStatusStopped + std::string(kFindingsCount) + "0")
        << c.at;
    EXPECT_TRUE(p->main->ButVse->isEnabled());
    EXPECT_FALSE(p->main->RunActive());
  }
}

TEST_F(CheckForms, AFailedRunSaysWhyAndGivesTheControlsBack) {
  // The error table cannot be re-created where a directory holds its name.
  fs::create_directories(sample.targetData() / "TB_CHyby.DB" / "x");
  auto p = start();
  const std::string before = p->main->Edit1->text().toStdString();
  QTest::mouseClick(p->main->ButVse, Qt::LeftButton);
  ASSERT_FALSE(ui.ui.messages.empty());
  // Czech, naming the plan directory, the engine's detail on the second line.
  const std::string& said = ui.ui.messages[0];
  EXPECT_EQ(said.substr(0, said.find('\n')),
            "Tabulku TB_CHyby.DB nelze vytvořit v adresáři \"" + sample.targetData().string() +
                "\"; zkontrolujte, že adresář existuje a lze do něj zapisovat.")
      << said;
  EXPECT_NE(said.find('\n'), std::string::npos);
  EXPECT_NE(p->main->Edit1->text().toStdString(), kStatusDone);
  // The status text has to move on from what stood there before the click, so the failure can be
  // seen in the form as well as in the message.
  EXPECT_NE(p->main->Edit1->text().toStdString(), before);
  EXPECT_FALSE(p->main->RunActive());
  for (QPushButton* b : {p->main->ButVse, p->main->ButOdpojVse, p->main->ButUlNast, p->main->ButSest}) {
    EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
  }
  EXPECT_TRUE(p->main->close());
}

// Three starts in a row share zrk.ini and pass the selection on through the saved file. The first
// writes it, the second restores and rewrites it, the third writes the full one.
TEST_F(CheckForms, ASavedSelectionRoundTripsByteForByteAndRestoresTheBoxes) {
  const fs::path sel = sample.root() / "sel.VBK";
  const fs::path again = sample.root() / "znovu.vbk";
  {
    auto p = start();
    QTest::mouseClick(p->main->ButOdpojVse, Qt::LeftButton);
    p->main->Box(70)->setChecked(true);
    chosen = {sel.string()};
    QTest::mouseClick(p->main->ButUlNast, Qt::LeftButton);
    // Bit n of the 15 bytes stands for check n, lowest bit first. 70 = 8 * 8 + 6 gives 0x40 in
    // byte 8. Byte 9 holds 0x01, bit 72, which the save adds to check 70 although its box is off.
    // The length is passed because the text contains zero bytes.
    const std::string expected("\0\0\0\0\0\0\0\0\x40\x01\0\0\0\0\0", 15);
    EXPECT_EQ(fileBytes(sel), expected);
    EXPECT_EQ(zrkValue("Soubor_Nastaveni_Kontrol"), sel.string());
    ASSERT_EQ(ui.ui.messages.size(), 1u);
    EXPECT_EQ(ui.ui.messages[0], "Uloženo do souboru \"" + sel.string() + "\"");
    EXPECT_EQ(p->main->EdAdrKont->text().toStdString(), sel.string());
    EXPECT_FALSE(p->main->Selection().NastaveniZmeneno());
    EXPECT_TRUE(p->main->close());
    EXPECT_TRUE(questions.script.asked.empty());
  }
  {
    // The next start reads the file zrk.ini names.
    auto p = start();
    EXPECT_EQ(checkedNumbers(*p->main), (std::vector<int>{70, 72}));
    EXPECT_EQ(p->main->EdAdrKont->text().toStdString(), sel.string());
    chosen = {again.string()};
    QTest::mouseClick(p->main->ButUlNast, Qt::LeftButton);
    // Bit 72 is already in the loaded selection, so saving again adds nothing and the files are
    // equal.
    EXPECT_EQ(fileBytes(again), fileBytes(sel));
  }
  {
    // Every box checked gives the full selection of 113 checks and 72.
    auto p = start();
    QTest::mouseClick(p->main->ButPripojVse, Qt::LeftButton);
    // The answer names a directory, not a file, and the save then puts Brevok.VBK into it. The
    // directory is created before the click so that it can be recognised as one.
    chosen = {(sample.root() / "nastaveni").string()};
    fs::create_directories(sample.root() / "nastaveni");
    QTest::mouseClick(p->main->ButUlNast, Qt::LeftButton);
    // Bits 1 to 115 without 61 and 99, which makes 113. The gaps show as 0xDF in byte 7, since 61
    // = 7 * 8 + 5, and as 0xF7 in byte 12, since 99 = 12 * 8 + 3. The first byte is 0xFE because
    // there is no check 0.
    const std::string all("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xDF\xFF\xFF\xFF\xFF\xF7\xFF\x0F", 15);
    EXPECT_EQ(fileBytes(sample.root() / "nastaveni" / "Brevok.VBK"), all);
  }
}

// The boxes of both forms share one selection and one file. The main form's buttons uncheck and
// save the enterprise boxes too.
TEST_F(CheckForms, TheEnterpriseFormOffersItsBuiltChecksAndTheSelectionKeepsThem) {
  const fs::path sel = sample.root() / "podnik.vbk";
  {
    auto p = start();
    for (int n : {85, 86, 87, 88, 89, 90, 91, 92, 93, 112}) {
      QCheckBox* box = p->main->Box(n);
      ASSERT_NE(box, nullptr) << n;
      EXPECT_TRUE(box->isEnabled()) << n;
      EXPECT_EQ(box->window(), static_cast<QWidget*>(p->vzq)) << n;
    }
    QTest::mouseClick(p->main->ButOdpojVse, Qt::LeftButton);
    p->main->Box(85)->setChecked(true);
    p->main->Box(112)->setChecked(true);
    chosen = {sel.string()};
    QTest::mouseClick(p->main->ButUlNast, Qt::LeftButton);
    // Bits 85 and 112.
    const std::string expected("\0\0\0\0\0\0\0\0\0\0\x20\0\0\0\x01", 15);
    EXPECT_EQ(fileBytes(sel), expected);
    EXPECT_TRUE(p->main->close());
  }
  {
    auto p = start();
    EXPECT_EQ(checkedNumbers(*p->main), (std::vector<int>{85, 112}));
  }
}

// A failed load must leave everything as it was: the boxes, the file name in the form and in
// zrk.ini, and the unchanged state. A good selection is saved first so that there is something to
// keep.
TEST_F(CheckForms, AnUnreadableSelectionFileIsReportedAndTheSelectionStays) {
  const fs::path sel = sample.root() / "sel.VBK";
  auto p = start();
  QTest::mouseClick(p->main->ButOdpojVse, Qt::LeftButton);
  p->main->Box(70)->setChecked(true);
  chosen = {sel.string()};
  QTest::mouseClick(p->main->ButUlNast, Qt::LeftButton);
  // The save reported its success, and that message must not be counted with the errors below.
  ui.ui.messages.clear();

  const fs::path shortFile = sample.root() / "short.VBK";
  std::ofstream(shortFile, std::ios::binary) << "abc";
  const fs::path dir = sample.root() / "adresar.VBK";
  fs::create_directories(dir);
  // Three ways to fail: a file of 3 bytes where a selection has 15, a directory with a file's
  // name, and a path that does not exist.
  for (const fs::path& bad : {shortFile, dir, sample.root() / "missing.VBK"}) {
    chosen = {bad.string()};
    QTest::mouseClick(p->main->ButNactKont, Qt::LeftButton);
    // Still 70 alone. The save wrote bit 72 to the file but left its box unchecked, so 72
    // appearing here would mean the boxes had been reloaded.
    EXPECT_EQ(checkedNumbers(*p->main), (std::vector<int>{70})) << bad;
    ASSERT_EQ(ui.ui.messages.size(), 1u) << bad;
    EXPECT_NE(ui.ui.messages[0].find(bad.string()), std::string::npos);
    EXPECT_EQ(zrkValue("Soubor_Nastaveni_Kontrol"), sel.string());
    EXPECT_EQ(p->main->EdAdrKont->text().toStdString(), sel.string());
    EXPECT_FALSE(p->main->Selection().NastaveniZmeneno());
    ui.ui.messages.clear();
  }
  // A good file loads and becomes the current one.
  QTest::mouseClick(p->main->ButPripojVse, Qt::LeftButton);
  chosen = {sel.string()};
  QTest::mouseClick(p->main->ButNactKont, Qt::LeftButton);
  EXPECT_EQ(checkedNumbers(*p->main), (std::vector<int>{70, 72}));
  EXPECT_TRUE(ui.ui.messages.empty());
  // A loaded selection counts as changed: the close offers to save it, once.
  EXPECT_TRUE(p->main->Selection().NastaveniZmeneno());
  questions.script.answers.push_back(Answer{false, false});
  EXPECT_TRUE(p->main->close());
  ASSERT_EQ(questions.script.asked.size(), 1u);
  EXPECT_EQ(questions.script.asked[0].line1, "Bylo měněno nastavení kontrol.");
}

// The bad file is named in zrk.ini before the start, so no chooser is involved. The start itself
// must still succeed, which start() expects.
TEST_F(CheckForms, AnUnreadableFileAtStartIsReportedAndEveryBoxStaysChecked) {
  const fs::path shortFile = sample.root() / "short.VBK";
  std::ofstream(shortFile, std::ios::binary) << "abc";
  {
    IniFile ini(sample.zrkIni());
    ini.WriteString("DATABASE", "Soubor_Nastaveni_Kontrol", shortFile.string());
    ini.Save();
  }
  auto p = start();
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_NE(ui.ui.messages[0].find(shortFile.string()), std::string::npos);
  EXPECT_EQ(checkedNumbers(*p->main).size(), 113u);
}

// Uses two programs over the same files: p is closed without a change, then q changes the
// selection and saves it through the question asked at the run.
TEST_F(CheckForms, TheSelectionCountsAsChangedByItsBoxesNotByTheFocus) {
  auto p = start();
  // Tabbing through the boxes changes nothing: closing asks nothing.
  p->main->Box(1)->setFocus();
  p->main->Box(2)->setFocus();
  EXPECT_TRUE(p->main->close());
  EXPECT_TRUE(questions.script.asked.empty());

  auto q = start();
  QTest::mouseClick(q->main->ButOdpojVse, Qt::LeftButton);
  EXPECT_TRUE(q->main->Selection().NastaveniZmeneno());
  // True as the first value means yes, so the selection is saved before the checks run. The chosen
  // list is empty, which shows that this save does not depend on the chooser.
  questions.script.answers.push_back(Answer{true, false});
  QTest::mouseClick(q->main->ButVse, Qt::LeftButton);
  ASSERT_EQ(questions.script.asked.size(), 1u);
  EXPECT_EQ(questions.script.asked[0].line1, "Bylo měněno nastavení kontrol.");
  EXPECT_EQ(questions.script.asked[0].line2, "Mám jej uložit?");
  EXPECT_TRUE(questions.script.asked[0].yesFocused);
  // Yes wrote the file named in EdAdrKont, so closing asks nothing more.
  EXPECT_EQ(fileBytes(programDir / "brevok.vbk"), std::string(15, '\0'));
  EXPECT_EQ(zrkValue("Soubor_Nastaveni_Kontrol"), (programDir / "brevok.vbk").string());
  EXPECT_TRUE(q->main->close());
  EXPECT_EQ(questions.script.asked.size(), 1u);
}

// Losing the selection has to be the user's own choice. A save that fails stops the close and
// leaves the change pending, so the next close asks again.
TEST_F(CheckForms, AFailedSaveAtCloseKeepsTheProgramOpenAndTheChange) {
  auto p = start();
  // The parent directories do not exist, which makes the save fail without touching any other
  // file.
  p->main->NastavSouborNastaveni(sample.root() / "no" / "such" / "dir" / "x.VBK");
  QTest::mouseClick(p->main->ButOdpojVse, Qt::LeftButton);
  questions.script.answers.push_back(Answer{true, false});
  EXPECT_FALSE(p->main->close());
  EXPECT_TRUE(p->main->isVisible());
  EXPECT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_TRUE(p->main->Selection().NastaveniZmeneno());
  // Asked again on the next close; no now lets the program end.
  questions.script.answers.push_back(Answer{false, false});
  EXPECT_TRUE(p->main->close());
  EXPECT_EQ(questions.script.asked.size(), 2u);
}

}  // namespace
}  // namespace lhp::checker
