// The facade's computing and proposing commands, run by name on a small
// plan: the stored values and marks after each.

#include <string>
#include <vector>

#include "forest/facade/facade_commands_fixture_test.h"
#include "forest/base/forest_rounding.h"

namespace lhp::forest_test {
namespace {

// Each test builds a small plan with the fixture's helpers, runs a command by name through the
// facade, then reads back the stored values, colour marks, edited flags, messages and questions.
// Set-up clears the shared condition store, because one test counts parses from zero. The colour
// marks are input as well as result: clAqua means a value entered by hand, which decides whether a
// command asks first and which field it computes from. Answers to questions must be queued before
// the command runs, and the questions asked pile up until a test clears them.
class FacadeComputationsTest : public FacadeCommandsFixture {
 protected:
  void SetUp() override {
    FacadeCommandsFixture::SetUp();
    // The parse count is shared by the whole process and is compared as an absolute number below,
    // so it must not carry over from an earlier test.
    FacadeConditions::Clear();
  }
  TPoskozeni* addDamage(TDrevina* d, int code) {
    d->PoskozeniMN()->SetNovyPrvekVzdy(std::to_string(code));
    // The new damage row is reached only as the current one, so this read has to follow the
    // insertion directly.
    auto* p = As<TPoskozeni>(d->PoskozeniMN()->AktualniPrvek());
    p->SetPOSKOZ_D(code);
    return p;
  }
  TProbirkaRsl* addThinningRule(const char* species, const char* condition, int percent) {
    TProbirkaRslMN* set = gremo()->ProbirkaRslMN();
    // The key is the count before insertion plus one, which stays unique as long as rules are only
    // appended.
    set->SetNovyPrvekVzdy(std::to_string(set->Count() + 1));
    auto* q = As<TProbirkaRsl>(set->AktualniPrvek());
    q->Drevina = species;
    q->Podminka = condition;
    // The percentage fills the whole array, so the result does not depend on which entry the
    // command picks for the row.
    q->ProcTV.fill(percent);
    return q;
  }
};

// ---- management set ----

TEST_F(FacadeComputationsTest, SpecialConditionsDecideTheManagementSet) {
  // min1 and min2 are the minimum shares, as text, of the SM condition and the BK condition.
  struct Case {
    std::vector<std::pair<const char*, int>> rows;
    const char* min1;
    const char* min2;
    std::int32_t expected;  // -1: the tables' set
  };
  const std::vector<Case> cases = {
      {{{"SM", 60}, {"BK", 40}}, "50", "30", 46},               // both qualify: the later decides
      {{{"SM", 60}, {"BK", 40}}, "70", "70", 45},               // none: the largest sum, 60 >= 50
      {{{"SM", 50}, {"BK", 50}}, "70", "70", 45},               // exactly 50, the first of the largest
      {{{"SM", 49}, {"BK", 2}, {"JD", 49}}, "70", "70", -1},    // 49 < 50: the tables' set
  };
  TSpecPodHSRsl* r1 = addSpecialCondition("DR_ZKR = 'SM'", "", "45");
  TSpecPodHSRsl* r2 = addSpecialCondition("DR_ZKR = 'BK'", "", "46");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.min1) + "/" + c.min2 + " over " + std::to_string(c.rows.size()) + " rows");
    // Rows of the previous case would otherwise add their shares to this one.
    layer->DrevinaMN()->FreeAll();
    for (const auto& [zkr, share] : c.rows) addSpecies(zkr, share);
    r1->MinZastoupHS = c.min1;
    r2->MinZastoupHS = c.min2;
    layer->SetHS(99);
    // Read before the command runs, so that the expected value comes from the layer as it was
    // prepared and not from the command's own result.
    const std::int32_t tables = layer->HSdleDULMar();
    run("VypoctiHospSoub");
    EXPECT_EQ(layer->HS(), c.expected == -1 ? tables : c.expected);
    EXPECT_TRUE(layer->BylEditovan());
  }
  // The shares stay on the conditions.
  EXPECT_EQ(r1->ZastoupHS, 49);
  // Only the last case counts: BK gives 2, not 40 + 40 + 50 + 2 = 132, so a run starts its sums
  // afresh.
  EXPECT_EQ(r2->ZastoupHS, 2);
}

// The share belongs to the species row, so SM adds its 60 once although two damage rows satisfy
// the condition; adding it for both would give 120. BK has no damage row and adds nothing.
TEST_F(FacadeComputationsTest, SpeciesRowWithTwoMatchingDamageRowsCountsOnce) {
  TSpecPodHSRsl* r = addSpecialCondition("POSKOZ_D > 0", "", "47");
  TDrevina* sm = addSpecies("SM", 60);
  addDamage(sm, 5);
  addDamage(sm, 6);
  addSpecies("BK", 40);
  run("VypoctiHospSoub");
  EXPECT_EQ(r->ZastoupHS, 60);
  EXPECT_EQ(layer->HS(), 47);
}

TEST_F(FacadeComputationsTest, HandEnteredManagementSetIsOverwrittenOnlyAfterYes) {
  addSpecialCondition("", "", "43");  // an empty condition holds
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    layer->SetHS(41);
    // This mark is what makes the command ask before it replaces 41 with 43.
    mark(layer, {{"HS", clAqua}});
    // Cleared so that the check at the end of the round sees only what the command did.
    layer->SetBylEditovan(false);
    // The list keeps growing across rounds, and the checks below expect exactly one question at
    // index 0.
    questions.script.asked.clear();
    questions.script.answers.push_back(Answer{yes, false});
    run("VypoctiHospSoub");
    ASSERT_EQ(questions.script.asked.size(), 1u);
    const Question& q = questions.script.asked[0];
    EXPECT_EQ(q.caption, "Dotaz na změnu hospodářského souboru.");
    EXPECT_EQ(q.line1, "Hospodářský soubor 41 byl zadán ručně, ale dle DulMar zde má být soubor 43.");
    EXPECT_EQ(q.line2, "Ma se soubor 41 přepsat na 43?");
    EXPECT_TRUE(q.yesFocused);
    EXPECT_EQ(layer->HS(), yes ? 43 : 41);
    // Yes turns the mark yellow, so the value no longer counts as hand-entered; no leaves both the
    // value and its mark.
    EXPECT_EQ(BarvaProperty(layer, "HS"), yes ? clYellow : clAqua);
    // The layer counts as edited even when the answer was no and the set stayed 41.
    EXPECT_TRUE(layer->BylEditovan());
  }
}

// The checker's form: the rules' answer without any change to the layer.
TEST_F(FacadeComputationsTest, RulesAnswerLeavesTheLayerAlone) {
  addSpecialCondition("DR_ZKR = 'SM'", "10", "45");
  addSpecies("SM", 100);
  layer->SetHS(21);
  mark(layer, {{"HS", clAqua}});
  set(layer, "ChybaHSDleRsl", "vlastní text");
  const HospSoubDleRsl r = VypocitejHospSoubDleRsl(facade, *layer, true);
  EXPECT_EQ(r.stored, 21);
  EXPECT_EQ(r.computed, 45);
  EXPECT_TRUE(r.enteredByHand);
  EXPECT_EQ(layer->HS(), 21);
  EXPECT_FALSE(layer->BylEditovan());
  EXPECT_EQ(layer->ChybaHSDleRsl(), "vlastní text");
  // The same mark that makes the command ask is here only reported, through enteredByHand.
  EXPECT_TRUE(questions.script.asked.empty());
}

// The whole text is judged: one name that reads a row makes the answer false even if the rest
// reads only the layer, and an unknown name is answered false too. A wrong true would let one
// row's answer stand for all rows.
TEST_F(FacadeComputationsTest, ConditionsOverTheLayerAndAboveAnswerAlikeForEveryRow) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"ZVL_STATUT = '3'", true},                // stand
      {"(HS = 45) OR NOT (VEK < 10)", true},     // layer
      {"", true},                                // no condition
      {"DR_ZKR = 'SM'", false},                  // species row
      {"POSKOZ_D > 0", false},                   // damage row
      {"(VEK > 10) AND (ZAST > 5)", false},      // one side reads the row
      {"NEZNAMA = 1", false},                    // no published value of that name
  };
  for (const auto& [text, same] : cases) {
    EXPECT_EQ(FacadeConditions::SameForEveryRow(text), same) << text;
  }
}

// A condition that reads no row is evaluated once a layer and, when the
// caller keeps the current rows, moves none. The same condition joined to a
// row's value that always holds is evaluated row by row: the answers agree,
// beside a second condition that reads no row either.
TEST_F(FacadeComputationsTest, ConditionReadOnceAgreesWithTheRowByRowAnswer) {
  struct Case {
    const char* status;
    bool damage;  // the first row has two damage rows, the third one
  };
  const std::vector<Case> cases = {{"3", false}, {"3", true}, {"1", false}, {"1", true}};
  // The text is filled in by the lambda below; only the minimum 30 and the set 45 are fixed here.
  TSpecPodHSRsl* condition = addSpecialCondition("", "30", "45");
  addSpecialCondition("VEK > 50", "100", "46");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("status ") + c.status + (c.damage ? " with damage" : ""));
    stand->SetZVL_STATUT(c.status);
    layer->SetVEK(60);
    layer->DrevinaMN()->FreeAll();
    TDrevina* sm = addSpecies("SM", 40);
    TDrevina* bk = addSpecies("BK", 35);
    TDrevina* jd = addSpecies("JD", 25);
    if (c.damage) {
      addDamage(sm, 5);
      addDamage(sm, 6);
      addDamage(jd, 7);
    }
    // Restores the same starting point before each evaluation. BK is the middle row, so a walk
    // that ends on the last row, JD, is told apart from one that puts the current row back. No
    // damage row is current for the same reason.
    auto answer = [&](const char* text, bool keep) {
      condition->PodminHS = text;
      layer->SetHS(21);
      layer->DrevinaMN()->SetAktualniPrvek(bk);
      sm->PoskozeniMN()->SetAktualniPrvek(nullptr);
      return VypocitejHospSoubDleRsl(facade, *layer, true, keep);
    };
    // ZAST > -1 holds for 40, 35 and 25 alike, so it forces the row-by-row path without changing
    // the answer.
    const HospSoubDleRsl rowByRow = answer("(ZVL_STATUT = '3') AND (ZAST > -1)", false);
    // Guards the comparison: if this text were judged the same for every row, both sides would
    // take the short path and the test would prove nothing.
    ASSERT_FALSE(FacadeConditions::SameForEveryRow(condition->PodminHS));
    // The per-row walk leaves the last rows current.
    EXPECT_EQ(layer->DrevinaMN()->AktualniPrvek(), jd);
    for (bool keep : {false, true}) {
      SCOPED_TRACE(keep ? "keeping the current rows" : "leaving the last rows current");
      const HospSoubDleRsl once = answer("ZVL_STATUT = '3'", keep);
      ASSERT_TRUE(FacadeConditions::SameForEveryRow(condition->PodminHS));
      EXPECT_EQ(once.computed, rowByRow.computed);
      EXPECT_EQ(once.shares, rowByRow.shares);
      EXPECT_EQ(layer->DrevinaMN()->AktualniPrvek(), keep ? static_cast<TElement*>(bk) : jd);
      // Without damage rows the current one is null in both modes, so only the damage cases can
      // tell them apart.
      if (c.damage) {
        EXPECT_EQ(sm->PoskozeniMN()->AktualniPrvek() == nullptr, keep);
      }
      EXPECT_EQ(layer->HS(), 21);
    }
    // With status 3 both conditions sum to 40 + 35 + 25 = 100, and 45 is expected although 46
    // comes later: 100 against a minimum of 100 does not win over 100 against 30. With status 1
    // only the VEK condition holds, and its 100 gives 46.
    EXPECT_EQ(rowByRow.computed, c.status[0] == '3' ? 45 : 46);
  }
}

// Conditions are parsed once per text, however many rows and layers they run on.
TEST_F(FacadeComputationsTest, ConditionsAreParsedOncePerRun) {
  addSpecialCondition("DR_ZKR = 'SM'", "50", "45");
  addSpecialCondition("DR_ZKR = 'BK'", "30", "46");
  addThinningRule("SM,BK,JD", "ZAST > 10", 10);
  addSpecies("SM", 40);
  addSpecies("BK", 30);
  addSpecies("JD", 30);
  for (int round = 0; round < 3; ++round) {
    run("VypoctiHospSoub");
    run("NavrhniTV");
  }
  // Three different texts give 3 parses. Parsing again in each of the three rounds would give 9,
  // and parsing per row more still.
  EXPECT_EQ(FacadeConditions::ParseCount(), 3);
}

TEST_F(FacadeComputationsTest, ManagementSetValuesFromTheList) {
  TCisHs* hs = addManagementSet(21);
  hs->OBMYTI = 110;
  hs->OBN_DOBA = 30;
  hs->HOSP_ZP = 2;
  layer->SetHS(21);
  run("VypoctiObmytiObnDobu");
  EXPECT_EQ(layer->OBMYTI(), 110);
  EXPECT_EQ(layer->ReadPropertyAsInteger("OBN_DOBA"), 30);
  EXPECT_EQ(layer->POC_OBNOVY(), hs->POC_OBNOVY());
  run("VypoctiHOSP_ZP");
  EXPECT_EQ(group->ReadPropertyAsInteger("HOSP_ZP"), 2);

  // No set 99 was added to the list, so the second half shows what a failed lookup stores.
  layer->SetHS(99);
  // Both flags are cleared because the first half has already written to the layer and the group.
  layer->SetBylEditovan(false);
  group->SetBylEditovan(false);
  run("VypoctiObmytiObnDobu");
  EXPECT_EQ(layer->OBMYTI(), 0);
  EXPECT_EQ(layer->ReadPropertyAsInteger("OBN_DOBA"), 0);
  EXPECT_EQ(layer->POC_OBNOVY(), 0);
  EXPECT_TRUE(layer->BylEditovan());
  run("VypoctiHOSP_ZP");
  EXPECT_EQ(group->ReadPropertyAsInteger("HOSP_ZP"), 1);
  // The group reads 1 after the failed lookup, yet it is not flagged as edited; the layer, whose
  // values fell to 0, is.
  EXPECT_FALSE(group->BylEditovan());
}

// ---- proposals ----

TEST_F(FacadeComputationsTest, FinalFellingProposal) {
  layer->SetETAZ_PS(2.0);
  set(layer, "OBMYTI", "100");
  set(layer, "OBN_DOBA", "20");
  // Searches for the first VEK with a positive percentage instead of fixing a number that depends
  // on the tables. The bound of 200 ends the loop if there is none, and the assertion below then
  // stops the test.
  int vek = 1;
  while (vek < 200 && layer->PROC_HS() <= 0) layer->SetVEK(++vek);
  ASSERT_GT(layer->PROC_HS(), 0);
  TDrevina* d = addSpecies("SM", 100);
  d->SetDR_ZAS_CEL(300);
  run("NavrhniTO");
  // A percentage times the area 2.0 is the result in hundredths, rounded half to even before the
  // division: 25 percent gives 50, stored as 0.50.
  EXPECT_DOUBLE_EQ(layer->TO_P(), RoundHalfEvenInt(layer->PROC_HS() * 2.0) / 100.0);
  EXPECT_EQ(get(layer, "TO_NAL"), "0");
  EXPECT_EQ(get(layer, "TO_DUVOD"), "0");
  EXPECT_EQ(layer->TO_ZPUSOB(), "2");
  // The stock is taken in proportion to the felled area: with TO_P 0.5 out of 2.0, a quarter of
  // 300 is 75.
  EXPECT_EQ(d->DR_TO(), RoundHalfEvenInt(300 * layer->TO_P() / 2.0));
  EXPECT_TRUE(d->BylEditovan());

  // Without a regeneration percentage the whole layer; a group without area gives 0.
  layer->SetVEK(10);
  ASSERT_LE(layer->PROC_HS(), 0);
  group->SetPlocha(0);
  run("NavrhniTO");
  EXPECT_DOUBLE_EQ(layer->TO_P(), 2.0);
  // By area alone 2.0 / 2.0 would take all 300; the group's zero area overrides that.
  EXPECT_EQ(d->DR_TO(), 0);
}

TEST_F(FacadeComputationsTest, CleaningAndThinningProposals) {
  layer->SetETAZ_PS(1.5);
  run("NavrhniPror");
  EXPECT_DOUBLE_EQ(layer->PRO_P(), 1.5);
  EXPECT_EQ(layer->PRO_NAL(), "1");
  EXPECT_EQ(layer->ReadPropertyAsInteger("PRO_POC"), 1);

  // The two values sit on either side of the limit: 40 still gets urgency 1, 41 gets 0.
  for (const auto& [vek, urgency] : std::vector<std::pair<int, const char*>>{{40, "1"}, {41, "0"}}) {
    layer->SetVEK(vek);
    run("NavrhniTVDleVyhl");
    EXPECT_EQ(layer->TV_NAL(), urgency) << vek;
    EXPECT_DOUBLE_EQ(layer->TV_P(), 1.5);
  }
}

TEST_F(FacadeComputationsTest, ThinningByTheRules) {
  layer->SetETAZ_PS(1.0);
  layer->SetVEK(30);
  TDrevina* sm = addSpecies("SM", 60);
  TDrevina* bk = addSpecies("BK", 40);
  TDrevina* db = addSpecies("DB", 0);
  for (TDrevina* d : {sm, bk, db}) {
    d->SetDR_ZAS_CEL(200);
    d->SetDR_ZAS_HA(200);
    // 7 differs from any result the rules could give here, so a row the command left alone can be
    // recognised.
    d->SetDR_TV(7);
  }
  addThinningRule("SM, BK", "vzdy", 10);
  // BK is listed in both rules. Had this condition held, 30 would compete with the 10 from the
  // first rule, so the 10 expected below shows that a failing rule is passed over.
  addThinningRule("BK", "ZAST > 50", 30);  // does not hold for BK 40
  // Not the last row, so the final check proves that the command puts the current row back after
  // its walk.
  layer->DrevinaMN()->SetAktualniPrvek(bk);
  run("NavrhniTV");
  EXPECT_DOUBLE_EQ(layer->TV_P(), 1.0);
  EXPECT_EQ(layer->TV_NAL(), "1");
  EXPECT_EQ(sm->N_ProcentoTV(), 10);
  // 10 percent of the stock 200.
  EXPECT_EQ(sm->DR_TV(), 20);
  EXPECT_EQ(bk->N_ProcentoTV(), 10);
  EXPECT_EQ(db->DR_TV(), 7);  // no rule lists it
  EXPECT_EQ(layer->DrevinaMN()->AktualniPrvek(), bk);
}

TEST_F(FacadeComputationsTest, InterventionByTheManagementSet) {
  TCisHs* hs = addManagementSet(21);
  layer->SetHS(21);
  layer->SetETAZ_PS(1.0);
  layer->SetVEK(20);
  // VEK 20 is past 10, so PRO_P takes the whole layer area of 1.0 while TV_P stays 0.
  hs->POC_PROR = 10;
  run("NavrhniZasahDleRSL");
  EXPECT_DOUBLE_EQ(layer->PRO_P(), 1.0);
  EXPECT_DOUBLE_EQ(layer->TV_P(), 0);
  // VEK 20 is now past both 10 and 15, and the thinning is proposed.
  hs->POC_PROB = 15;
  run("NavrhniZasahDleRSL");
  EXPECT_DOUBLE_EQ(layer->TV_P(), 1.0);
  EXPECT_DOUBLE_EQ(layer->TO_P(), 0);
  layer->SetHS(22);  // no such set: nothing
  // Reset, since the 1.0 from the previous run would hide whether this one wrote anything.
  layer->SetTV_P(0);
  run("NavrhniZasahDleRSL");
  EXPECT_DOUBLE_EQ(layer->TV_P(), 0);
}

TEST_F(FacadeComputationsTest, AfforestationProposal) {
  // An area that is already set keeps the command from adding a row; the second half clears it and
  // sets VEK to 0 to get one.
  layer->SetZAL_P_TAX(0.5);
  run("NavrhniZalesneni");
  EXPECT_EQ(layer->ZalesneniMN()->Count(), 0);

  layer->SetZAL_P_TAX(0);
  layer->SetVEK(0);
  run("NavrhniZalesneni");
  ASSERT_EQ(layer->ZalesneniMN()->Count(), 1);
  EXPECT_EQ(get(layer, "ZAL_DRUH"), "1");
  EXPECT_DOUBLE_EQ(layer->ZAL_P_TAX(), 2.0);
}

// ---- afforestation ----

TEST_F(FacadeComputationsTest, AfforestationAreaAndShare) {
  TZalesneni* z = addAfforestation("BK", 40, 0.3);
  layer->SetZAL_P_TAX(2.5);
  z->SetZAL_P(0.3);
  run("SpoctiZAL_P");
  // 40 percent of 2.5 is 1.0, replacing the 0.3 set before.
  EXPECT_DOUBLE_EQ(z->ZAL_P(), 1.0);
  EXPECT_TRUE(z->BylEditovan());

  // The opposite direction, which relies on the area 1.0 left by the first command: 1.0 / 2.5 is
  // 40 percent. The 10 is only there to be overwritten.
  z->SetZAL_DR_P(10);
  run("DopoctiZAL_DR_P");
  EXPECT_EQ(z->ZAL_DR_P(), 40);
}

// A layer without an afforestation area has no share to give: 0, not the
// integer of an infinite quotient; and no placeholder row joins the rows.
TEST_F(FacadeComputationsTest, AfforestationShareWithoutAreaIsZero) {
  TZalesneni* first = addAfforestation("BK", 40, 0);
  addAfforestation("DB", 60, 0);
  // With no current row the command falls back to the first one and leaves it current.
  layer->ZalesneniMN()->SetAktualniPrvek(nullptr);
  ASSERT_LE(layer->ZAL_P_TAX(), 0.001);
  run("DopoctiZAL_DR_P");
  EXPECT_EQ(layer->ZalesneniMN()->Count(), 2);
  EXPECT_EQ(first->ZAL_DR_P(), 0);
  EXPECT_EQ(layer->ZalesneniMN()->AktualniPrvek(), first);
}

// ---- stocks and thinnings ----

TEST_F(FacadeComputationsTest, ThinningVolumesFromEnteredValues) {
  TDrevina* d = addSpecies("SM", 100);
  d->SetDR_ZAS_CEL(300);
  d->SetDR_ZAS_HA(200);
  d->SetDR_TV(30);
  mark(d, {{"DR_TV", clAqua}});
  layer->SetTV_P(1.5);
  run("DopoctiTVHa_Proc");
  // 30 over an area of 1.5 is 20 per unit of area, and 20 of 200 is the 10 percent checked next.
  EXPECT_EQ(d->N_ObjemHaTV(), 20);
  EXPECT_EQ(d->N_ProcentoTV(), 10);
  EXPECT_EQ(BarvaProperty(d, "N_ObjemHaTV"), clInfoBk);
  // A zero area must give 0 here, not a division by zero.
  layer->SetTV_P(0);
  run("DopoctiTVHa_Proc");
  EXPECT_EQ(d->N_ObjemHaTV(), 0);

  // The marks change places, so the calculation runs the other way: 20 times 1.5 is 30.
  mark(d, {{"DR_TV", clWhite}, {"N_ObjemHaTV", clAqua}});
  d->SetN_ObjemHaTV(20);
  layer->SetTV_P(1.5);
  run("DopoctiDRTV_Proc");
  EXPECT_EQ(d->DR_TV(), 30);
  EXPECT_EQ(d->N_ProcentoTV(), 10);
}

TEST_F(FacadeComputationsTest, ShareFromAnEnteredStock) {
  TDrevina* d = addSpecies("SM", 10);
  TDrevina* other = addSpecies("BK", 90);
  d->SetDR_ZAS_CEL(300);
  // Both fields of this row are marked as entered. The command keeps the stock as the source and
  // turns the share into a computed value.
  mark(d, {{"DR_ZAS_CEL", clAqua}, {"ZAST", clAqua}});
  mark(other, {{"ZAST", clAqua}});
  // Taken before the command, which overwrites the share of this row.
  const std::int32_t share = d->ZastoupenizRedukPl();
  run("DopoctiPoDR_ZAS_CEL");
  EXPECT_EQ(d->ZAST(), share);
  EXPECT_EQ(BarvaProperty(d, "ZAST"), clInfoBk);
  EXPECT_EQ(BarvaProperty(d, "DR_ZAS_CEL"), clAqua);
  EXPECT_EQ(other->ZAST(), 90);
  EXPECT_EQ(BarvaProperty(other, "ZAST"), clAqua);
}

// Each command takes the share of the rows where its own field is entered
// and marks the other stock fields computed.
TEST_F(FacadeComputationsTest, SharesFromEachEnteredStockField) {
  const std::vector<const char*> fields = {"DR_ZAS_CEL", "DR_ZAS_HA", "POCET_KMENU", "VYCETNI_ZAKLADNA"};
  for (const char* field : fields) {
    SCOPED_TRACE(field);
    layer->DrevinaMN()->FreeAll();
    TDrevina* d = addSpecies("SM", 10);
    TDrevina* other = addSpecies("BK", 90);
    d->SetDR_ZAS_CEL(300);
    d->SetDR_ZAS_HA(150);
    mark(d, {{field, clAqua}});
    mark(other, {{"ZAST", clAqua}});
    const std::int32_t share = d->ZastoupenizRedukPl();
    // The command's name is built from the field's name. The temporary string lives until the call
    // returns, so the pointer stays valid.
    run((std::string("DopoctiPo") + field).c_str());
    EXPECT_EQ(d->ZAST(), share);
    EXPECT_EQ(other->ZAST(), 90);
    for (const char* f : {"ZAST", "DR_ZAS_CEL", "DR_ZAS_HA", "POCET_KMENU", "VYCETNI_ZAKLADNA"}) {
      EXPECT_EQ(BarvaProperty(d, f), std::string(f) == field ? clAqua : clInfoBk) << f;
    }
  }
}

TEST_F(FacadeComputationsTest, AfforestationBalancing) {
  TZalesneni* big = addAfforestation("BK", 60, 0.6);
  addAfforestation("DB", 30, 0.3);
  layer->SetZAL_P_TAX(1.0);
  // The areas are now 0.7 + 0.3 = 1.0 while the shares still say 60 + 30 = 90; the command derives
  // the shares from the areas, giving 70 and 30.
  big->SetZAL_P(0.7);  // the areas add up to the layer's
  run("UpravProcentaZalesneni");
  EXPECT_EQ(layer->ZastoupeniDrevinZal(), 100);
  EXPECT_EQ(big->ZAL_DR_P(), 70);
}

TEST_F(FacadeComputationsTest, LayerCommandsWithoutALayerDoNothing) {
  TLHC empty;
  // A facade of its own over a plan with no departments; the fixture's run would act on the
  // prepared plan instead. Commands start by writing true to a property of their name.
  TLHCPrezCele f(empty);
  for (const char* command : {"DopoctiPoDR_ZAS_CEL", "DopoctiTV", "DopoctiTVHa_Proc", "DopoctiDRTV_Proc",
                              "SpoctiZAL_P", "UpravPlochyZalesneni", "UpravProcentaZalesneni"}) {
    f.WritePropertyAsBoolean(command, true);
    // A command looking for the current layer must not create a department on the way.
    EXPECT_EQ(empty.OddeleniMN()->Count(), 0) << command;
  }
}

TEST_F(FacadeComputationsTest, AllStocksWarnOnConflictingRows) {
  TDrevina* conflict = addSpecies("SM", 50);
  addSpecies("BK", 50);
  // The share and the stock per area each determine the other, so with both entered by hand
  // neither can be computed from the other. One message names the species, and no row is added or
  // lost.
  mark(conflict, {{"ZAST", clAqua}, {"DR_ZAS_HA", clAqua}});
  run("VypoctiVsechnyZasobyvEtazi");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Zásoba u dřeviny SM je zadána dvěma konfliktními způsoby. "
                           "Změn tlačítkem $ modrou barvu jednoho z políček.");
  EXPECT_EQ(layer->DrevinaMN()->Count(), 2);
}

TEST_F(FacadeComputationsTest, SiteIndexCommandsMakeNoRows) {
  run("ZeptejSeAVypoctiVsechnyBonAvEtazi");
  run("VypoctiBonA");
  EXPECT_EQ(layer->DrevinaMN()->Count(), 0);
  TDrevina* d = addSpecies("SM", 100);
  d->SetBON_A(28);
  const std::int32_t computed = d->BON_AVypoctena();
  // If the computed index happened to be 28, the checks below could not tell a recomputed value
  // from an untouched one.
  ASSERT_NE(computed, 28);
  run("VypoctiBonA");
  EXPECT_EQ(d->BON_A(), computed);
  EXPECT_TRUE(d->BylEditovan());

  // Hand-entered site indexes are asked about, by species.
  d->SetBON_A(28);
  mark(d, {{"BON_A", clAqua}});
  questions.script.answers.push_back(Answer{false, false});
  run("ZeptejSeAVypoctiVsechnyBonAvEtazi");
  // One question in total, so neither the run without rows nor the unmarked recomputation asked
  // anything.
  ASSERT_EQ(questions.script.asked.size(), 1u);
  EXPECT_EQ(questions.script.asked[0].line1, "Mám u dřeviny SMznovu vypočítat bonitu, přestože byla zadána ručně?");
  EXPECT_EQ(d->BON_A(), 28);
  // The refusal left both 28 and the mark in place, so the same command asks again.
  questions.script.answers.push_back(Answer{true, false});
  run("ZeptejSeAVypoctiVsechnyBonAvEtazi");
  EXPECT_EQ(d->BON_A(), computed);
  EXPECT_EQ(BarvaProperty(d, "BON_A"), clWhite);
}

TEST_F(FacadeComputationsTest, StockingRecomputedOnlyWhenItDiffers) {
  TDrevina* d = addSpecies("SM", 100);
  d->SetDR_ZAS_CEL(100);
  // Must follow the species and its stock, which the computed value depends on; the stored value
  // then equals it and the command has nothing to change.
  layer->SetZAKM(layer->PocitaneZakmeneniInt());
  // The setters above may have flagged the layer, which would hide whether the command did.
  layer->SetBylEditovan(false);
  run("VypoctiZakmeneni");
  EXPECT_FALSE(layer->BylEditovan());
  EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace lhp::forest_test
