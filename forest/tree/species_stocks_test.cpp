// Tests of the mean-tree volume, the stocks of species rows and layers, their entry methods and the recomputation of stocks and shares.
#include "forest/tree/species_stocks.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "forest/base/forest_rounding.h"
#include "forest/growth/growth_regressions.h"
#include "forest/tree/stand_fixture_test.h"

namespace lhp {
namespace {

using forest_test::StandFixture;

// Both ends of the code ranges are pinned, with the neighbours just outside them. The gaps at 19,
// 49, 73 and 83 fall to group 11, while group 5 is reached from three separate ranges (40-48,
// 60-62, 70-72) and group 6 from two (50 and 74-82).
TEST(MeanTreeVolume, VolumeGroupsByNumericCode) {
  struct Case {
    int code, group;
  };
  for (const Case& c : {Case{1, 1}, Case{9, 1}, Case{10, 2}, Case{18, 2}, Case{19, 11}, Case{20, 3}, Case{29, 3},
                        Case{30, 4}, Case{39, 4}, Case{40, 5}, Case{48, 5}, Case{49, 11}, Case{50, 6}, Case{51, 7},
                        Case{52, 8}, Case{59, 8}, Case{60, 5}, Case{62, 5}, Case{63, 9}, Case{64, 10}, Case{65, 10},
                        Case{66, 11}, Case{69, 11}, Case{70, 5}, Case{72, 5}, Case{73, 11}, Case{74, 6}, Case{82, 6},
                        Case{83, 11}, Case{0, 11}, Case{-1, 11}}) {
    EXPECT_EQ(SkupinaObjemuDreviny(c.code), c.group) << c.code;
  }
}

TEST_F(StandFixture, MeanTreeVolumeByTheSpeciesCodeList) {
  addCodeLists();
  TDrevina* d = add("SM", 100);
  struct Case {
    const char* species;
    int h, d;
    // Expected volume in m³ rounded to two decimals, as HMOT gives it: 0.8359 becomes 0.84.
    // HmotaStromuDleSkupiny itself does not round, which is why the call without a list is
    // compared with 1.2516354.
    double hmot;
  };
  // By hand: SM 0.8359, BK 1.4556, DB 0.9788, BO 0.5176, group 11 1.2516;
  // a spruce of 10 m and 80 cm leaves the formula (-0.44) and has none.
  for (const Case& c : {Case{"SM", 25, 30, 0.84}, Case{"BK", 28, 36, 1.46}, Case{"DB", 24, 32, 0.98},
                        Case{"BO", 22, 26, 0.52}, Case{"XY", 25, 30, 1.25}, Case{"SM", 25, 6, 0},
                        Case{"SM", 6, 30, 0}, Case{"SM", 10, 80, 0}}) {
    SCOPED_TRACE(std::string(c.species) + " " + std::to_string(c.h) + "/" + std::to_string(c.d));
    // Species, height and diameter are replaced on the same row and no recomputation is called, so
    // HMOT must follow its inputs by itself.
    d->SetDR_ZKR(c.species);
    set(d, "VYSKA", std::to_string(c.h));
    set(d, "TLOUSTKA", std::to_string(c.d));
    EXPECT_DOUBLE_EQ(d->HMOT(), c.hmot);
  }
  // Without a code list every species takes group 11.
  EXPECT_NEAR(HmotaStromuDleSkupiny(nullptr, "SM", 25, 30), 1.2516354, 1e-7);
}

TEST_F(StandFixture, SlendernessAndValuesFromTheGrowthTables) {
  TDrevina* d = add("SM", 40);
  set(d, "VYSKA", "25");
  set(d, "TLOUSTKA", "30");
  // Stocking is held in tenths, so 8 enters the products below as 0.8, beside the share of 40 % as
  // 0.4.
  layer->SetZAKM(8);
  const RustoveHodnoty t = HodnotyZRustovychTabulek("SM", 25, 30);
  // Stops the test when the growth tables give no usable stock; with zeros the comparisons below
  // would hold without proving anything.
  ASSERT_GT(t.T, 100);
  EXPECT_DOUBLE_EQ(d->StihlKoef(), 25.0 / 30);
  EXPECT_DOUBLE_EQ(d->HMOT_vratTab(), t.V);
  EXPECT_EQ(d->VypoctenaTabulkovaZasoba(), RoundHalfEvenInt(t.T));
  EXPECT_EQ(get(d, "VypoctenaDR_ZAS_HAzTabulek"), std::to_string(RoundHalfEvenInt(0.8 * 0.4 * t.T)));
  // The total is rounded once, from the unrounded product. Doubling the already rounded hectare
  // stock could differ by one.
  EXPECT_EQ(get(d, "VypoctenaDR_ZAS_CELzTabulek"), std::to_string(RoundHalfEvenInt(2.0 * 0.8 * 0.4 * t.T)));
  // From here the stored tabular stock is the source instead of the growth tables, so the expected
  // 224 does not depend on height and diameter.
  d->SetZAS_TAB_HA(350);
  EXPECT_EQ(get(d, "DR_ZAS_CELzeZASTaZAKM"), "224");  // 350 · 0.4 · 0.8 · 2
  set(d, "TLOUSTKA", "0");
  // A zero diameter gives the coefficient 1 instead of a division by zero.
  EXPECT_DOUBLE_EQ(d->StihlKoef(), 1);
}

// Writes a value under one property name and reads it under another. The order matters: the values
// written in the first half are the starting values of the unchanged-value cases in the second.
TEST_F(StandFixture, StockNamesShareTheirFields) {
  TDrevina* d = add("SM", 40);
  set(d, "DR_ZAS_TAB", "310");
  EXPECT_EQ(get(d, "ZAS_TAB_HA"), "310");
  set(d, "DR_ZAS_CEL_TAX", "520");
  EXPECT_EQ(get(d, "DR_ZAS_CEL"), "520");
  set(d, "POCET_KMENU_TAX", "700");
  EXPECT_EQ(get(d, "POCET_KMENUed"), "700");
  set(d, "VYCETNI_ZAKLADNA_TAX", "21.5");
  EXPECT_DOUBLE_EQ(d->VYCETNI_ZAKLADNA(), 21.5);
  // Writing through these names leaves the row unmarked, unlike the names ending in "ed" tested
  // next.
  EXPECT_FALSE(d->BylEditovan());

  // The edited-value setters mark the row only when the value changes.
  for (const auto& [property, same, other] :
       {std::tuple{"DR_ZAS_TABed", "310", "311"}, std::tuple{"DR_ZAS_HAed", "0", "5"},
        std::tuple{"DR_ZAS_CELed", "520", "521"}, std::tuple{"POCET_KMENUed", "700", "701"},
        std::tuple{"VYCETNI_ZAKLADNAed", "21.5", "22"}}) {
    SCOPED_TRACE(property);
    // The mark is cleared for each property, because the changed value of the previous one has
    // left it set.
    d->SetBylEditovan(false);
    set(d, property, same);
    EXPECT_FALSE(d->BylEditovan());
    set(d, property, other);
    EXPECT_TRUE(d->BylEditovan());
    EXPECT_EQ(get(d, property), other);
  }
}

// The method has two sources: the digit in ZPZADZAS while the row has no field-state list, and the
// marks once it has one. The digits run 0 dleZast, 1 dleVsHA, 2 dleVsCel, 3 DleKmenu, 4 DleKrZak,
// 5 dleZastVolne; they are not the numbering of the layer's M_Z_ZASOBY.
TEST_F(StandFixture, EntryMethodFromMarksOrFromTheStoredDigit) {
  TDrevina* d = add("SM", 40);
  struct Case {
    const char* stored;
    TZpZadZas method;
  };
  // Empty or non-numeric text counts as 0 and a leading blank is accepted, but a number above 5
  // gives dleNevim, not the default method.
  for (const Case& c : {Case{"0", TZpZadZas::dleZast}, Case{"", TZpZadZas::dleZast}, Case{"3", TZpZadZas::DleKmenu},
                        Case{" 5", TZpZadZas::dleZastVolne}, Case{"6", TZpZadZas::dleNevim},
                        Case{"12", TZpZadZas::dleNevim}, Case{"x", TZpZadZas::dleZast}}) {
    set(d, "ZPZADZAS", c.stored);
    EXPECT_EQ(d->ZpZadZasT(), c.method) << c.stored;
  }
  set(d, "ZpZadZasT", "DleKrZak");
  // Setting the method by name writes its digit back to ZPZADZAS.
  EXPECT_EQ(d->ZPZADZAS(), "4");

  // With a field-state list the marks decide, ZPZADZAS no longer counts.
  mark(d, {});
  // An empty list is still a list: with nothing marked the method is unknown, although ZPZADZAS
  // holds 4 from the step above.
  EXPECT_EQ(d->ZpZadZasT(), TZpZadZas::dleNevim);
  mark(d, {{"ZAST", clAqua}});
  EXPECT_EQ(get(d, "ZpZadZasT"), "dleZast");
  mark(d, {{"DR_ZAS_HA", clAqua}});
  EXPECT_EQ(d->ZpZadZasT(), TZpZadZas::dleVsHA);
  mark(d, {{"DR_ZAS_CEL", clAqua}});
  EXPECT_EQ(d->ZpZadZasT(), TZpZadZas::dleVsCel);
  mark(d, {{"POCET_KMENU", clAqua}});
  EXPECT_EQ(d->ZpZadZasT(), TZpZadZas::DleKmenu);
  mark(d, {{"VYCETNI_ZAKLADNA", clAqua}});
  EXPECT_EQ(d->ZpZadZasT(), TZpZadZas::DleKrZak);
  // The two queries look at separate groups of values: a marked basal area counts for the stocks
  // and not for the thinnings, which need a mark such as the one on DR_TV.
  EXPECT_TRUE(d->MamodrouBarvuVZasobach());
  EXPECT_FALSE(d->MamodrouBarvuVProbirkach());
  mark(d, {{"DR_TV", clAqua}});
  EXPECT_TRUE(d->MamodrouBarvuVProbirkach());

  // A stock per hectare typed in clears the marks of the other measured values.
  set(d, "DR_ZAS_HA_TAX", "240");
  EXPECT_EQ(d->DR_ZAS_HA(), 240);
  EXPECT_EQ(d->ZpZadZasT(), TZpZadZas::dleVsHA);
  // Code 0 means no mark. A mark left on one of these values would compete with the hectare stock
  // when the method is read from the marks.
  for (const char* p : {"ZAST", "DR_ZAS_CEL", "POCET_KMENU", "VYCETNI_ZAKLADNA"})
    EXPECT_EQ(KodZBarvy(BarvaProperty(d, p)), 0) << p;
}

// The control stocks are derived from whichever value the stored digit names as the source, and
// fall back to the growth tables, with a message, when that cannot be done.
TEST_F(StandFixture, ControlStocksByTheStoredMethod) {
  TDrevina* d = add("SM", 40);
  set(d, "VYSKA", "25");
  set(d, "TLOUSTKA", "30");
  d->SetDR_ZAS_HA(250);
  // 250 per hectare on 2 ha would make 500, so a stored total of 301 shows which value was used.
  // It also tests the rounding: 301 / 2 = 150.5 goes to the even 150.
  d->SetDR_ZAS_CEL(301);
  const std::int32_t tabHa = d->VypoctenaDR_ZAS_HAzTabulek(), tabCel = d->VypoctenaDR_ZAS_CELzTabulek();
  ASSERT_GT(tabHa, 0);
  const std::string where = d->CeleOznaceni();
  const std::string badHa = where + "Chybný zp.zad.zas.-Počítám DR_ZAS_HA z tabulek.";
  const std::string badCel = where + "Chybný zp.zad.zas.-Počítám DR_ZAS_CEL z tabulek.";
  struct Case {
    const char* stored;
    double area;
    std::int32_t ha, cel;
    std::vector<std::string> reported;
  };
  // Digits 1 and 4 start from the hectare stock, 2 and 3 from the total. On zero area the hectare
  // stock cannot be divided out, so it comes from the tables. " 1" is refused here, although
  // ZpZadZasT accepts a leading blank.
  for (const Case& c : {Case{"0", 2, tabHa, tabCel, {}}, Case{"  ", 2, tabHa, tabCel, {}},
                        Case{"1", 2, 250, 500, {}}, Case{"4", 2, 250, 500, {}}, Case{"6", 2, 250, tabCel, {badCel}},
                        Case{"2", 2, 150, 301, {}}, Case{"3", 2, 150, 301, {}}, Case{"2", 0, tabHa, 301, {badHa}},
                        Case{"5", 2, tabHa, tabCel, {badHa, badCel}}, Case{" 1", 2, tabHa, tabCel, {badHa, badCel}}}) {
    SCOPED_TRACE(std::string("\"") + c.stored + "\" on " + std::to_string(c.area));
    set(d, "ZPZADZAS", c.stored);
    group->SetPlocha(c.area);
    // Reading the properties below is what sends the messages, so the list is emptied first. The
    // hectare stock is read before the total, which gives the order of the expected texts.
    messages.list.texts.clear();
    EXPECT_EQ(get(d, "KontrolniDR_ZAS_HA"), std::to_string(c.ha));
    EXPECT_EQ(get(d, "KontrolniDR_ZAS_CEL"), std::to_string(c.cel));
    EXPECT_EQ(messages.texts(), c.reported);
  }
}

// The method picks one source value and the other three are derived from it. The expected values
// are built from the same growth tables, so they follow the tables if those change.
TEST_F(StandFixture, RowRecomputationByEachEntryMethod) {
  addCodeLists();
  const RustoveHodnoty t = HodnotyZRustovychTabulek("SM", 25, 30);
  const double b = VycetniZakladnaZTabulek("SM", 25, 30);
  const std::int32_t tab = RoundHalfEvenInt(t.T);
  // Stems come from the total stock divided by the tabular tree volume, not by HMOT. Method 3 goes
  // the other way with HMOT, 0.84 · 600 = 504, so its stem count is kept and not derived back.
  auto stems = [&t](double cel) { return RoundHalfEvenInt(cel / t.V); };
  // The tabular basal area is scaled by the ratio of the row's hectare stock to the rounded
  // tabular stock, then rounded to a whole number.
  auto basal = [&](double ha) { return static_cast<double>(RoundHalfEvenInt(ha / tab * b)); };
  struct Expected {
    std::int32_t ha, cel, stems;
    double basal;
  };
  struct Case {
    const char* stored;
    Expected e;
  };
  const std::int32_t haKrZak = RoundHalfEvenInt(20 / b * tab);
  // The total is taken from the unrounded hectare stock, so it need not be exactly twice the
  // rounded one.
  const std::int32_t haShare = RoundHalfEvenInt(0.4 * t.T), celShare = RoundHalfEvenInt(2 * (0.4 * t.T));
  const Case cases[] = {
      {"1", {250, 500, stems(500), basal(250)}},
      {"2", {150, 300, stems(300), basal(150)}},
      {"3", {252, 504, 600, basal(252)}},  // 0.84 · 600 stems
      {"4", {haKrZak, 2 * haKrZak, stems(2 * haKrZak), 20}},
      {"0", {haShare, celShare, stems(celShare), static_cast<double>(RoundHalfEvenInt(b * 0.4))}},
      {"5", {haShare, celShare, stems(celShare), static_cast<double>(RoundHalfEvenInt(b * 0.4))}},
      {"6", {250, 300, 600, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // A new row for each method, so that a value computed by the previous one cannot satisfy the
    // checks.
    layer->DrevinaMN()->FreeAll();
    TDrevina* d = add("SM", 40, c.stored);
    set(d, "VYSKA", "25");
    set(d, "TLOUSTKA", "30");
    // The four stored values contradict one another (250 per hectare is not 300 on 2 ha), so the
    // result shows which of them was the source.
    d->SetDR_ZAS_HA(250);
    d->SetDR_ZAS_CEL(300);
    d->SetPOCET_KMENU(600);
    d->SetVYCETNI_ZAKLADNA(20);
    PrepocetZasobDreviny(*d);
    // The tabular stock is filled in for each method tested, including 6, which leaves the other
    // four values as they were.
    EXPECT_EQ(d->ZAS_TAB_HA(), tab);
    EXPECT_EQ(d->DR_ZAS_HA(), c.e.ha);
    EXPECT_EQ(d->DR_ZAS_CEL(), c.e.cel);
    EXPECT_EQ(d->POCET_KMENU(), c.e.stems);
    EXPECT_DOUBLE_EQ(d->VYCETNI_ZAKLADNA(), c.e.basal);
    EXPECT_TRUE(d->BylEditovan());
    // A second run finds every value in place and edits nothing.
    d->SetBylEditovan(false);
    PrepocetZasobDreviny(*d);
    EXPECT_FALSE(d->BylEditovan());
  }

  // On a group of (almost) no area only the total follows the stems.
  layer->DrevinaMN()->FreeAll();
  TDrevina* d = add("SM", 40, "3");
  set(d, "VYSKA", "25");
  set(d, "TLOUSTKA", "30");
  d->SetDR_ZAS_HA(250);
  d->SetPOCET_KMENU(600);
  // Dividing by this area would turn 504 m³ into 504,000,000 per hectare, so the hectare stock
  // keeps its 250.
  group->SetPlocha(0.000001);
  PrepocetZasobDreviny(*d);
  EXPECT_EQ(d->DR_ZAS_CEL(), 504);
  EXPECT_EQ(d->DR_ZAS_HA(), 250);
}

// Each row's total divided by its tabular hectare stock gives the area it would fill at full
// stocking. Those areas, compared with the group's area, give the stocking, and compared with each
// other, the shares.
TEST_F(StandFixture, LayerStocksGiveStockingAndShares) {
  TDrevina* sm = add("SM", 50);
  TDrevina* bk = add("BK", 50);
  sm->SetDR_ZAS_HA(250);
  sm->SetZAS_TAB_HA(400);
  bk->SetDR_ZAS_HA(100);
  bk->SetZAS_TAB_HA(300);
  layer->SetZAKM(7);

  // Below the limit of 0.001 ha nothing may be written, not even totals that could be computed.
  group->SetPlocha(0.0005);
  PrepocetZasobEtaze(*layer);
  EXPECT_EQ(sm->DR_ZAS_CEL(), 0);
  EXPECT_FALSE(sm->BylEditovan());

  group->SetPlocha(2.0);
  PrepocetZasobEtaze(*layer);
  EXPECT_EQ(sm->DR_ZAS_CEL(), 500);
  EXPECT_EQ(bk->DR_ZAS_CEL(), 200);
  EXPECT_EQ(layer->ZAKM(), 10);  // (1.25 + 0.667) / 2 · 10 = 9.58
  // The entered 50 : 50 gives way to the measured stocks: 1.25 / 1.917 = 65.2 %, and 34.8 % for
  // the other row.
  EXPECT_EQ(sm->ZAST(), 65);
  EXPECT_EQ(bk->ZAST(), 35);
  EXPECT_TRUE(sm->BylEditovan());
  EXPECT_TRUE(bk->BylEditovan());
  EXPECT_EQ(get(layer, "Etaz_ZAS_CELK"), "700");
  EXPECT_EQ(get(layer, "Etaz_ZAS_HA"), "350");
  EXPECT_EQ(get(layer, "ZastoupeniDrevin"), "100");
  // The thinnings and fellings followed.
  EXPECT_EQ(sm->ZpZadTV(), "1");
}

TEST_F(StandFixture, RowWithTheLargestShareTakesTheRounding) {
  for (const char* s : {"SM", "BK", "JD"}) {
    // The shares start at 0, so the result comes from the stocks alone: equal areas round to 33
    // each and leave 1 over.
    TDrevina* d = add(s, 0);
    d->SetDR_ZAS_HA(100);
    d->SetZAS_TAB_HA(300);
  }
  PrepocetZasobEtaze(*layer);
  // 33.3 each: the first of the equal largest shares takes the rest.
  EXPECT_EQ(layer->DrevinaPodlePoradi(0)->ZAST(), 34);
  EXPECT_EQ(layer->DrevinaPodlePoradi(1)->ZAST(), 33);
  EXPECT_EQ(layer->DrevinaPodlePoradi(2)->ZAST(), 33);
}

// Without any stock neither stocking nor shares can be derived, so both stay as entered. The
// rounding step still runs: 60 + 30 lacks 10, which goes to the larger share.
TEST_F(StandFixture, MeasuredLayerWithoutStockKeepsItsStockingButRoundsItsShares) {
  TDrevina* a = add("SM", 60);
  TDrevina* b = add("BK", 30);
  layer->SetZAKM(7);
  PrepocetZasobEtaze(*layer);
  EXPECT_EQ(layer->ZAKM(), 7);
  EXPECT_EQ(a->ZAST(), 70);
  EXPECT_EQ(b->ZAST(), 30);
}

TEST_F(StandFixture, MixedLayerKeepsTheSharesGivenAndRoundsOnAShareRow) {
  addCodeLists();
  // Layer method 4 lets the rows keep their own methods, which is what makes a mixed layer
  // possible.
  layer->SetM_Z_ZASOBY(4);
  TDrevina* measured = add("BK", 30, "1");
  // 150 per hectare on 2 ha is 300, and with a tabular stock of 300 this row fills exactly 1 ha,
  // the 1.0 in R.
  measured->SetDR_ZAS_HA(150);
  measured->SetZAS_TAB_HA(300);
  TDrevina* byShare = add("SM", 60, "0");
  set(byShare, "VYSKA", "25");
  set(byShare, "TLOUSTKA", "30");
  byShare->SetZAS_TAB_HA(byShare->VypoctenaTabulkovaZasoba());
  ASSERT_EQ(ZpusobZadaniZasobEtaze(*layer), 2);
  // R = 300 / 300 + the share row's stock / its tabular stock (about 1.2 ha at 60 %).
  const double r = 1.0 + byShare->VypoctenaDR_ZAS_CELzTabulek() / static_cast<double>(byShare->ZAS_TAB_HA());

  PrepocetZasobEtaze(*layer);
  // With R about 2.2 the measured row gets about 45 %. The remainder goes to the share row,
  // because rounding prefers a row without a measured stock.
  EXPECT_EQ(measured->ZAST(), RoundHalfEvenInt(1.0 / r * 100));
  EXPECT_EQ(measured->ZAST() + byShare->ZAST(), 100);
  // The right side is computed after the run, from the new share and not the entered 60, so the
  // stock of a share row must match its final share.
  EXPECT_EQ(byShare->DR_ZAS_CEL(), byShare->VypoctenaDR_ZAS_CELzTabulek());
  EXPECT_EQ(layer->ZAKM(), 10);  // a mixed layer keeps its stocking
  EXPECT_EQ(measured->ZPZADZAS(), "1");

  // A layer method other than 4 gives every row the layer's method.
  layer->SetM_Z_ZASOBY(2);
  set(byShare, "ZPZADZAS", "0");
  PrepocetZasobEtaze(*layer);
  // Layer code 2 is dleVsHA, which the row stores as digit 1.
  EXPECT_EQ(byShare->ZPZADZAS(), "1");
  EXPECT_EQ(ZpusobZadaniZasobEtaze(*layer), 1);

  // A method code the rows cannot take changes none of them.
  layer->SetM_Z_ZASOBY(0);
  set(byShare, "ZPZADZAS", "0");
  PrepocetZasobEtaze(*layer);
  EXPECT_EQ(byShare->ZPZADZAS(), "0");
  EXPECT_EQ(measured->ZPZADZAS(), "1");
}

// A row declared as measured but carrying no stock leaves nothing to divide by, so the layer
// reports it, once and not per row.
TEST_F(StandFixture, MeasuredRowsWithoutStockAreReported) {
  layer->SetM_Z_ZASOBY(4);
  TDrevina* measured = add("BK", 30, "1");
  add("SM", 70, "0");
  PrepocetZasobEtaze(*layer);
  ASSERT_EQ(messages.texts().size(), 1u);
  EXPECT_EQ(messages.texts()[0],
            "V etáži " + measured->CeleOznaceni() + " je zpusob zjištění zasob různý od 0, ale SumaZasoby =0");
}

TEST_F(StandFixture, LayerMethodSummaryAndRoundingRow) {
  EXPECT_EQ(ZpusobZadaniZasobEtaze(*layer), 0);
  EXPECT_EQ(DrevinaProZaokrouhleni(*layer), nullptr);
  // The largest share belongs to a measured row, so it is passed over as long as a row entered by
  // share exists.
  TDrevina* a = add("SM", 50, "1");
  TDrevina* b = add("BK", 30, "0");
  TDrevina* c = add("JD", 30, "0");
  EXPECT_EQ(ZpusobZadaniZasobEtaze(*layer), 2);
  EXPECT_EQ(DrevinaProZaokrouhleni(*layer), b);  // the first of the largest dleZast
  // A share of 10 wins over 50 and 30 here, since the method is compared before the share.
  TDrevina* d = add("DB", 10, "5");
  EXPECT_EQ(DrevinaProZaokrouhleni(*layer), d);  // dleZastVolne first
  for (TDrevina* r : {b, c, d}) set(r, "ZPZADZAS", "2");
  EXPECT_EQ(ZpusobZadaniZasobEtaze(*layer), 1);
  EXPECT_EQ(DrevinaProZaokrouhleni(*layer), a);
  for (TDrevina* r : {a, b, c, d}) set(r, "ZPZADZAS", "0");
  EXPECT_EQ(ZpusobZadaniZasobEtaze(*layer), 0);

  struct Case {
    int code;
    const char* method;
  };
  for (const Case& k : {Case{1, "dleVsCel"}, Case{2, "dleVsHA"}, Case{3, "DleKrZak"}, Case{4, "dleZast"},
                        Case{5, "DleKmenu"}, Case{6, "dleVsHA"}}) {
    layer->SetM_Z_ZASOBY(k.code);
    EXPECT_TRUE(NastavZpusobZadaniZasobEtaze(*layer));
    EXPECT_EQ(get(c, "ZpZadZasT"), k.method) << k.code;
  }
  // An unknown code leaves the rows with the method set by code 6, the last one of the loop.
  layer->SetM_Z_ZASOBY(7);
  EXPECT_FALSE(NastavZpusobZadaniZasobEtaze(*layer));
  EXPECT_EQ(get(c, "ZpZadZasT"), "dleVsHA");
}

class SharesTest : public StandFixture {
 protected:
  // Three rows of equal stocks by share.
  void threeRows(int a, int b, int c) {
    for (auto [s, share] : {std::pair{"SM", a}, std::pair{"BK", b}, std::pair{"JD", c}}) {
      TDrevina* d = add(s, share, "0");
      // Total and tabular stock are equal, so each row fills 1 ha and the computed shares are a
      // third each, whatever was entered.
      d->SetDR_ZAS_CEL(100);
      d->SetZAS_TAB_HA(100);
    }
  }
  TDrevina* row(int i) { return layer->DrevinaPodlePoradi(i); }
  std::vector<int> shares() { return {row(0)->ZAST(), row(1)->ZAST(), row(2)->ZAST()}; }
};

TEST_F(SharesTest, SharesFromStocksRoundWithoutAQuestion) {
  // BK enters with the largest share, yet SM takes the rounding: the rounding row is picked from
  // the new shares, which are equal at 33.
  threeRows(34, 40, 33);
  PrepocetZastoupeni(*layer);
  EXPECT_EQ(shares(), (std::vector<int>{34, 33, 33}));
  EXPECT_TRUE(questions.script.asked.empty());
  // SM ends at its starting 34 but is still marked, because it went to 33 and back. JD was 33
  // throughout and stays unmarked.
  EXPECT_TRUE(row(0)->BylEditovan());  // took the rounding
  EXPECT_TRUE(row(1)->BylEditovan());
  EXPECT_FALSE(row(2)->BylEditovan());
}

TEST_F(SharesTest, AShareEnteredByHandIsChangedOnlyAfterAsking) {
  threeRows(40, 30, 30);
  mark(row(0), {{"ZAST", clAqua}});
  const std::string line1 = "U dřeviny SM se bude měnit zastoupení, přestože byla zadána ručně.";

  questions.script.answers = {Answer{false, false}};
  PrepocetZastoupeni(*layer);
  // A refusal drops the whole recomputation: the two rows not entered by hand keep their shares
  // too.
  EXPECT_EQ(shares(), (std::vector<int>{40, 30, 30}));
  ASSERT_EQ(questions.script.asked.size(), 1u);
  const Question& q = questions.script.asked[0];
  EXPECT_EQ(q.caption, "Dotaz na změnu zastoupení.");
  EXPECT_EQ(q.line1, line1);
  EXPECT_EQ(q.line2, "Má se zastoupení přesto změnit?");
  EXPECT_EQ(q.line3, "");
  EXPECT_TRUE(q.yesFocused);
  EXPECT_FALSE(q.offerForAll);

  questions.script.answers = {Answer{true, false}};
  PrepocetZastoupeni(*layer);
  EXPECT_EQ(shares(), (std::vector<int>{34, 33, 33}));
  // The forced change leaves a mark on the share, code 2 and not the 0 of an unmarked value.
  EXPECT_EQ(KodZBarvy(BarvaProperty(row(0), "ZAST")), 2);
  EXPECT_TRUE(row(0)->BylEditovan());
}

TEST_F(SharesTest, SumsFarFromAHundredAndNegativeSharesAsk) {
  struct Case {
    std::vector<int> given;
    const char* roundingMethod;  // ZPZADZAS of the first row
    bool asked;
    std::string line1;
    std::vector<int> after;  // answered yes
  };
  // The rounding row takes the difference to 100. A sum of 90 is corrected silently, 30 asks about
  // the sum, and 115 asks only because 5 - 15 is negative. Digit 5 makes the smallest row the
  // rounding one in the last case, and a confirmed -10 is stored as it is.
  const Case cases[] = {
      {{60, 20, 10}, "0", false, "", {70, 20, 10}},
      {{20, 5, 5}, "0", true, "Součet zastoupení jednotlivých dřevin je roven 30, a měl by být 100", {90, 5, 5}},
      {{5, 60, 50}, "5", true, "Po přepočtu bude zastoupení dřeviny SM záporné.", {-10, 60, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given[0]);
    layer->DrevinaMN()->FreeAll();
    threeRows(c.given[0], c.given[1], c.given[2]);
    // No stock: the shares stay as given and only the rounding row moves.
    for (int i = 0; i < 3; ++i) row(i)->SetDR_ZAS_CEL(0);
    for (int i = 0; i < 3; ++i) row(i)->SetZAS_TAB_HA(0);
    // The layer outlives the cases, unlike its rows, so its own value is put back before each run.
    layer->SetETAZ_PP(0);
    set(row(0), "ZPZADZAS", c.roundingMethod);
    questions.script.asked.clear();
    questions.script.answers = {Answer{true, false}};
    PrepocetZastoupeni(*layer);
    EXPECT_EQ(questions.script.asked.size(), c.asked ? 1u : 0u);
    // EXPECT_EQ does not stop the test, so the list is checked again before its first element is
    // read.
    if (c.asked && !questions.script.asked.empty()) {
      EXPECT_EQ(questions.script.asked[0].line1, c.line1);
    }
    EXPECT_EQ(shares(), c.after);
  }
}

// By its stock the single row would get 100 %. With a blank species it keeps the entered 40.
TEST_F(SharesTest, OneBlankRowIsLeftAlone) {
  TDrevina* d = add("", 40, "0");
  d->SetDR_ZAS_CEL(100);
  d->SetZAS_TAB_HA(100);
  PrepocetZastoupeni(*layer);
  EXPECT_EQ(d->ZAST(), 40);
  EXPECT_EQ(d->Volny(), 0);
}

TEST_F(StandFixture, LayerSumsAndSubtreeTotals) {
  EXPECT_EQ(get(layer, "NejmensiTabulkovaZasoba"), "0");
  TDrevina* a = add("SM", 60);
  a->SetZAS_TAB_HA(10000);
  // A tabular stock of 10000 is not taken as a smallest value, so the layer answers 0 as it does
  // without rows.
  EXPECT_EQ(layer->NejmensiTabulkovaZasoba(), 0);
  TDrevina* b = add("BK", 40);
  b->SetZAS_TAB_HA(300);
  TDrevina* c = add("JD", 10);
  c->SetZAS_TAB_HA(420);
  EXPECT_EQ(layer->NejmensiTabulkovaZasoba(), 300);

  a->SetDR_ZAS_CEL(500);
  a->SetDR_ZAS_HA(250);
  set(a, "PROC_SOUS", "10");
  b->SetDR_ZAS_CEL(200);
  b->SetDR_ZAS_HA(100);
  set(b, "PROC_SOUS", "25");
  EXPECT_EQ(get(layer, "Etaz_ZAS_CELK"), "700");
  EXPECT_EQ(get(layer, "Etaz_ZAS_HA"), "350");
  // 10 % of 500 and 25 % of 200 give 50 each.
  EXPECT_EQ(get(layer, "Etaz_OBJ_SOUS"), "100");
  // The sum of shares is reported as it stands, without a cap at 100.
  EXPECT_EQ(get(layer, "ZastoupeniDrevin"), "110");
  // 10000·0.6 + 300·0.4 + 420·0.1, each · ZAKM 1 · 2 ha
  EXPECT_EQ(get(layer, "EtazZAS_CELzeZASTaZAKM"), std::to_string(12000 + 240 + 84));

  // A second layer of the group and the totals of every level above.
  group->EtazMN()->SetNovyPrvek("2");
  // Etaz() gives the layer just added, so it has to be read after SetNovyPrvek.
  TEtaz* second = group->EtazMN()->Etaz();
  second->DrevinaMN()->SetNovyPrvek("SM");
  TDrevina* d = second->Drevina();
  d->SetDR_ZAS_CEL(40);
  d->SetDR_ZAS_HA(20);
  set(d, "PROC_SOUS", "50");
  // The group is the only one with stocks, so the levels above it show the same sums: 700 + 40,
  // 350 + 20 and 100 + 20.
  for (TLesniPrvek* e : std::initializer_list<TLesniPrvek*>{&unit, group->OwnerPorost(), group}) {
    EXPECT_EQ(get(e, "ZasobaCelkem"), "740");
    EXPECT_EQ(get(e, "HektarovaZasobaCelkem"), "370");
    EXPECT_EQ(get(e, "SouseCelkem"), "120");
  }
}

}  // namespace
}  // namespace lhp
