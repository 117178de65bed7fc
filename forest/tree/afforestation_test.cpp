// Tests of the afforestation areas and shares, the soil-improving species passes, the MZD and felling-reason rules, the management set by the rules and the cancelling of interventions.
#include "forest/tree/afforestation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forest/management/code_list_container.h"
#include "forest/management/management_sets.h"
#include "forest/tree/plan_tree.h"
#include "forest/tree/stand_fixture_test.h"

namespace lhp {
namespace {

using forest_test::Row;
using forest_test::StandFixture;
using forest_test::WriteTable;

// Builds a small stand, runs the afforestation setters and computations on one layer, and compares
// the rows, stored values and messages they leave. Rows go in through addZal, and many values are
// read or written as text by property name, so the published names are exercised along with the
// methods. MzdTableTest adds a MEL_DREV table written to disk and registered with the unit's code
// lists, while RulesTest hangs a hand-built TCiselGremo into the unit. Cases of one test share the
// layer, so their loops set again what the next case depends on.
class AfforestationTest : public StandFixture {
 protected:
  // SetNovyPrvekVzdy makes the new row the current one, which is why Zalesneni() then returns it.
  // The same species may be added repeatedly and gives separate rows. The layer owns the row, so
  // the pointer ends with FreeAll.
  TZalesneni* addZal(const char* species, int share, double area = 0) {
    layer->ZalesneniMN()->SetNovyPrvekVzdy(species);
    TZalesneni* z = layer->Zalesneni();
    z->SetZAL_DR(species);
    z->SetZAL_DR_P(share);
    z->SetZAL_P(area);
    return z;
  }
  std::vector<double> areas() const {
    std::vector<double> v;
    for (int i = 0; i < layer->ZalesneniMN()->Count(); ++i) v.push_back(layer->ZalesneniPodlePoradi(i)->ZAL_P());
    return v;
  }
  // The size check comes first because the loop indexes both vectors. The tolerance is there
  // because hundredths such as 0.34 have no exact binary form.
  static void expectAreas(const std::vector<double>& got, const std::vector<double>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << i;
  }
};

// With 1.125 the shares give 0.5625, 0.3375 and 0.225, rounded to 0.56, 0.34 and 0.22, whose sum
// is the rounded 1.12. Three shares of 33 give 0.33 each, and the missing 0.01 goes to the first
// row.
TEST_F(AfforestationTest, AnAreaIsSpreadOverTheRowsByTheirShares) {
  struct Case {
    std::vector<int> shares;
    double area;
    std::vector<double> rows;
  };
  for (const Case& c : {Case{{50, 30, 20}, 1.125, {0.56, 0.34, 0.22}},  // 1.125 is 1.12: halves to even
                        Case{{33, 33, 33}, 1, {0.34, 0.33, 0.33}},
                        Case{{20, 80}, 1, {0.2, 0.8}},
                        Case{{30, 30, 40}, 0, {0, 0, 0}}}) {
    layer->ZalesneniMN()->FreeAll();
    // The old area of 9 makes a row that was not rewritten show up, above all in the case where
    // the area is 0.
    for (int s : c.shares) addZal("SM", s, 9);
    layer->ZalesneniMN()->SetPlochaZalesneni(c.area);
    expectAreas(areas(), c.rows);
  }
}

TEST_F(AfforestationTest, AfforestationAreaEnteredForTheLayer) {
  addZal("SM", 50);
  addZal("BK", 30);
  layer->SetZAL_P_TAX(2);  // shares of 80: each row its share, the rest stays open
  expectAreas(areas(), {1.0, 0.6});
  // The two areas differ on purpose: ZAL_P is the sum of the rows, 1.0 + 0.6, while ZAL_P_TAX
  // keeps the 2 that was entered.
  EXPECT_DOUBLE_EQ(layer->ZAL_P(), 1.6);
  EXPECT_DOUBLE_EQ(layer->ZAL_P_TAX(), 2.0);

  layer->ZalesneniPodlePoradi(1)->SetZAL_DR_P(50);
  layer->SetZAL_P_TAX(1.125);  // shares of 100: spread and balanced
  expectAreas(areas(), {0.56, 0.56});
  layer->SetZAL_P_TAX(0);
  EXPECT_DOUBLE_EQ(layer->ZAL_P_TAX(), layer->ZAL_P());  // nothing entered: the rows' sum
}

TEST_F(AfforestationTest, SharesAndAreasAreBalanced) {
  addZal("SM", 60, 0.6);
  addZal("BK", 30, 0.3);
  layer->DorovnejProcentaZalesneni();  // nothing entered for the layer: the rows' sum is its area
  // The shares 60 and 30 lack 10 of 100, and the first row takes them.
  EXPECT_EQ(layer->ZalesneniPodlePoradi(0)->ZAL_DR_P(), 70);
  EXPECT_TRUE(layer->ZalesneniPodlePoradi(0)->BylEditovan());

  layer->SetZAL_P_TAX(1.0);  // shares of 100: spread
  // The rows now hold 0.5 and 0.3 against an entered area of 1.0, so balancing has to give the
  // missing 0.2 back to the first row.
  layer->ZalesneniPodlePoradi(0)->SetZAL_P(0.5);
  layer->DorovnejPlochyZalesneni();
  expectAreas(areas(), {0.7, 0.3});

  layer->ZalesneniMN()->ProcentaZPloch();
  EXPECT_EQ(layer->ZalesneniPodlePoradi(0)->ZAL_DR_P(), 70);
  EXPECT_EQ(layer->ZalesneniPodlePoradi(1)->ZAL_DR_P(), 30);
}

TEST_F(AfforestationTest, TheKindOfAfforestation) {
  EXPECT_EQ(get(layer, "ZAL_DRUH"), "-");
  TZalesneni* z = addZal("SM", 100);
  z->SetZAL_DRUH("2");
  EXPECT_EQ(get(layer, "ZAL_DRUH"), "2");  // "-" holds no number: the first row's
  set(layer, "ZAL_DRUH", "3");
  EXPECT_EQ(z->ZAL_DRUH(), "3");
  EXPECT_TRUE(z->BylEditovan());
  // Writing the kind on the layer reached the row too, so the row is changed alone here to tell
  // the two stored values apart.
  z->SetZAL_DRUH("1");
  EXPECT_EQ(get(layer, "ZAL_DRUH_ETAZ"), "3");  // the layer's own number wins
}

TEST_F(AfforestationTest, WhenALayerMustCarryMzdOrAFellingReason) {
  // The inputs are the age, the start of regeneration, the felling area, the reason and the
  // afforestation; mzd and dto are the expected answers. Neighbouring cases sit on both sides of a
  // limit: age 81 against 80, area 0.005 against 0.004, and a regeneration start of 55 reached at
  // age 60 but not at 50.
  struct Case {
    const char* name;
    int vek, pocObnovy;
    double toP;
    const char* duvod;
    bool zalRows;
    const char* zalDruh;
    bool mzd, dto;
  };
  const Case cases[] = {
      {"old", 81, 0, 0, "", false, "-", true, false},
      {"80, a trace of felling", 80, 0, 0.004, "", false, "-", false, false},
      {"felling", 60, 0, 0.005, "", false, "-", true, true},
      {"regeneration started", 60, 55, 0, "", false, "-", true, false},
      {"regeneration ahead", 50, 55, 0, "", false, "-", false, false},
      {"young, reason 7", 79, 0, 0, "7", false, "-", false, false},
      {"young, reason 3", 79, 0, 0, "3", false, "-", false, true},
      {"old, reason 6", 100, 0, 0, "6", false, "-", true, true},
      {"bare land to afforest", 0, 0, 0, "", true, "1", true, false},
      {"bare land, other kind", 0, 0, 0, "", true, "2", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layer->SetVEK(c.vek);
    layer->SetTO_P(c.toP);
    set(layer, "POC_OBNOVY", std::to_string(c.pocObnovy));
    set(layer, "TO_DUVOD", c.duvod);
    layer->ZalesneniMN()->FreeAll();
    // The row must exist before the kind is written, because writing ZAL_DRUH on the layer also
    // writes it into the rows present.
    if (c.zalRows) addZal("SM", 100);
    set(layer, "ZAL_DRUH", c.zalDruh);
    EXPECT_EQ(layer->MusiBytMZD(), c.mzd);
    EXPECT_EQ(layer->MusiBytDTO(), c.dto);
    // With -1, meaning no share is stored, the XML text depends on the rule alone: "0" where a
    // share is required, otherwise empty.
    layer->SetMZD(-1);
    EXPECT_EQ(get(layer, "MZD_xml"), c.mzd ? "0" : "");
  }
}

TEST_F(AfforestationTest, MzdTextForms) {
  struct Case {
    const char* written;
    std::int32_t stored;
    bool refused;
  };
  for (const Case& c : {Case{"", -1, false}, Case{"  ", -1, false}, Case{"15", 15, false}, Case{" 7 ", 7, false},
                        Case{"abc", 33, true}, Case{"1,5", 33, true}}) {
    SCOPED_TRACE(c.written);
    // A known value before each case shows that a refused text leaves the stored share alone,
    // whereas a blank one replaces it with -1.
    layer->SetMZD(33);
    const std::size_t before = messages.texts().size();
    set(layer, "MZDs", c.written);
    EXPECT_EQ(layer->MZD(), c.stored);
    EXPECT_EQ(messages.texts().size(), before + (c.refused ? 1 : 0));
  }
  layer->SetMZD(-1);
  EXPECT_EQ(get(layer, "MZDs"), "");
  layer->SetMZD(20);
  EXPECT_EQ(get(layer, "MZDs"), "20");
}

// MEL_DREV rows of management set 41 (in index order BK, DG, JD, LP) and of
// set 42 with one row that has no species.
class MzdTableTest : public AfforestationTest {
 protected:
  // Each record has 13 cells: the set number, ten species columns, MZD at index 11 and LT at index
  // 12. The rows are written out of index order, and set 40 has a row with an empty LT, which
  // would suit every forest type if the set number were not respected.
  void SetUp() override {
    AfforestationTest::SetUp();
    addCodeLists();
    std::vector<engine::FieldDef> fields = {{"Cislo_HS", engine::FieldType::Number, 0}};
    for (int i = 1; i <= 10; ++i) fields.push_back({"Mel_dr" + std::to_string(i), engine::FieldType::Alpha, 3});
    fields.push_back({"MZD", engine::FieldType::Short, 0});
    fields.push_back({"LT", engine::FieldType::Alpha, 80});
    auto row = [](const char* hs, const char* dr, const char* mzd, const char* lt) {
      Row r(13);
      r[0] = hs;
      r[1] = dr;
      r[11] = mzd;
      r[12] = lt;
      return r;
    };
    WriteTable(session, dir.path(), "MEL_DREV.DB", fields,
               {row("41", "JD", "25", "3B ;"), row("41", "BK", "20", "3B1 3B2"), row("41", "LP", "10", "X"),
                row("41", "DG", "999", "3B1"), row("42", "", "50", "X"), row("40", "SM", "5", "")});
    table = std::make_unique<engine::Table>(&session);
    table->setDatabaseName(dir.path().string());
    table->setTableName("MEL_DREV.DB");
    CiselnikOf(&unit)->SetTable(CodeList::TB_Mel_Drev, table.get());
    layer->SetHS(41);
  }
  // The code lists were given a plain pointer, so it is withdrawn before the fixture's unique_ptr
  // destroys the table.
  void TearDown() override { CiselnikOf(&unit)->SetTable(CodeList::TB_Mel_Drev, nullptr); }

  std::unique_ptr<engine::Table> table;
};

// The share comes from the first pass that finds rows, the species list from all three. For 3B5 no
// LT contains the type, so pass 2 finds JD through "3B " and its 25 wins over the 10 of LP, yet
// both species are listed.
TEST_F(MzdTableTest, ThreePassesByForestType) {
  struct Case {
    const char* lt;
    std::int32_t hs;
    std::int32_t mzd;
    const char* species;
  };
  for (const Case& c : {
           Case{"3B1", 41, 20, "BK,DG,JD,LP"},  // DG's 999 is not taken, but DG is still listed
           Case{"3B5", 41, 25, "JD,LP"},        // pass 2: "3B "
           Case{"5A1", 41, 10, "LP"},           // pass 3: for all types
           Case{"5A1", 42, 0, ""},              // a row without species is never read
           Case{"5A1", 43, 0, ""},              // a set without rows
       }) {
    SCOPED_TRACE(std::string(c.lt) + "/" + std::to_string(c.hs));
    group->SetLT(c.lt);
    layer->SetHS(c.hs);
    EXPECT_EQ(layer->MZDDleHS(), c.mzd);
    EXPECT_EQ(layer->VsechnyMZDr(), c.species);
  }
}

TEST_F(MzdTableTest, SoilImprovingRowsOfTheAfforestation) {
  group->SetLT("3b1");  // stored upper-cased
  EXPECT_EQ(group->LT(), "3B1");
  TZalesneni* bk = addZal("BK", 50);
  TZalesneni* dg = addZal("DG", 20);
  TZalesneni* jd = addZal("JD", 30);  // in pass 2 only, which is not read when pass 1 took rows
  EXPECT_TRUE(bk->ZAL_DRjeMelioracni());
  // The 999 of DG keeps it out of the computed share but not out of the soil-improving species, so
  // its 20 counts with the 50 of BK to make 70.
  EXPECT_TRUE(dg->ZAL_DRjeMelioracni());
  EXPECT_FALSE(jd->ZAL_DRjeMelioracni());
  EXPECT_EQ(layer->MZDzeZales(), 70);
  group->SetLT("3B5");
  EXPECT_TRUE(jd->ZAL_DRjeMelioracni());
  EXPECT_FALSE(bk->ZAL_DRjeMelioracni());
  layer->ZalesneniMN()->FreeAll();
  // Without afforestation rows the result is 100, not 0.
  EXPECT_EQ(layer->MZDzeZales(), 100);
}

// Reading the table needs an index and a range of its own, so a caller that already has the table
// open must find its index, range and current record unchanged afterwards.
TEST_F(MzdTableTest, TheTableKeepsItsIndexAndPosition) {
  table->open();
  table->last();
  const std::string before = table->asString("Mel_dr1");
  group->SetLT("3B1");
  EXPECT_EQ(layer->MZDDleHS(), 20);
  EXPECT_FALSE(table->hasRange());
  EXPECT_EQ(table->indexFieldNames(), "");
  EXPECT_EQ(table->asString("Mel_dr1"), before);
}

// Management sets by the rules: SM points to set 1, BK to 2, DB to a
// missing row; no species is a supporting one.
class RulesTest : public AfforestationTest {
 protected:
  template <class R, class S>
  static R* addRow(S* set, const std::string& key) {
    set->SetNovyPrvekVzdy(key);
    return As<R>(set->AktualniPrvek());
  }
  // The set is found in steps: the species abbreviation gives a row number, that number gives a
  // THospSoubRsl row, and its first column, the one listing forest type 3B1, gives the set. SM
  // goes through row 5 to set 1 and BK through row 6 to set 2, while row 7 for DB is left out so
  // that its lookup fails.
  void SetUp() override {
    AfforestationTest::SetUp();
    gremo = new TCiselGremo();
    gremo->SetName("CiselGremo");
    unit.SetNextElement(gremo);
    addRow<TLesTypRsl>(gremo->LesTypRslMN(), "1")->SlLesTyp[0] = "3B1";
    auto species = [&](const char* key, int row, const char* drev) {
      auto* r = addRow<TDrKtgRsl>(gremo->DrKtgRslMN(), key);
      r->CisRadku = row;
      r->Ktg_ZvlSt = "10";
      r->ZkrDrev = drev;
    };
    species("1", 5, "SM");
    species("2", 6, "BK");
    species("3", 7, "DB");
    auto* five = addRow<THospSoubRsl>(gremo->HospSoubRslMN(), "1");
    five->CisRad1 = 5;
    five->SlHospSoub[0] = "1";
    auto* six = addRow<THospSoubRsl>(gremo->HospSoubRslMN(), "2");
    six->CisRad1 = 6;
    six->SlHospSoub[0] = "2";
    group->SetLT("3B1");
    // The stand gets category 10, the value the species rows carry in Ktg_ZvlSt.
    TPorost* stand = group->OwnerPorost();
    stand->Kategorie1MN()->SetNovyPrvek("10");
    stand->Kategorie1MN()->Kategorie1()->SetKATEGORIE("10");
  }
  TCiselGremo* gremo = nullptr;
};

// A lookup that fails still competes with its share. DB with 40 loses to SM with 60 and stays
// silent, but with 70 it wins, so the result is 0 and the missing row is reported.
TEST_F(RulesTest, TheManagementSetOfTheHeaviestCandidate) {
  EXPECT_EQ(layer->HSdleDULMar(), 0);  // no rows
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> rows;
    std::int32_t hs;
    bool message;
  };
  const Case cases[] = {
      {"main species", {{"SM", 60}, {"BK", 40}}, 1, false},
      {"later heavier", {{"SM", 40}, {"BK", 60}}, 2, false},
      {"a failing row outweighed", {{"SM", 60}, {"DB", 40}}, 1, false},
      {"a failing row outweighs", {{"SM", 30}, {"DB", 70}}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layer->DrevinaMN()->FreeAll();
    for (const auto& [dr, share] : c.rows) add(dr, share);
    const std::size_t before = messages.texts().size();
    EXPECT_EQ(get(layer, "HSdleDULMar"), std::to_string(c.hs));
    EXPECT_EQ(messages.texts().size() > before, c.message);
  }
  EXPECT_EQ(messages.texts().back(),
            layer->CeleOznaceni() + " : V DulMar neexistuje řádek číslo 7 ");

  // The error text can be kept with the layer instead.
  set(layer, "ChybaHSDleRsl", "ZAPIS CHYBU");
  // In this mode the message count must not move, and the text kept on the layer lacks the layer's
  // designation in front.
  const std::size_t before = messages.texts().size();
  EXPECT_EQ(layer->HSdleDULMar(), 0);
  EXPECT_EQ(messages.texts().size(), before);
  EXPECT_EQ(layer->ChybaHSDleRsl(), "V DulMar neexistuje řádek číslo 7 ");
}

TEST_F(RulesTest, AfforestationRowsStandInForMissingSpecies) {
  addZal("BK", 100);
  EXPECT_EQ(layer->HSdleDULMar(), 2);
  EXPECT_EQ(get(layer, "zasahDleRSL"), "neni soubor");
  // The unit owns the code list, so it is freed through the unit, and gremo must not be used after
  // this.
  unit.FreeElement(gremo);
  EXPECT_EQ(layer->HSdleDULMar(), 0);
  EXPECT_EQ(get(layer, "zasahDleRSL"), "neni CiselGremo");
}

// Cancelling has to clear the colours as well as the values, because a colour marking a value as
// entered by hand would keep later recomputations away from it.
TEST_F(AfforestationTest, CancellingTheInterventions) {
  TDrevina* sm = add("SM", 60);
  TDrevina* bk = add("BK", 40);
  sm->SetDR_TO(120);
  sm->SetDR_TV(30);
  mark(sm, {{"DR_TO", clAqua}});
  layer->VytvorVlastnosti();
  NastavBarvuProperty(layer, "TO_P_TAX", clAqua);
  NastavBarvuProperty(layer, "ZAL_P_TAX", clAqua);
  layer->SetTO_P(1.5);
  set(layer, "TO_NAL", "31");
  set(layer, "TO_DUVOD", "3");

  layer->ZrusTezbuEtaze();
  EXPECT_DOUBLE_EQ(layer->TO_P(), 0.0);
  EXPECT_EQ(layer->TO_NAL(), "");
  EXPECT_EQ(layer->TO_DUVOD(), "");
  EXPECT_EQ(sm->DR_TO(), 0);
  EXPECT_TRUE(sm->BylEditovan());
  EXPECT_FALSE(bk->BylEditovan());  // its DR_TO was 0 already
  EXPECT_EQ(BarvaProperty(sm, "DR_TO"), clInfoBk);
  EXPECT_EQ(BarvaProperty(layer, "TO_P_TAX"), clInfoBk);
  EXPECT_TRUE(layer->BylEditovan());

  layer->ZrusProbirkuEtaze();
  EXPECT_EQ(sm->DR_TV(), 0);
  // Cancelling the thinning marks BK as edited although no DR_TV was ever set on it, unlike
  // cancelling the felling, which skips a row that is already 0.
  EXPECT_TRUE(bk->BylEditovan());

  addZal("SM", 60, 0.6);
  addZal("BK", 40, 0.4);
  layer->SetZAL_P_TAX(1);
  set(layer, "ZAL_DRUH", "3");
  layer->ZrusZalesneniEtaze();
  EXPECT_EQ(layer->ZalesneniMN()->Count(), 0);
  EXPECT_DOUBLE_EQ(layer->ZAL_P_TAX(), 0.0);
  EXPECT_EQ(get(layer, "ZAL_DRUH"), "-");
  EXPECT_EQ(BarvaProperty(layer, "ZAL_P_TAX"), clInfoBk);
}

TEST_F(AfforestationTest, SmallComputedValues) {
  struct Case {
    int vek, stupen;
  };
  // Age classes are ten years wide and closed at the top: 10 is still class 1, 11 is class 2, 155
  // is class 16, and age 0 has no class.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{10, 1}, Case{11, 2}, Case{155, 16}}) {
    layer->SetVEK(c.vek);
    EXPECT_EQ(layer->VekovyStupen(), c.stupen) << c.vek;
  }
  EXPECT_EQ(layer->PopisZast(), "");
  add("SM", 60)->SetBON_A(28);
  add("BK", 40);
  EXPECT_EQ(get(layer, "PopisZast"), "SM60, BK40");
  // The leading 28 is the BON_A of the current row, so SM is made current before the text is read.
  layer->DrevinaMN()->SetAktualniPrvek(layer->DrevinaPodlePoradi(0));
  layer->SetVEK(75);
  EXPECT_EQ(get(layer, "PopisBonVekZakmZast"), "28 75 10 SM60, BK40");

  for (const char* etaz : {"1v", "2x", "1"}) {
    layer->SetETAZ(etaz);
    EXPECT_EQ(layer->JeIndex_vxyz(), std::string(etaz) != "1") << etaz;
  }

  TDrevina* d = layer->DrevinaPodlePoradi(0);
  d->PoskozeniMN()->SetNovyPrvek("1");
  TPoskozeni* p = d->Poskozeni();
  // Tenths are rounded half to even and never fall below 1: 15 gives 1.5 and so 2, 25 gives 2.5
  // and also 2, while 0 and 4 are lifted to 1.
  for (const auto& [r, r10] : std::vector<std::pair<int, int>>{{0, 1}, {4, 1}, {15, 2}, {25, 2}, {30, 3}}) {
    set(p, "POSKOZ_R", std::to_string(r));
    EXPECT_EQ(p->POSKOZ_R10(), r10) << r;
  }
  set(p, "POSKOZ_R10", "4");
  EXPECT_EQ(p->POSKOZ_R(), 40);

  TKategorie1MN* k = group->OwnerPorost()->Kategorie1MN();
  EXPECT_EQ(k->KATEGORIEint(), 0);
  k->SetNovyPrvek("32A");
  k->Kategorie1()->SetKATEGORIE("32A");
  // The letter A becomes the digit 1, so "32A" reads as 321. An empty set gives 0.
  EXPECT_EQ(get(k, "KATEGORIEint"), "321");
}

}  // namespace
}  // namespace lhp
