// A write-through cursor over a Paradox table: its post leaves the indexes written before the flush.
#include "engine/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/session.h"
#include "engine/test_support.h"

#if LHP_ENGINE_PARADOX
#include "engine/paradox/paradox_format.h"
#include "engine/paradox/paradox_table.h"

namespace lhp::engine {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::TempDir;

// The header's "index update required" flag as another program reads it.
int indexFlag(const fs::path& db) {
  const std::string bytes = testing::readFile(db);
  return bytes.size() > paradox::offset::kIndexUpdateRequired ? bytes[paradox::offset::kIndexUpdateRequired] : -1;
}

// T.DB keyed by ID, with a secondary index on Vazba.
fs::path makeTable(const TempDir& dir) {
  const fs::path db = dir / "T.DB";
  paradox::CreateOptions o;
  o.keyFieldCount = 1;
  paradox::ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"Vazba", FieldType::Long, 0}}, o);
  paradox::ParadoxTable::createIndex(db, "Vazba", {1});
  return db;
}

// T.DB through a cursor in a session of its own.
struct OwnCursor {
  OwnCursor(const TempDir& dir, bool readOnly, const std::string& index) : table(&session) {
    session.addDatabase("DATA").setParams({"PATH=" + dir.path().string()});
    table.setDatabaseName("DATA");
    table.setTableName("T.DB");
    table.setReadOnly(readOnly);
    if (!index.empty()) table.setIndexName(index);
    table.open();
  }
  Session session;
  Table table;
};

// T.DB as another program reads it.
struct OtherReader : OwnCursor {
  explicit OtherReader(const TempDir& dir, const std::string& index = {}) : OwnCursor(dir, true, index) {}
};

// T.DB opened for writing.
struct Writer : OwnCursor {
  explicit Writer(const TempDir& dir) : OwnCursor(dir, false, {}) {}
};

TEST(TableWriteThrough, APostLeavesTheIndexesWrittenBeforeTheFlush) {
  for (bool writeThrough : {false, true}) {
    SCOPED_TRACE(writeThrough ? "write-through" : "plain");
    TempDir dir;
    const fs::path db = makeTable(dir);
    Writer writer(dir);
    Table& t = writer.table;
    t.setWriteThrough(writeThrough);
    for (std::int64_t id : {2, 1}) {
      t.append();
      t.setInteger("ID", id);
      t.setInteger("Vazba", 10 - id);
      t.post();
      // Another program finds the indexes current at once, or told to wait for them.
      EXPECT_EQ(indexFlag(db), writeThrough ? 0 : 1) << id;
    }
    t.flushBuffers();
    EXPECT_EQ(indexFlag(db), 0);
    OtherReader other(dir, "Vazba");
    ASSERT_EQ(other.table.recordCount(), 2);
    other.table.first();
    EXPECT_EQ(other.table.asInteger("ID"), 2);
  }
}

TEST(TableWriteThrough, DeferredSyncsWaitForTheFirstFlushAfterTheirRelease) {
  TempDir dir;
  const fs::path db = makeTable(dir);
  Session s;
  s.addDatabase("DATA").setParams({"PATH=" + dir.path().string()});
  Table t(&s), second(&s);
  for (Table* c : {&t, &second}) {
    c->setDatabaseName("DATA");
    c->setTableName("T.DB");
    c->open();
  }
  t.setWriteThrough(true);
  auto readRows = [&] { return OtherReader(dir).table.recordCount(); };
  {
    auto deferred = t.deferSyncs();
    for (std::int64_t id : {2, 1}) {
      t.append();
      t.setInteger("ID", id);
      t.setInteger("Vazba", 10 - id);
      t.post();
      t.flushBuffers();
      second.flushBuffers();  // every cursor of the file waits
      // The row is in the file at once; the indexes are left to be rewritten.
      EXPECT_EQ(indexFlag(db), 1) << id;
      EXPECT_EQ(readRows(), 3 - id);
    }
    {
      auto nested = second.deferSyncs();
    }
    t.flushBuffers();
    EXPECT_EQ(indexFlag(db), 1) << "still deferred by the outer answer";
  }
  t.flushBuffers();
  EXPECT_EQ(indexFlag(db), 0);
  EXPECT_EQ(readRows(), 2);
}

// A cursor that holds its appends under a write lock held across them: the
// session's cursors read the rows at once, the file takes them at
// writeHeldAppends() or when the lock goes.
TEST(TableHoldAppends, RowsReachTheFileWhenWrittenOrWhenTheLockGoes) {
  TempDir dir;
  const fs::path db = makeTable(dir);
  Session s;
  s.addDatabase("DATA").setParams({"PATH=" + dir.path().string()});
  Table t(&s), reader(&s);
  for (Table* c : {&t, &reader}) {
    c->setDatabaseName("DATA");
    c->setTableName("T.DB");
    c->open();
  }
  auto post = [&](std::int64_t id) {
    t.append();
    t.setInteger("ID", id);
    t.setInteger("Vazba", 10 - id);
    t.post();
  };
  // The rows the file's header counts, as another program reads them.
  auto fileRows = [&] {
    const std::string bytes = testing::readFile(db);
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<std::uint8_t>(bytes[paradox::offset::kRecords + static_cast<std::size_t>(i)]);
    return static_cast<std::int64_t>(n);
  };
  post(1);
  t.flushBuffers();
  t.setHoldAppends(true);
  {
    auto lock = t.holdWriteLock();
    for (std::int64_t id : {2, 3, 4}) post(id);
    EXPECT_EQ(reader.recordCount(), 4);
    EXPECT_EQ(fileRows(), 1);
    t.writeHeldAppends();
    EXPECT_EQ(fileRows(), 4);
    post(5);
    EXPECT_EQ(fileRows(), 4);
  }
  EXPECT_EQ(fileRows(), 5);
  t.flushBuffers();
  OtherReader other(dir);
  std::vector<std::int64_t> ids;
  for (other.table.first(); !other.table.eof(); other.table.next()) ids.push_back(other.table.asInteger("ID"));
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
}

// Posting cursors find fields by name row after row; once another program
// has restructured the table (its fields in another order), the name finds
// the field where it now lies.
TEST(TableWriteThrough, NamesFollowTheFieldsAfterPostsAndARestructure) {
  TempDir dir;
  const fs::path db = dir / "T.DB";
  paradox::CreateOptions keyed;
  keyed.keyFieldCount = 1;
  paradox::ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"Vazba", FieldType::Long, 0}}, keyed);
  Writer writer(dir);
  Table& t = writer.table;
  for (std::int64_t id = 1; id <= 3; ++id) {
    t.append();
    t.setInteger("ID", id);
    t.setInteger("Vazba", 10 * id);
    t.post();
    EXPECT_EQ(t.fieldIndex("vazba"), 1) << id;
    EXPECT_EQ(t.asInteger("VAZBA"), 10 * id);
  }
  paradox::ParadoxTable::restructure(db, {{"ID", FieldType::Long, 0}, {"Pozn", FieldType::Alpha, 8}, {"Vazba", FieldType::Long, 0}},
                                     {0, -1, 1});
  t.refresh();
  EXPECT_EQ(t.fieldIndex("Vazba"), 2);
  EXPECT_EQ(t.fieldIndex("POZN"), 1);
  t.first();
  EXPECT_EQ(t.asInteger("Vazba"), 10);
  EXPECT_TRUE(t.isNull("Pozn"));
}

}  // namespace
}  // namespace lhp::engine

#endif
