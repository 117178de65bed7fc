// dBASE tables written by several processes at once.

#include "engine/dbase_table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "engine/shared_table.h"
#include "engine/test_support.h"

namespace lhp::engine {
namespace {

using testing::TempDir;

// Through the shared table, and through the driver called directly (which
// takes the table's write lock itself).
class DbaseConcurrencyTest : public ::testing::TestWithParam<bool> {};

// Three processes append 400 rows each to one file. A lost append shows up as fewer than 1200
// records, and one written over another as fewer than 1200 distinct (WRITER, N) pairs.
TEST_P(DbaseConcurrencyTest, AppendsFromSeveralProcessesAreAllKept) {
  const bool direct = GetParam();
  TempDir dir;
  const auto path = dir / "APPEND.DBF";
  DbaseTable::create(path, {{"WRITER", FieldType::Long, 0}, {"N", FieldType::Long, 0}});
  constexpr int kWriters = 3, kRows = 400;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child answers by exit code, since a gtest failure noted in its copy of memory would
      // not reach the parent. It leaves through _exit, so destructors such as that of dir do not
      // run in the child.
      int rc = 0;
      try {
        if (direct) {
          // Opened after the fork: an flock belongs to the open file description, so a handle
          // inherited from the parent would not keep the children apart.
          auto table = DbaseTable::open(path, false);
          for (int n = 0; n < kRows; ++n) table->insert({std::int64_t{w}, std::int64_t{n}});
          table->sync();
        } else {
          SharedTable table(DbaseTable::open(path, false), path);
          for (int n = 0; n < kRows; ++n) table.insert({std::int64_t{w}, std::int64_t{n}});
          table.sync();
        }
      } catch (...) {
        rc = 1;
      }
      ::_exit(rc);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto t = DbaseTable::open(path, true);
  ASSERT_EQ(t->recordCount(), kWriters * kRows);
  std::set<std::pair<std::int64_t, std::int64_t>> rows;
  for (std::int64_t i = 0; i < t->recordCount(); ++i) {
    auto r = t->readRecord(i);
    rows.emplace(std::get<std::int64_t>(r[0]), std::get<std::int64_t>(r[1]));
  }
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(kWriters * kRows));
}

// Bool() yields false and then true, which run as "Shared" and "Direct".
INSTANTIATE_TEST_SUITE_P(SharedAndDirect, DbaseConcurrencyTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Direct" : "Shared"; });

}  // namespace
}  // namespace lhp::engine
