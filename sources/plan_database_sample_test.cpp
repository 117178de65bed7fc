// The bundled sample plan written into a plan database and loaded back gives the tree of the 1998 data set.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/engine_error.h"
#include "forest/base/forest_messages.h"
#include "forest/base/forest_set.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "sources/loader98.h"
#include "sources/ovr98.h"
#include "sources/plan_database.h"
#include "sources/plan_database_loader.h"
#include "sources/plan_database_test_support.h"
#include "sources/plan_database_writer.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

// The designations of the tree with the values the plan database carries.
void dump(const TElement& e, const std::vector<const char*>& props, std::ostringstream& out, int depth) {
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << e.classInfo().name();
  for (const char* p : props) {
    // A property the class does not have is passed over, so one list of names can serve and a line
    // shows just what the element really carries.
    if (e.classInfo().find(p)) out << ' ' << p << '=' << e.ReadPropertyAsText(p);
  }
  out << '\n';
}

// Collects the elements of type T in set order. A null set gives an empty vector, and an element
// of another type is passed over. The pointers still belong to the tree, so they must not outlive
// it.
template <class T>
std::vector<const T*> items(const TLesniMnozina* set) {
  std::vector<const T*> v;
  for (int i = 0; set && i < set->Count(); ++i)
    if (auto* e = As<T>(set->GetElement(i))) v.push_back(e);
  return v;
}

// Flattens a compartment into text, one line per element, indented two spaces per level: a layer
// at depth 4 starts with eight spaces. Comparing two such strings therefore compares nesting,
// order and the listed values at once; a property not listed here is not compared.
std::string treeOf(const TOddeleni& o) {
  std::ostringstream out;
  dump(o, {"ODD"}, out, 0);
  for (auto* d : items<TDilec>(o.DilecMN())) {
    dump(*d, {"DIL"}, out, 1);
    for (auto* p : items<TPorost>(d->PorostMN())) {
      dump(*p, {"POR", "MAJ_KOD", "LES_OBL", "OLH_98"}, out, 2);
      for (auto* g : items<TPorostniSkupina>(p->PorostniSkupinaMN())) {
        dump(*g, {"PSK", "SLT", "Plocha0", "Vymera", "KVAL_P"}, out, 3);
        for (auto* e : items<TEtaz>(g->EtazMN())) {
          dump(*e, {"ETAZ", "VEK", "ZAKM", "HS", "OBMYTI"}, out, 4);
          for (auto* dr : items<TDrevina>(e->DrevinaMN())) {
            dump(*dr, {"DR_ZKR", "ZAST", "PROC_SOUS", "BON_R"}, out, 5);
            for (auto* s : items<TPoskozeni>(dr->PoskozeniMN())) dump(*s, {"POSKOZ_D", "POSKOZ_R"}, out, 6);
          }
          for (auto* z : items<TZalesneni>(e->ZalesneniMN())) dump(*z, {"ZAL_DR", "ZAL_DR_P"}, out, 5);
        }
      }
      for (auto* k : items<TKategorie1>(p->Kategorie1MN())) dump(*k, {"KATEGORIE"}, out, 3);
      for (auto* b : items<TBezlesi>(p->BezlesiMN())) dump(*b, {"BZL", "Plocha0"}, out, 3);
      for (auto* j : items<TJinyPozemek>(p->JinyPozemekMN())) dump(*j, {"JP", "Plocha0"}, out, 3);
    }
  }
  return out.str();
}

class PlanDatabaseSampleTest : public testing_plandb::BackendTest {
 protected:
  // The flag is global and stays false after the test. The base set-up runs last, so nothing here
  // needs a connection.
  void SetUp() override {
    RegisterForestClasses();
    NeptatSeNaAdresar = false;
    testing_plandb::BackendTest::SetUp();
  }
  ScopedRecordingUi ui_;
  ScopedForestMessages messages_;
};

TEST_P(PlanDatabaseSampleTest, SamplePlanRoundTripsThroughThePlanDatabase) {
  testing::SampleCopy s;
  Ovr98Options opt;
  opt.zrkIni = s.zrkIni();
  opt.programDirectory = s.root() / "program";
  opt.program = Ovr98Program::CheckerOrTransfer;
  TOvr98 form(opt);
  ASSERT_EQ(form.Status(), Ovr98Status::Open);
  TLHC lhc;
  NactiLHC98(lhc, form);

  CreatePlanDatabase(*conn_);
  PlanDatabase db("LHP_ORAC");
  db.Attach(conn_);
  // The header goes in before its compartments, under the key 700/1 that both the writing and the
  // reading below must use.
  UlozLHCDoLHP(db, lhc, 700, 1);
  std::vector<std::string> expected;
  // The loop has no step of its own: it ends only because NactiOddeleni98 moves TB_ODD on past the
  // compartment it read.
  for (form.TB_ODD.first(); !form.TB_ODD.eof();) {
    std::unique_ptr<TOddeleni> o = NactiOddeleni98(form);
    UlozOddeleniDoLHP(db, *o, 700, 1);
    // The compartment is freed at the end of each pass, so its text is kept for the comparison
    // instead.
    expected.push_back(treeOf(*o));
  }
  // With no compartments the comparison below would run zero times and pass without proving
  // anything.
  ASSERT_FALSE(expected.empty());
  db.OperationCompleted();
  db.Commit();

  TLHC back;
  NactiLHCOracleLHP(back, db, 700, 1);
  // The stored name is expected to hold at most the first 40 bytes of the original; a shorter name
  // comes back whole.
  EXPECT_EQ(back.LHC_NAZ(), lhc.LHC_NAZ().substr(0, 40));
  EXPECT_EQ(back.ReadPropertyAsInteger("ETAT_TV"), lhc.ReadPropertyAsInteger("ETAT_TV"));
  std::vector<OddKey> keys = OddeleniOracleLHP(db, 700, 1);
  ASSERT_EQ(keys.size(), expected.size());
  // Trees are paired by index, so the keys must come back in the order in which the source table
  // gave the compartments.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::unique_ptr<TOddeleni> o = NactiOddeleniOracleLHP(db, nullptr, 700, 1, keys[i]);
    ASSERT_TRUE(o);
    EXPECT_EQ(treeOf(*o), expected[i]);
  }
}

TEST_P(PlanDatabaseSampleTest, TooLongValueIsRefusedAndNothingIsKept) {
  CreatePlanDatabase(*conn_);
  PlanDatabase db("LHP_ORAC");
  db.Attach(conn_);
  TOddeleni o;
  o.WritePropertyAsInteger("ODD", 5);
  o.DilecMN()->SetNovyNeboAktualniPrvek("a");
  auto* d = As<TDilec>(o.DilecMN()->AktualniPrvek());
  ASSERT_TRUE(d);
  d->PorostMN()->SetNovyNeboAktualniPrvek("1");
  auto* p = As<TPorost>(d->PorostMN()->AktualniPrvek());
  ASSERT_TRUE(p);
  p->PorostniSkupinaMN()->SetNovyNeboAktualniPrvek("1");
  auto* g = As<TPorostniSkupina>(p->PorostniSkupinaMN()->AktualniPrvek());
  ASSERT_TRUE(g);
  // Eight characters are more than the SLT column is expected to take, and the writer must throw
  // rather than cut the value.
  g->WritePropertyAsText("SLT", "12345678");
  EXPECT_THROW(UlozOddeleniDoLHP(db, o, 1, 1), engine::EngineError);
  db.Disconnect();  // not completed: rolled back
  // A second connection sees committed rows only, so a count of 0 shows that the stand above the
  // refused group was not kept either.
  auto check = connect();
  EXPECT_EQ(Rows(check->query("SELECT POR FROM POROST")).count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, PlanDatabaseSampleTest, testing_plandb::Backends(), testing_plandb::BackendName);

}  // namespace
}  // namespace lhp::sources
