#include "engine/shared_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lhp::engine {

namespace {
constexpr std::size_t kJournalLength = 256;
}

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
    : driver_(std::move(driver)), path_(std::move(path)) {}

SharedTable::~SharedTable() = default;

bool SharedTable::changesSince(std::uint64_t since, std::vector<const TableChange*>& out) const {
  out.clear();
  if (since > generation_ || since < journalStart_) return false;
  for (std::uint64_t g = since; g < generation_; ++g) out.push_back(&journal_[static_cast<std::size_t>(g - journalStart_)]);
  return true;
}

void SharedTable::record(TableChange c) {
  journal_.push_back(std::move(c));
  ++generation_;
  while (journal_.size() > kJournalLength) {
    journal_.pop_front();
    ++journalStart_;
  }
}

std::int64_t SharedTable::insert(const std::vector<Value>& row) {
  WriteLock lock(driver_->locksItself() || *updateLocks_ > 0 ? std::filesystem::path() : path_);
  std::int64_t at = driver_->insert(row);
  record({TableChange::Kind::Insert, -1, at, driver_->readRecord(at)});
  return at;
}

std::int64_t SharedTable::update(std::int64_t index, const std::vector<Value>& row) {
  WriteLock lock(driver_->locksItself() || *updateLocks_ > 0 ? std::filesystem::path() : path_);
  std::int64_t at = driver_->update(index, row);
  record({TableChange::Kind::Update, index, at, driver_->readRecord(at)});
  return at;
}

void SharedTable::remove(std::int64_t index) {
  WriteLock lock(driver_->locksItself() || *updateLocks_ > 0 ? std::filesystem::path() : path_);
  driver_->remove(index);
  record({TableChange::Kind::Remove, index, -1, {}});
}

void SharedTable::sync() { driver_->sync(); }

std::shared_ptr<void> SharedTable::lockForUpdate() {
  if (driver_->locksItself()) return driver_->holdWriteLock();
  if (path_.empty()) return nullptr;
  // flock locks of one open file description nest; writes made while this
  // is held lock another description of the same file and would wait on
  // it, so single writes skip their own lock while an update lock is held.
  auto lock = std::make_shared<WriteLock>(path_);
  auto counter = updateLocks_;
  ++*counter;
  return std::shared_ptr<void>(new int(0), [counter, lock](int* p) {
    --*counter;
    delete p;
  });
}

void SharedTable::replaceDriver(std::unique_ptr<TableDriver> driver) {
  driver_ = std::move(driver);
  invalidate();
}

void SharedTable::invalidate() {
  ++generation_;
  journal_.clear();
  journalStart_ = generation_;
}

}  // namespace lhp::engine
