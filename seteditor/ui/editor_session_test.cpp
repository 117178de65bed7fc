// Dulmar05 used as a user uses it, over one copy of the sample: edits typed
// into the grids, saving twice, a second start on the saved files, the
// import of the saved RSL.POM, "Ne" at the close question, and plans that
// lack tables.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <map>
#include <memory>

#include "engine/session.h"
#include "engine/table.h"
#include "forest/forest_classes.h"
#include "forest/management/code_list_container.h"
#include "forest/management/management_sets.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "seteditor/navigation_rules.h"
#include "seteditor/rsl_files.h"
#include "seteditor/ui/management_set_form.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"

namespace lhp::seteditor {
namespace {

namespace fs = std::filesystem;

int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

// Every file below a directory with its bytes and its time of change.
std::map<std::string, std::pair<std::string, fs::file_time_type>> treeState(const fs::path& dir) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file())
      out[fs::relative(e.path(), dir).string()] = {sources::testing::fileBytes(e.path()), e.last_write_time()};
  return out;
}

using Outputs = std::map<std::string, std::string>;

// The names of the outputs whose bytes differ.
std::vector<std::string> changed(const Outputs& a, const Outputs& b) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : a)
    if (auto it = b.find(name); it == b.end() || it->second != bytes) out.push_back(name);
  return out;
}

Outputs rslOutputs(const fs::path& rsl) {
  std::map<std::string, std::string> out;
  for (const char* f : kDefinitionFiles) out[f] = sources::testing::fileBytes(rsl / f);
  for (const char* f : {"RSL.POM", "RSL.TXT"}) out[f] = sources::testing::fileBytes(rsl / f);
  // tab_HS by its rows: its header carries the time and count of changes.
  engine::Session session;
  engine::Table t(&session);
  t.setDatabaseName(rsl.string());
  t.setTableName("TAB_HS.DB");
  t.open();
  for (t.first(); !t.eof(); t.next()) {
    out["TAB_HS.DB"] += '\n';
    for (int f = 0; f < t.fieldCount(); ++f) out["TAB_HS.DB"] += t.asString(t.fieldDef(f).name) + '\t';
  }
  return out;
}

class EditorSession : public ::testing::Test {
 protected:
  EditorSession() {
    if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
    RegisterForestClasses();
    RegisterNavigationRuleClasses();
  }

  // One start of the program on the copy.
  std::unique_ptr<TFSp_RSLW> start() {
    EditorOptions o;
    const fs::path root = sample.root(), program = sample.root() / "program";
    fs::create_directories(program);
    o.programDirectory = program;
    o.sourceDirectory = [root] { return (root / "target" / "DATA").string(); };
    o.ovr98Factory = [root, program] {
      sources::Ovr98Options opts;
      opts.zrkIni = root / "zrk.ini";
      opts.programDirectory = program;
      return std::make_unique<sources::TOvr98>(opts);
    };
    auto form = std::make_unique<TFSp_RSLW>(o);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
  }

  // Types a text into a cell as the user does: the cell made current, the
  // text typed over it and Enter.
  static void type(TStringGridMuj& grid, int row, int column, const QString& text) {
    grid.setFocus();
    grid.SetCurrentCell(row, column);
    QTest::keyClick(&grid, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, &grid) << "no cell editor opened";
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    // Czech letters have no key code of their own: each is sent as its text.
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the editor's text from the event loop.
    QCoreApplication::processEvents();
  }

  // Closes the form answering the question; answers whether it closed.
  bool closeAnswering(TFSp_RSLW& form, bool yes) {
    questions.script.answers.push_back({yes, false});
    ui.ui.messages.clear();
    const bool closed = form.close();
    EXPECT_TRUE(questions.script.answers.empty()) << "the close question was not asked";
    return closed;
  }

  std::string interventionName(TFSp_RSLW& form, int row) { return form.StGrmHSZasahRsl->Text(row, 1); }

  std::unique_ptr<QApplication> app;
  ScopedRecordingUi ui;
  ScopedScriptedQuestions questions;
  sources::testing::SampleCopy sample;
};

TEST_F(EditorSession, EditSaveAndSaveAgainInTheNextStart) {
  {
    auto form = start();
    type(*form->StGrmHSZasahRsl, 1, 1, QString::fromUtf8("Smrkové porosty"));
    EXPECT_EQ(interventionName(*form, 1), "Smrkové porosty");
    ASSERT_TRUE(closeAnswering(*form, true));
    ASSERT_FALSE(ui.ui.messages.empty());
    EXPECT_EQ(ui.ui.messages.back(), kSaved);
  }
  const auto first = rslOutputs(sample.targetRsl());
  {
    // The second start shows what the first saved, and saving it unchanged
    // writes the same files.
    auto form = start();
    EXPECT_EQ(interventionName(*form, 1), "Smrkové porosty");
    ASSERT_TRUE(closeAnswering(*form, true));
    EXPECT_EQ(ui.ui.messages.back(), kSaved);
    EXPECT_EQ(changed(rslOutputs(sample.targetRsl()), first), std::vector<std::string>{});
  }
  {
    auto form = start();
    const int rows = form->StGrmHospSoubRsl->RowCount();
    form->StGrmHospSoubRsl->SetCurrentCell(1, 0);
    form->ButCopRadHS->click();
    EXPECT_EQ(form->StGrmHospSoubRsl->RowCount(), rows + 1);
    type(*form->StGrmHSZasahRsl, 1, 1, QString::fromUtf8("Jedlové porosty"));
    ASSERT_TRUE(closeAnswering(*form, true));
    EXPECT_EQ(ui.ui.messages.back(), kSaved);
  }
  auto form = start();
  EXPECT_EQ(interventionName(*form, 1), "Jedlové porosty");
  EXPECT_EQ(form->StGrmHospSoubRsl->RowCount(), static_cast<int>(CiselGremoOf(form->LesniCelek())->HospSoubRslMN()->Count()) + 1);
  EXPECT_TRUE(closeAnswering(*form, false));
}

TEST_F(EditorSession, ImportOfTheSavedRslPomThenSave) {
  {
    auto form = start();
    ASSERT_TRUE(closeAnswering(*form, true));
  }
  const auto saved = rslOutputs(sample.targetRsl());
  auto form = start();
  const int types = form->StGrmLesTypRsl->RowCount(), sets = form->StGrmHospSoubRsl->RowCount(),
            species = form->StGrmDrKtgRsl->RowCount(), interventions = form->StGrmHSZasahRsl->RowCount();
  form->pageContRSL->setCurrentIndex(4);
  ui.ui.messages.clear();
  QTest::mouseClick(form->Button3, Qt::LeftButton);
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
  EXPECT_EQ(form->StGrmLesTypRsl->RowCount(), types);
  EXPECT_EQ(form->StGrmHospSoubRsl->RowCount(), sets);
  EXPECT_EQ(form->StGrmDrKtgRsl->RowCount(), species);
  EXPECT_EQ(form->StGrmHSZasahRsl->RowCount(), interventions);
  // The import twice in one start gives the same rows.
  QTest::mouseClick(form->Button3, Qt::LeftButton);
  EXPECT_EQ(form->StGrmHospSoubRsl->RowCount(), sets);
  ASSERT_TRUE(closeAnswering(*form, true));
  EXPECT_EQ(ui.ui.messages.back(), kSaved);
  EXPECT_EQ(changed(rslOutputs(sample.targetRsl()), saved), std::vector<std::string>{});
}

TEST_F(EditorSession, NeLeavesEveryFileOfThePlanAsItWas) {
  // After a save as well as on the sample itself.
  for (bool saveFirst : {false, true}) {
    if (saveFirst) {
      auto form = start();
      ASSERT_TRUE(closeAnswering(*form, true));
    }
    const auto before = treeState(sample.root());
    auto form = start();
    type(*form->StGrmHSZasahRsl, 1, 1, QStringLiteral("Zahozeno"));
    form->StGrmHSZasahRsl->SetCurrentCell(1, 0);
    form->ButPridHSZasah->click();
    form->Button1->click();
    ASSERT_TRUE(closeAnswering(*form, false));
    form.reset();
    EXPECT_TRUE(treeState(sample.root()) == before) << "after a save: " << saveFirst;
  }
}

TEST_F(EditorSession, APlanLackingItsTablesIsNamedInCzech) {
  struct Case {
    fs::path directory;  // below the copy
    const char* table;
  };
  const Case cases[] = {{"target/RSL", "TAB_HS"}, {"target/DATA", "ODDELENI"}};
  for (const Case& c : cases) {
    sources::testing::SampleCopy copy;
    for (const char* ext : {".DB", ".PX"}) fs::remove(copy.root() / c.directory / (std::string(c.table) + ext));
    EditorOptions o;
    const fs::path root = copy.root(), program = copy.root() / "program";
    fs::create_directories(program);
    o.programDirectory = program;
    o.sourceDirectory = [root] { return (root / "target" / "DATA").string(); };
    o.ovr98Factory = [root, program] {
      sources::Ovr98Options opts;
      opts.zrkIni = root / "zrk.ini";
      opts.programDirectory = program;
      return std::make_unique<sources::TOvr98>(opts);
    };
    ui.ui.messages.clear();
    TFSp_RSLW form(o);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The first line names the table and its directory in Czech; the
    // engine's own words follow on the second.
    const std::string expected = std::string("Tabulka ") + c.table + ".DB v adresáři \"" +
                                 (copy.root() / c.directory).string() + "\" chybí.\n";
    ASSERT_FALSE(ui.ui.messages.empty()) << c.table;
    EXPECT_EQ(ui.ui.messages.front().substr(0, expected.size()), expected);
    questions.script.answers.push_back({false, false});
    form.close();
  }
}

}  // namespace
}  // namespace lhp::seteditor
