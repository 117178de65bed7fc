#pragma once
// Case-insensitive file look-up: data directories copied from Windows mix
// letter cases (NAVRH.DB, Navrh.PX, navrh.mb).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace lhp::engine::paradox
