// Finding a table's files in a directory whatever the letter case of their names.
#include "engine/paradox/find_file.h"

#include <string>
#include <system_error>

namespace lhp::engine::paradox {

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& dir, std::string_view name) {
  std::error_code ec;
  const std::filesystem::path base = dir.empty() ? std::filesystem::path(".") : dir;
  if (std::filesystem::exists(base / std::string(name), ec)) return base / std::string(name);
  std::optional<std::string> best;
  for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (equalNoCase(entry, name) && (!best || entry < *best)) best = entry;
  }
  if (!best) return std::nullopt;
  return base / *best;
}

std::filesystem::path derivedCompanion(const std::filesystem::path& tableFile, std::string_view extension) {
  std::string stem = tableFile.stem().string();
  std::string ext(extension);
  const std::string tableExt = tableFile.extension().string();
  bool lower = tableExt.size() > 1 && tableExt[1] >= 'a' && tableExt[1] <= 'z';
  for (char& c : ext) {
    if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!lower && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return tableFile.parent_path() / (stem + ext);
}

std::filesystem::path companionFile(const std::filesystem::path& tableFile, std::string_view extension) {
  const std::filesystem::path derived = derivedCompanion(tableFile, extension);
  if (auto found = findFileNoCase(tableFile.parent_path(), derived.filename().string())) return *found;
  return derived;
}

}  // namespace lhp::engine::paradox
