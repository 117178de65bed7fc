// The check set's bits and the *.VBK selection file.
#include "checker/check_set.h"

#include "base/file_mode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace lhp::checker {

namespace fs = std::filesystem;

// Keeps a set of check numbers as bits in a fixed byte array and moves that array unchanged
// between memory and a selection file, so bits without a check survive a load and save. Reading
// demands the exact record size before it builds a set. Saving fills a temporary file and only
// then renames it, so a failure before the rename leaves the old file as it was. The starting
// selection goes through include and stops at 116, leaving 117 to 119 clear.
TMnozinaKontrol TMnozinaKontrol::All() {
  TMnozinaKontrol s;
  for (int n = 0; n <= 116; ++n) s.include(n);
  return s;
}

void TMnozinaKontrol::include(int n) {
  if (n < 0 || n >= kCheckSetSize) return;
  // Number 70 is byte 8 (70 / 8), bit 6 (70 % 8), so it sets 0x40 there.
  bytes_[static_cast<std::size_t>(n / 8)] |= static_cast<std::uint8_t>(1u << (n % 8));
}

void TMnozinaKontrol::exclude(int n) {
  if (n < 0 || n >= kCheckSetSize) return;
  bytes_[static_cast<std::size_t>(n / 8)] &= static_cast<std::uint8_t>(~(1u << (n % 8)));
}

bool TMnozinaKontrol::empty() const {
  // Bits 117 to 119 count too: a loaded record holding only those is not empty.
  for (auto b : bytes_)
    if (b) return false;
  return true;
}

int CisloKontroly(int n) { return n >= 0 && n <= 116 ? n : 116; }

TMnozinaKontrol readSelectionFile(const fs::path& file) {
  const std::string unreadable = "Soubor nastavení kontrol \"" + file.string() + "\" nelze přečíst.";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) throw ESelectionFile(unreadable);
  std::vector<char> data;
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ESelectionFile(unreadable);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw ESelectionFile(unreadable);
  } catch (const ESelectionFile&) {
    throw;
  } catch (const std::exception&) {
    throw ESelectionFile(unreadable);
  }
  // The memcpy below copies a full record whatever was read, so the size must match first.
  if (data.size() != kCheckSetBytes)
    throw ESelectionFile("Soubor nastavení kontrol \"" + file.string() + "\" nemá jeden záznam o " +
                         std::to_string(kCheckSetBytes) + " bajtech (má " + std::to_string(data.size()) + ").");
  TMnozinaKontrol::Bytes bytes{};
  std::memcpy(bytes.data(), data.data(), bytes.size());
  return TMnozinaKontrol(bytes);
}

void writeSelectionFile(const fs::path& file, const TMnozinaKontrol& set) {
  auto fail = [&](const char* what) {
    throw ESelectionFile("Soubor nastavení kontrol \"" + file.string() + "\" nelze uložit (" + what + ": " +
                         std::strerror(errno) + ").");
  };
  // A bare file name has an empty parent; "." keeps the temporary file on the same file system,
  // which rename requires.
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::string tmpl = (dir / ("." + file.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  // mkstemp writes the final name into this buffer, so it must be writable and null-terminated.
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) fail("dočasný soubor");
  const fs::path tmp(name.data());
  auto cleanup = [&] {
    ::close(fd);
    std::error_code ec;
    fs::remove(tmp, ec);
  };
  const auto& bytes = set.bytes();
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is repeated; a short one continues from done.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      cleanup();
      fail("zápis");
    }
    done += static_cast<std::size_t>(w);
  }
  // The temporary file is the owner's only: the set takes the permissions of
  // the file it replaces, a new one those of the umask.
  if ((!keepFileModeOf(fd, file) && ::fchmod(fd, static_cast<mode_t>(newFileMode())) != 0) || ::fsync(fd) != 0) {
    cleanup();
    fail("zápis");
  }
  ::close(fd);
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    // The removal may overwrite errno, which fail puts into the message.
    int saved = errno;
    std::error_code ec;
    fs::remove(tmp, ec);
    errno = saved;
    fail("přejmenování");
  }
  // Syncing the directory makes the rename itself durable; if it cannot be opened, the save still
  // counts, as the new file is already in place.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace lhp::checker
