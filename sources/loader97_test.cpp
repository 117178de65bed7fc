// The 1997 loader on one fixture data set (the generated 1997 sample with
// rows added by another program): duplicates, dead-tree species, repeated
// unstocked-land numbers, other land of a compartment without
// sub-compartments, rows that cannot be read, the header; and the sample
// itself, which loads into the tree of its 1998 data set.
#include "sources/loader97.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/string_helpers.h"
#include "forest/base/forest_messages.h"
#include "forest/base/forest_set.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "sources/chooser.h"
#include "sources/forest_unit.h"
#include "sources/loader98.h"
#include "sources/ovr97.h"
#include "sources/ovr97_test_support.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using engine::Value;
using testing::Reader97;
using testing::Sample97Copy;

Value num97(double v) { return Value{v}; }
Value txt97(const char* v) { return Value{std::string(v)}; }

// The element's key: its name without the set's prefix ("POR a" is "a";
// a name the loader gave itself, "SMs DREV", stays).
std::string key97(const TElement& e) {
  const std::string name = e.Name();
  const auto space = name.find(' ');
  if (space == std::string::npos || space == 0) return TrimBlanks(name);
  for (std::size_t i = 0; i < space; ++i) {
    if (name[i] < 'A' || name[i] > 'Z') return TrimBlanks(name);
  }
  return TrimBlanks(name.substr(space + 1));
}

std::vector<std::string> keys97(const TLesniMnozina& set) {
  std::vector<std::string> out;
  for (int i = 0; i < set.Count(); ++i) out.push_back(key97(*set.GetElement(i)));
  return out;
}

int countEnding97(const std::vector<std::string>& messages, const std::string& tail) {
  return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
    return m.size() >= tail.size() && m.compare(m.size() - tail.size(), tail.size(), tail) == 0;
  }));
}

OvrOptions options97(const Sample97Copy& c) {
  OvrOptions o;
  o.zrkIni = c.zrkIni();
  o.programDirectory = c.root() / "program";
  return o;
}

// The sample plan: compartment 1 with 1Aa (groups 10 and 2, layers 1 and 2)
// and 1Bb (group 7, layer 3), compartment 2 with 2Aa (group 6, layer 4),
// compartment 3 without sub-compartments; with these rows added.
struct Loader97Test : ::testing::Test {
  ScopedRecordingUi ui;
  ScopedForestMessages forestMessages;
  Sample97Copy sample;
  std::unique_ptr<TOvr> form;
  std::map<std::int32_t, std::unique_ptr<TOddeleni>> loaded;

  void SetUp() override {
    RegisterForestClasses();
    Reader97 r(sample.data());
    // a second stand "a" in 1A, with a group of its own
    r.append("POROST.DB", {{"ID", num97(10)}, {"VAZBA", num97(1)}, {"POR", txt97("a")}});
    r.append("PS.DB", {{"ID", num97(20)}, {"VAZBA", num97(10)}, {"PSK", txt97("99")}});
    // layer 1: SM, BK, then SM of dead trees; layer 2: SM of dead trees, then SM
    r.append("DREVINA.DB", {{"ID", num97(20)}, {"VAZBA", num97(1)}, {"DR_ZKR", txt97("SM")}, {"PROC_SOUS", Value{std::int64_t{100}}}});
    r.update("DREVINA.DB", "ID", num97(3), {{"PROC_SOUS", Value{std::int64_t{100}}}});
    r.append("DREVINA.DB", {{"ID", num97(21)}, {"VAZBA", num97(2)}, {"DR_ZKR", txt97("SM")}, {"PROC_SOUS", Value{std::int64_t{0}}}});
    // unstocked land 5 three times on 2Aa
    r.append("BEZLESI.DB", {{"ID", num97(5)}, {"VAZBA", num97(3)}, {"BZL", num97(5)}});
    r.append("BEZLESI.DB", {{"ID", num97(6)}, {"VAZBA", num97(3)}, {"BZL", num97(5)}});
    // other land and another area of compartment 3
    r.append("JINE_POZ.DB", {{"ID", num97(7)}, {"VAZBA", num97(3)}, {"JP", num97(9)}, {"Kategorie", txt97("10a/32")}});
    r.append("OST_POZ.DB", {{"ID", num97(8)}, {"VAZBA", num97(3)}, {"OST", num97(4)}});
    // layer 3 (SM, BK): a regeneration felling for SM only
    r.append("NAVRH.DB", {{"ID", num97(30)}, {"Vazba", num97(3)}, {"N_Druh_vykonu", Value{std::int64_t{10}}},
                          {"N_Zkratka_dreviny", txt97("SM")}, {"N_Objem", num97(50)}});
    // a second sub-compartment A in compartment 2
    r.append("DILEC.DB", {{"ID", num97(9)}, {"VAZBA", num97(2)}, {"DIL", txt97("A")}});
    // 1Aa: its category 10a again, then 21
    r.append("PREKRYV.DB", {{"ID", num97(4)}, {"VAZBA", num97(1)}, {"Ktg_str", txt97("10a")}});
    r.append("PREKRYV.DB", {{"ID", num97(5)}, {"VAZBA", num97(1)}, {"Ktg_str", txt97("21")}});
    // other area 3 of compartment 1 again
    r.append("OST_POZ.DB", {{"ID", num97(11)}, {"VAZBA", num97(1)}, {"OST", num97(3)}});
    // in 2A a stand whose owner cannot be read, then a sound one
    r.append("POROST.DB", {{"ID", num97(12)}, {"VAZBA", num97(3)}, {"POR", txt97("c")}, {"MAJ_KOD", num97(1e30)}});
    r.append("PS.DB", {{"ID", num97(22)}, {"VAZBA", num97(12)}, {"PSK", txt97("5")}});
    r.append("POROST.DB", {{"ID", num97(13)}, {"VAZBA", num97(3)}, {"POR", txt97("d")}});

    form = std::make_unique<TOvr>(options97(sample));
    ASSERT_EQ(form->Status(), OvrStatus::Open) << form->CreationError();
    ui.ui.messages.clear();
    for (form->TB_ODD.first(); !form->TB_ODD.eof(); form->TB_ODD.next()) {
      std::unique_ptr<TOddeleni> o = NactiOddeleni_db(*form);
      const std::int32_t odd = o->ODD();
      loaded[odd] = std::move(o);
    }
    ASSERT_EQ(loaded.size(), 3u);
  }
  TDilec& dilec(std::int32_t odd, const std::string& dil) {
    TDilec* d = loaded.at(odd)->DilecJmenem(dil);
    if (!d) throw std::runtime_error("no sub-compartment " + dil);
    return *d;
  }
  TPorost& porost(std::int32_t odd, const std::string& dil, const std::string& por) {
    TPorostMN& set = *dilec(odd, dil).PorostMN();
    for (int i = 0; i < set.Count(); ++i) {
      auto* p = As<TPorost>(set.GetElement(i));
      if (p && key97(*p) == por) return *p;
    }
    throw std::runtime_error("no stand " + por);
  }
  TEtaz& etaz(TPorost& p, const std::string& psk, const std::string& layer) {
    TPorostniSkupinaMN& groups = *p.PorostniSkupinaMN();
    for (int i = 0; i < groups.Count(); ++i) {
      auto* g = As<TPorostniSkupina>(groups.GetElement(i));
      if (!g || key97(*g) != psk) continue;
      for (int j = 0; j < g->EtazMN()->Count(); ++j) {
        auto* e = As<TEtaz>(g->EtazMN()->GetElement(j));
        if (e && key97(*e) == layer) return *e;
      }
    }
    throw std::runtime_error("no layer " + psk + " " + layer);
  }
  const std::vector<std::string>& messages() const { return ui.ui.messages; }
};

TEST_F(Loader97Test, ASecondStandOfOneLetterIsReportedWithoutItsGroups) {
  EXPECT_EQ(countEnding97(messages(), dilec(1, "A").CeleOznaceni() + " vyskytuje se duplicitní označení porostu."), 1);
  EXPECT_EQ(keys97(*porost(1, "A", "a").PorostniSkupinaMN()), (std::vector<std::string>{"10", "2"}));
}

TEST_F(Loader97Test, DeadTreesOfARepeatedSpeciesLoadUnderTheirOwnKeys) {
  TPorost& p = porost(1, "A", "a");
  EXPECT_EQ(keys97(*etaz(p, "10", "10").DrevinaMN()), (std::vector<std::string>{"SM", "BK", "SMs"}));
  EXPECT_EQ(keys97(*etaz(p, "2", "2").DrevinaMN()), (std::vector<std::string>{"SMs DREV", "SM"}));
  EXPECT_EQ(countEnding97(messages(), " vyskytuje se duplicitní drevina."), 0);
}

TEST_F(Loader97Test, ARepeatedUnstockedLandNumberTakesTheNextLetter) {
  EXPECT_EQ(keys97(*porost(2, "A", "a").BezlesiMN()), (std::vector<std::string>{"5", "5a", "5b"}));
}

TEST_F(Loader97Test, OtherLandAndAreasGoToTheFirstStandOfTheirCompartment) {
  // Compartment 3 has no sub-compartments: "-" with stand "-".
  TPorost& p = porost(3, "-", "-");
  EXPECT_EQ(keys97(*p.JinyPozemekMN()), std::vector<std::string>{"9"});
  EXPECT_EQ(keys97(*p.OstatniMN()), std::vector<std::string>{"4"});
  auto* jp = As<TJinyPozemek>(p.JinyPozemekMN()->GetElement(0));
  ASSERT_NE(jp, nullptr);
  EXPECT_EQ(jp->Kategorie1MN()->KategorieVcetnePrekryvu(), "10a/32");
  // Compartment 1: its land of stand 1Bb in the 1998 layout is on 1Aa here.
  EXPECT_EQ(keys97(*porost(1, "A", "a").JinyPozemekMN()), std::vector<std::string>{"4"});
  EXPECT_EQ(porost(1, "B", "b").JinyPozemekMN()->Count(), 0);
}

TEST_F(Loader97Test, ASpeciesWithoutItsFellingRowIsReportedAndGetsNone) {
  TEtaz& e = etaz(porost(1, "B", "b"), "7", "7");
  auto* bk = As<TDrevina>(e.DrevinaMN()->GetElement(1));
  auto* sm = As<TDrevina>(e.DrevinaMN()->GetElement(0));
  ASSERT_TRUE(bk && sm);
  EXPECT_EQ(key97(*bk), "BK");
  EXPECT_EQ(countEnding97(messages(), bk->CeleOznaceni() + "chybí v TO dřevina . Zruš TO a navrhni jej znovu."), 1);
  EXPECT_EQ(bk->ReadPropertyAsInteger("DR_TO"), 0);
  EXPECT_EQ(sm->ReadPropertyAsInteger("DR_TO"), 50);
  // Its tending felling is found all the same.
  EXPECT_EQ(bk->ZpZadTV(), "1");
}

TEST_F(Loader97Test, ARepeatedSubCompartmentIsReportedNotPassedOver) {
  EXPECT_EQ(countEnding97(messages(), "A vyskytuje se duplicitní označení dílce."), 1);
  EXPECT_EQ(keys97(*loaded.at(2)->DilecMN()), std::vector<std::string>{"A"});
}

TEST_F(Loader97Test, ARepeatedCategorySkipsOnlyItself) {
  EXPECT_EQ(countEnding97(messages(), " vyskytuje se duplicitní označení kategorie v překryvu."), 1);
  EXPECT_EQ(keys97(*porost(1, "A", "a").Kategorie1MN()), (std::vector<std::string>{"10a", "21"}));
}

TEST_F(Loader97Test, ARepeatedOtherAreaIsReported) {
  EXPECT_EQ(countEnding97(messages(), "3 vyskytuje se duplicitní označení ostatní plochy."), 1);
  EXPECT_EQ(keys97(*porost(1, "A", "a").OstatniMN()), std::vector<std::string>{"3"});
}

TEST_F(Loader97Test, AStandThatCannotBeReadIsReportedAndTheWalkGoesOn) {
  int failures = 0;
  for (const std::string& m : messages()) failures += m.rfind("Chyba při načítání porostu : ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(keys97(*dilec(2, "A").PorostMN()), (std::vector<std::string>{"a", "d"}));
  EXPECT_EQ(keys97(*porost(2, "A", "a").PorostniSkupinaMN()), std::vector<std::string>{"6"});
}

TEST(Loader97Header, TheOriginAndTheFellingLimits) {
  ScopedRecordingUi ui;
  ScopedForestMessages forestMessages;
  RegisterForestClasses();
  const struct {
    const char* puvDat;
    bool withLimits;
    std::string origin;
    std::int32_t etatTo, etatTv;
  } cases[] = {
      {"", true, "Morvik 97", 4200, 1350},
      {"0", true, "Morvik 97", 4200, 1350},
      {"ÚHÚL 1996", true, "ÚHÚL 1996", 4200, 1350},
      {"0", false, "Morvik 97", -1, -1},
  };
  for (const auto& c : cases) {
    Sample97Copy copy;
    Reader97 r(copy.data());
    r.update("LHC.DB", "LHC_KOD", Value{std::int64_t{601001}}, {{"Puv_Dat", txt97(c.puvDat)}});
    if (!c.withLimits) r.dropColumn("LHC.DB", "ETAT_TO");
    TOvr form(options97(copy));
    ASSERT_EQ(form.Status(), OvrStatus::Open);
    TLHC lhc;
    NactiLHC_db(lhc, form);
    EXPECT_EQ(lhc.LHC_KOD(), 601001);
    EXPECT_EQ(lhc.LHC_NAZ(), "Ukázkový LHC");
    EXPECT_EQ(lhc.PUVOD_DAT(), c.origin) << c.puvDat;
    EXPECT_EQ(lhc.ReadPropertyAsInteger("ETAT_TO"), c.etatTo) << c.withLimits;
    EXPECT_EQ(lhc.ReadPropertyAsInteger("ETAT_TV"), c.etatTv) << c.withLimits;
  }
}

TEST(Loader97Unit, TheForestUnitLoadsTheFirstCompartmentOfA1997Source) {
  ScopedRecordingUi ui;
  ScopedForestMessages forestMessages;
  RegisterForestClasses();
  Sample97Copy copy;
  TLesniCelek unit;
  unit.SetAdresarProgramu(copy.root());
  unit.OvrFactory = [&copy] { return std::make_unique<TOvr>(options97(copy)); };
  ASSERT_EQ(unit.ZjistiDruhZdroje(copy.data().string()), kSourceParadox1997);
  unit.NactiLesniCelek();
  EXPECT_EQ(unit.JakBylNacten(), kTagParadox1997);
  EXPECT_EQ(unit.ZdrojNazev(), copy.data().string());
  EXPECT_EQ(unit.RSLNazev(), copy.rsl().string());
  EXPECT_EQ(unit.LHC()->PUVOD_DAT(), "Morvik 97");
  ASSERT_EQ(unit.LHC()->OddeleniMN()->Count(), 1);
  EXPECT_EQ(unit.LHC()->Oddeleni()->ODD(), 1);
  ASSERT_NE(unit.OvrKdyzJe(), nullptr);
  EXPECT_EQ(TrimBlanks(unit.OvrKdyzJe()->TB_ODD.asString("ODD")), "2");
}

// ---- the sample as both data sets ----

// What both layouts carry, per class (samples/FORMAT.md lists what the
// 1997 layout does not).
const std::map<std::string, std::vector<const char*>>& carried97() {
  static const std::map<std::string, std::vector<const char*>> props = {
      {"TOddeleni", {"ODD"}},
      {"TDilec", {"DIL"}},
      {"TPorost",
       {"POR", "MAJ_KOD", "MAJ_DRUH", "PAS_OHR", "LES_OBL", "KAT_SPEC", "ZVL_STATUT", "ORG_UROVEN1", "ORG_UROVEN2",
        "SDR_POR", "DRUH_POZ", "OLH_98", "POR_TEXT_1Radek"}},
      {"TKategorie1", {"KATEGORIE"}},
      {"TPorostniSkupina",
       {"PSK", "LT", "SLT", "KU_KOD", "HOSP_TVAR", "TER_TYP", "PRIB_VZD", "Uzivatel", "HOSP_ZP",
        "KVAL_P", "POT_VLAST", "PSK_P", "PSK_P0", "PSK_V", "SKUPPARC", "DAN", "PSK_TEXT"}},
      {"TEtaz",
       {"ETAZ", "HS", "VEK", "ZAKM", "OBMYTI", "OBN_DOBA", "POC_OBNOVY", "ETAZ_PP", "ETAZ_PS", "M_Z_ZASOBY", "MZDs",
        "HOSP_TV", "PRO_P", "PRO_NAL", "PRO_POC", "TV_P", "TV_NAL", "TV_POC", "TO_P", "TO_NAL", "TO_DUVOD"}},
      {"TZalesneni", {"ZAL_DRUH", "ZAL_P", "ZAL_DR", "ZAL_DR_P", "ZpZadZal"}},
      {"TDrevina",
       {"DR_ZKR", "ZAST", "TLOUSTKA", "VYSKA", "BON_A", "BON_R", "ZAS_TAB_HA", "POCET_KMENU", "PROC_SOUS", "GEN_KLAS",
        "DR_PUVOD", "IMISE", "VYB_STR", "METODA_ZJISTENI_PRIRUSTU", "DR_CBP", "ZPZADZAS", "VYCETNI_ZAKLADNA", "Vi",
        "PLOCHA_DREVINY", "N_ProcentoTV", "ZpZadTV", "ZpZadTO"}},
      {"TPoskozeni", {"POSKOZ_D", "POSKOZ_R"}},
      {"TBezlesi",
       {"BZL", "MAJ_KOD_BZL", "MAJ_DRUH_BZL", "KU_KOD", "BZL_P0", "BZL_P", "BZL_V", "KVAL_P_BZL", "POT_VLAST_BZL",
        "SKUPPARC_BZL", "BZL_DRUH"}},
      {"TJinyPozemek",
       {"JP", "JP_PUPFL", "MAJ_KOD_JP", "MAJ_DRUH_JP", "KU_KOD", "JP_P0", "JP_P", "JP_V", "KVAL_P_JP", "POT_VLAST_JP",
        "SKUPPARC_JP", "JP_DRUH", "DRUH_POZ_JP"}},
      {"TOstatni",
       {"OST", "MAJ_KOD_OST", "MAJ_DRUH_OST", "KU_KOD", "OST_P0", "OST_P", "OST_V", "KVAL_P_OST", "POT_VLAST_OST",
        "SKUPPARC_OST", "OP_DRUH", "DRUH_POZ_OST"}},
  };
  return props;
}

bool landOfCompartment97(const std::string& cls) { return cls == "TJinyPozemek" || cls == "TOstatni"; }

// An element's line and its children's, sets of an element in the order of
// their texts, elements of a set in set order. Other land and other areas
// are dumped apart (lands): the 1997 layout keeps them per compartment.
std::string dump97(const TElement& e, std::vector<std::string>& lands, int depth = 0) {
  const std::string cls = e.classInfo().name();
  auto it = carried97().find(cls);
  const auto* entity = As<TEntity>(&e);
  const bool isSet = e.InheritsFrom(TLesniMnozina::staticClass());
  if (it == carried97().end() && !isSet) return {};
  // A damage row of no kind and no degree is an empty row of the 1998 layout.
  if (cls == "TPoskozeni" && e.ReadPropertyAsText("POSKOZ_D") == "0" && e.ReadPropertyAsText("POSKOZ_R") == "0")
    return {};
  std::string out;
  if (it != carried97().end()) {
    std::string line = cls;
    if (!landOfCompartment97(cls)) line = std::string(static_cast<std::size_t>(depth) * 2, ' ') + cls + " " +
                                        e.ReadPropertyAsText("CeleOznaceni");
    for (const char* p : it->second) line += std::string(" ") + p + "=" + e.ReadPropertyAsText(p);
    if (landOfCompartment97(cls)) {
      lands.push_back(line);
      return {};
    }
    out = line + "\n";
  }
  if (!entity) return out;
  std::vector<std::string> children;
  for (int i = 0; i < entity->Count(); ++i) children.push_back(dump97(*entity->GetElement(i), lands, depth + 1));
  if (!isSet) std::sort(children.begin(), children.end());
  for (const std::string& c : children) out += c;
  return out;
}

std::string dump97Compartment(const TOddeleni& o) {
  std::vector<std::string> lands;
  std::string out = dump97(o, lands);
  std::sort(lands.begin(), lands.end());
  for (const std::string& l : lands) out += l + "\n";
  return out;
}

TEST(Sample97, TheSamplePlanLoadsIntoTheTreeOfIts1998DataSet) {
  ScopedRecordingUi ui;
  ScopedForestMessages forestMessages;
  RegisterForestClasses();
  std::map<std::int32_t, std::string> from98, from97;
  {
    testing::SampleCopy sample98;
    NeptatSeNaAdresar = false;
    CtiZdrojovaData = true;
    Ovr98Options o;
    o.zrkIni = sample98.zrkIni();
    o.programDirectory = sample98.root() / "program";
    TOvr98 form(o);
    for (form.TB_ODD.first(); !form.TB_ODD.eof();) {
      std::unique_ptr<TOddeleni> odd = NactiOddeleni98(form);
      from98[odd->ODD()] = dump97Compartment(*odd);
    }
    CtiZdrojovaData = false;
  }
  {
    Sample97Copy sample97;
    TOvr form(options97(sample97));
    ASSERT_EQ(form.Status(), OvrStatus::Open);
    for (form.TB_ODD.first(); !form.TB_ODD.eof(); form.TB_ODD.next()) {
      std::unique_ptr<TOddeleni> odd = NactiOddeleni_db(form);
      from97[odd->ODD()] = dump97Compartment(*odd);
    }
  }
  ASSERT_EQ(from98.size(), 3u);
  EXPECT_EQ(from97, from98);
  EXPECT_NE(from97[1].find("TJinyPozemek JP=4"), std::string::npos);
  EXPECT_NE(from97[2].find("TBezlesi"), std::string::npos);
}

}  // namespace
}  // namespace lhp::sources
