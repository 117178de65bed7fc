#pragma once
// What the files of the Paradox driver share and nothing else sees: the state
// of an open table, the memo file, the I/O and error helpers and the value
// encodings. The file format is described in paradox_format.h.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/file_mode.h"
#include "engine/engine_error.h"
#include "engine/paradox/paradox_format.h"
#include "engine/paradox/paradox_table.h"
#include "engine/value.h"

namespace lhp::engine::paradox {

namespace fs = std::filesystem;

class CodePage;
class Journal;

// ---- errors and file I/O (paradox_blocks.cpp) -------------------------------

std::string hex(std::uint64_t v);
// One damaged-file error: what is wrong, in which file, block and offset.
[[noreturn]] void damaged(const std::string& table, const std::string& file, const std::string& what,
                          std::int64_t block, std::uint64_t offset);
// The failed system call's errno, with what failed and the file.
[[noreturn]] void ioError(const std::string& table, const std::string& what, const fs::path& file);
void preadAll(int fd, std::uint8_t* buf, std::size_t len, std::uint64_t off, const std::string& table,
              const fs::path& file);
void pwriteAll(int fd, const std::uint8_t* buf, std::size_t len, std::uint64_t off, const std::string& table,
               const fs::path& file);
void fsyncDir(const fs::path& dir);
// Takes a flock of fd (retrying after signals) and releases it when it goes.
// fd is held by reference: a reopen while locked swaps the descriptor, and
// the lock released is the new one's.
class FileLock {
 public:
  FileLock(const int& fd, int kind);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  const int& fd_;
};

// The rewrite step hook of testing::setRewriteStepHook.
void step(std::string_view name);
// testing::setSyncBarrier: fdatasync of the data file before every header write.
bool syncBarrier();

// ---- dates and value encodings (paradox_values.cpp) -------------------------

inline constexpr std::int64_t kMsPerDay = 86400000;

// The one civil-date conversion of the driver: Paradox day numbers (1.1.0001
// is day 1) and dates of the proleptic Gregorian calendar.
std::int64_t dayNumber(const Date& d);
Date dateOfDay(std::int64_t day);
bool validDate(const Date& d);  // 1.1.0001 to 31.12.9999, a day the month has

bool allZero(const std::uint8_t* p, int n);
// Integers of n bytes, big endian with the top bit flipped.
std::int64_t getInt(const std::uint8_t* p, int n);
void putInt(std::uint8_t* p, int n, std::int64_t value);
// Doubles big endian, the sign bit set for v >= 0, every bit inverted for v < 0.
double getDouble(const std::uint8_t* p);
void putDouble(std::uint8_t* p, double d);
std::string typeName(FieldType t);
std::string formatDouble(double d);
// A value of one field type as a value of a field of another (restructure).
Value convertValue(const Value& v, FieldType from, const FieldDef& to, const std::string& table);

// ---- records and blocks -----------------------------------------------------

struct Field {
  FieldDef def;
  std::uint8_t code = 0;
  int width = 0;
  int offset = 0;
};

struct Block {
  std::uint16_t number = 0;
  int count = 0;
  // Its previous-block link in data is not the file's yet (see prevLinkChanged).
  bool prevStale = false;
  // The first 8 bytes of its last record's key (fewer: zeros after them),
  // big endian, so that a key search compares blocks without reading them.
  std::uint64_t lastHead = 0;
  // Plain bytes of the whole block, header included, while a bulk post
  // builds it (they are not the file's yet, so it stays out of the cache);
  // empty otherwise: the bytes are in the cache or read on demand.
  std::vector<std::uint8_t> data;
};

class CacheBudget;

// The plain bytes of the blocks of one table read last, by block number, up
// to a capacity; the least recently used goes first. A pointer into a block
// stays valid until kMinBlocks - 1 other blocks were fetched after it (an
// operation holds a few blocks at a time, never more).
//
// The caches of the tables a thread opened also share a budget (see
// ParadoxTable::setCacheBudgetBytes): once their blocks together reach it, a
// cache that would grow takes the slot of the least recently used block of
// them all instead, from a cache holding more than kMinBlocks blocks (so the
// pointer promise above holds) that gives blocks up (setShared; not a table
// read whole as one snapshot). Tables belong to the thread that opened them.
class BlockCache {
 public:
  static constexpr std::size_t kMinBlocks = 8;
  static constexpr std::size_t kDefaultBytes = 4u << 20;
  static constexpr std::size_t kDefaultBudgetBytes = 16u << 20;
  // ParadoxTable::setDefaultCacheBytes: what a table opened next uses.
  static std::size_t defaultCapacityBytes();
  static void setDefaultCapacityBytes(std::size_t bytes);
  // ParadoxTable::setCacheBudgetBytes: the budget of each thread's caches.
  static std::size_t budgetBytes();
  static void setBudgetBytes(std::size_t bytes);

  BlockCache() = default;
  ~BlockCache();
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;

  // Also clears. A capacity of SIZE_MAX bytes (a file read whole for a
  // moment) keeps the cache out of the budget.
  void configure(std::size_t blockSize, std::size_t bytes);
  void clear();
  // Whether the cache gives its blocks up to the other caches of the budget
  // (true unless set otherwise).
  void setShared(bool shared) { shared_ = shared; }
  std::size_t capacity() const { return capacity_; }        // in blocks
  std::size_t size() const { return used_; }
  // The block's bytes, now the most recently used; null when not cached.
  std::uint8_t* find(std::uint16_t number);
  bool contains(std::uint16_t number) const { return slotOf(number) >= 0; }
  // The block's bytes, its place in the order kept; null when not cached.
  std::uint8_t* peek(std::uint16_t number);
  // A slot for the block (blockSize bytes, the caller fills them).
  std::uint8_t* add(std::uint16_t number);
  // Takes data (blockSize bytes) as the block's bytes; data gets a spare buffer.
  void adopt(std::uint16_t number, std::vector<std::uint8_t>& data);
  void erase(std::uint16_t number);
  // Makes a cached block the next to go (a scan has passed it).
  void demote(std::uint16_t number);
  // Moves whenever a block comes or goes: a pointer kept from before may be void.
  std::uint64_t generation() const { return generation_; }

 private:
  friend class CacheBudget;
  struct Slot {
    std::uint16_t number = 0;
    std::int32_t prev = -1, next = -1;
    bool passed = false;  // demoted: its slot is taken before a new one is made
    std::uint64_t used = 0;  // the thread's use clock when last used (0: passed)
    std::vector<std::uint8_t> data;
  };
  std::int32_t take(std::uint16_t number);
  // A slot with a buffer of blockSize bytes for a new block: a new one, or
  // one given up by the least recently used block of the budget.
  std::int32_t grow();
  // Gives the least recently used block up to another cache of the budget:
  // its buffer, its slot kept without one.
  std::vector<std::uint8_t> surrender();
  // Whether another cache of the budget may take a block of this one.
  bool canGiveUp() const { return shared_ && used_ > kMinBlocks && tail_ >= 0; }
  std::uint64_t tailUse() const { return slots_[static_cast<std::size_t>(tail_)].used; }
  void releaseBuffers();
  void unlink(std::int32_t slot);
  void pushFront(std::int32_t slot);
  void pushBack(std::int32_t slot);
  std::int32_t slotOf(std::uint16_t number) const { return number < where_.size() ? where_[number] : -1; }
  std::size_t blockSize_ = 0;
  std::size_t capacity_ = kMinBlocks;
  std::vector<Slot> slots_;
  std::vector<std::int32_t> free_;  // slots with a buffer and no block
  std::vector<std::int32_t> bare_;  // slots without a buffer (given up)
  std::size_t buffers_ = 0;         // slots with a buffer
  // The slot of each block by its number (-1: not cached), as far as the
  // highest number cached: a look-up on every record read stays one load.
  std::vector<std::int32_t> where_;
  std::size_t used_ = 0;
  std::int32_t head_ = -1, tail_ = -1;  // most and least recently used
  std::uint64_t generation_ = 0;
  bool shared_ = true;
  std::shared_ptr<CacheBudget> budget_;  // null: out of the budget
};

// The index of the first record of each block of the chain: a Fenwick tree
// over the blocks' record counts, so that a block's count changes and the
// block holding a record is found in O(log blocks). A block added or
// removed in the middle of the chain rebuilds it (O(blocks), once per split).
class BlockStarts {
 public:
  void assign(const std::vector<Block>& chain);
  void push_back(int count);  // a new last block
  void add(std::size_t block, int delta);
  // The record count alone changes (the tree is made anew before it is used).
  void addToTotal(int delta) { total_ += delta; }
  std::int64_t start(std::size_t block) const;  // records in the blocks before it
  std::int64_t total() const { return total_; }
  std::size_t size() const { return tree_.size() - 1; }
  // The block holding record index (0 <= index < total()), never an empty
  // one, and its start.
  std::size_t find(std::int64_t index, std::int64_t& start) const;

 private:
  std::vector<std::int64_t> tree_{0};  // 1-based: tree_[i] sums the counts of blocks (i - lowbit(i), i]
  std::int64_t total_ = 0;
  std::size_t top_ = 0;  // the highest power of two not above size()
};

// ---- memo file (paradox_memo.cpp) -------------------------------------------

class MemoFile {
 public:
  MemoFile(std::string table, fs::path path, std::uint32_t key);
  ~MemoFile();
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;
  const fs::path& path() const { return path_; }
  bool isOpen() const { return fd_ >= 0; }

  // Opens the file; one not larger than kImageLimit is read whole (under
  // the table's lock, as load() runs), so that the values of the records
  // in memory are read from the file as it was with them, whatever a
  // writer frees or reuses after.
  void open(bool writable);
  void create();
  void sync();
  static constexpr std::uint64_t kImageLimit = 128ull << 20;
  // The value that a memo reference of a record (the whole field) points at.
  Bytes read(const std::uint8_t* field, int width, bool graphic, const std::string& dbFile, std::int64_t recordBlock,
             std::uint64_t recordOffset) const;
  // Stores a value in blocks of its own, in a run of free blocks where one
  // is long enough, else at the end; fills the 10-byte reference.
  void write(const Bytes& value, std::uint8_t* ref);
  // Marks the blocks of a value that a record no longer refers to as free
  // (call it once the record that referred to them is replaced).
  void release(const std::uint8_t* ref);
  std::uint64_t size() const { return size_; }
  // The free blocks are those of type 4 that no record refers to: `used`
  // holds the references (the 10 bytes) of every memo value of the table's
  // records. Before it is called, write() appends at the end.
  bool freeBlocksKnown() const { return freeKnown_; }
  void findFreeBlocks(const std::vector<const std::uint8_t*>& used);

 private:
  // The first of `blocks` free blocks in a row; 0: none.
  // Plain bytes [off, off + len), deciphered when the table is encrypted.
  Bytes readRange(std::uint64_t off, std::uint64_t len) const;
  // Writes plain bytes at a 256-byte aligned offset (size a multiple of 256).
  void writeBlocks(std::uint64_t off, std::vector<std::uint8_t> data);

  std::string table_;
  fs::path path_;
  std::uint32_t key_;
  std::uint64_t freeRun(std::uint64_t blocks) const;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint16_t modCount_ = 0;
  bool imaged_ = false;
  Bytes image_;               // the file's bytes as stored (enciphered), when imaged_
  bool freeKnown_ = false;
  std::vector<bool> free_;    // by block number, when freeKnown_
};

// ---- table state --------------------------------------------------------------

// The life of a table object, whose state is this struct:
//
//   open() --> READING ---------------------------------------> ~ParadoxTable
//              blocks in the cache,                              (a stale .PX or
//              no lock held         <--+                         secondary index
//                |          ^          | refresh(): load() when  is written first,
//   beginWrite() |          |          | the file changed,       under the lock)
//   (WriteLock,  |          | endWrite | reopen() when a rewrite
//   every write) v          | at depth | replaced it
//              WRITE-LOCKED  1         |
//              flock LOCK_EX, lockDepth >= 1; a nested WriteLock adds one.
//              At depth 0 -> 1 the table is first load()ed or reopen()ed as
//              by refresh(); a write that fails load()s it again.
//
//   A block missing from the cache while READING is read under a shared
//   flock, after the header is compared as by refresh() (fetch()); under
//   the write lock it is read as it is.
//
//   REPLACED: empty() and restructure(), ours or another program's, rename a
//   new table over the old one and then write the old file's header once
//   more, so that every holder sees a change and reopen()s the new file;
//   reopen() takes the new file's lock and opens again while the name no
//   longer leads to the file it locked (another rewrite while it waited).
// An index file (.PX, .Ynn) as this writer wrote it last: its bytes (empty:
// read from the file when needed) and, while they are known, the file held
// open, so that a sync after each unit of writes does not open it by its
// path again. Forgotten, bytes and file, by every load (another writer may
// have written or replaced it since) and after a failure.
// stamp: the IndexPlan::stamp of the bytes written last (0: none known).
struct IndexImage {
  std::vector<std::uint8_t> bytes;
  int fd = -1;
  std::uint64_t stamp = 0;
  IndexImage() = default;
  IndexImage(IndexImage&& o) noexcept
      : bytes(std::move(o.bytes)), fd(std::exchange(o.fd, -1)), stamp(std::exchange(o.stamp, 0)) {}
  IndexImage& operator=(IndexImage&& o) noexcept {
    if (this != &o) {
      forget();
      bytes = std::move(o.bytes);
      fd = std::exchange(o.fd, -1);
      stamp = std::exchange(o.stamp, 0);
    }
    return *this;
  }
  ~IndexImage() { forget(); }
  void forget();
};

struct ParadoxTable::State {
  fs::path path;
  std::string name;
  // The names every write asks for, made once: the rollback journal's
  // (from path), and the .PX as found by the last load().
  fs::path journalFile;
  fs::path pxFile;
  const fs::path& journalOfTable();
  bool writable = false;
  int fd = -1;
  // The device and inode of the file fd holds, noted for that descriptor
  // (fdNoted == fd): replacedOnDisk() then looks up only the path.
  mutable int fdNoted = -1;
  mutable std::uint64_t fdDevice = 0, fdInode = 0;

  // Header.
  std::vector<std::uint8_t> header;  // headerSize bytes as in the file
  int headerSize = 0;
  int recordSize = 0;
  int blockSize = 0;
  int versionId = 0;
  int fileType = kUnkeyedData;
  int keyFields = 0;
  int keyBytes = 0;
  std::uint32_t key = 0;  // password checksum; 0: not encrypted
  std::uint16_t fileBlocks = 0;
  std::int32_t autoInc = 0;
  const CodePage* codePage = nullptr;
  std::vector<Field> layout;
  std::vector<FieldDef> defs;
  bool hasMemo = false;

  // Blocks in chain order and the index of each one's first record. Their
  // bytes are in the cache: a table whose file fits in it is read whole by
  // load(), as one snapshot; a larger one keeps what finding a record needs
  // (counts, links, last keys) and reads the blocks as reads reach them.
  std::vector<Block> chain;
  // A large keyed table's chain as its .PX tells it (chainFromIndex): each
  // block's number and record count, and its first key (keyBytes each, in
  // firstKeys), so that an open reads the index and not every block. Each
  // block is checked against them when a read reaches it (readRun); one
  // that disagrees sets distrustIndex, and the chain is then walked block
  // by block (readChain), which reports a damaged block with its offset. A
  // writer walks it before its first write (walkChain): the free blocks,
  // empty blocks and stale links are known only from the walk.
  bool indexedChain = false;
  bool distrustIndex = false;
  std::vector<std::uint8_t> firstKeys;
  bool chainFromIndex();
  void walkChain();
  std::int64_t lowerBoundIndexed(const std::uint8_t* key, int tries);  // -1: the table was re-read
  // Made anew when first asked for after a bulk post put blocks into the
  // middle of the chain (startsStale; its total is kept right all along).
  mutable BlockStarts starts;
  mutable bool startsStale = false;
  mutable BlockCache cache;
  std::size_t cacheBytes = BlockCache::defaultCapacityBytes();
  static constexpr std::size_t kWholeFile = static_cast<std::size_t>(-1);
  std::uint32_t blocksInFile = 0;
  std::vector<std::uint8_t> readBuffer;  // a run of blocks read in one call
  std::size_t nextInRun = 0;             // the chain index after the last run read
  std::size_t lastRun = 0;               // the blocks of that run
  std::vector<std::uint16_t> freeBlocks;  // not in the chain, below fileBlocks
  // Bytes of the last block that the file holds when it ends inside it (0:
  // it ends on a whole block); the first write completes the block.
  int shortBlockBytes = 0;
  void completeShortBlock();
  int recsPerBlock = 0;
  // The block of the last record found, its start and its bytes (a scan
  // reads one block after the other); lastHit == npos after a change of the
  // chain. hitData is lastHit's bytes while the cache's generation is
  // hitGeneration (null: look them up).
  mutable std::size_t lastHit = kNoBlock;
  mutable std::int64_t lastStart = 0;
  mutable std::uint8_t* hitData = nullptr;
  mutable std::uint64_t hitGeneration = 0;
  static constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);

  std::unique_ptr<MemoFile> memo;
  bool indexDirty = false;
  // The directory's entries of the table's files were synced by sync() and
  // have not changed since (a file made or renamed over, a reload).
  bool dirDurable = false;

  // Secondary indexes. allowSecondary: this state reads an .Xnn/.XGn file as
  // a table of its own (no indexes of its own).
  struct SecondaryFile {
    SecondaryIndex info;
    fs::path xPath, yPath;
    std::vector<std::uint8_t> header;  // of the .Xnn, the template of its rewrite
    std::vector<int> source;           // table field of each index field but the hint
    // The record's bytes of source as runs (offset, width), fields side by side in one.
    std::vector<std::pair<int, int>> runs;
    int fileType = 0, blockSize = 0, recordSize = 0, headerSize = 0, versionId = 0;
    // The .Xnn open for writing while it is kept up to date record by record
    // (made at the first such update, dropped when the file is written whole).
    std::unique_ptr<State> writer;
    // The .Ynn as written last.
    IndexImage yImage;
  };
  bool allowSecondary = false;
  bool secondaryDirty = false;
  std::string sortOrderName;  // as in the header ("ascii" in ours); empty: none
  // A new table written by a rewrite: its header keeps "index update
  // required" set for the secondary indexes beside the old table, which the
  // first open for writing after the swap rebuilds.
  bool indexesPending = false;
  std::vector<SecondaryFile> secondary;
  std::vector<SecondaryIndex> secondaryInfo;
  void loadSecondary();
  void rebuildSecondary(const SecondaryFile& f);
  bool anyRebuildable() const;
  void flagIndexesPending();
  // The secondary indexes are to be written whole from the records (after
  // a bulk post, or when a writer left them half updated).
  void markSecondaryDirty() {
    if (!anyRebuildable()) return;
    secondaryDirty = true;
    secondaryWhole = true;
    dropSecondaryLog();
  }
  // A record was written, removed or replaced: the secondary indexes follow
  // the change at the next sync, entry by entry (see SecondaryLog).
  void noteSecondaryChange() {
    if (anyRebuildable()) secondaryDirty = true;
  }
  // What changed in the records since the secondary indexes were written:
  // the records removed or replaced (their old bytes) and the data blocks
  // written (by number). At the next sync each removed record's entry goes
  // and every record of a written block still in the chain gets its entry,
  // with the block's number as its hint. A log that grows past a share of
  // the table gives way to a whole rebuild.
  // A record inserted into a block in place (the block keeps its number,
  // its other records their hints) is logged alone: only its entry is new.
  struct SecondaryLog {
    std::vector<std::uint8_t> removed;  // records of recordSize bytes
    std::vector<bool> written;          // by block number
    std::size_t writtenCount = 0;
    std::vector<std::uint8_t> added;    // records of recordSize bytes
    std::vector<std::uint16_t> addedIn; // the block each went into
    std::uint64_t chainEdits = 0;       // the chain's when the log began
  };
  SecondaryLog secondaryLog;
  bool secondaryWhole = false;
  bool logsSecondary() const { return !allowSecondary && !secondaryWhole && !secondary.empty() && anyRebuildable(); }
  void logRemoved(const std::uint8_t* rec);
  void logWritten(std::uint16_t number);
  void logAdded(const std::uint8_t* rec, std::uint16_t number);
  void dropSecondaryLog() {
    secondaryLog.removed.clear();
    secondaryLog.removed.shrink_to_fit();
    secondaryLog.written.clear();
    secondaryLog.writtenCount = 0;
    secondaryLog.added.clear();
    secondaryLog.addedIn.clear();
    secondaryLog.chainEdits = chainEdits;
  }
  // Brings the secondary indexes up to date from the log (false: the log
  // is too long for it, rebuild them whole instead).
  bool updateSecondaryFromLog();
  // Its buffers, kept from one sync to the next (let go when large).
  struct SecondaryScratch {
    std::vector<std::uint8_t> entry, entries, lastKey, run, header;
    std::vector<std::uint32_t> order;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    std::vector<std::size_t> writtenAt;
    std::vector<bool> inChain;
  };
  SecondaryScratch secondaryScratch;
  // The .PX as written last.
  IndexImage pxImage;
  // The first key of each block by its number (keyBytes each), as the last
  // index write found it, so that the next one reads only the blocks
  // written since (firstKeyChanged).
  std::vector<std::uint8_t> blockFirstKeys;
  std::vector<bool> firstKeyKnown;
  // The chain's first blocks that reserveFirstKeys() found room for, while
  // chainEdits and the room stay as they were.
  std::size_t firstKeysChain = 0, firstKeysRoom = 0;
  std::uint64_t firstKeysEdits = 0;
  void firstKeyChanged(std::uint16_t number) {
    if (number < firstKeyKnown.size()) firstKeyKnown[number] = false;
    if (indexPlan.valid) indexPlan.touch(number, chain.size());
  }
  // What indexBytes made last, so that the next one over the same chain of
  // blocks (the same numbers in the same order, none empty, perhaps new
  // ones after them: a unit's rows appended and changed in place) changes
  // only the entries of the blocks written since and those above them.
  struct IndexPlan {
    bool valid = false;
    std::uint8_t fileType = 0;
    std::string nameSlot;
    std::vector<std::uint16_t> numbers;                // the chain's blocks
    std::vector<std::int32_t> positions;               // by block number: its place in numbers, -1 none
    std::vector<std::vector<std::int64_t>> records;    // by level, each entry's records
    std::vector<std::uint16_t> firstBlockOfLevel;
    std::uint16_t indexBlocks = 0;
    std::vector<std::uint8_t> bytes;
    // Each making of bytes has a stamp of its own; a patch lists the pages
    // (4096 bytes) it changed in the bytes of patchedFrom (0: made whole).
    std::uint64_t stamp = 0, patchedFrom = 0;
    std::uint64_t chainEdits = 0;                      // the chain's when numbers was taken
    std::vector<std::uint32_t> pages;
    std::vector<std::uint16_t> touched;                // blocks written since
    std::vector<bool> isTouched;
    void touch(std::uint16_t number, std::size_t chainSize) {
      if (isTouched.size() <= number) isTouched.resize(number + 1u, false);
      if (isTouched[number]) return;
      isTouched[number] = true;
      touched.push_back(number);
      if (touched.size() > chainSize / 8 + 16) valid = false;  // cheaper made whole
    }
  };
  IndexPlan indexPlan;
  bool patchIndex(std::uint8_t fileType, const std::string& nameSlot);
  void reserveFirstKeys();  // for every block of the chain
  const std::uint8_t* firstKeyOf(std::size_t bi);  // call reserveFirstKeys() first
  // The .PX (keyed) and every rebuildable secondary index, as they are due.
  void writeIndexes();
  // The bytes of this file's index (held in indexPlan until the next call).
  const std::vector<std::uint8_t>& indexBytes(std::uint8_t fileType, const std::string& nameSlot);
  int lockDepth = 0;
  std::vector<std::string> passwords;
  // The journal of the write group under way (paradox_journal.h), owned by
  // the group; the indexes are not rewritten while it is set.
  Journal* journal = nullptr;

  // The first page of the file mapped shared (tables open for writing): the
  // header is compared and written through it, without a system call per
  // write; other programs see it at once, as they see a pwrite.
  std::uint8_t* headerMap = nullptr;
  std::size_t headerMapLength = 0;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State();
  void unmapHeader();
  void mapHeader();

  std::int64_t total() const { return starts.total(); }
  // Where the field descriptors of this data file start.
  std::size_t descriptors() const { return versionId >= kFirstDataPartVersion ? kDataHeader : kShortHeader; }
  std::string file() const { return path.filename().string(); }

  // Counts the changes of the chain other than blocks appended to its end.
  std::uint64_t chainEdits = 0;
  // After blocks were added to or removed from the chain.
  void rebuildStarts() {
    ++chainEdits;
    starts.assign(chain);
    startsStale = false;
    dropHit();
  }
  // A block with count records was put into the chain before its end: the
  // starts are made anew when next asked for, once for many such blocks.
  void blockInserted(int count) {
    ++chainEdits;
    starts.addToTotal(count);
    startsStale = true;
    dropHit();
  }
  // A new last block with count records.
  void blockAppended(int count) {
    if (startsStale)
      starts.addToTotal(count);
    else
      starts.push_back(count);
    dropHit();
  }
  void freshStarts() const {
    if (!startsStale) return;
    starts.assign(chain);
    startsStale = false;
  }
  // A block's record count changes by delta (its count already changed).
  void countChanged(std::size_t block, int delta) {
    if (startsStale)
      starts.addToTotal(delta);
    else
      starts.add(block, delta);
    dropHit();
  }
  void dropHit() const {
    lastHit = kNoBlock;
    hitData = nullptr;
  }
  std::int64_t startOf(std::size_t block) const {
    if (block == lastHit) return lastStart;
    freshStarts();
    return starts.start(block);
  }

  // Inline: every field read of a scan goes through them. The block holding
  // record index (0 <= index < total()); lastStart is its start.
  std::size_t blockOf(std::int64_t index) const {
    if (lastHit < chain.size()) {
      if (index >= lastStart && index < lastStart + chain[lastHit].count) return lastHit;
      // The next block, as a scan goes on.
      const std::int64_t next = lastStart + chain[lastHit].count;
      if (index >= next && lastHit + 1 < chain.size() && index < next + chain[lastHit + 1].count) {
        lastStart = next;
        hitData = nullptr;
        return ++lastHit;
      }
    }
    freshStarts();
    const std::size_t b = starts.find(index, lastStart);
    if (b != lastHit) hitData = nullptr;
    lastHit = b;
    return lastHit;
  }
  // The record's bytes, valid until other blocks are read (see BlockCache).
  // Without the write lock a block read after another program changed the
  // table re-reads it first (load(): loads moves, and index then counts in
  // the new chain).
  const std::uint8_t* recordPtr(std::int64_t index) {
    // A scan stays in the block found last, whose bytes are at hand.
    if (hitData && lastHit < chain.size() && hitGeneration == cache.generation() && index >= lastStart &&
        index < lastStart + chain[lastHit].count)
      return hitData + kBlockHeader + static_cast<std::size_t>(index - lastStart) * static_cast<std::size_t>(recordSize);
    return findRecord(index);
  }
  const std::uint8_t* findRecord(std::int64_t index) {
    for (int tries = 0;; ++tries) {
      if (index < 0 || index >= total())
        throw EngineError("record " + std::to_string(index) + " out of range (" + std::to_string(total()) + " records)", name);
      const std::size_t b = blockOf(index);
      if (!hitData || hitGeneration != cache.generation()) {
        std::uint8_t* d = blockData(b, tries);
        if (!d) continue;
        hitData = d;
        hitGeneration = cache.generation();
      }
      return hitData + kBlockHeader + static_cast<std::size_t>(index - lastStart) * static_cast<std::size_t>(recordSize);
    }
  }
  // The bytes of chain[bi]; null when the file had changed and load() re-read
  // the table (only without the write lock). tries: of the caller, which
  // gives up on a table that changes at every try.
  std::uint8_t* blockData(std::size_t bi, int tries = 0) {
    Block& b = chain[bi];
    if (!b.data.empty()) return b.data.data();
    if (std::uint8_t* p = cache.find(b.number)) return p;
    return fetch(bi, tries);
  }
  // blockData where the chain must not change under the caller (writes, under
  // the lock; tables read whole): fails instead of re-reading.
  std::uint8_t* blockBytes(std::size_t bi);
  std::uint8_t* fetch(std::size_t bi, int tries);
  // Reads chain[bi] and the blocks after it that follow it in the file into
  // the cache; check: compares them with the chain (false when one differs).
  bool readRun(std::size_t bi, bool check);
  // A block a bulk post builds keeps its bytes out of the cache until written.
  void pin(std::size_t bi);
  void unpin(std::size_t bi);
  // A block whose bytes it holds goes into the chain: they move to the cache.
  void toCache(Block& b);
  std::uint64_t blockOffset(std::uint16_t number) const {
    return static_cast<std::uint64_t>(headerSize) + static_cast<std::uint64_t>(number - 1) * static_cast<std::uint64_t>(blockSize);
  }

  void load();
  // Block number and file offset of a byte of record index (-1, 0 when the
  // record is not one of the table's, e.g. a new record).
  std::pair<std::int64_t, std::uint64_t> locate(const std::uint8_t* p, std::int64_t index) const;
  std::uint64_t writeCount = 0;
  // writeCount and loads at the last fsync of the data file by sync().
  std::uint64_t writesSynced = ~std::uint64_t{0}, loadsSynced = ~std::uint64_t{0};
  std::uint64_t loads = 0;  // load() calls
  // reopen() calls: the times the path was found to name another file than
  // the one held (a new file renamed over it). A write prepared against the
  // old file is refused (see guardedWrite).
  std::uint64_t replacements = 0;
  // While a write is under way: the record count the header must show at
  // least (the count after an insert, written before its commit), and
  // whether the header's count disagreed with the blocks when a writer read
  // it (a killed writer's): the next header write or close repairs it.
  std::int64_t countFloor = 0;
  bool countStale = false;
  // While a remove is under way: the count the header shows at most (the
  // count after it, written before the block), so that a writer killed in
  // between leaves a header that trails the blocks by one, never one that
  // counts a record the blocks no longer hold (-1: none).
  std::int64_t countCeiling = -1;
  // Before the write that commits a change: the header takes the "index
  // update required" flag the change needs and, for an insert (extra 1),
  // the count after it, so that a writer killed after the commit leaves
  // both for the next writer and for other readers.
  void announce(int extra);
  void parseHeader(std::uint64_t fileSize);
  // fromBlocks: walk the blocks even where the .PX could tell the chain.
  void readChain(std::uint64_t fileSize, bool fromBlocks = false);
  void openMemo();
  void unlock(const std::vector<std::string>& candidates);

  Value decode(const Field& f, const std::uint8_t* rec, std::int64_t index) const;
  // Encodes a row; memo values that need the .MB file are left in pending.
  std::vector<std::uint8_t> encode(const std::vector<Value>& row, std::vector<std::pair<int, Bytes>>& pending,
                                   const std::uint8_t* old);
  void encodeField(const Field& f, const Value& v, std::uint8_t* out, std::vector<std::pair<int, Bytes>>& pending, int fieldIndex);
  void storeMemos(std::uint8_t* rec, const std::vector<std::pair<int, Bytes>>& pending);
  void releaseMemos(const std::uint8_t* oldRec, const std::uint8_t* newRec);
  // The AutoInc counter follows the values of a record about to be written.
  void bumpAutoInc(const std::vector<std::uint8_t>& rec);

  // Writing. beginWrite/endWrite are called by WriteLock only.
  void beginWrite();
  void endWrite();
  bool changedOnDisk();
  // After a restructure or empty by another program, or another program's
  // save that renamed a new file over the table, the path names a new file:
  // switch to it (locked as the old one was) and read it. Checked whenever
  // a lock is taken, with the header (changedOnDisk).
  bool replacedOnDisk() const;
  void reopen(int lockKind);
  void writeHeader();
  void writeBlock(const Block& b) { writeBlockRange(b.number, b.data.data(), 0, b.data.size()); }
  void writeBlockRange(std::uint16_t number, const std::uint8_t* data, std::size_t from, std::size_t len);
  // writeBlockRange without the secondary log's note of the block (the
  // caller logs a record inserted in place itself).
  void putBlockRange(std::uint16_t number, const std::uint8_t* data, std::size_t from, std::size_t len);
  std::uint16_t allocateBlock();
  std::int64_t lowerBound(const std::uint8_t* key);
  // True when every record's key is below the key (an append in key order:
  // its place is the end, found without a search); false when one is not,
  // or when that is not known without one.
  bool belowKeyAll(const std::uint8_t* key);
  // Whether the last record of block bi (one with records) is below the key
  // whose first 8 bytes are head; unread: its bytes could not be had (false).
  bool lastBelow(std::size_t bi, const std::uint8_t* key, std::uint64_t head, int tries, bool& unread);
  std::int64_t lowerBoundOnce(const std::uint8_t* key, int tries);  // -1: the table was re-read
  // The first record of block bi not below the key; bi becomes the last block found.
  std::int64_t lowerBoundInBlock(std::size_t bi, const std::uint8_t* key, int tries);  // -1: re-read
  // The first up to 8 bytes of a key as Block::lastHead holds them.
  std::uint64_t keyHead(const std::uint8_t* key) const {
    std::uint64_t h = 0;
    const int n = std::min(keyBytes, 8);
    for (int i = 0; i < 8; ++i) h = h << 8 | (i < n ? key[i] : 0);
    return h;
  }
  // After a change of a block's records (0 for an empty block).
  void setLastHead(Block& b, const std::uint8_t* data) const {
    b.lastHead = b.count > 0 ? keyHead(data + kBlockHeader + static_cast<std::size_t>(b.count - 1) * static_cast<std::size_t>(recordSize)) : 0;
  }
  // Where a record inserted at pos goes: its block, its slot there and the
  // block's first position. Past a full block's end it goes to the end of
  // the block before when that one has room.
  struct Place {
    std::size_t block;
    std::size_t slot;
    std::int64_t first;
  };
  Place placeOf(std::int64_t pos);
  std::int64_t insertRecord(const std::vector<std::uint8_t>& rec, std::int64_t pos);
  // Appends held in memory (holdAppend): the blocks they went into, pinned
  // (their bytes in Block::data), each with the count the file holds. The
  // file gets them from flushHeld(), which runs before any other write of
  // the table, in sync(), and before the write lock is let go, so that no
  // other program ever reads the table without them, and in the order a
  // single append writes: the records past the file's count, then the
  // count that takes them in, then the header.
  struct HeldBlock {
    std::size_t bi = 0;
    int fileCount = 0;
  };
  std::vector<HeldBlock> held;
  std::int64_t heldRecords = 0;
  bool flushingHeld = false;
  // Held appends a failed write took with it (the table was read again):
  // the next sync() reports it.
  bool heldLost = false;
  // Puts a record that goes at the end of a block with room into that
  // block in memory and answers its index; -1 (nothing done) for any other
  // insert, or a table that is enciphered or in a write group.
  std::int64_t holdAppend(const std::vector<std::uint8_t>& rec, std::int64_t pos);
  // Appends n records (recordSize bytes each, in ascending key order, every
  // one after the last record there is) as holdAppend, else insertRecord,
  // at total() would put them one by one, a block's share in one copy.
  void appendAtEnd(const std::uint8_t* recs, std::size_t n);
  // Puts n records after the last one of chain[bi] (room for them) in
  // memory and holds the block (already: it is held).
  void holdAtEnd(std::size_t bi, bool already, const std::uint8_t* recs, std::size_t n);
  void flushHeld();
  void removeRecord(std::int64_t index);
  void replaceRecord(std::int64_t index, const std::vector<std::uint8_t>& rec);
  // Puts new blocks (none: unlinks) in place of chain[bi]: they are written
  // to free blocks first, then one write of the link before them (or of the
  // header) switches the chain over, and the old block becomes free.
  void replaceBlocks(std::size_t bi, std::vector<Block> replacement);
  std::vector<std::uint8_t> spareData;  // the bytes of the block replaced last, reused
  // The previous-block link of a block changed in memory. Nothing reads it
  // (invariant 3), so under an outer WriteLock (a bulk operation) it is
  // written when that lock goes, once per block, not at every change;
  // otherwise at once. A link found stale when the chain is read (a writer
  // killed before it wrote it) is written by the next write.
  void prevLinkChanged(std::size_t bi);
  bool stalePrevLinks = false;  // some block of the chain has prevStale
  void writePrevLinks();
  void writePrevLink(std::size_t bi);  // the number of the block before it
  // One link of chain[bi] (at 0: the next block, at 2: the previous one),
  // in the file and in the bytes held of it, if any.
  void writeLink(std::size_t bi, std::size_t at, std::uint16_t value);
  // Whether a write of these bytes of a block lies in one page of the file,
  // so that a killed process leaves all of it or nothing.
  bool withinOnePage(const Block& b, std::size_t from, std::size_t len) const;
  void writeIndex();
};

// The key of an encoded record as a key violation names it.
std::string keyText(const ParadoxTable::State& s, const std::vector<std::uint8_t>& rec);

// A reader holding the shared lock that finds the journal of a writer that
// ended in the middle of a group rolls it back first (paradox_table.cpp).
void rollBackUnderSharedLock(ParadoxTable::State& s);

// ---- indexes and rewrites (paradox_index.cpp, paradox_rewrite.cpp) ----------

// Brings an index file to bytes, writing only the pages that differ from
// image (the bytes it holds; read from the file when empty), the first page
// last, and syncs it; a missing file is written whole (modeOf as below).
// image then holds bytes. A writer killed in between leaves the data file's
// "index update required" flag, and the next writer writes the index again.
// pages, when given, lists every page that may differ from the image's bytes.
void updateIndexFile(const fs::path& file, IndexImage& image, const std::vector<std::uint8_t>& bytes,
                     const std::string& table, const fs::path& modeOf, const std::vector<std::uint32_t>* pages = nullptr);
// Writes an index file whole and syncs it, with the permissions of modeOf
// (the file it is to replace, else the table's); a failure removes the
// partial file.
void writeFileSynced(const fs::path& file, const std::vector<std::uint8_t>& data, const std::string& table,
                     const fs::path& modeOf);
// The extensions (upper case, without the dot) of a table's secondary index
// files present in its directory, with the files.
std::vector<std::pair<std::string, fs::path>> secondaryFilesOf(const fs::path& table);

// The header of a new data file (or .Xnn/.XGn), and whether it has memo fields.
struct NewTable {
  std::vector<std::uint8_t> header;
  bool hasMemo = false;
};
NewTable buildTable(const fs::path& path, const std::vector<FieldDef>& fields, const CreateOptions& o);
// Writes a file whole (see paradox_rewrite.cpp for why in place).
void writeNewFile(const fs::path& file, const std::vector<std::uint8_t>& data, const std::string& table);
void removeQuietly(const fs::path& p);
// Puts back the old table of a rewrite a crash interrupted, or removes its leftovers.
void recoverInterruptedRewrite(const fs::path& path);

}  // namespace lhp::engine::paradox
