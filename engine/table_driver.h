#pragma once
// The interface every table driver of the engine implements (Paradox,
// dBASE, in-memory tables, tables of a SOCI database).
//
// A driver addresses records by position 0..recordCount()-1. A keyed
// driver (keyFieldCount() > 0) keeps its records in the order of the first
// keyFieldCount() fields and refuses a second record with the same key;
// an unkeyed driver keeps them in the order they were added, new records
// at the end. A write goes through to the store at once (a reader that
// opens the table afterwards sees it); sync() makes the writes durable
// (fsync) and is called at the end of an operation the user started.
//
// Positions shift with writes: insert() returns the position of the new
// record (later records move up by one), remove() moves the later records
// down by one, update() returns where the record now stands (a keyed
// table moves a record whose key changed).
//
// Every failure is an EngineError naming the table.

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/value.h"
#include "engine/value_util.h"

namespace lhp::engine {

class TableDriver {
 public:
  virtual ~TableDriver() = default;

  // The table's name for messages (file name or table name).
  virtual const std::string& tableName() const = 0;
  virtual const std::vector<FieldDef>& fields() const = 0;
  virtual int keyFieldCount() const = 0;
  virtual std::int64_t recordCount() const = 0;
  // Values of one record, one per field, already converted to UTF-8 text.
  virtual std::vector<Value> readRecord(std::int64_t index) const = 0;
  virtual Value readField(std::int64_t index, int field) const { return readRecord(index).at(static_cast<std::size_t>(field)); }
  // readRecord into out, whose room is kept: a walk reads row after row.
  virtual void readRecordInto(std::int64_t index, std::vector<Value>& out) const { out = readRecord(index); }
  // The record's fields against key values, as compareValues orders them,
  // field by field until one differs: what the searches of a cursor ask
  // at every step, answered by a driver without making the values.
  virtual std::strong_ordering compareFields(std::int64_t index, const int* fields, const Value* key,
                                             std::size_t n) const {
    for (std::size_t i = 0; i < n; ++i)
      if (auto c = compareValues(readField(index, fields[i]), key[i]); c != 0) return c;
    return std::strong_ordering::equal;
  }
  // The row holds one value per field (null for blank fields); values are
  // of the field's kind (see coerceValue).
  virtual std::int64_t insert(const std::vector<Value>& row) = 0;
  // insert() for an owner that holds the driver's write lock across its
  // posts: the driver may keep the record from the file until writeHeld(),
  // its next other write, its sync or the lock's release; a process killed
  // meanwhile leaves the table as before it.
  virtual std::int64_t insertHeld(const std::vector<Value>& row) { return insert(row); }
  virtual void writeHeld() {}
  virtual std::int64_t update(std::int64_t index, const std::vector<Value>& row) = 0;
  virtual void remove(std::int64_t index) = 0;
  virtual void sync() = 0;
  virtual bool isReadOnly() const { return false; }
  // A driver whose rows come as they are read (a query's result):
  // recordCount() counts the rows read so far and only the last of them
  // is at hand; readMore() reads the next one (false at the end), and
  // readAll() every row, after which any position is answered and
  // streaming() is false.
  virtual bool streaming() const { return false; }
  virtual bool readMore() { return false; }
  virtual void readAll() {}
  // Re-reads the table if another program changed it; true when the
  // records may have changed (positions are then no longer valid).
  virtual bool reload() { return false; }
  // Counts the driver's re-reads of its store (by reload() or by a write
  // that found the table changed): when it moved, earlier positions are void.
  virtual std::uint64_t loadCount() const { return 0; }
  // Counts the times the driver found its table's name leading to a new
  // file (another program renamed one over it) and opened that: a write
  // prepared against the old file is refused (SharedTable).
  virtual std::uint64_t replaceCount() const { return 0; }
  // The position of the record whose key fields hold the first
  // keyFieldCount() values of row; -1 when there is none (keyed drivers).
  virtual std::int64_t findKey(const std::vector<Value>& row) const {
    const int keys = keyFieldCount();
    if (keys <= 0) return -1;
    for (std::int64_t i = 0; i < recordCount(); ++i) {
      bool same = true;
      for (int k = 0; same && k < keys; ++k) same = valuesEqual(readField(i, k), row.at(static_cast<std::size_t>(k)));
      if (same) return i;
    }
    return -1;
  }
  // The code page whose bytes order the text of a keyed table's keys
  // ("CP1250"); empty when keys are in the order of their UTF-8 bytes.
  virtual std::string keyCodePage() const { return {}; }
  // True when the driver takes its own advisory lock around each write
  // (the cursor layer then takes none, which would deadlock with it).
  virtual bool locksItself() const { return false; }
  // For drivers that lock themselves: holds their write lock until the
  // answer is released (a read-modify-write across several calls).
  virtual std::shared_ptr<void> holdWriteLock() { return nullptr; }

  // A group of writes that counts as one (see beginWriteGroup).
  class WriteGroup {
   public:
    virtual ~WriteGroup() = default;  // ended without commit(): its writes are taken back
    virtual void commit() = 0;        // the group's writes count
  };
  // Starts a group of writes (a statement of local SQL, a bulk post): the
  // driver's write lock is held until it ends, and every write meanwhile
  // counts only with commit(); a group ended without it, also by a killed
  // process, leaves the table as it was at the group's start. nullptr:
  // the driver has no such groups (the caller takes back the writes of a
  // failed operation itself; a kill leaves the writes made up to it).
  virtual std::unique_ptr<WriteGroup> beginWriteGroup() { return nullptr; }

  // Posts many rows as one operation (see beginBulkInsert).
  class BulkInsert {
   public:
    virtual ~BulkInsert() = default;  // without finish(): see beginBulkInsert
    virtual void add(const std::vector<Value>& row) = 0;  // as for insert()
    virtual void finish() = 0;
  };
  // A bulk post (a load, an import, a transfer): the driver's write lock is
  // held until it ends, and other readers see its rows when finish()
  // returns. Ended without finish(), by a failure or a kill, it leaves none
  // of its rows where the driver has write groups (beginWriteGroup), and
  // the rows up to the failure where it has none; the records posted before
  // it stay as they were either way. The default inserts each row as it is
  // added, inside a write group when there is one; the Paradox driver
  // writes the rows of an unkeyed table in whole blocks.
  virtual std::unique_ptr<BulkInsert> beginBulkInsert();
};

inline std::unique_ptr<TableDriver::BulkInsert> TableDriver::beginBulkInsert() {
  struct RowByRow : BulkInsert {
    explicit RowByRow(TableDriver& d) : driver(d), lock(d.holdWriteLock()), group(d.beginWriteGroup()) {}
    void add(const std::vector<Value>& row) override { driver.insert(row); }
    void finish() override {
      if (group) group->commit();
      group.reset();
    }
    TableDriver& driver;
    std::shared_ptr<void> lock;
    std::unique_ptr<WriteGroup> group;
  };
  return std::make_unique<RowByRow>(*this);
}

}  // namespace lhp::engine
