// Table files of a directory database: which driver serves a file, and create, empty and restructure by format.
#include "engine/table_files.h"

#include "engine/dbase_table.h"
#include "engine/engine_error.h"
#include "engine/paradox_driver.h"
#include "engine/value_util.h"

namespace lhp::engine {

namespace {

// Empty parts are dropped, so leading, doubled and trailing separators leave no trace:
// "/data//a.db" gives "data" and "a.db". Whether the name was absolute is lost here, so callers
// ask isAbsoluteName about the original name.
std::vector<std::string> splitPath(std::string_view name) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

bool isAbsoluteName(std::string_view name) { return !name.empty() && (name[0] == '/' || name[0] == '\\'); }

[[noreturn]] void noParadox(const std::filesystem::path& path) {
  throw EngineError("Paradox tables are not supported in this build", path.filename().string());
}

}  // namespace

// Any extension other than .dbf, not just .DB, is taken as Paradox.
TableFormat tableFormatOf(const std::filesystem::path& path) {
  return equalsIgnoreCase(path.extension().string(), ".dbf") ? TableFormat::Dbase : TableFormat::Paradox;
}

std::optional<std::filesystem::path> findEntryNoCase(const std::filesystem::path& dir, std::string_view name) {
  std::error_code ec;
  std::filesystem::path exact = dir / std::string(name);
  // The exact spelling wins over other letter cases and saves the directory scan.
  if (std::filesystem::exists(exact, ec)) return exact;
  std::optional<std::filesystem::path> best;
  // An empty dir means the current directory, which the iterator needs spelled as ".". The result
  // is still built from dir, so it gets no "./" prefix.
  std::filesystem::directory_iterator it(dir.empty() ? std::filesystem::path(".") : dir, ec);
  // A directory that can't be opened counts as having no such entry.
  if (ec) return std::nullopt;
  for (const auto& e : it) {
    std::string fn = e.path().filename().string();
    if (equalsIgnoreCase(fn, name)) {
      // Directory order is unspecified, so among several matches the smallest name in byte order
      // is taken, to give the same answer each time: "ORDERS.DB" beats "Orders.db" because 'R'
      // sorts before 'r'.
      if (!best || fn < best->filename().string()) best = dir / fn;
    }
  }
  return best;
}

std::optional<std::filesystem::path> findTableFile(const std::filesystem::path& dir, std::string_view name) {
  std::vector<std::string> parts = splitPath(name);
  if (parts.empty()) return std::nullopt;
  std::filesystem::path cur = isAbsoluteName(name) ? std::filesystem::path("/") : dir;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      // The step up is left in the path for the file system to resolve, not folded away as text,
      // which could differ where cur is a symbolic link.
      cur = cur / "..";
      continue;
    }
    auto e = findEntryNoCase(cur, parts[i]);
    if (!e) return std::nullopt;
    cur = *e;
  }
  const std::string& last = parts.back();
  std::error_code ec;
  // Only a regular file ends the search, so a directory named "orders" does not hide orders.DB.
  if (auto e = findEntryNoCase(cur, last); e && std::filesystem::is_regular_file(*e, ec)) return e;
  // "orders" goes on to orders.DB and then orders.DBF, while "orders.txt" stops here.
  if (std::filesystem::path(last).extension().empty()) {
    if (auto e = findEntryNoCase(cur, last + ".DB"); e && std::filesystem::is_regular_file(*e, ec)) return e;
    if (auto e = findEntryNoCase(cur, last + ".DBF"); e && std::filesystem::is_regular_file(*e, ec)) return e;
  }
  return std::nullopt;
}

std::filesystem::path newTableFilePath(const std::filesystem::path& dir, std::string_view name) {
  // A bare "orders" yields an existing ORDERS.DBF, and the format then follows that extension
  // rather than the .DB default.
  if (auto e = findTableFile(dir, name)) return *e;
  std::vector<std::string> parts = splitPath(name);
  if (parts.empty()) throw EngineError("No table name given");
  std::filesystem::path cur = isAbsoluteName(name) ? std::filesystem::path("/") : dir;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto e = findEntryNoCase(cur, parts[i]);
    // A directory that isn't found is kept as typed; nothing is created on disk here.
    cur = e ? *e : cur / parts[i];
  }
  std::string last = parts.back();
  if (std::filesystem::path(last).extension().empty()) last += ".DB";
  return cur / last;
}

bool paradoxAvailable() { return paradoxDriverAvailable(); }

std::unique_ptr<TableDriver> openTableFile(const std::filesystem::path& path, bool readOnly,
                                           const std::vector<std::string>& passwords) {
  if (tableFormatOf(path) == TableFormat::Dbase) return DbaseTable::open(path, readOnly);
  if (!paradoxDriverAvailable()) noParadox(path);
  return openParadoxDriver(path, readOnly, passwords);
}

void createTableFile(const std::filesystem::path& path, const std::vector<FieldDef>& fields, int keyFieldCount,
                     const std::string& password) {
  if (fields.empty()) throw EngineError("A table needs at least one field", path.filename().string());
  // Names differing only in the case of letters clash, as "Name" and "NAME" do. The check precedes
  // both formats' create calls, so a refused definition leaves the path untouched.
  for (std::size_t i = 0; i < fields.size(); ++i)
    for (std::size_t j = i + 1; j < fields.size(); ++j)
      if (equalsIgnoreCase(fields[i].name, fields[j].name))
        throw EngineError("Duplicate field name " + fields[j].name, path.filename().string());
  if (tableFormatOf(path) == TableFormat::Dbase) {
    DbaseTable::create(path, fields);
    return;
  }
  if (!paradoxDriverAvailable()) noParadox(path);
  createParadoxFile(path, fields, keyFieldCount, password);
}

void emptyTableFile(const std::filesystem::path& path, const std::vector<std::string>& passwords) {
  if (tableFormatOf(path) == TableFormat::Dbase) {
    DbaseTable::empty(path);
    return;
  }
  if (!paradoxDriverAvailable()) noParadox(path);
  emptyParadoxFile(path, passwords);
}

void restructureTableFile(const std::filesystem::path& path, const std::vector<FieldDef>& newFields,
                          const std::vector<int>& sourceIndex, const std::vector<std::string>& passwords) {
  if (newFields.empty()) throw EngineError("A table needs at least one field", path.filename().string());
  if (tableFormatOf(path) == TableFormat::Dbase) {
    DbaseTable::restructure(path, newFields, sourceIndex);
    return;
  }
  if (!paradoxDriverAvailable()) noParadox(path);
  restructureParadoxFile(path, newFields, sourceIndex, passwords);
}

std::vector<FieldDef> tableFileFields(const std::filesystem::path& path, const std::vector<std::string>& passwords) {
  // fields() returns a reference into the temporary driver, which lives until the end of this
  // statement. Returning by value copies the definitions before the driver is destroyed; a
  // returned reference would dangle.
  return openTableFile(path, true, passwords)->fields();
}

}  // namespace lhp::engine
