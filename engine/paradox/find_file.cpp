// Finding a table's files in a directory whatever the letter case of their names.
#include "engine/paradox/find_file.h"

#include <string>
#include <system_error>

#include "base/codepage.h"

namespace lhp::engine::paradox {

std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& dir, std::string_view name) {
  std::error_code ec;
  const std::filesystem::path base = dir.empty() ? std::filesystem::path(".") : dir;
  if (std::filesystem::exists(base / std::string(name), ec)) return base / std::string(name);
  std::optional<std::string> best;
  for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (SameTextAscii(entry, name) && (!best || entry < *best)) best = entry;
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
