#pragma once
// The table cursor: what the data forms, loaders and the transfer use of a
// table component. It opens a table of a database of the session by name,
// keeps an order (the index fields, or the table's primary key), an
// optional range and an optional master-detail link, and a current record.
//
// Order and restriction: with index fields set, records are ordered by
// those fields (ties in table order); otherwise in the table's own order
// (key order for keyed tables), and the primary key fields serve as index
// fields. A range keeps the records whose index-field prefix lies between
// the start and end key tuples, both inclusive (a shorter tuple compares
// only its fields). A detail table (master source + master fields) keeps
// the records whose first index fields equal the master fields of the
// master's current record; it follows the master whenever the master's
// current record changes (the detail is then on its first record). Nothing
// is filled in automatically when a record is appended to a detail.
//
// Editing: edit() / insert() / append() open a record buffer, setValue()
// changes it (the value is converted to the field's type at once), post()
// writes it through to the table file, cancel() drops it. Moving while a
// changed buffer is open posts it first, as the components do. After a
// post the posted record is the current one (when it is inside the
// restriction). flushBuffers() makes the table's writes durable; call it
// at the end of each operation the user started.
//
// Every failure is an EngineError carrying the table's name.

#include <compare>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/shared_table.h"
#include "engine/value.h"

namespace lhp::engine {

class Session;
class Table;

enum class TableState { Inactive, Browse, Edit, Insert };

// The dataset events a component's owner can attach rules to. A handler
// that throws stops the operation it runs in (a "before" handler before
// anything changed); the exception reaches the caller.
enum class TableEvent { AfterOpen, BeforeEdit, AfterEdit, BeforeInsert, AfterInsert, BeforePost, AfterPost };

class TableEventSink {
 public:
  virtual void tableEvent(Table& table, TableEvent event) = 0;

 protected:
  ~TableEventSink() = default;
};

// A place in a table. It stays valid while its record exists (whatever
// moved around it) and survives closing and reopening the cursor.
struct Bookmark {
  std::int64_t index = -1;   // the record's table position when taken (a hint)
  std::vector<Value> row;    // the record's values
  bool empty() const { return index < 0; }
};

struct LocateOptions {
  bool caseInsensitive = false;
  bool partialKey = false;  // text fields match when they begin with the value
};

class Table {
 public:
  explicit Table(Session* session = nullptr);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // --- configuration -------------------------------------------------
  void setSession(Session* session) { session_ = session; }
  void setDatabaseName(std::string name);
  const std::string& databaseName() const { return databaseName_; }
  void setTableName(std::string name);
  const std::string& tableName() const { return tableName_; }
  void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
  void setExclusive(bool exclusive) { exclusive_ = exclusive; }
  // For a cursor whose owner makes every post durable at once (calls
  // flushBuffers() after it): a post then syncs the table before it lets
  // the table's write lock go, so that the flush that follows finds nothing
  // left to write and takes no lock of its own. A failure of that sync is
  // left for the flush to report.
  void setWriteThrough(bool on) { writeThrough_ = on; }
  // For a cursor whose owner holds the table's write lock across its posts
  // (holdWriteLock) and orders its writes across tables itself: a new row
  // it posts may stay in memory until writeHeldAppends(), the table's next
  // other write, its flush or the lock's release (TableDriver::insertHeld).
  // Every cursor of the session reads it meanwhile; other programs wait
  // for the lock.
  void setHoldAppends(bool on) { holdAppends_ = on; }
  void writeHeldAppends();
  bool exclusive() const { return exclusive_; }
  // "Vazba;N_Druh_vykonu;ID"; may change while open (the restriction is
  // re-applied and the cursor goes to the first record).
  void setIndexFieldNames(std::string names);
  const std::string& indexFieldNames() const { return indexFieldNames_; }
  // Index by name: the primary index when empty, otherwise a secondary index
  // named after its fields ("VAZBA", "Vazba;N_Druh_vykonu;ID").
  void setIndexName(std::string name);
  const std::string& indexName() const { return indexName_; }
  void setMasterSource(Table* master);
  Table* masterSource() const { return master_; }
  void setMasterFields(std::string fields);
  const std::string& masterFields() const { return masterFields_; }
  // Fields the component was designed with: open() fails with "Field 'X'
  // not found" when the table lacks one (an older table before its upgrade).
  void setRequiredFields(std::vector<std::string> names) { requiredFields_ = std::move(names); }
  // The one receiver of this component's dataset events (nullptr: none).
  void setEventSink(TableEventSink* sink) { sink_ = sink; }
  TableEventSink* eventSink() const { return sink_; }

  // --- open and close -----------------------------------------------
  // Opens the table by name. A table that can be read but not written (a
  // Paradox table with a maintained index the driver cannot keep up to
  // date) opens read-only even when read-write was asked for: edits then
  // fail with "Table is read only", and openWarning() says why.
  void open();
  // Why the last open() gave a read-only table where read-write was asked
  // for ("... can only be opened read-only", with the table's name); empty
  // when it did not.
  const std::string& openWarning() const { return openWarning_; }
  // Opens over a table the caller supplies (query results, tests).
  void open(std::shared_ptr<SharedTable> table);
  void close();
  bool active() const { return shared_ != nullptr; }
  // The path of the open table file (empty for tables without one).
  std::filesystem::path filePath() const;

  // Creates the table file from field definitions (the table must be
  // closed; an existing table of that name is replaced). Paradox tables
  // get a primary index over the first keyFieldCount fields.
  void createTable(const std::vector<FieldDef>& fields, int keyFieldCount = 0);
  // Removes every record of the closed table.
  void emptyTable();

  // --- navigation ---------------------------------------------------
  void first();
  void last();
  void next();
  void prior();
  bool eof();
  bool bof();
  bool isEmpty();
  // Records inside the restriction.
  std::int64_t recordCount();
  // 1-based position of the current record inside the restriction; 0 when none.
  std::int64_t recNo();
  // Moves to the record at that 1-based position inside the restriction
  // (posting an open buffer first, as every move does); a position outside
  // it fails and the cursor stays.
  void setRecNo(std::int64_t recNo);

  // --- fields -------------------------------------------------------
  const std::vector<FieldDef>& fields() const;
  int fieldCount() const { return static_cast<int>(fields().size()); }
  // Case-insensitive; -1 when the table has no such field.
  int fieldIndex(std::string_view name) const;
  bool hasField(std::string_view name) const { return fieldIndex(name) >= 0; }
  // Like fieldIndex but throws "Field 'X' not found".
  int fieldNo(std::string_view name) const;
  const FieldDef& fieldDef(int index) const;
  const FieldDef& fieldDef(std::string_view name) const { return fieldDef(fieldNo(name)); }

  // Value of a field of the current record (of the buffer while editing);
  // null when there is no current record.
  Value value(int field);
  Value value(std::string_view name);
  std::vector<Value> record();
  // The same into out, whose room is kept from one record to the next.
  void record(std::vector<Value>& out);
  std::string asString(std::string_view name);
  std::int64_t asInteger(std::string_view name);
  double asFloat(std::string_view name);
  bool asBoolean(std::string_view name);
  bool isNull(std::string_view name);

  void setValue(int field, const Value& value);
  void setValue(std::string_view name, const Value& value) { setValue(fieldNo(name), value); }
  void setString(std::string_view name, std::string_view text) { setValue(name, Value{std::string(text)}); }
  void setInteger(std::string_view name, std::int64_t v) { setValue(name, Value{v}); }
  void setFloat(std::string_view name, double v) { setValue(name, Value{v}); }
  void setBoolean(std::string_view name, bool v) { setValue(name, Value{v}); }
  void setNull(std::string_view name) { setValue(name, Value{}); }

  // --- editing ------------------------------------------------------
  TableState state() const { return shared_ ? state_ : TableState::Inactive; }
  bool modified() const { return modified_; }
  void edit();
  void insert();
  void append();
  // Appends whole rows (values in field order, coerced as setValue does) in
  // one bulk post of the driver: under one write lock, seen by other readers
  // when it returns; a failure or a kill part way leaves the table as the
  // driver's bulk post promises. The cursor stays in browse mode and catches
  // up with the new rows on its next move.
  void appendRows(const std::vector<std::vector<Value>>& rows);
  // append(), a setValue() of each non-null value of the record (in field
  // order), post(): the same events, errors, held appends and cursor, with
  // the values moved in (the record is left unspecified). A value that does
  // not convert fails as its setValue does, the buffer still open with the
  // fields before it set.
  void appendRecord(std::vector<Value>&& record);
  void post();
  void cancel();
  // Deletes the current record; the cursor moves to the record after it.
  void remove();
  void flushBuffers();
  // Re-reads the table when another program changed it since it was read
  // (the current record is kept when it still exists).
  void refresh();
  // Counts the changes of the table this session has seen: each write
  // through any of its cursors, each re-read of rows another program
  // changed. An unchanged count means unchanged rows.
  std::uint64_t generation() const;
  // Holds the table's advisory write lock until the answer is released, so
  // that a read-modify-write (the identifier counter) is not interleaved
  // with another of our programs writing the same table.
  std::shared_ptr<void> lockForUpdate();
  // Holds the write lock of a driver that locks itself until the answer is
  // released (SharedTable::holdWriteLock): the writes meanwhile skip their
  // own lock and re-read check, and a write prepared against a file renamed
  // over the table is still refused. nullptr for other drivers.
  std::shared_ptr<void> holdWriteLock();
  // Holds back the syncs of the table's file (flushBuffers and the syncs of
  // write-through posts, of every cursor of the session) until the answer
  // is released; see SharedTable::deferSyncs. The first flushBuffers()
  // after the release makes every write meanwhile durable.
  std::shared_ptr<void> deferSyncs();

  // --- index searches, ranges, bookmarks ----------------------------
  void setRange(const std::vector<Value>& start, const std::vector<Value>& end);
  void cancelRange();
  bool hasRange() const { return hasRange_; }
  // Exact match of the first key.size() index fields; the cursor stays when
  // nothing matches.
  bool findKey(const std::vector<Value>& key);
  // The first record whose index fields are not less than the key; the
  // last record when every record is less.
  void findNearest(const std::vector<Value>& key);
  // The first record (in the current order and restriction) whose fields
  // ("A;B") equal the values.
  bool locate(std::string_view fieldNames, const std::vector<Value>& values, LocateOptions options = {});
  Bookmark bookmark();
  void gotoBookmark(const Bookmark& mark);
  bool bookmarkValid(const Bookmark& mark);

  // Changes whenever the current record changes (moved to, posted,
  // deleted); detail tables watch it.
  std::uint64_t changeStamp() const { return stamp_; }

 private:
  [[noreturn]] void fail(const std::string& message) const;
  void notify(TableEvent event) {
    if (sink_) sink_->tableEvent(*this, event);
  }
  void checkActive() const;
  // appendRecord without the buffer, where nothing can tell the two apart;
  // false (nothing done) where it does not apply.
  bool appendDirect(std::vector<Value>& record);
  // After a record was written at table position `at`: the cursor follows
  // the table and stands on it.
  void finishPost(std::int64_t at);
  // Follows writes of other cursors and the master. With boundsFollow the
  // caller computes the bounds itself (a new range): a master move then
  // only takes note of the master's record.
  // A driver whose rows still come as they are read (a query's result)
  // reads them all first; catchUpForward() leaves them coming, for the
  // calls that read forward (first, next, the current row's values).
  void catchUp(bool boundsFollow = false);
  void catchUpForward(bool boundsFollow = false);
  // The current record changed: the details (and theirs) look at their
  // master on their next use. The other cursors have nothing to follow.
  void bumpStamp() {
    ++stamp_;
    for (Table* d : details_) d->noteMasterMoved();
  }
  void noteMasterMoved() {
    chainMoved_ = true;
    for (Table* d : details_) d->noteMasterMoved();
  }
  // The first index fields' values of the master's current record, coerced,
  // into k (its room is kept from one master row to the next).
  void masterKeyInto(std::vector<Value>& k);
  void applyChanges();
  // Brings the order up to the table's generation: by the changes since
  // it was made (this cursor's own or, when another cursor ordered alike
  // followed some, those since), else anew.
  void followOrder(const std::vector<const TableChange*>& changes);
  // Follows one change of the table in order_ (the driver holds the table
  // as it is after it); false when the order must be rebuilt instead.
  bool followChange(const TableChange& c);
  bool followInserts(const std::vector<const TableChange*>& changes);
  void rebuildOrder();
  void resolveIndex();
  // knownKey: the master key, when the caller has just read it.
  void computeBounds(std::vector<Value>* knownKey = nullptr);
  // The ends of a detail's bounds for boundsKey_ and the range (true: none
  // between them).
  bool detailEnds(const std::vector<Value>*& lower, const std::vector<Value>*& upper) const;
  // The bounds, found for the sequence before one record was put at
  // sequence position q, made those of the sequence now; false when they
  // must be found anew.
  bool boundsFollowInsert(std::int64_t q);
  // Where the search of the next bounds begins (see loStep_).
  std::int64_t nextStart(std::int64_t lastLo, std::int64_t lastHi) const;
  void relocate(std::int64_t oldPos);
  void checkBrowseMode();
  void setPos(std::int64_t pos);
  std::int64_t seqSize() const;
  std::int64_t seqIndex(std::int64_t pos) const;
  std::strong_ordering compareSeqKey(const std::vector<Value>& rec, const std::vector<Value>& key) const;
  std::strong_ordering compareSeqKeyAt(std::int64_t pos, const std::vector<Value>& key) const;
  // One field of a key, compared as compareSeqKey compares it.
  std::strong_ordering compareSeqField(const Value& a, const Value& b) const;
  // The first position whose key is not less than the key; seqSize() when
  // there is none.
  std::int64_t lowerBound(const std::vector<Value>& key) const;
  // known: `before` holds below it.
  template <class Before>
  std::int64_t boundNear(std::int64_t hint, Before before, std::int64_t known = 0) const;
  // Compares the index fields of two records (of the first n of them).
  std::strong_ordering compareRecords(std::int64_t a, std::int64_t b, std::size_t n) const;
  // Compares the index fields of a record with a search key, over the key's fields.
  std::strong_ordering compareRecordKey(std::int64_t index, const std::vector<Value>& key) const;
  // Whether the record's key lies between those of its neighbours in the table.
  bool inTableOrder(std::int64_t index) const;
  // Position in order_ of the record, or where it belongs (ties in table order);
  // nearEnd: searched for back from the end first.
  std::int64_t entryPosition(std::int64_t index, bool nearEnd = false) const;
  bool explicitOrder() const { return ordered_ && !ownOrder(); }
  bool ownOrder() const { return order_ && order_->own; }
  // The entries of the order (call with ordered_ set, after rebuildOrder).
  std::vector<std::uint32_t>& entries() const { return order_->entries; }
  std::int64_t positionOfIndex(std::int64_t index) const;
  std::vector<Value> coerceKey(const std::vector<Value>& key) const;
  // The first n key values, valueAt(i) converted to the type of the i-th
  // index field, into k.
  template <class ValueAt>
  void coerceKeyInto(std::vector<Value>& k, std::size_t n, ValueAt valueAt) const;
  bool hasCurrent() const { return pos_ >= lo_ && pos_ < hi_; }

  Session* session_;
  std::string databaseName_;
  std::string tableName_;
  std::string indexFieldNames_;
  std::string indexName_;
  std::string masterFields_;
  std::vector<std::string> masterNames_;  // masterFields_ split
  std::vector<std::string> requiredFields_;
  Table* master_ = nullptr;
  std::vector<Table*> details_;
  bool readOnly_ = false;
  std::string openWarning_;
  bool exclusive_ = false;
  bool writeThrough_ = false;
  bool holdAppends_ = false;

  std::shared_ptr<SharedTable> shared_;
  std::uint64_t seenGen_ = 0;
  std::vector<int> indexFields_;   // fields of the order / key searches
  bool ordered_ = false;           // ordered by indexFields_ (else the table's own order)
  std::string keyCodePage_;        // the driver's key text order (see TableDriver::keyCodePage)
  bool keyPageKeepsAscii_ = false;  // ASCII texts order by their bytes in that code page
  // The order while ordered_: the table positions in it, unless the
  // table's own order already is that order (a detail table written in the
  // order of its link: own, no entries). Keys are read from the driver
  // (through its block cache) whenever they are compared, so that an order
  // costs four bytes a record, whatever the size of its keys; the cursors
  // of the table ordered by the same fields hold one order between them
  // (SharedTable::orderBy), each cursor bringing it up to date as it
  // catches up, when no other did so first.
  std::shared_ptr<CursorOrder> order_;

  bool hasRange_ = false;
  std::vector<Value> rangeStart_, rangeEnd_;
  std::uint64_t masterStampSeen_ = 0;
  std::uint64_t seenEpoch_ = 0;   // CursorEpoch() when last caught up
  bool chainMoved_ = true;        // a master up the chain moved since
  // The master key the bounds were last found for (when they were found
  // for one): a master row with the same key has the same rows.
  std::vector<Value> boundsKey_;
  // Keys being made, swapped with the ones they replace.
  std::vector<Value> keyScratch_, rangeScratch_;
  mutable std::vector<Value> entryKey_;  // the key entryPosition() places
  std::vector<const TableChange*> changesScratch_;  // the changes applyChanges() follows
  bool boundsByKey_ = false;
  bool boundsHold_ = false;  // the sequence is the one the bounds were found in

  std::int64_t lo_ = 0, hi_ = 0;   // restriction, sequence positions [lo_, hi_)
  // How far the start moved at the last search of the bounds: the rows of
  // a master's next row (or of the next range) mostly lie as far on again.
  std::int64_t loStep_ = 0;
  std::int64_t followedAt_ = -1;  // where followChange() put an added record in the order
  std::int64_t pos_ = -1;          // current sequence position
  std::int64_t curIndex_ = -1;     // table position of the current record
  bool bof_ = true, eof_ = true;

  TableState state_ = TableState::Browse;
  TableEventSink* sink_ = nullptr;
  bool modified_ = false;
  std::vector<Value> buffer_;
  std::vector<Value> original_;  // the record as edit() read it, found again by post()
  std::uint64_t stamp_ = 1;

  // Field look-ups by name go through a hash of the field names, never a
  // walk of the fields; a caller reading a column at every row resolves it
  // once (fieldNo) and reads by number. The hash holds for one field list
  // (which a write or a re-read of the table may change): namesFor_ says which.
  struct NamesFor {
    const void* fields = nullptr;
    std::uint64_t generation = 0, loads = 0;
    bool operator==(const NamesFor&) const = default;
  };
  // Makes the hash the one of the table's current field list;
  // loadsSeen: the caller has just noted a re-read of the table (catchUp).
  void checkNames(bool loadsSeen) const {
    if (shared_->generation() != namesFor_.generation || !namesFor_.fields ||
        (!loadsSeen && shared_->driver().loadCount() != namesFor_.loads))
      resetNames();
  }
  void resetNames() const;
  int lookUpName(std::string_view name, bool loadsSeen) const;
  int findFieldName(std::string_view name) const;
  // After catchUp: the field of the name (throws as fieldNo does) and the
  // value of a field of the current record.
  int caughtUpFieldNo(std::string_view name) const;
  Value currentValue(int field) const;
  mutable NamesFor namesFor_;
  // The numbers of masterNames_ in the master's field list (-1: not yet
  // found), for the master and the field list they were found in.
  std::vector<int> masterNos_;
  const Table* masterNosOf_ = nullptr;
  NamesFor masterNosFor_;
  mutable bool namesHashed_ = false;
  mutable std::vector<std::int16_t> nameHash_;  // field number + 1 a place; 0 empty
};

}  // namespace lhp::engine
