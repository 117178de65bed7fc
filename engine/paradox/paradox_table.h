#pragma once
// Our own Paradox table driver: reads and writes .DB data files with their
// .PX primary index and .MB memo file (Paradox 3.x to 7.x tables as the DOS
// and Windows programs write them). The file format is described in
// paradox_format.h.
//
// Values are those of engine/value.h: text in UTF-8 (converted from
// and to the code page in the table header), blank fields as null. Field
// sizes in FieldDef: Alpha and Bytes their width in bytes; BCD the digits
// after the point; memo kinds (Memo, FormattedMemo, Blob, Graphic, Ole) the
// bytes of the value kept in the record before the 10-byte reference into
// the .MB file (Paradox's declared memo size: 1..240 for Memo, 0..240 for the
// others, as the Windows engine writes them); other types their
// width in the record (ignored by create). Memo values are text; formatted
// memo, blob, graphic and OLE values are Bytes.
//
// Every write goes to the file at once, under an advisory lock (flock) of
// the .DB file, in an order that leaves the table readable and every posted
// record whole after the process is killed at any moment (see "Writing" in
// paradox_format.h). Nothing is synced between those writes: after a power
// cut or a system crash only what sync() synced is sure to be there, and the
// writes since may be lost or partly kept. sync() fsyncs the data, memo and
// index files; call it where a power cut must not lose what was written. The
// .PX index is rewritten (new file renamed over the old) by sync() and when
// the table is closed.
// The lock-file protocol of the Windows engine (PDOXUSRS.NET, *.LCK) is not
// implemented: do not write a table with our programs and the Windows tools
// at the same time.
//
// A table object reads its blocks through a cache of a set size (see
// setDefaultCacheBytes). A table whose file fits in it is read whole when
// it is opened and answers reads from memory, one snapshot until refresh().
// Of a larger table, open reads what finding a record needs: for a keyed
// table whose header does not flag its .PX as lagging, the .PX (each
// block's number, record count and first key, each block checked against
// them when a read reaches it; a block that disagrees, or a damaged one,
// makes it walk the blocks as below, and a writer walks them before its
// first write); otherwise each block's header and the first bytes of its
// last key. The blocks are read as reads reach them, the least recently used leaving the cache: such a read,
// when another program changed the table since it was read, re-reads it
// first (loadCount() moves, as after refresh(), and the record index counts
// in the table as it is now). Another program's writes become visible by
// refresh(); every write of ours first re-reads the table when another
// program changed it (or replaced it by a restructure). A bulk operation (a copy of many rows)
// holds a WriteLock across its writes, which saves two lock calls per row
// and writes the previous-block link of each block whose predecessor it
// replaced once, when the lock goes (a link left stale by a writer killed
// before that is put right by the next write; readers do not use them).
//
// Secondary indexes (TABLE.Xnn/.Ynn for one field, TABLE.XGn/.YGn for
// composite ones) are found whatever their letter case and checked when the
// table is opened. A maintained index that we can reproduce is rebuilt from
// the records (new files renamed over the old ones) whenever the .PX is, by
// sync() and at close, and after empty() and restructure(); until then the
// header's "index update required" flag is set. A maintained index we cannot
// reproduce (see SecondaryIndex::rebuildable) makes open for writing fail, so
// that it never goes stale; a non-maintained one is left as it is (Paradox
// brings such an index up to date itself when it uses it). restructure()
// drops the indexes whose fields it drops or changes.
//
// Every failure is an EngineError whose table() is the file name.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_error.h"
#include "engine/value.h"

namespace lhp::engine::paradox {

class Journal;

enum class OpenMode { ReadOnly, ReadWrite };

struct CreateOptions {
  int keyFieldCount = 0;   // the first n fields form the primary key (0: unkeyed)
  int codePage = 1250;     // DOS/Windows code page number written into the header
  std::string password;    // non-empty: the table is encrypted with it
  int formatLevel = 5;     // 5 (Paradox 5, file version 0x0B) or 7 (0x0C, long table name)
  int blockSizeKb = 4;     // 1, 2, 4, 8, 16 or 32 (16 and 32 only at level 7)
};

struct SecondaryIndex {
  std::string name;        // composite: the name kept in its file; one field: the field's name
  std::string fileName;    // the .Xnn or .XGn file as found
  std::vector<int> fields; // the indexed fields, positions in fields() (0-based), in index order
  bool caseSensitive = true;  // its records are in byte order (false: a case-insensitive
                              // index or another sort order)
  bool maintained = false;    // kept up to date at every change (file type 5 or 8)
  bool rebuildable = false;   // we can write it: maintained, its layout recognised,
                              // byte order, table keyed and not encrypted
  std::string whyNot;         // when not rebuildable: the reason, for messages
};

class ParadoxTable {
 public:
  // path: the .DB file (already resolved). passwords: candidates registered
  // in the session; an encrypted table opens with the first that fits.
  static std::unique_ptr<ParadoxTable> open(const std::filesystem::path& path, OpenMode mode,
                                            const std::vector<std::string>& passwords = {});
  // Creates (or replaces) the table with its .PX (keyed) and .MB (when a
  // field is of a memo kind). Fails when a field definition is invalid.
  static void create(const std::filesystem::path& path, const std::vector<FieldDef>& fields,
                     const CreateOptions& options = {});
  // Removes every record of a closed table, keeping its structure.
  static void empty(const std::filesystem::path& path, const std::vector<std::string>& passwords = {});
  // newFields[i] takes its values from old field sourceIndex[i] (-1: blank);
  // converts types. Keeps the key field count (the first fields stay the
  // key), code page, password, level and block size. Writes a new table
  // beside the old one and renames it over the old one; a failure at any
  // point, or a crash, leaves the old table whole.
  static void restructure(const std::filesystem::path& path, const std::vector<FieldDef>& newFields,
                          const std::vector<int>& sourceIndex, const std::vector<std::string>& passwords = {});

  // Adds a maintained, case-sensitive secondary index on fields (positions,
  // 0-based) to a keyed, unencrypted table and writes it: TABLE.Xnn when it
  // has one field and name is that field's name, else TABLE.XGn (the first
  // free n) holding name.
  static void createIndex(const std::filesystem::path& path, const std::string& name, const std::vector<int>& fields,
                          const std::vector<std::string>& passwords = {});

  // The block cache of each table opened from now on, in bytes (4 MiB unless
  // set; at least eight blocks). The session sets it for its programs.
  static void setDefaultCacheBytes(std::size_t bytes);
  static std::size_t defaultCacheBytes();
  // What the block caches of the tables one thread opened hold together
  // (16 MiB unless set): past it, a cache that would grow takes the place of
  // the least recently used block of them all, of a table that holds more
  // than eight blocks and was not read whole for reading alone. Each cache
  // still keeps at least eight blocks.
  static void setCacheBudgetBytes(std::size_t bytes);
  static std::size_t cacheBudgetBytes();

  ~ParadoxTable();
  ParadoxTable(const ParadoxTable&) = delete;
  ParadoxTable& operator=(const ParadoxTable&) = delete;

  const std::string& tableName() const;   // the file name, for messages
  const std::filesystem::path& path() const;
  const std::vector<FieldDef>& fields() const;
  int keyFieldCount() const;
  int codePage() const;
  bool isReadOnly() const;
  bool isEncrypted() const;
  const std::vector<SecondaryIndex>& secondaryIndexes() const;
  std::int64_t recordCount() const;
  // Records are numbered 0..recordCount()-1 in file order (key order for
  // keyed tables: the stored bytes of the key fields compared byte by byte,
  // which orders numbers, dates and times by value and texts by their bytes
  // in the code page).
  std::vector<Value> readRecord(std::int64_t index) const;
  void readRecordInto(std::int64_t index, std::vector<Value>& out) const;
  Value readField(std::int64_t index, int field) const;   // fast path for scans
  // As TableDriver::compareFields: numbers compared where they lie.
  std::strong_ordering compareFields(std::int64_t index, const int* fields, const Value* key, std::size_t n) const;
  // row: one value per field, of the field's kind (integers as int64_t,
  // numbers as double or int64_t, text as std::string, ...); null for blank.
  // A null AutoInc field is given the next counter value.
  // mayHold (for an owner that makes a group of posts durable together,
  // under a WriteLock it holds across them): a record that goes at the end
  // of a block with room may stay in memory until the next sync(), the next
  // other write of the table, or the release of that lock, whichever comes
  // first; other programs never read the table without it, and a process
  // killed before then leaves the table as before such records. Records
  // of other tables posted meanwhile may reach their files first: an owner
  // whose recovery relies on the order of its posts across tables (a
  // transfer that takes back a unit from its root row) must not hold them.
  std::int64_t insert(const std::vector<Value>& row, bool mayHold = false);  // answers the new record's index
  // Writes the records insert() holds to the file now, in the order a
  // single append writes (the owner that holds them writes a table's
  // before it posts into the next one, whose records depend on them).
  void writeHeld();
  std::int64_t update(std::int64_t index, const std::vector<Value>& row); // answers its new index
  void remove(std::int64_t index);
  void sync();                                             // fsync data, memo and index files
  std::int32_t nextAutoIncrement() const;
  // Re-reads the table when another program changed it since it was read.
  void refresh();
  // Counts the reads of the whole table (open, refresh, a write that found
  // the table changed): when it moved, earlier record indexes are void.
  std::uint64_t loadCount() const;
  // Counts the times the table's name was found to lead to a new file (a
  // restructure, an empty, another program's save renamed over it) and the
  // new file was opened: a write of this object prepared against the old
  // file, without a WriteLock held from before it was read, is refused
  // ("record changed by another user", nothing written). insert(), update()
  // and remove() called without a WriteLock held are refused the same way
  // when the lock finds the table changed since it was read (update and
  // remove name a record by its position in the table as it was read).
  std::uint64_t replaceCount() const;
  // The index of the record whose key is that of row (one value per field;
  // only the key fields are looked at); -1 when there is none or the table is unkeyed.
  std::int64_t findKey(const std::vector<Value>& row) const;

  struct State;

  // Holds the table's write lock across several calls (a read-modify-write
  // of a counter row): other programs' writes wait; the table is re-read
  // first when another program changed it. Locks nest.
  class WriteLock {
   public:
    explicit WriteLock(ParadoxTable& table);
    explicit WriteLock(State& state);  // the driver's own writes
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

   private:
    State& state_;
  };

  // A group of writes that counts as one (a statement of local SQL, a bulk
  // post): it holds the write lock from its start to its end, and every
  // write through this table object meanwhile goes to the files at once
  // with the bytes it overwrites kept in a rollback journal beside the
  // table (NAME~journal, see paradox_journal.h). commit() removes the
  // journal, which is the moment the group's writes count. A group that
  // ends without commit() (a failure, an exception) puts the table back as
  // it was at its start and re-reads it; a process killed in the middle of
  // a group leaves the journal, and the next program that opens, reads
  // after a change, or writes the table puts it back first. Posts made
  // before the group are kept either way; a single post outside a group
  // keeps the guarantees above. The .PX and secondary indexes are written
  // after the group (sync(), close). A group inside a group is part of it.
  class WriteGroup {
   public:
    explicit WriteGroup(ParadoxTable& table);
    ~WriteGroup();
    WriteGroup(const WriteGroup&) = delete;
    WriteGroup& operator=(const WriteGroup&) = delete;
    void commit();

   private:
    State& state_;
    WriteLock lock_;
    std::unique_ptr<Journal> journal_;  // null for a group inside another
    std::uint64_t writesAtStart_ = 0;
    bool done_ = false;
  };

  // Posts many rows as one operation (a load, an import, a transfer, an
  // error table made anew). It is a write group (above): the write lock is
  // held from its start to finish(), and other readers see the rows when
  // finish() returns. In an unkeyed table the rows fill the last block and
  // then new blocks after it, each written whole once, in one write, when
  // it is full; finish() writes the last of them, links them into the chain
  // and writes the header. In a keyed table each row goes in at its key
  // into blocks held in memory (a full block splits as for insert()), and
  // finish() writes each changed or new block once: the new ones first,
  // then, with all of their original bytes journalled before the first of
  // these writes, the blocks of the chain they change, then the header. The
  // held blocks take memory, about one and a half times the bytes of the
  // records added in random key order: past 64 MiB, the new blocks changed
  // least recently are written (nothing on the disk leads to them before
  // finish()) and read again when a row reaches them. add() answers a key that
  // the table or the operation already has with a key violation, and the
  // operation goes on without that row. A failure, or a kill, before
  // finish() has returned leaves none of the operation's rows (the journal
  // takes back its writes; a killed one's is taken back by the next program
  // that opens, reads after a change, or writes the table), and every post
  // made before the operation as it was. A keyed post killed while finish()
  // writes the blocks of the chain in place leaves them partly written until
  // then: a peer that does not know the journal (pxlib, the Windows engine)
  // reading the files in that time may find them disagreeing. The indexes
  // are written by sync() or at close, as after other writes.
  class BulkInsert {
   public:
    explicit BulkInsert(ParadoxTable& table);
    ~BulkInsert();  // without finish(): none of the rows
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;
    void add(const std::vector<Value>& row);  // one value per field, as for insert()
    std::int64_t finish();                     // the rows added
    struct KeyedPost;  // the driver's own

   private:
    void addKeyed(const std::vector<Value>& row);
    void finishKeyed();
    ParadoxTable& table_;
    WriteGroup group_;
    std::int64_t added_ = 0;
    std::unique_ptr<KeyedPost> keyed_;
    std::size_t oldBlocks_ = 0;   // blocks of the chain at the start
    bool lastTouched_ = false;    // records went into the last block of the start
    bool finished_ = false;
  };

 private:
  explicit ParadoxTable(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

namespace testing {
// Called with the name of each step of restructure() and empty() before it
// runs ("write", "index", "sync", "backup", "rename-memo", "rename-index",
// "rename-data", "cleanup"); a test throws from it (or ends the process) to
// simulate a failure at that step; also with "header" before every write of
// a table's header (a test ends the process there to be killed between the
// block write that commits a change and the header). Empty function: no hook.
void setRewriteStepHook(std::function<void(std::string_view step)> hook);
// On: every header write is preceded by an fdatasync of the data file, the
// barrier a power-cut-proof order would need (bench/paradox_bench measures
// its cost). Off, as in our programs.
void setSyncBarrier(bool on);
// On: every index that a writer brings up to date entry by entry (the
// blocks written since the last one) is also made whole and compared, and
// so is the file read back after its changed pages were written; a
// difference fails the write. Off, as in our programs.
void setCheckIndexPatches(bool on);
std::uint64_t patchedIndexes();  // such updates so far
// Off: a secondary index's new entries after its last one are each looked
// for and put as those amid it are, not appended to its end in runs. On,
// as in our programs.
void setAppendIndexRuns(bool on);
// The bytes of blocks a keyed bulk post holds before it writes some of its
// new ones (64 MiB unless set; 0: the default again).
void setBulkHeldBytes(std::size_t bytes);
}  // namespace testing

}  // namespace lhp::engine::paradox
