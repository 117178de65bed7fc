// Tests of the base forest element: data-source kind, copies, owner searches.
#include "forest/base/forest_element.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forest/base/field_states.h"
#include "forest/base/forest_lists.h"
#include "forest/base/plan_data_sources.h"
#include "forest/management/forest_unit_double.h"
#include "forest/base/test_classes_test.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

using forest_test::TLayerT;
using forest_test::TStandSetT;
using forest_test::TStandT;
using forest_test::TUnitRecordT;

// Checks the base element on small trees built by hand: how a source kind is inherited, what a
// copy takes over, how owner searches choose an answer and how subtree values are added up. The
// last tests go on to a forest unit double and the cadastre helpers. Owners usually live on the
// stack and leaves are made with new. A stack element that was added as a child is taken out with
// SetElementToRemove before its test ends, so the tree is never asked to free it.
class ForestElementTest : public ::testing::Test {
 protected:
  void SetUp() override { forest_test::RegisterTestClasses(); }
  ScopedRecordingUi ui;
};

// The element asks upwards again as long as the answer is 7, so a kind set later on the unit still
// reaches it through middle. The first known kind (2) is stored in the element itself, which is
// why changing the unit to 4 no longer shows.
TEST_F(ForestElementTest, DataSourceKindIsInheritedAndKeptOnceKnown) {
  TObecnyLesniPrvek unit, middle;
  auto* e = new TObecnyLesniPrvek();
  unit.SetNextElement(&middle);
  middle.SetNextElement(e);
  EXPECT_EQ(e->DruhZdroje(), kSourceUnknown);
  EXPECT_EQ(e->OwnDruhZdroje(), kSourceUnknown);  // 7 is never kept
  unit.SetOwnDruhZdroje(kSourceParadox1998);
  EXPECT_EQ(e->DruhZdroje(), kSourceParadox1998);  // through two owners
  unit.SetOwnDruhZdroje(kSourceStandard);
  EXPECT_EQ(e->DruhZdroje(), kSourceParadox1998);  // kept
  unit.SetElementToRemove(&middle);
}

// Within one walk a missing kind is remembered, and SetOwnDruhZdroje on any element ends that
// memory. The second half covers the other way out: a change of the tree sets no kind, so only a
// new walk makes the element climb again.
TEST_F(ForestElementTest, DataSourceKindInAStableTreeSeesAKindSetMeanwhile) {
  TObecnyLesniPrvek unit, middle, other;
  auto* e = new TObecnyLesniPrvek();
  unit.SetNextElement(&middle);
  middle.SetNextElement(e);
  {
    // The braces matter: the walk must be over before elements are added or moved, because its
    // kept answers assume an unchanged tree.
    const DruhZdrojeVeStalemStromu walk;
    EXPECT_EQ(e->DruhZdroje(), kSourceUnknown);
    EXPECT_EQ(e->DruhZdroje(), kSourceUnknown);  // the kept answer
    unit.SetOwnDruhZdroje(kSourceParadox1998);   // between two reads of the walk
    EXPECT_EQ(e->DruhZdroje(), kSourceParadox1998);
  }
  // A tree changed between two walks: the next walk climbs the new owners.
  auto* f = new TObecnyLesniPrvek();
  other.SetNextElement(f);
  {
    const DruhZdrojeVeStalemStromu walk;
    EXPECT_EQ(f->DruhZdroje(), kSourceUnknown);
  }
  // Now f reaches the unit through other and middle. No kind is set here, so f's earlier empty
  // answer can only be dropped by the next walk's start.
  middle.SetNextElement(&other);
  {
    const DruhZdrojeVeStalemStromu walk;
    EXPECT_EQ(f->DruhZdroje(), kSourceParadox1998);
  }
  middle.SetElementToRemove(&other);
  unit.SetElementToRemove(&middle);
}

TEST_F(ForestElementTest, NewCopyTakesValuesAndColoursButNoChildren) {
  TStandT stand;
  stand.SetName("POR A");
  stand.Hodnota = 12;
  stand.Text = "Smrk";
  stand.SetRId(40);
  stand.SetVazba(4);
  stand.VytvorVlastnosti();
  // Written in lower case here and read back as "HODNOTA" below, so the lookup of a property's
  // colour has to ignore case.
  NastavBarvuProperty(&stand, "hodnota", clAqua);
  NastavBarvuProperty(&stand, "Text", clYellow);
  // Gives the source a real child, so that the check for no layers in the copy means something.
  stand.SetNextElement(new TLayerT());

  // NovaKopie hands the new element to its caller, hence the unique_ptr.
  std::unique_ptr<TObecnyLesniPrvek> copy(stand.NovaKopie());
  auto* c = As<TStandT>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Name(), "POR A");
  EXPECT_EQ(c->Hodnota, 12);
  EXPECT_EQ(c->Text, "Smrk");
  // The source holds 40 and 4 and a fresh element holds 0, so -1 shows that the copy sets both
  // fields itself.
  EXPECT_EQ(c->RId(), -1);
  EXPECT_EQ(c->Vazba(), -1);
  EXPECT_TRUE(c->BylNoveVytvoren());
  EXPECT_EQ(BarvaProperty(c, "HODNOTA"), clAqua);
  EXPECT_EQ(BarvaProperty(c, "Text"), clYellow);
  // Never coloured on the source, so the copy answers with the default colour.
  EXPECT_EQ(BarvaProperty(c, "Objem"), clInfoBk);
  EXPECT_EQ(c->CountOfClass(TLayerT::staticClass()), 0);
  EXPECT_EQ(c->Count(), 1);  // only its own field-state list
}

// The colour is set between the two creating calls, so a list that was rebuilt or added twice
// would show up as a lost colour or a count of 2.
TEST_F(ForestElementTest, CreatingTheFieldStatesTwiceKeepsTheColours) {
  TStandT stand;
  stand.VytvorVlastnosti();
  NastavBarvuProperty(&stand, "Objem", clAqua);
  stand.VytvorVlastnosti();
  stand.ZajistiVlastnosti();
  EXPECT_EQ(stand.CountOfClass(TVlastnostiMN::staticClass()), 1);
  EXPECT_EQ(BarvaProperty(&stand, "Objem"), clAqua);
  // One entry per property after LastIndex, the base element's own ones included.
  std::vector<std::string> entries;
  for (int i = 0; i < stand.Vlastnosti()->Count(); ++i) entries.push_back(stand.Vlastnosti()->GetElement(i)->Name());
  EXPECT_EQ(entries.front(), "VLAS Puvodni_oznaceni");
  EXPECT_EQ(entries.back(), "VLAS Objem");
  // Entries stand for the indexes after LastIndex up to the last property: with 10 properties and
  // LastIndex at 3, that is 10 - 3 - 1 = 6.
  EXPECT_EQ(static_cast<int>(entries.size()), PropertyCountOf(&stand) - IndexOfProp(&stand, "LastIndex") - 1);
}

TEST_F(ForestElementTest, OwnerSearchesTakeTheFirstAnswerFound) {
  // The element has two owners; only the first leads to the unit record.
  TObecnyLesniPrvek unit, first, second;
  auto* lhc = new TUnitRecordT();
  lhc->SetName("TLHC");
  lhc->LHC_KOD = 512;
  unit.SetNextElement(lhc);
  auto* list = new TLesniStringListElement();
  // Lower case on purpose: this search ignores case, while "TLHC" and "CiselGremo" must match
  // exactly.
  list->SetName("seznamexportstandard");
  unit.SetNextElement(list);
  auto* gremo = new TObecnyLesniPrvek();
  gremo->SetName("CiselGremo");
  unit.SetNextElement(gremo);
  unit.SetNextElement(&first);
  auto* e = new TObecnyLesniPrvek();
  first.SetNextElement(e);
  second.SetNextElement(e);

  EXPECT_EQ(e->LHCOwnEnt(), lhc);
  EXPECT_EQ(e->LHC_KODOwnEnt(), 512);
  EXPECT_EQ(e->SeznamExportStandard(), list);
  EXPECT_EQ(e->ciselGremoOwnEnt(), gremo);
  // Nothing above the element is a tciselnik, so the search runs out of owners and ends in nil.
  EXPECT_EQ(e->Ciselnik(), nullptr);
  EXPECT_EQ(ReadPropAsText(e, "LHC_KODOwnEnt"), "512");
  TObecnyLesniPrvek lonely;
  EXPECT_EQ(lonely.LHC_KODOwnEnt(), -1);
  // The unit record is a child of an owner, not an owner itself, so OwnerTridy does not find it
  // although LHCOwnEnt does.
  EXPECT_EQ(e->OwnerTridy(TUnitRecordT::staticClass()), nullptr);
  EXPECT_EQ(e->OwnerTridy(TObecnyLesniPrvek::staticClass()), &first);

  // The element hangs under two owners, so it leaves the first one before the second frees it.
  first.SetElementToRemove(e);
  second.FreeElement(e);
  unit.SetElementToRemove(&first);
}

// The mark sits two levels down, which proves that the search goes past the direct children.
TEST_F(ForestElementTest, EditedOrNewAnywhereBelow) {
  TObecnyLesniPrvek top;
  auto* mid = new TObecnyLesniPrvek();
  auto* leaf = new TObecnyLesniPrvek();
  top.SetNextElement(mid);
  mid->SetNextElement(leaf);
  EXPECT_FALSE(top.BylEditovanNeboNoveVytvorenRekurz());
  leaf->SetPuvodni_oznaceni(kNewlyCreatedMark);
  EXPECT_TRUE(top.BylEditovanNeboNoveVytvorenRekurz());
  EXPECT_TRUE(leaf->BylNoveVytvoren());
  EXPECT_FALSE(leaf->MaSmazanyRekurz());
}

TEST_F(ForestElementTest, SumOverTheSubtreeRoundsHalvesToEven) {
  struct SumCase {
    std::vector<double> layers;
    int sum;
  };
  // Only the total is rounded: 2.5 + 2.5 gives 5, whereas rounding each layer first would give 2 +
  // 2 = 4. The single values 0.5 and 1.5 go to their even neighbours 0 and 2.
  for (const SumCase& c : {SumCase{{2.5, 2.5}, 5}, SumCase{{0.5}, 0}, SumCase{{1.5}, 2}, SumCase{{}, 0}}) {
    TStandT stand;  // no property of that name: adds nothing
    for (double v : c.layers) {
      auto* layer = new TLayerT();
      layer->Etaz_ZAS_CELK = v;
      stand.SetNextElement(layer);
    }
    EXPECT_EQ(stand.SumaPodleProperty("Etaz_ZAS_CELK"), c.sum);
  }
}

TEST_F(ForestElementTest, PlanSourcesOfTheForestUnitAbove) {
  TLesniCelekDouble unit;
  unit.kinds["/data/plan"] = kSourceParadox1998;
  TStandSetT set;
  unit.SetNextElement(&set);
  set.SetNovyPrvek("A");
  // SetNovyPrvek leaves the element it made as the current one of the set.
  auto* stand = As<TObecnyLesniPrvek>(set.AktualniPrvek());
  ASSERT_EQ(stand->PlanSources(), &unit);
  EXPECT_EQ(stand->PlanSources()->ZjistiDruhZdroje("/data/plan"), kSourceParadox1998);
  // Depends on the detection call just above, which sets the unit's own kind; the stand then
  // inherits it through the set.
  EXPECT_EQ(stand->DruhZdroje(), kSourceParadox1998);
  EXPECT_EQ(stand->PlanSources()->Katastr6mist9Mist(), "dleDat");

  TOwnerEntity* gremo = unit.CiselGremo();
  EXPECT_EQ(unit.CiselGremo(), gremo);
  EXPECT_EQ(stand->ciselGremoOwnEnt(), gremo);
  // Counts by name, since equal pointers alone would not reveal a second container added by the
  // repeated calls.
  int named = 0;
  for (int i = 0; i < unit.Count(); ++i) named += unit.GetElement(i)->Name() == "CiselGremo";
  EXPECT_EQ(named, 1);
  TLesniMnozina* transfor = unit.TransforDleMajiteleMN();
  ASSERT_NE(transfor, nullptr);
  EXPECT_EQ(transfor->Name(), "TransforDleMajiteleMN");
  EXPECT_GE(unit.IndexOf(transfor), 0);
  EXPECT_EQ(transfor->Count(), 0);
  EXPECT_EQ(unit.TransforDleMajiteleMN(), transfor);
  // Taken out of the unit, the list is made again on the next call.
  unit.SetElementToRemove(transfor);
  TLesniMnozina* again = unit.TransforDleMajiteleMN();
  ASSERT_NE(again, nullptr);
  EXPECT_GE(unit.IndexOf(again), 0);
  unit.SetElementToRemove(&set);

  TObecnyLesniPrvek outside;
  EXPECT_EQ(outside.PlanSources(), nullptr);
}

TEST_F(ForestElementTest, CadastreModeAndTables) {
  struct ModeCase {
    const char* text;
    CadastreCodeMode mode;
    bool known;
  };
  for (const ModeCase& c : {ModeCase{"dleDat", CadastreCodeMode::DleDat, true},
                            ModeCase{" ku6mist ", CadastreCodeMode::Ku6Mist, true},
                            ModeCase{"KU 9 MIST", CadastreCodeMode::Ku9Mist, true},
                            ModeCase{"", CadastreCodeMode::DleDat, false},
                            ModeCase{"jinak", CadastreCodeMode::DleDat, false}}) {
    SCOPED_TRACE(c.text);
    // Starts as the opposite of the expected value, so a parser that leaves the flag unwritten
    // fails the check.
    bool known = !c.known;
    EXPECT_EQ(ParseCadastreCodeMode(c.text, &known), c.mode);
    EXPECT_EQ(known, c.known);
  }
  // The first list holds the areas, the second the municipalities, and KODOB joins them: area
  // 100010 leads to 3701, which has two rows, and area 100020 to 3800, which has none.
  MemoryCadastralTables t({{{"KODKU6", "100010"}, {"KODOB", "3701"}}, {{"KODKU6", "100020"}, {"KODOB", "3800"}}},
                          {{{"KODOB", "3600"}, {"CISORP", "1"}},
                           {{"KODOB", "3701"}, {"CISORP", "2"}},
                           {{"KODOB", "3701"}, {"CISORP", "3"}}});
  ASSERT_TRUE(t.MoveAreaToNearest(100005));  // between keys: the next greater
  EXPECT_EQ(t.AreaField("kodku6"), "100010");
  EXPECT_EQ(t.MunicipalityField("CISORP"), "2");  // the first of its KODOB
  ASSERT_TRUE(t.MoveAreaToNearest(999999));       // above all: the last
  EXPECT_EQ(t.AreaField("KODKU6"), "100020");
  // The move to another area must not leave the "2" of the previous municipality behind.
  EXPECT_EQ(t.MunicipalityField("CISORP"), "");  // no municipality of 3800
}

}  // namespace
}  // namespace lhp
