// Finding a table's files in a directory whatever the letter case of their names.
#include "engine/paradox/find_file.h"

#include <dirent.h>

#include <string>
#include <system_error>

#include "base/codepage.h"

namespace lhp::engine::paradox {

namespace {

// Looks up files by name ignoring ASCII case, and lets several look-ups share one directory
// listing. DirectoryListing objects form a per-thread stack headed here and linked through outer_;
// directoryNames searches it for a matching directory and otherwise reads the directory afresh. As
// the destructor restores the outer entry, they must be destroyed in reverse order on the thread
// that made them.
thread_local DirectoryListing* activeListing = nullptr;

// A bare file name has an empty parent path, which opendir would not accept.
std::filesystem::path listedDirectory(const std::filesystem::path& dir) {
  return dir.empty() ? std::filesystem::path(".") : dir;
}

// The names only, as readdir gives them (a directory_iterator makes a path of each).
std::vector<std::string> listNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    names.emplace_back(n);
  }
  ::closedir(d);
  return names;
}

}  // namespace

DirectoryListing::DirectoryListing(const std::filesystem::path& dir)
    : dir_(listedDirectory(dir)), outer_(activeListing) {
  activeListing = this;
}

DirectoryListing::~DirectoryListing() { activeListing = outer_; }

void DirectoryListing::forget() {
  // Clears every listing on this thread's stack, whatever its directory.
  for (DirectoryListing* l = activeListing; l; l = l->outer_) l->names_.reset();
}

std::vector<std::string> directoryNames(const std::filesystem::path& dir) {
  const std::filesystem::path base = listedDirectory(dir);
  for (DirectoryListing* l = activeListing; l; l = l->outer_) {
    // Paths compare by spelling, so "data" and "./data" do not share a listing.
    if (l->dir_ != base) continue;
    if (!l->names_) l->names_ = listNames(base);
    return *l->names_;
  }
  return listNames(base);
}

std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& dir, std::string_view name) {
  std::error_code ec;
  const std::filesystem::path base = listedDirectory(dir);
  // With the error code, a failed check counts as not found instead of throwing.
  if (std::filesystem::exists(base / std::string(name), ec)) return base / std::string(name);
  std::optional<std::string> best;
  for (const std::string& entry : directoryNames(base)) {
    // readdir gives no fixed order, so the smallest name wins: NAVRH.PX before Navrh.PX.
    if (SameTextAscii(entry, name) && (!best || entry < *best)) best = entry;
  }
  if (!best) return std::nullopt;
  return base / *best;
}

std::filesystem::path derivedCompanion(const std::filesystem::path& tableFile, std::string_view extension) {
  std::string stem = tableFile.stem().string();
  std::string ext(extension);
  const std::string tableExt = tableFile.extension().string();
  // The first letter after the dot decides: ".db" turns ".PX" into ".px", while ".DB", ".Db" or no
  // extension gives ".PX".
  bool lower = tableExt.size() > 1 && tableExt[1] >= 'a' && tableExt[1] <= 'z';
  for (char& c : ext) {
    if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!lower) c = UpperCaseAscii(c);
  }
  return tableFile.parent_path() / (stem + ext);
}

std::filesystem::path companionFile(const std::filesystem::path& tableFile, std::string_view extension) {
  const std::filesystem::path derived = derivedCompanion(tableFile, extension);
  if (auto found = findFileNoCase(tableFile.parent_path(), derived.filename().string())) return *found;
  return derived;
}

}  // namespace lhp::engine::paradox
