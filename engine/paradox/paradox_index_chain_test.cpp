// Tests of large keyed tables opened from their primary index: a damaged block found when a read
// reaches it, and look-ups that agree with the blocks when the index lags or another program writes.
#include "engine/paradox/paradox_table.h"
#include "engine/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>

namespace lhp::engine::paradox {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::readFile;
using lhp::engine::testing::TempDir;
using lhp::engine::testing::writeFile;

// The cache size of the tables opened while it lives.
class EightBlockCache {
 public:
  EightBlockCache() : old_(ParadoxTable::defaultCacheBytes()) { ParadoxTable::setDefaultCacheBytes(0); }  // eight blocks
  ~EightBlockCache() { ParadoxTable::setDefaultCacheBytes(old_); }
  EightBlockCache(const EightBlockCache&) = delete;
  EightBlockCache& operator=(const EightBlockCache&) = delete;

 private:
  std::size_t old_;
};

const std::vector<FieldDef> kIndexedFields = {{"ID", FieldType::Long, 0}, {"NAZEV", FieldType::Alpha, 24}, {"PLOCHA", FieldType::Number, 0}};
constexpr int kPerBlock = (1024 - 6) / 36;  // 1 KiB blocks of 36-byte records

std::vector<Value> indexedRow(std::int64_t id) {
  return {id, "porost " + std::to_string(id), static_cast<double>(id) / 4};
}

// A keyed table of 1 KiB blocks with the even ids 0 .. 2 * (rows - 1),
// posted in key order and closed (its .PX written): ids 2 * k lie in the
// block k / kPerBlock of the chain.
fs::path evenIdsTable(const TempDir& dir, int rows) {
  const fs::path db = dir / "VELKA.DB";
  CreateOptions o;
  o.keyFieldCount = 1;
  o.blockSizeKb = 1;
  ParadoxTable::create(db, kIndexedFields, o);
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
  ParadoxTable::WriteLock lock(*t);
  for (std::int64_t i = 0; i < rows; ++i) t->insert(indexedRow(i * 2));
  return db;
}

unsigned le16At(const std::string& s, std::size_t at) {
  return static_cast<unsigned>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

// The file offset of the n-th block of the chain.
std::size_t chainBlockOffset(const std::string& s, int n) {
  const std::size_t headerSize = le16At(s, 2), blockSize = static_cast<std::size_t>(s[5]) * 1024;
  unsigned b = le16At(s, 0x0E);
  for (int i = 0; i < n; ++i) b = le16At(s, headerSize + (b - 1) * blockSize);
  return headerSize + (b - 1) * blockSize;
}

// Every id of 0 .. limit found where the ids held put it, with its row.
void expectKeysWhereHeld(ParadoxTable& t, const std::set<std::int64_t>& held, std::int64_t limit) {
  for (std::int64_t id = 0; id <= limit; ++id) {
    const std::int64_t at = t.findKey(indexedRow(id));
    if (!held.count(id)) {
      ASSERT_EQ(at, -1) << id;
      continue;
    }
    ASSERT_EQ(at, std::distance(held.begin(), held.find(id))) << id;
    ASSERT_EQ(t.readRecord(at), indexedRow(id)) << id;
  }
}

TEST(ParadoxIndexedOpen, AFarDamagedBlockIsReportedWhenAReadReachesIt) {
  TempDir dir;
  const int rows = 100 * kPerBlock;
  const fs::path db = evenIdsTable(dir, rows);
  std::string bytes = readFile(db);
  const std::size_t far = chainBlockOffset(bytes, 80);
  bytes[far + 4] = '\x7F';  // an impossible record count
  bytes[far + 5] = '\x7F';
  writeFile(db, bytes);

  EightBlockCache small;
  // The open reads the header and the index, not the block.
  std::unique_ptr<ParadoxTable> t;
  ASSERT_NO_THROW(t = ParadoxTable::open(db, OpenMode::ReadOnly));
  EXPECT_EQ(t->recordCount(), rows);
  EXPECT_EQ(t->readRecord(0), indexedRow(0));
  const std::int64_t near = 3 * kPerBlock + 5;
  EXPECT_EQ(t->findKey(indexedRow(near * 2)), near);
  // A look-up of a key of the damaged block, and a read of one of its records.
  const std::vector<std::function<void(ParadoxTable&)>> reaches = {
      [](ParadoxTable& p) { p.findKey(indexedRow((80 * kPerBlock + 3) * 2)); },
      [](ParadoxTable& p) { p.readRecord(80 * kPerBlock + 3); },
  };
  for (std::size_t i = 0; i < reaches.size(); ++i) {
    SCOPED_TRACE(i);
    auto fresh = ParadoxTable::open(db, OpenMode::ReadOnly);
    try {
      reaches[i](*fresh);
      ADD_FAILURE() << "the damaged block was read without an error";
    } catch (const EngineError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("damaged table"), std::string::npos) << what;
      EXPECT_NE(what.find("VELKA.DB"), std::string::npos) << what;
      EXPECT_NE(what.find("offset 0x" + [&] {
                  char buf[24];
                  std::snprintf(buf, sizeof buf, "%zX", far + 4);
                  return std::string(buf);
                }()),
                std::string::npos)
          << what;
    }
  }
}

// What became of the table and its index after it was written as evenIdsTable left it.
struct Lag {
  const char* name;
  // What it leaves open while the table is read (null: nothing).
  std::function<std::shared_ptr<void>(const fs::path& db, std::set<std::int64_t>& held)> make;
};

std::ostream& operator<<(std::ostream& os, const Lag& l) { return os << l.name; }

class ParadoxIndexLag : public ::testing::TestWithParam<Lag> {};

TEST_P(ParadoxIndexLag, LookUpsAgreeWithTheBlocks) {
  TempDir dir;
  const int rows = 60 * kPerBlock;
  const fs::path db = evenIdsTable(dir, rows);
  std::set<std::int64_t> held;
  for (std::int64_t i = 0; i < rows; ++i) held.insert(i * 2);
  const std::shared_ptr<void> holder = GetParam().make(db, held);
  EightBlockCache small;
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  EXPECT_EQ(t->recordCount(), static_cast<std::int64_t>(held.size()));
  expectKeysWhereHeld(*t, held, 2 * rows + 2);
}

// An old .PX put back after writes that leave the counts as they were.
std::shared_ptr<void> oldIndexBack(const fs::path& db, std::set<std::int64_t>& held, bool sameCount) {
  const fs::path px = fs::path(db).replace_extension(".PX");
  const std::string old = readFile(px);
  {
    auto w = ParadoxTable::open(db, OpenMode::ReadWrite);
    // The first record of block 40 gives way to a key between it and the next.
    const std::int64_t first = 40 * kPerBlock;
    w->remove(first);
    held.erase(first * 2);
    w->insert(indexedRow(first * 2 + 1));
    held.insert(first * 2 + 1);
    if (!sameCount) {
      w->insert(indexedRow(7));
      held.insert(7);
    }
  }
  writeFile(px, old);
  return nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParadoxIndexLag,
    ::testing::Values(
        Lag{"current", [](const fs::path&, std::set<std::int64_t>&) { return std::shared_ptr<void>(); }},
        Lag{"no_index",
            [](const fs::path& db, std::set<std::int64_t>&) {
              fs::remove(fs::path(db).replace_extension(".PX"));
              return std::shared_ptr<void>();
            }},
        Lag{"cut_index",
            [](const fs::path& db, std::set<std::int64_t>&) {
              const fs::path px = fs::path(db).replace_extension(".PX");
              writeFile(px, readFile(px).substr(0, 0x800 + 100));
              return std::shared_ptr<void>();
            }},
        Lag{"old_index_same_count", [](const fs::path& db, std::set<std::int64_t>& held) { return oldIndexBack(db, held, true); }},
        Lag{"old_index_more_records", [](const fs::path& db, std::set<std::int64_t>& held) { return oldIndexBack(db, held, false); }},
        // A writer still holding the table: the header says the index lags.
        Lag{"writer_open",
            [](const fs::path& db, std::set<std::int64_t>& held) {
              std::shared_ptr<ParadoxTable> writer = ParadoxTable::open(db, OpenMode::ReadWrite);
              for (std::int64_t id = 1; id < 40 * kPerBlock; id += 38) {
                writer->insert(indexedRow(id));
                held.insert(id);
              }
              writer->remove(5);
              held.erase(std::next(held.begin(), 5));
              return std::shared_ptr<void>(writer);  // open while the table is read, as a killed writer leaves it
            }}),
    [](const ::testing::TestParamInfo<Lag>& i) { return std::string(i.param.name); });

// A reader that opened the table from its index while another program
// inserts and removes records, and then closes (writing the index again).
TEST(ParadoxIndexedOpen, LookUpsFollowAnotherProgramsWrites) {
  TempDir dir;
  const int rows = 60 * kPerBlock;
  const fs::path db = evenIdsTable(dir, rows);
  std::set<std::int64_t> held;
  for (std::int64_t i = 0; i < rows; ++i) held.insert(i * 2);
  EightBlockCache small;
  auto reader = ParadoxTable::open(db, OpenMode::ReadOnly);
  ASSERT_EQ(reader->findKey(indexedRow(100)), 50);
  {
    auto writer = ParadoxTable::open(db, OpenMode::ReadWrite);
    for (std::int64_t id = 3; id < 2 * rows; id += 58) {
      writer->insert(indexedRow(id));
      held.insert(id);
    }
    for (std::int64_t i = 0; i < 30; ++i) {
      held.erase(std::next(held.begin(), i * 40));
      writer->remove(i * 40);
    }
    SCOPED_TRACE("while the writer holds the table");
    expectKeysWhereHeld(*reader, held, 2 * rows + 2);
  }
  reader->refresh();
  SCOPED_TRACE("after the writer closed");
  expectKeysWhereHeld(*reader, held, 2 * rows + 2);
  // A write through a table opened from the index walks its blocks first.
  auto writer = ParadoxTable::open(db, OpenMode::ReadWrite);
  ASSERT_TRUE(held.count(100));
  const std::int64_t at = writer->update(writer->findKey(indexedRow(100)), indexedRow(101));
  EXPECT_EQ(at, writer->findKey(indexedRow(101)));
  held.erase(100);
  held.insert(101);
  expectKeysWhereHeld(*writer, held, 2 * rows + 2);
}

}  // namespace
}  // namespace lhp::engine::paradox
