// The checks of the management-set definitions: the findings in their order
// and wording, the texts stored back, and the management-set row helpers.
#include "seteditor/definition_checks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/session.h"
#include "engine/table.h"
#include "forest/management/code_list_container.h"
#include "forest/code_lists/code_list_fixture_test.h"
#include "forest/management/management_sets.h"
#include "framework/core/ui_services.h"
#include "seteditor/seteditor_fixture_test.h"

namespace lhp::seteditor {
namespace {

using namespace testing;
using Messages = std::vector<std::string>;

// Categories 10 and 21, the special status a, the species SM, BK, JD.
class DefinitionChecksTest : public ::testing::Test {
 protected:
  // Writes three small code lists as real table files in a temporary directory and opens them
  // through one session, so the checks do their look-ups on engine tables. The container starts
  // empty; each test adds its own rows.
  void SetUp() override {
    RegisterForestClasses();
    using engine::FieldType;
    forest_test::WriteTable(session, dir.path(), "KATEGORI.DB", {{"Kod", FieldType::Alpha, 3}}, {{"10"}, {"21"}});
    forest_test::WriteTable(session, dir.path(), "ZVL_STAT.DB", {{"Kod", FieldType::Alpha, 3}}, {{"a"}});
    forest_test::WriteTable(session, dir.path(), "CIS_DREV.DB",
                            {{"CKOD", FieldType::Alpha, 3}, {"NKOD", FieldType::Short, 0}},
                            {{"SM", "1"}, {"BK", "2"}, {"JD", "3"}});
    // The first entry spells out std::pair so that the list's type can be deduced; the plain
    // braces after it convert to that type.
    for (auto [t, name] : {std::pair{&kategorie, "KATEGORI.DB"}, {&statuty, "ZVL_STAT.DB"}, {&dreviny, "CIS_DREV.DB"}}) {
      t->setSession(&session);
      t->setDatabaseName(dir.path().string());
      t->setTableName(name);
      t->open();
    }
    // Filled by position, and all three members have the same type, so a wrong order would still
    // compile. It must follow the declaration: categories, statuses, species.
    lists = {&kategorie, &statuty, &dreviny};
    gremo = std::make_unique<TCiselGremo>();
  }

  // One management-set row of one cell, one matching species row, and the interventions.
  void oneRow(const std::string& cell, const std::vector<int>& interventions) {
    // One row in each table keeps the row-count message out of the expected lists, and the codes
    // 10 and SM exist in the fixture's tables.
    addSetRow(*gremo, 1, {cell});
    addSpeciesRow(*gremo, 1, "10", "SM");
    // Of these values the checks read only the first, the set number.
    for (int n : interventions) addIntervention(*gremo, {n, 2, 100, 20, 0, 0, 0, 0, "", ""});
  }
  // Clears the recorded messages first, so a loop over cases compares only what the current run
  // showed.
  Messages check() {
    ui.ui.messages.clear();
    KontrolaDefinic(*gremo, lists);
    return ui.ui.messages;
  }

  // Members are destroyed in reverse order, so the tables go before the session they use, and both
  // go before the directory.
  TempDir dir;
  engine::Session session;
  engine::Table kategorie, statuty, dreviny;
  DefinitionCodeLists lists;
  std::unique_ptr<TCiselGremo> gremo;
  ScopedRecordingUi ui;
};

// Covers one cell in column 0 against the single intervention 12. The "12a" case shows the two
// number rules side by side: it is reported as no number, yet no unused notice follows, because
// HSJePouzit goes by the digits. The cell "7" gives both messages, as 7 has no intervention and 12
// is not used.
TEST_F(DefinitionChecksTest, ManagementSetCells) {
  const struct {
    const char* cell;
    const char* stored;
    const char* message;  // nullptr: none
    bool uses12;          // the cell's digits name intervention 12
  } cases[] = {
      {" 1 2", "12", nullptr, true},
      {"", "", nullptr, false},
      {"12a", "12a", "V tabulce HS na řádku 1 ve sloupečku 0 hodnota 12a není čislo.", true},
      {"7", "7", "V tabulce HS na řádku 1 ve sloupečku 0 hodnota 7 není obsažena v tabulce zásahy v hosp.souborech",
       false},
  };
  for (const auto& c : cases) {
    // A fresh container for each case: rows would otherwise pile up from one case to the next, and
    // check() has already rewritten the old ones.
    gremo = std::make_unique<TCiselGremo>();
    oneRow(c.cell, {12});
    Messages expected;
    if (c.message) expected.push_back(c.message);
    // Cell findings come first, then the unused notice, then the closing message; the vectors are
    // compared in that order.
    if (!c.uses12)
      expected.push_back("Není chyba jen upozornění. V tabulce zásahy v HS je uveden HS 12, který není použit v tabulce HS dle typů");
    expected.push_back("kontrola provedena");
    EXPECT_EQ(check(), expected) << c.cell;
    EXPECT_EQ(As<THospSoubRsl>(gremo->HospSoubRslMN()->GetElement(0))->SlHospSoub[0], c.stored) << c.cell;
  }
}

// Runs accepted and rejected forms through the full check. "1a1d" and "1 a" pass only because they
// are normalised first, and the stored column proves that the new text was written back.
TEST_F(DefinitionChecksTest, ForestTypes) {
  const struct {
    const char* cell;
    const char* stored;
    bool passes;
  } cases[] = {{"1A", "1A", true},   {"1A1", "1A1", true}, {"1A1D", "1A1D", true}, {"1a1d", "1A1D", true},
               {"1 a", "1A", true},  {"A1", "A1", false},  {"1", "1", false},       {"11", "11", false},
               {"1AB", "1AB", false}, {"1A1X", "1A1X", false}};
  for (const auto& c : cases) {
    gremo = std::make_unique<TCiselGremo>();
    oneRow("12", {12});
    // The tested cell sits behind an empty one. This shows that an empty cell is passed over and
    // that the message counts columns from 0, hence column 1.
    addForestTypes(*gremo, {"", c.cell});
    Messages expected;
    if (!c.passes)
      expected.push_back(std::string("V tabulce Lesni typy na řádku 1 ve sloupečku 1 hodnota ") + c.stored +
                         " není lesní typ.");
    expected.push_back("kontrola provedena");
    EXPECT_EQ(check(), expected) << c.cell;
    EXPECT_EQ(As<TLesTypRsl>(gremo->LesTypRslMN()->GetElement(0))->SlLesTyp[1], c.stored);
  }
}

// Tests both sides of the upper limit: 100 is accepted and 101 is not. " 5 0" passes as 50 once
// its blanks are gone, an empty text sets no share, and x and -5 each get their own wording.
TEST_F(DefinitionChecksTest, MinimumShares) {
  const struct {
    const char* value;
    const char* message;
  } cases[] = {
      {"100", nullptr},
      {" 5 0", nullptr},
      {"", nullptr},
      {"101", "Min % HS nesmí být větší než 100. A je \"101\""},
      {"x", "Min % HS musí být číslo nebo prázdný znak. A je \"x\"."},
      {"-5", "Min % HS nesmí být menší než 0. A je \"-5\""},
  };
  for (const auto& c : cases) {
    gremo = std::make_unique<TCiselGremo>();
    // A matching row and intervention for set 12, so the share is the only possible source of a
    // finding.
    oneRow("12", {12});
    auto* s = new TSpecPodHSRsl();
    s->MinZastoupHS = c.value;
    s->SetName("1");
    gremo->SpecPodHSRslMN()->SetNextElement(s);
    Messages expected;
    if (c.message) expected.push_back(c.message);
    expected.push_back("kontrola provedena");
    EXPECT_EQ(check(), expected) << c.value;
  }
}

// Each case gives the categories, the species and the supporting species of one row. "10:A , 21,"
// is stored as "10:a,21": blanks go, letters are lowered and the last comma is dropped. "10:" is
// accepted as a category without a status. In the last case XX comes before YY because the main
// species list is checked before the supporting one.
TEST_F(DefinitionChecksTest, CategoriesAndSpecies) {
  const std::string row1 = "V tabulce kateg. a dřeviny pro HS na řádku 1";
  const struct {
    const char* ktg;
    const char* drev;
    const char* podpur;
    Messages messages;
    const char* storedKtg;
    const char* storedDrev;
  } cases[] = {
      {"10:a,21", "SM,BK", "", {}, "10:a,21", "SM,BK"},
      {"10:", "sm, bk,", "jd", {}, "10:", "SM,BK"},
      {"10:A , 21,", "SM", "", {}, "10:a,21", "SM"},
      {"99", "SM", "", {row1 + " kategorie \"99\" není v číselníku kategorií."}, "99", "SM"},
      {"10:b", "SM", "", {row1 + " zvláštní statut \"b\" není v číselníku zvl.st."}, "10:b", "SM"},
      {"10", "SM,XX", "YY", {row1 + " dřevina \"XX\" není v číselníku dřevin.", row1 + " dřevina \"YY\" není v číselníku dřevin."}, "10", "SM,XX"},
  };
  for (const auto& c : cases) {
    gremo = std::make_unique<TCiselGremo>();
    // Set 12 is both used and defined, so neither the missing nor the unused message can mix with
    // the findings under test.
    addSetRow(*gremo, 1, {"12"});
    addIntervention(*gremo, {12, 2, 100, 20, 0, 0, 0, 0, "", ""});
    // The returned row is kept because check() changes it in place; the stored texts are read
    // through it afterwards.
    auto* r = addSpeciesRow(*gremo, 1, c.ktg, c.drev, c.podpur);
    Messages expected = c.messages;
    expected.push_back("kontrola provedena");
    EXPECT_EQ(check(), expected) << c.ktg << " / " << c.drev;
    EXPECT_EQ(r->Ktg_ZvlSt, c.storedKtg);
    EXPECT_EQ(r->ZkrDrev, c.storedDrev);
  }
}

// Three set rows against two species rows give the count message. Sets 5, 4 and 9 are used, which
// leaves 3 and 0 as unused, reported in the order they were added and not in sorted order. Set 5
// occurs three times and so is reported twice as repeated.
TEST_F(DefinitionChecksTest, RowCountsRepeatsUnusedAndTheSort) {
  addSetRow(*gremo, 1, {"5", "4", ""});
  addSetRow(*gremo, 2, {"5"});
  addSetRow(*gremo, 3, {"9"});
  addSpeciesRow(*gremo, 1, "10", "SM");
  addSpeciesRow(*gremo, 2, "21", "BK");
  for (int n : {9, 5, 3, 5, 0, 5, 4}) addIntervention(*gremo, {n, 2, 100, 20, 0, 0, 0, 0, "", ""});
  const Messages messages = check();
  EXPECT_EQ(messages, (Messages{"V tabulce HS je jiný počet řádků než v tabulce dřeviny a ktg. pro HS.",
                                "Není chyba jen upozornění. V tabulce zásahy v HS je uveden HS 3, který není použit v tabulce HS dle typů",
                                // an empty cell does not make intervention 0 used
                                "Není chyba jen upozornění. V tabulce zásahy v HS je uveden HS 0, který není použit v tabulce HS dle typů",
                                "Pozor soubor 5 se opakuje 2x.", "Pozor soubor 5 se opakuje 2x.", "kontrola provedena"}));
  // Read after the check, so this shows that the sort stays in the container and keeps all three
  // entries of set 5.
  std::vector<int> order;
  for (int i = 0; i < gremo->CisHsMN()->Count(); ++i) order.push_back(As<TCisHs>(gremo->CisHsMN()->GetElement(i))->CISLO_HS);
  EXPECT_EQ(order, (std::vector<int>{0, 3, 4, 5, 5, 5, 9}));
}

// Follows one row through the helpers in turn; each step relies on the state left by the one
// before.
TEST_F(DefinitionChecksTest, RowHelpers) {
  addSetRow(*gremo, 1, {"", "", "12", "7"});
  addSetRow(*gremo, 2, {});
  EXPECT_TRUE(HSJePouzit(12, *gremo->HospSoubRslMN()));
  // The row has empty cells, and they must not count as set 0.
  EXPECT_FALSE(HSJePouzit(0, *gremo->HospSoubRslMN()));
  DoplnPrvniSloupec(*gremo->HospSoubRslMN());
  // Read straight from the recorder, since the helper is called without check(). Only row 2, which
  // has no filled cell, is reported.
  EXPECT_EQ(ui.ui.messages, Messages{"V tabulce HS na řádku 2 není  vyplněn žádný HS."});
  auto* row = As<THospSoubRsl>(gremo->HospSoubRslMN()->GetElement(0));
  EXPECT_EQ(row->SlHospSoub[0], "12");
  // The source cell keeps its 12, so VymazHS now has two cells to blank.
  EXPECT_EQ(row->SlHospSoub[2], "12");
  VymazHS(12, *gremo->HospSoubRslMN());
  EXPECT_EQ(row->SlHospSoub[0], "");
  EXPECT_EQ(row->SlHospSoub[2], "");
  // A cell naming another set must survive the blanking.
  EXPECT_EQ(row->SlHospSoub[3], "7");
}

}  // namespace
}  // namespace lhp::seteditor
