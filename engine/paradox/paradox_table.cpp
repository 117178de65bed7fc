// The public interface of the Paradox table driver: opening a table, reading records, and the writes
// that each take the table's lock (the format and its invariants are in paradox_format.h).
#include "engine/paradox/paradox_table.h"


#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#include "base/codepage.h"
#include "engine/paradox/find_file.h"
#include "engine/paradox/paradox_codepage.h"
#include "engine/paradox/paradox_internal.h"
#include "engine/paradox/paradox_journal.h"

namespace lhp::engine::paradox {

namespace {

// The step hook of the tests: set by one thread while others write tables
// (a hook taken away stays alive until the steps running it return).
using StepHook = std::function<void(std::string_view)>;
std::atomic<bool> hookSet{false};
std::mutex hookMutex;
std::shared_ptr<const StepHook> hook;

std::atomic<bool> barrier{false};

}  // namespace

void step(std::string_view name) {
  if (!hookSet.load(std::memory_order_acquire)) return;
  std::shared_ptr<const StepHook> h;
  {
    std::lock_guard<std::mutex> lock(hookMutex);
    h = hook;
  }
  if (h && *h) (*h)(name);
}

bool syncBarrier() { return barrier.load(std::memory_order_relaxed); }

namespace testing {
void setRewriteStepHook(std::function<void(std::string_view step)> f) {
  auto h = std::make_shared<const StepHook>(std::move(f));
  std::lock_guard<std::mutex> lock(hookMutex);
  hookSet.store(static_cast<bool>(*h), std::memory_order_release);
  hook = std::move(h);
}
void setSyncBarrier(bool on) { barrier.store(on, std::memory_order_relaxed); }
}  // namespace testing

// A reader holding the shared lock that finds the journal of a writer that
// ended in the middle of a group takes the write lock to roll it back first
// (flock converts the lock of the descriptor), then the shared one again.
// A reader that cannot write the files reads them as they are.
void rollBackUnderSharedLock(ParadoxTable::State& s) {
  if (!journalPresent(s.path)) return;
  while (::flock(s.fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  try {
    rollBackHotJournal(s.path, s.name);
  } catch (const EngineError&) {
    if (s.writable) {
      ::flock(s.fd, LOCK_SH);
      throw;
    }
  }
  while (::flock(s.fd, LOCK_SH) != 0 && errno == EINTR) {
  }
}

ParadoxTable::ParadoxTable(std::unique_ptr<State> state) : s_(std::move(state)) {}

ParadoxTable::~ParadoxTable() {
  if (s_ && s_->writable && (s_->indexDirty || s_->secondaryDirty || s_->countStale)) {
    try {
      WriteLock lock(*this);
      if (s_->indexDirty || s_->secondaryDirty || s_->countStale) s_->writeIndexes();
    } catch (const std::exception&) {
      // The table stays readable; the index is rewritten on the next open for writing.
    }
  }
}

std::unique_ptr<ParadoxTable> ParadoxTable::open(const fs::path& path, OpenMode mode,
                                                 const std::vector<std::string>& passwords) {
  auto s = std::make_unique<State>();
  s->path = path;
  s->name = path.filename().string();
  s->writable = mode == OpenMode::ReadWrite;
  s->passwords = passwords;
  // The files of the table are looked for in one listing of its directory.
  DirectoryListing listing(path.parent_path());
  recoverInterruptedRewrite(path);
  for (int attempt = 0;; ++attempt) {
    s->fd = ::open(path.c_str(), (s->writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    s->fdNoted = -1;
    if (s->fd < 0) {
      int err = errno;
      throw EngineError(std::string(err == ENOENT ? "table does not exist" : "cannot open table") + ": " + std::strerror(err), s->name);
    }
    {
      FileLock shared(s->fd, LOCK_SH);
      rollBackUnderSharedLock(*s);
      // The load lists the directory afresh, under the lock: a rewrite by
      // another program may have renamed its files in since the listing above.
      DirectoryListing::forget();
      // A rewrite may have renamed a new file over the one we opened.
      struct stat a {}, b {};
      const bool replaced = attempt < 10 && ::fstat(s->fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 &&
                            (a.st_ino != b.st_ino || a.st_dev != b.st_dev);
      if (!replaced) {
        try {
          s->load();
        } catch (const EngineError& e) {
          // every engine error names its table (a code page the system lacks)
          if (e.table().empty()) throw EngineError(e.message(), s->name, e.kind());
          throw;
        }
        break;
      }
    }
    ::close(s->fd);
    s->fd = -1;
  }
  // Texts are not written in a double-byte code page (see paradox_codepage.h):
  // such a table is there to be read.
  if (s->writable && s->codePage->doubleByte())
    throw EngineError("its code page " + std::to_string(s->codePage->number()) +
                          " is not one we write texts in; the table can only be opened read-only",
                      s->name, EngineErrorKind::ReadableOnly);
  // Keys are written in byte order; a table whose header names another sort
  // order keeps text keys in that order, where an insert in byte order
  // would land where the Windows programs' search does not find it.
  if (s->writable && s->keyFields > 0 && !s->sortOrderName.empty() && UpperCaseAscii(s->sortOrderName) != "ASCII") {
    for (int i = 0; i < s->keyFields; ++i) {
      if (s->layout[static_cast<std::size_t>(i)].code != kAlpha) continue;
      std::string why = "its key orders text by the sort order " + s->sortOrderName +
                        ", not by bytes; the table can only be opened read-only";
      throw EngineError(why, s->name, EngineErrorKind::ReadableOnly);
    }
  }
  return std::unique_ptr<ParadoxTable>(new ParadoxTable(std::move(s)));
}

const std::string& ParadoxTable::tableName() const { return s_->name; }
const fs::path& ParadoxTable::path() const { return s_->path; }
const std::vector<FieldDef>& ParadoxTable::fields() const { return s_->defs; }
int ParadoxTable::keyFieldCount() const { return s_->keyFields; }
int ParadoxTable::codePage() const { return s_->codePage->number(); }
bool ParadoxTable::isReadOnly() const { return !s_->writable; }
bool ParadoxTable::isEncrypted() const { return s_->key != 0; }
const std::vector<SecondaryIndex>& ParadoxTable::secondaryIndexes() const { return s_->secondaryInfo; }
void ParadoxTable::setDefaultCacheBytes(std::size_t bytes) { BlockCache::setDefaultCapacityBytes(bytes); }
std::size_t ParadoxTable::defaultCacheBytes() { return BlockCache::defaultCapacityBytes(); }
void ParadoxTable::setCacheBudgetBytes(std::size_t bytes) { BlockCache::setBudgetBytes(bytes); }
std::size_t ParadoxTable::cacheBudgetBytes() { return BlockCache::budgetBytes(); }
std::int64_t ParadoxTable::recordCount() const { return s_->total(); }
std::int32_t ParadoxTable::nextAutoIncrement() const {
  return s_->autoInc == std::numeric_limits<std::int32_t>::max() ? s_->autoInc : s_->autoInc + 1;
}

namespace {

// What a write was prepared against: a record position of the table as it
// was read (an update, a remove), the table's file (an insert), or nothing
// (the indexes of sync(), made from the table as the lock finds it).
enum class WriteBasisKind { Position, File, None };

// Runs a write under the table's lock; after a failure the table is re-read
// from the file so that memory and file agree again. A caller that did not
// hold the lock before prepared the write against the table as it read it:
// when taking the lock found the table changed (a position may now name
// another record) or replaced by a new file (the write would go to a table
// the caller never read), nothing is written and the write fails with
// kRecordChangedByAnotherUser; the table is the new one meanwhile.
template <typename F>
auto guardedWrite(ParadoxTable::State& s, WriteBasisKind basis, F&& body) {
  const bool outermost = s.lockDepth == 0;
  const std::uint64_t loadsBefore = s.loads, replacedBefore = s.replacements;
  ParadoxTable::WriteLock lock(s);
  if (outermost && basis != WriteBasisKind::None &&
      (s.replacements != replacedBefore || (basis == WriteBasisKind::Position && s.loads != loadsBefore)))
    throw EngineError(kRecordChangedByAnotherUser, s.name);
  const std::uint64_t writesBefore = s.writeCount;
  try {
    return body();
  } catch (...) {
    try {
      if (s.writeCount != writesBefore) s.load();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace

std::string keyText(const ParadoxTable::State& s, const std::vector<std::uint8_t>& rec) {
  std::string out;
  for (int i = 0; i < s.keyFields; ++i) {
    const Field& f = s.layout[static_cast<std::size_t>(i)];
    if (i) out += ", ";
    Value v = s.decode(f, rec.data(), -1);
    if (isNull(v))
      out += "blank";
    else if (auto str = std::get_if<std::string>(&v))
      out += "\"" + *str + "\"";
    else if (auto n = std::get_if<std::int64_t>(&v))
      out += std::to_string(*n);
    else if (auto d = std::get_if<double>(&v))
      out += formatDouble(*d);
    else if (auto dt = std::get_if<Date>(&v))
      out += std::to_string(dt->day) + "." + std::to_string(dt->month) + "." + std::to_string(dt->year);
    else
      out += "?";
  }
  return out;
}

void ParadoxTable::State::bumpAutoInc(const std::vector<std::uint8_t>& rec) {
  for (const Field& f : layout) {
    if (f.code != kAutoInc) continue;
    const std::uint8_t* p = rec.data() + f.offset;
    if (!allZero(p, 4)) autoInc = std::max<std::int32_t>(autoInc, static_cast<std::int32_t>(getInt(p, 4)));
  }
}

std::int64_t ParadoxTable::insert(const std::vector<Value>& row, bool mayHold) {
  State& s = *s_;
  // Held only under a lock taken before (a unit of writes): this insert's
  // own lock would write it when it goes.
  mayHold = mayHold && s.lockDepth > 0;
  return guardedWrite(s, WriteBasisKind::File, [&] {
    std::vector<std::pair<int, Bytes>> pending;
    std::vector<std::uint8_t> rec = s.encode(row, pending, nullptr);
    std::int64_t pos = s.total();
    if (s.keyFields > 0 && !s.belowKeyAll(rec.data())) {
      pos = s.lowerBound(rec.data());
      if (pos < s.total() && std::memcmp(s.recordPtr(pos), rec.data(), static_cast<std::size_t>(s.keyBytes)) == 0)
        throw EngineError("key violation: a record with the key (" + keyText(s, rec) + ") already exists", s.name);
    }
    s.storeMemos(rec.data(), pending);
    s.bumpAutoInc(rec);
    if (s.keyFields > 0) s.indexDirty = true;
    s.noteSecondaryChange();
    if (mayHold) {
      const std::int64_t at = s.holdAppend(rec, pos);
      if (at >= 0) return at;
    }
    s.announce(1);
    const std::int64_t at = s.insertRecord(rec, pos);
    s.countFloor = 0;
    return at;
  });
}

std::int64_t ParadoxTable::update(std::int64_t index, const std::vector<Value>& row) {
  State& s = *s_;
  return guardedWrite(s, WriteBasisKind::Position, [&] {
    const std::uint8_t* oldPtr = s.recordPtr(index);
    std::vector<std::uint8_t> old(oldPtr, oldPtr + s.recordSize);
    std::vector<std::pair<int, Bytes>> pending;
    std::vector<std::uint8_t> rec = s.encode(row, pending, old.data());
    const bool sameKey = s.keyFields == 0 || std::memcmp(old.data(), rec.data(), static_cast<std::size_t>(s.keyBytes)) == 0;
    s.noteSecondaryChange();
    if (!sameKey) {
      std::int64_t pos = s.lowerBound(rec.data());
      if (pos < s.total() && std::memcmp(s.recordPtr(pos), rec.data(), static_cast<std::size_t>(s.keyBytes)) == 0)
        throw EngineError("key violation: a record with the key (" + keyText(s, rec) + ") already exists", s.name);
      s.storeMemos(rec.data(), pending);
      s.bumpAutoInc(rec);
      s.indexDirty = true;
      s.announce(1);
      std::int64_t at = s.insertRecord(rec, pos);  // first the new record, then the old one goes
      s.countFloor = 0;
      std::int64_t oldIndex = at <= index ? index + 1 : index;
      s.removeRecord(oldIndex);
      s.releaseMemos(old.data(), rec.data());
      s.indexDirty = true;
      return at > oldIndex ? at - 1 : at;
    }
    s.storeMemos(rec.data(), pending);
    s.bumpAutoInc(rec);
    s.announce(0);
    s.replaceRecord(index, rec);
    s.releaseMemos(old.data(), rec.data());
    return index;
  });
}

void ParadoxTable::remove(std::int64_t index) {
  State& s = *s_;
  guardedWrite(s, WriteBasisKind::Position, [&] {
    const std::uint8_t* oldPtr = s.recordPtr(index);
    std::vector<std::uint8_t> old(oldPtr, oldPtr + s.recordSize);
    if (s.keyFields > 0) s.indexDirty = true;
    s.noteSecondaryChange();
    s.announce(0);
    s.removeRecord(index);
    s.releaseMemos(old.data(), nullptr);
    return 0;
  });
}

void ParadoxTable::writeHeld() {
  State& s = *s_;
  if (!s.writable) return;
  if (!s.held.empty()) guardedWrite(s, WriteBasisKind::None, [&] {
      s.flushHeld();
      return 0;
    });
  if (s.heldLost) {
    s.heldLost = false;
    throw EngineError("records posted since the last sync were not written: a write of the table failed", s.name);
  }
}

void ParadoxTable::sync() {
  State& s = *s_;
  if (!s.writable) return;
  writeHeld();
  // (within a write group the indexes wait for its end: see paradox_journal.h)
  const bool indexes = !s.journal && (s.indexDirty || s.secondaryDirty || s.countStale);
  if (indexes || s.stalePrevLinks) guardedWrite(s, WriteBasisKind::None, [&] {
      if (s.stalePrevLinks) s.writePrevLinks();
      if (indexes) s.writeIndexes();
      return 0;
    });
  // A sync right after another (the rule's write-through, then the
  // caller's) has nothing new of ours to make durable in the data file.
  if (s.writeCount != s.writesSynced || s.loads != s.loadsSynced) {
    if (::fsync(s.fd) != 0) ioError(s.name, "cannot sync", s.path);
    s.writesSynced = s.writeCount;
    s.loadsSynced = s.loads;
  }
  if (s.memo) s.memo->sync();
  if (!s.dirDurable) {
    fsyncDir(s.path.parent_path());
    s.dirDurable = true;
  }
}

std::uint64_t ParadoxTable::loadCount() const { return s_->loads; }
std::uint64_t ParadoxTable::replaceCount() const { return s_->replacements; }

std::int64_t ParadoxTable::findKey(const std::vector<Value>& row) const {
  State& s = *s_;
  if (s.keyFields == 0) return -1;
  if (row.size() < static_cast<std::size_t>(s.keyFields)) throw EngineError("row has too few values for the key", s.name);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(s.recordSize), 0);
  std::vector<std::pair<int, Bytes>> pending;  // key fields hold no memo values
  for (int i = 0; i < s.keyFields; ++i) {
    const Field& f = s.layout[static_cast<std::size_t>(i)];
    s.encodeField(f, row[static_cast<std::size_t>(i)], rec.data() + f.offset, pending, i);
  }
  const std::int64_t pos = s.lowerBound(rec.data());
  if (pos < s.total() && std::memcmp(s.recordPtr(pos), rec.data(), static_cast<std::size_t>(s.keyBytes)) == 0) return pos;
  return -1;
}

void ParadoxTable::refresh() {
  State& s = *s_;
  // Under our own write lock the table was re-read when the lock was taken
  // and nobody else can have written since; taking and dropping a shared
  // lock on the same descriptor here would release that write lock.
  if (s.lockDepth > 0) return;
  FileLock shared(s.fd, LOCK_SH);  // released on the new file after a reopen
  if (s.changedOnDisk() || s.replacedOnDisk()) {
    rollBackUnderSharedLock(s);
    if (s.replacedOnDisk())
      s.reopen(LOCK_SH);
    else
      s.load();
  }
}

}  // namespace lhp::engine::paradox
