// The facade's validity tests and warnings, read and run by name.

#include <algorithm>
#include <string>
#include <vector>

#include "forest/facade/facade_commands_fixture_test.h"
#include "framework/tools/general_helpers.h"

namespace lhp::forest_test {
namespace {

using L = CodeList;

class FacadeTestsTest : public FacadeCommandsFixture {};

// Each code-list test over a code that its list holds and one it does not.
TEST_F(FacadeTestsTest, CodeListTestsAnswerWhetherTheNameIsFound) {
  // present is written into the code list before the checks; absent is a code that the list is
  // never given.
  struct Case {
    const char* test;
    TElement* element;
    const char* codeProperty;
    L list;
    const char* present;
    const char* absent;
  };
  const std::vector<Case> cases = {
      {"CisMAJ_DRUHvPoradku", stand, "MAJ_DRUH", L::tb_Druh_vla, "1", "7"},
      {"CisPAS_OHRvPoradku", stand, "PAS_OHR", L::Tb_PaOh, "A", "Z"},
      {"CisLES_OBLvPoradku", stand, "LES_OBL", L::tb_LeOb98, "30", "99"},
      {"CisSDR_PORvPoradku", stand, "SDR_POR", L::tb_sdr_por, "S1", "S9"},
      {"CisDRUH_POZvPoradku", stand, "DRUH_POZ", L::tb_Druh_poz, "L", "Q"},
      {"CisKVAL_PvPoradku", group, "KVAL_P", L::tb_Kval_P, "1", "8"},
      {"CisTER_TYPvPoradku", group, "TER_TYP", L::tb_TeTy1, "14", "98"},
      {"CisHOSP_ZPvPoradku", group, "HOSP_ZP", L::tb_HZ, "2", "9"},
      {"CisDANvPoradku", group, "DAN", L::tb_Dan, "A", "X"},
      {"CisPOT_VLASTvPoradku", group, "POT_VLAST", L::tb_Pot_vla, "4", "6"},
      {"CisM_Z_ZASOBYvPoradku", layer, "M_Z_ZASOBY", L::tb_ZJZ, "2", "9"},
      {"CisPRO_NALvPoradku", layer, "PRO_NAL", L::tb_nal, "1", "7"},
      {"CisTV_NALvPoradku", layer, "TV_NAL", L::tb_nal, "1", "7"},
      {"CisTO_NALvPoradku", layer, "TO_NAL", L::tb_nal, "1", "7"},
      {"CisZAL_DRUHvPoradku", layer, "ZAL_DRUH", L::tb_Druh_Zal, "1", "8"},
      {"CisTO_ZPUSOBvPoradku", layer, "TO_ZPUSOB", L::TB_Zp_TEZBY, "3", "8"},
      {"CisTO_DUVOD_nazevvPoradku", layer, "TO_DUVOD", L::tb_Duv_tezb, "a", "q"},
      {"CisHOSP_TVvPoradku", layer, "HOSP_TV", L::tb_tvar, "V", "W"},
  };
  std::vector<L> written;
  for (const Case& c : cases) {
    // Several tests share a list (tb_nal serves three), so each list is filled once, from the
    // first case that names it. Cases sharing a list must therefore use the same present code.
    if (std::find(written.begin(), written.end(), c.list) != written.end()) continue;
    kodPopis(c.list, {{c.present, "jméno"}});
    written.push_back(c.list);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.test);
    set(c.element, c.codeProperty, c.present);
    // The good code is checked before the bad one, so the later 0 shows that the test reads the
    // name anew after the code changes.
    EXPECT_EQ(test(c.test), 1);
    set(c.element, c.codeProperty, c.absent);
    EXPECT_EQ(test(c.test), 0);
  }
}

// Without code lists every code reads as missing (or unnamed): no test passes.
TEST_F(FacadeTestsTest, CodeListTestsFailWithoutCodeLists) {
  addSpecies("SM", 100);
  // These tests all go through nameInOrder, which refuses an empty name as well as one starting
  // with "*". The expected 0 therefore holds whichever of the two a missing list produces.
  for (const char* name :
       {"CisMAJ_KODvPoradku", "CisMAJ_DRUHvPoradku", "CisPAS_OHRvPoradku", "CisLES_OBLvPoradku",
        "CisSDR_PORvPoradku", "CisDRUH_POZvPoradku", "CisORG_UROVEN1vPoradku", "CisORG_UROVEN2vPoradku",
        "CisLES_URADvPoradku", "CisKU_KODvPoradku", "CisKVAL_PvPoradku", "CisTER_TYPvPoradku", "CisHOSP_ZPvPoradku",
        "CisDANvPoradku", "CisPOT_VLASTvPoradku", "CisM_Z_ZASOBYvPoradku", "CisPRO_NALvPoradku",
        "CisTV_NALvPoradku", "CisTO_NALvPoradku", "CisTO_ZPUSOBvPoradku", "CisHOSP_TVvPoradku"}) {
    EXPECT_EQ(test(name), 0) << name;
  }
}

TEST_F(FacadeTestsTest, ManagementSetNameMayBeEmptyButNotMissing) {
  // Set 21 exists but has no name, while 41 is never added. The two halves thus separate an empty
  // name, which passes, from a missing code, which does not.
  TCisHs* hs = addManagementSet(21);
  hs->NAZEV_HS = "";
  layer->SetHS(21);
  EXPECT_EQ(test("CisHSvPoradku"), 1);
  layer->SetHS(41);  // "*41"
  EXPECT_EQ(test("CisHSvPoradku"), 0);
}

TEST_F(FacadeTestsTest, RowCodeListTestsPassForEmptyCodesAndCreateNothing) {
  // No species row: immission and damage pass; no status set is made.
  EXPECT_EQ(test("CisIMISEvPoradku"), 1);
  EXPECT_EQ(test("CisPOSKOZ_DvPoradku"), 1);
  EXPECT_EQ(test("CisZVL_STATUTvPoradku"), 1);
  // Either no status set or an empty one is accepted; what matters is that reading the test added
  // no status.
  EXPECT_EQ(stand->ZvlStMNKdyzJe() == nullptr || stand->ZvlStMNKdyzJe()->Count() == 0, true);
  EXPECT_EQ(layer->DrevinaMN()->Count(), 0);

  // The list is keyed by "01", while the row below is given the text "0 / 1". The passing case
  // therefore also covers the way from the written form to the list entry.
  kodPopis(L::tb_imise98, {{"01", "pásmo 0/1"}});
  kodPopis(L::tb_posk, {{"5", "zvěř"}});
  kodPopis(L::tb_ZVL_Stat, {{"12", "les"}});
  TDrevina* d = addSpecies("SM", 100);
  set(d, "IMISE", "0 / 1");
  EXPECT_EQ(test("CisIMISEvPoradku"), 1);
  set(d, "IMISE", "0 / 2");
  // "0 / 2" is filled in but has no entry in the list, so the blank-code exit does not apply and
  // the name decides.
  EXPECT_EQ(test("CisIMISEvPoradku"), 0);

  d->PoskozeniMN()->SetNovyPrvek("0");
  auto* p = As<TPoskozeni>(d->PoskozeniMN()->AktualniPrvek());
  // A damage row now exists, so this passes through the zero-code exit, not through the empty-set
  // exit checked earlier.
  EXPECT_EQ(test("CisPOSKOZ_DvPoradku"), 1);  // code 0
  p->SetPOSKOZ_D(5);
  EXPECT_EQ(test("CisPOSKOZ_DvPoradku"), 1);
  p->SetPOSKOZ_D(7);
  // Code 7 is not in the list, which holds 5 alone.
  EXPECT_EQ(test("CisPOSKOZ_DvPoradku"), 0);

  stand->ZvlStMN()->SetNovyPrvek("12");
  auto* z = As<TZvlSt>(stand->ZvlStMN()->AktualniPrvek());
  z->SetZVL_STATUT("12");
  EXPECT_EQ(test("CisZVL_STATUTvPoradku"), 1);
  z->SetZVL_STATUT("99");
  EXPECT_EQ(test("CisZVL_STATUTvPoradku"), 0);
}

TEST_F(FacadeTestsTest, LandCodeListTestsUseTheLandsOwnTests) {
  // No unstocked land or other land at the position: nothing to pass.
  EXPECT_EQ(test("CisBZL_DRUHvPoradku"), 0);
  EXPECT_EQ(test("CisJP_DRUHvPoradku"), 0);
  // Checked before the rows are made below, so it shows that reading the two tests did not add
  // unstocked land.
  EXPECT_EQ(stand->BezlesiMN()->Count(), 0);
  kodPopis(L::TB_Cis_Bezl, {{"1", "sklad"}});
  kodPopis(L::TB_Cis_Jine, {{"2", "louka"}});
  TBezlesi* b = unit.AktualniBezlesiVzdy();
  TJinyPozemek* j = unit.AktualniJinyPozemekVzdy();
  set(b, "BZL_DRUH", "1");
  set(j, "JP_DRUH", "2");
  // Compared first with the land's own answer and then with a fixed 1. Without the second check,
  // two wrong zeros would agree and pass.
  EXPECT_EQ(test("CisBZL_DRUHvPoradku"), b->ReadPropertyAsBoolean("BZL_DRUHVPoradku") ? 1 : 0);
  EXPECT_EQ(test("CisJP_DRUHvPoradku"), j->ReadPropertyAsBoolean("JP_DRUHVPoradku") ? 1 : 0);
  EXPECT_EQ(test("CisBZL_DRUHvPoradku"), 1);
  EXPECT_EQ(test("CisJP_DRUHvPoradku"), 1);
  set(b, "BZL_DRUH", "9");
  set(j, "JP_DRUH", "9");
  EXPECT_EQ(test("CisBZL_DRUHvPoradku"), 0);
  EXPECT_EQ(test("CisJP_DRUHvPoradku"), 0);
}

TEST_F(FacadeTestsTest, DesignationTests) {
  struct Case {
    const char* etaz;
    std::int32_t expected;
  };
  // The stored text, not the normalised key: written past the setter.
  for (const Case& c : std::vector<Case>{{" 1 ", 1}, {" 0a", 1}, {"12b", 1}, {"1", 0}, {"1A ", 0}}) {
    layer->SetETAZ(c.etaz);
    // Two separate checks: the facade must agree with whatever text the layer holds after SetETAZ,
    // and the expected column is tested on the raw text. The setter may change the text, so the
    // column is not compared with the facade's answer.
    EXPECT_EQ(test("OznEtazevPoradku"), IsNumberLetterCode(layer->ETAZ()) ? 1 : 0) << c.etaz;
    EXPECT_EQ(IsNumberLetterCode(c.etaz) ? 1 : 0, c.expected) << c.etaz;
  }
  for (const auto& [psk, expected] : std::vector<std::pair<const char*, int>>{{" 1a/ 2 ", 1}, {" 1 ", 1}}) {
    group->SetPSK(psk);
    EXPECT_EQ(test("OznSkupinyvPoradku"), expected) << psk;
  }
  // An empty designation is no list of codes; this is asked of the helper directly, not through
  // the group.
  EXPECT_EQ(AreNumberLetterCodes(""), false);

  for (const auto& [lt, expected] : std::vector<std::pair<const char*, int>>{{"2B3", 1}, {"2 B 3", 1}, {"22B", 0}}) {
    group->SetLT(lt);
    EXPECT_EQ(test("LTvPoradku"), expected) << lt;
  }
  // The letter has to be a capital: "2B3" passes above, "2b3" does not.
  EXPECT_FALSE(IsDigitLetterDigit("2b3"));
}

TEST_F(FacadeTestsTest, AgeTestsOfTheLayer) {
  struct Case {
    const char* etaz;
    int vek, zakm;
    std::int32_t holina, zakmTest;
  };
  // The last case separates the two tests: age 30 satisfies the layer's designation but
  // contradicts a stocking of 0, so the first answers 1 and the second 0.
  const std::vector<Case> cases = {
      {" 0 ", 0, 0, 1, 1},   // clear-felled, age 0, no stocking
      {" 0 ", 30, 0, 0, 0},  // clear-felled layer with an age
      {" 1 ", 30, 7, 1, 1},  // a stand of age 30
      {" 1 ", 0, 5, 0, 0},   // no age but stocked
      {" 1 ", 30, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.etaz) + " " + std::to_string(c.vek) + " " + std::to_string(c.zakm));
    layer->SetETAZ(c.etaz);
    layer->SetVEK(c.vek);
    layer->SetZAKM(c.zakm);
    EXPECT_EQ(test("HolinaAVek0vPoradku"), c.holina);
    EXPECT_EQ(test("Vek0aZakmvPoradku"), c.zakmTest);
  }
}

TEST_F(FacadeTestsTest, RowTestsPassOnLayersWithoutRows) {
  // With no rows there is nothing that could be wrong, so these four pass, while the three below
  // answer 0 because they need a row to report on.
  for (const char* name : {"DR_ZKRvPoradku", "ZAL_DRvPoradku", "VyskaAVekVPoradku", "SediBarvaZasob_a_M_Z_ZASOBY"}) {
    EXPECT_EQ(test(name), 1) << name;
  }
  EXPECT_EQ(test("KonfliktBarevVZasobach"), 0);
  EXPECT_EQ(test("PredchZadZasob"), 0);
  EXPECT_EQ(test("BON_AvPoradku"), 0);
  // Reading must not have created the rows that were missing.
  EXPECT_EQ(layer->DrevinaMN()->Count(), 0);
  EXPECT_EQ(layer->ZalesneniMN()->Count(), 0);
}

TEST_F(FacadeTestsTest, SpeciesAndAfforestationAbbreviationTests) {
  kodPopis(L::tb_DrevCis, {{"SM", "smrk"}});
  // A single blank row passes; a wrong abbreviation fails; a known one passes.
  TDrevina* d = addSpecies("   ", 0);
  EXPECT_EQ(test("DR_ZKRvPoradku"), 1);
  // The layer still has a single row, but it is no longer blank, so the early pass does not apply
  // and the row's own test decides.
  d->SetDR_ZKR("XX");
  EXPECT_EQ(test("DR_ZKRvPoradku"), d->DR_ZKRvPoradku() ? 1 : 0);
  TZalesneni* z = addAfforestation("   ", 100, 1.0);
  EXPECT_EQ(test("ZAL_DRvPoradku"), 1);
  // Same step for the afforestation row: a filled-in abbreviation hands the decision to
  // ZAL_DRvPoradku of the row.
  z->SetZAL_DR("XX");
  EXPECT_EQ(test("ZAL_DRvPoradku"), z->ZAL_DRvPoradku() ? 1 : 0);
}

TEST_F(FacadeTestsTest, MusiBytTestsAnswerTheLayersRules) {
  layer->SetVEK(50);
  layer->SetTO_P(0.5);
  EXPECT_EQ(test("MusiBytDTOi"), layer->MusiBytDTO() ? 1 : 0);
  // The fixed value makes sure the agreement above is not between two zeros; the second half, with
  // TO_P back at 0 and age 100, covers the answer 0.
  EXPECT_EQ(test("MusiBytDTOi"), 1);
  layer->SetTO_P(0);
  layer->SetVEK(100);
  EXPECT_EQ(test("MusiBytDTOi"), 0);
  EXPECT_EQ(test("MusiBytMZDi"), layer->MusiBytMZD() ? 1 : 0);
}

TEST_F(FacadeTestsTest, StockColourTestsFollowTheMarks) {
  TDrevina* d = addSpecies("SM", 60);
  TDrevina* e = addSpecies("BK", 40);
  layer->SetM_Z_ZASOBY(0);
  EXPECT_EQ(test("SediBarvaZasob_a_M_Z_ZASOBY"), 1);  // any other method
  // Method 1 looks at DR_ZAS_CEL. One aqua and one white row fail, because all rows must be
  // entered by hand; once both are aqua the test passes.
  layer->SetM_Z_ZASOBY(1);
  mark(d, {{"DR_ZAS_CEL", clAqua}});
  mark(e, {{"DR_ZAS_CEL", clWhite}});
  EXPECT_EQ(test("SediBarvaZasob_a_M_Z_ZASOBY"), 0);
  mark(e, {{"DR_ZAS_CEL", clAqua}});
  EXPECT_EQ(test("SediBarvaZasob_a_M_Z_ZASOBY"), 1);
  // Method 4 looks at ZAST, which neither row has marked, so the same marks that passed for method
  // 1 now fail.
  layer->SetM_Z_ZASOBY(4);
  EXPECT_EQ(test("SediBarvaZasob_a_M_Z_ZASOBY"), 0);
}

TEST_F(FacadeTestsTest, ColourConflictIsDerivedWithoutClearingTheMethod) {
  TDrevina* d = addSpecies("SM", 100);
  set(d, "ZPZADZAS", "2");
  // Without marks: nothing is entered, no conflict, the method text stays.
  EXPECT_EQ(test("KonfliktBarevVZasobach"), 0);
  // The derived method must not be written back: the stored text is still "2" after the test was
  // read.
  EXPECT_EQ(get(d, "ZPZADZAS"), "2");
  // One entered field is the method's own field and so no conflict. Marking POCET_KMENU next adds
  // a second one, and whichever of the two the method names, the other conflicts.
  mark(d, {{"VYCETNI_ZAKLADNA", clAqua}});
  EXPECT_EQ(test("KonfliktBarevVZasobach"), 0);
  mark(d, {{"POCET_KMENU", clAqua}});
  EXPECT_EQ(test("KonfliktBarevVZasobach"), 1);
  EXPECT_EQ(get(d, "ZPZADZAS"), "2");
  // Yellow does not count as entered, which leaves POCET_KMENU as the single aqua field and ends
  // the conflict. Marking ZAST afterwards brings it back.
  mark(d, {{"VYCETNI_ZAKLADNA", clYellow}});
  EXPECT_EQ(test("KonfliktBarevVZasobach"), 0);
  mark(d, {{"ZAST", clAqua}});
  EXPECT_EQ(test("KonfliktBarevVZasobach"), 1);
}

TEST_F(FacadeTestsTest, PreviousRowsEnteredField) {
  TDrevina* first = addSpecies("SM", 50);
  TDrevina* second = addSpecies("BK", 50);
  struct Case {
    const char* field;
    std::int32_t expected;
  };
  for (const Case& c : std::vector<Case>{{"ZAST", 0}, {"DR_ZAS_HA", 1}, {"DR_ZAS_CEL", 2}, {"POCET_KMENU", 3},
                                         {"VYCETNI_ZAKLADNA", 4}}) {
    // Marks from the round before must go first. ZAST is tested before the others, so its aqua
    // left over from the first round would make all later rounds answer 0.
    if (first->Vlastnosti()) first->FreeElement(first->Vlastnosti());
    mark(first, {{c.field, clAqua}});
    // The test looks at the row before the current one, so the second row has to be current for
    // the marks on the first to be read.
    layer->DrevinaMN()->SetAktualniPrvek(second);
    EXPECT_EQ(test("PredchZadZasob"), c.expected) << c.field;
  }
  // The first row has no predecessor, so the answer is 0 although its own last mark is still set.
  layer->DrevinaMN()->SetAktualniPrvek(first);
  EXPECT_EQ(test("PredchZadZasob"), 0);
}

TEST_F(FacadeTestsTest, SiteIndexAndHeightTestsAnswerTheRowsTests) {
  TDrevina* d = addSpecies("SM", 100);
  EXPECT_EQ(test("BON_AvPoradku"), d->BON_AvPoradku() ? 1 : 0);
  EXPECT_EQ(test("VyskaAVekVPoradku"), d->VyskaAVekVPoradku() ? 1 : 0);
}

// Conditions read the tests over any position: on a unit without a single
// compartment they answer and leave the plan as it was.
TEST_F(FacadeTestsTest, ReadingEveryTestAddsNothingToThePlan) {
  // A unit of its own, without the fixture's stand and layer, so that anything a test created
  // would show in the count at the end.
  TLHC empty;
  TLHCPrezCele f(empty);
  const ClassInfo& c = TLHCPrezCele::staticClass();
  for (const FacadeFamilyRange& r : FacadeFamilyRanges()) {
    if (r.family != "validity tests") continue;
    for (int i = r.first; i < r.first + r.count; ++i) {
      const PropInfo* p = c.property(i);
      // A property without getOrd cannot be read as an ordinal. The value is discarded because
      // only the effect of reading matters here.
      if (p->getOrd) (void)f.ReadPropertyAsInteger(p->name);  // the warnings are write-only
    }
  }
  EXPECT_EQ(empty.OddeleniMN()->Count(), 0);
}

// ---- warnings ----

TEST_F(FacadeTestsTest, WarningsBeepThenShowTheirText) {
  struct Case {
    const char* warning;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"OzviSeNaCiselnik", "Hodnota není v číselníku!"},
      {"OzviSeZakmAVek0", "Pokud je věk je roven 0 a musí být zakmenění rovno 0, a naopak."},
      {"OzviSeNaMZDzeZales", "Navržené dřeviny k zalesnění nedosahují procenta MZD."},
  };
  for (const Case& c : cases) {
    // Messages and beeps add up across cases, so both are reset before each warning.
    ui.ui.messages.clear();
    ui.ui.beeps = 0;
    facade.WritePropertyAsBoolean(c.warning, false);  // the value written does not matter
    EXPECT_EQ(ui.ui.beeps, AlarmBeepRepeats()) << c.warning;
    ASSERT_EQ(messages(), std::vector<std::string>{c.text});
  }
}

TEST_F(FacadeTestsTest, ConditionalWarnings) {
  TDrevina* sm = addSpecies("SM", 50);
  addSpecies("BK", 50);
  layer->DrevinaMN()->SetAktualniPrvek(sm);
  // One "SM" beside one "BK" is no duplicate: the current row counts itself once, and the warning
  // needs two.
  run("OzviSeNaStejnouDR_ZKR");
  EXPECT_TRUE(messages().empty());
  // A second row under the key "SM" is needed for the duplicate; it becomes the current row and
  // stays so for the rest of the test.
  layer->DrevinaMN()->SetNovyPrvekVzdy("SM");
  auto* twice = As<TDrevina>(layer->DrevinaMN()->AktualniPrvek());
  twice->SetDR_ZKR("SM");
  run("OzviSeNaStejnouDR_ZKR");
  EXPECT_EQ(messages(), std::vector<std::string>{"Etáž obsahuje dvakrát dřevinu \"SM\"."});

  ui.ui.messages.clear();
  // No colour was marked on this row, yet the message comes: the command reports without testing
  // for a conflict.
  run("OzviSeNaKonfliktBarev");
  EXPECT_EQ(messages(), std::vector<std::string>{"Zásoba u dřeviny SM je zadána dvěma konfliktními způsoby. "
                                                 "Změn tlačítkem $ modrou barvu jednoho z políček."});

  // Spruce takes even site indexes of its growth group's range.
  ui.ui.messages.clear();
  ui.ui.beeps = 0;
  // 28 is even and accepted, so neither text nor beep may appear; 31 below is odd and brings the
  // message.
  twice->SetBON_A(28);
  run("OzviSeNaBON_AvPoradku");
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(ui.ui.beeps, 0);
  twice->SetBON_A(31);
  run("OzviSeNaBON_AvPoradku");
  EXPECT_EQ(messages(), std::vector<std::string>{"Absolutni bonita je chybně."});
}

}  // namespace
}  // namespace lhp::forest_test
