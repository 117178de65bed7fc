#pragma once
// Case-insensitive file look-up: data directories copied from Windows mix
// letter cases (NAVRH.DB, Navrh.PX, navrh.mb).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lhp::engine::paradox {

// The entry of dir whose name equals name ignoring the case of A-Z (other
// bytes compare exactly). An exact match wins over others; among several
// case variants the first in byte order of their names. Empty when dir holds
// none or cannot be read.
std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& dir, std::string_view name);

// The companion of a table file with another extension (".PX", ".MB"): the
// existing file whatever its case, else the name it should get, its
// extension in the case of the table file's extension.
std::filesystem::path companionFile(const std::filesystem::path& tableFile, std::string_view extension);
// The name a new companion gets, without looking at the directory.
std::filesystem::path derivedCompanion(const std::filesystem::path& tableFile, std::string_view extension);

// The names of the entries of dir (empty when it cannot be read).
std::vector<std::string> directoryNames(const std::filesystem::path& dir);

// Opening a table looks for several of its files by listing their
// directory (a companion whose name differs in case or is missing, the
// secondary indexes). While one of these lives, this thread's listings of
// its directory are one, taken when first needed. It lives for one open:
// a file that another program adds or renames is found by the next open,
// and a name that exists as given is always found without the listing.
class DirectoryListing {
 public:
  explicit DirectoryListing(const std::filesystem::path& dir);
  ~DirectoryListing();
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;
  // Files of the directory were renamed or removed meanwhile (a recovery):
  // the next search lists it again.
  static void forget();

 private:
  friend std::vector<std::string> directoryNames(const std::filesystem::path& dir);
  std::filesystem::path dir_;
  std::optional<std::vector<std::string>> names_;
  DirectoryListing* outer_;
};

}  // namespace lhp::engine::paradox
