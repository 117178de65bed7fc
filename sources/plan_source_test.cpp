// Conformance of the plan sources: the bundled sample plan in each of its
// forms gives the same header and the same tree through the same calls.
//
// Compared is what every form carries: the unit code, the compartment
// numbers, the sub-compartments, the owner of each stand, each stand
// group's designation and area with its first layer (age, density, target
// species' rotation) and that layer's species (code, share, damage). Left
// out, because some form lacks it:
// - compartment 3, which has no sub-compartments: the exchange standard
//   and old records have no row for it, and the plan database keeps a
//   blank designation as "-", so the placeholder sub-compartment "-" of
//   that compartment comes back blank (only its number is compared);
// - damage rows of no kind: the 1998 layout keeps empty ones;
// - the stand letters: old records letter stands by owner run;
// - further layers, non-forest land and other land: old records keep one
//   layer per group and no land rows;
// - the species measures and the notes: the plan database and the exchange
//   standard keep different subsets of them, and the enterprise database
//   of the test holds only what is compared.
#include "sources/plan_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "framework/tools/general_helpers.h"
#include "base/string_helpers.h"
#include "engine/server_connection.h"
#include "forest/base/forest_messages.h"
#include "forest/base/forest_set.h"
#include "forest/code_lists/code_list.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "sources/loader98.h"
#include "sources/ovr97.h"
#include "sources/ovr97_test_support.h"
#include "sources/ovr98.h"
#include "sources/plan_database.h"
#include "sources/plan_database_test_support.h"
#include "sources/plan_database_writer.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

namespace fs = std::filesystem;
using testing::SampleCopy;
using testing::TempDir;

constexpr std::int32_t kSamplePlanUnit = 601001;

template <class T>
std::vector<const T*> elementsOf(const TLesniMnozina* set) {
  std::vector<const T*> v;
  for (int i = 0; set && i < set->Count(); ++i)
    if (auto* e = As<T>(set->GetElement(i))) v.push_back(e);
  return v;
}

std::string trimmedProp(const TElement& e, const char* prop) { return TrimBlanks(e.ReadPropertyAsText(prop)); }

// Sibling blocks sorted: the forms keep their rows in different orders.
std::string sortedBlocks(std::vector<std::string> blocks) {
  std::sort(blocks.begin(), blocks.end());
  std::string out;
  for (const std::string& b : blocks) out += b;
  return out;
}

std::string commonTree(const TOddeleni& o) {
  std::vector<std::string> dilce;
  for (auto* d : elementsOf<TDilec>(o.DilecMN())) {
    std::vector<std::string> porosty;
    for (auto* p : elementsOf<TPorost>(d->PorostMN())) {
      std::vector<std::string> skupiny;
      for (auto* g : elementsOf<TPorostniSkupina>(p->PorostniSkupinaMN())) {
        std::string s = "   PSK " + trimmedProp(*g, "PSK") + " PSK_P=" + trimmedProp(*g, "PSK_P") + "\n";
        if (auto layers = elementsOf<TEtaz>(g->EtazMN()); !layers.empty()) {
          const TEtaz& e = *layers.front();
          s += "    ETAZ";
          for (const char* c : {"VEK", "ZAKM", "HS", "OBMYTI"}) s += std::string(" ") + c + "=" + trimmedProp(e, c);
          s += "\n";
          std::vector<std::string> dreviny;
          for (auto* dr : elementsOf<TDrevina>(e.DrevinaMN())) {
            std::string line = "     DR " + trimmedProp(*dr, "DR_ZKR") + " ZAST=" + trimmedProp(*dr, "ZAST");
            for (auto* sk : elementsOf<TPoskozeni>(dr->PoskozeniMN()))
              if (trimmedProp(*sk, "POSKOZ_D") != "0") line += " POSKOZ=" + trimmedProp(*sk, "POSKOZ_D");
            dreviny.push_back(line + "\n");
          }
          s += sortedBlocks(dreviny);
        }
        skupiny.push_back(s);
      }
      porosty.push_back("  POR MAJ_KOD=" + trimmedProp(*p, "MAJ_KOD") + "\n" + sortedBlocks(skupiny));
    }
    dilce.push_back(" DIL " + trimmedProp(*d, "DIL") + "\n" + sortedBlocks(porosty));
  }
  return "ODD " + std::to_string(o.ODD()) + "\n" + sortedBlocks(dilce);
}

// The sample plan's whole 1998 data set, the reference of every form.
struct SampleReference {
  std::vector<std::int32_t> compartments;
  std::vector<std::string> trees;  // in the order of the compartments
};

Ovr98Options sampleOptions98(const SampleCopy& s) {
  Ovr98Options o;
  o.zrkIni = s.zrkIni();
  o.programDirectory = s.root() / "program";
  o.program = Ovr98Program::CheckerOrTransfer;
  return o;
}

// A copy of the sample whose settings name its whole plan.
std::unique_ptr<SampleCopy> wholeSampleCopy() {
  auto s = std::make_unique<SampleCopy>();
  IniWriteString(s->zrkIni(), "DATABASE", "DATA", "PATH=" + s->sourceData().string());
  return s;
}

// Runs the same calls over a source and compares with the reference.
// What a form keeps of compartment 3, which has no sub-compartments.
enum class Bare { Nothing, Tree, Number };

void expectConforms(PlanSource& source, Bare bareCompartment, const SampleReference& ref, bool carriesCodeLists) {
  ASSERT_TRUE(source.Open());
  TLHC lhc;
  source.ReadHeader(lhc);
  EXPECT_EQ(lhc.LHC_KOD(), kSamplePlanUnit);

  tciselnik* codeLists = source.CodeLists();
  EXPECT_EQ(codeLists != nullptr, carriesCodeLists);
  if (codeLists) {
    EXPECT_TRUE(codeLists->JeCiselnikKDispozici(CodeList::tb_DrevCis));
  }

  std::vector<std::int32_t> expected = ref.compartments;
  if (bareCompartment == Bare::Nothing) expected.pop_back();  // compartment 3 has no sub-compartments
  EXPECT_EQ(source.Compartments(), expected);

  // Loaded out of order, and one twice: each load stands on its own.
  for (std::size_t i : {std::size_t{1}, std::size_t{0}, std::size_t{1}}) {
    std::unique_ptr<TOddeleni> o = source.LoadCompartment(ref.compartments[i]);
    ASSERT_NE(o, nullptr) << ref.compartments[i];
    EXPECT_EQ(commonTree(*o), ref.trees[i]);
  }
  if (bareCompartment != Bare::Nothing) {
    std::unique_ptr<TOddeleni> bare = source.LoadCompartment(3);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->ODD(), 3);
    if (bareCompartment == Bare::Tree) {
      EXPECT_EQ(commonTree(*bare), ref.trees[2]);
    }
  }
  EXPECT_EQ(source.LoadCompartment(999), nullptr);
  source.End();
}

struct PlanSourceTest : ::testing::Test {
  ScopedRecordingUi ui;
  ScopedForestMessages forestMessages;
  void SetUp() override {
    RegisterForestClasses();
    NeptatSeNaAdresar = false;
    CtiZdrojovaData = false;
  }
  static const SampleReference& reference() {
    static const SampleReference ref = [] {
      SampleReference r;
      auto s = wholeSampleCopy();
      std::unique_ptr<PlanSource> src = MakeParadox98Source(sampleOptions98(*s));
      if (!src->Open()) return r;
      r.compartments = src->Compartments();
      for (std::int32_t n : r.compartments)
        if (std::unique_ptr<TOddeleni> o = src->LoadCompartment(n)) r.trees.push_back(commonTree(*o));
      src->End();
      return r;
    }();
    return ref;
  }
  void SetUpSampleReference() {
    ASSERT_EQ(reference().compartments, (std::vector<std::int32_t>{1, 2, 3}));
    ASSERT_EQ(reference().trees.size(), 3u);
    // The reference is a real tree: groups, layers and species.
    ASSERT_NE(reference().trees[0].find("DR "), std::string::npos);
  }
};

TEST_F(PlanSourceTest, Paradox1998DataSet) {
  SetUpSampleReference();
  auto s = wholeSampleCopy();
  std::unique_ptr<PlanSource> src = MakeParadox98Source(sampleOptions98(*s));
  expectConforms(*src, Bare::Tree, reference(), true);
}

TEST_F(PlanSourceTest, Paradox1997DataSet) {
  SetUpSampleReference();
  testing::Sample97Copy s;
  OvrOptions o;
  o.zrkIni = s.zrkIni();
  o.programDirectory = s.root() / "program";
  std::unique_ptr<PlanSource> src = MakeParadox97Source(o);
  expectConforms(*src, Bare::Tree, reference(), true);
}

TEST_F(PlanSourceTest, ExchangeStandard) {
  SetUpSampleReference();
  SampleCopy s;
  std::unique_ptr<PlanSource> src = MakeExchangeSource(fs::path(LHP_SAMPLE98_DIR) / "sample98-fst", s.root());
  expectConforms(*src, Bare::Nothing, reference(), true);
}

TEST_F(PlanSourceTest, OldRecords) {
  SetUpSampleReference();
  SampleCopy s;
  TempDir plan;
  fs::copy(fs::path(LHP_SAMPLE98_DIR) / "sample160", plan.path(), fs::copy_options::recursive);
  std::unique_ptr<PlanSource> src = MakeOldRecordsSource(plan.path(), s.root() / "program");
  expectConforms(*src, Bare::Nothing, reference(), false);
}

TEST_F(PlanSourceTest, ASourceThatCannotBeOpenedSaysSo) {
  TempDir empty;
  EXPECT_FALSE(MakeOldRecordsSource(empty.path(), empty.path())->Open());
  EXPECT_FALSE(MakeExchangeSource(empty.path() / "missing", empty.path())->Open());
  EXPECT_FALSE(MakePlanDatabaseSource(nullptr, kSamplePlanUnit, 1)->Open());
}

class PlanDatabaseSourceTest : public testing_plandb::BackendTest {
 protected:
  void SetUp() override {
    RegisterForestClasses();
    NeptatSeNaAdresar = false;
    CtiZdrojovaData = false;
    testing_plandb::BackendTest::SetUp();
  }
  ScopedRecordingUi ui_;
  ScopedForestMessages messages_;
};

TEST_P(PlanDatabaseSourceTest, PlanDatabase) {
  const SampleReference& ref = PlanSourceTest::reference();
  ASSERT_EQ(ref.trees.size(), 3u);
  {
    // The sample written into the database, as the sample tool loads it.
    auto s = wholeSampleCopy();
    TOvr98 form(sampleOptions98(*s));
    ASSERT_EQ(form.Status(), Ovr98Status::Open);
    TLHC lhc;
    NactiLHC98(lhc, form);
    CreatePlanDatabase(*conn_);
    PlanDatabase db("LHP_ORAC");
    db.Attach(conn_);
    UlozLHCDoLHP(db, lhc, lhc.LHC_KOD(), 1);
    for (form.TB_ODD.first(); !form.TB_ODD.eof();) UlozOddeleniDoLHP(db, *NactiOddeleni98(form), lhc.LHC_KOD(), 1);
    db.OperationCompleted();
    db.Commit();
  }
  std::unique_ptr<PlanSource> src = MakePlanDatabaseSource(connect(), kSamplePlanUnit, 1);
  expectConforms(*src, Bare::Number, ref, false);
}

// The sample written into the enterprise tables, keyed by its LHC_ID: what
// the common tree compares, as the enterprise keeps it.
void writeEnterprise(engine::ServerConnection& c, const TLHC& lhc, std::int64_t lhcId, TOvr98& form) {
  using engine::Params;
  c.execute("INSERT INTO T_LHC (LHC_KOD, LHC_ID, LHC_NAZ) VALUES (:k, :id, :n)",
            {{"k", std::int64_t{lhc.LHC_KOD()}}, {"id", lhcId}, {"n", lhc.LHC_NAZ()}});
  auto text = [](const TElement& e, const char* prop) { return TrimBlanks(e.ReadPropertyAsText(prop)); };
  auto whole = [](const TElement& e, const char* prop) { return std::int64_t{e.ReadPropertyAsInteger(prop)}; };
  for (form.TB_ODD.first(); !form.TB_ODD.eof();) {
    std::unique_ptr<TOddeleni> o = NactiOddeleni98(form);
    const std::int64_t odd = o->ODD();
    c.execute("INSERT INTO T_ODD (LHC_ID, ODD) VALUES (:id, :o)", {{"id", lhcId}, {"o", odd}});
    for (auto* d : elementsOf<TDilec>(o->DilecMN())) {
      c.execute("INSERT INTO T_DIL (LHC_ID, ODD, DIL) VALUES (:id, :o, :d)", {{"id", lhcId}, {"o", odd}, {"d", text(*d, "DIL")}});
      for (auto* p : elementsOf<TPorost>(d->PorostMN())) {
        Params stand = {{"id", lhcId}, {"o", odd}, {"d", text(*d, "DIL")}, {"p", text(*p, "POR")}};
        Params withOwner = stand;
        withOwner.emplace_back("m", whole(*p, "MAJ_KOD"));
        Params por = stand;
        por.emplace_back("m", std::to_string(whole(*p, "MAJ_KOD")));
        c.execute("INSERT INTO T_POR (LHC_ID, ODD, DIL, POR, MAJ_KOD) VALUES (:id, :o, :d, :p, :m)", por);
        for (auto* g : elementsOf<TPorostniSkupina>(p->PorostniSkupinaMN())) {
          Params group = withOwner;
          group.emplace_back("psk", text(*g, "PSK"));
          Params pskRow = group;
          std::string area = text(*g, "PSK_P");
          std::replace(area.begin(), area.end(), ',', '.');
          pskRow.emplace_back("pp", area.empty() ? 0.0 : std::stod(area));
          c.execute("INSERT INTO T_PSK (LHC_ID, ODD, DIL, POR, MAJ_KOD, PSK, PSK_P) VALUES (:id, :o, :d, :p, :m, :psk, :pp)",
                    pskRow);
          for (auto* e : elementsOf<TEtaz>(g->EtazMN())) {
            Params layer = group;
            layer.emplace_back("etaz", text(*e, "ETAZ"));
            Params etazRow = layer;
            for (const char* col : {"VEK", "ZAKM", "OBMYTI"}) etazRow.emplace_back(col, whole(*e, col));
            etazRow.emplace_back("HS", text(*e, "HS"));
            c.execute("INSERT INTO T_ETAZ (LHC_ID, ODD, DIL, POR, MAJ_KOD, PSK, ETAZ, VEK, ZAKM, OBMYTI, HS) "
                      "VALUES (:id, :o, :d, :p, :m, :psk, :etaz, :VEK, :ZAKM, :OBMYTI, :HS)",
                      etazRow);
            for (auto* dr : elementsOf<TDrevina>(e->DrevinaMN())) {
              Params species = layer;
              species.emplace_back("dr", text(*dr, "DR_ZKR"));
              species.emplace_back("ps", whole(*dr, "PROC_SOUS"));
              Params drRow = species;
              drRow.emplace_back("zast", whole(*dr, "ZAST"));
              c.execute("INSERT INTO T_DREVIN (LHC_ID, ODD, DIL, POR, MAJ_KOD, PSK, ETAZ, DR_ZKR, PROC_SOUS, ZAST) "
                        "VALUES (:id, :o, :d, :p, :m, :psk, :etaz, :dr, :ps, :zast)",
                        drRow);
              for (auto* sk : elementsOf<TPoskozeni>(dr->PoskozeniMN())) {
                Params skRow = species;
                skRow.emplace_back("pd", whole(*sk, "POSKOZ_D"));
                skRow.emplace_back("pr", whole(*sk, "POSKOZ_R"));
                c.execute("INSERT INTO T_POSKOZ (LHC_ID, ODD, DIL, POR, MAJ_KOD, PSK, ETAZ, DR_ZKR, PROC_SOUS, POSKOZ_D, "
                          "POSKOZ_R) VALUES (:id, :o, :d, :p, :m, :psk, :etaz, :dr, :ps, :pd, :pr)",
                          skRow);
              }
            }
          }
        }
      }
    }
  }
}

TEST_P(PlanDatabaseSourceTest, EnterpriseDatabase) {
  const SampleReference& ref = PlanSourceTest::reference();
  ASSERT_EQ(ref.trees.size(), 3u);
  constexpr std::int64_t kLhcId = 41;
  {
    auto s = wholeSampleCopy();
    TOvr98 form(sampleOptions98(*s));
    ASSERT_EQ(form.Status(), Ovr98Status::Open);
    TLHC lhc;
    NactiLHC98(lhc, form);
    CreateEnterpriseDatabase(*conn_);
    writeEnterprise(*conn_, lhc, kLhcId, form);
  }
  std::unique_ptr<PlanSource> src = MakeEnterpriseSource(connect(), kSamplePlanUnit, kLhcId);
  expectConforms(*src, Bare::Tree, ref, false);
}

INSTANTIATE_TEST_SUITE_P(Backends, PlanDatabaseSourceTest, testing_plandb::Backends(), testing_plandb::BackendName);

}  // namespace
}  // namespace lhp::sources
