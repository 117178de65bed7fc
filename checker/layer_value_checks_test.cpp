// The layer value checks over the hand-built compartment.
#include "checker/layer_value_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

#include "checker/plan_fixture_test.h"
#include "framework/core/property_access.h"

namespace lhp::checker {
namespace {

using testing::add;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// (check, Etaz as stored or "\N" for a row at the stand group, message)
using Row = std::tuple<int, std::string, std::string>;
// Stands for a null Etaz in the expected rows. run() puts it in, so a row recorded at the stand
// group stays distinct from one recorded at a layer with an empty label.
constexpr const char* N = "\\N";

// Each test changes a few values of one layer, calls run() with the check numbers of interest and
// compares the complete list of reported rows. Cases in a loop call fresh() first, because values,
// rows and reported errors would otherwise carry over from the case before.
class LayerValueChecksTest : public testing::PlanFixture {
 protected:
  void SetUp() override {
    // The base has to run first, since fresh() works on the etaz and psk it provides.
    PlanFixture::SetUp();
    fresh();
  }
  // The fixture's layer as a sound one: age 40, no interventions, one species
  // row of 100 %, no afforestation; group area 2.
  void fresh() {
    // The cases of one test compare whole row lists, so each must start from an error table
    // without the rows of the previous case.
    VytvorTabulkuChyb(table, session);
    etaz->SetETAZ(" 3");
    etaz->SetVEK(40);
    etaz->SetETAZ_PP(2.0);
    psk->SetPSK_P(2.0);
    etaz->SetTO_P(0);
    etaz->SetTV_P(0);
    etaz->SetPRO_P(0);
    for (const char* p : {"TV_NAL", "PRO_NAL"}) set(etaz, p, "");
    for (const char* p : {"TV_POC", "PRO_POC"}) set(etaz, p, "0");
    etaz->ZalesneniMN()->FreeAll();
    // Frees the row that dr pointed to, so dr has to be set again before it is used.
    etaz->DrevinaMN()->FreeAll();
    dr = add<TDrevina>(etaz->DrevinaMN(), "SM");
    dr->SetDR_ZKR("SM");
    dr->SetZAST(100);
    set(dr, "TLOUSTKA", "30");
    set(dr, "VYSKA", "25");
    dr->SetBON_A(30);
    // The stocks agree with each other: 500 in all on the group's 2.0 ha is the 250 per hectare
    // set next.
    dr->SetDR_ZAS_CEL(500);
    dr->SetDR_ZAS_HA(250);
  }
  // ASSERT_TRUE needs a void function and leaves only this helper when it fails, so the calling
  // test still runs on after a property that could not be written.
  static void set(TElement* e, const char* property, const std::string& value) {
    ASSERT_TRUE(WritePropByName(e, property, value)) << property;
  }
  // Adds a row to the layer's afforestation, which the next fresh() empties again; do not keep the
  // pointer beyond that. The default kind 1 is itself reported by check 48 at the age of 40 that
  // fresh() sets, so tests that rely on the default do not select 48.
  TZalesneni* zalesneni(const std::string& species, std::int32_t share, double area, const std::string& kind = "1") {
    TZalesneni* z = add<TZalesneni>(etaz->ZalesneniMN(), species);
    z->SetZAL_DR(species);
    z->SetZAL_DR_P(share);
    z->SetZAL_P(area);
    z->SetZAL_DRUH(kind);
    return z;
  }
  // Registers the layer value checks in a new table, runs only the selected numbers over the whole
  // compartment and returns what was written to the error table. Errors of checks that were not
  // selected do not show up, so a case may be unsound in other respects.
  std::vector<Row> run(std::initializer_list<int> numbers) {
    CheckTable t;
    addLayerValueChecks(t);
    // Hides the static helper set() within this function.
    TMnozinaKontrol set;
    for (int n : numbers) set.include(n);
    CheckEngine(t).KontrolujOddeleni(*odd, table, set);
    std::vector<Row> out;
    // Structural anomaly rows are dropped whatever numbers were selected, so no test here can
    // notice them.
    for (const ErrorRow& r : rows())
      if (*r.CisKont != kStructuralAnomaly) out.emplace_back(*r.CisKont, r.Etaz.value_or(N), r.Poznamka);
    return out;
  }
};

// Checks 42 and 43 compare the age with the presence of species rows, 44 and 45 compare it with
// the label. The two pairs are independent: age 30 with label 0 and no species breaks one rule of
// each and gives both 43 and 45.
TEST_F(LayerValueChecksTest, BareLandAgainstSpeciesRowsAndLabel) {
  struct Case {
    const char* label;
    std::int32_t age;
    bool species;
    std::vector<Row> rows;
  };
  // A label is set with two characters and appears in the messages with three, so " 3" is expected
  // as " 3 ".
  const Case cases[] = {
      {" 0", 0, true, {Row{42, N, "V etáži \" 0 \" je věk roven 0 ale existují dřevinné řádky."}}},
      {" 0", 0, false, {}},
      {" 0", 30, true, {Row{45, N, "V etáži \" 0 \" je věk různý od 0 ale označení odpovídá holině."}}},
      {" 0",
       30,
       false,
       {Row{43, N, "V etáži \" 0 \" je věk různý od 0 ale neexistují dřevinné řádky."},
        Row{45, N, "V etáži \" 0 \" je věk různý od 0 ale označení odpovídá holině."}}},
      {" 3", 0, false, {Row{44, N, "V etáži \" 3 \" je věk roven 0 ale označení neodpovídá holině."}}},
      {"10", 0, false, {Row{44, N, "V etáži \"10 \" je věk roven 0 ale označení neodpovídá holině."}}},
      {" 3", 40, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.age));
    fresh();
    etaz->SetETAZ(c.label);
    etaz->SetVEK(c.age);
    // Leaves dr dangling until the next fresh(), so nothing may touch dr after this in the same
    // case.
    if (!c.species) etaz->DrevinaMN()->FreeAll();
    // The order of the rows is left open, but a missing, extra or repeated row fails the case.
    EXPECT_THAT(run({42, 43, 44, 45}), UnorderedElementsAreArray(c.rows));
  }
}

// Areas are rounded to two decimals before they are compared with the group's 2.0 ha. An area
// above the group is an error (50, 51, 52), and a thinning or cleaning area that is above zero but
// below the group is reported too (53, 54). Check 51 also takes thinning plus felling, and 52
// cleaning plus thinning.
TEST_F(LayerValueChecksTest, InterventionAreasAgainstTheGroupAtTwoDecimals) {
  struct Case {
    double to, tv, pro;
    std::vector<Row> rows;
  };
  const std::string v = "V etáži \" 3 \" ";
  // One excess can give several rows. Thinning of 2.3 breaks the limit alone, with the felling of
  // 0 added and with the cleaning of 0 added, hence two rows of 51 and one of 52. Felling and
  // cleaning are not added to each other, so the last case with 2.0 of each is accepted.
  const Case cases[] = {
      {0, 2.004, 0, {}},  // equal at two decimals
      {0,
       2.3,
       0,
       {Row{51, N, v + "je plocha těžby předmýtní 2,300 větší než plocha skupiny 2,000."},
        Row{51, N, v + "je plocha těžby předmýtní+obnovní 2,300 větší než plocha skupiny 2,000."},
        Row{52, N, v + "je plocha prořezávky + plocha těžby předmýtní 2,300 větší než plocha skupiny 2,000."}}},
      {0, 1.5, 0, {Row{53, N, v + "je plocha těžby předmýtní menší než plocha skupiny."}}},
      {0, 0.004, 0, {}},  // no thinning at two decimals
      {1.0,
       1.5,
       0,
       {Row{51, N, v + "je plocha těžby předmýtní+obnovní 2,500 větší než plocha skupiny 2,000."},
        Row{53, N, v + "je plocha těžby předmýtní menší než plocha skupiny."}}},
      {2.5,
       0,
       0,
       {Row{50, N, v + "je plocha těžby mýtní větší než plocha skupiny."},
        Row{51, N, v + "je plocha těžby předmýtní+obnovní 2,500 větší než plocha skupiny 2,000."}}},
      {0,
       0,
       2.25,
       {Row{52, N, v + "je plocha prořezávky větší než plocha skupiny."},
        Row{52, N, v + "je plocha prořezávky + plocha těžby předmýtní 2,250 větší než plocha skupiny 2,000."}}},
      {0, 0, 0.7, {Row{54, N, v + "je plocha prořezávky menší než plocha skupiny."}}},
      {2.0, 0, 2.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.to) + " " + std::to_string(c.tv) + " " + std::to_string(c.pro));
    fresh();
    etaz->SetTO_P(c.to);
    etaz->SetTV_P(c.tv);
    etaz->SetPRO_P(c.pro);
    EXPECT_THAT(run({50, 51, 52, 53, 54}), UnorderedElementsAreArray(c.rows));
  }
}

// The accepted kinds depend on the age and on whether anything is felled. Without felling, kind 2
// passes up to age 24 and is reported from 25, while kind 5 is reported at 60 and passes at 61.
// With felling at age 30, kind 3 passes and kind 2 gets a message of its own.
TEST_F(LayerValueChecksTest, AfforestationKindAgainstAgeAndFelling) {
  struct Case {
    std::int32_t age;
    double felled;
    const char* kind;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {20, 0, "2", nullptr},
      {24, 0, "2", nullptr},
      {25, 0, "2", "V etáži \" 3 \" je podivný druh zalesnění 2."},
      {30, 0, "2", "V etáži \" 3 \" je podivný druh zalesnění 2."},
      {61, 0, "5", nullptr},
      {60, 0, "5", "V etáži \" 3 \" je podivný druh zalesnění 5."},
      {40, 0, "1", "V etáži \" 3 \" je podivný druh zalesnění 1."},
      {0, 0, "1", nullptr},
      {0, 0, "4", nullptr},
      {0, 0, "3", "Na holině \" 3 \" nesmí být druh zalesnění 3."},
      {30, 0.5, "2", "V etáži \" 3 \" je těžba a druh zalesnění 2."},
      {30, 0.5, "3", nullptr},
      {30, 0.004, "3", "V etáži \" 3 \" je podivný druh zalesnění 3."},  // no felling at two decimals
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.age) + " " + c.kind);
    fresh();
    etaz->SetVEK(c.age);
    etaz->SetTO_P(c.felled);
    // Share and area have no influence here, because only check 48 is selected.
    zalesneni("BK", 100, 0.5, c.kind);
    std::vector<Row> expected;
    // A case gives at most one row, recorded at the stand group and not at the layer.
    if (c.message) expected.push_back(Row{48, N, c.message});
    EXPECT_THAT(run({48}), UnorderedElementsAreArray(expected));
  }
}

TEST_F(LayerValueChecksTest, AfforestationSharesAreasAndSpecies) {
  const std::string v = "V etáži \" 3 \" ";
  // Shares of 60 and 30; the felled area is not the afforested one.
  zalesneni("BK", 60, 0.3);
  // The shares add up to 90, which gives 47, and the areas to 0.5 ha against 0.6 ha felled, which
  // gives 49. Check 46 stays silent because the age of 40 is not bare land.
  zalesneni("DB", 30, 0.2);
  etaz->SetTO_P(0.6);
  EXPECT_THAT(run({46, 47, 49, 100}),
              UnorderedElementsAreArray({Row{47, N, v + "není součet procenta zalesnění roven 100."},
                                         Row{49, N, v + "není plocha zalesnění rovna ploše těžby."}}));

  // No rows: no share to sum and nothing felled.
  fresh();
  EXPECT_THAT(run({46, 47, 49, 100}), IsEmpty());

  // Bare land of 0.5 ha afforested on 0.3 ha, a species three times: one 100 row.
  fresh();
  etaz->SetVEK(0);
  etaz->SetETAZ_PP(0.5);
  // The shares add up to 100, so 47 stays silent, while the areas add up to 0.3 ha against 0.5 ha.
  // Nothing is felled, and 49 does not report the afforested area in that case.
  zalesneni("SM", 40, 0.1);
  zalesneni("SM", 30, 0.1);
  zalesneni("SM", 30, 0.1);
  EXPECT_THAT(run({46, 47, 49, 100}),
              UnorderedElementsAreArray({Row{46, N, v + "je plocha zalesnění různá od plochy holiny."},
                                         Row{100, N, "V zalesnění se opakuje dřevina."}}));

  // Equal at two decimals.
  fresh();
  etaz->SetVEK(0);
  // Both 0.504 and the felled 0.496 round to 0.50, the afforested area, so neither 46 nor 49 has a
  // difference to report.
  etaz->SetETAZ_PP(0.504);
  etaz->SetTO_P(0.496);
  zalesneni("SM", 100, 0.5);
  EXPECT_THAT(run({46, 47, 49, 100}), IsEmpty());
}

// An urgency calls for a count and an area of the intervention. More than one pass needs urgency
// 1, and so does a cleaning planned together with a thinning. Cleaning on bare land is reported
// whatever its urgency.
TEST_F(LayerValueChecksTest, UrgencyCountAndAreaOfThinningAndCleaning) {
  struct Case {
    const char *tvNal, *tvPoc;
    double tvP;
    const char *proNal, *proPoc;
    double proP;
    std::int32_t age;
    std::vector<std::string> messages;
  };
  // In the first case count and area are both 0 and only the count is reported. The area is tested
  // after rounding, so 0.004 counts as 0.
  const Case cases[] = {
      {"1", "0", 0, "", "0", 0, 40, {"Naléhavost těžby výchovné je \"1\" a pocet zásahů je \"0\"."}},
      {"2", "1", 0.004, "", "0", 0, 40, {"Naléhavost těžby výchovné je \"2\" a plocha zásahu je 0."}},
      {"", "0", 0, "3", "0", 0, 40, {"Naléhavost prořezávky je \"3\" a pocet zásahů je \"0\"."}},
      {"", "0", 0, "1", "1", 0, 40, {"Naléhavost prořezávky je \"1\" a plocha zásahu je 0."}},
      {"", "0", 0, "2", "2", 0.5, 40, {"Násobná prořezávka musí mít naléhavost 1"}},
      {"2", "2", 0.5, "", "0", 0, 40, {"Násobná probírka musí mít naléhavost 1"}},
      {"1", "2", 0.5, "2", "1", 0.5, 40, {"Navržena proř. i TV. Proř. musí mít naléhavost 1"}},
      {"1", "1", 0.5, "1", "1", 0.5, 40, {}},
      {"", "0", 0, "1", "1", 0.5, 0, {"Prořezávka na holině"}},
      {"1", "2", 0.5, "1", "3", 0.5, 40, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tvNal) + c.tvPoc + "/" + c.proNal + c.proPoc);
    fresh();
    set(etaz, "TV_NAL", c.tvNal);
    set(etaz, "TV_POC", c.tvPoc);
    set(etaz, "PRO_NAL", c.proNal);
    set(etaz, "PRO_POC", c.proPoc);
    etaz->SetTV_P(c.tvP);
    etaz->SetPRO_P(c.proP);
    etaz->SetVEK(c.age);
    std::vector<std::string> got;
    for (const Row& r : run({62, 63, 64, 67})) {
      // Only the layer and the text are compared, not the check number, so a message that moved
      // between 62, 63, 64 and 67 would still pass.
      EXPECT_EQ(std::get<1>(r), " 3 ");  // recorded at the layer
      got.push_back(std::get<2>(r));
    }
    EXPECT_THAT(got, UnorderedElementsAreArray(c.messages));
  }
}

TEST_F(LayerValueChecksTest, SpeciesSharesAddUpTo100OrNothing) {
  EXPECT_THAT(run({58}), IsEmpty());
  // The shares become 60 + 35 = 95. The sum is reported once for the layer, not once for each
  // species row.
  dr->SetZAST(60);
  TDrevina* bk = add<TDrevina>(etaz->DrevinaMN(), "BK");
  bk->SetDR_ZKR("BK");
  bk->SetZAST(35);
  EXPECT_THAT(run({58}), ElementsAre(Row{58, " 3 ", "V etáži \" 3 \" není součet zastoupení dřevin roven 100."}));
}

// The coefficient is height / diameter x 100 and has to lie strictly between 50 and 200: 10/20
// gives 50 and 40/20 gives 200, both reported, while 51 and 199 pass. A diameter of 0 gives no
// coefficient and no row.
TEST_F(LayerValueChecksTest, SlendernessAtTheBoundsIsReported) {
  struct Case {
    const char *height, *diameter;
    bool reported;
  };
  for (const Case& c : {Case{"10", "20", true}, Case{"40", "20", true}, Case{"51", "100", false},
                        Case{"199", "100", false}, Case{"5", "0", false}, Case{"3", "10", true}}) {
    SCOPED_TRACE(std::string(c.height) + "/" + c.diameter);
    fresh();
    set(dr, "VYSKA", c.height);
    set(dr, "TLOUSTKA", c.diameter);
    std::vector<Row> expected;
    if (c.reported) expected.push_back(Row{110, " 3 ", "U \"SM\" je podivný štíhlostní koeficient."});
    EXPECT_THAT(run({110}), UnorderedElementsAreArray(expected));
  }
}

TEST_F(LayerValueChecksTest, VolumesAgainstTheStockAndTheSiteIndex) {
  dr->SetDR_TV(600);
  // Equal to the stock of 500, so 66 stays silent; only a larger volume is reported. The two
  // volumes are not added up: 600 + 500 exceeds the stock but brings no row of its own.
  dr->SetDR_TO(500);
  dr->SetBON_A(31);
  EXPECT_THAT(run({65, 66, 109}), UnorderedElementsAreArray({
                                      Row{65, " 3 ", "U \"SM je objem TV  \"600\" a zásoba je \"500\"."},
                                      Row{109, " 3 ", "U \"SM je chybně bonita  \""},
                                  }));
  // The bounds the other way round: felling is one above the stock and thinning equals it. The
  // site index is back at 30, which 109 accepts.
  fresh();
  dr->SetDR_TO(501);
  dr->SetDR_TV(500);
  EXPECT_THAT(run({65, 66, 109}), ElementsAre(Row{66, " 3 ", "U \"SM je objem TO  \"501\" a zásoba je \"500\"."}));
}

// The percentage from PodilTezeneZasoby is reported below 90 and above 125, and both bounds
// themselves pass. Because it is rounded first, 376 / 1.5 / 200 = 125.33 % still passes as 125,
// while 377 gives 125.67 % and is reported as 126.
TEST_F(LayerValueChecksTest, TheFelledVolumePerHectareAgainstTheStock) {
  const std::string u = "U dreviny SM ";
  const std::string less = u + "je těžená zásoba po hektaru menší než 90% zasoby po hekteru ve skupině.";
  const std::string more = u + "je těžená zásoba po hektaru větší než 125% zasoby po hektaru ve skupině.";
  struct Case {
    double group, felled;
    std::int32_t drTo, stockHa, stock;
    std::vector<std::string> messages;
  };
  // Felling the whole group must take the whole stock, and that rule applies besides the
  // percentage: 500 / 3.0 / 200 is 83 %, so the case gives two messages. A stock of 0 per hectare
  // would be a division by zero, so it has a message of its own, given only when some volume is
  // felled.
  const Case cases[] = {
      {3.0, 1.5, 250, 200, 600, {less}},  // p = 83
      {3.0, 1.5, 270, 200, 600, {}},      // p = 90
      {3.0, 1.5, 376, 200, 600, {}},      // p = 125
      {3.0, 1.5, 377, 200, 600, {more}},  // p = 126
      {2.0, 1.0, 179, 200, 600, {}},      // 89.5 rounds to 90 before the comparison
      {2.0, 1.0, 177, 200, 600, {less}},  // 88.5 -> 88
      {2.0, 1.0, 252, 200, 600, {more}},  // 126
      {3.0,
       3.0,
       500,
       200,
       600,
       {u + "jsou kubíky T0=500 různé od celé zásoby=600 i když je těžená celá plocha skupiny.", less}},
      {3.0, 3.0, 600, 200, 600, {}},
      {3.0, 1.0, 10, 0, 600, {u + "jsou kubíky T0=10 různé ale zásoba na 1ha =0"}},
      {3.0, 1.0, 0, 0, 600, {}},
      {3.0, 0.0004, 10, 200, 600, {}},  // nothing felled at three decimals
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.felled) + " " + std::to_string(c.drTo));
    fresh();
    // ETAZ_PP keeps the 2.0 from fresh(), so in the cases with a group of 3.0 the layer area and
    // the group area differ.
    psk->SetPSK_P(c.group);
    etaz->SetTO_P(c.felled);
    dr->SetDR_TO(c.drTo);
    dr->SetDR_ZAS_HA(c.stockHa);
    dr->SetDR_ZAS_CEL(c.stock);
    std::vector<std::string> got;
    for (const Row& r : run({113})) got.push_back(std::get<2>(r));
    EXPECT_THAT(got, UnorderedElementsAreArray(c.messages));
  }
}

// Rounding halves up would give 89 for 88.5 and 91 for 90.5. The even rule matters at the limit of
// check 113, where 89.5 becomes 90 and is accepted. The results are whole numbers, so comparing
// doubles exactly is fine.
TEST(FelledShare, HalvesGoToTheEvenPercent) {
  EXPECT_EQ(PodilTezeneZasoby(250, 1.5, 200), 83);
  EXPECT_EQ(PodilTezeneZasoby(177, 1.0, 200), 88);  // 88.5
  EXPECT_EQ(PodilTezeneZasoby(179, 1.0, 200), 90);  // 89.5
  EXPECT_EQ(PodilTezeneZasoby(181, 2.0, 100), 90);  // 90.5
}

}  // namespace
}  // namespace lhp::checker
