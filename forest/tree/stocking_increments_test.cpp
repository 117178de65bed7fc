// Tests of reduced areas, computed stocking, increments, thinning and final-felling values.
#include "forest/tree/stocking_increments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forest/base/forest_messages.h"
#include "forest/base/forest_rounding.h"
#include "forest/growth/growth_regressions.h"
#include "forest/growth/intervention_tables.h"
#include "forest/tree/stand_fixture_test.h"

namespace lhp {
namespace {

using forest_test::StandFixture;

TEST_F(StandFixture, ReducedAreasAndComputedStocking) {
  group->SetPlocha(1.5);
  TDrevina* d = add("SM", 40);
  d->SetDR_ZAS_CEL(300);
  d->SetZAS_TAB_HA(400);
  d->SetDR_TO(100);
  layer->SetETAZ_PP(1.5);
  layer->SetZAKM(10);
  // Stock 300 over a tabular stock of 400 per hectare.
  EXPECT_DOUBLE_EQ(d->RedukovanaPlochaDrDleZasoby(), 0.75);
  // 0.75 · 100 over the stocked group area of 10 · 1.5 / 10 = 1.5.
  EXPECT_EQ(get(d, "ZastoupenizRedukPl"), "50");
  EXPECT_DOUBLE_EQ(d->RedukovanaPlochaDrevT0(), 0.25);
  EXPECT_DOUBLE_EQ(d->RedukovanaPlocha(), 0.6);  // 10/10 · 1.5 · 40 %
  // Zero stocking makes the divisor 0, which must give 0 and no division.
  layer->SetZAKM(0);
  EXPECT_EQ(d->ZastoupenizRedukPl(), 0);
  d->SetZAS_TAB_HA(0);
  EXPECT_DOUBLE_EQ(d->RedukovanaPlochaDrevT0(), 0);

  // Without tabular stocks the reduced areas follow the partial area and the
  // shares, so the computed stocking is full whatever ZAKM says.
  layer->DrevinaMN()->FreeAll();
  group->SetPlocha(2);
  layer->SetETAZ_PP(2);
  layer->SetZAKM(8);
  add("SM", 60);
  add("BK", 40);
  // 2 · 60 % + 2 · 40 % = 2.0, and 2.0 / 2 · 10 gives full stocking although ZAKM is 8.
  EXPECT_DOUBLE_EQ(layer->RedukovanaPlochaEtDleZasoby(), 2.0);
  EXPECT_DOUBLE_EQ(layer->PocitaneZakmeneniFlo(), 10);
  EXPECT_EQ(get(layer, "PocitaneZakmeneniInt"), "10");
  // Below the limit of 0.005 the group counts as having no area.
  group->SetPlocha(0.004);
  EXPECT_DOUBLE_EQ(layer->PocitaneZakmeneniFlo(), 0);

  // A layer outside a group: the row's area still follows from the layer's own partial area, 2 ·
  // 50 % = 1.0, but whatever divides by the group area is 0.
  TEtaz alone;
  alone.SetETAZ_PP(2);
  alone.DrevinaMN()->SetNovyPrvek("SM");
  alone.Drevina()->SetZAST(50);
  EXPECT_DOUBLE_EQ(alone.PocitaneZakmeneniFlo(), 0);
  EXPECT_DOUBLE_EQ(alone.Drevina()->RedukovanaPlochaDrDleZasoby(), 1.0);
  EXPECT_EQ(alone.Drevina()->ZastoupenizRedukPl(), 0);
}

TEST_F(StandFixture, StemsFromTheTableVolume) {
  addCodeLists();
  TDrevina* d = add("SM", 40);
  set(d, "VYSKA", "25");
  set(d, "TLOUSTKA", "30");
  d->SetDR_ZAS_CEL(500);
  // The expected count uses the same table volume as the row, so the test checks the division and
  // rounding, not the table.
  const double v = HodnotyZRustovychTabulek("SM", 25, 30).V;
  EXPECT_EQ(d->POCET_KMENUVypocteny(), RoundHalfEvenInt(500 / v));
  EXPECT_DOUBLE_EQ(d->VYCETNI_ZAKLADNATabul(), VycetniZakladnaZTabulek("SM", 25, 30));

  // A thin pine has a mean-tree volume but no table volume: no stems rather
  // than a division by zero.
  d->SetDR_ZKR("BO");
  set(d, "VYSKA", "10");
  set(d, "TLOUSTKA", "7");
  // These two preconditions prove that the case passes the first test on HMOT and is stopped by
  // the second one on the table volume.
  ASSERT_DOUBLE_EQ(d->HMOT(), 0.02);
  ASSERT_LE(d->HMOT_vratTab(), 0.0001);
  EXPECT_EQ(get(d, "POCET_KMENUVypocteny"), "0");
  set(d, "TLOUSTKA", "6");
  EXPECT_EQ(d->POCET_KMENUVypocteny(), 0);
}

TEST_F(StandFixture, IncrementsFromTheYieldTable) {
  // The row is set up before the code lists exist, so the same row can be read without tables and
  // then with them.
  TDrevina* d = add("SM", 50);
  layer->SetZAKM(8);
  layer->SetETAZ_PP(1.5);
  set(layer, "VEK", "47");
  set(layer, "OBMYTI", "100");
  d->SetBON_A(30);
  d->SetDR_ZAS_CEL(100);
  // Without a code-list object the tables give nothing.
  EXPECT_EQ(d->BeznyPrirTab(), 0);
  // With nothing stored, DR_CBP falls back on the computed increment, here 0.
  EXPECT_EQ(d->DR_CBP(), 0);

  addCodeLists();
  // The layer is 47 years old while the table has rows for age 40, so the lookup must settle on
  // that age. The 12 stands in the row for rotation 45, the other two values in the row for
  // rotation 100.
  EXPECT_EQ(get(d, "BeznyPrirTab"), "12");
  EXPECT_EQ(get(d, "PMPTab"), "12");  // 1250 / 100 to even
  EXPECT_EQ(get(d, "CPPTab"), "32");  // 3150 / 100 to even
  // Reduced area 0.8 · 1.5 · 0.5 = 0.6
  EXPECT_EQ(get(d, "BeznyPrirSkut"), "7");
  // 32 · 0.6 = 19.2; the increments of 12 per hectare give 7.2.
  EXPECT_EQ(get(d, "CPPSkut"), "19");
  EXPECT_EQ(get(d, "DR_CPP"), "19");
  EXPECT_EQ(get(d, "PMPSkut"), "7");
  EXPECT_EQ(get(d, "DR_PMP"), "7");
  EXPECT_EQ(get(d, "DR_CBP"), "7");
  set(d, "DR_CBP", "85");
  // A stored value takes precedence over the computed 7.
  EXPECT_EQ(d->DR_CBP(), 85);
  d->SetDR_ZAS_CEL(0);
  // Without stock the current increment drops to 0, while the total production, which does not
  // look at the stock, stays 19.
  EXPECT_EQ(d->BeznyPrirSkut(), 0);
  EXPECT_EQ(d->CPPSkut(), 19);
  // Nothing was reported so far, so the message expected below can come just from the value over
  // 999.
  EXPECT_TRUE(messages.texts().empty());

  set(d, "DR_CBP", "1200");
  EXPECT_EQ(get(d, "DR_CBP"), "999");
  EXPECT_EQ(messages.texts(), std::vector<std::string>{"Ve dřevině " + d->CeleOznaceni() + " příliš velký CBP."});
}

TEST_F(StandFixture, ThinningEntryMethodAndControlVolume) {
  TDrevina* d = add("SM", 50);
  struct Case {
    const char* stored;
    TZpZadTV method;
  };
  // "4" lies outside the known digits and "2a" must not pass as 2; both fall back to the
  // percentage.
  for (const Case& c : {Case{"", TZpZadTV::TVDleProc}, Case{" ", TZpZadTV::TVDleProc}, Case{"1", TZpZadTV::TVDleProc},
                        Case{" 2 ", TZpZadTV::TVDleHA}, Case{"3", TZpZadTV::TVDleCEL}, Case{"4", TZpZadTV::TVDleProc},
                        Case{"x", TZpZadTV::TVDleProc}, Case{"2a", TZpZadTV::TVDleProc}}) {
    set(d, "ZpZadTV", c.stored);
    EXPECT_EQ(d->ZpZadTVT(), c.method) << '"' << c.stored << '"';
  }
  set(d, "ZpZadTVT", "TVDleCEL");
  EXPECT_EQ(d->ZpZadTV(), "3");

  // The numbers are chosen so that the three ways differ: 250 · 10 % = 25, 45 / 1.5 = 30 and the
  // stored 17.
  d->SetDR_ZAS_HA(250);
  d->SetN_ProcentoTV(10);
  d->SetDR_TV(45);
  d->SetN_ObjemHaTV(17);
  set(layer, "TV_P", "1.5");
  struct Control {
    const char* stored;
    double tvP;
    int value;
  };
  // The area 0.0009 lies just under the limit of 0.001 and gives 0. Empty text returns the stored
  // 17, like "2".
  for (const Control& c : {Control{"1", 1.5, 25}, Control{"3", 1.5, 30}, Control{"3", 0.0009, 0},
                           Control{"2", 1.5, 17}, Control{"", 1.5, 17}}) {
    set(d, "ZpZadTV", c.stored);
    set(layer, "TV_P", std::to_string(c.tvP));
    EXPECT_EQ(get(d, "KontrolniN_ObjemHaTV"), std::to_string(c.value)) << c.stored << " " << c.tvP;
  }
}

TEST_F(StandFixture, ThinningByPercentageVolumePerHectareOrTotal) {
  set(layer, "TV_P", "1.5");
  // Both rows end on a half, 37.5 and 22.5, one rounding up and one down, which tells rounding to
  // even from the usual rounding.
  TDrevina* sm = add("SM", 60);
  TDrevina* bk = add("BK", 40);
  sm->SetDR_ZAS_HA(250);
  sm->SetN_ProcentoTV(10);
  set(sm, "ZpZadTV", "x");
  bk->SetDR_ZAS_HA(100);
  bk->SetN_ProcentoTV(15);
  PrepocitejProbirkyEtaze(*layer);
  EXPECT_EQ(sm->N_ObjemHaTV(), 25);
  EXPECT_EQ(sm->DR_TV(), 38);  // 37.5 to even
  EXPECT_EQ(bk->N_ObjemHaTV(), 15);
  EXPECT_EQ(bk->DR_TV(), 22);  // 22.5 to even
  // The unreadable "x" is replaced because the method comes from the marks, and a row without
  // marks goes by percentage.
  EXPECT_EQ(sm->ZpZadTV(), "1");
  EXPECT_TRUE(sm->BylEditovan());
  EXPECT_EQ(get(layer, "Etaz_TV"), "60");
  EXPECT_EQ(get(layer, "EtazN_ObjemHaTV"), "40");
  EXPECT_EQ(get(layer->DrevinaMN(), "TV_jehlicnata"), "38");
  EXPECT_EQ(get(layer->DrevinaMN(), "TV_listnata"), "22");

  // Nothing changes on a second run: the row stays unedited.
  sm->SetBylEditovan(false);
  PrepocitejProbirkuDreviny(*sm);
  EXPECT_FALSE(sm->BylEditovan());

  // Marks decide the method: the volume per hectare entered by hand.
  mark(sm, {{"N_ObjemHaTV", clAqua}});
  sm->SetN_ObjemHaTV(30);
  PrepocitejProbirkuDreviny(*sm);
  // 30 / 250 · 100 = 12, and the total follows as 30 · 1.5 = 45.
  EXPECT_EQ(sm->N_ProcentoTV(), 12);
  EXPECT_EQ(sm->DR_TV(), 45);
  EXPECT_EQ(sm->ZpZadTV(), "2");

  // The total entered by hand, on a thinning area of almost nothing.
  mark(sm, {{"DR_TV", clAqua}});
  set(layer, "TV_P", "0.0005");
  // The row now carries two marks, and the total has to win over the volume per hectare.
  PrepocitejProbirkuDreviny(*sm);
  EXPECT_EQ(sm->ZpZadTV(), "3");
  EXPECT_EQ(sm->N_ObjemHaTV(), 0);
  EXPECT_EQ(sm->N_ProcentoTV(), 0);
  // The entered total survives the tiny area, so the volume per hectare can be derived again once
  // the area is back: 45 / 1.5 = 30.
  EXPECT_EQ(sm->DR_TV(), 45);
  set(layer, "TV_P", "1.5");
  PrepocitejProbirkuDreviny(*sm);
  EXPECT_EQ(sm->N_ObjemHaTV(), 30);

  // A row without stock gets no percentage.
  mark(bk, {{"N_ObjemHaTV", clAqua}});
  // Zero stock per hectare would be the divisor of the percentage.
  bk->SetDR_ZAS_HA(0);
  PrepocitejProbirkuDreviny(*bk);
  EXPECT_EQ(bk->N_ProcentoTV(), 0);
}

TEST_F(StandFixture, ComputedThinningPercentageFromTheThinningTable) {
  set(group, "LT", "5B1");
  set(layer, "VEK", "45");
  layer->SetZAKM(9);
  TDrevina* d = add("SM", 60);
  d->SetBON_A(30);
  d->SetDR_ZAS_HA(250);
  d->SetDR_ZAS_CEL(510);
  // The species is passed with a trailing blank here and without one from the row; both must find
  // the same table entry.
  const int p = ProcentoProbirkyDreviny("SM ", 9, 45, "5B1", 30, 60);
  // With a percentage of 0 the comparisons below would hold for almost any stock.
  ASSERT_GT(p, 0);
  EXPECT_EQ(get(d, "SpocteneN_ProcentoTV"), std::to_string(p));
  EXPECT_EQ(d->SpocteneN_ObjemHaTV(), RoundHalfEvenInt(p * 250 / 100.0));
  EXPECT_EQ(d->SpocteneDR_TV(), RoundHalfEvenInt(p * 510 / 100.0));
}

TEST_F(StandFixture, FinalFellingFollowsTheFellingArea) {
  set(layer, "TO_P", "0.5");
  // Three rows for three ways: one follows the area by its entry method, one has neither method
  // nor mark, and one follows by its colour.
  TDrevina* byMethod = add("SM", 60);
  byMethod->SetDR_ZAS_CEL(500);
  set(byMethod, "ZpZadTO", " 1");
  TDrevina* plain = add("BK", 30);
  plain->SetDR_ZAS_CEL(300);
  plain->SetDR_TO(7);
  TDrevina* marked = add("JD", 10);
  marked->SetDR_ZAS_CEL(100);
  mark(marked, {{"DR_TO", clWhite}});

  PrepocetTezbyEtaze(*layer);
  // 0.5 · 500 / 2 = 125; the white-marked row gets 0.5 · 100 / 2 = 25 in the same way.
  EXPECT_EQ(byMethod->DR_TO(), 125);
  EXPECT_TRUE(byMethod->BylEditovan());
  // The row without method or mark keeps its 7, since this felling does not cover the whole group.
  EXPECT_EQ(plain->DR_TO(), 7);
  EXPECT_FALSE(plain->BylEditovan());
  EXPECT_EQ(marked->DR_TO(), 25);
  // 125 + 7 + 25 = 157, of which the two conifers make 150.
  EXPECT_EQ(get(layer, "Etaz_TO"), "157");
  EXPECT_EQ(get(layer->DrevinaMN(), "TO_jehlicnata"), "150");
  EXPECT_EQ(get(layer->DrevinaMN(), "TO_listnata"), "7");

  // A felling over the whole group (to two decimals) takes every stock not
  // entered by hand; the rows that follow the area then get their share.
  mark(marked, {{"DR_TO", clAqua}});
  set(layer, "TO_P", "1.996");
  PrepocetTezbyEtaze(*layer);
  // First set to the full 500, then to its share by area, 1.996 · 500 / 2 = 499. The plain row
  // stops at its full 300, and the aqua mark holds the third at 25.
  EXPECT_EQ(byMethod->DR_TO(), 499);
  EXPECT_EQ(plain->DR_TO(), 300);
  EXPECT_EQ(marked->DR_TO(), 25);

  // Felling methods 4 to 6 are not recomputed.
  set(layer, "TO_ZPUSOB", " 4");
  EXPECT_EQ(get(layer, "TO_ZPUSOB"), "4");
  set(layer, "TO_P", "0.5");
  PrepocetTezbyEtaze(*layer);
  // A recomputation with area 0.5 would have given 125, so the 499 shows that the early return was
  // taken.
  EXPECT_EQ(byMethod->DR_TO(), 499);

  // A group without area shares out nothing.
  set(layer, "TO_ZPUSOB", "0");
  EXPECT_EQ(get(layer, "TO_ZPUSOB"), "");
  group->SetPlocha(0);
  PrepocetTezbyDreviny(*byMethod);
  // The old volume stays; an area of 0 does not reset it to 0.
  EXPECT_EQ(byMethod->DR_TO(), 499);
  group->SetPlocha(2);
  PrepocetTezbyDreviny(*byMethod);
  EXPECT_EQ(byMethod->DR_TO(), 125);
}

TEST_F(StandFixture, KindOfInterventionAndInterventionCodes) {
  TDrevina* d = add("SM", 100);
  struct Case {
    double tvP, proP;
    int tv, to;
    int kind;
  };
  // The last two cases give the felling 20 over 10, which outranks the areas, and a tie of 20 and
  // 20, which does not. In the tie the areas differ by 0.004 and count as equal.
  for (const Case& c : {Case{0.5, 0.5, 0, 0, 12}, Case{0.5, 0, 0, 0, 11}, Case{0, 0, 0, 0, 0},
                        Case{0.5, 0.5, 10, 20, 10}, Case{0.5, 0.496, 20, 20, 12}}) {
    set(layer, "TV_P", std::to_string(c.tvP));
    set(layer, "PRO_P", std::to_string(c.proP));
    d->SetDR_TV(c.tv);
    d->SetDR_TO(c.to);
    EXPECT_EQ(get(layer, "DruhVykonu"), std::to_string(c.kind)) << c.tvP << " " << c.proP;
  }
  struct Code {
    const char* text;
    int value;
  };
  // Blanks at the ends and between digits are ignored, while "3a" is not read as 3.
  for (const Code& c : {Code{" 12 ", 12}, Code{"1 2", 12}, Code{"", 0}, Code{"  ", 0}, Code{"x", 0}, Code{"3a", 0}}) {
    // A fresh collector for each text hides the fixture's own, so messages of earlier cases do not
    // mix in.
    ScopedForestMessages messages;
    set(layer, "PRO_NAL", c.text);
    set(layer, "TV_NAL", c.text);
    EXPECT_EQ(get(layer, "PRO_NALi"), std::to_string(c.value)) << c.text;
    EXPECT_EQ(layer->TV_NALi(), c.value) << c.text;
    // A text that is no number reaches the caller as a message; blanks and numbers do not.
    const bool noNumber = std::string(c.text) == "x" || std::string(c.text) == "3a";
    if (noNumber) {
      // One message per column, in the order in which the two columns are read above.
      EXPECT_EQ(messages.texts(), (std::vector<std::string>{
                                      "Naléhavost PRO_NAL \"" + std::string(c.text) + "\" není číslo, počítá se s 0.",
                                      "Naléhavost TV_NAL \"" + std::string(c.text) + "\" není číslo, počítá se s 0."}));
    } else {
      EXPECT_TRUE(messages.texts().empty()) << c.text;
    }
  }
}

TEST_F(StandFixture, InterventionAreaWrittenOnTwoRowsIsReported) {
  TDrevina* a = add("SM", 50);
  add("BK", 30);
  TDrevina* c = add("JD", 20);
  // Without a flag the answer is false; one flag makes it true and stays silent.
  EXPECT_FALSE(layer->ExistujeJedinaProTO_P());
  set(a, "JedinaProTO_P", "True");
  EXPECT_TRUE(layer->ExistujeJedinaProTO_P());
  EXPECT_TRUE(messages.texts().empty());
  set(c, "JedinaProTO_P", "True");
  set(c, "JedinaProTV_P", "True");
  // The two flagged rows are not neighbours, so the search has to go on past the unflagged one
  // between them.
  EXPECT_EQ(get(layer, "ExistujeJedinaProTO_P"), "True");
  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{"Pozor v etáži \"" + layer->CeleOznaceni() + "\" je TO_P zapsána u dvou dřevin"});
  // One row alone carries this flag, so the answer is true and the count of messages stays at one.
  EXPECT_TRUE(layer->ExistujeJedinaProTV_P());
  EXPECT_EQ(messages.texts().size(), 1u);
}

TEST_F(StandFixture, StockingOfTheGroupAndFellingTotals) {
  TDrevina* d = add("SM", 100);
  d->SetDR_TV(40);
  d->SetDR_TO(100);
  layer->SetZAKM(7);
  // A second layer in the same group, so the totals must gather over layers and not just over
  // rows.
  group->EtazMN()->SetNovyPrvek("2");
  TEtaz* second = group->EtazMN()->Etaz();
  second->SetZAKM(3);
  second->DrevinaMN()->SetNovyPrvek("BK");
  second->Drevina()->SetDR_TV(5);
  // Stocking adds up over the layers: 7 + 3.
  EXPECT_EQ(get(group, "CelZakmZEtazi"), "10");
  // The unit holds this one group, so both levels must agree: thinning 40 + 5 = 45, and with the
  // felling of 100 the total is 145.
  for (TLesniPrvek* e : std::initializer_list<TLesniPrvek*>{&unit, group}) {
    EXPECT_EQ(get(e, "TezbyCelkem"), "145");
    EXPECT_EQ(get(e, "TezbyVychovne"), "45");
  }
}

}  // namespace
}  // namespace lhp
