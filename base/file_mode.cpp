// Permissions of files written in place of others, and of new files under the umask.
#include "base/file_mode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace lhp {

namespace {

bool copyMode(int fd, const struct stat& st) {
  // The group first: a change of group may clear the set-group-ID bit.
  if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Not a member of that group: the file keeps the group it was made with.
  }
  return ::fchmod(fd, st.st_mode & 07777) == 0;
}

}  // namespace

bool keepFileModeOf(int fd, const std::filesystem::path& model) {
  struct stat st {};
  if (fd < 0 || ::stat(model.c_str(), &st) != 0) return false;
  return copyMode(fd, st);
}

bool keepFileModeOf(const std::filesystem::path& file, const std::filesystem::path& model) {
  struct stat st {};
  if (::stat(model.c_str(), &st) != 0) return false;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = copyMode(fd, st);
  ::close(fd);
  return ok;
}

unsigned newFileMode() {
  // umask() can only be read by setting it: one reader at a time.
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

}  // namespace lhp
