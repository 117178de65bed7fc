// Writing a file whole through a synced file beside it and a rename.
#include "seteditor/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>

#include "base/codepage.h"

namespace lhp::seteditor {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNewSuffix = ".new";

// A static inside the function is constructed on first use, so the hook can be set or called at
// any time. While it is empty, step() does nothing.
std::function<void(std::string_view)>& stepHook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

void step(std::string_view name) {
  if (stepHook()) stepHook()(name);
}

[[noreturn]] void fail(const std::string& what, const fs::path& path, int error) {
  throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

// Owns one descriptor and closes it on every way out, exceptions included. A negative value means
// there is nothing to close.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// A name beside the target that no other writer picks.
fs::path tempNameFor(const fs::path& target) {
  static std::mt19937_64 random{std::random_device{}()};
  fs::path temp = target;
  temp += "~" + std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000000ULL) + kNewSuffix;
  return temp;
}

// New files of the target that a killed writer left: older than any write
// takes (a younger one may belong to a writer still at work).
void removeLeftovers(const fs::path& target) {
  const std::string prefix = target.filename().string() + "~";
  const auto cutoff = fs::file_time_type::clock::now() - std::chrono::minutes(10);
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // At least one character must stand between prefix and suffix: for "rsl.pom", the name
    // "rsl.pom~12-5.new" has 16 characters, more than 8 + 4, and matches.
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, kNewSuffix) != 0)
      continue;
    std::error_code ignored;
    // When the time cannot be read, the call returns the smallest time value, which would pass as
    // old; the error check keeps such a file.
    if (fs::last_write_time(it->path(), ignored) < cutoff && !ignored) fs::remove(it->path(), ignored);
  }
}

}  // namespace

fs::path EntryInDirectory(const fs::path& directory, std::string_view name) {
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    if (SameTextAscii(it->path().filename().string(), name)) return it->path();
  }
  return directory / std::string(name);
}

void WriteFileWhole(const fs::path& path, std::string_view bytes) {
  const fs::path temp = tempNameFor(path);
  step("create");
  // O_EXCL makes an existing name an error instead of overwriting another writer's file. A failure
  // here lies outside the try block, as there is no file of ours to remove yet.
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) fail("Cannot create", temp, errno);
  try {
    step("write");
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      // A write may take only part of the bytes, so the loop goes on from where it stopped and
      // repeats a call interrupted by a signal.
      const ssize_t n = ::write(fd.get(), p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail("Cannot write", temp, errno);
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    step("sync");
    // Must come before the rename; otherwise a crash could leave the target's name on a file whose
    // bytes never reached the disk.
    if (::fsync(fd.get()) != 0) fail("Cannot sync", temp, errno);
    // Ownership is given up before closing, so a failed close is not repeated by the destructor.
    if (::close(fd.release()) != 0) fail("Cannot close", temp, errno);
    // The new file takes the old one's permissions.
    std::error_code ec;
    // Done before the rename, so the target never appears with other permissions first. Without an
    // old file, the mode from creation stays.
    if (auto st = fs::status(path, ec); !ec && fs::exists(st)) fs::permissions(temp, st.permissions(), ec);
    step("rename");
    if (::rename(temp.c_str(), path.c_str()) != 0) fail("Cannot rename over", path, errno);
  } catch (...) {
    std::error_code ec;
    fs::remove(temp, ec);
    throw;
  }
  removeLeftovers(path);
  // The rename itself reaches the disk with the directory.
  Fd dir(::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The target is already replaced at this point, so a failure to open or sync the directory is
  // not reported.
  if (dir.get() >= 0) ::fsync(dir.get());
}

void SetWholeFileStepHookForTests(std::function<void(std::string_view step)> hook) { stepHook() = std::move(hook); }

}  // namespace lhp::seteditor
