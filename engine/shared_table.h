#pragma once
// One open table file shared by every cursor of a session that uses it.
//
// Cursors keep their own position over the driver's record positions, and
// the cursors that order the table alike share one order (CursorOrder).
// Every write goes through here and is appended to a short journal, so the
// other cursors can shift their positions instead of re-reading the whole
// table; a cursor that fell behind the journal rebuilds its order from the
// driver. Writes take an advisory lock
// (flock) on the table file for their duration, so our programs writing
// one data set at the same time do not interleave inside a record.

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/table_driver.h"

namespace lhp::engine {

struct TableChange {
  enum class Kind { Insert, Update, Remove };
  Kind kind = Kind::Insert;
  std::int64_t from = -1;  // old position (Update, Remove)
  std::int64_t to = -1;    // new position (Insert, Update)
};

// Counts every change of a shared table that can move a cursor: each write,
// reload or rebuild. A cursor that has seen none since it last caught up,
// and whose masters have not moved since (a master's move tells its
// details itself), has nothing to follow: the readers of a detail ask for
// it at every value.
inline std::atomic<std::uint64_t> cursorEpoch{1};
inline std::uint64_t CursorEpoch() { return cursorEpoch.load(std::memory_order_relaxed); }
inline void BumpCursorEpoch() { cursorEpoch.fetch_add(1, std::memory_order_relaxed); }

// An order of a table by index fields, held once for every cursor of the
// table that orders it so: the table positions in that order (none while
// own: the table's own order is that order), as the table was at
// `generation` (made: it was made at all). A cursor that catches up brings
// it up to the table's generation; the others then only find their places.
struct CursorOrder {
  std::vector<std::uint32_t> entries;
  bool own = false;
  bool made = false;
  std::uint64_t generation = 0;
};

class SharedTable {
 public:
  // `path` may be empty (tables without a file: query results, server tables).
  SharedTable(std::unique_ptr<TableDriver> driver, std::filesystem::path path = {});
  ~SharedTable();

  TableDriver& driver() { return *driver_; }
  const TableDriver& driver() const { return *driver_; }
  const std::filesystem::path& path() const { return path_; }
  const std::string& name() const { return driver_->tableName(); }

  std::uint64_t generation() const { return generation_; }
  // The changes after generation `since`, oldest first; false when the
  // journal no longer reaches back that far (the caller rebuilds).
  bool changesSince(std::uint64_t since, std::vector<const TableChange*>& out) const;

  // held: TableDriver::insertHeld (see Table::setHoldAppends).
  std::int64_t insert(const std::vector<Value>& row, bool held = false);
  void writeHeld() { driver_->writeHeld(); }
  // `read` is the record as the writer read it at `index`. Under the write
  // lock the record is found again (another program may have changed the
  // table since): by its key in a keyed table; in an unkeyed one it must
  // still hold `read`. Otherwise nothing is written and the write fails
  // with kRecordChangedByAnotherUser.
  std::int64_t update(std::int64_t index, const std::vector<Value>& read, const std::vector<Value>& row);
  void remove(std::int64_t index, const std::vector<Value>& read);
  // Makes the writes durable (TableDriver::sync); nothing while syncs are
  // deferred (deferSyncs).
  void sync();
  // Until the answer is released, sync() of every cursor of this file does
  // nothing: the writes still go to the file at once (a killed process
  // leaves them, other programs read them), but their fsyncs and index
  // rewrites wait for the first sync() after the release. For an owner that
  // writes a group of rows and makes them durable together once (a unit of
  // the transfer); deferrals nest.
  std::shared_ptr<void> deferSyncs();
  // Holds the table's write lock until the answer is released: our other
  // programs' writes to the table wait meanwhile (a counter row read,
  // incremented and written back). Nests with the locks of single writes.
  std::shared_ptr<void> lockForUpdate();
  // For a driver that locks itself: holds its write lock across one write
  // and what follows it at once (the sync of a write-through post). Unlike
  // lockForUpdate() it accepts no replaced file: the write made under it
  // is refused as it would be without it. nullptr for other drivers.
  std::shared_ptr<void> holdWriteLock();
  // The driver's group of writes (TableDriver::beginWriteGroup); nullptr
  // when it has none. A group ended without commit() leaves the records
  // as they were at its start, and the cursors rebuild.
  std::unique_ptr<TableDriver::WriteGroup> beginWriteGroup();
  // A bulk post (TableDriver::beginBulkInsert) under the table's write
  // lock; the cursors rebuild when it ends.
  std::unique_ptr<TableDriver::BulkInsert> beginBulkInsert();
  // Puts another driver of the same table in place (opened for writing
  // where the first was read only); cursors rebuild.
  void replaceDriver(std::unique_ptr<TableDriver> driver);
  // Forces every cursor to rebuild (the table was changed behind the journal).
  void invalidate();
  // The caller re-read the table (a refresh): writes from now on are made
  // against the file it found, also where that is a new one.
  void acceptReplacement() { replaces_ = driver_->replaceCount(); }
  // Positions are void when the driver re-read its store (a read found the
  // table changed by another program, or a write did): cursors rebuild.
  void noteReload() {
    if (driver_->loadCount() != loads_) invalidate();
  }

  // The order by the fields (and the driver's key text order) that the
  // cursors ordering the table so share; a new one (not made) when none
  // holds it.
  std::shared_ptr<CursorOrder> orderBy(const std::vector<int>& fields, const std::string& keyCodePage);

  bool exclusive = false;  // opened exclusively by one cursor
  int users = 0;           // cursors that have it open

 private:
  class WriteLock;
  void record(TableChange c);
  // The write lock of one write (none while lockForUpdate() holds one).
  std::shared_ptr<void> lockWrite();
  std::int64_t refind(std::int64_t index, const std::vector<Value>& read) const;

  std::unique_ptr<TableDriver> driver_;
  std::filesystem::path path_;
  std::uint64_t generation_ = 0;
  std::uint64_t loads_ = 0;  // driver's loadCount() the positions refer to
  // Driver's replaceCount() the cursors' rows were read against: a single
  // write or a bulk post that finds it moved (a new file renamed over the
  // table) writes nothing and fails with kRecordChangedByAnotherUser.
  std::uint64_t replaces_ = 0;
  void refuseIfReplaced();
  std::uint64_t journalStart_ = 0;  // generation before the first journal entry
  std::deque<TableChange> journal_;
  struct HeldOrder {
    std::vector<int> fields;
    std::string keyCodePage;
    std::weak_ptr<CursorOrder> order;
  };
  std::vector<HeldOrder> orders_;
  std::shared_ptr<int> updateLocks_ = std::make_shared<int>(0);  // lockForUpdate() locks held
  std::shared_ptr<int> syncDeferrals_ = std::make_shared<int>(0);  // deferSyncs() answers held
};

}  // namespace lhp::engine
