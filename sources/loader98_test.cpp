// Tests of the 1998 loader: the sample loaded whole against a reviewed dump,
// a compartment of anomalies with the messages and the tree they give, rows
// that cannot be read, and the unit header.
#include "sources/loader98.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "engine/session.h"
#include "engine/table.h"
#include "forest/code_lists/code_list.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "sources/loader98_rows.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using engine::Value;
using testing::SampleCopy;
namespace fs = std::filesystem;

// ---- the dump ------------------------------------------------------------------------

// The properties shown per class; the rest of an element is its class,
// name and children.
const std::map<std::string, std::vector<const char*>>& dumpedProperties() {
  static const std::map<std::string, std::vector<const char*>> props = {
      {"TLHC",
       {"RId", "LHC_KOD", "LHC_NAZ", "LHP_OD", "LHP_DO", "ETAT_TO", "ETAT_TV", "ETAT", "ETAT_TVYB", "LHP_Z_OD",
        "LHP_Z_DO", "LHP_Z_TAX", "LHP_TAX", "TEZ_PROC", "NOR_PAS", "LHC_PN_PRO", "LHC_IND", "LHC_MAX", "LHO", "LHP_LIC",
        "LHP_Z_LIC", "MVYCH_DO40", "PUVOD_DAT", "LHC_IND_TV", "LHC_IND_TO", "KU_DATUM"}},
      {"TOddeleni", {"RId", "Vazba", "ODD", "Puvodni_oznaceni"}},
      {"TDilec", {"RId", "Vazba", "DIL", "Puvodni_oznaceni"}},
      {"TPorost",
       {"RId", "Vazba", "Puvodni_oznaceni", "POR", "MAJ_KOD", "MAJ_DRUH", "PAS_OHR", "LES_OBL", "KAT_SPEC", "Cil_HS",
        "ZVL_STATUT", "ORG_UROVEN1", "ORG_UROVEN2", "ORG_UROVEN3", "SDR_POR", "DRUH_POZ", "OLH_98", "POR_TEXT_Vse",
        "BylEditovan"}},
      {"TKategorie1", {"RId", "Vazba", "KATEGORIE", "Puvodni_oznaceni"}},
      {"TZvlSt", {"RId", "Vazba", "ZVL_STATUT", "Z_Porostu", "BylEditovan", "Puvodni_oznaceni"}},
      {"TOrg_Uroven", {"ORG_UROVEN", "Puvodni_oznaceni"}},
      {"TBezlesi",
       {"RId", "Vazba", "BZL", "MAJ_KOD_BZL", "MAJ_DRUH_BZL", "KU_KOD", "LLES_URAD", "LES_URAD", "BZL_P0", "BZL_P",
        "BZL_V", "KVAL_P_BZL", "BZL_VYUZ", "BZL_DRUH", "POT_VLAST_BZL", "SKUPPARC_BZL", "INV_CIS_BZL"}},
      {"TJinyPozemek",
       {"RId", "Vazba", "JP", "JP_PUPFL", "MAJ_KOD_JP", "KU_KOD", "LLES_URAD", "JP_P0", "JP_P", "JP_V", "KVAL_P_JP",
        "JP_VYUZ", "JP_DRUH", "DRUH_POZ_JP", "SKUPPARC_JP"}},
      {"TOstatni",
       {"RId", "Vazba", "OST", "MAJ_KOD_OST", "KU_KOD", "LLES_URAD", "OST_P0", "OST_P", "OST_V", "KVAL_P_OST",
        "OST_VYUZ", "OP_DRUH", "DRUH_POZ_OST", "SKUPPARC_OST"}},
      {"TPorostniSkupina",
       {"RId", "Vazba", "Puvodni_oznaceni", "PSK", "LT", "SLT", "KU_KOD", "LLES_URAD", "LES_URAD", "TER_TYP",
        "HOSP_TVAR", "PRIB_VZD", "Uzivatel", "HOSP_ZP", "KVAL_P", "POT_VLAST", "PSK_P", "Plocha", "PSK_P0", "PSK_V",
        "DAN", "SKUPPARC", "Terenni_skupina", "PSK_TEXT"}},
      {"TEtaz",
       {"RId", "Vazba", "Puvodni_oznaceni", "ETAZ", "HS", "VEK", "ZAKM", "OBMYTI", "OBN_DOBA", "POC_OBNOVY", "ETAZ_PP",
        "ETAZ_PS", "M_Z_ZASOBY", "Rok_zjisteni_zasoby", "MZDs", "MZDi", "HOSP_TV", "TO_ZPUSOB", "PRO_P", "PRO_NAL", "PRO_POC",
        "TV_P", "TV_NAL", "TV_POC", "TO_P", "TO_NAL", "TO_DUVOD"}},
      {"TZalesneni", {"RId", "Vazba", "Puvodni_oznaceni", "ZAL_DRUH", "ZAL_P", "ZAL_DR", "ZAL_DR_P", "ZpZadZal"}},
      {"TDrevina",
       {"RId", "Vazba", "Puvodni_oznaceni", "DR_ZKR", "ZAST", "TLOUSTKA", "VYSKA", "POCET_KMENU", "PROC_SOUS", "BON_A",
        "BON_R", "ZAS_TAB_HA", "DR_ZAS_HA", "DR_ZAS_CEL", "VYCETNI_ZAKLADNA", "Vi", "PLOCHA_DREVINY", "GEN_KLAS",
        "DR_PUVOD", "DR_KVAL", "ZPZADZAS", "DR_STAV_ZPRAC", "DR_TV", "N_ProcentoTV", "N_ObjemHaTV", "ZpZadTV",
        "TV_STAV_ZPRAC", "JedinaProTV_P", "DR_TO", "ZpZadTO", "TO_STAV_ZPRAC", "JedinaProTO_P"}},
      {"TPoskozeni", {"RId", "Vazba", "Puvodni_oznaceni", "POSKOZ_D", "POSKOZ_R"}},
  };
  return props;
}

void dump(const TElement& e, int depth, std::ostringstream& out) {
  const std::string cls = e.classInfo().name();
  const auto& props = dumpedProperties();
  auto it = props.find(cls);
  const auto* entity = As<TEntity>(&e);
  // Sets are shown by their children; empty sets and the field-state lists not at all.
  const bool isSet = e.InheritsFrom(TLesniMnozina::staticClass());
  if (it == props.end() && !isSet) return;
  if (isSet && (!entity || entity->Count() == 0)) return;
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << cls << " \"" << e.Name() << "\"";
  if (it != props.end()) {
    for (const char* p : it->second) out << " " << p << "=" << e.ReadPropertyAsText(p);
  }
  out << "\n";
  if (!entity) return;
  for (int i = 0; i < entity->Count(); ++i) dump(*entity->GetElement(i), depth + 1, out);
}

std::string dumpOf(const TElement& e) {
  std::ostringstream out;
  dump(e, 0, out);
  return out.str();
}

// ---- fixtures ------------------------------------------------------------------------

struct LoaderTest : ::testing::Test {
  ScopedRecordingUi ui;
  ScopedForestMessages forestMessages;
  void SetUp() override {
    RegisterForestClasses();
    NeptatSeNaAdresar = false;
    // The source plan of the sample: three compartments and everything below.
    CtiZdrojovaData = true;
  }
  void TearDown() override { CtiZdrojovaData = false; }
  static Ovr98Options options(const SampleCopy& s) {
    Ovr98Options o;
    o.zrkIni = s.zrkIni();
    o.programDirectory = s.root() / "program";
    o.program = Ovr98Program::CheckerOrTransfer;
    return o;
  }
  // Every compartment of the form, loaded as the checker does, dumped,
  // and the messages of the load.
  std::string loadAll(TOvr98& form, TLHC& lhc) {
    ui.ui.messages.clear();
    std::string all;
    for (form.TB_ODD.first(); !form.TB_ODD.eof();) {
      std::unique_ptr<TOddeleni> o = NactiOddeleni98(form);
      lhc.OddeleniMN()->SetNextElement(o.release());
      all += dumpOf(*lhc.Oddeleni());
    }
    all += "# messages\n";
    for (const std::string& m : ui.ui.messages) all += m + "\n";
    return all;
  }
  bool said(const std::string& beginning) const {
    for (const std::string& m : ui.ui.messages) {
      if (m.rfind(beginning, 0) == 0) return true;
    }
    return false;
  }
};

// Rows added to a table of a plan copy before a form opens it.
void addRows(const fs::path& dir, const std::string& table, const std::vector<std::map<std::string, Value>>& rows) {
  engine::Session session;
  engine::Table t(&session);
  t.setDatabaseName(dir.string());
  t.setTableName(table);
  t.open();
  for (const auto& row : rows) {
    t.append();
    for (const auto& [field, value] : row) t.setValue(field, value);
    t.post();
  }
  t.flushBuffers();
  t.close();
}

void dropColumn(const fs::path& dir, const std::string& file, const std::string& column) {
  engine::Session session;
  engine::Database& db = session.addDatabase("plan");
  db.setParams({"PATH=" + dir.string()});
  db.open();
  std::vector<engine::FieldDef> fields;
  std::vector<int> source;
  const std::vector<engine::FieldDef> old = db.tableFields(file);
  for (std::size_t i = 0; i < old.size(); ++i) {
    if (old[i].name == column) continue;
    fields.push_back(old[i]);
    source.push_back(static_cast<int>(i));
  }
  db.restructureTable(file, fields, source);
  db.close();
}

double number(const TElement& e, const char* property) {
  const PropInfo* p = e.classInfo().find(property);
  return p && p->getFloat ? p->getFloat(e) : -1;
}

Value I(std::int64_t v) { return Value{v}; }
Value S(const char* v) { return Value{std::string(v)}; }

const fs::path kGolden = fs::path(LHP_SOURCE_DIR) / "tests" / "data" / "loader98" / "sample98_source.txt";

// ---- the sample ------------------------------------------------------------------------

TEST_F(LoaderTest, TheSampleLoadsToTheReviewedTreeTwiceAndLeavesItsTablesAsTheyWere) {
  SampleCopy s;
  // A first opening makes what the form makes of a data set; the loads that
  // follow must change nothing more.
  { TOvr98 first(options(s)); }
  const auto before = testing::treeBytes(s.root());
  std::string firstLoad, secondLoad;
  {
    TOvr98 form(options(s));
    ASSERT_EQ(form.Status(), Ovr98Status::Open);
    TLHC lhc;
    NactiLHC98(lhc, form);
    firstLoad = dumpOf(lhc);
    firstLoad += loadAll(form, lhc);
    TLHC again;
    NactiLHC98(again, form);
    secondLoad = dumpOf(again);
    secondLoad += loadAll(form, again);
  }
  EXPECT_EQ(testing::treeBytes(s.root()), before);
  EXPECT_EQ(firstLoad, secondLoad);

  if (std::getenv("LHP_UPDATE_GOLDEN")) {
    fs::create_directories(kGolden.parent_path());
    std::ofstream(kGolden, std::ios::binary) << firstLoad;
  }
  EXPECT_EQ(firstLoad, testing::fileBytes(kGolden));
}

TEST_F(LoaderTest, TheCompartmentTableMovesOnAndTheDetailTablesGoBackToTheirFirstRows) {
  SampleCopy s;
  TOvr98 form(options(s));
  ASSERT_EQ(form.Status(), Ovr98Status::Open);
  form.TB_ODD.first();
  std::unique_ptr<TOddeleni> o = NactiOddeleni98(form);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->ODD(), 1);
  EXPECT_EQ(form.TB_ODD.asInteger("ODD"), 2);
  EXPECT_EQ(form.TB_DL.recNo(), 1);
  EXPECT_EQ(form.TB_Porost.recNo(), 1);
  // The first sub-compartment, stand and stand group are current.
  ASSERT_TRUE(o->Dilec());
  EXPECT_EQ(o->Dilec()->DIL(), "A");
  ASSERT_TRUE(o->Dilec()->Porost());
  ASSERT_TRUE(o->Dilec()->Porost()->PorostniSkupina());
}

// ---- a compartment of anomalies ------------------------------------------------------

// Compartment 9 of the source plan, rows with IDs from 900:
//  sub-compartments a and a again; in the first, stand 1 and a second
//  stand 1 (with a stand group of its own); in the second, stand 1.
struct AnomalyTest : LoaderTest {
  SampleCopy s;
  void SetUp() override {
    LoaderTest::SetUp();
    const fs::path d = s.sourceData();
    addRows(d, "ODDELENI.DB", {{{"ID", I(900)}, {"VAZBA", I(1)}, {"ODD", I(9)}}});
    addRows(d, "DILEC.DB", {{{"Id", I(900)}, {"Vazba", I(900)}, {"DIL", S("a")}},
                            {{"Id", I(901)}, {"Vazba", I(900)}, {"DIL", S("a")}}});
    auto stand = [](std::int64_t id, std::int64_t dil, const char* status, std::int64_t l1, std::int64_t l2) {
      return std::map<std::string, Value>{{"Id", I(id)},         {"Vazba", I(dil)},       {"POR", S("1")},
                                          {"Maj_Kod", I(1)},     {"Maj_Druh", I(1)},      {"ZVL_STATUS", S(status)},
                                          {"ORG_UROVEN1", I(l1)}, {"ORG_UROVEN2", I(l2)}, {"ORG_UROVEN3", I(0)}};
    };
    addRows(d, "POROST.DB", {stand(900, 900, "A", 0, 5), stand(901, 900, "", 1, 1), stand(902, 901, "", 1, 0)});
    addRows(d, "ZvlSt.DB", {{{"Id", I(900)}, {"Vazba", I(900)}, {"ZVL_STATUT", S("B")}},
                            {{"Id", I(901)}, {"Vazba", I(900)}, {"ZVL_STATUT", S("C")}},
                            {{"Id", I(902)}, {"Vazba", I(902)}, {"ZVL_STATUT", S("D")}},
                            {{"Id", I(903)}, {"Vazba", I(902)}, {"ZVL_STATUT", S("D")}}});
    addRows(d, "PREKRYV.DB", {{{"Id", I(900)}, {"Vazba", I(900)}, {"KTG_STR", S("10a")}},
                              {{"Id", I(901)}, {"Vazba", I(900)}, {"KTG_STR", S("10a")}}});
    auto bzl = [](std::int64_t id, std::int64_t no) {
      return std::map<std::string, Value>{{"Id", I(id)},          {"Vazba", I(900)},      {"BZL", I(no)},
                                          {"BZL_P", Value{0.1234567}}, {"KU_KOD", I(711101)}, {"LES_URAD", I(150000)}};
    };
    addRows(d, "BEZLESI.DB", {bzl(900, 3), bzl(901, 3), bzl(902, 0), bzl(903, 3)});
    auto group = [](std::int64_t id, std::int64_t stand, const char* psk, std::int64_t ku, const char* terTyp) {
      return std::map<std::string, Value>{{"Id", I(id)},         {"Vazba", I(stand)},     {"PSK", S(psk)},
                                          {"LES_URAD", I(150000)}, {"KU_KOD", I(ku)},     {"TER_TYP", S(terTyp)},
                                          {"PSK_P", Value{2.5}}};
    };
    addRows(d, "PS.DB", {group(900, 900, "1", 711102, "221"), group(901, 900, "1", 711102, "221"),
                         group(902, 900, "2", 711199, " 0 "), group(905, 901, "1", 711101, "221")});
    auto layer = [](std::int64_t id, std::int64_t group, const char* etaz, std::optional<std::int64_t> year) {
      std::map<std::string, Value> r{{"Id", I(id)}, {"Vazba", I(group)}, {"ETAZ", S(etaz)}};
      if (year) r["Rok_zjisteni_zasoby"] = I(*year);
      return r;
    };
    addRows(d, "ETAZ.DB", {layer(900, 900, "1", 7), layer(901, 900, "2", 87), layer(902, 900, "3", 0),
                           layer(903, 900, "4", 1995), layer(904, 900, "1", 98), layer(905, 900, "5", std::nullopt),
                           layer(906, 905, "1", 98)});
    auto species = [](std::int64_t id, std::int64_t layer, const char* dr, std::int64_t share, const char* stav,
                      std::int64_t total) {
      return std::map<std::string, Value>{{"Id", I(id)},           {"Vazba", I(layer)},    {"DR_ZKR", S(dr)},
                                          {"PROC_SOUS", I(share)}, {"STAV_ZPRAC", S(stav)}, {"DR_ZAS_CELK", I(total)},
                                          {"DR_ZAS_HA", I(total)}};
    };
    addRows(d, "DREVINA.DB", {species(900, 900, "SM", 100, "3", 100), species(901, 900, "SM", 0, "", 50),
                              species(902, 901, "SM", 0, "", 10), species(903, 901, "SM", 100, "", 20),
                              species(904, 901, "SM", 0, "", 30), species(905, 902, "BK", 0, "", 40),
                              species(906, 906, "SM", 0, "", 60), species(907, 903, "SM", 100, "", 70),
                              species(908, 903, "SM", 100, "", 80)});
    auto navrh = [](std::int64_t id, std::int64_t layer, std::int64_t kind, const char* dr, std::int64_t volume) {
      return std::map<std::string, Value>{{"ID", I(id)},          {"Vazba", I(layer)},   {"N_Druh_vykonu", I(kind)},
                                          {"N_Zkratka_Dreviny", S(dr)}, {"N_Objem", I(volume)}, {"N_Plocha", Value{0.5}}};
    };
    addRows(d, "NAVRH.DB", {navrh(910, 901, 11, "SM", 11), navrh(911, 901, 11, "SM", 22), navrh(912, 902, 10, "JD", 33),
                            navrh(913, 900, 1, "BK", 0), navrh(914, 900, 2, "BK", 0)});
    addRows(d, "POSKOZ.DB", {{{"Vazba", I(905)}, {"Druh_poskozeni", I(1)}, {"Stupen_poskozeni", I(2)}},
                             {{"Vazba", I(905)}, {"Druh_poskozeni", I(0)}, {"Stupen_poskozeni", I(0)}},
                             {{"Vazba", I(905)}, {"Druh_poskozeni", I(1)}, {"Stupen_poskozeni", I(3)}}});
  }
  // Compartment 9 loaded from its row.
  std::unique_ptr<TOddeleni> load(TOvr98& form) {
    EXPECT_TRUE(form.TB_ODD.locate("ODD", {I(9)}));
    return NactiOddeleni98(form);
  }
};

TEST_F(AnomalyTest, EachBadRowIsReportedWithItsDesignationAndLeftOut) {
  TOvr98 form(options(s));
  ASSERT_EQ(form.Status(), Ovr98Status::Open);
  std::unique_ptr<TOddeleni> o = load(form);
  ASSERT_TRUE(o);
  const std::string stand = "Porost: 9a1";
  const std::string group1 = stand + " Skup:  1 ";
  auto layer = [&](const char* e) { return group1 + " Etáž:  " + e + " "; };
  const std::vector<std::string> expected = {
      stand + "10a vyskytuje se duplicitní označení kategorie v překryvu.vazba=900  id=901",
      stand + " vyskytuje se chybné označení bezlesi.",
      layer("1") + "BK vyskytuje se duplicitní drevina k zalesnění. vazba=900  id=914",
      layer("2") + "SM vyskytuje se duplicitní drevina. vazba=901  id=904",
      layer("3") + " Drev: BK chybí v TO dřevina. Zruš TO a navrhni jej znovu.",
      // The species' designation ends in its trimmed abbreviation; the damage code follows at once.
      layer("3") + " Drev: BK1 vyskytuje se duplicitní označení poškození. vazba=905  id=",
      group1 + "1 vyskytuje se duplicitní označení etáže.vazba=900  id=904",
      stand + "1 vyskytuje se duplicitní označení porostní skupiny.vazba=900  id=901",
      "9a1 vyskytuje se duplicitní označení porostu.vazba=900  id=901",
      stand + " vyskytuje se duplicitní označení násobného zvl. statutu \"D\" vazba=902  id=903",
  };
  EXPECT_EQ(ui.ui.messages, expected);
  // The cadastral unit that has no municipality keeps its office, said once.
  ASSERT_EQ(forestMessages.texts().size(), 1u);
  EXPECT_NE(forestMessages.texts()[0].find("711199"), std::string::npos);

  // Sub-compartments are always made, a repeated letter too; the second
  // stand 1 is left out with its stand group.
  TDilecMN* dilce = o->DilecMN();
  ASSERT_EQ(dilce->Count(), 2);
  auto* a1 = As<TDilec>(dilce->GetElement(0));
  auto* a2 = As<TDilec>(dilce->GetElement(1));
  ASSERT_EQ(a1->PorostMN()->Count(), 1);
  EXPECT_EQ(a2->PorostMN()->Count(), 1);
  TPorost* p = a1->PorostPodlePoradi(0);
  EXPECT_EQ(p->RId(), 900);
  for (TDilec* d : {a1, a2}) {
    for (int i = 0; i < d->PorostPodlePoradi(0)->PorostniSkupinaMN()->Count(); ++i)
      EXPECT_NE(d->PorostPodlePoradi(0)->PorostniSkupinaPodlePoradi(i)->RId(), 905);
  }
}

TEST_F(AnomalyTest, KeysOfRepeatedRowsAndTheSpecialStatusesOfTheStand) {
  TOvr98 form(options(s));
  ASSERT_EQ(form.Status(), Ovr98Status::Open);
  std::unique_ptr<TOddeleni> o = load(form);
  TPorost* p = As<TDilec>(o->DilecMN()->GetElement(0))->PorostPodlePoradi(0);

  // Unstocked land 3, 3, 0, 3: keys 3, 3a and 3b, the 0 not loaded.
  std::vector<std::string> names;
  for (int i = 0; i < p->BezlesiMN()->Count(); ++i) names.push_back(p->BezlesiMN()->GetElement(i)->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"BZL 3", "BZL 3a", "BZL 3b"}));
  auto* b = p->BezlesiPodlePoradi(1);
  EXPECT_EQ(b->BZL(), 3);
  EXPECT_EQ(b->RId(), 901);
  EXPECT_DOUBLE_EQ(b->Plocha(), 0.123457);  // six decimals
  EXPECT_EQ(b->LLES_URAD(), 206201);

  // The stand's own "A" with rows "B" and "C": "A" (the former "B", edited) and "C".
  TZvlStMN* st = p->ZvlStMN();
  ASSERT_EQ(st->Count(), 2);
  auto* z1 = As<TZvlSt>(st->GetElement(0));
  auto* z2 = As<TZvlSt>(st->GetElement(1));
  EXPECT_EQ(z1->ZVL_STATUT(), "A");
  EXPECT_EQ(z1->RId(), 900);
  EXPECT_EQ(z1->Puvodni_oznaceni(), "B");
  EXPECT_TRUE(z1->BylEditovan());
  EXPECT_EQ(z2->ZVL_STATUT(), "C");
  EXPECT_FALSE(z2->BylEditovan());
  EXPECT_TRUE(p->BylEditovan());

  // Only the second level given: the first keeps its position with 0.
  ASSERT_EQ(p->Org_UrovenMN()->Count(), 2);
  EXPECT_EQ(p->ORG_UROVEN1(), "0");
  EXPECT_EQ(p->ORG_UROVEN2(), "5");
  EXPECT_EQ(p->Kategorie1MN()->Count(), 1);

  // Stand group 1 gets the municipality of its cadastral unit; group 2,
  // whose unit is unknown, keeps its office and loses its "0" terrain type.
  ASSERT_EQ(p->PorostniSkupinaMN()->Count(), 2);
  TPorostniSkupina* g1 = p->PorostniSkupinaPodlePoradi(0);
  TPorostniSkupina* g2 = p->PorostniSkupinaPodlePoradi(1);
  EXPECT_EQ(g1->LLES_URAD(), 206201);
  EXPECT_EQ(g1->LES_URAD(), 6201);
  EXPECT_EQ(g2->LLES_URAD(), 150000);
  EXPECT_EQ(g2->ReadPropertyAsText("TER_TYP"), "");
  EXPECT_EQ(g1->ReadPropertyAsText("TER_TYP"), "221");
}

TEST_F(AnomalyTest, LayersSpeciesAndTheirFellings) {
  TOvr98 form(options(s));
  ASSERT_EQ(form.Status(), Ovr98Status::Open);
  std::unique_ptr<TOddeleni> o = load(form);
  TPorost* p = As<TDilec>(o->DilecMN()->GetElement(0))->PorostPodlePoradi(0);
  TPorostniSkupina* g = p->PorostniSkupinaPodlePoradi(0);
  TEtazMN* layers = g->EtazMN();
  ASSERT_EQ(layers->Count(), 5);  // the repeated "1" left out

  // The year the stock was found: two digits are read as a year of the
  // century; a blank year stays unknown.
  struct YearCase {
    int layer;
    int year;
  };
  for (const YearCase& c : {YearCase{0, 2007}, YearCase{1, 1987}, YearCase{2, 2000}, YearCase{3, 1995},
                            YearCase{4, 0}})
    EXPECT_EQ(g->EtazPodlePoradi(c.layer)->ReadPropertyAsInteger("Rok_zjisteni_zasoby"), c.year) << c.layer;

  // SM twice, the first of 100 %: it gives up its key, the second loads as SM.
  // Its stock is processed (STAV_ZPRAC 3), read back over bark:
  // round(100 / 0.90909) - 3 + 5 = 112 in total, 110 per hectare.
  TEtaz* e1 = g->EtazPodlePoradi(0);
  ASSERT_EQ(e1->DrevinaMN()->Count(), 2);
  TDrevina* first = e1->DrevinaPodlePoradi(0);
  TDrevina* second = e1->DrevinaPodlePoradi(1);
  EXPECT_EQ(first->Name(), "SMs DREV");
  EXPECT_EQ(first->ReadPropertyAsInteger("DR_ZAS_CEL"), 112);
  EXPECT_EQ(first->ReadPropertyAsInteger("DR_ZAS_HA"), 110);
  EXPECT_EQ(second->Name(), "DREV SM");
  EXPECT_EQ(second->ReadPropertyAsInteger("DR_ZAS_CEL"), 50);
  EXPECT_EQ(e1->Drevina(), first);
  // The two afforestation rows of one species: the second left out.
  EXPECT_EQ(e1->ZalesneniMN()->Count(), 1);

  // SM twice, the second of 100 %: it loads under "SMs"; a third SM is a
  // duplicate. The two tending-felling rows go to the two rows in order.
  TEtaz* e2 = g->EtazPodlePoradi(1);
  ASSERT_EQ(e2->DrevinaMN()->Count(), 2);
  EXPECT_EQ(e2->DrevinaPodlePoradi(0)->Name(), "DREV SM");
  EXPECT_EQ(e2->DrevinaPodlePoradi(1)->Name(), "DREV SMs");
  EXPECT_EQ(e2->DrevinaPodlePoradi(0)->ReadPropertyAsInteger("DR_TV"), 11);
  EXPECT_EQ(e2->DrevinaPodlePoradi(1)->ReadPropertyAsInteger("DR_TV"), 22);
  EXPECT_TRUE(e2->DrevinaPodlePoradi(0)->ReadPropertyAsBoolean("JedinaProTV_P"));

  // The regeneration view holds another species only: zero values.
  TEtaz* e3 = g->EtazPodlePoradi(2);
  ASSERT_EQ(e3->DrevinaMN()->Count(), 1);
  TDrevina* bk = e3->DrevinaPodlePoradi(0);
  EXPECT_EQ(bk->ReadPropertyAsInteger("DR_TO"), 0);
  EXPECT_EQ(bk->ReadPropertyAsText("ZpZadTO"), "");
  EXPECT_FALSE(bk->ReadPropertyAsBoolean("JedinaProTO_P"));
  EXPECT_DOUBLE_EQ(number(*e3, "TO_P"), 0.5);  // the layer's own values come from the view
  // SM twice, both of 100 %: the first gives up its key and the second
  // takes it; no third element is made for the second row's "SMs".
  TEtaz* e4 = g->EtazPodlePoradi(3);
  ASSERT_EQ(e4->DrevinaMN()->Count(), 2);
  EXPECT_EQ(e4->DrevinaPodlePoradi(0)->Name(), "SMs DREV");
  EXPECT_EQ(e4->DrevinaPodlePoradi(1)->Name(), "DREV SM");
  EXPECT_EQ(e4->DrevinaPodlePoradi(1)->ReadPropertyAsInteger("DR_ZAS_CEL"), 80);

  // Damage 1 twice: the second left out, the 0/0 row skipped.
  ASSERT_EQ(bk->PoskozeniMN()->Count(), 1);
  EXPECT_EQ(bk->PoskozeniPodlePoradi(0)->ReadPropertyAsInteger("POSKOZ_R"), 2);
  EXPECT_EQ(bk->PoskozeniPodlePoradi(0)->RId(), 0);
}

// ---- rows that cannot be read --------------------------------------------------------

struct UnreadableCase {
  const char* file;
  const char* column;
  const char* message;  // its beginning; the designation follows
};

class UnreadableRowTest : public LoaderTest, public ::testing::WithParamInterface<UnreadableCase> {};

// A table without a column the row needs: each of its rows is reported and
// its element left out whole (nothing half read is kept).
TEST_P(UnreadableRowTest, IsReportedAndLeftOutWhole) {
  const UnreadableCase& c = GetParam();
  SampleCopy s;
  dropColumn(s.sourceData(), c.file, c.column);
  TOvr98 form(options(s));
  ASSERT_EQ(form.Status(), Ovr98Status::Open);
  form.TB_ODD.first();
  std::unique_ptr<TOddeleni> o = NactiOddeleni98(form);
  EXPECT_TRUE(said(c.message));
  const std::string tree = dumpOf(*o);
  const std::string file = c.file;
  if (file == "DREVINA.DB") {
    EXPECT_EQ(tree.find("TDrevina"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("TPoskozeni"), std::string::npos) << tree;
  } else if (file == "JINE_POZ.DB") {
    EXPECT_EQ(tree.find("TJinyPozemek"), std::string::npos) << tree;
  } else if (file == "ZvlSt.DB") {
    // The rest of the status table is not read; the stand's own status stays.
    TPorost* p = o->DilecPodlePoradi(1)->PorostPodlePoradi(0);
    ASSERT_EQ(p->ZvlStMN()->Count(), 1);
    EXPECT_EQ(p->ZVL_STATUT(), "3");
  } else if (file == "NAVRH.DB") {
    // The felling row is left out: the species keeps none of it.
    TPorost* p = o->DilecPodlePoradi(0)->PorostPodlePoradi(0);
    TDrevina* sm = p->PorostniSkupinaPodlePoradi(0)->EtazPodlePoradi(0)->DrevinaPodlePoradi(0);
    ASSERT_TRUE(sm);
    EXPECT_EQ(sm->ReadPropertyAsInteger("DR_TO"), 0);
    EXPECT_EQ(sm->ReadPropertyAsText("ZpZadTO"), "");
    EXPECT_EQ(sm->ReadPropertyAsInteger("DR_ZAS_CEL"), 1631);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Loader98, UnreadableRowTest,
    ::testing::Values(UnreadableCase{"DREVINA.DB", "POC_JEHL", "Chyba při načítání dřeviny : "},
                      UnreadableCase{"JINE_POZ.DB", "JP_PUPFL", "Chyba při načítání jiného pozemku : "},
                      UnreadableCase{"NAVRH.DB", "STAV_ZPRAC", "Chyba při načítání těžby"},
                      UnreadableCase{"ZvlSt.DB", "ZVL_STATUT", "Chyba při načítání ZvlSt : Porost: 1Bb"}));

TEST_F(LoaderTest, AStandWithoutAColumnEndsTheCallWithTheCompartmentFreedAndTheTableMovedOn) {
  SampleCopy s;
  dropColumn(s.sourceData(), "POROST.DB", "OLH");
  TOvr98 form(options(s));
  ASSERT_EQ(form.Status(), Ovr98Status::Open);
  form.TB_ODD.first();
  EXPECT_THROW(NactiOddeleni98(form), std::exception);
  EXPECT_EQ(form.TB_ODD.asInteger("ODD"), 2);
}

// The columns a walk found stay with the form only while its tables keep
// them: a form opened again at the same place over a table that lost a
// column (every later column moved up) reads its rows by their names.
TEST_F(LoaderTest, AFormOpenedAgainOverATableThatLostAColumnFindsItsColumnsAnew) {
  SampleCopy s;
  std::optional<TOvr98> form;
  form.emplace(options(s));
  ASSERT_EQ(form->Status(), Ovr98Status::Open);
  form->TB_ODD.first();
  const std::string before = dumpOf(*NactiOddeleni98(*form));
  ASSERT_NE(before.find("TDrevina"), std::string::npos) << before;
  EXPECT_FALSE(said("Chyba při načítání dřeviny : "));
  form.reset();

  dropColumn(s.sourceData(), "DREVINA.DB", "ZAST");
  form.emplace(options(s));
  ASSERT_EQ(form->Status(), Ovr98Status::Open);
  form->TB_ODD.first();
  const std::string after = dumpOf(*NactiOddeleni98(*form));
  EXPECT_TRUE(said("Chyba při načítání dřeviny : "));
  EXPECT_EQ(after.find("TDrevina"), std::string::npos) << after;
}

// ---- the unit header -----------------------------------------------------------------

struct HeaderCase {
  const char* puvDat;
  const char* origin;
};

class HeaderOriginTest : public LoaderTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderOriginTest, NamesTheOriginOfTheData) {
  SampleCopy s;
  {
    engine::Session session;
    engine::Table t(&session);
    t.setDatabaseName(s.sourceData().string());
    t.setTableName("LHC.DB");
    t.open();
    t.first();
    t.edit();
    t.setString("Puv_Dat", GetParam().puvDat);
    t.post();
    t.flushBuffers();
  }
  TOvr98 form(options(s));
  TLHC lhc;
  form.TB_LHC.first();
  NactiLHC98(lhc, form);
  EXPECT_EQ(lhc.PUVOD_DAT(), GetParam().origin);
  EXPECT_EQ(lhc.LHC_KOD(), 601001);
  EXPECT_EQ(lhc.LHC_NAZ(), "Ukázkový LHC");
  EXPECT_EQ(lhc.LHO(), "N");
  EXPECT_EQ(lhc.ReadPropertyAsInteger("ETAT"), 5550);
  EXPECT_EQ(lhc.ReadPropertyAsText("LHP_LIC"), "1998/117");
  EXPECT_TRUE(ui.ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Loader98, HeaderOriginTest,
                         ::testing::Values(HeaderCase{"", "Morvik 98"}, HeaderCase{"0", "Morvik 98"},
                                           HeaderCase{" 0", "Morvik 98"}, HeaderCase{"ÚHÚL 2001", "ÚHÚL 2001"}));

TEST_F(LoaderTest, AHeaderWithoutItsFellingLimitsSaysSoAndKeepsNoneOfThem) {
  SampleCopy s;
  dropColumn(s.sourceData(), "LHC.DB", "LHC_MAX");
  TOvr98 form(options(s));
  TLHC lhc;
  form.TB_LHC.first();
  NactiLHC98(lhc, form);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0].rfind("Chyba při načítání LHC : 601001", 0), 0u) << ui.ui.messages[0];
  EXPECT_EQ(lhc.ReadPropertyAsInteger("ETAT"), 0);
  EXPECT_EQ(lhc.LHC_KOD(), 601001);
  EXPECT_EQ(lhc.PUVOD_DAT(), "Morvik 98");
}

// ---- the column-to-property map ---------------------------------------------------------

// A column misspelt in the map would be read by name at every row, fail,
// and leave the row out: each column of each part is a column of the
// sample's table for that part.
TEST_F(LoaderTest, EveryColumnOfTheMapIsAColumnOfItsTableInTheSample) {
  SampleCopy s;
  TOvr98 form(options(s));
  const loader98::SloupcePodSkupinou columns(form);
  const std::pair<const char*, const loader98::SloupceMapy*> parts[] = {
      {"layer", &columns.etaz.mapa},
      {"cleaning", &columns.pror.mapaVrstvy},
      {"thinning", &columns.tv.mapaVrstvy},
      {"regeneration felling", &columns.to.mapaVrstvy},
      {"afforestation", &columns.zal.mapa},
      {"species", &columns.dr.mapa},
      {"species after stocks", &columns.dr.mapaPoZasobach},
  };
  std::size_t rows = 0;
  for (const auto& [part, map] : parts) {
    ASSERT_GT(map->size(), 0u) << part;
    for (std::size_t i = 0; i < map->size(); ++i) EXPECT_GE(map->sloupec(i).no, 0) << part << ": " << map->sloupec(i).name;
    rows += map->size();
  }
  // Each row of the map belongs to one of the parts above.
  EXPECT_EQ(rows, loader98::kPocetPrenosu);
}

// ---- code lists ----------------------------------------------------------------------

TEST_F(LoaderTest, TheCodeListsAreTheFormsTablesExceptThreeTheObjectOpensItself) {
  SampleCopy s;
  TOvr98 form(options(s));
  tciselnik cis;
  NactiCiselniky98(cis, form);
  EXPECT_EQ(cis.Table(CodeList::tb_DrevCis), &form.tb_DrevCis);
  EXPECT_EQ(cis.Table(CodeList::Tb_HS), &form.TB_HS);
  EXPECT_EQ(cis.Table(CodeList::Tb_Ktg), &form.Tb_kategorie);
  EXPECT_EQ(cis.Table(CodeList::tb_TeTy1), &form.Tb_tety1);
  EXPECT_EQ(cis.Table(CodeList::Tb_RustTab), &form.Tb_RustTab);
  // Not handed over: with no code-list directory of its own the object has none.
  cis.SetDirectory(s.root() / "no-code-lists");
  for (CodeList own : {CodeList::tb_TechTyp, CodeList::tb_ORP, CodeList::tb_KU6}) EXPECT_EQ(cis.Table(own), nullptr);
  int handed = 0;
  for (int i = 0; i < kCodeListCount; ++i) {
    auto list = static_cast<CodeList>(i);
    if (list == CodeList::tb_TechTyp || list == CodeList::tb_ORP || list == CodeList::tb_KU6) continue;
    if (cis.Table(list)) ++handed;
  }
  EXPECT_EQ(handed, 42);
}

}  // namespace
}  // namespace lhp::sources
