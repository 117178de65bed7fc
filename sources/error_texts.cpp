// The Czech texts of the database engine's and the file system's failures.
#include "sources/error_texts.h"

#include <algorithm>
#include <cctype>

#include "engine/engine_error.h"

namespace lhp::sources {

namespace fs = std::filesystem;

namespace {

bool containsNoCase(std::string_view text, std::string_view mark) {
  // Compares byte by byte. The cast to unsigned char is needed because tolower is undefined for
  // negative values, which the bytes of accented letters can be.
  auto it = std::search(text.begin(), text.end(), mark.begin(), mark.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it != text.end();
}

// Continues behind the inserted value, so a value that itself contains the key is not replaced
// again and the loop ends.
std::string replaceAll(std::string text, std::string_view key, const std::string& value) {
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
  return text;
}

// Messages of the program itself are Czech already: they hold a letter
// with a diacritic mark, which no engine or system message does.
bool isCzech(std::string_view text) {
  // Each mark is a whole UTF-8 sequence, so the search is for strings, not single characters. One
  // hit is enough.
  for (std::string_view mark : {"á", "č", "ď", "é", "ě", "í", "ň", "ó", "ř", "š", "ť", "ú", "ů", "ý", "ž"})
    if (text.find(mark) != std::string_view::npos) return true;
  return false;
}

}  // namespace

const std::vector<EngineFailureText>& engineFailureTexts() {
  // Built on the first call and then shared. The order of the rows decides when a message fits
  // several kinds: "cannot create directory: Operation not permitted" is NotPermitted, as that row
  // stands before CannotCreate.
  static const std::vector<EngineFailureText> table = {
      {EngineFailure::TableMissing, {"Table does not exist"}, "Tabulka {table} v adresáři {dir} chybí."},
      {EngineFailure::Damaged,
       {"damaged table", "Cannot read the table header", "table header too large"},
       "Tabulka {table} v adresáři {dir} je poškozená; opravte ji nebo ji obnovte ze zálohy."},
      {EngineFailure::Password,
       {"password"},
       "Tabulka {table} v adresáři {dir} je chráněna heslem a heslo chybí nebo nesouhlasí."},
      {EngineFailure::ChangedByOther,
       {"changed by another", "being changed by another"},
       "Tabulku {table} v adresáři {dir} mezitím změnil jiný program; načtěte data znovu."},
      {EngineFailure::Busy,
       {"Table is busy", "in use", "locked"},
       "Tabulku {table} v adresáři {dir} právě používá jiný program; zkuste to znovu, až ji uvolní."},
      {EngineFailure::ReadOnly,
       {"read only", "read-only"},
       "Do tabulky {table} v adresáři {dir} nelze zapisovat (je jen pro čtení)."},
      {EngineFailure::NotPermitted,
       {"Operation not permitted", "Permission denied"},
       "K adresáři {dir} nemá program přístup (chybí oprávnění); zkontrolujte práva k adresáři."},
      {EngineFailure::DirectoryMissing,
       {"No such file or directory", "Directory does not exist", "Not a directory"},
       "Adresář {dir} neexistuje; zkontrolujte cestu k datům."},
      {EngineFailure::KeyViolation, {"key violation"}, "V tabulce {table} v adresáři {dir} už je záznam se stejným klíčem."},
      {EngineFailure::CannotCreate,
       {"Cannot create", "cannot create", "cannot rename: Is a directory"},
       "Tabulku {table} nelze vytvořit v adresáři {dir}; zkontrolujte, že adresář existuje a lze do něj zapisovat."},
      {EngineFailure::Other, {}, "Chyba při práci s tabulkou {table} v adresáři {dir}."},
  };
  return table;
}

// Goes through the rows from the top and returns at the first mark found. Other has no marks, so
// it is reached only by the return after the loop.
EngineFailure classifyEngineFailure(std::string_view message) {
  for (const EngineFailureText& t : engineFailureTexts())
    for (std::string_view mark : t.marks)
      if (containsNoCase(message, mark)) return t.kind;
  return EngineFailure::Other;
}

std::string CzechErrorText(const std::exception& e, const fs::path& directory) {
  std::string detail = e.what();
  // Must come before any classification, or a finished message would be wrapped in a second text.
  if (isCzech(detail)) return detail;
  std::string table;
  fs::path dir = directory;
  if (const auto* engineError = dynamic_cast<const engine::EngineError*>(&e)) {
    // The engine's table name may carry a path. "/plan/PS.DB" gives the table PS.DB and, if the
    // caller named no directory, the directory /plan.
    table = fs::path(engineError->table()).filename().string();
    if (dir.empty() && fs::path(engineError->table()).has_parent_path()) dir = fs::path(engineError->table()).parent_path();
  } else if (const auto* fsError = dynamic_cast<const fs::filesystem_error*>(&e)) {
    const fs::path& p = fsError->path1();
    std::error_code ec;
    if (dir.empty() && !p.empty()) {
      // A missing path cannot be asked whether it is a directory, so its extension decides:
      // "/plan/DATA/PS.DB" gives /plan/DATA, while "/plan/DATA" is taken as the directory itself.
      if (classifyEngineFailure(detail) == EngineFailure::DirectoryMissing) {
        // The directory of the file looked for, or the directory itself.
        dir = p.has_extension() ? p.parent_path() : p;
      } else {
        // The overload with an error code does not throw, so a path that cannot be examined counts
        // as no directory and its parent is used.
        dir = fs::is_directory(p, ec) ? p : p.parent_path();
      }
    }
    // A directory is never shown as the table. This is done even when the caller gave the
    // directory.
    if (!fs::is_directory(p, ec)) table = p.filename().string();
  }
  const EngineFailure kind = classifyEngineFailure(detail);
  std::string text;
  for (const EngineFailureText& t : engineFailureTexts())
    if (t.kind == kind) text = std::string(t.text);
  // The question mark keeps the sentence whole when no table is known.
  text = replaceAll(text, "{table}", table.empty() ? std::string("?") : table);
  text = replaceAll(text, "{dir}", "\"" + (dir.empty() ? std::string(".") : dir.string()) + "\"");
  // Drops the placeholder from texts that begin this way, giving "Tabulka v adresáři ..."; other
  // wordings keep the question mark.
  if (table.empty()) text = replaceAll(text, "Tabulka ? v adresáři", "Tabulka v adresáři");
  return text + "\n" + detail;
}

}  // namespace lhp::sources
