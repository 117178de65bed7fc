// Tests of the code-list container: its sets, the registered classes, the decision-type table and the ORP of a cadastral area.
#include "forest/management/code_list_container.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "forest/code_lists/code_list_fixture_test.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/base/plan_data_sources.h"
#include "forest/management/forest_unit_double.h"
#include "forest/base/test_classes_test.h"
#include "framework/core/class_registry.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

using engine::FieldDef;
using engine::FieldType;
using forest_test::WriteTable;

// Every test runs with the test classes registered and with a recorder in place of the real user
// interface, so messages can be checked instead of shown.
class CodeListContainerTest : public ::testing::Test {
 protected:
  void SetUp() override { forest_test::RegisterTestClasses(); }

  ScopedRecordingUi ui;
};

TEST_F(CodeListContainerTest, ANewContainerHoldsFourteenEmptySetsInOrder) {
  TCiselGremo g;
  struct SetCase {
    const char* cls;
    const char* prefix;
    const char* name;
  };
  // Class, name prefix for new elements, and the set's own name. Only the organisation levels and
  // the cadastral areas have a name that differs from the class.
  const std::vector<SetCase> expected = {
      {"THospSoubRslMN", "HospSoubRsl", "THospSoubRslMN"},
      {"TLesTypRslMN", "LesTypRsl", "TLesTypRslMN"},
      {"TDrKtgRslMN", "DrKtgRsl", "TDrKtgRslMN"},
      {"TSpecPodHSRslMN", "SpecPodHSRsl", "TSpecPodHSRslMN"},
      {"TProbirkaRslMN", "ProbirkaRsl", "TProbirkaRslMN"},
      {"TCisHsMN", "CiHS", "TCisHsMN"},
      {"TMZDHospSoubMN", "MzdHS", "TMZDHospSoubMN"},
      {"TOrgUrMN", "OrgUr", "OrgUr1MN"},
      {"TOrgUrMN", "OrgUr", "OrgUr2MN"},
      {"TOrgUrMN", "OrgUr", "OrgUr3MN"},
      {"TOLHMN", "CiOLH", "TOLHMN"},
      {"TKodPopisMN", "KodPop", "katastryMN"},
      {"TmajetkyMN", "CiMaj", "TmajetkyMN"},
      {"TTypRozhodnutiMN", "TypRozh", "TTypRozhodnutiMN"},
  };
  // Must stop the test on a mismatch, because the loop below uses the child index to address the
  // expected list.
  ASSERT_EQ(g.Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < g.Count(); ++i) {
    SCOPED_TRACE(i + 1);
    auto* set = As<TLesniMnozina>(g.GetElement(i));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->ClassName(), expected[static_cast<std::size_t>(i)].cls);
    EXPECT_EQ(set->PredponaName(), expected[static_cast<std::size_t>(i)].prefix);
    EXPECT_EQ(set->Name(), expected[static_cast<std::size_t>(i)].name);
    EXPECT_EQ(set->Count(), 0);
  }
  // The members are those children.
  EXPECT_EQ(g.GetElement(0), g.HospSoubRslMN());
  EXPECT_EQ(g.GetElement(5), g.CisHsMN());
  // Index 9 is the third of three sets of the same class, so this catches members wired to the
  // wrong level.
  EXPECT_EQ(g.GetElement(9), g.OrgUr3MN());
  EXPECT_EQ(g.GetElement(10), g.OLHMN());
  EXPECT_EQ(g.GetElement(12), g.majetkyMN());
  EXPECT_EQ(g.GetElement(13), g.TypRozhodnutiMN());
  EXPECT_EQ(g.FOraVZQ(), nullptr);
  // The base constructor runs first and sets the prefix "KodPop"; the "OrgUr" expected above shows
  // that the derived constructor's setup replaces it.
  EXPECT_TRUE(g.OrgUr1MN()->InheritsFrom(TKodPopisMN::staticClass()));
}

// Checks the ids as a run without gaps, so a class added in the middle of the registration fails
// here even if all names are still found.
TEST_F(CodeListContainerTest, TheUnitRegistersItsTwentyThreeClassesInOrder) {
  const std::vector<std::string> order = {
      "Tmajetky",       "TmajetkyMN",     "TMajPoPorostech", "TMajPoPorostechMN", "TTransforDleMajiteleMN",
      "TTransforDleMajitele", "THospSoubRslMN", "THospSoubRsl", "TLesTypRslMN",  "TLesTypRsl",
      "TDrKtgRslMN",    "TDrKtgRsl",      "TSpecPodHSRslMN", "TSpecPodHSRsl",   "TProbirkaRslMN",
      "TProbirkaRsl",   "TCisHsMN",       "TCisHs",          "TVybTextMN",      "TVybText",
      "TPoznNmdDto",    "TOLH",           "TOLHMN"};
  // Marks that there is no predecessor yet: the first id is free, and only the distances after it
  // are fixed.
  std::int32_t previous = -1;
  for (const std::string& name : order) {
    SCOPED_TRACE(name);
    TGremoClass* c = ClassRegistry().FindClass(name);
    ASSERT_NE(c, nullptr);
    if (previous >= 0) {
      EXPECT_EQ(c->ClassID(), previous + 1);  // one after another, nothing between
    }
    previous = c->ClassID();
  }
  // These classes have class information but are not registered as element classes, so they cannot
  // be created by name.
  for (const char* name : {"TCiselGremo", "TKodPopis", "TKodPopisMN", "TOrgUr", "TOrgUrMN", "TTypRozhodnuti",
                           "TTypRozhodnutiMN", "TMZDHospSoub", "TMZDHospSoubMN"}) {
    EXPECT_EQ(FindElementClass(name), nullptr) << name;
  }
  // Creating the object by name, as a reader of stored elements would, must already give it the
  // three lists through its constructor.
  std::unique_ptr<Object> dto(FindElementClass("TPoznNmdDto")->create());
  auto* e = As<TPoznNmdDto>(dto.get());
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(e->GetElement(i)->ClassName(), "TVybTextMN");
}

// Builds a small tree of unit, plan, container and element, then checks that an element deep
// inside reaches both the container and the plan code through its owners.
TEST_F(CodeListContainerTest, ElementsBelowAForestUnitShareItsContainerAndReadTheirPlanCode) {
  TLesniCelekDouble unit;
  auto* plan = new forest_test::TUnitRecordT();
  plan->SetName("TLHC");
  // The only place where the code is set; the forester and the organisation level below must both
  // read 123 from here.
  plan->LHC_KOD = 123;
  unit.SetNextElement(plan);
  TCiselGremo* g = As<TCiselGremo>(unit.CiselGremo());
  ASSERT_NE(g, nullptr);
  // Makes the new element the current one, which the next line picks up; its name becomes prefix,
  // blank and key, "CiOLH 7".
  g->OLHMN()->SetNovyPrvek("7");
  auto* olh = As<TOLH>(g->OLHMN()->AktualniPrvek());
  ASSERT_NE(olh, nullptr);
  EXPECT_EQ(olh->Name(), "CiOLH 7");
  EXPECT_EQ(CiselGremoOf(olh), g);
  // Reads through the property name, so the registration is tested together with the method.
  EXPECT_EQ(olh->ReadPropertyAsInteger("LHC_KOD"), 123);
  g->OrgUr2MN()->SetNovyPrvek("A");
  EXPECT_EQ(As<TOrgUr>(g->OrgUr2MN()->AktualniPrvek())->LHC_KOD(), 123);

  // Without an owner there is no plan and no container: the code reads -1 and the lookup gives
  // nil.
  TOLH alone;
  EXPECT_EQ(alone.LHC_KOD(), -1);
  EXPECT_EQ(CiselGremoOf(&alone), nullptr);
}

TEST_F(CodeListContainerTest, DecisionTypesFirstRowOfAKeyWins) {
  engine::testing::TempDir dir;
  engine::Session session;
  // Rows one and three share the key "ROZ-1 2", so three rows must give two elements, the first
  // with the description of row one.
  WriteTable(session, dir.path(), "CisDokum.DB",
             {{"Typ_Dokum", FieldType::Alpha, 10}, {"Kod", FieldType::Alpha, 10}, {"Popis", FieldType::Alpha, 40}},
             {{"ROZ", "1 2", "první"}, {"ROZ", "3", "jiné"}, {"ROZ", "1 2", "druhé"}});
  TCiselGremo g;
  g.NactiTypyRozhodnuti((dir.path() / "cisdokum.db").string(), &session);  // found whatever its letter case
  EXPECT_TRUE(ui.ui.messages.empty());
  TTypRozhodnutiMN* set = g.TypRozhodnutiMN();
  ASSERT_EQ(set->Count(), 2);
  auto* first = As<TTypRozhodnuti>(set->GetElement(0));
  // The element name keeps the blank inside the code, while JedinecnyTyp removes it: "ROZ" and "1
  // 2" become "ROZ12".
  EXPECT_EQ(first->Name(), "TypRozh ROZ-1 2");
  EXPECT_EQ(first->Popis, "první");
  EXPECT_EQ(first->Kod, "1 2");
  EXPECT_EQ(first->JedinecnyTyp(), "ROZ12");
  EXPECT_EQ(first->ReadPropertyAsText("JedinecnyTyp"), "ROZ12");
}

// Covers a table that cannot be opened, one without a required column and one without the optional
// column.
TEST_F(CodeListContainerTest, DecisionTypeTableFailuresNameTheTableAndTheStep) {
  engine::testing::TempDir dir;
  engine::Session session;
  // Lacks Kod, which is read before an element is made: the message names step 3 and no row is
  // left behind.
  WriteTable(session, dir.path(), "BezKodu.DB", {{"Typ_Dokum", FieldType::Alpha, 10}, {"Popis", FieldType::Alpha, 40}},
             {{"ROZ", "a"}});
  // Lacks only Popis, so its row is loaded and nothing is reported.
  WriteTable(session, dir.path(), "BezPopisu.DB", {{"Typ_Dokum", FieldType::Alpha, 10}, {"Kod", FieldType::Alpha, 4}},
             {{"ROZ", "1"}});
  struct FailCase {
    const char* file;
    const char* message;  // after the quoted path
    int rows;
  };
  // Pkod is empty in both messages because neither failure gets as far as an element. A null
  // message means that none is expected.
  for (const FailCase& c : {FailCase{"Chybi.DB", ". Volejte horkou linku. Pkod= Krok=1", 0},
                            FailCase{"BezKodu.DB", ". Volejte horkou linku. Pkod= Krok=3", 0},
                            FailCase{"BezPopisu.DB", nullptr, 1}}) {
    SCOPED_TRACE(c.file);
    // The recorder belongs to the fixture and lasts for the whole loop, so the previous case's
    // message must go first.
    ui.ui.messages.clear();
    TCiselGremo g;
    const std::string path = (dir.path() / c.file).string();
    g.NactiTypyRozhodnuti(path, &session);
    if (c.message) {
      // Comparing the whole list also proves that the failure was reported exactly once.
      EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Problémy v tabulce \"" + path + "\"" + c.message});
    } else {
      EXPECT_TRUE(ui.ui.messages.empty());
    }
    EXPECT_EQ(g.TypRozhodnutiMN()->Count(), c.rows);
  }
}

// KU.db and Obce.db of a 1998 data set: areas by KODKU6, municipalities in KODOB order.
MemoryCadastralTables cadastre() {
  // Holds one example of each outcome: KODOB 3701 occurs twice with different CISORP, 3800 has no
  // municipality row, and 3900 has a blank CISORP. The area keys lie ten apart, leaving room to
  // ask for codes between them.
  return MemoryCadastralTables({{{"KODKU6", "100010"}, {"KODOB", "3701"}},
                                {{"KODKU6", "100020"}, {"KODOB", "3800"}},
                                {{"KODKU6", "100030"}, {"KODOB", "3900"}},
                                {{"KODKU6", "100040"}, {"KODOB", "3702"}}},
                               {{{"KODOB", "3600"}, {"CISORP", "1"}},
                                {{"KODOB", "3701"}, {"CISORP", "2"}},
                                {{"KODOB", "3701"}, {"CISORP", "3"}},
                                {{"KODOB", "3702"}, {"CISORP", "4"}},
                                {{"KODOB", "3900"}, {"CISORP", ""}}});
}

// Tables that offer only the nearest-key moves of their indexes, as an
// engine-backed source does: the exact-match forms come from the interface.
class NearestOnlyTables : public MemoryCadastralTables {
 public:
  explicit NearestOnlyTables(MemoryCadastralTables t) : MemoryCadastralTables(std::move(t)) {}
  // Naming the interface in the call skips the version of MemoryCadastralTables; an unqualified
  // call would come back to this method and recurse without end.
  bool MoveAreaToKey(std::int32_t kodKu6) override { return CadastralTables::MoveAreaToKey(kodKu6); }
  bool MoveMunicipalityToKey(std::string_view kodOb) override {
    return CadastralTables::MoveMunicipalityToKey(kodOb);
  }
};

TEST_F(CodeListContainerTest, TheOrpOfACadastralAreaNeedsItsExactKey) {
  // The same cases run against both sources, so direct matching and nearest-key moves must agree.
  // With a nearest-key move alone, 100015 would land on a neighbouring area and yield a wrong
  // code.
  MemoryCadastralTables scanned = cadastre();
  NearestOnlyTables seeked(cadastre());
  struct OrpCase {
    std::int32_t ku;
    std::optional<std::int32_t> orp;
  };
  // 100010 leads to KODOB 3701 and its first CISORP 2, hence 200002, not 200003; 100040 leads to
  // 3702 and CISORP 4, hence 200004.
  for (const OrpCase& c : {
           OrpCase{100010, 200002},        // the first municipality of the area's KODOB
           OrpCase{100040, 200004},
           OrpCase{100005, std::nullopt},  // between keys: not the next area's
           OrpCase{100015, std::nullopt},
           OrpCase{999999, std::nullopt},  // above every key: not the last area's
           OrpCase{100020, std::nullopt},  // its municipality is not in the table
           OrpCase{100030, std::nullopt},  // its municipality has no ORP
       }) {
    SCOPED_TRACE(c.ku);
    EXPECT_EQ(OrpZKatastru(c.ku, scanned), c.orp);
    EXPECT_EQ(OrpZKatastru(c.ku, seeked), c.orp);
  }
  // With no rows at all the first move already fails, which must give nothing and not an error.
  MemoryCadastralTables empty({}, {});
  EXPECT_EQ(OrpZKatastru(100010, empty), std::nullopt);
}

TEST_F(CodeListContainerTest, AnUnknownCadastralAreaKeepsTheForestryOfficeAndIsReported) {
  MemoryCadastralTables t = cadastre();
  // Catches the reports in a list, so that each case can be checked for whether it produced one.
  ScopedForestMessages reports;
  struct OfficeCase {
    std::int32_t lesUrad, ku, expected;
    bool reported;
  };
  // The office must lie in 100000..199999 and the area in 100000..999999 before a lookup happens;
  // 99999 and 200001 sit just outside the office range and must stay silent, unlike a failed
  // lookup.
  for (const OfficeCase& c : {
           OfficeCase{150000, 100010, 200002, false},  // replaced by the area's ORP
           OfficeCase{150000, 100015, 150000, true},   // unknown area: kept
           OfficeCase{150000, 100020, 150000, true},   // area without municipality: kept
           OfficeCase{99999, 100010, 99999, false},    // not a six-digit office: not looked up
           OfficeCase{200001, 100010, 200001, false},
           OfficeCase{150000, 99999, 150000, false},   // not a six-digit area
       }) {
    SCOPED_TRACE(std::to_string(c.lesUrad) + " " + std::to_string(c.ku));
    // The list grows over all cases, so only the difference belongs to this call.
    const std::size_t before = reports.texts().size();
    EXPECT_EQ(LES_URADDleKatastru(c.lesUrad, c.ku, &t), c.expected);
    EXPECT_EQ(reports.texts().size() - before, c.reported ? 1u : 0u);
    if (c.reported) {
      // The report must name the area concerned, since that is what the user has to look up.
      EXPECT_NE(reports.texts().back().find(std::to_string(c.ku)), std::string::npos);
    }
  }
  // Office and area are both in range here, so it is the absence of tables alone that keeps the
  // value.
  EXPECT_EQ(LES_URADDleKatastru(150000, 100010, nullptr), 150000);
}

}  // namespace
}  // namespace lhp
