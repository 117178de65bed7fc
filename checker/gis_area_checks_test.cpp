// Tests of the area checks against the GIS plot table and of the attribute comparisons, over small P0110 tables.
#include "checker/gis_area_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "checker/gis_plan_fixture_test.h"
#include "forest/code_lists/code_list.h"
#include "forest/code_lists/code_list_fixture_test.h"

namespace lhp::checker {
namespace {

using namespace testing;
using engine::FieldType;

// ---- the pass and 72 ----------------------------------------------------------------

TEST(GisAreaPass, RowsMatchingEveryElementGiveNoRowsAndAGroupSumsItsRows) {
  // The group expects 2.0 and gets it from two rows of 1.0 whose keys are padded differently, so
  // the test fails if the keys are not trimmed or if the second row replaces the first.
  GisPlan p;
  p.psk->SetPlocha0(2.0);
  p.psk->SetVymera(2.0);
  // Keys padded as the GIS writes them, and a row of another compartment.
  p.writeP0110With({}, {{"7", " A ", "a ", " 1", "11", "1.0", "1.0"},
                        {"7", "A", "a", "1 ", "12", "1.0", "1.0"},
                        {"7", "A", "a", "3", "13", "1.0", "1.0"},
                        {"7", "A", "a", "4", "14", "1.0", "1.0"},
                        {"7", "A", "a", "5", "15", "1.0", "1.0"},
                        {"8", "A", "a", "1", "99", "5.0", "5.0"}});
  // Check 72 has to be in the list even where only areas matter, because it is the one that reads
  // the table.
  EXPECT_EQ(p.texts({72, 70, 71}), Texts{});
  // Counting the row of compartment 8 would make this 7.0.
  EXPECT_DOUBLE_EQ(p.psk->PlochaDleP0110(), 2.0);
  EXPECT_DOUBLE_EQ(p.psk->VymeraDleP0110(), 2.0);
  EXPECT_EQ(p.dil->KontrolaP0110(), 1);
  EXPECT_EQ(p.por->KontrolaP0110(), 1);
  for (TLesniPrvek* e : p.areas()) EXPECT_EQ(e->KontrolaP0110(), 1);
}

TEST(GisAreaPass, ElementsNoRowMetGetTheir72RowsAtTheirDepths) {
  GisPlan p;
  p.bzl->SetKU_KOD(711101);
  p.bzl->SetSKUPPARC("1023");
  // The single row finds its DILEC and POROST but no element "9". That gives one finding from the
  // pass, and the four elements it leaves unmet give one each, hence five.
  p.writeP0110With({}, {{"7", "A", "a", "9", "19", "1.0", "1.0"}});
  const auto got = p.check({72});
  ASSERT_EQ(got.size(), 5u);
  const Texts expected = {
      "Skupina \"9\" je v P0110 ale není v zápisníku. Číslo plochy v P0110 je 19",
      " Ostatní 3 není v P0110.",
      "Jiný pozemek 4 není v P0110.",
      "Bezlesí 5 katastr 711101 sk.parcel 1023 není v P0110.",
      "Skupina není v P0110.",
  };
  // Compared by position, so the order is tested too: the pass reports first, at the compartment,
  // and the walk then reaches the other area, the other land, the unstocked land and the group.
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].CisKont, 72);
    EXPECT_EQ(got[i].Poznamka, expected[i]);
    EXPECT_EQ(got[i].Por, "a");
    // Only the last finding belongs to the stand group. Land findings stop at the stand and leave
    // Skup empty.
    EXPECT_EQ(got[i].Skup.has_value(), i == 4) << i;
  }
  EXPECT_EQ(got[4].Skup, " 1 ");
}

TEST(GisAreaPass, RowsOfElementsThePlanLacksAreReportedAtTheirLevel) {
  GisPlan p;
  // Starting from a row for each element keeps the not-met findings away, so just the three added
  // rows can report.
  auto rows = rowsOfEveryElement();
  rows.push_back({"7", "X", "a", "1", "21", "1.0", "1.0"});
  rows.push_back({"7", "A", "z", "1", "22", "1.0", "1.0"});
  rows.push_back({"7", "A", "a", "9", "23", "1.0", "1.0"});
  p.writeP0110With({}, rows);
  const auto got = p.check({72});
  ASSERT_EQ(got.size(), 3u);
  // The rows come ordered by DILEC, POROST, SKUPINA.
  EXPECT_EQ(got[0].Poznamka, "Skupina \"9\" je v P0110 ale není v zápisníku. Číslo plochy v P0110 je 23");
  EXPECT_EQ(got[0].Por, "a");
  EXPECT_EQ(got[1].Poznamka, "Porost \"z\" je v P0110 ale není v zápisníku. Číslo plochy v P0110 je 22");
  EXPECT_EQ(got[1].Dil, "A");
  // The unknown stand is filed under its parent, so Dil is filled and Por is not. The unknown
  // DILEC below likewise leaves only the compartment number.
  EXPECT_FALSE(got[1].Por.has_value());
  EXPECT_EQ(got[2].Poznamka, "Dílec \"X\" je v P0110 ale není v zápisníku. Číslo plochy v P0110 je 21");
  EXPECT_EQ(got[2].Odd, 7);
  EXPECT_FALSE(got[2].Dil.has_value());
}

TEST(GisAreaPass, AKeyOfBothOtherLandAndAGroupIsTakenAsTheOtherLand) {
  GisPlan p;
  // Gives the other land the group's number. The row keyed "1" can then go to either, and the
  // group's not-met finding shows that the land took it.
  p.jp->SetJP(1);
  p.writeP0110With({}, {{"7", "A", "a", "1", "11", "1.0", "1.0"},
                        {"7", "A", "a", "3", "13", "1.0", "1.0"},
                        {"7", "A", "a", "5", "15", "1.0", "1.0"}});
  EXPECT_EQ(p.texts({72}), Texts{"72 Skupina není v P0110."});
  EXPECT_EQ(p.jp->KontrolaP0110(), 1);
}

// A table that cannot be read, or lacks the compartment, gives one row; no
// element is reported as missing from it or compared with it.
TEST(GisAreaPass, ATableNotReadGivesOneRowAndNoElementFindings) {
  struct Case {
    const char* what;
    bool write;
    std::vector<GisCol> fields;
    std::vector<Cells> rows;
    std::string expected;
  };
  // The first three cases end in the general text, for a missing file or a missing needed column.
  // The last has the needed columns but rows of compartment 8 only, so its text names compartment
  // 7.
  const std::vector<Case> cases = {
      {"no table", false, {}, {}, std::string("72 ") + kP0110NotRead},
      {"no area column", true, {kPlotOdd, kPlotDil, kPlotPor, kPlotSkup, kPlotCislo}, {{"7", "A", "a", "1", "11"}},
       std::string("72 ") + kP0110NotRead},
      {"no plot number", true, {kPlotOdd, kPlotDil, kPlotPor, kPlotSkup, kPlotPlocha}, {{"7", "A", "a", "1", "1"}},
       std::string("72 ") + kP0110NotRead},
      {"no row of the compartment", true, {kPlotOdd, kPlotDil, kPlotPor, kPlotSkup, kPlotCislo, kPlotPlocha}, {{"8", "A", "a", "1", "11", "1"}},
       "72 Oddělení \"7\" neni v P0110."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GisPlan p;
    if (c.write) p.writeP0110(c.fields, c.rows);
    // The attribute checks are switched on as well, so a comparison made despite the failed read
    // would add a finding and break the equality.
    EXPECT_EQ(p.texts({72, 70, 71, 73, 74, 75, 76, 77, 78, 79, 80, 81, 115}), Texts{c.expected});
    // One compartment leads to one question to the user, even though many checks are enabled.
    ASSERT_EQ(p.questions.script.asked.size(), 1u);  // answered "Ne"
    EXPECT_EQ(p.questions.script.asked[0].line2, kGisQuestionLine2);
  }
}

// Damaged tables of the engine's corpus: one row for the compartment, no crash.
TEST(GisAreaPass, ADamagedTableGivesOneRow) {
  const std::filesystem::path corpus = std::filesystem::path(LHP_SOURCE_DIR) / "tests/data/dbase/corrupt";
  for (const auto& e : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(e.path().filename().string());
    GisPlan p;
    // Each damaged file is copied under the expected table name into a fresh plan's GIS directory,
    // so no case sees the state of another.
    std::filesystem::copy_file(e.path(), p.gis.path() / "P0110.DBF");
    const auto got = p.check({72, 70, 71});
    // Checks 70 and 71 are enabled too. A second finding would mean that elements were compared
    // after a failed read.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].CisKont, 72);
    EXPECT_FALSE(got[0].Dil.has_value());
    // Either text is accepted, since damage may prevent the reading or merely leave no row for the
    // compartment.
    EXPECT_TRUE(got[0].Poznamka == kP0110NotRead || got[0].Poznamka == "Oddělení \"7\" neni v P0110.")
        << got[0].Poznamka;
  }
}

// A table with VYMERA only still marks every element it names, unstocked
// land too; P0 is not compared with a PLOCHA the table does not have, nor
// the official area with a VYMERA it does not have.
TEST(GisAreaPass, OnlyTheAreaColumnsTheTableHasAreCompared) {
  struct Case {
    GisCol column;
    Texts expected;
  };
  // Only the unstocked land differs, 1.0 in the plan against 2.0 in its row, so each case gives
  // one finding. With VYMERA alone the bits are 1 + 4 = 5 and check 70 stays out; with PLOCHA
  // alone they are 1 + 2 = 3 and check 71 stays out.
  const std::vector<Case> cases = {
      {kPlotVymera, {"71 U bezlesí 5 katastr 0 sk.parcel  výměra 1,000 neodpovídá výměře v P0110  2,000 ."}},
      {kPlotPlocha,
       {"70 Není chyba, pouze námět k zamyšlení. U bezlesí 5 načtená plocha 1,0000 neodpovídá ploše v P0110 2,0000."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column.name);
    GisPlan p;
    p.writeP0110({kPlotOdd, kPlotDil, kPlotPor, kPlotSkup, kPlotCislo, c.column}, {{"7", "A", "a", "1", "11", "1.0"},
                                                               {"7", "A", "a", "3", "13", "1.0"},
                                                               {"7", "A", "a", "4", "14", "1.0"},
                                                               {"7", "A", "a", "5", "15", "2.0"}});
    EXPECT_EQ(p.texts({72, 70, 71}), c.expected);
    // Marking does not depend on which area column exists, so the element counts as met in both
    // cases.
    EXPECT_EQ(p.bzl->KontrolaP0110(), 1);
  }
}

// Several land elements of one number: the row goes to the one that fits
// best, and only that one is met.
TEST(GisAreaPass, OfLandElementsOfOneNumberOnlyTheChosenOneIsMet) {
  for (const bool otherLand : {true, false}) {
    SCOPED_TRACE(otherLand ? "other land" : "unstocked land");
    GisPlan p;
    // Both kinds are handled through their common base, which lets one test body cover other land
    // and unstocked land. The cast gives the two arms of the conditional one type.
    TLesniPlosnyNeporostniPrvek* first = otherLand ? static_cast<TLesniPlosnyNeporostniPrvek*>(p.jp) : p.bzl;
    TLesniPlosnyNeporostniPrvek* second = nullptr;
    if (otherLand) {
      auto* j = add<TJinyPozemek>(p.por->JinyPozemekMN(), "4");
      j->SetJP(4);
      second = j;
    } else {
      auto* b = add<TBezlesi>(p.por->BezlesiMN(), "5");
      b->SetBZL(5);
      second = b;
    }
    // The parcel group is the only thing that tells the two elements apart. The row of their
    // shared number carries "15", so it must go to the second.
    first->SetSKUPPARC("12");
    second->SetSKUPPARC("15");
    p.writeP0110With({textColumn("SK_PARC")}, {{"7", "A", "a", "1", "11", "1.0", "1.0", ""},
                                               {"7", "A", "a", "3", "13", "1.0", "1.0", ""},
                                               {"7", "A", "a", "4", "14", "1.0", "1.0", otherLand ? "15" : ""},
                                               {"7", "A", "a", "5", "15", "1.0", "1.0", otherLand ? "" : "15"}});
    // For other land the text holds only the number 4, which both elements share. The marks and
    // sums checked next are what prove which one was chosen.
    EXPECT_EQ(p.texts({72}), Texts{otherLand ? "72 Jiný pozemek 4 není v P0110."
                                             : "72 Bezlesí 5 katastr 0 sk.parcel 12 není v P0110."});
    EXPECT_EQ(second->KontrolaP0110(), 1);
    EXPECT_DOUBLE_EQ(second->PlochaDleP0110(), 1.0);
    EXPECT_EQ(first->KontrolaP0110(), 0);
    // The row's area must reach the chosen element alone; adding it to both would count the same
    // plot twice.
    EXPECT_DOUBLE_EQ(first->PlochaDleP0110(), 0.0);
  }
}

// ---- 70 and 71 ------------------------------------------------------------------------

TEST(GisAreaElements, P0IsComparedWithTheSummedPlochaAbove51TenThousandths) {
  struct Case {
    const char* plocha;  // of every row
    Texts expected;
  };
  // P0 is 2.0, or 20000 ten-thousandths. The first two cases lie exactly 51 above and below it and
  // pass, while 20052 is the first value above that is reported.
  const std::vector<Case> cases = {
      {"2.0051", {}},
      {"1.9949", {}},
      {"2.0052",
       {"70 Není chyba, pouze námět k zamyšlení. Načtená plocha P0 skup. 2,0000 neodpovídá ploše v P0110  2,0052.",
        "70 Není chyba, pouze námět k zamyšlení. U ostatní 3 načtená plocha 2,0000 neodpovídá ploše v P0110 2,0052.",
        "70 Není chyba, pouze námět k zamyšlení. U jiného pozemku 4 načtená plocha 2,0000 neodpovídá ploše v "
        "P0110 2,0052.",
        "70 Není chyba, pouze námět k zamyšlení. U bezlesí 5 načtená plocha 2,0000 neodpovídá ploše v P0110 "
        "2,0052."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plocha);
    GisPlan p;
    for (TLesniPlosnyPrvek* e : p.areas()) e->SetPlocha0(2.0);
    std::vector<Cells> rows = rowsOfEveryElement();
    // Cell 5 is PLOCHA in the row layout that writeP0110With writes, after the four keys and the
    // plot number.
    for (Cells& r : rows) r[5] = c.plocha;
    p.writeP0110With({}, rows);
    // Both sides are sorted, so this test does not depend on the order in which the walk visits
    // the elements.
    EXPECT_EQ(sorted(p.texts({72, 70})), sorted(c.expected));
  }
}

TEST(GisAreaElements, TwoRowsOfOneGroupAreSummedBeforeP0IsCompared) {
  GisPlan p;
  p.psk->SetPlocha0(2.0);
  auto rows = rowsOfEveryElement();
  // The extra row brings the group to 1.0 + 1.0 = 2.0, equal to its P0. Comparing after a single
  // row would be off by 10000 ten-thousandths and file check 70.
  rows.push_back({"7", "A", "a", "1", "12", "1.0", "1.0"});
  p.writeP0110With({}, rows);
  EXPECT_EQ(p.texts({72, 70}), Texts{});
}

TEST(GisAreaElements, TheOfficialAreaIsComparedWithTheSummedVymeraToHundredths) {
  struct Case {
    const char* vymera;
    Texts expected;
  };
  // At two decimals 1.001 and 1.004 are both 1.00, so the first case is silent. 1.016 becomes 1.02
  // and is reported for each element.
  const std::vector<Case> cases = {
      {"1.004", {}},
      {"1.016",
       {"71 Výměra skupiny 1,001 neodpovídá výměře v P0110  1,016.",
        "71 U ostatní 3 výměra 1,001 neodpovídá výměře v P0110 1,016.",
        "71 U jiného pozemku 4 katastr 711101 sk.parcel 1022 výměra 1,001 neodpovídá výměře v P0110  1,016.",
        "71 U bezlesí 5 katastr 711101 sk.parcel 1022 výměra 1,001 neodpovídá výměře v P0110  1,016 ."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vymera);
    GisPlan p;
    for (TLesniPlosnyPrvek* e : p.areas()) {
      e->SetVymera(1.001);
      // The parcel data is set on each area element, but only the texts of other land and
      // unstocked land show it.
      e->SetKU_KOD(711101);
      e->SetSKUPPARC("1022");
    }
    std::vector<Cells> rows = rowsOfEveryElement();
    // Cell 6 is VYMERA, the last column of the basic row layout.
    for (Cells& r : rows) r[6] = c.vymera;
    p.writeP0110With({}, rows);
    EXPECT_EQ(sorted(p.texts({72, 71})), sorted(c.expected));
  }
}

// ---- 68, 69, 98 ------------------------------------------------------------------------

TEST(GisAreaElements, TheAreaQualityIsTestedAgainstTheAreas) {
  struct Case {
    int kval;
    double vymera, plocha, plocha0;
    Texts expected;  // of the group; the land elements give the same findings in their texts
  };
  // In the second case P0 equals Plocha, which silences 98 but not 68. In the third 1.004 rounds
  // to 1.00, so the areas count as equal and 98 stays silent although P0 differs. The last case
  // has quality 2 with unequal areas, which is the expected state.
  const std::vector<Case> cases = {
      {1, 1.00, 1.10, 1.20,
       {"68  Kvalita plochy je 1 a plocha skupiny se nerovná výměře.",
        "98  Plocha skupiny v LHP 1,100 se nerovná výmeře 1,000 ani ploše 1,200."}},
      {1, 1.00, 1.10, 1.10, {"68  Kvalita plochy je 1 a plocha skupiny se nerovná výměře."}},
      {1, 1.004, 1.00, 1.20, {}},
      {2, 1.00, 1.00, 1.20, {"69  Kvalita plochy je 2 a plocha skupiny se rovná výměře."}},
      {2, 1.00, 1.10, 1.10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kval);
    SCOPED_TRACE(c.plocha0);
    GisPlan p;
    for (TLesniPlosnyPrvek* e : p.areas()) {
      e->SetKVAL_P(c.kval);
      e->SetVymera(c.vymera);
      e->SetPlocha(c.plocha);
      e->SetPlocha0(c.plocha0);
    }
    const auto got = p.check({68, 69, 98});
    // The plan holds four area elements with the same values, so each expected finding comes four
    // times. No table is written, as these checks use the plan alone.
    ASSERT_EQ(got.size(), 4 * c.expected.size());
    Texts group;
    for (const ErrorRow& r : got)
      if (r.Skup) group.push_back(std::to_string(*r.CisKont) + " " + r.Poznamka);
    EXPECT_EQ(group, c.expected);
  }
}

TEST(GisAreaElements, TheAreaQualityTextsNameTheLandElement) {
  GisPlan p;
  // Makes the areas unequal everywhere, then sets the group and the other land back to 1.0. The
  // group with quality 1 is then silent, the other land with quality 3 gives 69, and the remaining
  // two give 68 and 98.
  for (TLesniPlosnyPrvek* e : p.areas()) e->SetPlocha(1.10);
  p.psk->SetPlocha(1.0);
  p.jp->SetKVAL_P(3);
  p.jp->SetPlocha(1.0);
  EXPECT_EQ(p.texts({68, 69, 98}), (Texts{
                                       "68  Kvalita plochy u ostatní 3 je 1 a plocha skupiny se nerovná výměře.",
                                       "98  Plocha ostatniho pozemnku  3 v LHP 1,100 se nerovná výmeře 1,000 ani "
                                       "ploše 1,000.",
                                       "69  Kvalita plochy u jiného pozemku 4 je 3 a plocha skupiny se rovná výměře.",
                                       "68  Kvalita plochy u bezlesí 5 je 1 a plocha skupiny se nerovná výměře.",
                                       "98  Plocha bezlesí 5 v LHP 1,100 se nerovná výmeře 1,000 ani ploše 1,000.",
                                   }));
}

// ---- 101, 102 --------------------------------------------------------------------------

// The unit's code lists of unstocked and other land, each knowing one kind
// (7 and 2); the tables live as long as the returned list.
std::vector<std::unique_ptr<engine::Table>> landKindLists(GisPlan& p) {
  auto* cis = new tciselnik();
  cis->SetSession(&p.session);
  cis->SetDirectory(p.dir.path());
  p.unit.SetNextElement(cis);
  std::vector<std::unique_ptr<engine::Table>> lists;
  for (auto [list, file, code] : {std::tuple{CodeList::TB_Cis_Bezl, "CIS_BEZL.DB", "7"},
                                  std::tuple{CodeList::TB_Cis_Jine, "Cis_jine.db", "2"}}) {
    forest_test::WriteTable(p.session, p.dir.path(), file,
                            {{"Kod", FieldType::Alpha, 10}, {"POPIS", FieldType::Alpha, 40}}, {{code, "známý"}});
    auto t = std::make_unique<engine::Table>(&p.session);
    t->setDatabaseName(p.dir.path().string());
    t->setTableName(file);
    // The code list receives a raw pointer while the vector keeps ownership. A caller that drops
    // the returned vector leaves the code list pointing at destroyed tables.
    cis->SetTable(list, t.get());
    lists.push_back(std::move(t));
  }
  return lists;
}

TEST(GisAreaElements, AKindTheCodeListLacksIsReportedAtTheStand) {
  GisPlan p;
  // Declared after the plan, so it is destroyed first, while the session its tables point to still
  // exists.
  const auto lists = landKindLists(p);
  auto* bzl2 = add<TBezlesi>(p.por->BezlesiMN(), "6");
  bzl2->SetBZL(6);
  auto* jp2 = add<TJinyPozemek>(p.por->JinyPozemekMN(), "8");
  jp2->SetJP(8);
  // Each kind has a known and an unknown code: 7 is known and 9 is not for unstocked land, 2 is
  // known and 4 is not for other land. One finding of each check must remain.
  p.bzl->SetVYUZITI("7");
  bzl2->SetVYUZITI("9");
  p.jp->SetVYUZITI("4");
  jp2->SetVYUZITI("2");
  const auto got = p.check({101, 102});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].CisKont, 101);
  EXPECT_EQ(got[0].Poznamka, "V bezlesí 6 chybná zkratka.");
  EXPECT_EQ(got[1].CisKont, 102);
  EXPECT_EQ(got[1].Poznamka, "V jinem pozemku 4 chybná zkratka.");
  for (const ErrorRow& r : got) {
    EXPECT_EQ(r.Por, "a");
    // The kinds are tested from the stand, so the land is named only in the text and Skup stays
    // empty.
    EXPECT_FALSE(r.Skup.has_value());
  }
}

// The names are kept by code: land of a code met before answers as it did,
// and another code is looked up on its own.
TEST(GisAreaElements, RepeatedKindsAnswerByTheirOwnCode) {
  GisPlan p;
  const auto lists = landKindLists(p);
  // Together with the loops below, this alternates known and unknown codes: 9, 7, 9, " 7 " for
  // unstocked land and 2, 4, 2, 4 for other land. An answer kept under the wrong code would add or
  // lose a finding.
  p.bzl->SetVYUZITI("9");
  p.jp->SetVYUZITI("2");
  // The padded " 7 " must count as the known code 7, so number 8 is absent from the expected
  // findings.
  for (auto [number, code] : {std::pair{6, "7"}, std::pair{7, "9"}, std::pair{8, " 7 "}}) {
    auto* b = add<TBezlesi>(p.por->BezlesiMN(), std::to_string(number));
    b->SetBZL(number);
    b->SetVYUZITI(code);
  }
  for (auto [number, code] : {std::pair{8, "4"}, std::pair{9, "2"}, std::pair{10, "4"}}) {
    auto* j = add<TJinyPozemek>(p.por->JinyPozemekMN(), std::to_string(number));
    j->SetJP(number);
    j->SetVYUZITI(code);
  }
  std::vector<std::string> texts;
  for (const ErrorRow& r : p.check({101, 102})) texts.push_back(std::to_string(*r.CisKont) + " " + r.Poznamka);
  EXPECT_EQ(texts, (std::vector<std::string>{"101 V bezlesí 5 chybná zkratka.", "101 V bezlesí 7 chybná zkratka.",
                                             "102 V jinem pozemku 8 chybná zkratka.",
                                             "102 V jinem pozemku 10 chybná zkratka."}));
}

}  // namespace
}  // namespace lhp::checker
