// Management records, the bark-beetle balance, decisions, map blocks and a layer's share of the plan's records.

#include "forest/management/management_records.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/session.h"
#include "engine/table.h"
#include "engine/test_support.h"
#include "forest/management/code_list_container.h"
#include "forest/code_lists/code_list_fixture_test.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/tree/plan_tree.h"
#include "forest/base/property_vocabulary_test.h"
#include "framework/core/class_registry.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

using forest_test::DescribeProperty;

// Checks the record classes by direct calls and by reading properties under their names. Small
// tables of cases pin the published properties, the keys and the monthly balance; two fixtures
// supply an activity list on disk and a unit with one layer. Rows are created with new and handed
// to a set through SetNextElement. Tests that find classes by name call RegisterForestClasses
// first. This helper lists a class's own properties by starting behind those of its parent.
std::vector<std::string> ownProperties(const ClassInfo& cls) {
  std::vector<std::string> out;
  for (int i = cls.parent()->propertyCount(); i < cls.propertyCount(); ++i)
    out.push_back(DescribeProperty(*cls.property(i)));
  return out;
}

TEST(RecordClassesTest, PublishTheirPropertiesInOrderAndRegisterByName) {
  RegisterForestClasses();
  struct Case {
    const ClassInfo* cls;
    std::vector<std::string> props;
  };
  // Order counts, since whole vectors are compared. Properties marked neverStored end in "r:-".
  const std::vector<Case> cases = {
      {&TRadekLHEvidence::staticClass(),
       {"ODD:I:rw:s", "DIL:S:rw:s", "POR:S:rw:s", "PSK:S:rw:s", "ETAZ:S:rw:s", "MAJ_KOD:I:rw:s",
        "MAJ_DRUH:I:rw:s", "CisloDokladu:I:rw:s", "DruhUkonu:S:rw:s", "DruhPohybu:I:rw:s", "Vykon:I:rw:s",
        "PodVykon:I:rw:s", "Rok:I:rw:s", "Mesic:I:rw:s", "Den:I:rw:s", "Drevina:S:rw:s", "JeMZD:S:rw:s",
        "Plocha:D:rw:s", "Mnozstvi:D:rw:s", "Poznamka:S:rw:s", "PrirustekHoliny:I:rw:s", "OddDilPorPskEt:S:r:-",
        "OddDilPorPskEtMinus:S:r:-", "VykPodvykDat:S:r:-", "RokMesicVykon:S:r:-", "Kod:I:r:-",
        "NazevCinnosti:S:r:-", "Srafa:S:r:-"}},
      {&TRadekLHEvidenceMN::staticClass(), {"Druhtrideni:E:rw:s"}},
      {&TMesicKurovce::staticClass(), {"Ubytek:I:rw:s", "Prirustek:I:rw:s", "KonecnyStav:I:rw:s"}},
      {&TRadekRozhodnuti::staticClass(),
       {"ODD:I:rw:s", "DIL:S:rw:s", "POR:S:rw:s", "PSK:S:rw:s", "MAJ_KOD:I:rw:s", "MAJ_DRUH:I:rw:s",
        "CisJedn:S:rw:s", "DruhRozh:S:rw:s", "TypRozh:I:rw:s", "TypRozh_nazev:S:r:-", "Vec:S:rw:s",
        "Zadatel:S:rw:s", "Datum_Podani:S:rw:s", "Datum_vydani:S:rw:s", "Datum_Doruceni:S:rw:s",
        "Datum_Odvolani:S:rw:s", "Datum_Vyrizeni_Odvolani:S:rw:s", "Datum_Pravni_moc:S:rw:s",
        "Platnost_OD:S:rw:s", "Platnost_DO:S:rw:s", "Poznamka:S:rw:s", "OddDilPorPsk:S:r:-",
        "OddDilPorPskMinus:S:r:-", "JedinecnyTyp:S:r:-"}},
      {&TOddDilPorSkABlokMapy::staticClass(),
       {"SOdd:I:rw:s", "SDil:S:rw:s", "SPor:S:rw:s", "SPsk:S:rw:s", "SDirHarvu:S:rw:s", "SDirGremu:S:rw:s"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ownProperties(*c.cls), c.props) << c.cls->name();

  struct SetCase {
    const char* set;
    const char* element;
    const char* prefix;
  };
  for (const SetCase& s : std::vector<SetCase>{{"TRadekLHEvidenceMN", "TRadekLHEvidence", "R_LHEVID"},
                                               {"TRadekRozhodnutiMN", "TRadekRozhodnuti", "R_ROZHOD"},
                                               {"TOddDilPorSkABlokMapyMN", "TOddDilPorSkABlokMapy", "OddSkBlMap"}}) {
    const ClassInfo* cls = FindElementClass(s.set);
    ASSERT_NE(cls, nullptr) << s.set;
    ASSERT_NE(FindElementClass(s.element), nullptr) << s.element;
    std::unique_ptr<Object> o(cls->create());
    auto* set = As<TLesniMnozina>(o.get());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->ElementClass().name(), s.element);
    EXPECT_EQ(set->PredponaName(), s.prefix);
  }
  // The balance is made by the records set only.
  EXPECT_EQ(FindElementClass("TMesicKurovce"), nullptr);
  EXPECT_EQ(FindElementClass("TMesicKurovceMN"), nullptr);
}

TEST(RecordClassesTest, ClassesAreRegisteredOneAfterAnotherInTheirOrder) {
  RegisterForestClasses();
  // The first class has nothing before it to compare with, so the test pins the steps between IDs
  // and not their absolute values.
  std::int32_t previous = -1;
  for (const char* name : {"TRadekLHEvidence", "TRadekLHEvidenceMN", "TRadekRozhodnuti", "TRadekRozhodnutiMN", "TOddDilPorSkABlokMapy", "TOddDilPorSkABlokMapyMN"}) {
    TGremoClass* c = ClassRegistry().FindClass(name);
    ASSERT_NE(c, nullptr) << name;
    if (previous >= 0) {
      EXPECT_EQ(c->ClassID(), previous + 1) << name;
    }
    previous = c->ClassID();
  }
}

// ---- keys ---------------------------------------------------------------------------

TEST(ManagementRecordTest, DesignationsAndSortKeys) {
  struct Case {
    std::int32_t odd;
    const char* dil;
    const char* por;
    const char* psk;
    const char* etaz;
    const char* etazRead;
    const char* key;
    const char* keyMinus;
  };
  // In the second case the layer is cut from "1/2" as "1", while the key keeps the whole PSK in
  // front of it: 1/2 followed by 1. The last number is longer than four digits, so both fills give
  // the same key.
  const std::vector<Case> cases = {
      {12, "a", "1", "", "2", "2", "  12a12", "--12a12"},
      {12, "a", "1", "1/2", "", "1", "  12a11/21", "--12a11/21"},
      {7, "b", "3", "2", "", "2", "   7b322", "---7b322"},
      {12345, "a", "1", "1", "1", "1", "12345a111", "12345a111"},  // a longer number is not cut
  };
  for (const Case& c : cases) {
    TRadekLHEvidence r;
    r.ODD = c.odd;
    r.DIL = c.dil;
    r.POR = c.por;
    r.PSK = c.psk;
    r.SetETAZ(c.etaz);
    EXPECT_EQ(ReadPropAsText(&r, "ETAZ"), c.etazRead) << c.key;
    EXPECT_EQ(ReadPropAsText(&r, "OddDilPorPskEt"), c.key);
    EXPECT_EQ(ReadPropAsText(&r, "OddDilPorPskEtMinus"), c.keyMinus);
  }

  TRadekLHEvidence r;
  r.Vykon = 111;
  r.PodVykon = 5;
  r.Rok = 2005;
  r.Mesic = 3;
  r.Den = 16;
  EXPECT_EQ(r.VykPodvykDat(), "0111005020050030" "16");
  EXPECT_EQ(r.RokMesicVykon(), "020050030111");
  EXPECT_EQ(r.Kod(), 111005);
  // The six digits stay whole, so the key grows from 18 to 20 characters.
  r.Vykon = 123456;
  EXPECT_EQ(r.VykPodvykDat(), "123456005020050030" "16");
}

TEST(DecisionRowTest, KindTypeAndDesignation) {
  TRadekRozhodnuti d;
  d.ODD = 12;
  d.DIL = "a";
  d.POR = "1";
  d.PSK = "2";
  d.TypRozh = 3;
  EXPECT_EQ(ReadPropAsText(&d, "DruhRozh"), "S");
  EXPECT_EQ(d.JedinecnyTyp(), "S3");
  EXPECT_EQ(d.OddDilPorPsk(), "  12a12");
  EXPECT_EQ(d.OddDilPorPskMinus(), "--12a12");
  // The inner blank survives in the stored kind but is removed from the combined type, giving
  // Zv14.
  ASSERT_TRUE(WritePropByName(&d, "DruhRozh", "Z v"));
  d.TypRozh = 14;
  EXPECT_EQ(d.JedinecnyTyp(), "Zv14");
}

// ---- decision type names --------------------------------------------------------------

TEST(DecisionRowTest, TypeNameComesFromTheContainersLastMatchingType) {
  RegisterForestClasses();
  // The row stays outside any set at first, because "nil" can be seen only without a container
  // above it.
  auto* row = new TRadekRozhodnuti();
  row->TypRozh = 3;
  EXPECT_EQ(row->TypRozh_nazev(), "nil");  // no container above

  TObecnyLesniPrvek unit;
  auto* gremo = new TCiselGremo();
  gremo->SetName("CiselGremo");
  // Container and decisions are siblings under the unit, so the lookup has to climb past the row's
  // own set.
  unit.SetNextElement(gremo);
  auto* decisions = new TRadekRozhodnutiMN();
  unit.SetNextElement(decisions);
  decisions->SetNextElement(row);
  EXPECT_EQ(row->TypRozh_nazev(), "*0");

  // Relies on SetNovyPrvekVzdy making the new element current; the fields are then filled in
  // place.
  auto addType = [&](const char* key, const char* typ, const char* kod, const char* popis) {
    gremo->TypRozhodnutiMN()->SetNovyPrvekVzdy(key);
    auto* t = As<TTypRozhodnuti>(gremo->TypRozhodnutiMN()->AktualniPrvek());
    t->Typ_Dokum = typ;
    t->Kod = kod;
    t->Popis = popis;
  };
  // The list is no longer empty but Z with 1 does not match S3, which gives the bare star.
  addType("Z-1", "Z", "1", "výjimka");
  EXPECT_EQ(row->TypRozh_nazev(), "*");
  // These two differ in letter case and a blank, and the text of the later one is expected.
  addType("s-3", "s", " 3", "první");
  addType("S-3", "S", "3", "souhlas");
  EXPECT_EQ(ReadPropAsText(row, "TypRozh_nazev"), "souhlas");
}

// ---- activity names ------------------------------------------------------------------

class ActivityListTest : public ::testing::Test {
 protected:
  // The list is written to a temporary directory but not handed to the set, so that tests can
  // choose a good list, a missing one or none. The row's 111/5 makes code 111005, the first entry.
  void SetUp() override {
    RegisterForestClasses();
    forest_test::WriteTable(session, dir.path(), "VYKONY.DB",
                            {{"Kod", engine::FieldType::Alpha, 10},
                             {"POPIS", engine::FieldType::Alpha, 40},
                             {"SRAFA", engine::FieldType::Alpha, 10}},
                            {{"111005", "zpracování kůrovcového dříví", "31002"}, {"700000", "nález", ""}});
    activities.setDatabaseName(dir.path().string());
    activities.setTableName("VYKONY.DB");
    row = new TRadekLHEvidence();
    row->Vykon = 111;
    row->PodVykon = 5;
    records.SetNextElement(row);
  }

  // Members are destroyed in reverse order: the records go before the table they may point to, the
  // table before its session, and the session before the directory.
  engine::testing::TempDir dir;
  engine::Session session;
  engine::Table activities{&session};
  TRadekLHEvidenceMN records;
  TRadekLHEvidence* row = nullptr;
  ScopedRecordingUi ui;
};

TEST_F(ActivityListTest, NamesAndHatchingComeFromTheSetsList) {
  records.SetCiselVykonPodVykon(&activities);
  EXPECT_EQ(ReadPropAsText(row, "NazevCinnosti"), "zpracování kůrovcového dříví");
  EXPECT_EQ(ReadPropAsText(row, "Srafa"), "31002");
  // Code 700000 is in the list with no hatching, so the answer is empty and has no star; 5/0 makes
  // 5000, which is not in the list.
  row->Vykon = 700;
  row->PodVykon = 0;
  EXPECT_EQ(row->Srafa(), "");
  row->Vykon = 5;
  EXPECT_EQ(row->NazevCinnosti(), "*5000");
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(ActivityListTest, WithoutAListTheCodeIsAnsweredAndNoBoxIsShown) {
  EXPECT_EQ(row->Srafa(), "*111005");
  EXPECT_EQ(row->NazevCinnosti(), "*111005");
  EXPECT_TRUE(ui.ui.messages.empty());

  // Without an owning set there is no place to look for a list, so the answer is empty and not a
  // starred code.
  TRadekLHEvidence alone;
  EXPECT_EQ(alone.Srafa(), "");
  EXPECT_EQ(alone.NazevCinnosti(), "");
}

TEST_F(ActivityListTest, AListThatCannotBeOpenedCountsAsMissing) {
  // The table object exists but its file does not, so the failure comes when the lookup tries to
  // use it. The result is the same as with no list.
  engine::Table missing(&session);
  missing.setDatabaseName(dir.path().string());
  missing.setTableName("NENI.DB");
  records.SetCiselVykonPodVykon(&missing);
  EXPECT_EQ(ReadPropAsText(row, "Srafa"), "*111005");
  EXPECT_EQ(ReadPropAsText(row, "NazevCinnosti"), "*111005");
}

// ---- the bark-beetle balance ---------------------------------------------------------

struct Rec {
  std::int32_t rok, mesic, den, vykon, podVykon;
  double mnozstvi;
};

// Adds to what the set already holds, which a later test uses to change the rows behind a computed
// balance.
void fill(TRadekLHEvidenceMN& set, const std::vector<Rec>& recs) {
  for (const Rec& x : recs) {
    auto* r = new TRadekLHEvidence();
    r->Rok = x.rok;
    r->Mesic = x.mesic;
    r->Den = x.den;
    r->Vykon = x.vykon;
    r->PodVykon = x.podVykon;
    r->Mnozstvi = x.mnozstvi;
    set.SetNextElement(r);
  }
}

std::vector<std::int32_t> column(const TMesicKurovceMN& b, std::int32_t TMesicKurovce::*field) {
  std::vector<std::int32_t> out;
  for (int i = 0; i < TMesicKurovceMN::kPocetMesicu; ++i) out.push_back(b.Mesic(i)->*field);
  return out;
}

TEST(BarkBeetleBalanceTest, YearTable) {
  using V = std::vector<std::int32_t>;
  struct Case {
    const char* what;
    std::vector<Rec> recs;
    V prirustek, ubytek, stav;
  };
  // Each list runs from element 0 to 12. In the rounding case 2.5 becomes 2 and 3.5 becomes 4, so
  // the state goes from 10 - 2 = 8 to 8 - 4 = 4. In the month 0 case the 3 stays in element 0 and
  // outside the state, while the 2 of day 20 moves to January and raises the state to 2.
  const std::vector<Case> cases = {
      {"earlier state, a January find and a March processing",
       {{2004, 6, 1, 700, 0, 5}, {2005, 1, 10, 700, 0, 10}, {2005, 3, 2, 111, 5, 4}},
       {0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {5, 15, 15, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11}},
      {"the second half of a month counts in the next, December stays",
       {{2005, 3, 16, 700, 0, 1}, {2005, 3, 15, 700, 0, 2}, {2005, 12, 20, 700, 0, 4}},
       {0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 4},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 2, 3, 3, 3, 3, 3, 3, 3, 3, 7}},
      {"quantities round halves to even",
       {{2005, 2, 1, 700, 0, 10}, {2005, 2, 1, 111, 5, 2.5}, {2005, 5, 1, 111, 5, 3.5}},
       {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 2, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 8, 8, 8, 4, 4, 4, 4, 4, 4, 4, 4}},
      {"earlier processing lowers the state; later years and other activities do not count",
       {{2003, 1, 1, 700, 0, 20}, {2004, 1, 1, 111, 5, 6}, {2004, 1, 1, 111, 4, 9}, {2006, 1, 1, 700, 0, 50},
        {2005, 4, 1, 701, 0, 3}},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14}},
      {"month 0 of the year is kept apart from the state",
       {{2005, 0, 1, 700, 0, 3}, {2005, 0, 20, 700, 0, 2}},
       {3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    TRadekLHEvidenceMN set;
    fill(set, c.recs);
    TMesicKurovceMN* b = set.BilanceKurovce(2005);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Count(), 13);
    EXPECT_EQ(b->Rok(), 2005);
    EXPECT_EQ(column(*b, &TMesicKurovce::Prirustek), c.prirustek) << c.what;
    EXPECT_EQ(column(*b, &TMesicKurovce::Ubytek), c.ubytek) << c.what;
    EXPECT_EQ(column(*b, &TMesicKurovce::KonecnyStav), c.stav) << c.what;
  }
}

TEST(BarkBeetleBalanceTest, ComputedOnFirstUseAndAgainOnlyForAnotherYear) {
  TRadekLHEvidenceMN set;
  fill(set, {{2005, 1, 1, 700, 0, 10}});
  // Year 0 is what a new balance already holds, so the 2005 row is not looked at and the zeros
  // come from creation.
  TMesicKurovceMN* b = set.BilanceKurovce(0);
  EXPECT_EQ(b->Rok(), 0);
  EXPECT_EQ(column(*b, &TMesicKurovce::KonecnyStav), std::vector<std::int32_t>(13, 0));
  EXPECT_EQ(b->Mesic(0)->Name(), "Kurovec 0");
  EXPECT_EQ(b->Mesic(12)->Name(), "Kurovec 12");

  // The same object is refilled, so b stays usable for the rest of the test.
  EXPECT_EQ(set.BilanceKurovce(2005), b);
  EXPECT_EQ(b->Mesic(12)->KonecnyStav, 10);
  fill(set, {{2005, 2, 1, 700, 0, 5}});
  EXPECT_EQ(set.BilanceKurovce(2005)->Mesic(12)->KonecnyStav, 10);  // same year: kept
  // Seen from 2006, both rows are from an earlier year: 10 + 5 = 15 is the state brought forward.
  EXPECT_EQ(set.BilanceKurovce(2006)->Mesic(0)->KonecnyStav, 15);
  set.PrepocitejKurovce(2005);
  EXPECT_EQ(b->Mesic(12)->KonecnyStav, 15);
  // The balance is not one of the records.
  EXPECT_EQ(set.Count(), 2);
}

TEST(BarkBeetleBalanceTest, ARecordWithAMonthOutsideTheYearIsLeftOutAndReported) {
  ScopedForestMessages messages;
  TRadekLHEvidenceMN set;
  // Months 13 and -1 are left out and reported. Day 20 must not lift the -1 to 0, and the last row
  // has an odd month but an activity outside the balance, so it gives no message.
  fill(set, {{2005, 13, 1, 700, 0, 7}, {2005, -1, 20, 111, 5, 2}, {2005, 2, 1, 700, 0, 4}, {2005, 14, 1, 1, 0, 9}});
  TMesicKurovceMN* b = set.BilanceKurovce(2005);
  EXPECT_EQ(column(*b, &TMesicKurovce::KonecnyStav),
            (std::vector<std::int32_t>{0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}));
  ASSERT_EQ(messages.texts().size(), 2u);
  EXPECT_NE(messages.texts()[0].find("13.2005"), std::string::npos) << messages.texts()[0];
  EXPECT_NE(messages.texts()[0].find("mimo 0 až 12"), std::string::npos);
  // The year is already held, so no rows are read again and no further message appears.
  set.BilanceKurovce(2005);
  EXPECT_EQ(messages.texts().size(), 2u);
}

// ---- a layer's records ----------------------------------------------------------------

class LayerRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterForestClasses();
    // Asking for the layer also supplies the stand group and the levels above it, which then get
    // the designation 12, a, 1, 2 with layer 1.
    layer = unit.AktualniEtazVzdy();
    TPorostniSkupina* g = layer->OwnerPorostniSkupina();
    TPorost* p = g->OwnerPorost();
    p->OwnerDilec()->OwnerOddeleni()->SetODD(12);
    p->OwnerDilec()->SetDIL("a");
    p->SetPOR("1");
    g->SetPSK("2");
    layer->SetETAZ("1");
    // Rows are matched to the layer by this key, so a wrong one would make the tests below fail
    // for another reason.
    ASSERT_EQ(layer->KlicRadkuEvidence(), "--12a121");
  }

  // The key fields are complete before the row is added, so its key does not change inside the
  // set.
  TRadekLHEvidence* add(TRadekLHEvidenceMN& set, const char* psk, const char* etaz) {
    auto* r = new TRadekLHEvidence();
    r->ODD = 12;
    r->DIL = "a";
    r->POR = "1";
    r->PSK = psk;
    r->SetETAZ(etaz);
    set.SetNextElement(r);
    return r;
  }

  TLHC unit;
  TEtaz* layer = nullptr;
};

TEST_F(LayerRecordsTest, ALayerTakesItsRowsFromTheUnitsSetWhichKeepsThem) {
  // The unit's set is sorted by OddDilPorPskEtMinus.
  auto* all = new TRadekLHEvidenceMN();
  TRadekLHEvidence* other = add(*all, "1", "1");
  TRadekLHEvidence* notMine = add(*all, "2/3", "");  // ETAZ read from PSK: "2", not this layer
  // Two rows with the same key --12a121: both must be taken, not just the first found.
  TRadekLHEvidence* mine1 = add(*all, "2", "1");
  TRadekLHEvidence* mine3 = add(*all, "2", "1");
  add(*all, "3", "1");
  unit.SetRadekLHEvidenceMN(all);
  // The current row is chosen in the unit's set to see whether the layer's set takes it over.
  all->SetAktualniPrvek(mine3);

  TRadekLHEvidenceMN* own = layer->RadekLHEvidenceMN();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Count(), 2);
  EXPECT_TRUE(own->ObsahujePrvek(mine1));
  EXPECT_TRUE(own->ObsahujePrvek(mine3));
  EXPECT_FALSE(own->ObsahujePrvek(notMine));
  EXPECT_FALSE(own->ObsahujePrvek(other));
  EXPECT_EQ(own->AktualniPrvek(), mine3);
  EXPECT_EQ(layer->RadekLHEvidenceMN(), own);
  EXPECT_EQ(unit.AktualniRadekEvidenceVzdy(), mine3);

  // Freeing the layer's set leaves the records in the unit's set.
  layer->FreeElement(own);
  EXPECT_EQ(all->Count(), 5);
  EXPECT_TRUE(all->ObsahujePrvek(mine1));
  EXPECT_EQ(layer->RadekLHEvidenceMN()->Count(), 2);
}

TEST_F(LayerRecordsTest, WithoutTheUnitsSetALayerHasAnEmptySet) {
  TRadekLHEvidenceMN* own = layer->RadekLHEvidenceMN();
  EXPECT_EQ(own->Count(), 0);
  EXPECT_EQ(own->AktualniPrvek(), nullptr);
  // Asking the unit for a current row creates one when there is none, and the set the layer
  // already handed out must contain it.
  TRadekLHEvidence* placeholder = unit.AktualniRadekEvidenceVzdy();
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(own->ObsahujePrvek(placeholder), true);
}

}  // namespace
}  // namespace lhp
