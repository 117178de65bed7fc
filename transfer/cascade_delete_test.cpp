// Tests of the cascade deletes on a copy of the bundled sample.
#include "transfer/cascade_delete.h"

#include <gtest/gtest.h>

#include "transfer/transfer_test_support.h"

namespace lhp::transfer {
namespace {

using namespace testing;
using L = PlanLevel;

struct CascadeTest : ::testing::Test {
  ScopedRecordingUi ui;
  SampleCopy sample;
  Forms forms{sample};
  sources::TOvr98& plan() { return *forms.source; }

  // Interventions the kind views never show: kinds 8, 9 and 13, and an ID
  // above their ranges, all on layer 1 of stand 1Aa.
  static void addHiddenInterventions(sources::TOvr98& form) {
    engine::Table& c = form.Tb_navrh1;
    engine::Table t(&form.Session());
    t.setDatabaseName(c.databaseName());
    t.setTableName(c.tableName());
    t.open();
    const std::vector<std::pair<int, int>> rows = {{101, 8}, {102, 9}, {103, 13}, {950000, 11}};
    for (const auto& [id, kind] : rows) {
      t.append();
      t.setInteger("ID", id);
      t.setInteger("VAZBA", 1);
      t.setInteger("N_Druh_vykonu", kind);
      t.post();
    }
  }
};

TEST(VelkaPismenaAscii, TurnsOnlyAsciiLetters) {
  EXPECT_EQ(VelkaPismenaAscii("ábc"), "áBC");
  EXPECT_EQ(VelkaPismenaAscii("db_qk98 ř1"), "DB_QK98 ř1");
}

TEST_F(CascadeTest, DeletingAUnitLeavesNoRowLinkedToADeletedOneAndTouchesNothingElse) {
  struct Case {
    std::string what;
    L level;
    std::int64_t id;
    std::map<L, std::size_t> left;  // rows of the plan left afterwards
  };
  // The sample: compartments 1 (1A with stand a, 1B with stand b), 2 (2A, a) and 3.
  const std::vector<Case> cases = {
      {"compartment 1", L::Oddeleni, 1,
       {{L::Oddeleni, 2}, {L::Dilec, 1}, {L::Porost, 1}, {L::Skupina, 1}, {L::Etaz, 1}, {L::Drevina, 2},
        {L::Navrh, 0}, {L::Poskoz, 0}, {L::PorPozn, 0}, {L::PsPozn, 0}, {L::Bezlesi, 1}, {L::Ostatni, 0},
        {L::JinyPozemek, 0}, {L::Prekryv, 1}, {L::ZvlSt, 0}}},
      {"stand 1Aa", L::Porost, 1,
       {{L::Oddeleni, 3}, {L::Dilec, 3}, {L::Porost, 2}, {L::Skupina, 2}, {L::Etaz, 2}, {L::Drevina, 4},
        {L::Navrh, 1}, {L::Poskoz, 0}, {L::PorPozn, 0}, {L::PsPozn, 0}, {L::Bezlesi, 1}, {L::Ostatni, 0},
        {L::JinyPozemek, 1}, {L::Prekryv, 2}, {L::ZvlSt, 1}}},
      {"group 1Aa/10", L::Skupina, 1,
       {{L::Oddeleni, 3}, {L::Dilec, 3}, {L::Porost, 3}, {L::Skupina, 3}, {L::Etaz, 3}, {L::Drevina, 5},
        {L::Navrh, 3}, {L::Poskoz, 0}, {L::PorPozn, 2}, {L::PsPozn, 0}, {L::Bezlesi, 1}, {L::Ostatni, 1},
        {L::JinyPozemek, 1}, {L::Prekryv, 3}, {L::ZvlSt, 1}}},
  };
  for (const Case& c : cases) {
    SampleCopy s;
    Forms f(s);
    sources::TOvr98& form = *f.source;
    const auto before = DumpPlan(form);
    addHiddenInterventions(form);
    SmazJednotku(form, c.level, c.id);
    EXPECT_TRUE(Orphans(form).empty()) << c.what << ": " << Orphans(form).front();
    for (const auto& [level, n] : c.left) EXPECT_EQ(Rows(form, level).size(), n) << c.what << " " << Info(level).stem;
    // Compartment 2 is untouched whatever goes.
    EXPECT_EQ(DumpPlan(form).at("2"), before.at("2")) << c.what;
  }
}

TEST_F(CascadeTest, AStandWithoutGroupsLosesItsLandNotesOverlaysAndStatuses) {
  // Stand 1Bb without its group 7: other land 4, an overlay and a special status.
  SmazJednotku(plan(), L::Skupina, 3);
  SmazJednotku(plan(), L::Porost, 2);
  EXPECT_TRUE(Orphans(plan()).empty());
  EXPECT_EQ(Rows(plan(), L::JinyPozemek).size(), 0u);
  EXPECT_EQ(Rows(plan(), L::ZvlSt).size(), 0u);
  EXPECT_EQ(Rows(plan(), L::Prekryv).size(), 2u);
  EXPECT_EQ(Rows(plan(), L::Dilec).size(), 3u);  // the sub-compartment stays
}

TEST_F(CascadeTest, TheFormsCurrentRowGoesWithItsSubtree) {
  addHiddenInterventions(plan());
  // Layer 1 of group 1Aa/10: every kind of intervention, the species and their damage.
  ASSERT_TRUE(plan().TB_ETAZ.locate("ID", {engine::Value{std::int64_t{1}}}));
  SmazDreviny(plan());
  EXPECT_EQ(Rows(plan(), L::Poskoz).size(), 0u);
  EXPECT_EQ(Rows(plan(), L::Drevina).size(), 5u);
  SmazEtaz(plan());
  EXPECT_TRUE(Orphans(plan()).empty());
  EXPECT_EQ(Rows(plan(), L::Navrh).size(), 3u);
  ASSERT_TRUE(plan().TB_ODD.locate("ODD", {engine::Value{std::int64_t{2}}}));
  SmazOddeleni(plan());
  EXPECT_TRUE(Orphans(plan()).empty());
  EXPECT_EQ(Rows(plan(), L::Oddeleni).size(), 2u);
  SmazVse(plan().TB_ODD);
  EXPECT_TRUE(plan().TB_ODD.isEmpty());
}

}  // namespace
}  // namespace lhp::transfer
