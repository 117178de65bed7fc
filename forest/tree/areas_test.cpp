// Tests of the areas: the rescaling after a group's area changes, the partial areas, the questions, the felling map, the stand sums and the merging of groups.
#include "forest/tree/areas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forest/tree/plan_tree.h"
#include "forest/tree/stand_fixture_test.h"

namespace lhp {
namespace {

using forest_test::StandFixture;

// Numbers through the published properties, as loaders and grids write them.
void writeF(TElement* e, const char* property, double v) {
  const PropInfo* p = e->classInfo().find(property);
  // ASSERT_TRUE in a void helper leaves just this helper, not the calling test. An unknown name or
  // a property without a float setter is reported as a failure and the null pointer is never
  // called, but the test goes on.
  ASSERT_TRUE(p && p->setFloat) << property;
  p->setFloat(*e, v);
}
double readF(const TElement* e, const char* property) {
  const PropInfo* p = e->classInfo().find(property);
  EXPECT_TRUE(p && p->getFloat) << property;
  // A function with a return value cannot use ASSERT, so the failure is recorded by EXPECT and -1
  // comes back. The condition is tested again because EXPECT does not stop the lines after it.
  return p && p->getFloat ? p->getFloat(*e) : -1;
}

class AreasTest : public StandFixture {
 protected:
  // The exact-area switch is set through a free function and outlives a test object. Resetting it
  // here, even after a failed ASSERT, keeps the rounding that the other tests expect.
  void TearDown() override { SetSingleLayerTakesExactArea(false); }

  // A further layer of the group with its stocking and partial area.
  TEtaz* addLayer(const char* key, int zakm, double pp) {
    // SetNovyPrvek makes the new layer the current one, which Etaz() then returns. Selecting
    // another layer in between would make the setters below write to the wrong one.
    group->EtazMN()->SetNovyPrvek(key);
    TEtaz* l = group->Etaz();
    l->SetETAZ(key);
    l->SetZAKM(zakm);
    l->SetETAZ_PP(pp);
    return l;
  }
  static void markAqua(TEtaz* l, const char* property) {
    // The colour marks need the element's Vlastnosti object. It is created just when missing, so
    // that marks set earlier on the same layer stay.
    if (!l->Vlastnosti()) l->VytvorVlastnosti();
    NastavBarvuProperty(l, property, clAqua);
  }
  // The group's layers replaced by ones of these stockings and partial areas.
  std::vector<TEtaz*> layers(const std::vector<std::pair<int, double>>& defs) {
    // The fixture's own layer goes too. Tests that call this work with the returned pointers or
    // look the layers up again, and must not use the member layer afterwards.
    group->EtazMN()->FreeAll();
    std::vector<TEtaz*> v;
    int n = 0;
    // Layers get the keys "1", "2" and so on in the order of defs, so v[i] belongs to defs[i] and
    // expected values can be compared by index.
    for (const auto& [zakm, pp] : defs) v.push_back(addLayer(std::to_string(++n).c_str(), zakm, pp));
    return v;
  }
};

TEST_F(AreasTest, PskPKeepsAreasAboveOneThousandth) {
  struct Case {
    double written, stored;
  };
  // The limit is exclusive: 0.001 is ignored like zero and negative values, and 0.002 is stored.
  // An ignored write keeps the earlier 2.0 and does not clear the area.
  for (const Case& c : {Case{0, 2.0}, Case{0.001, 2.0}, Case{-1, 2.0}, Case{0.002, 0.002}, Case{3.5, 3.5}}) {
    group->SetPlocha(2.0);
    writeF(group, "PSK_P", c.written);
    EXPECT_DOUBLE_EQ(readF(group, "PSK_P"), c.stored) << c.written;
  }
  group->SetVymera(7.5);
  // With this switch on, PSK_P reads Vymera (7.5) although Plocha still holds 3.5 from the last
  // case.
  group->SetPouzivatPlochuJakoVymeru(true);
  EXPECT_DOUBLE_EQ(readF(group, "PSK_P"), 7.5);
}

TEST_F(AreasTest, LayerAreasAndInterventionsFollowTheGroupArea) {
  group->SetPlocha(4);
  layer->SetETAZ_PS(4);
  layer->SetTV_P(1);
  layer->SetPRO_P(0.8);
  layer->SetTO_P(1);
  TDrevina* sm = add("SM", 100, "2");  // the whole stock entered
  sm->SetDR_ZAS_CEL(400);
  sm->SetDR_TO(200);
  mark(sm, {{"DR_TO", clInfoBk}, {"DR_ZAS_CEL", clAqua}});
  // The ratio is 2 / 4 = 0.5 and applies to the layer area, the interventions and the species'
  // felling volume: PRO_P 0.8 becomes 0.4, DR_TO 200 becomes 100. Podil_TO_P is the felling's
  // share of the group area, 0.5 / 2 = 0.25. The area before the write stays readable as
  // StaraPlocha.
  writeF(group, "PSK_P_TAX", 2);
  EXPECT_DOUBLE_EQ(layer->ETAZ_PS(), 2.0);
  EXPECT_DOUBLE_EQ(layer->TV_P(), 0.5);
  EXPECT_DOUBLE_EQ(layer->PRO_P(), 0.4);
  EXPECT_DOUBLE_EQ(layer->TO_P(), 0.5);
  EXPECT_DOUBLE_EQ(layer->Podil_TO_P(), 0.25);
  EXPECT_DOUBLE_EQ(layer->ETAZ_PP(), 2.0);  // the single layer takes the group area
  EXPECT_EQ(sm->DR_TO(), 100);
  EXPECT_DOUBLE_EQ(group->StaraPlocha(), 4.0);
}

TEST_F(AreasTest, HandEnteredLayerValuesStay) {
  group->SetPlocha(4);
  layer->SetETAZ_PS(3);
  layer->SetTV_P(1);
  layer->SetTO_P(1);
  markAqua(layer, "ETAZ_PS");
  // Marks are looked up by published property name. ETAZ_PS carries its own name, while the marks
  // of TV_P and TO_P sit under the names ending in _TAX; a mark under another name would not hold
  // the value.
  markAqua(layer, "TV_P_TAX");
  markAqua(layer, "TO_P_TAX");
  writeF(group, "PSK_P_TAX", 2);
  EXPECT_DOUBLE_EQ(layer->ETAZ_PS(), 3.0);
  EXPECT_DOUBLE_EQ(layer->TV_P(), 1.0);
  EXPECT_DOUBLE_EQ(layer->TO_P(), 1.0);
  // The Menit flags show which values took part in the rescaling: false for the aqua ETAZ_PS, true
  // for PRO_P, which has no mark.
  EXPECT_FALSE(layer->ETAZ_PSMenit());
  EXPECT_TRUE(layer->PRO_PMenit());
}

TEST_F(AreasTest, TheCheckerGivesASingleLayerTheExactArea) {
  for (bool exact : {false, true}) {
    SetSingleLayerTakesExactArea(exact);
    group->SetPlocha(4);
    layer->SetETAZ_PS(4);
    // The ratio 2.3456 / 4 applied to the layer area 4 gives 2.3456, which rounds to 2.35 when the
    // exact switch is off.
    writeF(group, "PSK_P_TAX", 2.3456);
    EXPECT_DOUBLE_EQ(layer->ETAZ_PS(), exact ? 2.3456 : 2.35);
  }
}

TEST_F(AreasTest, StocksFollowTheGroupArea) {
  group->SetPlocha(4);
  layer->SetETAZ_PP(4);
  TDrevina* sm = add("SM", 100, "1");  // entered per hectare
  sm->SetDR_ZAS_HA(300);
  sm->SetDR_ZAS_CEL(1200);
  // The per-hectare stock does not depend on the area and stays 300; the total follows it, 300 * 2
  // = 600.
  writeF(group, "PSK_P_TAX", 2);
  EXPECT_EQ(sm->DR_ZAS_HA(), 300);
  EXPECT_EQ(sm->DR_ZAS_CEL(), 600);
}

TEST_F(AreasTest, AGroupWithoutAreaIsNotRescaled) {
  group->SetPlocha(0);
  layer->SetETAZ_PS(1);
  layer->SetETAZ_PP(0.7);
  // With an old area of 0 there is no ratio to scale by. The message is given once and the layers
  // are left alone; even the single layer keeps its 0.7 instead of taking the group area.
  writeF(group, "PSK_P_TAX", 2);
  ASSERT_EQ(messages.texts().size(), 1u);
  EXPECT_EQ(messages.texts()[0],
            "U skupiny " + group->CeleOznaceni() + " je plocha skupiny rovna 0. Pravděpodobně chyba v P0110.");
  EXPECT_DOUBLE_EQ(layer->ETAZ_PS(), 1.0);
  EXPECT_DOUBLE_EQ(layer->ETAZ_PP(), 0.7);
}

TEST_F(AreasTest, PartialAreasBySharesOfStockingAndHandEnteredAreas) {
  struct Case {
    const char* name;
    double area;
    std::vector<std::pair<int, double>> defs;  // ZAKM, ETAZ_PP
    std::vector<bool> aqua;
    std::vector<double> expected;
  };
  // Computed layers share what the fixed ones leave, rounded to hundredths, and a remaining
  // difference goes to one computed layer. For 4 over three equal layers, 1.33 each makes 3.99, so
  // the first gets 1.34. With 2.00 fixed out of 3.05, the other two get 0.525, rounded to 0.52,
  // and the first of them takes the missing 0.01.
  const Case cases[] = {
      {"by stocking", 3, {{6, 0}, {4, 0}}, {}, {1.80, 1.20}},
      {"no stocking: equal", 3, {{0, 0}, {0, 0}}, {}, {1.50, 1.50}},
      {"first of equal largest balances", 4, {{5, 0}, {5, 0}, {5, 0}}, {}, {1.34, 1.33, 1.33}},
      {"a layer without stocking keeps its area", 3, {{6, 0}, {0, 1.0}}, {}, {2.0, 1.0}},
      {"hand-entered kept, others weighted", 3, {{5, 1.0}, {6, 1.5}, {0, 0.5}}, {true}, {1.00, 1.41, 0.59}},
      // nothing to weight by: the rest split equally instead of NaN
      {"no weights", 3, {{5, 1.0}, {0, 0}, {0, 0}}, {true}, {1.00, 1.00, 1.00}},
      // the difference goes to a computed layer, not the larger hand-entered one
      {"balance skips hand-entered", 3.05, {{5, 2.0}, {5, 0.5}, {5, 0.5}}, {true}, {2.00, 0.53, 0.52}},
      {"every layer hand-entered", 3, {{5, 1.0}, {5, 1.0}}, {true, true}, {1.0, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    group->SetPlocha(c.area);
    std::vector<TEtaz*> ls = layers(c.defs);
    // aqua may be shorter than defs; layers past its end stay unmarked.
    for (std::size_t i = 0; i < c.aqua.size(); ++i)
      if (c.aqua[i]) markAqua(ls[i], "ETAZ_PP");
    group->RozdelParcialniPlochy();
    ASSERT_EQ(ls.size(), c.expected.size());
    for (std::size_t i = 0; i < ls.size(); ++i) EXPECT_NEAR(ls[i]->ETAZ_PP(), c.expected[i], 1e-9) << i;
  }
  // In no case do the hand-entered areas exceed the group area, so nothing is asked. When every
  // layer is hand-entered and the sum falls short (2 of 3), the gap simply stays.
  EXPECT_TRUE(questions.script.asked.empty());
}

TEST_F(AreasTest, TooLargeHandEnteredAreasAskOncePerOperation) {
  group->SetPlocha(3);
  std::vector<TEtaz*> ls = layers({{5, 2.0}, {5, 1.5}, {5, 0.7}});
  markAqua(ls[0], "ETAZ_PP");
  markAqua(ls[1], "ETAZ_PP");
  // The first value of an Answer is yes or no, the second makes it hold for all.
  questions.script.answers = {Answer{false, true}};  // "Ne všem"
  {
    // The scope keeps the answer between the two calls. Without it each call would be an operation
    // of its own and the second would ask again.
    ScopedAreaQuestions operation;
    group->RozdelParcialniPlochy();
    group->RozdelParcialniPlochy();  // a later group of the same run
  }
  ASSERT_EQ(questions.script.asked.size(), 1u);
  const Question& q = questions.script.asked[0];
  EXPECT_EQ(q.line1, "Ve skupině " + group->CeleOznaceni() +
                         " je suma ručně zadanych parciálních ploch    3,500 vyšší než PSK_P =   3,000");
  EXPECT_EQ(q.line2, "Mám změnit parciální plochu?");
  EXPECT_TRUE(q.offerForAll);
  // The focus is on "no", which leaves the areas as they are; the felling-area question below has
  // it on "yes".
  EXPECT_FALSE(q.yesFocused);
  EXPECT_DOUBLE_EQ(ls[2]->ETAZ_PP(), 0.7);

  // A new operation asks again; "Ano" spreads the (negative) rest.
  questions.script.answers = {Answer{true, false}};
  // The hand-entered areas stay even after a yes. The rest, 3 - (2.0 + 1.5) = -0.5, goes to the
  // one computed layer.
  group->RozdelParcialniPlochy();
  EXPECT_EQ(questions.script.asked.size(), 2u);
  EXPECT_DOUBLE_EQ(ls[0]->ETAZ_PP(), 2.0);
  EXPECT_DOUBLE_EQ(ls[2]->ETAZ_PP(), -0.5);
}

TEST_F(AreasTest, AHandEnteredFellingAreaOverFollowingRowsIsTheUsersCall) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    group->SetPlocha(4);
    layer->SetTO_P(1);
    // Both passes use the same layer, so the share, the mark and the species left by the first
    // pass are set again before the second.
    layer->SetPodil_TO_P(0);
    if (!layer->Vlastnosti()) layer->VytvorVlastnosti();
    NastavBarvuProperty(layer, "TO_P_TAX", clAqua);
    layer->DrevinaMN()->FreeAll();
    TDrevina* sm = add("SM", 100);
    sm->SetZpZadTO("3");
    sm->SetDR_TO(200);
    mark(sm, {{"DR_TO", clInfoBk}});
    questions.script.answers = {Answer{yes, false}};
    writeF(group, "PSK_P_TAX", 2);
    ASSERT_FALSE(questions.script.asked.empty());
    // The script collects the questions of both passes, so the newest one is at the back.
    const Question& q = questions.script.asked.back();
    EXPECT_EQ(q.caption, "Dotaz na změnu těž.plochy.");
    EXPECT_EQ(q.line1, "V etáži " + layer->CeleOznaceni() + " je plocha TO modrá, ale zpZadTO je 3.");
    EXPECT_EQ(q.line2, "Má se plocha to změnit?");
    EXPECT_TRUE(q.yesFocused);
    // A yes keeps ZpZadTO at 3, turns the felling area's mark yellow and lets it be rescaled from
    // 1 to 0.5. A no keeps the area at 1 and its aqua mark; instead the species switches to
    // ZpZadTO 2 and its DR_TO becomes aqua, so it counts as hand-entered.
    EXPECT_EQ(sm->ZpZadTO(), yes ? "3" : "2");
    EXPECT_EQ(BarvaProperty(layer, "TO_P_TAX"), yes ? clYellow : clAqua);
    EXPECT_EQ(BarvaProperty(sm, "DR_TO"), yes ? clInfoBk : clAqua);
    EXPECT_DOUBLE_EQ(layer->TO_P(), yes ? 0.5 : 1.0);
  }
}

TEST_F(AreasTest, AfforestationFollowsTheGroupOrItsFelling) {
  struct Case {
    const char* name;
    double toP, zal;
    double expectedZal;
  };
  // Afforestation is compared with the old areas. 4 equals the group area and 1 equals the felling
  // area, so both are halved; 1 beside a felling of 0.5 on a group of 4 matches neither and stays.
  for (const Case& c : {Case{"equal to the group area", 0, 4, 2}, Case{"replants the felling", 1, 1, 0.5},
                        Case{"neither", 0.5, 1, 1}}) {
    SCOPED_TRACE(c.name);
    group->SetPlocha(4);
    layer->SetTO_P(c.toP);
    layer->SetPodil_TO_P(0);
    layer->ZalesneniMN()->FreeAll();
    layer->ZalesneniMN()->SetNovyPrvek("SM");
    layer->Zalesneni()->SetZAL_DR_P(100);
    layer->SetZAL_P(c.zal);
    writeF(group, "PSK_P_TAX", 2);
    EXPECT_DOUBLE_EQ(layer->ZAL_P(), c.expectedZal);
  }
}

TEST_F(AreasTest, FellingMapSlots) {
  struct Case {
    std::int32_t srafa;
    int slot;
  };
  // Slot 0 means that the code has no intervention area of its own.
  for (const Case& c : {Case{1, 1}, Case{31205, 1}, Case{31106, 2}, Case{31041, 3}, Case{31046, 4}, Case{31350, 5},
                        Case{0, 0}, Case{31001, 0}}) {
    EXPECT_EQ(TPorostniSkupina::SlotZasahuP0135(c.srafa), c.slot) << c.srafa;
  }
  group->SetSRAFA(31046);
  // Pl_Zasahu_P0135 is one property in front of several stored areas, and SRAFA picks which one is
  // read or written. A loader must therefore set SRAFA before the area.
  writeF(group, "Pl_Zasahu_P0135", 0.7);
  EXPECT_DOUBLE_EQ(readF(group, "Pl_Zasahu_P0135"), 0.7);
  EXPECT_DOUBLE_EQ(readF(group, "TO_P_P0135"), 0.0);
  group->SetSRAFA(31002);
  writeF(group, "Pl_Zasahu_P0135", 0.3);
  EXPECT_DOUBLE_EQ(readF(group, "TO_P_P0135"), 0.3);
  group->SetSRAFA(0);
  // Under slot 0 the write is dropped and reading gives 0. The area stored under 31046 is
  // untouched and shows again once that code is back.
  writeF(group, "Pl_Zasahu_P0135", 9);
  EXPECT_DOUBLE_EQ(readF(group, "Pl_Zasahu_P0135"), 0.0);
  group->SetSRAFA(31046);
  EXPECT_DOUBLE_EQ(readF(group, "Pl_Zasahu_P0135"), 0.7);
}

TEST_F(AreasTest, FinalFellingFromTheMapGoesToOneLayer) {
  layer->SetVEK(40);
  TEtaz* old = addLayer("2", 5, 0);
  old->SetVEK(90);
  writeF(group, "Skup_TO_P", 1.2);  // no felling yet: the oldest layer
  EXPECT_DOUBLE_EQ(old->TO_P(), 1.2);
  EXPECT_DOUBLE_EQ(layer->TO_P(), 0.0);

  layer->SetTO_P(0.5);
  old->SetTO_P(0.5);
  // With felling in two layers the map's single number cannot be divided, so both keep their
  // values and the user gets a message.
  writeF(group, "Skup_TO_P", 1.2);
  EXPECT_DOUBLE_EQ(layer->TO_P(), 0.5);
  EXPECT_DOUBLE_EQ(old->TO_P(), 0.5);
  ASSERT_EQ(messages.texts().size(), 1u);
  EXPECT_EQ(messages.texts()[0],
            " Ve skupině " + group->CeleOznaceni() + " je mytní těžba ve více etážích. To neumím načíst.");

  // Unlike final felling, this one has no fallback to the oldest layer: without a layer that
  // already has TV_P there is just a message. Once one layer has it, that layer takes the map's
  // value.
  writeF(group, "Skup_TV_P", 0.4);
  EXPECT_EQ(messages.texts().back(), " Ve skupině " + group->CeleOznaceni() +
                                         " neni v Morviku předmýtní těžba. Ale v těžební mapě je.");
  old->SetTV_P(0.2);
  writeF(group, "Skup_TV_P", 0.4);
  EXPECT_DOUBLE_EQ(old->TV_P(), 0.4);
}

TEST_F(AreasTest, FellingCodesFromTheMap) {
  struct Case {
    const char* stored;
    const char* written;
    const char* nal;
    const char* zpusob;
  };
  // The two properties guard different stored codes: TO_NAL keeps 20 but gives up 40, TO_ZPUSOB
  // keeps 40 but gives up 20. Blanks inside the written text are dropped ("3 1" is read as 31),
  // and text that is no number leaves the stored code.
  for (const Case& c : {Case{"", "3 1", "31", "31"}, Case{"20", "31", "20", "31"}, Case{"40", "31", "31", "40"},
                        Case{"40", "x", "40", "40"}}) {
    SCOPED_TRACE(std::string(c.stored) + " <- " + c.written);
    layer->WritePropertyAsText("TO_NAL", c.stored);
    layer->SetTO_ZPUSOB(c.stored);
    layer->WritePropertyAsText("TO_NAL_P0135", c.written);
    layer->WritePropertyAsText("TO_ZPUSOB_P0135", c.written);
    EXPECT_EQ(layer->TO_NAL(), c.nal);
    EXPECT_EQ(layer->TO_ZPUSOB(), c.zpusob);
  }
}

TEST_F(AreasTest, GroupAreaFromItsLayers) {
  group->SetPlocha(2);
  std::vector<TEtaz*> ls = layers({{10, 1.5}, {6, 1.0}});
  // The group area becomes the sum of the partial areas, 1.5 + 1.0, and replaces the earlier 2.
  // Each stocking is then reduced to its layer's share of that sum, and every layer's ETAZ_PS
  // becomes the whole group area.
  group->PlochaSkupinyZEtazi();
  EXPECT_DOUBLE_EQ(group->Plocha(), 2.5);
  EXPECT_EQ(ls[0]->ZAKM(), 6);  // 10 * 1.5 / 2.5
  EXPECT_EQ(ls[1]->ZAKM(), 2);  // 6 * 1.0 / 2.5 = 2.4
  EXPECT_DOUBLE_EQ(ls[1]->ETAZ_PS(), 2.5);
  EXPECT_DOUBLE_EQ(group->Vymera(), 2.5);

  // Layers without area on a group without area: nothing to divide by.
  group->SetPlocha(0);
  ls = layers({{7, 0}, {3, 0}});
  group->PlochaSkupinyZEtazi();
  // The sum is 0, so the stockings are kept instead of being divided by it.
  EXPECT_EQ(ls[0]->ZAKM(), 7);
  EXPECT_DOUBLE_EQ(ls[0]->ETAZ_PS(), 0.0);
}

TEST_F(AreasTest, DesignationsFromTheLayers) {
  layers({{5, 0}, {5, 0}, {5, 0}});
  group->EtazPodlePoradi(0)->SetETAZ("1");
  group->EtazPodlePoradi(1)->SetETAZ("2");
  group->EtazPodlePoradi(2)->SetETAZ("2");
  // Both texts run from the highest designation down. The first lists a repeated designation once,
  // the second repeats it for each layer and has no blank before the slash.
  EXPECT_EQ(group->PSKzEtazi3(), " 2 / 1 ");
  EXPECT_EQ(group->PSKzEtaziProKont1(), " 2/ 2/ 1");
}

class StandAreasTest : public StandFixture {
 protected:
  void SetUp() override {
    // The base SetUp has to run first, since it provides the group whose owner is taken as the
    // stand.
    StandFixture::SetUp();
    stand = group->OwnerPorost();
  }
  TPorostniSkupina* addGroup(const char* key, double area, std::int32_t ku) {
    stand->PorostniSkupinaMN()->SetNovyPrvek(key);
    TPorostniSkupina* g = stand->PorostniSkupina();
    g->SetPSK(key);
    g->SetPlocha(area);
    // Vymera differs from Plocha on purpose: a sum that took the wrong one would be off by 1 for
    // each added group.
    g->SetVymera(area + 1);
    g->SetKU_KOD(ku);
    return g;
  }
  TPorost* stand = nullptr;
};

TEST_F(StandAreasTest, StandSumsRoundTheRunningSumBeforeEachContribution) {
  group->SetPlocha(1.004);
  addGroup("2", 1.004, 0);
  addGroup("3", 1.004, 0);
  stand->BezlesiMN()->SetNovyPrvek("1");
  stand->Bezlesi()->SetPlocha(0.5);
  // The sum goes 1.004, then 1.00 + 1.004 = 2.004, then 2.00 + 1.004. The 0.5 of the Bezlesi is
  // not part of POR_P but counts in PlochaPUPFL, which adds without rounding.
  EXPECT_DOUBLE_EQ(stand->POR_P(), 3.004);  // 2.00 + 1.004, not 3.012
  EXPECT_DOUBLE_EQ(unit.PlochaPUPFL(), 1.004 * 3 + 0.5);
  stand->OstatniMN()->SetNovyPrvek("1");
  stand->Ostatni()->SetPlocha(9);  // other areas are not forest land
  EXPECT_DOUBLE_EQ(unit.PlochaPUPFL(), 1.004 * 3 + 0.5);
}

TEST_F(StandAreasTest, TheLandQualityChoosesTheArea) {
  stand->BezlesiMN()->SetNovyPrvek("1");
  TBezlesi* b = stand->Bezlesi();
  struct Case {
    std::int32_t kval;
    double area;
  };
  // Qualities 0 and 1 take Vymera, the higher ones tried take Plocha0. The area is reset to 9 each
  // time, so that StaraPlocha can show the value before the switch.
  for (const Case& c : {Case{1, 0.25}, Case{0, 0.25}, Case{2, 0.12}, Case{5, 0.12}}) {
    b->SetPlocha(9);
    b->SetPlocha0(0.115);  // to hundredths, halves to even
    b->SetVymera(0.25);
    b->WritePropertyAsInteger("BZL_KVAL_Vypocet", c.kval);
    EXPECT_EQ(b->KVAL_P(), c.kval);
    EXPECT_DOUBLE_EQ(b->Plocha(), c.area) << c.kval;
    EXPECT_DOUBLE_EQ(b->StaraPlocha(), 9.0);
  }
  // A stand group carries its layers along.
  group->SetPlocha(4);
  group->SetPlocha0(2);
  layer->SetETAZ_PS(4);
  layer->SetETAZ_PSMenit(true);
  // The area goes from 4 to Plocha0 = 2, so the layer area is halved and the single layer's
  // partial area becomes the new group area.
  group->WritePropertyAsInteger("PSK_KVAL_BezVypoctu", 2);
  EXPECT_DOUBLE_EQ(group->Plocha(), 2.0);
  EXPECT_DOUBLE_EQ(layer->ETAZ_PS(), 2.0);
  EXPECT_DOUBLE_EQ(layer->ETAZ_PP(), 2.0);
}

TEST_F(StandAreasTest, CadastralTableGrowsPastItsInitialRows) {
  group->SetKU_KOD(100);
  group->SetPlocha(1);
  addGroup("2", 2, 200);
  addGroup("3", 0.5, 100);
  // Groups with the same KU_KOD share a row: code 100 collects 1 + 0.5 = 1.5 and code 200 has 2.
  // Rows are numbered from 1.
  EXPECT_EQ(stand->ReadPropertyAsInteger("PocetKatastruZeSkupin"), 2);
  EXPECT_EQ(stand->PoleKatastru()->Radek(1)->Klasifikator(), "100");
  EXPECT_DOUBLE_EQ(stand->PoleKatastru()->Radek(1)->ProPlocha(), 1.5);
  EXPECT_DOUBLE_EQ(stand->PoleKatastru()->Radek(2)->ProPlocha(), 2.0);

  // Every added group has a new code, so kRows + 5 rows join the two existing ones. The keys start
  // at 10 to stay clear of groups 2 and 3.
  for (int i = 0; i < TFPole::kRows + 5; ++i) addGroup(std::to_string(10 + i).c_str(), 1, 1000 + i);
  EXPECT_EQ(stand->PocetKatastruZeSkupin(), TFPole::kRows + 7);
  EXPECT_EQ(stand->PoleKatastru()->Radek(TFPole::kRows + 7)->Klasifikator(), std::to_string(1000 + TFPole::kRows + 4));
}

TEST_F(StandAreasTest, GroupsListedWithSlashesAreMerged) {
  // A first stand without group 1, then the stand that has groups 1 and 2.
  TDilec* dilec = stand->OwnerDilec();
  dilec->PorostMN()->SetNovyPrvek("2");
  TPorost* second = dilec->Porost();
  second->SetPOR("2");
  auto groupOf = [&](const char* key, double pp, const char* etaz) {
    second->PorostniSkupinaMN()->SetNovyPrvek(key);
    TPorostniSkupina* g = second->PorostniSkupina();
    g->SetPSK(key);
    g->EtazMN()->SetNovyPrvek(etaz);
    g->Etaz()->SetETAZ(etaz);
    g->Etaz()->SetETAZ_PP(pp);
    g->Etaz()->SetZAKM(5);
    return g;
  };
  TPorostniSkupina* one = groupOf("1", 1.25, "1");
  TPorostniSkupina* two = groupOf("2", 0.5, "2");
  TEtaz* moved = two->Etaz();
  // The fixture's group and layer go with this, so the rest of the test must not touch them. It
  // makes the merge pass over the first stand and find group 1 in the second.
  stand->PorostniSkupinaMN()->FreeAll();  // the first stand has no group 1

  SlouceniSkupin(*dilec, "1/2", true);
  ASSERT_EQ(second->PorostniSkupinaMN()->Count(), 1);
  EXPECT_EQ(second->PorostniSkupinaMN()->GetElement(0), one);
  ASSERT_EQ(one->EtazMN()->Count(), 2);
  // The layer object itself moves, so pointers to it stay valid and its owner becomes group 1.
  // Group 2 leaves the stand, and the pointer two must not be used any more.
  EXPECT_EQ(one->EtazMN()->GetElement(1), moved);
  EXPECT_EQ(moved->OwnerPorostniSkupina(), one);
  // The merged group is named anew from its layers, highest first, and Name follows PSK. Its area
  // is the sum of the partial areas, 1.25 + 0.5 = 1.75, because recomputeArea is true.
  EXPECT_EQ(one->PSK(), " 2 / 1 ");
  EXPECT_EQ(one->Name(), "SKUP  2 / 1 ");
  EXPECT_DOUBLE_EQ(one->Plocha(), 1.75);
}

}  // namespace
}  // namespace lhp
