// Tests of the management-set definitions: the lookup of a management set, intervention codes, thinning classes and the definition files.
#include "forest/management/management_sets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "forest/management/code_list_container.h"
#include "forest/base/element_files.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"

namespace lhp {
namespace {

namespace fs = std::filesystem;

// Appends a row under `key` and hands it back typed, so the caller can fill its fields directly.
// It relies on the set making the newly added element the current one; any other call on the set
// between the two statements could return a different row.
template <class Row, class Set>
Row* addRow(Set* set, const std::string& key) {
  set->SetNovyPrvekVzdy(key);
  return As<Row>(set->AktualniPrvek());
}

// One forest-type row 1A | 3B | 3B1 | "" ..., species rows pointing at
// management-set rows 5 and 6.
void fillLookupTables(TCiselGremo& g) {
  // The index of a cell is the column number that links the tables: a type found in SlLesTyp[2]
  // selects SlHospSoub[2] of the management-set row. "3B" and "3B1" are both present so that an
  // exact match can be told apart from a shortened one.
  auto* lt = addRow<TLesTypRsl>(g.LesTypRslMN(), "1");
  lt->SlLesTyp[0] = "1A";
  lt->SlLesTyp[1] = "3B";
  lt->SlLesTyp[2] = "3B1";
  lt->SlLesTyp[3] = "4C";
  lt->SlLesTyp[4] = "5D";
  lt->SlLesTyp[5] = "6E";

  // CisRadku refers to the CisRad1 value of a management-set row, not to its key or position. Here
  // 5 leads to the row stored under key "1".
  auto* dk = addRow<TDrKtgRsl>(g.DrKtgRslMN(), "1");
  dk->CisRadku = 5;
  dk->Ktg_ZvlSt = "10,32A";
  dk->ZkrDrev = "SM, BK";
  dk->DrevPodpur = "JD";
  auto* later = addRow<TDrKtgRsl>(g.DrKtgRslMN(), "2");  // qualifies with row 1 for BK: the later one wins
  later->CisRadku = 6;
  later->Ktg_ZvlSt = "10";
  later->ZkrDrev = "BK";
  auto* missing = addRow<TDrKtgRsl>(g.DrKtgRslMN(), "3");
  missing->CisRadku = 7;  // no management-set row 7
  missing->Ktg_ZvlSt = "10";
  missing->ZkrDrev = "DB";

  // Each cell stands for one parsing case: plain digits, empty, digits followed by a letter, a
  // number that is too high, and a number between blanks. Changing a value shifts the expected
  // results in several tests below.
  auto* hs = addRow<THospSoubRsl>(g.HospSoubRslMN(), "1");
  hs->CisRad1 = 5;
  hs->SlHospSoub[0] = "41";
  hs->SlHospSoub[1] = "";
  hs->SlHospSoub[2] = "43a";
  hs->SlHospSoub[3] = "12345";
  hs->SlHospSoub[5] = " 7 ";
  // Only column 1 is filled. A lookup in column 2 therefore steps left to 21, while a lookup in
  // column 0 has nothing further left and ends at 0.
  auto* hs6 = addRow<THospSoubRsl>(g.HospSoubRslMN(), "2");
  hs6->CisRad1 = 6;
  hs6->SlHospSoub[1] = "21";  // column 0 empty
}

class ManagementSetsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterForestClasses(); }

  // Collects the messages shown to the user. The fixture is built anew for each test, so the list
  // starts empty, unlike the memory of messages already shown, which tests clear themselves with
  // ClearShownForestMessages.
  ScopedRecordingUi ui;
};

// Follows the whole chain: type to column, category and species to a row number, row number to
// management-set row, cell to number. For "3B1", "10", "SM" that is column 2, CisRadku 5, the cell
// "43a", and so 43.
TEST_F(ManagementSetsTest, TheManagementSetOfAForestTypeCategoryAndSpecies) {
  TCiselGremo g;
  fillLookupTables(g);
  struct LookupCase {
    const char* lt;
    const char* ktg;
    const char* dr;
    bool podpurna;
    std::int32_t hs;
    const char* message;
  };
  // The cases cover every place where the chain can end. For BK, category "10" matches rows 1 and
  // 2 and the later one leads to set row 6, whereas "32A" matches only row 1 and leads to set row
  // 5. That is why the same type gives 21 in one case and 43 in the other.
  for (const LookupCase& c : {
           LookupCase{"3B1", "10", "SM", false, 43, ""},  // "43a": its digits
           LookupCase{" 3b 1", "10", " S M", false, 43, ""},  // blanks and case of the type, blanks of the species
           LookupCase{"3B5", "10", "SM", false, 41, ""},  // via "3B" (column 1, empty) to column 0
           LookupCase{"3B1", "10", "JD", true, 43, ""},
           LookupCase{"3B1", "10", "JD", false, 0,
                      "Pro drevinu \"JD\" a kategorii \"10\" jsem v DulMar nenašel odpovídající řádek."},
           LookupCase{"3B1", "21", "SM", false, 0,
                      "Pro drevinu \"SM\" a kategorii \"21\" jsem v DulMar nenašel odpovídající řádek."},
           LookupCase{"3B1", "32a", "SM", false, 0,  // the category as it stands
                      "Pro drevinu \"SM\" a kategorii \"32a\" jsem v DulMar nenašel odpovídající řádek."},
           LookupCase{"3B1", "32A", "BK", false, 43, ""},
           LookupCase{"3B1", "10", "BK", false, 21, ""},  // row 6, column 2 empty: column 1
           LookupCase{"1A", "10", "BK", false, 0, ""},    // row 6, column 0 empty: 0 without a reason
           LookupCase{"9Z9", "10", "SM", false, 0, "Lesni typ \"9Z9\" neni v DULMar."},
           LookupCase{"", "10", "SM", false, 0, "Lesni typ \"\" neni v DULMar."},  // not the last empty cell
           LookupCase{"  ", "10", "SM", false, 0, "Lesni typ \"  \" neni v DULMar."},
           LookupCase{"4C", "10", "SM", false, 9999, "  Hosp.soub=12345. Příliš vysoké číslo."},
           LookupCase{"6E", "10", "SM", false, 7, ""},
           LookupCase{"3B1", "10", "DB", false, 0, "V DulMar neexistuje řádek číslo 7"},
       }) {
    SCOPED_TRACE(std::string(c.lt) + "/" + c.ktg + "/" + c.dr);
    // Starts with leftover text because callers reuse the variable: a lookup without a reason has
    // to empty it, not merely leave it alone.
    std::string zprava = "stale";
    EXPECT_EQ(NajdiCisloHS(g, c.lt, c.ktg, c.dr, c.podpurna, zprava), c.hs);
    EXPECT_EQ(zprava, c.message);
  }
  // Failures of a single lookup are returned through `zprava` only; none of them may reach the
  // user interface.
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(ManagementSetsTest, TheLastMatchingCellGivesTheColumn) {
  TCiselGremo g;
  fillLookupTables(g);
  // The search for a type goes through all rows and cells and keeps the last hit. "3B1" is in
  // column 2 of the first row and column 5 of this one, so column 5 decides.
  auto* second = addRow<TLesTypRsl>(g.LesTypRslMN(), "2");
  second->SlLesTyp[0] = "3B";   // "3B" also in column 0, in a later row
  second->SlLesTyp[5] = "3B1";  // "3B1" also in column 5
  std::string zprava;
  EXPECT_EQ(NajdiCisloHS(g, "3B1", "10", "SM", false, zprava), 7);  // " 7 " of column 5
  EXPECT_EQ(zprava, "");
  EXPECT_EQ(NajdiCisloHS(g, "3B7", "10", "SM", false, zprava), 41);  // "3B" last seen in column 0
}

TEST_F(ManagementSetsTest, AMissingTableIsReportedOncePerRunAndAnswersZero) {
  // The memory of shown messages outlives a single test, so a message shown earlier in the same
  // process would otherwise be suppressed here and the expected list would come out short.
  ClearShownForestMessages();
  TCiselGremo g;
  fillLookupTables(g);
  g.SetLesTypRslMN(nullptr);
  std::string zprava;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NajdiCisloHS(g, "3B1", "10", "SM", false, zprava), 0);
  // A missing table is reported through the user interface, not through `zprava`, so the caller
  // sees just 0 and an empty reason.
  EXPECT_EQ(zprava, "");
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Chybí údaje v DULMAR(LesTypRslMN)."});

  TCiselGremo g2;
  fillLookupTables(g2);
  // The other two tables are taken away one at a time, in separate containers. Each has its own
  // message text, so each is shown once even though the first message has already appeared.
  g2.SetDrKtgRslMN(nullptr);
  EXPECT_EQ(NajdiCisloHS(g2, "3B1", "10", "SM", false, zprava), 0);
  EXPECT_EQ(NajdiCisloHS(g2, "3B1", "10", "SM", false, zprava), 0);
  TCiselGremo g3;
  fillLookupTables(g3);
  g3.SetHospSoubRslMN(nullptr);
  EXPECT_EQ(NajdiCisloHS(g3, "3B1", "10", "SM", false, zprava), 0);
  EXPECT_EQ(NajdiCisloHS(g3, "3B1", "10", "SM", false, zprava), 0);
  // The recorder still holds the message from the first container, so the list is cumulative: six
  // lookups here and above beyond the first add only two new entries.
  EXPECT_EQ(ui.ui.messages, (std::vector<std::string>{"Chybí údaje v DULMAR(LesTypRslMN).",
                                                      "Chybí údaje v DULMAR(DrKtgRslMN).",
                                                      "Chybí údaje v DULMAR(HospSoubRslMN)."}));
  // A new run hears it again.
  ClearShownForestMessages();
  EXPECT_EQ(NajdiCisloHS(g, "3B1", "10", "SM", false, zprava), 0);
  EXPECT_EQ(ui.ui.messages.size(), 4u);
  ClearShownForestMessages();
}

// Both lists at once answer as the two lookups one by one, with the same
// messages in the same order, wherever a lookup can end.
TEST_F(ManagementSetsTest, MainAndSupportingAtOnceAnswerAsTwoLookups) {
  // Compares the combined lookup with two separate ones for the same column, first with the main
  // list and then with the supporting one. Both the number and the flag saying that a reason
  // exists must agree, since 0 can occur with or without a reason.
  auto agree = [](const TCiselGremo& g, const char* lt, const char* ktg, const char* dr) {
    SCOPED_TRACE(std::string(lt) + "/" + ktg + "/" + dr);
    // The column is resolved once and passed on unchecked, so the three lookups must also agree on
    // the result for a type that is in no column.
    const int column = SloupecLesTypuHS(g, lt);
    bool mainReason = false;
    bool supportReason = false;
    const std::int32_t main = NajdiCisloHSVeSloupciBezZpravy(g, column, ktg, dr, false, mainReason);
    const std::int32_t support = NajdiCisloHSVeSloupciBezZpravy(g, column, ktg, dr, true, supportReason);
    const HSHlavniAPodpurne both = NajdiCislaHSVeSloupciBezZpravy(g, column, ktg, dr);
    EXPECT_EQ(both.hlavni, main);
    EXPECT_EQ(both.hlavniMaZpravu, mainReason);
    EXPECT_EQ(both.podpurna, support);
    EXPECT_EQ(both.podpurnaMaZpravu, supportReason);
  };
  TCiselGremo g;
  fillLookupTables(g);
  // For category "32A" this row also matches BK and JD, and as the later row it overrides row 1.
  // With "3B1" and BK both lists now lead to set row 6, and the empty column 2 falls back to 21.
  auto* both = addRow<TDrKtgRsl>(g.DrKtgRslMN(), "4");  // BK main and supporting in one row
  both->CisRadku = 6;
  both->Ktg_ZvlSt = "32A";
  both->ZkrDrev = "BK";
  both->DrevPodpur = "BK, JD";
  // Runs 7 x 3 x 5 = 105 combinations. They include a type in no cell, a category in no row, a
  // species written with blanks, one found only as supporting, one pointing at an absent set row,
  // and one in no list.
  for (const char* lt : {"3B1", "3B5", "1A", "4C", "6E", "9Z9", ""})
    for (const char* ktg : {"10", "32A", "21"})
      for (const char* dr : {"SM", " B K", "JD", "DB", "KL"}) agree(g, lt, ktg, dr);

  ClearShownForestMessages();
  TCiselGremo noTypes;
  fillLookupTables(noTypes);
  noTypes.SetLesTypRslMN(nullptr);
  agree(noTypes, "3B1", "10", "SM");
  TCiselGremo noRows;
  fillLookupTables(noRows);
  noRows.SetDrKtgRslMN(nullptr);
  agree(noRows, "3B1", "10", "JD");
  TCiselGremo noSets;
  fillLookupTables(noSets);
  noSets.SetHospSoubRslMN(nullptr);
  agree(noSets, "3B1", "10", "JD");
  agree(noSets, "3B1", "32A", "BK");
  // The list holds exactly one message per missing table, which also shows that none of the 105
  // combinations above reported anything to the user.
  EXPECT_EQ(ui.ui.messages, (std::vector<std::string>{"Chybí údaje v DULMAR(LesTypRslMN).",
                                                      "Chybí údaje v DULMAR(DrKtgRslMN).",
                                                      "Chybí údaje v DULMAR(HospSoubRslMN)."}));
  ClearShownForestMessages();
}

// A memo in force gives the answers the lookups give, keeps only those that
// report nothing, and goes out of force with its scope.
TEST_F(ManagementSetsTest, AMemoInForceGivesTheLookupsAnswers) {
  TCiselGremo g;
  fillLookupTables(g);
  struct Case {
    const char* lt;
    const char* ktg;
    const char* dr;
  };
  // The last case has a type in no column. The others include lookups that end with a reason, such
  // as DB pointing at the absent row 7; such answers are still kept by the memo.
  const Case cases[] = {{"3B1", "10", "SM"}, {"3B1", "10", " B K"}, {"3B5", "32A", "BK"}, {"6E", "21", "JD"},
                        {"3B1", "10", "DB"}, {"3B1", "10", "DOUGLASKA"}, {"9Z9", "10", "SM"}};
  std::vector<HSHlavniAPodpurne> plain;
  // The reference answers have to be taken before the memo comes into force, otherwise the memo
  // would be compared with itself.
  for (const Case& c : cases) plain.push_back(NajdiCislaHSVeSloupciBezZpravy(g, SloupecLesTypuHS(g, c.lt), c.ktg, c.dr));
  PametHS memo;
  {
    // The memo applies from the construction of this object to the end of the enclosing block.
    // `memo` is declared outside the block, so it outlives the object that refers to it.
    const PametHS::VPlatnosti inForce(memo);
    // The first round fills the memo and the second asks the same questions again, so both a new
    // and a kept answer are compared with the reference.
    for (int round = 0; round < 2; ++round) {
      for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.lt) + "/" + c.ktg + "/" + c.dr);
        const HSHlavniAPodpurne kept = NajdiCislaHSVeSloupciBezZpravy(g, SloupecLesTypuHS(g, c.lt), c.ktg, c.dr);
        EXPECT_EQ(kept.hlavni, plain[i].hlavni);
        EXPECT_EQ(kept.hlavniMaZpravu, plain[i].hlavniMaZpravu);
        EXPECT_EQ(kept.podpurna, plain[i].podpurna);
        EXPECT_EQ(kept.podpurnaMaZpravu, plain[i].podpurnaMaZpravu);
      }
    }
    // Seven cases minus one gives six, and the second round must not have added any entry twice.
    EXPECT_EQ(memo.size(), std::size(cases) - 1);  // the type in no column is not kept

    // A lookup that reports a missing table is made each time.
    ClearShownForestMessages();
    TCiselGremo noSets;
    fillLookupTables(noSets);
    noSets.SetHospSoubRslMN(nullptr);
    // Column 2, "10" and "SM" were already answered for `g` and kept. The message expected here
    // means that an answer kept for one container must not be given for another.
    NajdiCislaHSVeSloupciBezZpravy(noSets, 2, "10", "SM");
    // Clears only the memory of shown messages, not the recorder. Without this the second lookup
    // would stay silent in any case, and the test could not tell whether it had been made.
    ClearShownForestMessages();
    NajdiCislaHSVeSloupciBezZpravy(noSets, 2, "10", "SM");
    EXPECT_EQ(ui.ui.messages, (std::vector<std::string>{"Chybí údaje v DULMAR(HospSoubRslMN).",
                                                        "Chybí údaje v DULMAR(HospSoubRslMN)."}));
    ClearShownForestMessages();
    EXPECT_EQ(memo.size(), std::size(cases) - 1);
  }
  // Out of force: a changed table answers anew.
  As<THospSoubRsl>(g.HospSoubRslMN()->GetElement(0))->SlHospSoub[2] = "44";
  // The same question was kept as 43 while the memo was in force. Getting 44 shows that the tables
  // are read again once the scope has ended.
  EXPECT_EQ(NajdiCislaHSVeSloupciBezZpravy(g, 2, "10", "SM").hlavni, 44);
}

TEST_F(ManagementSetsTest, CommaLists) {
  struct ListCase {
    const char* list;
    const char* item;
    bool in;
  };
  // An item matches only as a whole and with the same case, after blanks are removed, even those
  // inside it: " S M " counts as "SM". An empty list contains nothing, not even the empty item.
  for (const ListCase& c : {ListCase{"SM, BK", "BK", true}, ListCase{"SM,BK", "SM", true},
                            ListCase{" S M ,BK", "SM", true}, ListCase{"SM,BK", "sm", false},
                            ListCase{"SMX,BK", "SM", false}, ListCase{"", "", false}, ListCase{"   ", "", false},
                            ListCase{"10,32A", "32A", true}, ListCase{"10,32A", "32", false}}) {
    SCOPED_TRACE(std::string(c.list) + "|" + c.item);
    EXPECT_EQ(JeVSeznamu(c.list, c.item), c.in);
  }
  TProbirkaRsl rule;
  rule.Drevina = "SM,JD";
  EXPECT_TRUE(rule.ObsahujeDrevinu("JD"));
  EXPECT_FALSE(rule.ObsahujeDrevinu("BK"));
}

TEST_F(ManagementSetsTest, InterventionCodesByAge) {
  TCisHs hs;
  hs.OBMYTI = 100;
  hs.OBN_DOBA = 30;
  hs.POC_PROR = 10;
  hs.POC_PROB = 25;
  // Regeneration starts half a period before the felling age, rounded down to a decade, plus one
  // year: 100 - 30 / 2 = 85, then 80, then 81.
  EXPECT_EQ(hs.POC_OBNOVY(), 81);
  EXPECT_EQ(hs.ReadPropertyAsInteger("POC_OBNOVY"), 81);
  struct AgeCase {
    std::int32_t age;
    const char* code;
  };
  // With these settings the codes change at ages 10, 25 and 81: "o" below 10, "p1" up to 24, "v10"
  // from 25 on, and a "t" code with the regeneration percentage from 81. Ages 24 and 25 check the
  // boundary itself.
  for (const AgeCase& c : {AgeCase{95, "t50"}, AgeCase{105, "t88"}, AgeCase{60, "v10"}, AgeCase{5, "o"},
                           AgeCase{10, "p1"}, AgeCase{24, "p1"}, AgeCase{25, "v10"}}) {
    SCOPED_TRACE(c.age);
    EXPECT_EQ(KodZasahuDleVeku(hs, c.age), c.code);
  }
  // From this age on thinning stops, so 60 changes from "v10" to "o" while 49 keeps its code.
  hs.POC_MYTKLID = 50;
  EXPECT_EQ(KodZasahuDleVeku(hs, 60), "o");
  EXPECT_EQ(KodZasahuDleVeku(hs, 49), "v10");
  // Regeneration periods outside 1..6 decades have no regeneration felling.
  EXPECT_EQ(ProcentoObnovyZTabulky(105, 100, 5), 0);
  EXPECT_EQ(ProcentoObnovyZTabulky(105, 100, 70), 0);
  EXPECT_EQ(ProcentoObnovyZTabulky(105, 100, 30), 88);
  hs.OBMYTI = 95;
  // An odd period shows that the half is cut down, not rounded: 31 / 2 gives 15 and the result 81.
  // With 16 it would be 79, then 70, then 71.
  hs.OBN_DOBA = 31;
  EXPECT_EQ(hs.POC_OBNOVY(), 81);  // (95 - 15) div 10 * 10 + 1

  TCiselGremo g;
  auto* a = addRow<TCisHs>(g.CisHsMN(), "1");
  // The row is found by CISLO_HS, not by its key "1". An unknown number and a missing table give
  // the same text as their answer.
  a->CISLO_HS = 41;
  a->OBMYTI = 100;
  a->OBN_DOBA = 30;
  EXPECT_EQ(g.ZasahDleHS(41, 95), "t50");
  EXPECT_EQ(g.ZasahDleHS(42, 95), "neni soubor");
  g.SetCisHsMN(nullptr);
  EXPECT_EQ(g.ZasahDleHS(41, 95), "neni soubor");
}

TEST_F(ManagementSetsTest, ThinningPercentageByAgeClass) {
  TProbirkaRsl rule;
  // Gives each class a distinct value, class number times 100, so the returned percentage reveals
  // which class was chosen.
  for (int k = 1; k <= kProbirkaClasses; ++k) rule.WritePropertyAsInteger("ProcTV" + std::to_string(k), k * 100);
  struct AgeCase {
    std::int32_t age;
    std::int32_t klass;
  };
  // Class 1 reaches to age 15, then each class spans five years: 16 to 20 is class 2, 21 starts
  // class 3, and 100 is the last year of class 18. Everything from 101 on stays in class 19.
  for (const AgeCase& c : {AgeCase{0, 1}, AgeCase{1, 1}, AgeCase{15, 1}, AgeCase{16, 2}, AgeCase{20, 2},
                           AgeCase{21, 3}, AgeCase{100, 18}, AgeCase{101, 19}, AgeCase{150, 19}}) {
    SCOPED_TRACE(c.age);
    EXPECT_EQ(ProcentoProbirkyDleVeku(rule, c.age), c.klass * 100);
  }
}

// ---- the definition files ----

std::string slurp(const fs::path& p) {
  // Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string,
  // which the caller has to check for.
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DefinitionFilesTest : public ManagementSetsTest {
 protected:
  void SetUp() override {
    // The override replaces the base version, so the class registration has to be called
    // explicitly.
    ManagementSetsTest::SetUp();
    // mkdtemp writes the generated name over the X characters, so this must be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/lhp_hs_files_XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  void TearDown() override {
    // The fault hook is global and would otherwise make saves in later tests fail. TearDown also
    // runs after a failed ASSERT, when the test body has not reached its own reset.
    SetElementFileFaultForTests({});
    fs::remove_all(dir);
  }
  // A container whose management-set row 5 holds `version` in column 0.
  static std::unique_ptr<TCiselGremo> version(const std::string& v) {
    // Each call builds a new container, and the backup logic treats each container as a session of
    // its own. Tests that need a second save in the same session must keep the returned object.
    auto g = std::make_unique<TCiselGremo>();
    fillLookupTables(*g);
    As<THospSoubRsl>(g->HospSoubRslMN()->GetElement(0))->SlHospSoub[0] = v;
    return g;
  }
  // Column 0 of the first management-set row stored in a file; "" when unreadable.
  static std::string versionIn(const fs::path& file) {
    std::unique_ptr<TOwnerEntity> root(NactiPrvekZeSouboru(file.string(), false));
    auto* set = As<THospSoubRslMN>(root.get());
    // A missing file, a file holding another class and an empty table all give "", so a comparison
    // with a version number fails in each case.
    if (!set || set->Count() == 0) return "";
    return As<THospSoubRsl>(set->GetElement(0))->SlHospSoub[0];
  }

  fs::path dir;
};

TEST_F(DefinitionFilesTest, TheFiveTablesRoundTrip) {
  TCiselGremo g;
  fillLookupTables(g);
  // The values are chosen to strain the file format: quotes and comparison signs in a condition, a
  // text of a single blank, accented letters and a negative number further down.
  auto* sp = addRow<TSpecPodHSRsl>(g.SpecPodHSRslMN(), "1");
  sp->UrciHS = "HS 45";
  sp->PodminHS = "(ETAZ_VEK > 40) and (LT = '3B1')";
  sp->ZastoupHS = 30;
  sp->MinZastoupHS = " ";
  auto* hs = addRow<TCisHs>(g.CisHsMN(), "1");
  hs->CISLO_HS = 43;
  hs->NAZEV_HS = "Kyselá stanoviště středních poloh";
  hs->HOSP_ZP = 1;
  hs->OBMYTI = 110;
  hs->OBN_DOBA = 30;
  hs->MZD = 20;
  hs->POC_PROR = 10;
  hs->POC_PROB = 30;
  hs->POC_MYTKLID = -1;
  hs->ODVOZ_TEZ = "T";
  As<TLesTypRsl>(g.LesTypRslMN()->GetElement(0))->SlLesTyp[20] = "9Z";
  As<THospSoubRsl>(g.HospSoubRslMN()->GetElement(0))->SlHospSoub[20] = "99";

  ASSERT_TRUE(UlozTabulkyHS(g, dir.string()));
  EXPECT_TRUE(ui.ui.messages.empty());
  // The files name the classes and properties as other programs that read them expect.
  struct NameCase {
    const char* file;
    std::vector<const char*> names;
  };
  for (const NameCase& c : {
           NameCase{"HsRsl.Gmx", {"THospSoubRslMN", "THospSoubRsl", "CisRad1", "SlHospSoub0", "SlHospSoub20"}},
           NameCase{"LTRsl.Gmx", {"TLesTypRslMN", "TLesTypRsl", "SlLesTyp0", "SlLesTyp20"}},
           NameCase{"DrKtgRsl.Gmx", {"TDrKtgRslMN", "TDrKtgRsl", "CisRadku", "Ktg_ZvlSt", "ZkrDrev", "DrevPodpur"}},
           NameCase{"SpecPRsl.Gmx", {"TSpecPodHSRslMN", "TSpecPodHSRsl", "UrciHS", "PodminHS", "ZastoupHS",
                                     "MinZastoupHS"}},
           NameCase{"CisHsRsl.Gmx", {"TCisHsMN", "TCisHs", "CISLO_HS", "NAZEV_HS", "HOSP_ZP", "OBMYTI", "OBN_DOBA",
                                     "MZD", "POC_PROR", "POC_PROB", "POC_MYTKLID", "ODVOZ_TEZ"}},
       }) {
    SCOPED_TRACE(c.file);
    const std::string bytes = slurp(dir / c.file);
    ASSERT_FALSE(bytes.empty());
    for (const char* n : c.names) EXPECT_NE(bytes.find(n), std::string::npos) << n;
  }

  TCiselGremo back;
  // The last argument asks for messages about files that cannot be loaded; the empty recorder
  // checked next is only meaningful with it set to true.
  NactiTabulkyHS(back, dir.string(), true);
  EXPECT_TRUE(ui.ui.messages.empty());
  for (std::size_t i = 0; i < 5; ++i) {
    TLesniMnozina* a = nullptr;
    TLesniMnozina* b = nullptr;
    // The order of the cases has to follow kDefinitionFiles, because `i` also serves as the index
    // of the file name and of the table's expected position.
    switch (i) {
      case 0: a = g.HospSoubRslMN(), b = back.HospSoubRslMN(); break;
      case 1: a = g.LesTypRslMN(), b = back.LesTypRslMN(); break;
      case 2: a = g.DrKtgRslMN(), b = back.DrKtgRslMN(); break;
      case 3: a = g.SpecPodHSRslMN(), b = back.SpecPodHSRslMN(); break;
      default: a = g.CisHsMN(), b = back.CisHsMN(); break;
    }
    SCOPED_TRACE(kDefinitionFiles[i]);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ClassName(), a->ClassName());
    EXPECT_EQ(b->PredponaName(), a->PredponaName());
    // Loaded tables replace the original ones and are appended at the end. With 14 elements in
    // all, the five tables take positions 9 to 13.
    EXPECT_EQ(back.IndexOf(b), back.Count() - 5 + static_cast<int>(i));  // added again in file order
    ASSERT_EQ(b->Count(), a->Count());
    for (int r = 0; r < a->Count(); ++r) {
      const ClassInfo& cls = a->GetElement(r)->classInfo();
      EXPECT_EQ(&b->GetElement(r)->classInfo(), &cls);
      EXPECT_EQ(b->GetElement(r)->Name(), a->GetElement(r)->Name());
      for (const PropInfo* p : cls.properties()) {
        // A property that cannot be written could not have been restored from the file, so only
        // writable ones are compared. Text form lets one comparison serve numbers and strings
        // alike.
        if (!p->writable()) continue;
        if (p->kind == TypeKind::Class || p->kind == TypeKind::Method) continue;
        EXPECT_EQ(b->GetElement(r)->ReadPropertyAsText(p->name), a->GetElement(r)->ReadPropertyAsText(p->name))
            << p->name;
      }
    }
  }
  EXPECT_EQ(back.Count(), 14);
  std::string zprava;
  EXPECT_EQ(NajdiCisloHS(back, "3B1", "10", "SM", false, zprava), 43);
  // Age 5 lies below POC_PROR = 10 of the loaded row 43, which gives "o"; the loaded table works,
  // not just its texts.
  EXPECT_EQ(back.ZasahDleHS(43, 5), "o");
}

TEST_F(DefinitionFilesTest, LoadingLeavesAMissingOrUnreadableTableEmpty) {
  auto g = version("41");
  ASSERT_TRUE(UlozTabulkyHS(*g, dir.string()));
  fs::remove(dir / "LTRsl.Gmx");
  {
    // The temporary stream is closed at the end of the statement, so the damaged content is on
    // disk before the load starts.
    std::ofstream(dir / "DrKtgRsl.Gmx", std::ios::binary) << "GMX0 damaged";
  }
  // This file is readable but holds the wrong class, a different failure from the damaged one. The
  // overwrite option is needed because the save has already created the target.
  fs::copy_file(dir / "HsRsl.Gmx", dir / "SpecPRsl.Gmx", fs::copy_options::overwrite_existing);  // another table's file
  TCiselGremo back;
  NactiTabulkyHS(back, dir.string(), true);
  auto path = [&](const char* f) { return (dir / f).string(); };
  // One message for each bad file, in file order, each with its own wording; a failure does not
  // stop the tables after it from loading.
  EXPECT_EQ(ui.ui.messages, (std::vector<std::string>{
                                "Soubor \"" + path("LTRsl.Gmx") + "\" neexistuje.",
                                "Soubor \"" + path("DrKtgRsl.Gmx") + "\" nejde načíst jako Gmx.",
                                "Soubor \"" + path("SpecPRsl.Gmx") + "\" neobsahuje TOwnerEntity.",
                            }));
  // A table that fails to load ends up as null, not as the one the container had before, so later
  // lookups take the missing-table path.
  EXPECT_EQ(back.LesTypRslMN(), nullptr);
  EXPECT_EQ(back.DrKtgRslMN(), nullptr);
  EXPECT_EQ(back.SpecPodHSRslMN(), nullptr);
  ASSERT_NE(back.HospSoubRslMN(), nullptr);
  ASSERT_NE(back.CisHsMN(), nullptr);
  EXPECT_EQ(back.Count(), 9 + 2);

  ClearShownForestMessages();
  ui.ui.messages.clear();
  std::string zprava;
  EXPECT_EQ(NajdiCisloHS(back, "3B1", "10", "SM", false, zprava), 0);
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Chybí údaje v DULMAR(LesTypRslMN)."});
  ClearShownForestMessages();

  ui.ui.messages.clear();
  TCiselGremo quiet;
  NactiTabulkyHS(quiet, (dir / "nic").string(), false);
  EXPECT_TRUE(ui.ui.messages.empty());
  // Nine elements remain when none of the five tables loads, which is the base for the counts 9 +
  // 2 and 14 used in this fixture.
  EXPECT_EQ(quiet.Count(), 9);
}

TEST_F(DefinitionFilesTest, BackupsRotateOncePerSession) {
  const fs::path file = dir / "HsRsl.Gmx";
  // Two earlier sessions: the file and its first backup.
  ASSERT_TRUE(UlozTabulkyHS(*version("1"), dir.string()));
  // A new container means a new session, so the existing file moves to HsRsl1 before version 2 is
  // written.
  ASSERT_TRUE(UlozTabulkyHS(*version("2"), dir.string()));
  EXPECT_EQ(versionIn(file), "2");
  EXPECT_EQ(versionIn(dir / "HsRsl1.Gmx"), "1");
  EXPECT_FALSE(fs::exists(dir / "HsRsl2.Gmx"));

  // This session saves twice, as the editor does on closing.
  auto session = version("3a");
  ASSERT_TRUE(UlozTabulkyHS(*session, dir.string()));
  EXPECT_EQ(versionIn(file), "3a");
  EXPECT_EQ(versionIn(dir / "HsRsl1.Gmx"), "2");
  EXPECT_EQ(versionIn(dir / "HsRsl2.Gmx"), "1");
  As<THospSoubRsl>(session->HospSoubRslMN()->GetElement(0))->SlHospSoub[0] = "3b";
  // The same container saves again, so only the main file is replaced. Rotating a second time
  // would push version 1 out and fill a backup with the intermediate 3a.
  ASSERT_TRUE(UlozTabulkyHS(*session, dir.string()));
  EXPECT_EQ(versionIn(file), "3b");
  EXPECT_EQ(versionIn(dir / "HsRsl1.Gmx"), "2");  // the state before the session stays
  EXPECT_EQ(versionIn(dir / "HsRsl2.Gmx"), "1");

  // The next session: the last three versions.
  ASSERT_TRUE(UlozTabulkyHS(*version("4"), dir.string()));
  EXPECT_EQ(versionIn(file), "4");
  // Version 3a is in no backup, since 3b overwrote it within one session; version 1 drops off the
  // end.
  EXPECT_EQ(versionIn(dir / "HsRsl1.Gmx"), "3b");
  EXPECT_EQ(versionIn(dir / "HsRsl2.Gmx"), "2");
  for (const char* f : kDefinitionFiles) EXPECT_TRUE(fs::exists(dir / BackupFileName(f, 2))) << f;
}

TEST_F(DefinitionFilesTest, ASaveFailingAtAnyStepLeavesEveryFileAndBackupWhole) {
  // Three earlier sessions: the file holds 3, its backups 2 and 1.
  const fs::path before = dir / "before";
  // The directory does not exist yet, so the first save has to create it.
  for (const char* v : {"1", "2", "3"}) ASSERT_TRUE(UlozTabulkyHS(*version(v), before.string()));
  const fs::path work = dir / "work";
  for (const char* failAt : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}) {
    SCOPED_TRACE(failAt);
    SetElementFileFaultForTests({});
    // Each round starts from a fresh copy, because a failed save may leave the backups partly
    // rotated.
    fs::remove_all(work);
    fs::copy(before, work);
    ui.ui.messages.clear();

    const std::string step = failAt;
    // The step is captured by value: if an ASSERT leaves the test early, the hook stays installed
    // until TearDown, after the local variable is gone.
    SetElementFileFaultForTests([step](const std::string& s) {
      if (s == step) throw Exception("disk full");
    });
    auto session = version("4");
    EXPECT_FALSE(UlozTabulkyHS(*session, work.string()));
    // Each of the five files failed and said so; the next was saved regardless.
    ASSERT_EQ(ui.ui.messages.size(), 5u);
    EXPECT_EQ(ui.ui.messages[4], "Chyba při ukládání do bloku \"" + (work / "CisHsRsl.Gmx").string() + "\"  č." + step);
    // The file is the old one; each backup a whole earlier version.
    EXPECT_EQ(versionIn(work / "HsRsl.Gmx"), "3");
    const std::string b1 = versionIn(work / "HsRsl1.Gmx");
    const std::string b2 = versionIn(work / "HsRsl2.Gmx");
    // Which value is found depends on how far the rotation got. Starting from 2 and 1, moving the
    // first backup on gives b2 = 2, and backing up the main file then gives b1 = 3.
    EXPECT_TRUE(b1 == "2" || b1 == "3") << b1;
    EXPECT_TRUE(b2 == "1" || b2 == "2") << b2;
    for (const char* f : kDefinitionFiles) {
      EXPECT_TRUE(fs::exists(work / f)) << f;
      EXPECT_FALSE(fs::exists(work / (std::string(f) + ".tmp"))) << f;
    }

    // The same session saves again once the disk is back: the versions
    // before it end up in the backups, each once.
    SetElementFileFaultForTests({});
    // Saving with the same container must finish the interrupted rotation, not start another. If
    // b1 were already 3, a full second rotation would put 3 into both backups and lose version 2.
    ASSERT_TRUE(UlozTabulkyHS(*session, work.string()));
    EXPECT_EQ(versionIn(work / "HsRsl.Gmx"), "4");
    EXPECT_EQ(versionIn(work / "HsRsl1.Gmx"), "3");
    EXPECT_EQ(versionIn(work / "HsRsl2.Gmx"), "2");
  }
}

}  // namespace
}  // namespace lhp
