// The driver of one table file shared by a session's cursors: the write lock, re-finding a record under it, and the journal of positions.
#include "engine/shared_table.h"

#include "engine/engine_error.h"
#include "engine/value_util.h"

#include <atomic>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lhp::engine {

namespace {

constexpr std::size_t kJournalLength = 256;

// An answer counted in *counter while it is held; it keeps `keep` (a lock)
// for as long.
std::shared_ptr<void> countedHold(const std::shared_ptr<int>& counter, std::shared_ptr<void> keep = nullptr) {
  ++*counter;
  return std::shared_ptr<void>(new int(0), [counter, keep = std::move(keep)](int* p) {
    --*counter;
    delete p;
  });
}

}  // namespace

// Exclusive advisory lock on the table file for one write. A table that
// cannot be opened for locking (no file) is written without one.
class SharedTable::WriteLock {
 public:
  explicit WriteLock(const std::filesystem::path& path) {
    if (path.empty()) return;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~WriteLock() {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  int fd_ = -1;
};

SharedTable::SharedTable(std::unique_ptr<TableDriver> driver, std::filesystem::path path)
    : driver_(std::move(driver)), path_(std::move(path)) {
  loads_ = driver_->loadCount();
  replaces_ = driver_->replaceCount();
}

SharedTable::~SharedTable() = default;

void SharedTable::refuseIfReplaced() {
  if (driver_->replaceCount() == replaces_) return;
  replaces_ = driver_->replaceCount();
  invalidate();
  throw EngineError(kRecordChangedByAnotherUser, name());
}

bool SharedTable::changesSince(std::uint64_t since, std::vector<const TableChange*>& out) const {
  out.clear();
  if (since > generation_ || since < journalStart_) return false;
  for (std::uint64_t g = since; g < generation_; ++g) out.push_back(&journal_[static_cast<std::size_t>(g - journalStart_)]);
  return true;
}

void SharedTable::record(TableChange c) {
  journal_.push_back(std::move(c));
  ++generation_;
  BumpCursorEpoch();
  while (journal_.size() > kJournalLength) {
    journal_.pop_front();
    ++journalStart_;
  }
}

std::shared_ptr<void> SharedTable::lockWrite() {
  std::shared_ptr<void> held;
  if (driver_->locksItself())
    held = driver_->holdWriteLock();
  else if (*updateLocks_ == 0 && !path_.empty())
    held = std::make_shared<WriteLock>(path_);
  refuseIfReplaced();
  noteReload();
  return held;
}

std::int64_t SharedTable::refind(std::int64_t index, const std::vector<Value>& read) const {
  const TableDriver& d = *driver_;
  const int keys = d.keyFieldCount();
  auto holdsIt = [&](std::int64_t i) {
    if (i < 0 || i >= d.recordCount()) return false;
    if (keys > 0) {
      for (int k = 0; k < keys; ++k)
        if (!valuesEqual(d.readField(i, k), read.at(static_cast<std::size_t>(k)))) return false;
      return true;
    }
    std::vector<Value> now = d.readRecord(i);
    if (now.size() != read.size()) return false;
    for (std::size_t k = 0; k < now.size(); ++k)
      if (!valuesEqual(now[k], read[k])) return false;
    return true;
  };
  if (holdsIt(index)) return index;
  if (keys > 0) {
    std::int64_t at = d.findKey(read);
    if (at >= 0) return at;
  }
  throw EngineError(kRecordChangedByAnotherUser, name());
}

std::int64_t SharedTable::insert(const std::vector<Value>& row, bool held) {
  auto lock = lockWrite();
  std::int64_t at = held ? driver_->insertHeld(row) : driver_->insert(row);
  noteReload();
  record({TableChange::Kind::Insert, -1, at});
  return at;
}

std::int64_t SharedTable::update(std::int64_t index, const std::vector<Value>& read, const std::vector<Value>& row) {
  auto lock = lockWrite();
  index = refind(index, read);
  std::int64_t at = driver_->update(index, row);
  noteReload();
  record({TableChange::Kind::Update, index, at});
  return at;
}

void SharedTable::remove(std::int64_t index, const std::vector<Value>& read) {
  auto lock = lockWrite();
  index = refind(index, read);
  driver_->remove(index);
  noteReload();
  record({TableChange::Kind::Remove, index, -1});
}

void SharedTable::sync() {
  if (*syncDeferrals_ > 0) return;
  driver_->sync();
}

std::shared_ptr<void> SharedTable::deferSyncs() { return countedHold(syncDeferrals_); }

std::shared_ptr<void> SharedTable::lockForUpdate() {
  if (driver_->locksItself()) {
    // The caller reads what it writes under this lock, from the file as it
    // now is.
    auto held = driver_->holdWriteLock();
    noteReload();
    acceptReplacement();
    return held;
  }
  if (path_.empty()) return nullptr;
  // flock locks of one open file description nest; writes made while this
  // is held lock another description of the same file and would wait on
  // it, so single writes skip their own lock while an update lock is held.
  return countedHold(updateLocks_, std::make_shared<WriteLock>(path_));
}

std::shared_ptr<void> SharedTable::holdWriteLock() {
  if (!driver_->locksItself()) return nullptr;
  auto held = driver_->holdWriteLock();
  noteReload();
  return held;
}

std::unique_ptr<TableDriver::WriteGroup> SharedTable::beginWriteGroup() {
  struct Group : TableDriver::WriteGroup {
    Group(SharedTable& t, std::unique_ptr<TableDriver::WriteGroup> g) : table(t), group(std::move(g)) {}
    ~Group() override {
      const bool taken = !committed;
      group.reset();
      if (taken) table.invalidate();  // the driver re-read the table as it was
    }
    void commit() override {
      group->commit();
      committed = true;
    }
    SharedTable& table;
    std::unique_ptr<TableDriver::WriteGroup> group;
    bool committed = false;
  };
  auto g = driver_->beginWriteGroup();
  if (!g) return nullptr;
  noteReload();
  return std::make_unique<Group>(*this, std::move(g));
}

std::unique_ptr<TableDriver::BulkInsert> SharedTable::beginBulkInsert() {
  struct Bulk : TableDriver::BulkInsert {
    Bulk(SharedTable& t, std::shared_ptr<void> l) : table(t), lock(std::move(l)), bulk(t.driver_->beginBulkInsert()) {}
    ~Bulk() override {
      bulk.reset();
      table.invalidate();
    }
    void add(const std::vector<Value>& row) override { bulk->add(row); }
    void finish() override { bulk->finish(); }
    SharedTable& table;
    std::shared_ptr<void> lock;  // held first, released last
    std::unique_ptr<TableDriver::BulkInsert> bulk;
  };
  // The rows were made for the table the caller opened, not for a new file
  // another program put in its place.
  const std::uint64_t replacedBefore = replaces_;
  auto lock = lockForUpdate();
  if (driver_->replaceCount() != replacedBefore) throw EngineError(kRecordChangedByAnotherUser, name());
  return std::make_unique<Bulk>(*this, std::move(lock));
}

void SharedTable::replaceDriver(std::unique_ptr<TableDriver> driver) {
  driver_ = std::move(driver);
  replaces_ = driver_->replaceCount();
  invalidate();
}

std::shared_ptr<CursorOrder> SharedTable::orderBy(const std::vector<int>& fields, const std::string& keyCodePage) {
  std::erase_if(orders_, [](const HeldOrder& h) { return h.order.expired(); });
  for (const HeldOrder& h : orders_)
    if (h.fields == fields && h.keyCodePage == keyCodePage) return h.order.lock();
  auto order = std::make_shared<CursorOrder>();
  orders_.push_back(HeldOrder{fields, keyCodePage, order});
  return order;
}

void SharedTable::invalidate() {
  loads_ = driver_->loadCount();
  ++generation_;
  BumpCursorEpoch();
  journal_.clear();
  journalStart_ = generation_;
}

}  // namespace lhp::engine
