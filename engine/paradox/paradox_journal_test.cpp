// Tests of write groups and bulk posts of the Paradox driver: taken back byte for byte, after a failure or a kill.
#include "engine/paradox/paradox_journal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <numeric>
#include <random>
#include <thread>

#include "engine/paradox/paradox_table.h"
#include "engine/test_support.h"

namespace lhp::engine::paradox {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::pxlibPeer;
using lhp::engine::testing::pxlibRecords;
using lhp::engine::testing::readFile;
using lhp::engine::testing::TempDir;

const std::vector<FieldDef> kFields = {{"KOD", FieldType::Long, 0},
                                       {"NAZEV", FieldType::Alpha, 24},
                                       {"PORADI", FieldType::AutoInc, 0},
                                       {"POZNAMKA", FieldType::Memo, 8}};

std::vector<Value> row(std::int64_t k, const std::string& tag = "a") {
  Value memo = k % 3 == 0 ? Value{} : Value{tag + " poznámka " + std::to_string(k) + std::string(static_cast<std::size_t>(k % 400), 'p')};
  return {k, tag + " řádek " + std::to_string(k), Value{}, memo};
}

struct Layout {
  const char* what;
  int keys;
  std::string password;
  int blockKb;
};

const Layout kLayouts[] = {{"unkeyed", 0, "", 4}, {"keyed", 1, "", 2}, {"keyed, encrypted", 1, "heslo", 4}, {"unkeyed, 1 KiB blocks", 0, "", 1}};

fs::path makeTable(const TempDir& dir, const Layout& l, std::int64_t rows) {
  const fs::path db = dir / "SKUPINA.DB";
  CreateOptions o;
  o.keyFieldCount = l.keys;
  o.password = l.password;
  o.blockSizeKb = l.blockKb;
  ParadoxTable::create(db, kFields, o);
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite, {l.password});
  for (std::int64_t k = 0; k < rows; ++k) t->insert(row(k * 2));
  t->sync();
  return db;
}

// Inserts, updates (memo values too) and removes, as a statement does.
void writeMany(ParadoxTable& t) {
  for (std::int64_t k = 0; k < 150; ++k) t.insert(row(k * 2 + 1, "b"));
  for (std::int64_t i = 0; i < t.recordCount(); i += 3) t.update(i, row(std::get<std::int64_t>(t.readField(i, 0)), "c"));
  for (int n = 0; n < 40; ++n) t.remove(t.recordCount() / 2);
}

struct Files {
  std::string db, mb, px;
};
Files filesOf(const fs::path& db) {
  return {readFile(db), readFile(fs::path(db).replace_extension(".MB")), readFile(fs::path(db).replace_extension(".PX"))};
}
void expectSame(const Files& a, const Files& b, const std::string& what) {
  EXPECT_TRUE(a.db == b.db) << what << ": .DB differs";
  EXPECT_TRUE(a.mb == b.mb) << what << ": .MB differs";
  EXPECT_TRUE(a.px == b.px) << what << ": .PX differs";
}

TEST(WriteGroup, EndedWithoutCommitLeavesEveryFileByteForByte) {
  for (const Layout& l : kLayouts) {
    TempDir dir;
    const fs::path db = makeTable(dir, l, 300);
    const Files before = filesOf(db);
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite, {l.password});
    {
      ParadoxTable::WriteGroup group(*t);
      writeMany(*t);
      EXPECT_TRUE(journalPresent(db)) << l.what;
    }
    EXPECT_FALSE(journalPresent(db)) << l.what;
    expectSame(filesOf(db), before, l.what);
    ASSERT_EQ(t->recordCount(), 300) << l.what;
    EXPECT_EQ(t->readRecord(299), (std::vector<Value>{std::int64_t{598}, "a řádek 598", std::int64_t{300}, row(598)[3]})) << l.what;
    t->insert(row(100001));  // and takes writes again
    EXPECT_EQ(t->recordCount(), 301) << l.what;
  }
}

TEST(WriteGroup, CommittedWritesCountAndLeaveNoJournal) {
  TempDir dir;
  const fs::path db = makeTable(dir, kLayouts[1], 300);
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    ParadoxTable::WriteGroup group(*t);
    writeMany(*t);
    {
      ParadoxTable::WriteGroup inner(*t);  // part of the outer group
      t->insert(row(100001));
      inner.commit();
    }
    EXPECT_TRUE(journalPresent(db));
    group.commit();
    EXPECT_FALSE(journalPresent(db));
    t->sync();
  }
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  EXPECT_EQ(t->recordCount(), 300 + 150 - 40 + 1);
  EXPECT_EQ(pxlibRecords(db, fs::path(db).replace_extension(".PX")), "records 411");
}

// A writer that ends in the middle of a group (here: _exit between two
// writes) leaves its journal; the next program to open the table, a writer
// that had it open, and a reader that had it open and reads again after
// the change each put the table back before they read it.
TEST(WriteGroup, AJournalLeftByAWriterThatEndedIsRolledBackBeforeTheTableIsRead) {
  enum class Who { Opener, OpenWriter, OpenReader };
  for (Who who : {Who::Opener, Who::OpenWriter, Who::OpenReader}) {
    for (const Layout& l : kLayouts) {
      TempDir dir;
      const fs::path db = makeTable(dir, l, 300);
      const Files before = filesOf(db);
      std::unique_ptr<ParadoxTable> mine;
      if (who != Who::Opener) mine = ParadoxTable::open(db, who == Who::OpenWriter ? OpenMode::ReadWrite : OpenMode::ReadOnly, {l.password});
      pid_t pid = ::fork();
      if (pid == 0) {
        auto t = ParadoxTable::open(db, OpenMode::ReadWrite, {l.password});
        auto* group = new ParadoxTable::WriteGroup(*t);  // never ended
        (void)group;
        writeMany(*t);
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << l.what;
      ASSERT_TRUE(journalPresent(db)) << l.what;
      const std::string what = std::string(l.what) + ", reader " + std::to_string(static_cast<int>(who));
      switch (who) {
        case Who::Opener: {
          auto t = ParadoxTable::open(db, OpenMode::ReadOnly, {l.password});
          EXPECT_EQ(t->recordCount(), 300) << what;
          expectSame(filesOf(db), before, what);
          break;
        }
        case Who::OpenWriter:
          mine->insert(row(100001));
          EXPECT_EQ(mine->recordCount(), 301) << what;
          break;
        case Who::OpenReader:
          mine->refresh();
          EXPECT_EQ(mine->recordCount(), 300) << what;
          expectSame(filesOf(db), before, what);
          break;
      }
      EXPECT_FALSE(journalPresent(db)) << what;
    }
  }
}

// ---- bulk posts -----------------------------------------------------------------

std::vector<Value> readBack(const std::vector<Value>& written, std::int32_t autoInc) {
  std::vector<Value> r = written;
  r[2] = std::int64_t{autoInc};
  return r;
}

TEST(BulkInsert, PostsEveryRowReadByUsAndPxlib) {
  struct Case {
    Layout layout;
    std::int64_t before;  // records already there (a partly filled last block, or none)
    std::int64_t rows;
  };
  const Case cases[] = {{kLayouts[0], 0, 5000}, {kLayouts[0], 37, 5000}, {kLayouts[3], 1, 3}, {kLayouts[1], 37, 2000}, {kLayouts[2], 5, 500}};
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path db = makeTable(dir, c.layout, c.before);
    const std::string what = std::string(c.layout.what) + ", " + std::to_string(c.before) + " before";
    {
      auto t = ParadoxTable::open(db, OpenMode::ReadWrite, {c.layout.password});
      {
        ParadoxTable::BulkInsert none(*t);  // ended without finish: none of its rows
        for (std::int64_t k = 0; k < c.rows; ++k) none.add(row(k * 2 + 1, "x"));
      }
      EXPECT_EQ(t->recordCount(), c.before) << what;
      ParadoxTable::BulkInsert bulk(*t);
      for (std::int64_t k = 0; k < c.rows; ++k) bulk.add(row(k * 2 + 1, "b"));
      EXPECT_EQ(bulk.finish(), c.rows) << what;
      EXPECT_FALSE(journalPresent(db)) << what;
      t->sync();
    }
    auto t = ParadoxTable::open(db, OpenMode::ReadOnly, {c.layout.password});
    ASSERT_EQ(t->recordCount(), c.before + c.rows) << what;
    for (std::int64_t k = 0; k < c.rows; ++k) {
      // unkeyed: after the earlier records in the order added; keyed: between them by key
      const std::int64_t at = c.layout.keys ? (k < c.before ? 2 * k + 1 : c.before + k) : c.before + k;
      ASSERT_EQ(t->readRecord(at), readBack(row(k * 2 + 1, "b"), static_cast<std::int32_t>(c.before + k + 1))) << what << ", row " << k;
    }
    if (c.layout.password.empty()) {
      const std::string px = c.layout.keys ? fs::path(db).replace_extension(".PX").string() : std::string();
      EXPECT_EQ(pxlibRecords(db, px), "records " + std::to_string(c.before + c.rows)) << what;
    }
  }
}

// Records a data block of the table holds, from its header's record and block sizes.
std::int64_t recordsPerBlock(const fs::path& db) {
  const std::string bytes = readFile(db);
  if (bytes.size() < 6) return 1;
  const auto recordSize = static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8;
  const int blockKb = static_cast<unsigned char>(bytes[5]);
  return recordSize > 0 ? (blockKb * 1024 - 6) / recordSize : 1;
}

// A process posting 5000 rows in one bulk post, killed at random: each
// time the table holds the rows of the bulk posts that ended and none of
// the interrupted one, every earlier record as it was, and pxlib reads it.
// Into the keyed table the rows go in random key order, between the
// records of the earlier posts (blocks of the start split and change).
class KilledBulkPost : public ::testing::TestWithParam<int> {};

TEST_P(KilledBulkPost, LeavesNoneOfItsRows) {
  ASSERT_FALSE(pxlibPeer().empty());
  const Layout& layout = kLayouts[GetParam() == 0 ? 0 : 1];
  const bool fewHeld = GetParam() == 2;  // the post writes new blocks before it ends
  TempDir dir;
  const fs::path db = makeTable(dir, layout, 1000);
  constexpr std::int64_t kBulk = 5000;
  // Post p of the keyed table: the odd keys 1000 * k + 2 * p + 1, k in a
  // shuffled 0..kBulk-1 (the first 1000 records have the even keys below 2000).
  auto keyOf = [&](std::int64_t post, std::int64_t k) { return layout.keys ? 1000 * k + 2 * post + 1 : k; };
  std::vector<std::int64_t> order(kBulk);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  std::mt19937 rng(77);
  std::int64_t expected = 1000;
  for (int round = 0; round < 10; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      if (fewHeld) testing::setBulkHeldBytes(64 << 10);
      auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
      for (;;) {
        const std::int64_t post = (t->recordCount() - 1000) / kBulk;
        ParadoxTable::BulkInsert bulk(*t);
        for (std::int64_t k : order) bulk.add({keyOf(post, k), "bulk řádek " + std::to_string(k), Value{}, Value{}});
        bulk.finish();
        char c = 1;
        if (::write(fds[1], &c, 1) != 1) ::_exit(3);
      }
    }
    ::close(fds[1]);
    // The time of one bulk post, between the first two; the kill falls anywhere in a later one.
    char a;
    ASSERT_EQ(::read(fds[0], &a, 1), 1);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(::read(fds[0], &a, 1), 1);
    const auto one = std::chrono::steady_clock::now() - started;
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(one) * std::uniform_real_distribution<double>(0.0, 1.5)(rng));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    std::int64_t acks = 2;
    while (::read(fds[0], &a, 1) == 1) ++acks;
    ::close(fds[0]);
    if (!layout.keys) {
      // As the kill left it: the last block and the header are the only
      // writes in place, one right after the other. Two writes in two places
      // cannot be one, so a kill between them leaves the last block of the
      // start filled and the header as before; the open below puts that
      // block back from the journal. Nothing else may be seen.
      const std::string px = pxlibRecords(db);
      const std::int64_t before = expected + acks * kBulk;
      const std::int64_t perBlock = recordsPerBlock(db);
      const std::int64_t filled = (before + perBlock - 1) / perBlock * perBlock;
      EXPECT_TRUE(px == "records " + std::to_string(before) || px == "records " + std::to_string(before + kBulk) ||
                  (filled > before && px == "records counted in blocks does not match number of records in header (" +
                                                   std::to_string(filled) + " != " + std::to_string(before) + ")"))
          << px;
    }
    auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
    const std::int64_t n = t->recordCount();
    ASSERT_TRUE(n == expected + acks * kBulk || n == expected + (acks + 1) * kBulk) << "round " << round << ": " << n << " records";
    // A keyed post killed while it wrote its blocks in place is put back by
    // the open above (pxlib does not know the journal).
    EXPECT_EQ(pxlibRecords(db), "records " + std::to_string(n));
    if (layout.keys) {
      // Every key of the posts that count, in key order, none of another.
      const std::int64_t posts = (n - 1000) / kBulk;
      std::int64_t prev = -1;
      for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t k = std::get<std::int64_t>(t->readField(i, 0));
        ASSERT_GT(k, prev) << "record " << i;
        prev = k;
        if (k % 2 == 0) continue;  // one of the first 1000
        ASSERT_LT((k - 1) % 1000 / 2, posts) << "key " << k;
        ASSERT_EQ(t->readField(i, 1), Value{"bulk řádek " + std::to_string((k - 1) / 1000)}) << "key " << k;
      }
      for (std::int64_t k = 0; k < 1000; k += 111) ASSERT_EQ(t->readField(t->findKey({k * 2, Value{}, Value{}, Value{}}), 1), Value{"a řádek " + std::to_string(k * 2)});
    } else {
      for (std::int64_t i = 0; i < 1000; i += 111) EXPECT_EQ(t->readField(i, 1), Value{"a řádek " + std::to_string(i * 2)});
      EXPECT_EQ(t->readField(n - 1, 1), Value{"bulk řádek " + std::to_string(order.back())});
    }
    expected = n;
  }
}
INSTANTIATE_TEST_SUITE_P(BulkInsert, KilledBulkPost, ::testing::Values(0, 1, 2), [](const auto& info) {
  return std::string(info.param == 0 ? "Unkeyed" : info.param == 1 ? "Keyed" : "KeyedWritingBlocksOnTheWay");
});

// A keyed bulk post in any key order, into an empty table and between the
// records of a table: every row at its key, read by us and by pxlib with
// the .PX; a key the table or the post already has is refused and the post
// goes on without it.
TEST(BulkInsert, KeyedRowsInAnyOrderLandAtTheirKeys) {
  struct Case {
    const char* what;
    int layout;
    std::int64_t before;  // records k * 2, k < before
    int order;            // 0 ascending, 1 descending, 2 shuffled
    bool smallCache = false;  // eight blocks: the held blocks come from the file
    std::size_t heldBytes = 0;  // the post writes some new blocks past this (0: the default)
  };
  const Case cases[] = {{"ascending into an empty table", 1, 0, 0},
                        {"descending into an empty table", 1, 0, 1},
                        {"shuffled into an empty table", 1, 0, 2},
                        {"shuffled between 700 records", 1, 700, 2},
                        {"descending between 700 records", 1, 700, 1},
                        {"shuffled between 300 records, encrypted", 2, 300, 2},
                        {"shuffled between 700 records, eight-block cache", 1, 700, 2, true},
                        {"ascending into an empty table, 8 blocks held", 1, 0, 0, false, 16 << 10},
                        {"shuffled between 700 records, 8 blocks held", 1, 700, 2, false, 16 << 10},
                        {"shuffled into an empty table, eight-block cache, 8 blocks held", 1, 0, 2, true, 16 << 10},
                        {"shuffled between 300 records, encrypted, 4 blocks held", 2, 300, 2, false, 16 << 10}};
  const std::size_t standardCache = ParadoxTable::defaultCacheBytes();
  for (const Case& c : cases) {
    const Layout& l = kLayouts[c.layout];
    ParadoxTable::setDefaultCacheBytes(c.smallCache ? 0 : standardCache);
    testing::setBulkHeldBytes(c.heldBytes);
    TempDir dir;
    const fs::path db = makeTable(dir, l, c.before);
    std::map<std::int64_t, std::string> model;
    for (std::int64_t k = 0; k < c.before; ++k) model[k * 2] = "a řádek " + std::to_string(k * 2);
    std::vector<std::int64_t> keys(3000);
    std::iota(keys.begin(), keys.end(), 0);
    if (c.order == 1) std::reverse(keys.begin(), keys.end());
    if (c.order == 2) std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
    {
      auto t = ParadoxTable::open(db, OpenMode::ReadWrite, {l.password});
      ParadoxTable::BulkInsert bulk(*t);
      for (std::int64_t k : keys) {
        if (model.count(k)) {
          EXPECT_THROW(bulk.add(row(k, "b")), EngineError) << c.what << ", key " << k;
          continue;
        }
        bulk.add(row(k, "b"));
        model[k] = "b řádek " + std::to_string(k);
        if (k == 1501) {
          EXPECT_THROW(bulk.add(row(k, "c")), EngineError) << c.what;  // the post's own key
          // Read by index in the middle of the post, which goes on after.
          ASSERT_EQ(t->recordCount(), static_cast<std::int64_t>(model.size())) << c.what;
          std::int64_t i = 0;
          for (auto it = model.begin(); it != model.end(); std::advance(it, std::min<std::ptrdiff_t>(37, std::distance(it, model.end()))), i += 37)
            ASSERT_EQ(t->readField(i, 0), Value{it->first}) << c.what << ", record " << i;
        }
      }
      EXPECT_EQ(bulk.finish(), static_cast<std::int64_t>(model.size()) - c.before) << c.what;
      EXPECT_FALSE(journalPresent(db)) << c.what;
      ASSERT_EQ(t->recordCount(), static_cast<std::int64_t>(model.size())) << c.what;
      EXPECT_EQ(t->findKey({std::int64_t{1501}, Value{}, Value{}, Value{}}), std::distance(model.begin(), model.find(1501))) << c.what;
    }
    auto t = ParadoxTable::open(db, OpenMode::ReadOnly, {l.password});
    ASSERT_EQ(t->recordCount(), static_cast<std::int64_t>(model.size())) << c.what;
    std::int64_t i = 0;
    for (const auto& [k, text] : model) {
      ASSERT_EQ(t->readField(i, 0), Value{k}) << c.what << ", record " << i;
      ASSERT_EQ(t->readField(i, 1), Value{text}) << c.what << ", record " << i;
      const std::vector<Value> r = t->readRecord(i);
      const Value memo = row(k, text[0] == 'a' ? "a" : "b")[3];
      ASSERT_EQ(r[3], memo) << c.what << ", record " << i;
      ++i;
    }
    if (l.password.empty()) {
      EXPECT_EQ(pxlibRecords(db, fs::path(db).replace_extension(".PX")), "records " + std::to_string(model.size())) << c.what;
    }
  }
  ParadoxTable::setDefaultCacheBytes(standardCache);
  testing::setBulkHeldBytes(0);
}

}  // namespace
}  // namespace lhp::engine::paradox
