#pragma once
// The rollback journal of a group of writes (ParadoxTable::WriteGroup): a
// file beside the table (NAME~journal) that keeps the bytes a group of
// writes overwrites in the table's files, so that the group counts whole or
// not at all, also when the process is killed in the middle.
//
// While a group is under way every in-place write of the .DB and .MB files
// (pwriteAll, and the header stored through the shared mapping) first asks
// the journal, which appends the original bytes of the 4 KiB pages of the
// file that the write touches and that no earlier write of the group
// touched, one record per run of pages, each with a checksum. Bytes past the
// size a file had when the group began are not kept: taking the group back
// cuts the file to that size. The journal starts with the sizes and the
// identities (device, inode) of the files and is created at the group's
// first write (a group that writes nothing leaves no file).
//
// The .PX and the secondary indexes are never written while a group is
// under way (they are new files renamed over the old ones, by sync() or at
// close after the group): they match the table as it was before the group
// until the group counts, and the header's "index update required" flag
// tells the next writer to rebuild them once it does.
//
// The journal's records reach the file (the page cache) before the write
// they guard, so a process killed at any moment leaves the journal of every
// page it changed; the journal is synced only with testing::setSyncBarrier,
// like the table's own writes (see "Writing" in paradox_format.h).
// commit() removes the journal: that is the moment the group counts.
//
// A journal found beside a table under its write lock was left by a writer
// that ended in the middle of a group ("hot"): rollBackHotJournal() puts the
// original bytes back (the last run first), cuts the files to their sizes,
// syncs them and removes the journal. A rollback that is interrupted is done
// again by the next one. A journal whose files no longer are the ones it
// was written for (another device or inode) is removed unused.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lhp::engine::paradox {

class Journal {
 public:
  // db: the table's .DB file; memo: its .MB (may not exist yet). Call with
  // the table's write lock held.
  Journal(std::filesystem::path db, std::filesystem::path memo, std::string table);
  ~Journal();  // neither committed nor rolled back: the journal stays (hot)
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Before bytes [off, off + len) of file are overwritten through fd.
  void beforeWrite(int fd, const std::filesystem::path& file, std::uint64_t off, std::size_t len);
  // The group counts: the journal file goes.
  void commit();
  // Takes the group's writes back and removes the journal.
  void rollback();
  bool written() const { return fd_ >= 0; }

 private:
  struct Tracked {
    std::filesystem::path path;
    bool existed = false;
    std::uint64_t size = 0;
    std::uint64_t dev = 0, ino = 0;
    std::vector<bool> kept;  // by 4 KiB page
  };
  void create();
  void append(const std::vector<std::uint8_t>& record);

  std::filesystem::path path_;
  std::string table_;
  std::vector<Tracked> files_;
  int fd_ = -1;
  bool active_ = true;
};

// The journal file of a table.
std::filesystem::path journalPath(const std::filesystem::path& db);
// Rolls back the journal a writer left beside the table, if any; call with
// the table's write lock held. Answers whether there was one.
bool rollBackHotJournal(const std::filesystem::path& db, const std::string& table);
// Whether a journal lies beside the table (one stat).
bool journalPresent(const std::filesystem::path& db);

// Called by the driver's in-place writes: the journal of the group writing
// file, if any, keeps the bytes first.
void journalBeforeWrite(int fd, const std::filesystem::path& file, std::uint64_t off, std::size_t len);

}  // namespace lhp::engine::paradox
