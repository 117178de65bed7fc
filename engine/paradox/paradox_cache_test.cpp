// Tests of tables larger than their block cache: reads, searches and writes on demand, and a reader
// whose blocks another program frees and reuses meanwhile.
#include "engine/paradox/paradox_table.h"
#include "engine/paradox/paradox_internal.h"
#include "engine/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

namespace lhp::engine::paradox {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::readFile;
using lhp::engine::testing::TempDir;

// The cache size of the tables opened while it lives.
class CacheSize {
 public:
  explicit CacheSize(std::size_t bytes) : old_(ParadoxTable::defaultCacheBytes()) { ParadoxTable::setDefaultCacheBytes(bytes); }
  ~CacheSize() { ParadoxTable::setDefaultCacheBytes(old_); }
  CacheSize(const CacheSize&) = delete;
  CacheSize& operator=(const CacheSize&) = delete;

 private:
  std::size_t old_;
};

// The budget of the caches of this thread while it lives.
class CacheBudgetSize {
 public:
  explicit CacheBudgetSize(std::size_t bytes) : old_(ParadoxTable::cacheBudgetBytes()) { ParadoxTable::setCacheBudgetBytes(bytes); }
  ~CacheBudgetSize() { ParadoxTable::setCacheBudgetBytes(old_); }
  CacheBudgetSize(const CacheBudgetSize&) = delete;
  CacheBudgetSize& operator=(const CacheBudgetSize&) = delete;

 private:
  std::size_t old_;
};

constexpr std::size_t kSmallest = 0;  // the least the cache takes: eight blocks

struct Layout {
  const char* name;
  std::vector<FieldDef> fields;
  int keys;
  std::string password;
};

std::ostream& operator<<(std::ostream& os, const Layout& l) { return os << l.name; }

std::vector<Value> rowOf(const Layout& l, std::int64_t id) {
  std::vector<Value> row;
  for (const FieldDef& f : l.fields) {
    switch (f.type) {
      case FieldType::Long: row.emplace_back(id); break;
      case FieldType::Alpha: {
        // The first 8 bytes alike: a key of this field is told apart past them.
        std::string digits = std::to_string(id);
        row.emplace_back("porost-" + std::string(9 - digits.size(), '0') + digits);
        break;
      }
      case FieldType::Number: row.emplace_back(static_cast<double>(id) / 4); break;
      case FieldType::Memo: row.emplace_back(id % 3 == 0 ? std::string(300 + id % 50, static_cast<char>('a' + id % 26)) : std::string("short")); break;
      case FieldType::Short:
      case FieldType::Currency:
      case FieldType::Date:
      case FieldType::Time:
      case FieldType::Timestamp:
      case FieldType::Logical:
      case FieldType::AutoInc:
      case FieldType::Bcd:
      case FieldType::Bytes:
      case FieldType::FormattedMemo:
      case FieldType::Blob:
      case FieldType::Graphic:
      case FieldType::Ole: row.emplace_back(std::monostate{});
    }
  }
  return row;
}

std::int64_t idOf(const Layout& l, const std::vector<Value>& row) {
  for (std::size_t f = 0; f < l.fields.size(); ++f)
    if (l.fields[f].type == FieldType::Long) return std::get<std::int64_t>(row.at(f));
  return -1;
}

// The rows the table must hold, in its order (key order, or the order of the posts).
using Model = std::vector<std::vector<Value>>;

Model readAll(ParadoxTable& t) {
  Model out;
  for (std::int64_t i = 0; i < t.recordCount(); ++i) out.push_back(t.readRecord(i));
  return out;
}

class LargerThanTheCache : public ::testing::TestWithParam<Layout> {};

// Whether every block of the chain links back to the block before it (the
// links are right once the writer let the lock go).
bool previousLinksRight(const fs::path& db) {
  const std::string s = readFile(db);
  auto get16 = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8); };
  const std::size_t headerSize = get16(2), blockSize = static_cast<std::size_t>(s[5]) * 1024;
  unsigned prev = 0;
  for (unsigned b = get16(0x0E); b != 0; prev = b, b = get16(headerSize + (b - 1) * blockSize))
    if (get16(headerSize + (b - 1) * blockSize + 2) != prev) return false;
  return true;
}

void readsSearchesAndWrites(const Layout& l, int blockKb);

// 1 KiB blocks lie in one page each; 4 KiB blocks fill a page each, so that
// most inserts are written in place and only splits and removes switch links
// of blocks the cache does not hold.
TEST_P(LargerThanTheCache, ReadsSearchesAndWritesAsATableReadWhole) {
  for (int kb : {1, 4}) {
    SCOPED_TRACE(std::to_string(kb) + " KiB blocks");
    readsSearchesAndWrites(GetParam(), kb);
  }
}

void readsSearchesAndWrites(const Layout& l, int blockKb) {
  TempDir dir;
  const fs::path db = dir / "VELKA.DB";
  CreateOptions o;
  o.keyFieldCount = l.keys;
  o.password = l.password;
  o.blockSizeKb = blockKb;
  ParadoxTable::create(db, l.fields, o);
  const std::vector<std::string> pw = l.password.empty() ? std::vector<std::string>{} : std::vector<std::string>{l.password};
  // Posted in random order with a cache of eight blocks, some removed again:
  // splits, blocks unlinked and freed ones reused.
  std::vector<std::int64_t> ids(3000);
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::int64_t>(i) * 3;
  std::mt19937 rng(19);
  std::shuffle(ids.begin(), ids.end(), rng);
  std::map<std::int64_t, std::vector<Value>> keyed;
  Model posted;
  {
    CacheSize small(kSmallest);
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite, pw);
    for (std::int64_t id : ids) {
      t->insert(rowOf(l, id));
      keyed[id] = rowOf(l, id);
      posted.push_back(rowOf(l, id));
    }
    for (std::int64_t i = 0; i < t->recordCount(); i += 5) {
      keyed.erase(idOf(l, t->readRecord(i)));
      posted.erase(posted.begin() + i);
      t->remove(i);
    }
    {
      ParadoxTable::BulkInsert bulk(*t);
      for (std::int64_t id = 1; id < 900; id += 3) {
        bulk.add(rowOf(l, id));
        keyed[id] = rowOf(l, id);
        posted.push_back(rowOf(l, id));
      }
      bulk.finish();
    }
    t->sync();
  }
  Model want = posted;
  if (l.keys > 0) {
    want.clear();
    for (auto& [id, row] : keyed) want.push_back(row);
  }
  if (l.password.empty()) {
    EXPECT_TRUE(previousLinksRight(db));
  }
  auto whole = ParadoxTable::open(db, OpenMode::ReadOnly, pw);
  ASSERT_EQ(readAll(*whole), want);

  CacheSize small(kSmallest);
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly, pw);
  const std::uint64_t loads = t->loadCount();
  EXPECT_EQ(readAll(*t), want);
  if (l.keys > 0) {
    for (std::int64_t id = 0; id < 9000; id += 7) {
      const std::int64_t at = t->findKey(rowOf(l, id));
      if (keyed.count(id)) {
        ASSERT_GE(at, 0) << id;
        EXPECT_EQ(t->readRecord(at), keyed[id]);
      } else {
        EXPECT_EQ(at, -1) << id;
      }
    }
  }
  // Nobody wrote: the blocks read on demand never re-read the table.
  EXPECT_EQ(t->loadCount(), loads);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LargerThanTheCache,
    ::testing::Values(Layout{"unkeyed", {{"ID", FieldType::Long, 0}, {"NAZEV", FieldType::Alpha, 24}, {"PLOCHA", FieldType::Number, 0}}, 0, ""},
                      Layout{"keyed", {{"ID", FieldType::Long, 0}, {"NAZEV", FieldType::Alpha, 24}, {"PLOCHA", FieldType::Number, 0}}, 1, ""},
                      // keys alike in the 8 bytes the chain keeps of each block's last key
                      Layout{"long_key", {{"NAZEV", FieldType::Alpha, 24}, {"ID", FieldType::Long, 0}, {"PLOCHA", FieldType::Number, 0}}, 1, ""},
                      Layout{"encrypted", {{"ID", FieldType::Long, 0}, {"NAZEV", FieldType::Alpha, 24}, {"PLOCHA", FieldType::Number, 0}}, 1, "Heslo1"},
                      Layout{"memo", {{"ID", FieldType::Long, 0}, {"NAZEV", FieldType::Alpha, 24}, {"POZNAMKA", FieldType::Memo, 10}}, 1, ""}),
    [](const ::testing::TestParamInfo<Layout>& i) { return std::string(i.param.name); });

// A reader of a large table holds only some of its blocks; another program
// removes records (freeing their blocks) and inserts others into the freed
// blocks. The reader's next read of a block it does not hold must not take
// the new bytes for the old chain: it re-reads the table first, and every
// record it answers is whole and one of the table's.
TEST(ParadoxBlockCache, AReaderWhoseBlocksAnotherProgramReusesReReadsTheTable) {
  TempDir dir;
  const fs::path db = dir / "SDILENA.DB";
  const Layout l{"keyed", {{"ID", FieldType::Long, 0}, {"NAZEV", FieldType::Alpha, 24}, {"PLOCHA", FieldType::Number, 0}}, 1, ""};
  CreateOptions o;
  o.keyFieldCount = 1;
  o.blockSizeKb = 1;
  ParadoxTable::create(db, l.fields, o);
  auto writer = ParadoxTable::open(db, OpenMode::ReadWrite);
  {
    ParadoxTable::WriteLock lock(*writer);
    for (std::int64_t id = 0; id < 4000; ++id) writer->insert(rowOf(l, id * 2));
  }
  std::set<std::int64_t> before, after;
  for (std::int64_t id = 0; id < 4000; ++id) before.insert(id * 2);

  CacheSize small(kSmallest);
  auto reader = ParadoxTable::open(db, OpenMode::ReadOnly);
  const std::uint64_t loads = reader->loadCount();
  ASSERT_EQ(reader->readRecord(0), rowOf(l, 0));

  {
    ParadoxTable::WriteLock lock(*writer);
    // The middle of the table goes, then odd keys fill the blocks it freed.
    for (std::int64_t i = writer->recordCount() / 4; i < writer->recordCount() * 3 / 4;) writer->remove(i);
    for (std::int64_t id = 1; id < 8000; id += 4) writer->insert(rowOf(l, id));
  }
  for (std::int64_t i = 0; i < writer->recordCount(); ++i) after.insert(std::get<std::int64_t>(writer->readField(i, 0)));

  std::set<std::int64_t> seen;
  for (std::int64_t i = 0; i < reader->recordCount(); ++i) {
    std::vector<Value> row = reader->readRecord(i);
    const std::int64_t id = std::get<std::int64_t>(row.at(0));
    ASSERT_TRUE(before.count(id) || after.count(id)) << "record " << i << " holds id " << id;
    ASSERT_EQ(row, rowOf(l, id)) << "record " << i;
    if (reader->loadCount() != loads) seen.insert(id);
  }
  EXPECT_GT(reader->loadCount(), loads);
  // Read on from the re-read: the table as the writer left it.
  EXPECT_EQ(reader->recordCount(), writer->recordCount());
  EXPECT_EQ(readAll(*reader), readAll(*writer));
  EXPECT_TRUE(std::includes(after.begin(), after.end(), seen.begin(), seen.end()));
}

// A write through a table object larger than its cache (the blocks it
// changes read on demand under the lock) reaches another object at once.
TEST(ParadoxBlockCache, WritesOfASmallCacheReachAnotherReaderByRefresh) {
  TempDir dir;
  const fs::path db = dir / "ZAPIS.DB";
  const Layout l{"unkeyed", {{"ID", FieldType::Long, 0}, {"NAZEV", FieldType::Alpha, 24}, {"PLOCHA", FieldType::Number, 0}}, 0, ""};
  CreateOptions o;
  o.blockSizeKb = 1;
  ParadoxTable::create(db, l.fields, o);
  CacheSize small(kSmallest);
  auto writer = ParadoxTable::open(db, OpenMode::ReadWrite);
  auto reader = ParadoxTable::open(db, OpenMode::ReadOnly);
  Model want;
  for (std::int64_t id = 0; id < 2000; ++id) {
    writer->insert(rowOf(l, id));
    want.push_back(rowOf(l, id));
  }
  for (std::int64_t i = 1500; i >= 0; i -= 100) {
    writer->update(i, rowOf(l, 10000 + i));
    want[static_cast<std::size_t>(i)] = rowOf(l, 10000 + i);
  }
  reader->refresh();
  EXPECT_EQ(readAll(*reader), want);
  EXPECT_EQ(readAll(*writer), want);
}

// The cache's own promises: least recently used out first, a pointer that
// outlives kMinBlocks - 1 other blocks, passed blocks recycled before the
// cache grows, and a generation that moves whenever a block comes or goes.
TEST(ParadoxBlockCache, EvictsTheLeastRecentlyUsedAndRecyclesPassedBlocksFirst) {
  BlockCache c;
  c.configure(16, 0);
  ASSERT_EQ(c.capacity(), BlockCache::kMinBlocks);
  for (std::uint16_t n = 1; n <= 8; ++n) std::fill_n(c.add(n), 16, static_cast<std::uint8_t>(n));
  std::uint8_t* one = c.find(1);
  const std::uint64_t generation = c.generation();
  for (std::uint16_t n = 9; n <= 15; ++n) c.add(n);  // seven others: 2..8 go, 1 stays
  EXPECT_GT(c.generation(), generation);
  EXPECT_TRUE(c.contains(1));
  EXPECT_EQ(c.find(1), one);
  EXPECT_EQ(one[15], 1);
  for (std::uint16_t n = 2; n <= 8; ++n) EXPECT_FALSE(c.contains(n)) << n;

  c.configure(16, 1 << 20);
  for (std::uint16_t n = 1; n <= 3; ++n) c.add(n);
  c.demote(2);
  c.add(4);
  EXPECT_EQ(c.size(), 3u);
  EXPECT_FALSE(c.contains(2));
  c.demote(3);
  c.find(3);  // used again: no longer passed
  c.add(5);
  EXPECT_TRUE(c.contains(3));
  EXPECT_EQ(c.size(), 4u);

  std::vector<std::uint8_t> bytes(16, 0xAB);
  c.adopt(7, bytes);
  EXPECT_EQ(c.find(7)[0], 0xAB);
  const std::uint64_t before = c.generation();
  c.find(1);
  EXPECT_EQ(c.generation(), before);
  c.erase(7);
  EXPECT_FALSE(c.contains(7));
  EXPECT_GT(c.generation(), before);
}

// The caches of one thread share the budget: a cache that grows past it
// takes the least recently used block of them all, from a cache holding more
// than kMinBlocks; what a cache gives up is gone from it (its generation
// moves), a snapshot (not shared) keeps every block, and a cache's buffers
// leave the budget with it.
TEST(ParadoxBlockCache, CachesOfOneThreadShareTheBudgetLeastRecentlyUsedFirst) {
  constexpr std::size_t kBlock = 16, kBudget = 32;
  CacheBudgetSize budget(kBudget * kBlock);
  BlockCache a, b;
  a.configure(kBlock, 1 << 20);
  b.configure(kBlock, 1 << 20);
  for (std::uint16_t n = 1; n <= 24; ++n) std::fill_n(a.add(n), kBlock, static_cast<std::uint8_t>(n));
  std::uint8_t* recent = a.find(24);
  const std::uint64_t generation = a.generation();
  a.find(3);  // used again: the last of a's blocks to go
  for (std::uint16_t n = 1; n <= 20; ++n) std::fill_n(b.add(n), kBlock, static_cast<std::uint8_t>(100 + n));
  // b's first eight fit in the budget; each of its twelve others took one of a's oldest.
  EXPECT_EQ(a.size(), 12u);
  EXPECT_EQ(b.size(), 20u);
  EXPECT_GT(a.generation(), generation);
  EXPECT_TRUE(a.contains(3));
  for (std::uint16_t n = 1; n <= 24; ++n) EXPECT_EQ(a.contains(n), n == 3 || n >= 14) << n;
  EXPECT_EQ(a.find(24), recent);
  EXPECT_EQ(recent[0], 24);
  // a holds no more than kMinBlocks: b now recycles its own oldest.
  for (std::uint16_t n = 21; n <= 40; ++n) std::fill_n(b.add(n), kBlock, static_cast<std::uint8_t>(100 + n));
  EXPECT_EQ(a.size(), BlockCache::kMinBlocks);
  EXPECT_EQ(b.size(), kBudget - BlockCache::kMinBlocks);
  for (std::uint16_t n = 40; n > 40 - b.size(); --n) EXPECT_EQ(b.find(n)[kBlock - 1], 100 + n) << n;
  {
    // A snapshot keeps its blocks past the budget and takes the others'.
    BlockCache snapshot;
    snapshot.configure(kBlock, 1 << 20);
    snapshot.setShared(false);
    for (std::uint16_t n = 1; n <= 20; ++n) snapshot.add(n);
    EXPECT_EQ(b.size(), BlockCache::kMinBlocks);
    for (std::uint16_t n = 41; n <= 60; ++n) b.add(n);
    EXPECT_EQ(snapshot.size(), 20u);
    EXPECT_EQ(b.size(), BlockCache::kMinBlocks);
  }
  // The snapshot's buffers left the budget with it: b grows again.
  for (std::uint16_t n = 61; n <= 80; ++n) b.add(n);
  EXPECT_EQ(b.size(), kBudget - BlockCache::kMinBlocks);
  // A file read whole for a moment stays out of the budget.
  BlockCache whole;
  whole.configure(kBlock, static_cast<std::size_t>(-1));
  for (std::uint16_t n = 1; n <= 40; ++n) whole.add(n);
  EXPECT_EQ(whole.size(), 40u);
  EXPECT_EQ(a.size() + b.size(), kBudget);
}

// Tables read and written in turn under a budget far below their caches:
// each one's blocks are taken by the others' reads, and every record read
// again is right, without re-reading a table (nobody else writes).
TEST(ParadoxBlockCache, TablesSharingABudgetReadAndWriteRightWhenTheirBlocksAreTaken) {
  TempDir dir;
  CacheBudgetSize budget(24u << 10);
  CacheSize cache(16u << 10);  // sixteen of the fifty-odd blocks of each table
  const Layout l{"keyed", {{"ID", FieldType::Long, 0}, {"NAZEV", FieldType::Alpha, 24}, {"PLOCHA", FieldType::Number, 0}}, 1, ""};
  CreateOptions o;
  o.keyFieldCount = 1;
  o.blockSizeKb = 1;
  std::vector<std::unique_ptr<ParadoxTable>> tables;
  std::vector<std::map<std::int64_t, std::vector<Value>>> models(3);
  for (int k = 0; k < 3; ++k) {
    const fs::path db = dir / ("T" + std::to_string(k) + ".DB");
    ParadoxTable::create(db, l.fields, o);
    {
      auto w = ParadoxTable::open(db, OpenMode::ReadWrite);
      ParadoxTable::WriteLock lock(*w);
      for (std::int64_t id = 0; id < 1500; ++id) w->insert(rowOf(l, id * 2 + k));
    }
    for (std::int64_t id = 0; id < 1500; ++id) models[k][id * 2 + k] = rowOf(l, id * 2 + k);
    // The last one for reading alone (larger than its cache: it shares too).
    tables.push_back(ParadoxTable::open(db, k == 2 ? OpenMode::ReadOnly : OpenMode::ReadWrite));
  }
  std::vector<std::uint64_t> loads;
  for (auto& t : tables) loads.push_back(t->loadCount());
  std::mt19937 rng(7);
  for (int round = 0; round < 4000; ++round) {
    const std::size_t k = rng() % tables.size();
    ParadoxTable& t = *tables[k];
    const std::int64_t i = static_cast<std::int64_t>(rng() % static_cast<unsigned>(t.recordCount()));
    const std::vector<Value> row = t.readRecord(i);
    ASSERT_EQ(row, models[k].at(idOf(l, row))) << k << " " << i;
    if (k < 2 && round % 5 == 0) {
      const std::int64_t id = 10000 + round;
      t.insert(rowOf(l, id));
      models[k][id] = rowOf(l, id);
    }
  }
  for (std::size_t k = 0; k < tables.size(); ++k) {
    Model want;
    for (const auto& [id, row] : models[k]) want.push_back(row);
    EXPECT_EQ(readAll(*tables[k]), want) << k;
    EXPECT_EQ(tables[k]->loadCount(), loads[k]) << k;
  }
}

}  // namespace
}  // namespace lhp::engine::paradox
