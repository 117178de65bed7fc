// The rollback journal of a group of writes to a Paradox table: keeping the bytes a write overwrites, and putting them back.
#include "engine/paradox/paradox_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/byte_order.h"
#include "engine/paradox/find_file.h"
#include "engine/paradox/paradox_internal.h"

namespace lhp::engine::paradox {

namespace {

// Saves the old bytes of a table's files while a group of writes runs, and writes them back when
// the group does not count. A WriteGroup makes a Journal, which enters itself in a process-wide
// registry; journalBeforeWrite() offers a coming write to the registered journals, and the one
// tracking that file appends the old pages first. commit() deletes the journal file, while
// rollback() closes it and hands it to rollBackHotJournal(), the same routine that deals with a
// journal left by a dead process. The registry and its counter change only under registryMutex.
constexpr std::uint64_t kPage = 4096;
constexpr char kMagic[8] = {'L', 'H', 'P', 'J', 'R', 'N', 'L', '1'};
constexpr std::uint32_t kRecordMagic = 0x4A524543u;
// Record head, 28 bytes: magic at 0, index of the file at 4, offset at 8, data length at 16,
// checksum at 20. The data follows at once.
constexpr std::size_t kRecordHead = 4 + 4 + 8 + 4 + 8;

// h carries the sum on from an earlier range, so two separate pieces can be summed as one; writer
// and reader must take them in the same order.
std::uint64_t checksum(const std::uint8_t* p, std::size_t n, std::uint64_t h = 1469598103934665603ull) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}
std::uint64_t get64(const std::uint8_t* p) { return readLe32(p) | static_cast<std::uint64_t>(readLe32(p + 4)) << 32; }
void set64(std::uint8_t* p, std::uint64_t v) {
  writeLe32(p, static_cast<std::uint32_t>(v));
  writeLe32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// The journals of the groups under way in this process.
std::mutex registryMutex;
// Plain pointers, not owned: a Journal adds itself when built and takes itself out when destroyed,
// both under registryMutex.
std::vector<Journal*> registry;
// The size of the registry, readable without the mutex, so that writes outside any group cost one
// atomic load.
std::atomic<int> active{0};

void writeAll(int fd, const std::uint8_t* p, std::size_t n, const std::string& table, const std::filesystem::path& file) {
  while (n > 0) {
    // write() may take only part of the bytes, so the loop goes on from where it stopped. A result
    // of 0 counts as a failure, or the loop could spin forever.
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) ioError(table, "cannot write the journal", file);
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

}  // namespace

// SKUPINA.DB gives SKUPINA~journal in the same directory.
std::filesystem::path journalPath(const std::filesystem::path& db) {
  return db.parent_path() / (db.stem().string() + "~journal");
}

bool journalPresent(const std::filesystem::path& db) {
  struct stat st {};
  return ::stat(journalPath(db).c_str(), &st) == 0;
}

// Only notes the state of the files; nothing is written yet. The .DB goes in first: create() and
// rollback() take files_.front() as the table, and records name files by this order. Registration
// comes last, when the object is complete.
Journal::Journal(std::filesystem::path db, std::filesystem::path memo, std::string table)
    : path_(journalPath(db)), table_(std::move(table)) {
  for (auto* p : {&db, &memo}) {
    Tracked t;
    t.path = *p;
    struct stat st {};
    if (::stat(p->c_str(), &st) == 0) {
      t.existed = true;
      t.size = static_cast<std::uint64_t>(st.st_size);
      t.dev = static_cast<std::uint64_t>(st.st_dev);
      t.ino = static_cast<std::uint64_t>(st.st_ino);
      // Rounded up, so a partial last page has a flag too: 10000 bytes give (10000 + 4095) / 4096
      // = 3 pages.
      t.kept.assign(static_cast<std::size_t>((t.size + kPage - 1) / kPage), false);
    }
    files_.push_back(std::move(t));
  }
  std::lock_guard<std::mutex> g(registryMutex);
  registry.push_back(this);
  active.fetch_add(1, std::memory_order_release);
}

Journal::~Journal() {
  {
    // Under the mutex, so that no journalBeforeWrite() is still using this object when it goes.
    std::lock_guard<std::mutex> g(registryMutex);
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
    active.fetch_sub(1, std::memory_order_release);
  }
  if (fd_ >= 0) ::close(fd_);
}

void Journal::create() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) ioError(table_, "cannot create the journal", path_);
  // It holds the table's bytes: no more readable than the table.
  if (!files_.empty()) keepFileModeOf(fd_, files_.front().path);
  std::vector<std::uint8_t> head(kMagic, kMagic + sizeof kMagic);
  put32(head, static_cast<std::uint32_t>(files_.size()));
  for (const Tracked& t : files_) {
    // Only the file name is stored; the rollback looks for it in the table's own directory.
    const std::string name = t.path.filename().string();
    head.push_back(t.existed ? 1 : 0);
    put64(head, t.size);
    put64(head, t.dev);
    put64(head, t.ino);
    put16(head, static_cast<std::uint32_t>(name.size()));
    head.insert(head.end(), name.begin(), name.end());
  }
  // Sums everything before it, so a header cut short or altered is recognized as a whole.
  put64(head, checksum(head.data(), head.size()));
  writeAll(fd_, head.data(), head.size(), table_, path_);
  if (syncBarrier()) {
    ::fdatasync(fd_);
    fsyncDir(path_.parent_path());
  }
}

void Journal::append(const std::vector<std::uint8_t>& record) {
  writeAll(fd_, record.data(), record.size(), table_, path_);
  if (syncBarrier()) ::fdatasync(fd_);
}

// Must run before the write itself, as the old bytes are read from the file through fd. Pages
// already kept are left out, since by now they may hold the group's own bytes.
void Journal::beforeWrite(int fd, const std::filesystem::path& file, std::uint64_t off, std::size_t len) {
  if (!active_ || len == 0) return;
  for (std::size_t fi = 0; fi < files_.size(); ++fi) {
    Tracked& t = files_[fi];
    if (!t.existed || t.path != file) continue;
    // With a size of 10000, a write of 10000 bytes at 5000 ends at 10000 here and touches pages 1
    // and 2; the record covers 4096 to 10000, or 8192 to 10000 if page 1 is already kept.
    const std::uint64_t end = std::min<std::uint64_t>(off + len, t.size);
    if (off >= end) return;  // past the file's first size: cut off by a rollback
    std::uint64_t page = off / kPage;
    const std::uint64_t last = (end - 1) / kPage;
    while (page <= last) {
      if (t.kept[static_cast<std::size_t>(page)]) {
        ++page;
        continue;
      }
      // Neighbouring pages not yet kept share one record: of pages 1 to 5 with 3 kept, 1-2 and 4-5
      // become two records.
      std::uint64_t runEnd = page;
      while (runEnd + 1 <= last && !t.kept[static_cast<std::size_t>(runEnd + 1)]) ++runEnd;
      const std::uint64_t from = page * kPage;
      const std::uint64_t to = std::min<std::uint64_t>((runEnd + 1) * kPage, t.size);
      std::vector<std::uint8_t> rec(kRecordHead + static_cast<std::size_t>(to - from));
      preadAll(fd, rec.data() + kRecordHead, rec.size() - kRecordHead, from, table_, file);
      writeLe32(rec.data(), kRecordMagic);
      writeLe32(rec.data() + 4, static_cast<std::uint32_t>(fi));
      set64(rec.data() + 8, from);
      writeLe32(rec.data() + 16, static_cast<std::uint32_t>(to - from));
      // The sum runs over head bytes 4 to 19 (index, offset, length) and then the data, so a
      // damaged target is noticed as well as damaged data.
      set64(rec.data() + 20, checksum(rec.data() + kRecordHead, rec.size() - kRecordHead, checksum(rec.data() + 4, 16)));
      if (fd_ < 0) create();
      append(rec);
      // Marked only once the record is written: if append() throws, the pages still count as not
      // kept.
      for (std::uint64_t p = page; p <= runEnd; ++p) t.kept[static_cast<std::size_t>(p)] = true;
      page = runEnd + 1;
    }
    return;
  }
}

void Journal::commit() {
  active_ = false;
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) ioError(table_, "cannot remove the journal", path_);
}

void Journal::rollback() {
  active_ = false;
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  // Works from the journal file, not from memory, so a live rollback and one after a crash take
  // the same path.
  rollBackHotJournal(files_.front().path, table_);
}

void journalBeforeWrite(int fd, const std::filesystem::path& file, std::uint64_t off, std::size_t len) {
  if (active.load(std::memory_order_acquire) == 0) return;
  std::lock_guard<std::mutex> g(registryMutex);
  // Each journal compares the path itself, so those of other tables ignore the write.
  for (Journal* j : registry) j->beforeWrite(fd, file, off, len);
}

bool rollBackHotJournal(const std::filesystem::path& db, const std::string& table) {
  const std::filesystem::path jp = journalPath(db);
  int jfd = ::open(jp.c_str(), O_RDONLY | O_CLOEXEC);
  if (jfd < 0) return false;
  std::vector<std::uint8_t> j;
  {
    std::uint8_t buf[65536];
    for (ssize_t n; (n = ::read(jfd, buf, sizeof buf)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ::close(jfd);
        ioError(table, "cannot read the journal", jp);
      }
      j.insert(j.end(), buf, buf + n);
    }
  }
  ::close(jfd);

  // The header: a torn one was being written when the writer ended, before
  // any write of the table.
  struct File {
    std::filesystem::path path;
    bool existed = false, same = false;
    std::uint64_t size = 0;
    int fd = -1;
  };
  std::vector<File> files;
  std::size_t at = sizeof kMagic + 4;
  bool whole = j.size() >= at && std::memcmp(j.data(), kMagic, sizeof kMagic) == 0;
  if (whole) {
    const std::uint32_t n = readLe32(j.data() + sizeof kMagic);
    // The count is not yet covered by a verified checksum, so the loop stops at 16 entries and
    // checks the remaining length before each read. A larger count is rejected below.
    for (std::uint32_t i = 0; whole && i < n && i < 16; ++i) {
      if (j.size() < at + 1 + 24 + 2) {
        whole = false;
        break;
      }
      File f;
      f.existed = j[at] != 0;
      f.size = get64(j.data() + at + 1);
      const std::uint64_t dev = get64(j.data() + at + 9), ino = get64(j.data() + at + 17);
      const std::size_t len = readLe16(j.data() + at + 25);
      at += 27;
      if (j.size() < at + len) {
        whole = false;
        break;
      }
      f.path = db.parent_path() / std::string(reinterpret_cast<const char*>(j.data() + at), len);
      at += len;
      struct stat st {};
      // A file replaced under the same name has another inode and must not receive the old one's
      // bytes. Its entry stays in the list, because records refer to files by position.
      f.same = f.existed && ::stat(f.path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == dev &&
               static_cast<std::uint64_t>(st.st_ino) == ino;
      files.push_back(std::move(f));
    }
    whole = whole && n <= 16 && j.size() >= at + 8 && get64(j.data() + at) == checksum(j.data(), at);
    at += 8;
  }
  if (whole) {
    // The records, up to the first torn one (being written when the writer ended).
    std::vector<std::size_t> records;
    while (j.size() >= at + kRecordHead && readLe32(j.data() + at) == kRecordMagic) {
      const std::size_t len = readLe32(j.data() + at + 16);
      const std::uint32_t fi = readLe32(j.data() + at + 4);
      // The length is checked before the checksum, which would otherwise read past the buffer.
      if (j.size() < at + kRecordHead + len || fi >= files.size()) break;
      if (get64(j.data() + at + 20) != checksum(j.data() + at + kRecordHead, len, checksum(j.data() + at + 4, 16))) break;
      records.push_back(at);
      at += kRecordHead + len;
    }
    try {
      // All files are opened before the first byte is put back, so a failure to open one leaves
      // every file as found.
      for (File& f : files) {
        if (!f.same) continue;
        f.fd = ::open(f.path.c_str(), O_RDWR | O_CLOEXEC);
        if (f.fd < 0) ioError(table, "cannot open for the rollback of an interrupted write:", f.path);
      }
      for (auto r = records.rbegin(); r != records.rend(); ++r) {
        const File& f = files[readLe32(j.data() + *r + 4)];
        if (f.fd < 0) continue;
        pwriteAll(f.fd, j.data() + *r + kRecordHead, readLe32(j.data() + *r + 16), get64(j.data() + *r + 8), table, f.path);
      }
      for (File& f : files) {
        if (f.fd < 0) continue;
        struct stat st {};
        if (::fstat(f.fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > f.size &&
            ::ftruncate(f.fd, static_cast<off_t>(f.size)) != 0)
          ioError(table, "cannot cut back after an interrupted write:", f.path);
        // Synced before the journal is unlinked below; until then the journal may be the only copy
        // of the old bytes.
        if (::fsync(f.fd) != 0) ioError(table, "cannot sync", f.path);
      }
    } catch (...) {
      for (File& f : files)
        if (f.fd >= 0) ::close(f.fd);
      // Leaves before the unlink, so the journal remains for another attempt.
      throw;
    }
    for (File& f : files)
      if (f.fd >= 0) ::close(f.fd);
  }
  // Also reached with an invalid header or no matching file; then the journal goes and the table
  // is untouched. The answer true means a journal was found, not that bytes were restored.
  if (::unlink(jp.c_str()) != 0 && errno != ENOENT) ioError(table, "cannot remove the journal", jp);
  fsyncDir(db.parent_path());
  return true;
}

// ---- write groups ----------------------------------------------------------------

ParadoxTable::WriteGroup::WriteGroup(ParadoxTable& table) : state_(*table.s_), lock_(*table.s_) {
  // A group inside another gets no journal of its own: its commit() and its end do nothing, and
  // the outer group decides.
  if (state_.journal) return;
  state_.flushHeld();  // held posts are not the group's to take back
  // Counted after the flush, so the held posts do not look like writes of the group.
  writesAtStart_ = state_.writeCount;
  journal_ = std::make_unique<Journal>(state_.path, state_.memo ? state_.memo->path() : companionFile(state_.path, ".MB"),
                                       state_.name);
  state_.journal = journal_.get();
}

ParadoxTable::WriteGroup::~WriteGroup() {
  if (!journal_) return;
  state_.journal = nullptr;
  if (done_) return;
  // Nothing may be thrown out of a destructor, as that would end the program, hence the handlers
  // here and around the second load().
  try {
    journal_->rollback();
    // (also after writes past the end of the files only, which left no
    // journal). The indexes are as the header's flag says again.
    if (state_.writeCount != writesAtStart_) {
      state_.indexDirty = state_.secondaryDirty = false;
      state_.load();
    }
  } catch (const std::exception&) {
    // The journal stays: the next writer, or the next read after a change, rolls it back.
    try {
      state_.load();
    } catch (const std::exception&) {
    }
  }
}

void ParadoxTable::WriteGroup::commit() {
  if (!journal_ || done_) return;
  journal_->commit();
  // Set only after the journal file is gone; the destructor then leaves the files alone.
  done_ = true;
  state_.journal = nullptr;
}

}  // namespace lhp::engine::paradox
