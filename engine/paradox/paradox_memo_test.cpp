// The .MB memo file under writers: readers keep the values of the records they read, freed blocks are
// reused, and a writer killed at any moment leaves every value whole.
#include "engine/paradox/paradox_table.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "engine/test_support.h"

namespace lhp::engine::paradox {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::TempDir;

// A value that names its own version: "v<n>:" and then filler, of a length
// that moves between one and three .MB blocks with n.
std::string version(int n) {
  std::string s = "v" + std::to_string(n) + ":";
  s.resize(static_cast<std::size_t>(4000 + (static_cast<long long>(n) * 1777) % 8000), static_cast<char>('a' + n % 26));
  return s;
}

// The version a value names, or -1 when it is not one of version()'s.
int versionOf(const Value& v) {
  const auto* s = std::get_if<std::string>(&v);
  if (!s || s->size() < 3 || (*s)[0] != 'v') return -1;
  const int n = std::atoi(s->c_str() + 1);
  return *s == version(n) ? n : -1;
}

void makeTable(const fs::path& db, int records) {
  CreateOptions o;
  o.keyFieldCount = 1;
  ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"POZN", FieldType::Memo, 8}}, o);
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
  for (int i = 0; i < records; ++i) t->insert({std::int64_t{i}, version(0)});
}

TEST(ParadoxMemo, AReaderKeepsTheValuesOfTheRecordsItReadWhileAWriterFreesAndReusesTheirBlocks) {
  TempDir dir;
  const fs::path db = dir / "POZN.DB";
  makeTable(db, 3);
  auto reader = ParadoxTable::open(db, OpenMode::ReadOnly);
  {
    auto writer = ParadoxTable::open(db, OpenMode::ReadWrite);
    for (int n = 1; n <= 5; ++n) writer->update(1, {std::int64_t{1}, version(n)});
  }
  // The reader's records still refer to version 0, whose blocks are free or hold another value now.
  EXPECT_EQ(reader->readField(1, 1), Value{version(0)});
  reader->refresh();
  EXPECT_EQ(reader->readField(1, 1), Value{version(5)});
  EXPECT_EQ(reader->readField(0, 1), Value{version(0)});
}

TEST(ParadoxMemo, AReaderRefreshingWhileAnotherProgramReplacesValuesReadsEachValueWhole) {
  TempDir dir;
  const fs::path db = dir / "POZN.DB";
  const int records = 3;
  makeTable(db, records);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    try {
      auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
      for (int n = 1;; ++n) {
        t->update(n % records, {std::int64_t{n % records}, version(n)});
        if (n == 1 && ::write(ready[1], "", 1) != 1) ::_exit(2);
      }
    } catch (...) {
    }
    ::_exit(1);
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  auto reader = ParadoxTable::open(db, OpenMode::ReadOnly);
  int changes = 0, last = -1;
  // At least 300 rounds, and on until the writer has been seen writing: on a
  // busy machine the writer may not run at all during the first ones.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int round = 0; round < 300 || (changes <= 1 && std::chrono::steady_clock::now() < giveUp); ++round) {
    if (round >= 300) ::sched_yield();
    reader->refresh();
    for (int r = 0; r < records; ++r) {
      int v = -1;
      try {
        v = versionOf(reader->readField(r, 1));
      } catch (const EngineError& e) {
        ADD_FAILURE() << e.what() << " in round " << round;
      }
      EXPECT_GE(v, 0) << "record " << r << ", round " << round;
      if (r == 0 && v != last) ++changes, last = v;
    }
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
  EXPECT_GT(changes, 1) << "the reader never saw the writer's values";
}

TEST(ParadoxMemo, AValueUpdatedOverAndOverKeepsTheMemoFileAboutItsSize) {
  TempDir dir;
  const fs::path db = dir / "POZN.DB";
  makeTable(db, 1);
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    for (int n = 0; n <= 1000; ++n) t->update(0, {std::int64_t{0}, std::string(5000, static_cast<char>('a' + n % 26))});
  }
  // The header, the first value's block and two values of two blocks each (the new one is written
  // before the old one is freed).
  EXPECT_LE(fs::file_size(dir / "POZN.MB"), 6u * 4096);
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    EXPECT_EQ(t->readField(0, 1), Value{std::string(5000, 'a' + 1000 % 26)});
    // Values of other sizes fit the freed runs or go to the end.
    for (int n = 1; n <= 200; ++n) t->update(0, {std::int64_t{0}, version(n)});
    EXPECT_EQ(t->readField(0, 1), Value{version(200)});
  }
  EXPECT_LE(fs::file_size(dir / "POZN.MB"), 10u * 4096);
#ifdef LHP_PXLIB_PEER
  // pxlib reads the value from the reused blocks.
  const std::string cmd = std::string("'") + LHP_PXLIB_PEER + "' dump '" + db.string() + "' '" + (dir / "POZN.MB").string() +
                          "' '" + (dir / "POZN.PX").string() + "' 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(::pclose(p), 0);
  std::string expected;
  for (unsigned char c : version(200)) {
    expected += "0123456789abcdef"[c >> 4];
    expected += "0123456789abcdef"[c & 15];
  }
  EXPECT_NE(out.find("\t" + expected), std::string::npos);
#endif
}

// Invariants 4 and 5 of the writer (paradox_format.h): a writer killed at
// any moment while it replaces memo values leaves every record with one
// whole value, and the blocks it freed are reused without touching a value
// a record still refers to.
TEST(ParadoxMemo, AWriterKilledWhileReplacingValuesLeavesEveryValueWhole) {
  TempDir dir;
  const fs::path db = dir / "POZN.DB";
  const int records = 4;
  makeTable(db, records);
  std::mt19937 rng(18);
  int next = 1;
  for (int round = 0; round < 25; ++round) {
    const int first = next;
    next += 100000;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      try {
        auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
        for (int n = first;; ++n) {
          t->update(n % records, {std::int64_t{n % records}, version(n)});
          if (n == first + records) {
            // Every record has a value of this writer: from now on it may be killed.
            const char c = 1;
            if (::write(ready[1], &c, 1) != 1) ::_exit(2);
          }
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "writer: %s\n", e.what());
      }
      ::_exit(1);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself in round " << round;

    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    ASSERT_EQ(t->recordCount(), records);
    for (int r = 0; r < records; ++r) EXPECT_GE(versionOf(t->readField(r, 1)), 0) << "record " << r << ", round " << round;
    // The next writer reuses what the killed one freed.
    t->update(0, {std::int64_t{0}, version(round)});
    EXPECT_EQ(t->readField(0, 1), Value{version(round)});
    for (int r = 1; r < records; ++r) EXPECT_GE(versionOf(t->readField(r, 1)), 0) << "record " << r << ", round " << round;
  }
  // The killed writers did write.
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  EXPECT_GT(std::max({versionOf(t->readField(1, 1)), versionOf(t->readField(2, 1)), versionOf(t->readField(3, 1))}), 0);
  // Each kill can leave one value written but never referred to; the rest is reused.
  EXPECT_LE(fs::file_size(dir / "POZN.MB"), (1u + 2 * records * 3 + 25 * 3) * 4096);
}

}  // namespace
}  // namespace lhp::engine::paradox
