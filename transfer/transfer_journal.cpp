// The journal of the unit being copied: written line by line, read back after a kill.
#include "transfer/transfer_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/codepage.h"
#include "base/exceptions.h"

namespace lhp::transfer {

namespace fs = std::filesystem;

namespace {
constexpr const char* kFileName = "PRENOS.JRN";

void appendNumber(std::string& to, std::int64_t n) {
  char digits[24];
  to.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}
}  // namespace

TransferJournal::TransferJournal(fs::path planDirectory) : dir_(std::move(planDirectory)) {}

TransferJournal::~TransferJournal() {
  if (fd_ >= 0) ::close(fd_);
}

fs::path TransferJournal::FileIn(const fs::path& planDirectory) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(planDirectory, ec)) {
    if (SameTextAscii(e.path().filename().string(), kFileName)) return e.path();
  }
  return planDirectory / kFileName;
}

std::optional<TransferJournal::Contents> TransferJournal::Read(const fs::path& planDirectory) {
  const fs::path file = FileIn(planDirectory);
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  Contents c;
  std::size_t start = 0;
  // Only lines ended by their newline count: a kill inside a write leaves
  // at most the last one unfinished.
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    std::istringstream ln(text.substr(start, nl - start));
    std::string kind, stem, id, parent;
    ln >> kind >> stem >> id >> parent;
    if (kind == "C") {
      c.copied = true;
      continue;
    }
    const auto level = LevelOfStem(stem);
    if (!level) continue;
    try {
      if (kind == "I") {
        Inserted r{*level, std::nullopt, std::stoll(parent)};
        if (id != "-") r.id = std::stoll(id);
        c.inserted.push_back(r);
      } else if (kind == "P") {
        c.replaced.push_back({*level, std::stoll(id)});
      }
    } catch (const std::exception&) {
      // A damaged line names no row.
    }
  }
  return c;
}

void TransferJournal::begin() {
  if (fd_ >= 0) return;
  contents_ = {};
  if (file_.empty()) file_ = FileIn(dir_);
  fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    throw Exception("Nelze založit deník přenosu " + file_.string() + ": " + std::strerror(errno));
  }
}

void TransferJournal::line(std::string l) {
  l.push_back('\n');
  const char* p = l.data();
  std::size_t left = l.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw Exception("Nelze zapsat deník přenosu: " + std::string(std::strerror(errno)));
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void TransferJournal::inserted(PlanLevel level, std::optional<std::int64_t> id, std::int64_t parent) {
  // One line for every row copied: built without temporaries.
  std::string l;
  l.reserve(48);
  l.append("I ").append(Info(level).stem).push_back(' ');
  if (id) {
    appendNumber(l, *id);
  } else {
    l.push_back('-');
  }
  l.push_back(' ');
  appendNumber(l, parent);
  line(std::move(l));
  contents_.inserted.push_back({level, id, parent});
}

void TransferJournal::replaces(PlanLevel level, std::int64_t id) {
  line(std::string("P ") + Info(level).stem + " " + std::to_string(id) + " 0");
  contents_.replaced.push_back({level, id});
}

void TransferJournal::copied() {
  // The new unit's rows are on disk before the mark that lets the old one go.
  ::fsync(fd_);
  line("C");
  ::fsync(fd_);
  contents_.copied = true;
}

void TransferJournal::end() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  std::error_code ec;
  // The file begin() found: the directory is not searched again.
  fs::remove(file_, ec);
  contents_ = {};
}

}  // namespace lhp::transfer
