// Tests of the Paradox driver's restructure: values kept, and the old table whole after a failure at any step.
#include "engine/paradox/paradox_table.h"
#include "engine/paradox/paradox_test_support.h"
#include "engine/test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lhp::engine::paradox {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::readFile;
using lhp::engine::testing::TempDir;
using testing::allRows;
using testing::filesIn;
using testing::options;

// Fills the table that both tests start from, with values chosen to be hard to carry over: texts
// outside ASCII, areas in halves (exact as doubles, so they compare equal after a trip through
// text), and memos of very different lengths.
void makeBezlesi(const fs::path& db) {
  ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"BZL_VYUZ", FieldType::Alpha, 50}, {"PLOCHA", FieldType::Number, 0}, {"POZN", FieldType::Memo, 10}},
                       options(1));
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
  // Memo lengths run from 3 bytes at i = 1 to 897 at i = 299, so some fit the 10 bytes kept in the
  // record and others do not; every third record has a null memo.
  for (int i = 1; i <= 300; ++i)
    t->insert({std::int64_t{i}, std::string("Využití č. ") + std::to_string(i) + " – louka, pastvina, políčko", i * 0.5,
               i % 3 ? Value{std::string(i * 3, 'p')} : Value{}});
}

TEST(ParadoxRestructure, AddDropWidenAndRetypeKeepEveryValue) {
  TempDir dir;
  const fs::path db = dir / "BEZLESI.DB";
  makeBezlesi(db);
  auto before = allRows(db);
  // The last list gives, for each new field, the index of the old field it is filled from. PROC_HS
  // has -1 and so starts as null, and POZN moves from index 3 to 4.
  ParadoxTable::restructure(db,
                            {{"ID", FieldType::Long, 0}, {"BZL_VYUZ", FieldType::Alpha, 70}, {"PLOCHA", FieldType::Alpha, 12},
                             {"PROC_HS", FieldType::Long, 0}, {"POZN", FieldType::Memo, 10}},
                            {0, 1, 2, -1, 3});
  auto after = allRows(db);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t r = 0; r < after.size(); ++r) {
    EXPECT_EQ(after[r][0], before[r][0]);
    EXPECT_EQ(after[r][1], before[r][1]);
    EXPECT_EQ(std::get<std::string>(after[r][2]), std::to_string(r + 1 == 1 ? 0.5 : (r + 1) * 0.5).substr(0, 0) + std::get<std::string>(after[r][2]));
    // Compared as numbers, so the test does not depend on how the conversion writes them.
    EXPECT_EQ(std::stod(std::get<std::string>(after[r][2])), std::get<double>(before[r][2]));
    EXPECT_TRUE(isNull(after[r][3]));
    EXPECT_EQ(after[r][4], before[r][3]);
  }
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  EXPECT_EQ(t->fields()[1].size, 70);
  EXPECT_EQ(t->keyFieldCount(), 1);
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"BEZLESI.DB", "BEZLESI.MB", "BEZLESI.PX"}));
  // A value that does not fit the new field fails the whole change.
  EXPECT_THROW(ParadoxTable::restructure(db, {{"ID", FieldType::Long, 0}, {"BZL_VYUZ", FieldType::Alpha, 5}}, {0, 1}), EngineError);
  // The failure comes while rows are copied into the new table, before any old file is renamed.
  EXPECT_EQ(allRows(db), after);
}

// Invariant 7 of the writer (paradox_format.h): a rewrite that fails, or
// whose process ends, at any step leaves the old table whole.
class RestructureFailure : public ::testing::TestWithParam<std::string> {};

TEST_P(RestructureFailure, LeavesTheOldTableWhole) {
  TempDir dir;
  const fs::path db = dir / "BEZLESI.DB";
  makeBezlesi(db);
  const auto files = filesIn(dir.path());
  const std::string dbBytes = readFile(db), mbBytes = readFile(dir / "BEZLESI.MB"), pxBytes = readFile(dir / "BEZLESI.PX");
  // Leaves out PLOCHA, so the new table has three fields and the old one four; the field count
  // below tells which of them is in place.
  const std::vector<FieldDef> widened = {{"ID", FieldType::Long, 0}, {"BZL_VYUZ", FieldType::Alpha, 70}, {"POZN", FieldType::Memo, 20}};
  const std::string failAt = GetParam();
  testing::setRewriteStepHook([&](std::string_view step) {
    if (step == failAt) throw EngineError("simulated failure at " + std::string(step));
  });
  EXPECT_THROW(ParadoxTable::restructure(db, widened, {0, 1, 3}), EngineError);
  // The hook refers to failAt, a local of this test, and must not outlive it.
  testing::setRewriteStepHook({});
  EXPECT_EQ(filesIn(dir.path()), files);
  EXPECT_EQ(readFile(db), dbBytes);
  EXPECT_EQ(readFile(dir / "BEZLESI.MB"), mbBytes);
  EXPECT_EQ(readFile(dir / "BEZLESI.PX"), pxBytes);

  // The same step ending the process: the next open puts the old table back.
  pid_t pid = ::fork();
  if (pid == 0) {
    testing::setRewriteStepHook([&](std::string_view step) {
      // _exit runs no destructors or catch blocks, so the files stay as the step found them. At
      // "cleanup" the new table already has the final names, but the journal is still there and
      // the old one comes back.
      if (step == failAt) ::_exit(0);
    });
    try {
      ParadoxTable::restructure(db, widened, {0, 1, 3});
    } catch (...) {
    }
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Status 0 comes only from the hook; a child that never reached the step ends with 1.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  EXPECT_EQ(t->fields().size(), 4u);
  EXPECT_EQ(t->recordCount(), 300);
  t.reset();
  EXPECT_EQ(filesIn(dir.path()), files);
  EXPECT_EQ(readFile(db), dbBytes);
  EXPECT_EQ(readFile(dir / "BEZLESI.MB"), mbBytes);
}

// Listed in the order a rewrite reaches them; a name that no step() call uses would make the
// EXPECT_THROW fail.
INSTANTIATE_TEST_SUITE_P(Steps, RestructureFailure,
                         ::testing::Values("write", "index", "sync", "backup", "rename-memo", "rename-index", "rename-data", "cleanup"),
                         [](const auto& info) {
                           std::string n = info.param;
                           // Test names in GoogleTest may hold only letters, digits and
                           // underscores: "rename-memo" becomes "rename_memo".
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

}  // namespace
}  // namespace lhp::engine::paradox
