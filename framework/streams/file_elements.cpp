// Files, directories, mounted file systems and the computer as elements.
#include "framework/streams/file_elements.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

#include "framework/core/class_registry.h"
#include "base/civil_date.h"
#include "base/codepage.h"
#include "base/ini_file.h"

namespace lhp {

namespace {

// ---- dates: TDateTime counts days from 30.12.1899 -----------------------------------

double encodeDateTime(int y, int mo, int d, int h, int mi, int s) {
  double days = static_cast<double>(DaysFromCivil(y, mo, d) + kDateTimeOf1970);
  return days + (h * 3600 + mi * 60 + s) / 86400.0;
}

void decodeDateTime(double t, int& y, int& mo, int& d, int& h, int& mi, int& s) {
  std::int64_t days = static_cast<std::int64_t>(std::floor(t));
  auto secs = static_cast<int>(std::llround((t - static_cast<double>(days)) * 86400.0));
  if (secs >= 86400) {
    secs -= 86400;
    ++days;
  }
  const CivilDate date = CivilFromDays(days - kDateTimeOf1970);
  y = date.year;
  mo = date.month;
  d = date.day;
  h = secs / 3600;
  mi = secs / 60 % 60;
  s = secs % 60;
}

// The file time as the directory search gives it: local time, seconds rounded down to even.
double fileDateTime(std::time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return 0;
  return encodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        tm.tm_sec / 2 * 2);
}

// "d.m.yyyy h:nn:ss", the Czech short date and long time.
std::string dateTimeText(double t) {
  int y, mo, d, h, mi, s;
  decodeDateTime(t, y, mo, d, h, mi, s);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d.%d.%04d %d:%02d:%02d", d, mo, y, h, mi, s);
  return buf;
}

// Reads "d.m.yyyy", optionally followed by " h:nn" or " h:nn:ss".
bool parseDateTime(const std::string& text, double& out) {
  int d = 0, mo = 0, y = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  int n = std::sscanf(text.c_str(), " %d.%d.%d %d:%d:%d %c", &d, &mo, &y, &h, &mi, &s, &tail);
  if (n == 3 || n == 5 || n == 6) {
    if (!IsValidCivilDate(y, mo, d) || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
    out = encodeDateTime(y, mo, d, h, mi, s);
    return true;
  }
  return false;
}

std::int64_t toUnixTime(double t) {
  int y, mo, d, h, mi, s;
  decodeDateTime(t, y, mo, d, h, mi, s);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

FileSearchRecord recordOf(const std::string& name, const struct stat& st) {
  FileSearchRecord r;
  r.name = name;
  r.size = static_cast<std::int64_t>(st.st_size);
  r.time = fileDateTime(st.st_mtime);
  if (!(st.st_mode & S_IWUSR)) r.attr |= 0x01;
  if (!name.empty() && name[0] == '.') r.attr |= 0x02;
  if (S_ISDIR(st.st_mode)) r.attr |= 0x10;
  return r;
}

bool ownedByDirectory(const TElement& e) {
  for (int i = 0; i < e.OwnersCount(); ++i) {
    if (As<TDirectoryElement>(e.GetOwner(i))) return true;
  }
  return false;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string FilePathOf(std::string_view fileName) {
  std::size_t slash = fileName.rfind('/');
  if (slash == std::string_view::npos) return "/";
  return std::string(fileName.substr(0, slash + 1));
}

std::string FileNamePartOf(std::string_view fileName) {
  std::size_t slash = fileName.rfind('/');
  return std::string(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
}

// ---- listing ------------------------------------------------------------------------

class DirectoryLister {
 public:
  // Lists dir into its children. chain holds the directories being listed
  // above it, so that a link back to one of them is not followed again.
  static void list(TDirectoryElement& dir, std::vector<std::pair<dev_t, ino_t>>& chain) {
    struct stat self {};
    if (::stat(dir.fileName_.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return;
    auto id = std::make_pair(self.st_dev, self.st_ino);
    if (std::find(chain.begin(), chain.end(), id) != chain.end()) return;  // a loop
    DIR* d = ::opendir(dir.fileName_.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* ent = ::readdir(d)) {
      std::string n = ent->d_name;
      if (n != "." && n != "..") names.push_back(std::move(n));
    }
    ::closedir(d);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      std::string ua = UpperCaseAscii(a), ub = UpperCaseAscii(b);
      return ua != ub ? ua < ub : a < b;
    });
    chain.push_back(id);
    std::string base = dir.fileName_;
    if (base.empty() || base.back() != '/') base += '/';
    for (const std::string& n : names) {
      std::string full = base + n;
      struct stat st {};
      if (::lstat(full.c_str(), &st) != 0) continue;
      if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        if (::stat(full.c_str(), &target) == 0) st = target;  // a dangling link stays a file
      }
      TFileElement* child = nullptr;
      if (S_ISDIR(st.st_mode)) {
        auto* sub = new TDirectoryElement();
        sub->DirOnly = dir.DirOnly;
        sub->depth_ = dir.depth_ + 1;
        sub->SetRecord(recordOf(n, st));
        sub->fileName_ = full;
        if (sub->depth_ < kMaxListingDepth) list(*sub, chain);
        child = sub;
      } else {
        if (dir.DirOnly) continue;
        std::size_t dot = n.rfind('.');
        if (dot != std::string::npos && n.substr(dot + 1) == "PAS") {
          child = new TPascalUnitElement();  // without the search record
        } else {
          child = new TFileElement();
          child->SetRecord(recordOf(n, st));
        }
        child->fileName_ = full;
      }
      dir.SetNextElement(child);
    }
    chain.pop_back();
  }
};

// ---- TFileElement -------------------------------------------------------------------

LHP_DEFINE_CLASS(TFileElement, [](auto& b) {
  using C = TFileElement;
  b.readOnly("Exists", &C::Exists);
  b.prop("FileName", &C::FileName, &C::SetFileName);
  b.readOnly("FilePath", &C::FilePath);
  b.prop("FileExt", &C::FileExt, &C::SetFileExt).neverStored();
  b.readOnly("FileSize", &C::FileSize);
  b.prop("FileTime", &C::FileTime, &C::SetFileTime);
  b.prop("FileTimeString", &C::FileTimeString, &C::SetFileTimeString).neverStored();
  b.prop("Attributes", &C::Attributes, &C::SetAttributes);
  const char* names[] = {"AttrReadOnly", "AttrHidden", "AttrSysFile", "AttrVolumeID", "AttrDirectory", "AttrArchive"};
  for (int bit = 0; bit < 6; ++bit) {
    std::function<void(C&, bool)> setter;
    if (bit != 3 && bit != 4) setter = [bit](C& c, bool on) { c.SetAttr(bit, on); };
    b.template computed<bool>(names[bit], [bit](const C& c) { return c.Attr(bit); }, setter).neverStored();
  }
  b.writeOnly("ReadInfo", &C::SetReadInfo);
})

std::string TFileElement::Name() const {
  if (!matchName_.empty()) return matchName_;
  std::string part = FileNamePartOf(fileName_);
  return part.empty() ? ClassName() : part;
}

void TFileElement::SetName(const std::string& name) { matchName_ = name; }

bool TFileElement::Exists() const {
  struct stat st {};
  return !fileName_.empty() && ::stat(fileName_.c_str(), &st) == 0;
}

void TFileElement::SetFileName(const std::string& name) { fileName_ = name; }

std::string TFileElement::FilePath() const { return FilePathOf(fileName_); }

std::string TFileElement::FileExt() const {
  std::string part = FileNamePartOf(fileName_);
  std::size_t dot = part.rfind('.');
  return dot == std::string::npos ? std::string() : part.substr(dot + 1);
}

std::int32_t TFileElement::FileSize() const {
  return static_cast<std::int32_t>(std::min<std::int64_t>(record_.size, std::numeric_limits<std::int32_t>::max()));
}

std::string TFileElement::FileTimeString() const { return dateTimeText(record_.time); }

void TFileElement::SetFileTimeString(const std::string& text) {
  double t = 0;
  if (parseDateTime(text, t)) record_.time = t;
}

void TFileElement::SetAttr(int bit, bool on) {
  if (on) record_.attr = static_cast<std::uint8_t>(record_.attr | (1u << bit));
  else record_.attr = static_cast<std::uint8_t>(record_.attr & ~(1u << bit));
}

void TFileElement::SetReadInfo(bool read) {
  if (!read || fileName_.empty()) return;
  struct stat st {};
  if (::stat(fileName_.c_str(), &st) != 0) return;
  record_ = recordOf(FileNamePartOf(fileName_), st);
}

void TFileElement::movePrefix(const std::string& from, const std::string& to) {
  const auto* children = Children();
  if (!children) return;
  for (TElement* c : *children) {
    auto* f = As<TFileElement>(c);
    if (!f) continue;
    if (f->fileName_.compare(0, from.size(), from) == 0) f->fileName_ = to + f->fileName_.substr(from.size());
    f->movePrefix(from, to);
  }
}

bool TFileElement::Rename(const std::string& newName, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (newName.empty() || newName == "." || newName == ".." || newName.find('/') != std::string::npos) {
    return fail("Chybné jméno souboru: " + newName);
  }
  if (fileName_.empty()) return fail("Soubor nemá jméno");
  std::string target = FilePath() + newName;
  if (target == fileName_) return true;
  if (::renameat2(AT_FDCWD, fileName_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return fail("Soubor " + target + " už existuje");
    if (errno != EINVAL && errno != ENOSYS) return fail(std::strerror(errno));
    // A file system without no-replace renames.
    if (exists(target)) return fail("Soubor " + target + " už existuje");
    if (::rename(fileName_.c_str(), target.c_str()) != 0) return fail(std::strerror(errno));
  }
  std::string old = fileName_;
  fileName_ = target;
  record_.name = newName;
  matchName_.clear();
  movePrefix(old + "/", target + "/");
  return true;
}

bool TFileElement::ApplyAttributes(std::uint8_t attr) {
  record_.attr = attr;
  struct stat st {};
  if (fileName_.empty() || ::stat(fileName_.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  if (attr & 0x01) mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else mode |= S_IWUSR;
  return ::chmod(fileName_.c_str(), mode) == 0;
}

bool TFileElement::ApplyFileTime(TDateTime t) {
  record_.time = t.value;
  if (fileName_.empty()) return false;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(toUnixTime(t.value));
  times[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, fileName_.c_str(), times, 0) == 0;
}

// ---- TDirectoryElement --------------------------------------------------------------

LHP_DEFINE_CLASS(TDirectoryElement, [](auto& b) { b.field("DirOnly", &TDirectoryElement::DirOnly); })

void TDirectoryElement::SetFileName(const std::string& name) {
  // A listed subdirectory keeps its listing.
  if (ownedByDirectory(*this)) return;
  // The same name in other letter case is the same directory, unless it names
  // another directory on this case-sensitive system.
  if (!fileName_.empty() && SameTextAscii(name, fileName_) &&
      (name == fileName_ || !exists(name) || sameFile(name, fileName_))) {
    return;
  }
  fileName_ = name;
  FreeAll();
  depth_ = 0;
  std::vector<std::pair<dev_t, ino_t>> chain;
  DirectoryLister::list(*this, chain);
}

// ---- drives and the computer --------------------------------------------------------

LHP_DEFINE_CLASS(TLogicalDriveElement, [](auto& b) {
  using C = TLogicalDriveElement;
  b.prop("Active", &C::Active, &C::SetActive);
  b.readOnly("DriveType", &C::DriveType);
  b.readOnly("DriveTypeString", &C::DriveTypeString);
  b.field("RootName", &C::RootName);
  b.field("RootPath", &C::RootPath);
})

const char* DriveTypeText(TDriveType t) {
  switch (t) {
    case TDriveType::dtUnknown: return "UnKnown";
    case TDriveType::dtNoDrive: return "not found ";
    case TDriveType::dtFloppy: return "FD";
    case TDriveType::dtFixed: return "HD";
    case TDriveType::dtNetwork: return "REMOTE disk";
    case TDriveType::dtCDROM: return "CDROM";
    case TDriveType::dtRAM: return "RAM Disk";
  }
  return "UnKnown";
}

TDriveType TLogicalDriveElement::DriveType() const {
  struct stat st {};
  if (RootPath.empty() || ::stat(RootPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return TDriveType::dtNoDrive;
  static const char* const remote[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p", "afs"};
  for (const char* r : remote) {
    if (FsType == r) return TDriveType::dtNetwork;
  }
  if (FsType == "iso9660" || FsType == "udf") return TDriveType::dtCDROM;
  if (FsType == "tmpfs" || FsType == "ramfs") return TDriveType::dtRAM;
  return TDriveType::dtFixed;
}

std::string TLogicalDriveElement::DriveTypeString() const { return DriveTypeText(DriveType()); }

void TLogicalDriveElement::SetActive(bool on) {
  if (on != active_) {
    if (on) {
      fileName_.clear();  // so that a drive made active again is listed again
      SetFileName(RootPath);
    } else {
      FreeAll();
    }
  }
  active_ = on;
}

LHP_DEFINE_CLASS_NOPROPS(TLocalComputerElement)

void TLocalComputerElement::afterConstruction() {
  std::ifstream in("/proc/self/mounts");
  std::stringstream text;
  text << in.rdbuf();
  AddDrivesFromMountTable(text.str());
}

void TLocalComputerElement::AddDrivesFromMountTable(std::string_view mounts) {
  static const char* const pseudo[] = {
      "proc",     "sysfs",   "cgroup",     "cgroup2",   "devpts",     "devtmpfs", "mqueue",
      "debugfs",  "tracefs", "securityfs", "pstore",    "bpf",        "autofs",   "hugetlbfs",
      "configfs", "fusectl", "binfmt_misc", "nsfs",     "rpc_pipefs", "efivarfs", "selinuxfs"};
  // Mount points escape blanks and the like as \ooo.
  auto unescape = [](const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3') {
        out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
        i += 3;
      } else {
        out += s[i];
      }
    }
    return out;
  };
  char letter = static_cast<char>('C' + CountOfClass(TLogicalDriveElement::staticClass()));
  std::istringstream lines{std::string(mounts)};
  std::string line;
  while (std::getline(lines, line) && letter <= 'Z') {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    bool skip = false;
    for (const char* p : pseudo) skip = skip || type == p;
    if (skip) continue;
    auto* drive = new TLogicalDriveElement();
    drive->RootName = letter++;
    drive->RootPath = unescape(point);
    drive->FsType = type;
    drive->SetName(std::string(1, drive->RootName) + " " + drive->DriveTypeString());
    SetNextElement(drive);
  }
}

// ---- models and file-based entities -------------------------------------------------

LHP_DEFINE_CLASS(TFileModel, [](auto& b) {
  b.prop("FileName", &TFileModel::GetFileName, &TFileModel::SetFileName);
  b.prop("Path", &TFileModel::GetPath, &TFileModel::SetPath);
})

std::string TFileModel::GetPath() const { return FilePathOf(GetFileName()); }

void TFileModel::SetPath(const std::string& path) {
  std::string dir = path;
  if (dir.empty() || dir.back() != '/') dir += '/';
  SetFileName(dir + FileNamePartOf(GetFileName()));
}

LHP_DEFINE_CLASS(TFilePathModel, [](auto& b) { b.field("Path1", &TFilePathModel::Path1); })

LHP_DEFINE_CLASS(TFileBasedEntity, [](auto& b) {
  b.prop("FileName", &TFileBasedEntity::GetFileName, &TFileBasedEntity::SetFileName);
  b.field("Error", &TFileBasedEntity::Error);
})

void TFileBasedEntity::SetFileName(const std::string& name) {
  fileName_ = name;
  Error = 0;
  if (name.empty()) {
    Error = 11;
    return;
  }
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) {
    Error = 12;
    return;
  }
  try {
    LoadFile(name);
  } catch (const std::exception&) {
    Error = 13;
  }
}

LHP_DEFINE_CLASS_NOPROPS(TTextFileElement)

LHP_DEFINE_CLASS(TPascalUnitElement, [](auto& b) {
  using C = TPascalUnitElement;
  for (const char* key : {"Description", "Version", "Admin", "TechTopic", "Topic"}) {
    b.template computed<std::string>(
         key, [key](const C& c) { return c.ReadKey(key); }, [](C&, std::string) {})
        .neverStored();
  }
})

std::string TPascalUnitElement::ReadKey(const char* key) const {
  if (fileName_.empty()) return std::string();
  try {
    IniFile ini(fileName_);
    return ini.ReadString("Unit_Description", key, "");
  } catch (const std::exception&) {
    return std::string();
  }
}

LHP_DEFINE_CLASS(TPascalUnits, [](auto& b) {
  using C = TPascalUnits;
  const std::pair<const char*, const char*> groups[] = {
      {"Admins", "Admins"}, {"TechTopics", "Tech topics"}, {"Topics", "Topics"}, {"Units", "Units"}};
  for (const auto& [prop, child] : groups) {
    const char* name = child;
    b.template computed<TOwnerEntity*>(
         prop, [name](const C& c) { return const_cast<C&>(c).Group(name); }, nullptr)
        .neverStored();
  }
  b.writeOnly("NextUnit", &C::SetNextUnit);
})

TOwnerEntity* TPascalUnits::Group(const char* name) {
  if (auto* e = As<TOwnerEntity>(FindElementByName(name))) return e;
  auto* e = new TOwnerEntity();
  e->SetName(name);
  SetNextElement(e);
  return e;
}

void RegisterFileElementClasses() {
  RegisterElementClass(TFileElement::staticClass());
  RegisterElementClass(TDirectoryElement::staticClass());
  RegisterElementClass(TLogicalDriveElement::staticClass());
  RegisterElementClass(TLocalComputerElement::staticClass());
  RegisterElementClass(TFileModel::staticClass());
  RegisterElementClass(TFilePathModel::staticClass());
  RegisterElementClass(TFileBasedEntity::staticClass());
  RegisterElementClass(TTextFileElement::staticClass());
  RegisterElementClass(TPascalUnitElement::staticClass());
  RegisterElementClass(TPascalUnits::staticClass());
}

}  // namespace lhp
