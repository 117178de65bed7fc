// Reading the text description of a sample table and writing it as a Paradox table.
#include "tools/sample_tables.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <stdexcept>

#include "base/assert.h"
#include "engine/dbase_table.h"
#include "engine/paradox/paradox_table.h"

namespace lhp::samples {

namespace fs = std::filesystem;
using engine::FieldDef;
using engine::FieldType;
using engine::Value;

namespace {

// Parses a line-based table description into a TableText and writes that structure out through the
// engine. ReadTableText skips blank and '#' lines, handles '@' directives, takes the first
// remaining line as the columns and turns each later one into a row. parseField must therefore
// have filled the fields before parseValue can convert cells by column type. The parsing helpers
// throw plain messages, and ReadTableText adds the file and line number. The writers take rows as
// they stand, so rows and fields must keep the same length and order.
std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Splits at each '|' outside quotes, so n such bars give n + 1 cells and an empty line gives one
// empty cell. Example: 1|"a|b"| gives the three cells 1, "a|b" and an empty one.
std::vector<std::string> splitCells(const std::string& line) {
  std::vector<std::string> out;
  std::string cell;
  bool quoted = false;
  for (char c : line) {
    // The quote character only flips the state and is still appended below. parseValue needs it to
    // tell a quoted empty text from an empty cell.
    if (c == '"') quoted = !quoted;
    if (c == '|' && !quoted) {
      out.push_back(cell);
      cell.clear();
    } else {
      cell += c;
    }
  }
  out.push_back(cell);
  return out;
}

// The four-iterator std::equal yields false for different lengths. The casts are needed because
// std::toupper is undefined for negative char values, which bytes above 127 can be.
bool sameName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y)); });
}

// Reads one column as name, colon, type letter and optional width: "KOD:A10" gives the name KOD,
// Alpha and size 10.
FieldDef parseField(const std::string& cell) {
  std::string c = trim(cell);
  // The last colon is the separator, so a name may itself contain one: "a:b:N" is the Number
  // column "a:b".
  std::size_t colon = c.rfind(':');
  if (colon == std::string::npos || colon == 0) throw std::runtime_error("column without a type: " + c);
  FieldDef f;
  f.name = c.substr(0, colon);
  std::string type = c.substr(colon + 1);
  int size = 0;
  if (type.size() > 1) {
    auto r = std::from_chars(type.data() + 1, type.data() + type.size(), size);
    // from_chars succeeds on a leading number and stops at the rest, so the end pointer must be
    // checked too; otherwise "A10x" would pass as width 10.
    if (r.ec != std::errc() || r.ptr != type.data() + type.size()) throw std::runtime_error("bad column type: " + c);
  }
  // An empty type, as in "KOD:", becomes '?' and so ends in the default case instead of reading a
  // character that is not there.
  switch (type.empty() ? '?' : type[0]) {
    case 'A': f.type = FieldType::Alpha; break;
    case 'S': f.type = FieldType::Short; break;
    case 'I': f.type = FieldType::Long; break;
    case 'N': f.type = FieldType::Number; break;
    case '$': f.type = FieldType::Currency; break;
    case 'D': f.type = FieldType::Date; break;
    case 'L': f.type = FieldType::Logical; break;
    case 'M': f.type = FieldType::Memo; break;
    default: throw std::runtime_error("unknown column type: " + c);
  }
  if ((f.type == FieldType::Alpha || f.type == FieldType::Memo) && size <= 0) throw std::runtime_error("text column without a width: " + c);
  f.size = size;
  return f;
}

// Converts a cell by its column's type. An unquoted empty cell becomes an empty Value for any
// type, while "" in a text column is a text of length zero. Blanks inside the quotes survive,
// since trimming happens before the quotes are removed.
Value parseValue(const std::string& raw, const FieldDef& f) {
  std::string s = trim(raw);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  else if (s.empty()) return Value{};
  switch (f.type) {
    case FieldType::Alpha:
    case FieldType::Memo: return Value{s};
    case FieldType::Short:
    case FieldType::Long: {
      std::int64_t v = 0;
      auto r = std::from_chars(s.data(), s.data() + s.size(), v);
      // The whole cell has to be consumed: "12.5" stops at the point and is rejected. A leading
      // plus is rejected too, as from_chars does not accept one.
      if (r.ec != std::errc() || r.ptr != s.data() + s.size()) throw std::runtime_error("not an integer: " + s);
      return Value{v};
    }
    case FieldType::Number:
    case FieldType::Currency: {
      double v = 0;
      auto r = std::from_chars(s.data(), s.data() + s.size(), v);
      if (r.ec != std::errc() || r.ptr != s.data() + s.size()) throw std::runtime_error("not a number: " + s);
      return Value{v};
    }
    case FieldType::Date: {
      engine::Date d;
      if (std::sscanf(s.c_str(), "%d-%d-%d", &d.year, &d.month, &d.day) != 3) throw std::runtime_error("not a date: " + s);
      return Value{d};
    }
    // Exactly these three spellings give true; other text gives false. An unquoted empty cell
    // never gets here.
    case FieldType::Logical: return Value{s == "T" || s == "1" || s == "ANO"};
    // parseField produces none of these types, so only a FieldDef built elsewhere can reach this
    // throw.
    case FieldType::Time:
    case FieldType::Timestamp:
    case FieldType::AutoInc:
    case FieldType::Bcd:
    case FieldType::Bytes:
    case FieldType::FormattedMemo:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::Ole: throw std::runtime_error("unsupported type");
  }
  LHP_UNREACHABLE("every enumerator is answered above");
}

}  // namespace

TableText ReadTableText(const fs::path& file) {
  // Binary mode can leave a carriage return at the end of each line; trim removes it, both here
  // and in the cell parsers.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  TableText t;
  // The default name comes from the description's own: "etaz.tab" gives "etaz.DB". A @file
  // directive replaces all of it, extension included.
  t.fileName = file.stem().string() + ".DB";
  std::string line;
  int lineNo = 0;
  bool haveHeader = false;
  try {
    while (std::getline(in, line)) {
      // Counted before anything is skipped, so the number in an error matches the line in the file
      // even after comments and blanks.
      ++lineNo;
      std::string s = trim(line);
      if (s.empty() || s[0] == '#') continue;
      if (s[0] == '@') {
        std::size_t sp = s.find(' ');
        // For "@key 2" the blank is at 4, so 3 characters from position 1 give "key". With no
        // blank, the rest of the line is the word and the argument is empty.
        std::string word = s.substr(1, sp == std::string::npos ? std::string::npos : sp - 1);
        std::string arg = sp == std::string::npos ? "" : trim(s.substr(sp + 1));
        if (word == "file") t.fileName = arg;
        else if (word == "key") t.keyFieldCount = std::stoi(arg);
        else if (word == "index") t.indexes.push_back(arg);
        else throw std::runtime_error("unknown directive @" + word);
        continue;
      }
      std::vector<std::string> cells = splitCells(line);
      if (!haveHeader) {
        for (const std::string& c : cells) t.fields.push_back(parseField(c));
        haveHeader = true;
        continue;
      }
      // Must come before the loop below, which indexes t.fields by cell position. A trailing '|'
      // counts as one more, empty, cell.
      if (cells.size() != t.fields.size())
        throw std::runtime_error(std::to_string(cells.size()) + " values for " + std::to_string(t.fields.size()) + " columns");
      std::vector<Value> row;
      for (std::size_t i = 0; i < cells.size(); ++i) row.push_back(parseValue(cells[i], t.fields[i]));
      t.rows.push_back(std::move(row));
    }
  } catch (const std::exception& e) {
    // Catching std::exception also covers what std::stoi throws for a bad @key, so callers get a
    // runtime_error with a position in that case too.
    throw std::runtime_error(file.string() + ":" + std::to_string(lineNo) + ": " + e.what());
  }
  if (!haveHeader) throw std::runtime_error(file.string() + ": no column line");
  return t;
}

std::vector<TableText> ReadTableDirectory(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".tab") files.push_back(e.path());
  }
  // directory_iterator promises no order; sorting makes the result repeatable.
  std::sort(files.begin(), files.end());
  std::vector<TableText> out;
  for (const fs::path& f : files) out.push_back(ReadTableText(f));
  return out;
}

int FieldIndex(const TableText& t, const std::string& name) {
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    if (sameName(t.fields[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// Removes the same position from the fields and from each row, keeping them aligned. keyFieldCount
// and indexes stay unchanged, so callers dropping a key or indexed column must adjust them.
void DropField(TableText& t, const std::string& name) {
  int i = FieldIndex(t, name);
  if (i < 0) return;
  t.fields.erase(t.fields.begin() + i);
  for (auto& row : t.rows) row.erase(row.begin() + i);
}

// Creates the file, reopens it for writing, inserts and syncs the rows, and only then builds the
// indexes by path, after the table variable has left its block.
void WriteParadoxTable(const fs::path& dir, const TableText& t, const std::string& password) {
  fs::path path = dir / t.fileName;
  engine::paradox::CreateOptions options;
  options.keyFieldCount = t.keyFieldCount;
  options.codePage = 1250;
  options.password = password;
  engine::paradox::ParadoxTable::create(path, t.fields, options);
  std::vector<std::string> passwords;
  if (!password.empty()) passwords.push_back(password);
  {
    auto table = engine::paradox::ParadoxTable::open(path, engine::paradox::OpenMode::ReadWrite, passwords);
    for (const auto& row : t.rows) table->insert(row);
    table->sync();
  }
  // Past this return the password is empty, so createIndex below receives an empty password list.
  if (!password.empty() || t.keyFieldCount == 0) return;  // indexes need a keyed, open table
  for (const std::string& index : t.indexes) {
    std::vector<int> fields;
    std::size_t start = 0;
    // The <= lets a trailing ';' produce one last empty name, which then fails the field look-up
    // instead of being dropped silently.
    while (start <= index.size()) {
      std::size_t semi = index.find(';', start);
      std::string name = index.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      int f = FieldIndex(t, name);
      if (f < 0) throw std::runtime_error(t.fileName + ": index field " + name + " missing");
      fields.push_back(f);
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    // The full text goes along with the field numbers: with columns ID, A, B the text "B;ID"
    // passes the numbers 2 and 0.
    engine::paradox::ParadoxTable::createIndex(path, index, fields, passwords);
  }
}

// Follows the same order as the Paradox writer: create from the fields, open, insert, then one
// sync after the last row.
void WriteDbaseTable(const fs::path& dir, const TableText& t) {
  fs::path path = dir / t.fileName;
  engine::DbaseTable::create(path, t.fields);
  auto table = engine::DbaseTable::open(path, false);
  for (const auto& row : t.rows) table->insert(row);
  table->sync();
}

}  // namespace lhp::samples
