// The enterprise loader on SQLite and on the PostgreSQL server of the tests.

#include "sources/enterprise_loader.h"

#include <gtest/gtest.h>

#include "engine/engine_error.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "sources/plan_database.h"
#include "sources/plan_database_test_support.h"

namespace lhp::sources {
namespace {

using testing_plandb::BackendTest;

// Builds one small enterprise database for each test, with rows chosen so that a wrong order,
// owner, share or key shows up in the loaded tree.
class EnterpriseLoaderTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A skip or fatal failure in the base set-up does not leave this function by itself, and the
    // lines below use the connection.
    if (IsSkipped() || HasFatalFailure()) return;
    CreateEnterpriseDatabase(*conn_);
    auto x = [this](const std::string& s) { conn_->execute(s); };
    x("INSERT INTO T_LHC (LHC_KOD, LHC_ID, LHC_NAZ) VALUES (123456, 77, 'Podnik')");
    x("INSERT INTO T_LHC (LHC_KOD, LHC_ID, LHC_NAZ) VALUES (100, 5, 'Jiný')");
    // Inserted out of order and with 0 among them, so the list test checks both the sorting and
    // the exclusion.
    for (int odd : {3, 0, 1}) x("INSERT INTO T_ODD (LHC_ID, ODD) VALUES (77, " + std::to_string(odd) + ")");
    x("INSERT INTO T_DIL (LHC_ID, ODD, DIL) VALUES (77, 1, 'a')");
    x("INSERT INTO T_DIL (LHC_ID, ODD, DIL) VALUES (77, 0, 'z')");
    // One stand designation of two owners.
    x("INSERT INTO T_POR (LHC_ID, ODD, DIL, POR, MAJ_KOD) VALUES (77, 1, 'a', '1', '12-3')");
    x("INSERT INTO T_POR (LHC_ID, ODD, DIL, POR, MAJ_KOD) VALUES (77, 1, 'a', '1', '5')");
    // The owner is 123 here, the digits of the "12-3" stored in T_POR. It is the start of the key
    // for the first stand's child rows.
    const std::string k123 = "77, 1, 'a', '1', 123";
    x("INSERT INTO T_PSK (LHC_ID, ODD, DIL, POR, MAJ_KOD, PSK, KVAL_P, PSK_P0) VALUES (" + k123 + ", '1', 'ab', 3.0)");
    // The second owner's group has another designation, so a mix-up of the two stands would change
    // their group counts.
    x("INSERT INTO T_PSK (LHC_ID, ODD, DIL, POR, MAJ_KOD, PSK, KVAL_P) VALUES (77, 1, 'a', '1', 5, '7', '2')");
    x("INSERT INTO T_ZVS (LHC_ID, ODD, DIL, POR, MAJ_KOD, ZVL_STATUT) VALUES (" + k123 + ", 'A')");
    x("INSERT INTO T_ZVS (LHC_ID, ODD, DIL, POR, MAJ_KOD, ZVL_STATUT) VALUES (" + k123 + ", 'B')");
    // Layer 1 gets an area of 2.0 and layer 2 gets 0; only layer 1 receives species and planting
    // rows below.
    for (const char* e : {"1", "2"})
      x("INSERT INTO T_ETAZ (LHC_ID, ODD, DIL, POR, MAJ_KOD, PSK, ETAZ, VEK, ZAL_DRUH, ZAL_P) VALUES (" + k123 + ", '1', '" +
        e + "', 40, 'U', " + (std::string(e) == "1" ? "2.0" : "0") + ")");
    const std::string layer = k123 + ", '1', '1'";
    x("INSERT INTO T_ZAL_DR (LHC_ID, ODD, DIL, POR, MAJ_KOD, PSK, ETAZ, ZAL_DR, ZAL_DR_P) VALUES (" + layer + ", 'BK', 60)");
    x("INSERT INTO T_ZAL_DR (LHC_ID, ODD, DIL, POR, MAJ_KOD, PSK, ETAZ, ZAL_DR, ZAL_DR_P) VALUES (" + layer + ", 'DB', 40)");
    x("INSERT INTO T_DREVIN (LHC_ID, ODD, DIL, POR, MAJ_KOD, PSK, ETAZ, DR_ZKR, PROC_SOUS, ZAST, BON_R) VALUES (" + layer +
      ", 'SM', 30, 100, 'x3')");
    x("INSERT INTO T_POSKOZ (LHC_ID, ODD, DIL, POR, MAJ_KOD, PSK, ETAZ, DR_ZKR, PROC_SOUS, POSKOZ_D, POSKOZ_R) VALUES (" +
      layer + ", 'SM', 30, 3, 10)");
    // Differs from the row above in its share, 31 against 30, and must not be loaded.
    x("INSERT INTO T_POSKOZ (LHC_ID, ODD, DIL, POR, MAJ_KOD, PSK, ETAZ, DR_ZKR, PROC_SOUS, POSKOZ_D, POSKOZ_R) VALUES (" +
      layer + ", 'SM', 31, 4, 10)");
    db_.Attach(conn_);
  }
  PlanDatabase db_{"VZQ_ORAC"};
  ScopedRecordingUi ui_;
};

TEST_P(EnterpriseLoaderTest, UnitListAndHeader) {
  auto units = SeznamLHCVZQ(db_);
  ASSERT_EQ(units.size(), 2u);
  // The unit with code 100 was inserted second, so finding it first proves the order by code.
  EXPECT_EQ(units[0].kod, 100);
  EXPECT_EQ(units[1].lhcId, 77);
  TLHC lhc;
  NactiLHCOracleVZQ(lhc, db_, 123456, 77);
  EXPECT_EQ(lhc.LHC_KOD(), 123456);
  EXPECT_EQ(lhc.ReadPropertyAsInteger("LHC_KOD_ID"), 77);
  EXPECT_EQ(lhc.LHC_NAZ(), "Podnik");
  // The code exists but not with this id: both parts of the key have to match.
  EXPECT_THROW(NactiLHCOracleVZQ(lhc, db_, 123456, 78), engine::EngineError);
}

TEST_P(EnterpriseLoaderTest, CompartmentTree) {
  EXPECT_EQ(OddeleniOracleVZQ(db_, 77), (std::vector<std::int64_t>{1, 3}));  // 0 never counts
  // Compartment 0 has a T_ODD row and a T_DIL row, and still gives nothing when asked for by
  // number.
  EXPECT_FALSE(NactiOddeleniOracleVZQ(db_, 77, 0));
  // No number is given, so the lowest one other than 0 is loaded, which is 1.
  auto o = NactiOddeleniOracleVZQ(db_, 77);
  ASSERT_TRUE(o);
  EXPECT_FALSE(db_.InTransaction());  // read only
  EXPECT_EQ(o->ReadPropertyAsInteger("ODD"), 1);
  ASSERT_EQ(o->DilecMN()->Count(), 1);
  auto* d = As<TDilec>(o->DilecMN()->GetElement(0));
  ASSERT_TRUE(d);
  // Two owners: two stands.
  ASSERT_EQ(d->PorostMN()->Count(), 2);
  TPorost* p = nullptr;
  TPorost* other = nullptr;
  // The stands are told apart by owner, so the test does not depend on their order in the set.
  for (int i = 0; i < 2; ++i) {
    auto* s = As<TPorost>(d->PorostMN()->GetElement(i));
    ASSERT_TRUE(s);
    (s->ReadPropertyAsInteger("MAJ_KOD") == 123 ? p : other) = s;
  }
  ASSERT_TRUE(p);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->ReadPropertyAsInteger("MAJ_KOD"), 5);
  EXPECT_EQ(other->PorostniSkupinaMN()->Count(), 1);
  // Two statuses are stored for this stand, A and B, and one value is kept.
  EXPECT_EQ(p->ZVL_STATUT(), "A");
  ASSERT_EQ(p->PorostniSkupinaMN()->Count(), 1);
  auto* g = As<TPorostniSkupina>(p->PorostniSkupinaMN()->GetElement(0));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->ReadPropertyAsInteger("KVAL_P"), 0);  // "ab" has no digits
  // Named after its layers; the layers were still found by the stored "1".
  ASSERT_EQ(g->EtazMN()->Count(), 2);
  EXPECT_EQ(g->PSKzEtaziProKont1(), " 2/ 1");  // last layer first
  EXPECT_EQ(g->ReadPropertyAsText("PSK"), " 2 / 1 ");
  TEtaz* e = nullptr;
  // Only layer 1 has species, which identifies it without relying on its position.
  for (int i = 0; i < 2; ++i) {
    auto* x = As<TEtaz>(g->EtazMN()->GetElement(i));
    if (x && x->DrevinaMN()->Count() > 0) e = x;
  }
  ASSERT_TRUE(e);
  auto* dr = As<TDrevina>(e->DrevinaMN()->GetElement(0));
  ASSERT_TRUE(dr);
  EXPECT_EQ(dr->ReadPropertyAsInteger("BON_R"), 3);
  // Only the damage row of the species' PROC_SOUS.
  ASSERT_EQ(dr->PoskozeniMN()->Count(), 1);
  EXPECT_EQ(dr->PoskozeniMN()->GetElement(0)->ReadPropertyAsInteger("POSKOZ_D"), 3);
  // ZAL_P 2.0 spread by 60/40.
  ASSERT_EQ(e->ZalesneniMN()->Count(), 2);
  std::vector<std::string> areas;
  for (int i = 0; i < 2; ++i) areas.push_back(e->ZalesneniMN()->GetElement(i)->ReadPropertyAsText("ZAL_P"));
  // Sorted as text so that the order of the planting rows does not matter: 60 and 40 percent of
  // 2.0 are 1,2 and 0,8.
  std::sort(areas.begin(), areas.end());
  EXPECT_EQ(areas, (std::vector<std::string>{"0,8", "1,2"}));
}

TEST_P(EnterpriseLoaderTest, MissingTableEndsTheLoad) {
  // The damage table is queried only at the species level, so the load fails deep in the tree,
  // after many elements are already built.
  conn_->execute("DROP TABLE T_POSKOZ");
  std::unique_ptr<TOddeleni> o;
  EXPECT_THROW(o = NactiOddeleniOracleVZQ(db_, 77), engine::EngineError);
  // The exception leaves before the assignment, so no partly loaded compartment reaches the
  // caller.
  EXPECT_FALSE(o);
}

// Each test above runs once for every backend in the list.
INSTANTIATE_TEST_SUITE_P(Backends, EnterpriseLoaderTest, testing_plandb::Backends(), testing_plandb::BackendName);

}  // namespace
}  // namespace lhp::sources
