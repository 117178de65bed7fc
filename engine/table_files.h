#pragma once
// Table files of a directory database: which driver serves a file, and the
// file-level operations (create, empty, restructure) by format.
// Paradox tables end in .DB, dBASE tables in .DBF (any letter case).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table_driver.h"

namespace lhp::engine {

enum class TableFormat { Paradox, Dbase };

// By extension; a name without one is a Paradox table.
TableFormat tableFormatOf(const std::filesystem::path& path);
// True when the Paradox driver is part of this build.
bool paradoxAvailable();

std::unique_ptr<TableDriver> openTableFile(const std::filesystem::path& path, bool readOnly,
                                           const std::vector<std::string>& passwords);
// keyFieldCount applies to Paradox tables (dBASE tables have no key).
// password non-empty: a Paradox table is created encrypted.
void createTableFile(const std::filesystem::path& path, const std::vector<FieldDef>& fields, int keyFieldCount,
                     const std::string& password = {});
void emptyTableFile(const std::filesystem::path& path, const std::vector<std::string>& passwords);
void restructureTableFile(const std::filesystem::path& path, const std::vector<FieldDef>& newFields,
                          const std::vector<int>& sourceIndex, const std::vector<std::string>& passwords);
// The table's field definitions without keeping it open.
std::vector<FieldDef> tableFileFields(const std::filesystem::path& path, const std::vector<std::string>& passwords);

// Finds `name` inside `dir` whatever the letter case of each path part
// ('/' and '\' both separate parts). A name without an extension also
// matches name.DB and then name.DBF. Absolute names are resolved from the
// root. Empty when there is no such file.
std::optional<std::filesystem::path> findTableFile(const std::filesystem::path& dir, std::string_view name);
// The path a new table of that name gets: an existing file of that name
// whatever its case, else the name as given (".DB" added without an
// extension).
std::filesystem::path newTableFilePath(const std::filesystem::path& dir, std::string_view name);
// Finds one entry of dir by name ignoring the case of A-Z.
std::optional<std::filesystem::path> findEntryNoCase(const std::filesystem::path& dir, std::string_view name);

}  // namespace lhp::engine
