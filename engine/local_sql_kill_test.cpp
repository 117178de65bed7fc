// Statements of local SQL over Paradox tables killed at random points: each leaves all of its rows or none.
// LHP_STRESS_SCALE=n multiplies the rounds (default 1, the CI run).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_error.h"
#include "base/sanitizer_test.h"
#include "engine/paradox/paradox_journal.h"
#include "engine/paradox/paradox_table.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/test_support.h"

namespace lhp::engine {
namespace {

namespace fs = std::filesystem;
using paradox::OpenMode;
using paradox::ParadoxTable;
using testing::pxlibPeer;
using testing::pxlibRecords;
using testing::TempDir;

int scale() {
  const char* s = std::getenv("LHP_STRESS_SCALE");
  const int n = s ? std::atoi(s) : 1;
  return n > 0 ? n : 1;
}

// Under the sanitizers a third of the rows: the statement still spans
// more than ten blocks of the table, so a kill still falls between them.
constexpr std::int64_t kRows = lhp::test_support::FullOrUnderSanitizers(3000, 1000);

struct Case {
  const char* what;
  int keys;        // key fields of T.DB (1: also a maintained index on NAME)
  bool memo;       // a memo field M, which the statement changes too
  const char* sql; // run again and again by the child until it is killed
};

// The records of T as (ID -> Cnt, M).
std::map<std::int64_t, std::pair<std::int64_t, std::string>> rowsOf(const fs::path& db) {
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  std::map<std::int64_t, std::pair<std::int64_t, std::string>> out;
  const bool memo = t->fields().size() > 3;
  for (std::int64_t i = 0; i < t->recordCount(); ++i) {
    auto r = t->readRecord(i);
    std::string m = memo && std::holds_alternative<std::string>(r.at(3)) ? std::get<std::string>(r.at(3)) : "";
    out[std::get<std::int64_t>(r.at(0))] = {std::get<std::int64_t>(r.at(1)), m};
  }
  return out;
}

fs::path makeTable(const TempDir& dir, const Case& c) {
  const fs::path db = dir / "T.DB";
  std::vector<FieldDef> fields = {{"ID", FieldType::Long, 0}, {"CNT", FieldType::Long, 0}, {"NAME", FieldType::Alpha, 12}};
  if (c.memo) fields.push_back({"M", FieldType::Memo, 4});
  paradox::CreateOptions o;
  o.keyFieldCount = c.keys;
  o.blockSizeKb = 2;
  ParadoxTable::create(db, fields, o);
  if (c.keys) ParadoxTable::createIndex(db, "NAME", {2});
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
  {
    ParadoxTable::WriteLock lock(*t);
    for (std::int64_t i = 0; i < kRows; ++i) {
      std::vector<Value> row = {(i * 7919) % 100003, std::int64_t{0}, "n" + std::to_string(i % 97)};
      if (c.memo) row.push_back(std::string("m"));
      t->insert(row);
    }
  }
  t->sync();
  return db;
}

void runForever(const fs::path& dir, const char* sql, int ackFd) {
  try {
    Session s;
    Database& d = s.addDatabase("KILL");
    d.setParams({"PATH=" + dir.string()});
    d.open();
    Query q(s);
    q.setDatabaseName("KILL");
    q.setSql(sql);
    for (;;) {
      q.execSql();
      char c = 1;
      if (::write(ackFd, &c, 1) != 1) ::_exit(3);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "writer: %s\n", e.what());
    ::_exit(2);
  }
}

// After every kill: pxlib reads the table as the kill left it; our reader
// (which rolls the statement back) sees every row with one count, the count
// of the statements that ended or one more, and an unchanged row count;
// then pxlib reads the table and its indexes once a writer has closed it.
TEST(LocalSqlKill, AStatementKilledAnywhereLeavesAllOfItsRowsOrNone) {
  ASSERT_FALSE(pxlibPeer().empty());
  const Case cases[] = {
      {"unkeyed", 0, false, "UPDATE T SET Cnt = Cnt + 1"},
      {"keyed, index and memo", 1, true, "UPDATE T SET Cnt = Cnt + 1, Name = 'c' || (Cnt + 1), M = 'memo value of statement ' || (Cnt + 1)"},
  };
  std::mt19937 rng(4242);
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path db = makeTable(dir, c);
    std::int64_t done = 0;  // statements that ended before the kills so far
    const int rounds = 12 * scale();
    for (int round = 0; round < rounds; ++round) {
      int fds[2];
      ASSERT_EQ(::pipe(fds), 0);
      const auto started = std::chrono::steady_clock::now();
      pid_t pid = ::fork();
      if (pid == 0) {
        ::close(fds[0]);
        runForever(dir.path(), c.sql, fds[1]);
      }
      ::close(fds[1]);
      // The first statement takes the time of one; the kill falls anywhere in a later one.
      char a;
      ASSERT_EQ(::read(fds[0], &a, 1), 1) << c.what << ": the writer failed";
      const auto one = std::chrono::steady_clock::now() - started;
      std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(one) *
                                  std::uniform_real_distribution<double>(0.0, 2.0)(rng));
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status)) << c.what << ": the writer ended by itself in round " << round;
      std::int64_t acks = 1;
      while (::read(fds[0], &a, 1) == 1) ++acks;
      ::close(fds[0]);
      EXPECT_EQ(pxlibRecords(db), "records " + std::to_string(kRows)) << c.what << ", round " << round;

      auto rows = rowsOf(db);
      ASSERT_EQ(static_cast<std::int64_t>(rows.size()), kRows) << c.what << ", round " << round;
      EXPECT_FALSE(paradox::journalPresent(db)) << c.what << ": the reader rolled the statement back";
      std::set<std::pair<std::int64_t, std::string>> values;
      for (const auto& [id, v] : rows) values.insert(v);
      ASSERT_EQ(values.size(), 1u) << c.what << ", round " << round << ": a statement left part of its rows, e.g. "
                                   << values.begin()->first << " and " << values.rbegin()->first;
      const std::int64_t cnt = values.begin()->first;
      EXPECT_TRUE(cnt == done + acks || cnt == done + acks + 1) << c.what << ", round " << round;
      if (c.memo) {
        EXPECT_EQ(values.begin()->second, cnt ? "memo value of statement " + std::to_string(cnt) : "m");
      }
      done = cnt;
    }
    ParadoxTable::open(db, OpenMode::ReadWrite).reset();  // rebuilds the indexes the statements made stale
    const std::string want = "records " + std::to_string(kRows);
    if (c.keys) {
      EXPECT_EQ(pxlibRecords(db, fs::path(db).replace_extension(".PX")), want) << c.what;
      EXPECT_EQ(pxlibRecords(fs::path(db).replace_extension(".X03")), want) << c.what;
    } else {
      EXPECT_EQ(pxlibRecords(db), want) << c.what;
    }
  }
}

}  // namespace
}  // namespace lhp::engine
