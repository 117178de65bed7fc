// The rewrite of tab_HS: the rows and their columns, rows that do not fit,
// a unit without its 1998 form, the sample's form, and kills mid-rewrite.
#include "seteditor/tab_hs_rewrite.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "engine/session.h"
#include "engine/table.h"
#include "forest/management/code_list_container.h"
#include "forest/management/management_sets.h"
#include "framework/core/ui_services.h"
#include "seteditor/seteditor_fixture_test.h"
#include "sources/forest_unit.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"

namespace lhp::seteditor {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using sources::testing::fileBytes;
using sources::testing::treeBytes;

// The rows of a table as "CISLO_HS NAZEV_HS OBMYTI OBN_DOBA POC_OBNOVY POC_PROR POC_MYTKLID POD_MEL_DR ODVOZ_TEZ".
std::vector<std::string> rowsOf(const fs::path& dir, const std::string& name = "TAB_HS.DB") {
  // A session of its own reads what is in the files, not what the writing session still holds.
  // After a kill this is also the open that rolls back an unfinished group.
  engine::Session session;
  engine::Table t(&session);
  t.setDatabaseName(dir.string());
  t.setTableName(name);
  t.open();
  std::vector<std::string> out;
  for (t.first(); !t.eof(); t.next()) {
    std::string row;
    for (const char* c : {"CISLO_HS", "NAZEV_HS", "OBMYTI", "OBN_DOBA", "POC_OBNOVY", "POC_PROR", "POC_MYTKLID",
                          "POD_MEL_DR", "ODVOZ_TEZ"})
      row += (row.empty() ? "" : " ") + t.asString(c);
    out.push_back(row);
  }
  return out;
}

// The fixed values are hospZp 2, mzd 20, pocPror 10, pocProb 25 and pocMytklid 5. That is why
// expected rows end in "10 5 20 1": POC_PROR, POC_MYTKLID, POD_MEL_DR, ODVOZ_TEZ.
Intervention hs(int cislo, int obmyti, int obnDoba, const char* nazev = "HS") {
  return {cislo, 2, obmyti, obnDoba, 20, 10, 25, 5, nazev, "1"};
}

class TabHsRewriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterForestClasses();
    // The old rows have numbers and a name that no new row of these tests uses, so a leftover
    // shows.
    tab.add(hs(1, 80, 10, "Starý"));
    tab.add(hs(2, 90, 10, "Starý"));
  }
  void rewrite() { PrepisTabulkuHS(gremo.CisHsMN(), session, tab.directory().string(), "TAB_HS.DB"); }
  TabHsTable tab;
  TCiselGremo gremo;
  // Separate from the session inside tab, so the rewrite meets the table as another user of the
  // files would.
  engine::Session session;
};

TEST_F(TabHsRewriteTest, TheInterventionsReplaceTheRows) {
  // Start of regeneration (OBMYTI - OBN_DOBA div 2) div 10 * 10 + 1, also for an odd OBN_DOBA.
  addIntervention(gremo, hs(21, 110, 30, "Exponovaná"));
  addIntervention(gremo, hs(43, 100, 15, "Kyselá"));
  addIntervention(gremo, hs(45, 95, 21, "Živná"));
  rewrite();
  // The fifth number of each row by the formula: 110 - 15 = 95 gives 91; 100 - 7 = 93 gives 91, as
  // 15 div 2 is 7; 95 - 10 = 85 gives 81.
  EXPECT_EQ(rowsOf(tab.directory()), (std::vector<std::string>{"21 Exponovaná 110 30 91 10 5 20 1",
                                                               "43 Kyselá 100 15 91 10 5 20 1",
                                                               "45 Živná 95 21 81 10 5 20 1"}));
  // An emptied set is a valid input and means a table without rows, not a table left alone.
  gremo.CisHsMN()->FreeAll();
  rewrite();
  EXPECT_TRUE(rowsOf(tab.directory()).empty());
}

TEST_F(TabHsRewriteTest, RowsThatDoNotFitLeaveTheOldRows) {
  // The bytes of the whole directory are compared, so a changed header or a file left behind fails
  // the test as well as a changed row.
  const auto before = treeBytes(tab.directory());
  const struct {
    const char* name;
    std::vector<Intervention> rows;
  } cases[] = {
      {"name too long", {hs(5, 100, 20), hs(6, 100, 20, "Velmi dlouhý název hospodářského souboru")}},
      {"number too big", {hs(5, 100, 20), hs(70000, 100, 20)}},
      {"number twice", {hs(5, 100, 20), hs(7, 100, 20), hs(5, 110, 20)}},
  };
  // Each case starts with a row that fits, which must not be written either. The bad ones are a
  // name of 40 characters for a column of 30, 70000 for a Short, and number 5 again with another
  // OBMYTI, so that the key alone is doubled.
  for (const auto& c : cases) {
    // Without this the long name of the first case would stay in the set and be the cause of every
    // later refusal.
    gremo.CisHsMN()->FreeAll();
    for (const auto& r : c.rows) addIntervention(gremo, r);
    EXPECT_THROW(rewrite(), EPrepisTabHS) << c.name;
    EXPECT_EQ(treeBytes(tab.directory()), before) << c.name;
  }
}

TEST_F(TabHsRewriteTest, AUnitWithoutItsFormChangesNothing) {
  sources::TLesniCelek unit;
  // The unit does have an intervention to write, so the missing form is what stops the rewrite.
  addIntervention(*CiselGremoOf(&unit), hs(5, 100, 20));
  const auto before = treeBytes(tab.directory());
  EXPECT_THROW(PrepisTabHS(unit), EPrepisTabHS);
  EXPECT_EQ(treeBytes(tab.directory()), before);
}

TEST(TabHsRewriteSample, TheFormsTablesShowTheNewRows) {
  RegisterForestClasses();
  ScopedRecordingUi ui;
  sources::testing::SampleCopy sample;
  sources::TLesniCelek unit;
  const fs::path zrk = sample.zrkIni(), program = sample.root() / "program";
  unit.Ovr98Factory = [zrk, program] {
    sources::Ovr98Options o;
    o.zrkIni = zrk;
    o.programDirectory = program;
    return std::make_unique<sources::TOvr98>(o);
  };
  // Makes the form before the rewrite: PrepisTabHS takes only a form that is already there and
  // throws without one.
  sources::TOvr98* form = unit.Ovr98();
  ASSERT_EQ(form->Status(), sources::Ovr98Status::Open);
  // The rewrite reopens only components that were open, so the check after it means something just
  // when this holds.
  ASSERT_TRUE(form->TB_HS.active());
  addIntervention(*CiselGremoOf(&unit), hs(7, 120, 20, "Nový"));
  PrepisTabHS(unit);
  EXPECT_TRUE(form->TB_HS.active());
  form->TB_HS.first();
  EXPECT_EQ(form->TB_HS.recordCount(), 1);
  EXPECT_EQ(form->TB_HS.asInteger("CISLO_HS"), 7);
  // 120 - 10 = 110, and 110 div 10 * 10 + 1 is 111.
  EXPECT_EQ(form->TB_HS.asInteger("POC_OBNOVY"), 111);
  EXPECT_EQ(form->TB_HS.asInteger("HOSP_ZP"), 2);  // the sample's table keeps HOSP_ZP
}

// A process killed at random moments of rewrites leaves the old rows or the new.
TEST_F(TabHsRewriteTest, AKilledRewriteLeavesTheOldRowsOrTheNew) {
  // Variant 1 has the numbers 1001 to 1100 and variant 2 has 2001 to 2100, so the first digit of a
  // row tells which rewrite it came from. The caller owns the set.
  auto set = [](int variant) {
    TCisHsMN* s = new TCisHsMN();
    for (int i = 1; i <= 100; ++i) {
      auto* e = new TCisHs();
      e->CISLO_HS = variant * 1000 + i;
      e->NAZEV_HS = "Soubor " + std::to_string(variant);
      e->OBMYTI = 100;
      e->OBN_DOBA = 20;
      e->SetName(std::to_string(e->CISLO_HS));
      s->SetNextElement(e);
    }
    return s;
  };
  // Kills spread over about two rewrites, however fast this build writes.
  const auto start = std::chrono::steady_clock::now();
  {
    engine::Session s;
    std::unique_ptr<TCisHsMN> rows(set(1));
    // This rewrite runs to its end. It gives the time for the spread and leaves 100 rows, so even
    // the first kill has a full table to fall back on.
    PrepisTabulkuHS(rows.get(), s, tab.directory().string(), "TAB_HS.DB");
  }
  const auto once = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  // Two and a half times the measured rewrite: 4000 microseconds give waits of up to 10000. The
  // floor of 1000 makes that at least 2500, which keeps the upper limit above the lower limit of
  // 100.
  const unsigned spread = static_cast<unsigned>(std::max<std::int64_t>(once.count(), 1000)) * 5 / 2;
  // The fixed seed repeats the same waits in each run; where in a rewrite they strike still
  // depends on the machine.
  std::mt19937 random(12345);
  int whole = 0, old = 0;
  std::vector<std::string> last = rowsOf(tab.directory());
  for (int kill = 0; kill < 50; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child opens its own session after the fork and shares none with the parent.
      engine::Session s;
      // 3 - variant switches between 1 and 2. The loop has no exit: the child is meant to end by
      // the signal and not to run on into the parent's part of the test.
      for (int variant = 1;; variant = 3 - variant) {
        std::unique_ptr<TCisHsMN> rows(set(variant));
        PrepisTabulkuHS(rows.get(), s, tab.directory().string(), "TAB_HS.DB");
      }
    }
    ::usleep(std::uniform_int_distribution<unsigned>(100, spread)(random));
    ::kill(child, SIGKILL);
    // The wait makes sure that the child is gone before its table is read.
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::vector<std::string> rows = rowsOf(tab.directory());
    ASSERT_TRUE(rows.size() == 100 || rows == last) << "kill " << kill << ": " << rows.size() << " rows";
    if (rows.size() == 100) {
      // A count of 100 could still be a mixture of both sets, such as 1001 to 1050 with 2051 to
      // 2100, so every row must begin with the digit of the first.
      const std::string variant = rows.front().substr(0, 1);
      for (const std::string& r : rows) ASSERT_EQ(r.substr(0, 1), variant) << "kill " << kill;
    }
    (rows == last ? old : whole) += 1;
    // The next kill is judged against what this one left. A child that finished the variant
    // already in the table also counts as old, since its rows are equal.
    last = rows;
  }
  // The two counts are reported and not asserted, because timing decides how the kills divide.
  RecordProperty("kills_new_rows", whole);
  RecordProperty("kills_old_rows", old);
  std::printf("tab_HS kills: %d left new rows, %d the rows before\n", whole, old);
}

}  // namespace
}  // namespace lhp::seteditor
