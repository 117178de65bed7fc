// The editor's main form over a copy of the bundled sample: the show flow,
// the close question answered both ways, the save flow and its failures,
// and the removal of an intervention.
#include "seteditor/ui/management_set_form.h"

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
#include "seteditor/definition_checks.h"
#include "seteditor/navigation_rules.h"
#include "framework/tools/general_helpers.h"
#include "sources/chooser.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"

namespace lhp::seteditor {
namespace {

namespace fs = std::filesystem;

// QApplication keeps a reference to argc and uses argv for as long as it lives, so these stand at
// namespace scope instead of inside the fixture's constructor.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

// Maps a file name to its bytes and its last write time. Comparing the time as well shows a file
// rewritten with the same content, and comparing whole maps shows files added or removed.
struct Snapshot {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot snapshot(const fs::path& dir) {
  Snapshot s;
  for (const auto& e : fs::directory_iterator(dir))
    s.files[e.path().filename().string()] = {sources::testing::fileBytes(e.path()), fs::last_write_time(e.path())};
  return s;
}

class EditorForm : public ::testing::Test {
 protected:
  // The members are already constructed when this body runs. A QApplication is made only when the
  // process has none, because Qt allows one at a time, and it is then released with the fixture.
  EditorForm() {
    if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
    RegisterForestClasses();
    RegisterNavigationRuleClasses();
  }

  // viaSearch: the plan is pointed at in the general source search, which
  // opens on and writes the editor's zrk.ini.
  std::unique_ptr<TFSp_RSLW> open(bool viaSearch = false) {
    // Builds the form on the sample copy, shows it and hands it over once its window is exposed.
    // The lambdas capture the paths by value because the form keeps its options after this
    // function has returned.
    EditorOptions o;
    const fs::path root = sample.root(), program = sample.root() / "program";
    fs::create_directories(program);
    o.programDirectory = program;
    if (viaSearch) o.zrkIni = root / "zrk.ini";
    else o.sourceDirectory = [root] { return (root / "target" / "DATA").string(); };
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

  // CISLO_HS of the rows of tab_HS in table order.
  std::vector<std::int32_t> tabHsNumbers() {
    // Reads the table through a session of its own, so the result comes from the stored table and
    // not from the form's objects. The session is declared first and so outlives the table that
    // points to it.
    engine::Session session;
    engine::Table t(&session);
    t.setDatabaseName(sample.targetRsl().string());
    t.setTableName("TAB_HS.DB");
    t.open();
    std::vector<std::int32_t> out;
    for (t.first(); !t.eof(); t.next()) out.push_back(static_cast<std::int32_t>(t.asInteger("CISLO_HS")));
    return out;
  }

  // Members are destroyed in reverse order, so the application goes last, after the recorders and
  // the sample copy. The forms are locals of the test bodies and are gone before any of these.
  std::unique_ptr<QApplication> app;
  ScopedRecordingUi ui;
  ScopedScriptedQuestions questions;
  sources::testing::SampleCopy sample;
};

TEST_F(EditorForm, ShowingFillsTheFiveGridsWithTheirColumns) {
  auto form = open();
  TCiselGremo& g = *CiselGremoOf(form->LesniCelek());
  EXPECT_EQ(form->AdresarRsl(), sample.targetRsl().string());
  const std::pair<TStringGridMuj*, int> grids[] = {{form->StGrmHSZasahRsl, 10}, {form->StGrmHospSoubRsl, 22},
                                                   {form->StGrmLesTypRsl, 21},  {form->StGrmSpecPodHSRsl, 3},
                                                   {form->StGrmDrKtgRsl, 4}};
  for (const auto& [grid, columns] : grids) {
    EXPECT_EQ(grid->ColCount(), columns) << grid->KlicGridu();
    EXPECT_EQ(grid->Mnozina() != nullptr, true) << grid->KlicGridu();
  }
  // Row 0 is the header, hence one row more than there are interventions; a grid with a row count
  // of 1 is empty.
  EXPECT_EQ(form->StGrmHSZasahRsl->RowCount(), g.CisHsMN()->Count() + 1);
  EXPECT_GT(form->StGrmHSZasahRsl->RowCount(), 1);
  EXPECT_GT(form->StGrmHospSoubRsl->RowCount(), 1);
  EXPECT_GT(form->StGrmDrKtgRsl->RowCount(), 1);
  EXPECT_EQ(form->StGrmHSZasahRsl->Text(0, 8), "Počátek@$&mýtního@$&klidu");
  EXPECT_EQ(form->StGrmHospSoubRsl->Text(0, 0), "Čis.řád.");
  EXPECT_EQ(form->StGrmLesTypRsl->Text(0, 20), "lt20");
  EXPECT_EQ(form->pageContRSL->count(), 5);
}

TEST_F(EditorForm, NeLeavesEveryFileAsItWas) {
  auto form = open();
  // Taken before the edit, so a write made while editing would show up just like one made on
  // closing.
  const Snapshot before = snapshot(sample.targetRsl());
  form->StGrmHSZasahRsl->EditujBunku(1, 1, "Změněný");
  // The first value is the answer to the save question: false is "Ne", true is "Ano".
  questions.script.answers.push_back({false, false});
  EXPECT_TRUE(form->close());
  ASSERT_EQ(questions.script.asked.size(), 1u);
  EXPECT_EQ(questions.script.asked[0].caption, "Dotaz na uložení.");
  EXPECT_EQ(questions.script.asked[0].line1, "Má se uložit nastavení DULMar ?");
  EXPECT_TRUE(questions.script.asked[0].yesFocused);
  EXPECT_TRUE(snapshot(sample.targetRsl()) == before);
}

TEST_F(EditorForm, AnoSavesTheDefinitionsTheTextsAndTabHs) {
  auto form = open();
  TCiselGremo& g = *CiselGremoOf(form->LesniCelek());
  form->StGrmHSZasahRsl->EditujBunku(1, 1, "Upravený soubor");
  std::vector<std::int32_t> interventions;
  // With both files gone beforehand, finding them after closing proves that the save wrote them.
  for (const char* f : {"RSL.POM", "RSL.TXT"}) fs::remove(sample.targetRsl() / f);
  questions.script.answers.push_back({true, false});
  // Drops what was reported while opening, so the last two messages checked below come from the
  // save.
  ui.ui.messages.clear();
  EXPECT_TRUE(form->close());
  // Closing does not destroy the form, which the test still owns, so g remains valid here. The
  // numbers are gathered after the save and then compared with tab_HS in count, order and value.
  for (int i = 0; i < g.CisHsMN()->Count(); ++i) interventions.push_back(As<TCisHs>(g.CisHsMN()->GetElement(i))->CISLO_HS);
  // Must stop the test when it fails, since the index size() - 2 below would wrap around with
  // fewer than two messages.
  ASSERT_GE(ui.ui.messages.size(), 2u);
  EXPECT_EQ(ui.ui.messages.back(), kSaved);
  EXPECT_EQ(ui.ui.messages[ui.ui.messages.size() - 2], "kontrola provedena");
  for (const char* f : kDefinitionFiles) EXPECT_TRUE(fs::exists(sample.targetRsl() / f)) << f;
  EXPECT_TRUE(fs::exists(sample.targetRsl() / "RSL.POM"));
  EXPECT_TRUE(fs::exists(sample.targetRsl() / "RSL.TXT"));
  EXPECT_FALSE(interventions.empty());
  EXPECT_EQ(tabHsNumbers(), interventions);

  // The saved files carry the edit.
  TCiselGremo reread;
  // Loads the saved files into a fresh container, so the edited name can only be found if it
  // reached the disk.
  NactiTabulkyHS(reread, sample.targetRsl().string(), true);
  bool found = false;
  for (int i = 0; i < reread.CisHsMN()->Count(); ++i)
    found = found || As<TCisHs>(reread.CisHsMN()->GetElement(i))->NAZEV_HS == "Upravený soubor";
  EXPECT_TRUE(found);
}

TEST_F(EditorForm, AMissingCompanionShowsAnEmptyGridAndAFailedSaveKeepsTheFormOpen) {
  // Without this file the grid has its header row alone. Adding and then removing a row must work
  // from that state and lead back to a row count of 1.
  fs::remove(sample.targetRsl() / "LTRsl.Gmx");
  auto form = open();
  EXPECT_EQ(form->StGrmLesTypRsl->RowCount(), 1);
  form->ButPridRadLT->click();
  form->ButUbRadLT->click();
  EXPECT_EQ(form->StGrmLesTypRsl->RowCount(), 1);
  questions.script.answers.push_back({true, false});
  ui.ui.messages.clear();
  // A failed save refuses the close, so close() answers false and the window stays visible with
  // the failure as its last message.
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  ASSERT_FALSE(ui.ui.messages.empty());
  EXPECT_EQ(ui.ui.messages.back(), kSaveFailed);
  // The user can still leave without saving.
  questions.script.answers.push_back({false, false});
  // Each attempt to close asks again and uses up a scripted answer of its own.
  EXPECT_TRUE(form->close());
}

TEST_F(EditorForm, RemovingAnInterventionBlanksItsSetCells) {
  auto form = open();
  TCiselGremo& g = *CiselGremoOf(form->LesniCelek());
  ASSERT_GT(g.CisHsMN()->Count(), 0);
  const int before = g.CisHsMN()->Count();
  // Copied out before the click, because the element itself is taken out of the set.
  const std::int32_t cislo = As<TCisHs>(g.CisHsMN()->GetElement(0))->CISLO_HS;
  // The number has to be in use beforehand, or the check after the removal would pass without
  // showing anything.
  ASSERT_TRUE(HSJePouzit(cislo, *g.HospSoubRslMN()));
  // Row 1 is the first row below the header and stands for element 0, whose number was read above.
  form->StGrmHSZasahRsl->SetCurrentCell(1, 0);
  form->ButUbHSZasah->click();
  EXPECT_EQ(g.CisHsMN()->Count(), before - 1);
  EXPECT_FALSE(HSJePouzit(cislo, *g.HospSoubRslMN()));
  // The header makes up for the removed row: with 5 interventions before, 4 remain and the grid
  // has 4 + 1 = 5 rows.
  EXPECT_EQ(form->StGrmHSZasahRsl->RowCount(), before);
  questions.script.answers.push_back({false, false});
  form->close();
}

TEST_F(EditorForm, TheSortButtonsOrderSetRowsAndSpeciesRowsAscending) {
  auto form = open();
  TCiselGremo& g = *CiselGremoOf(form->LesniCelek());
  // At least two rows are needed for an order to be visible.
  ASSERT_GE(g.HospSoubRslMN()->Count(), 2);
  ASSERT_GE(g.DrKtgRslMN()->Count(), 2);
  // Reverse the numbers through the grids, as a user types them.
  const int sets = g.HospSoubRslMN()->Count(), species = g.DrKtgRslMN()->Count();
  // Gives descending numbers: three rows get 99, 98 and 97. Sorted ascending, row 1 holds 97 = 100
  // - 3 and row 3 holds 99, which is what the loop over the buttons expects.
  for (int r = 1; r <= sets; ++r) form->StGrmHospSoubRsl->EditujBunku(r, 0, std::to_string(100 - r));
  for (int r = 1; r <= species; ++r) form->StGrmDrKtgRsl->EditujBunku(r, 0, std::to_string(100 - r));
  // Carries the typed cells from the grids into the sets before the sort buttons are clicked.
  form->StGrmHospSoubRsl->GridDoMnoziny();
  form->StGrmDrKtgRsl->GridDoMnoziny();
  // Either button must leave both grids in order, so each click is followed by the checks on sets
  // and species alike.
  for (QPushButton* sort : {form->ButSetr, form->ButSetr1}) {
    sort->click();
    EXPECT_EQ(form->StGrmHospSoubRsl->Text(1, 0), std::to_string(100 - sets));
    EXPECT_EQ(form->StGrmDrKtgRsl->Text(1, 0), std::to_string(100 - species));
    EXPECT_EQ(form->StGrmHospSoubRsl->Text(sets, 0), "99");
  }
  questions.script.answers.push_back({false, false});
  form->close();
}

TEST_F(EditorForm, ThePlanIsPointedAtInTheGeneralSearchAndRemembered) {
  sources::ScriptedChooser chooser;
  sources::DirectoryChooser* previous = sources::SetChooser(&chooser);
  const fs::path data = sample.root() / "target" / "DATA";
  // One answer for two openings: the second request finds the script used up and is answered as
  // left without a choice.
  chooser.answers = {data.string()};
  {
    auto form = open(true);
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].caption, "Obecné hledání");
    EXPECT_EQ(form->LesniCelek()->DruhZdroje(), kSourceParadox1998);
    EXPECT_EQ(form->AdresarRsl(), sample.targetRsl().string());
    // The default "-" differs from any expected value, so a missing key fails the comparison. DATA
    // holds the same directory as DATA_OBECNE, but behind the prefix "PATH=".
    EXPECT_EQ(IniReadString(sample.root() / "zrk.ini", "DATABASE", "DATA_OBECNE", "-"), data.string());
    EXPECT_EQ(IniReadString(sample.root() / "zrk.ini", "DATABASE", "DATA", "-"), "PATH=" + data.string());
    questions.script.answers.push_back({false, false});
    form->close();
  }
  // The next start opens the search on the plan remembered.
  {
    auto form = open(true);
    ASSERT_EQ(chooser.asked.size(), 2u);
    // The start directory is the one written by the first opening. It arrives unchanged because it
    // exists; a missing one would have been replaced by the root.
    EXPECT_EQ(chooser.asked[1].startDirectory, data.string());
    // No directory was chosen this time, so the source stays unknown even though the search opened
    // on the remembered plan.
    EXPECT_EQ(form->LesniCelek()->DruhZdroje(), kSourceUnknown);
    questions.script.answers.push_back({false, false});
    form->close();
  }
  // The service holds a plain pointer to the local chooser, so the previous one must be back
  // before this function ends. A null value here restores the default.
  sources::SetChooser(previous);
}

// Uses another sample than the fixture does and therefore sets up its own application, recorders
// and copy. The form is declared after them all and is destroyed first.
TEST(EditorFormExchange, WithoutAManagementSetDirectoryNothingIsWrittenAndTheFormStaysOpen) {
  std::unique_ptr<QApplication> app;
  if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
  RegisterForestClasses();
  ScopedRecordingUi ui;
  ScopedScriptedQuestions questions;
  sources::testing::SampleCopy sample("sample98-fst");
  const auto before = sources::testing::treeBytes(sample.root());
  EditorOptions o;
  o.programDirectory = sample.root();
  o.sourceDirectory = [&] { return sample.root().string(); };
  TFSp_RSLW form(o);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // The source is recognised but yields no management-set directory; that combination is what
  // makes the save fail below.
  EXPECT_NE(form.LesniCelek()->DruhZdroje(), kSourceUnknown);
  EXPECT_EQ(form.AdresarRsl(), "");
  questions.script.answers.push_back({true, false});
  ui.ui.messages.clear();
  EXPECT_FALSE(form.close());
  ASSERT_FALSE(ui.ui.messages.empty());
  EXPECT_EQ(ui.ui.messages.back(), kSaveFailed);
  // Compares the whole tree and not one directory, so a file written anywhere in the copy by the
  // failed save would be noticed.
  EXPECT_EQ(sources::testing::treeBytes(sample.root()), before);
  questions.script.answers.push_back({false, false});
  EXPECT_TRUE(form.close());
}

}  // namespace
}  // namespace lhp::seteditor
