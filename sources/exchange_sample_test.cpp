// The bundled sample plan written as an exchange-standard directory loads
// into the same tree as its 1998 data set: both trees dumped with the
// designations and the properties the exchange standard carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/base/forest_set.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "sources/exchange_source.h"
#include "sources/forest_unit.h"
#include "sources/loader98.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using testing::SampleCopy;
namespace fs = std::filesystem;

// What the exchange standard carries, per class (samples/FORMAT.md lists
// what it does not).
const std::map<std::string, std::vector<const char*>>& carried() {
  static const std::map<std::string, std::vector<const char*>> props = {
      {"TOddeleni", {"ODD"}},
      {"TDilec", {"DIL"}},
      {"TPorost",
       {"POR", "MAJ_KOD", "MAJ_DRUH", "PAS_OHR", "LES_OBL", "KAT_SPEC", "ZVL_STATUT", "ORG_UROVEN1", "ORG_UROVEN2",
        "ORG_UROVEN3", "SDR_POR", "OLH_98", "POR_TEXT_1Radek"}},
      {"TKategorie1", {"KATEGORIE"}},
      {"TPorostniSkupina",
       {"PSK", "LT", "SLT", "KU_KOD", "TER_TYP", "PRIB_VZD", "HOSP_ZP", "KVAL_P", "PSK_P", "PSK_P0", "PSK_V",
        "DAN", "PSK_TEXT"}},
      {"TEtaz",
       {"ETAZ", "HS", "VEK", "ZAKM", "OBMYTI", "OBN_DOBA", "POC_OBNOVY", "ETAZ_PP", "ETAZ_PS", "MZDs", "HOSP_TV",
        "TO_ZPUSOB"}},
      {"TDrevina",
       {"DR_ZKR", "ZAST", "TLOUSTKA", "VYSKA", "PROC_SOUS", "BON_A", "BON_R", "ZAS_TAB_HA", "GEN_KLAS", "DR_PUVOD", "DR_KVAL", "IMISE", "VYB_STR"}},
      {"TPoskozeni", {"POSKOZ_D"}},
      {"TBezlesi",
       {"BZL", "MAJ_KOD_BZL", "MAJ_DRUH_BZL", "KU_KOD_BZL", "BZL_P0", "BZL_P", "BZL_V", "KVAL_P_BZL",
        "BZL_VYUZ", "BZL_DRUH"}},
      {"TJinyPozemek",
       {"JP", "JP_PUPFL", "MAJ_KOD_JP", "MAJ_DRUH_JP", "KU_KOD_JP", "JP_P0", "JP_P", "JP_V", "KVAL_P_JP",
        "JP_VYUZ", "JP_DRUH", "DRUH_POZ"}},
  };
  return props;
}

// An element's line and its children's; the sets of an element in the
// order of their texts (the loaders make them in different orders), the
// elements of a set in set order.
std::string dumpOf(const TElement& e, int depth = 0) {
  const std::string cls = e.classInfo().name();
  auto it = carried().find(cls);
  const auto* entity = As<TEntity>(&e);
  const bool isSet = e.InheritsFrom(TLesniMnozina::staticClass());
  if (it == carried().end() && !isSet) return {};
  std::string out;
  if (it != carried().end()) {
    out = std::string(static_cast<std::size_t>(depth) * 2, ' ') + cls + " " + e.ReadPropertyAsText("CeleOznaceni");
    for (const char* p : it->second) out += std::string(" ") + p + "=" + e.ReadPropertyAsText(p);
    out += "\n";
  }
  if (!entity) return out;
  std::vector<std::string> children;
  for (int i = 0; i < entity->Count(); ++i) children.push_back(dumpOf(*entity->GetElement(i), depth + 1));
  if (!isSet) std::sort(children.begin(), children.end());
  for (const std::string& c : children) out += c;
  return out;
}

TEST(ExchangeSample, SamplePlanLoadsIntoTheTreeOfIts1998DataSet) {
  ScopedRecordingUi ui;
  ScopedForestMessages forestMessages;
  RegisterForestClasses();
  SampleCopy sample;
  std::map<std::int32_t, std::string> from98;
  {
    NeptatSeNaAdresar = false;
    CtiZdrojovaData = true;
    Ovr98Options o;
    o.zrkIni = sample.zrkIni();
    o.programDirectory = sample.root() / "program";
    o.program = Ovr98Program::CheckerOrTransfer;
    TOvr98 form(o);
    TLHC lhc;
    for (form.TB_ODD.first(); !form.TB_ODD.eof();) {
      lhc.OddeleniMN()->SetNextElement(NactiOddeleni98(form).release());
      from98[lhc.Oddeleni()->ODD()] = dumpOf(*lhc.Oddeleni());
    }
    CtiZdrojovaData = false;
  }
  ASSERT_EQ(from98.size(), 3u);

  const fs::path fst = fs::path(LHP_SAMPLE98_DIR) / "sample98-fst";
  TLesniCelek unit;
  unit.SetAdresarProgramu(sample.root());
  ASSERT_EQ(unit.ZjistiDruhZdroje(fst.string()), kSourceStandard2000);
  unit.NactiLesniCelek();
  ASSERT_NE(unit.Standard(), nullptr);
  // Compartment 3 has no rows: a row file cannot carry it.
  EXPECT_EQ(unit.Standard()->SeznamOddeleni(), (std::vector<std::string>{"  1", "  2"}));
  EXPECT_EQ(dumpOf(*unit.LHC()->Oddeleni()), from98[1]);
  std::unique_ptr<TOddeleni> second = unit.NactiOddeleniStandardu98(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(dumpOf(*second), from98[2]);
  EXPECT_EQ(unit.LHC()->LHC_KOD(), 601001);
  EXPECT_EQ(unit.LHC()->LHC_NAZ(), "Ukázkový LHC");
  EXPECT_EQ(unit.LHC()->PUVOD_DAT(), kPuvodIs98);
}

}  // namespace
}  // namespace lhp::sources
