// The bundled sample plan written as old records loads into the tree its 1998 data set gives, over what old records carry.
#include <gtest/gtest.h>

#include <sstream>

#include "base/string_helpers.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/forest_unit.h"
#include "sources/loader98.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using testing::SampleCopy;
using testing::TempDir;
namespace fs = std::filesystem;

// Note lines without the prefixes of old records, blank lines dropped.
std::vector<std::string> notes(const TPorost& p) {
  std::vector<std::string> out;
  for (std::string line : p.POR_TEXT()) {
    for (const char* prefix : {"Popis porostu: ", "Zdravotní stav: ", "Plán hosp.opatření: ", "Perspektivní záměr: "})
      if (line.rfind(prefix, 0) == 0) line = line.substr(std::string(prefix).size());
    line = TrimBlanks(line);
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// The properties old records carry, one line an element, stands by position
// (old records letter them by owner run) and groups by their first layer.
std::string carried(const TOddeleni& o) {
  std::ostringstream s;
  s << "ODD " << o.ODD() << "\n";
  TDilecMN* dilce = o.DilecMN();
  for (int i = 0; i < dilce->Count(); ++i) {
    TDilec* d = o.DilecPodlePoradi(i);
    s << " DIL " << d->DIL() << "\n";
    for (int j = 0; j < d->PorostMN()->Count(); ++j) {
      TPorost* p = d->PorostPodlePoradi(j);
      s << "  POR " << p->MAJ_KOD() << "/" << p->MAJ_DRUH() << " " << p->ReadPropertyAsText("PAS_OHR") << " "
        << p->ORG_UROVEN1() << "/" << p->ORG_UROVEN2() << "\n";
      for (const std::string& n : notes(*p)) s << "   note " << n << "\n";
      for (int k = 0; k < p->PorostniSkupinaMN()->Count(); ++k) {
        TPorostniSkupina* g = p->PorostniSkupinaPodlePoradi(k);
        s << "   PSK " << TrimBlanks(g->PSK()) << " " << g->PSK_P() << " " << g->ReadPropertyAsText("LT") << "\n";
        TEtaz* e = As<TEtaz>(g->EtazMN()->GetElement(0));
        if (!e) continue;
        s << "    ETAZ";
        for (const char* c : {"VEK", "HS", "ZAKM", "OBMYTI", "OBN_DOBA"}) s << " " << c << "=" << e->ReadPropertyAsInteger(c);
        s << " PP=" << e->ReadPropertyAsText("ETAZ_PP") << "\n";
        for (int m = 0; m < e->DrevinaMN()->Count(); ++m) {
          auto* dr = As<TDrevina>(e->DrevinaMN()->GetElement(m));
          s << "     DR " << TrimBlanks(dr->ReadPropertyAsText("DR_ZKR"));
          for (const char* c : {"ZAST", "TLOUSTKA", "VYSKA", "BON_A", "ZAS_TAB_HA"})
            s << " " << c << "=" << dr->ReadPropertyAsInteger(c);
          for (const char* c : {"DR_KVAL", "IMISE"}) s << " " << c << "=" << TrimBlanks(dr->ReadPropertyAsText(c));
          s << "\n";
          if (TPoskozeniMN* poskoz = dr->PoskozeniMN())
            for (int q = 0; q < poskoz->Count(); ++q)
              s << "      POSKOZ " << As<TPoskozeni>(poskoz->GetElement(q))->POSKOZ_D() << "\n";
        }
      }
    }
  }
  return s.str();
}

TEST(SampleAsOldRecords, LoadsIntoTheTreeOfThe1998DataSet) {
  ScopedRecordingUi ui;
  RegisterForestClasses();
  NeptatSeNaAdresar = false;
  CtiZdrojovaData = true;
  SampleCopy s;
  Ovr98Options opts;
  opts.zrkIni = s.zrkIni();
  opts.programDirectory = s.root() / "program";
  opts.program = Ovr98Program::CheckerOrTransfer;
  TOvr98 form(opts);
  ASSERT_EQ(form.Status(), Ovr98Status::Open);
  std::vector<std::string> from98;
  // A compartment without stand groups has no old records.
  for (form.TB_ODD.first(); !form.TB_ODD.eof();) {
    const std::string text = carried(*NactiOddeleni98(form));
    if (text.find("PSK") != std::string::npos) from98.push_back(text);
  }
  CtiZdrojovaData = false;
  ASSERT_EQ(from98.size(), 2u);

  TempDir plan;
  fs::copy(fs::path(LHP_SAMPLE98_DIR) / "sample160", plan.path(), fs::copy_options::recursive);
  // Opened twice in one session: the second unit loads the same tree from
  // what the first one's load left behind.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    TLesniCelek unit;
    unit.SetAdresarProgramu(s.root() / "program");
    ASSERT_EQ(unit.ZjistiDruhZdroje(plan.path().string()), kSourceOldRecords);
    unit.NactiLesniCelek();
    EXPECT_EQ(unit.LHC()->LHC_KOD(), 601001);
    std::vector<std::string> fromOld;
    for (const std::string& key : unit.SeznamOddeleniLHP160()) {
      std::unique_ptr<TOddeleni> o = unit.NactiOddeleniLHP160(DigitsToInt(key));
      ASSERT_NE(o, nullptr) << key;
      fromOld.push_back(carried(*o));
    }
    EXPECT_EQ(fromOld, from98);
    EXPECT_TRUE(unit.KonecZdroje());
  }
}

}  // namespace
}  // namespace lhp::sources
