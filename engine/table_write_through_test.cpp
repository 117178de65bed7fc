// A write-through cursor over a Paradox table: its post leaves the indexes written before the flush.
#include "engine/table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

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

// A row posted field by field through the buffer, or as a whole record.
void postRow(Table& t, const std::vector<Value>& row, bool fieldByField) {
  if (fieldByField) {
    t.append();
    for (std::size_t f = 0; f < row.size(); ++f)
      if (!isNull(row[f])) t.setValue(static_cast<int>(f), row[f]);
    t.post();
  } else {
    t.appendRecord(std::vector<Value>(row));
  }
}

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

// Write locks taken again while one is held nest, through one cursor or
// two, released in either order: another program waits until the last
// goes, and the rows held meanwhile reach the file then.
TEST(TableHoldAppends, NestedLocksHoldTheTableUntilTheLastGoes) {
  for (const bool outerFirst : {true, false}) {
    SCOPED_TRACE(outerFirst ? "outer released first" : "inner released first");
    TempDir dir;
    const fs::path db = makeTable(dir);
    Session s;
    s.addDatabase("DATA").setParams({"PATH=" + dir.path().string()});
    Table t(&s), other(&s);
    for (Table* c : {&t, &other}) {
      c->setDatabaseName("DATA");
      c->setTableName("T.DB");
      c->open();
    }
    t.setHoldAppends(true);
    // Whether another program could lock the file now.
    auto lockable = [&] {
      const int fd = ::open(db.c_str(), O_RDONLY | O_CLOEXEC);
      const bool got = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
      ::close(fd);
      return got;
    };
    auto fileRows = [&] {
      OtherReader r(dir);
      return r.table.recordCount();
    };
    auto outer = t.holdWriteLock();
    auto inner = other.holdWriteLock();
    auto third = t.holdWriteLock();
    t.appendRecord({std::int64_t{1}, std::int64_t{7}});
    t.appendRecord({std::int64_t{2}, std::int64_t{8}});
    third.reset();
    EXPECT_FALSE(lockable());
    (outerFirst ? outer : inner).reset();
    EXPECT_FALSE(lockable());
    (outerFirst ? inner : outer).reset();
    EXPECT_TRUE(lockable());
    EXPECT_EQ(fileRows(), 2);
    // A lock taken after the last went locks anew.
    auto again = t.holdWriteLock();
    EXPECT_FALSE(lockable());
    again.reset();
    EXPECT_TRUE(lockable());
  }
}

// A recorder of a cursor's events, with whether the buffer was changed at
// each before-post.
struct EventLog : TableEventSink {
  std::vector<std::string> seen;
  void tableEvent(Table& t, TableEvent e) override {
    seen.push_back(std::to_string(static_cast<int>(e)) + (e == TableEvent::BeforePost && t.modified() ? "m" : ""));
  }
};

// A whole record posted at once and the same record set field by field
// leave the same files, cursor and events: converted values, blanks, held
// appends, and a value that does not convert (the same error, the buffer
// open with the fields before it set).
TEST(TableHoldAppends, AppendRecordAgreesWithFieldByFieldPosts) {
  const std::vector<FieldDef> defs{{"ID", FieldType::Long, 0},   {"Vazba", FieldType::Long, 0},
                                   {"Name", FieldType::Alpha, 8}, {"Area", FieldType::Number, 0},
                                   {"Day", FieldType::Date, 0},   {"Flag", FieldType::Logical, 0},
                                   {"Kind", FieldType::Short, 0}};
  using R = std::vector<Value>;
  const std::vector<R> rows{
      {std::int64_t{1}, std::int64_t{7}, std::string("SM"), 2.5, Date{2020, 1, 31}, true, std::int64_t{3}},
      {std::int64_t{2}, std::string("7"), std::int64_t{42}, std::string("1,25"), std::string("1.2.2021"), std::string("ANO"), 4.0},
      {std::int64_t{3}, Value{}, std::string(""), Value{}, Value{}, std::int64_t{0}, std::string(" ")},
      {std::string("5"), std::int64_t{9}, std::string("DB"), std::int64_t{3}, Value{}, false, std::int64_t{-32767}},
      {std::int64_t{4}, std::int64_t{1}, std::string("BK"), 1.0, Date{1999, 12, 1}, Value{}, std::int64_t{40000}},  // Kind out of range
      {std::int64_t{6}, std::string("x"), std::string("JD"), 1.0, Value{}, Value{}, Value{}},  // Vazba no number
  };
  struct Side {
    TempDir dir;
    Session session;
    Table t{&session};
    EventLog log;
    std::vector<std::string> errors;
    std::vector<std::vector<Value>> buffers;
  };
  Side field, whole;
  for (Side* side : {&field, &whole}) {
    paradox::CreateOptions o;
    o.keyFieldCount = 1;
    paradox::ParadoxTable::create(side->dir / "T.DB", defs, o);
    paradox::ParadoxTable::createIndex(side->dir / "T.DB", "Vazba", {1});
    side->session.addDatabase("DATA").setParams({"PATH=" + side->dir.path().string()});
    side->t.setDatabaseName("DATA");
    side->t.setTableName("T.DB");
    side->t.setIndexName("Vazba");
    side->t.open();
    side->t.setEventSink(&side->log);
    side->t.setHoldAppends(true);
    auto lock = side->t.holdWriteLock();
    for (const R& row : rows) {
      try {
        postRow(side->t, row, side == &field);
      } catch (const EngineError& e) {
        side->errors.push_back(e.table() + ": " + e.message());
        side->buffers.push_back(side->t.record());
        EXPECT_EQ(side->t.state(), TableState::Insert);
        side->t.cancel();
      }
      side->buffers.push_back(side->t.record());
      side->buffers.push_back({Value{side->t.recNo()}, Value{side->t.modified()}});
    }
    side->t.writeHeldAppends();
    side->t.flushBuffers();
  }
  EXPECT_EQ(field.errors.size(), 2u);
  EXPECT_EQ(whole.errors, field.errors);
  EXPECT_EQ(whole.buffers, field.buffers);
  EXPECT_EQ(whole.log.seen, field.log.seen);
  // The files alike but for the time of the last change.
  auto bytes = [](const fs::path& p) {
    std::string b = testing::readFile(p);
    if (b.size() >= paradox::offset::kChangeTime + 4) b.replace(paradox::offset::kChangeTime, 4, 4, '\0');
    return b;
  };
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(field.dir.path())) names.push_back(e.path().filename().string());
  EXPECT_GE(names.size(), 3u);
  for (const std::string& name : names) EXPECT_EQ(bytes(whole.dir / name), bytes(field.dir / name)) << name;
}

// A cursor without rules over the whole table in its own order (the
// transfer's writer) posts a whole record without a buffer; it agrees with
// the field-by-field post for keyed and unkeyed tables, held or not: the
// files, the errors (a value that does not convert, a key violation), the
// buffer a failure leaves open, the cursor, and a second cursor of the
// session ordered by Vazba that reads every row and writes one between.
TEST(TableHoldAppends, AppendRecordWithoutRulesAgreesWithFieldByFieldPosts) {
  const std::vector<FieldDef> defs{{"ID", FieldType::Long, 0},   {"Vazba", FieldType::Long, 0},
                                   {"Name", FieldType::Alpha, 8}, {"Kind", FieldType::Short, 0}};
  using R = std::vector<Value>;
  const std::vector<R> rows{
      {std::int64_t{1}, std::int64_t{7}, std::string("SM"), std::int64_t{3}},
      {std::int64_t{2}, std::string("7"), std::int64_t{42}, 4.0},
      {std::int64_t{3}, Value{}, Value{}, Value{}},
      {std::int64_t{4}, std::int64_t{1}, std::string("BK"), std::int64_t{40000}},  // Kind out of range
      {std::int64_t{2}, std::int64_t{5}, std::string("JD"), Value{}},              // ID 2 again
      {std::int64_t{6}, std::int64_t{2}, std::string("DB"), std::int64_t{1}},
      {std::int64_t{7}, std::int64_t{0}, std::string("LP"), std::int64_t{2}, Value{}},  // one value more
      {std::int64_t{8}, std::int64_t{9}, std::string("KL"), std::int64_t{1}},
  };
  struct Case {
    int keys;
    bool hold;
  };
  for (const Case c : {Case{1, true}, Case{1, false}, Case{0, true}, Case{0, false}}) {
    SCOPED_TRACE(::testing::Message() << "keys " << c.keys << " hold " << c.hold);
    struct Side {
      TempDir dir;
      Session session;
      Table t{&session};
      Table byVazba{&session};
      std::vector<std::string> errors;
      std::vector<std::vector<Value>> seen;
    };
    Side field, whole;
    for (Side* side : {&field, &whole}) {
      paradox::CreateOptions o;
      o.keyFieldCount = c.keys;
      paradox::ParadoxTable::create(side->dir / "T.DB", defs, o);
      if (c.keys > 0) paradox::ParadoxTable::createIndex(side->dir / "T.DB", "Vazba", {1});
      side->session.addDatabase("DATA").setParams({"PATH=" + side->dir.path().string()});
      for (Table* t : {&side->t, &side->byVazba}) {
        t->setDatabaseName("DATA");
        t->setTableName("T.DB");
      }
      side->byVazba.setIndexFieldNames("Vazba");
      side->t.open();
      side->byVazba.open();
      side->t.setHoldAppends(c.hold);
      auto lock = side->t.holdWriteLock();
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const R& row = rows[i];
        try {
          postRow(side->t, row, side == &field);
        } catch (const EngineError& e) {
          side->errors.push_back(e.table() + ": " + e.message());
          side->seen.push_back(side->t.record());
          side->seen.push_back({Value{side->t.modified()}});
          EXPECT_EQ(side->t.state(), TableState::Insert);
          side->t.cancel();
        }
        side->seen.push_back(side->t.record());
        side->seen.push_back({Value{side->t.recNo()}, Value{side->t.recordCount()}});
        std::vector<Value> vazby;
        for (side->byVazba.first(); !side->byVazba.eof(); side->byVazba.next()) vazby.push_back(side->byVazba.value("ID"));
        side->seen.push_back(vazby);
        if (i == 2) {
          side->byVazba.appendRecord({std::int64_t{20}, std::int64_t{3}, std::string("X"), Value{}});
          side->seen.push_back({Value{side->byVazba.recNo()}});
        }
      }
      side->t.writeHeldAppends();
      side->t.flushBuffers();
    }
    EXPECT_EQ(field.errors.size(), c.keys > 0 ? 2u : 1u);
    EXPECT_EQ(whole.errors, field.errors);
    EXPECT_EQ(whole.seen, field.seen);
    auto bytes = [](const fs::path& p) {
      std::string b = testing::readFile(p);
      if (b.size() >= paradox::offset::kChangeTime + 4) b.replace(paradox::offset::kChangeTime, 4, 4, '\0');
      return b;
    };
    for (const auto& e : fs::directory_iterator(field.dir.path()))
      EXPECT_EQ(bytes(whole.dir / e.path().filename()), bytes(e.path())) << e.path().filename();
  }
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
