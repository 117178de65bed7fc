// Local SQL's own reading of statement text: the tables a statement names, ALTER TABLE as a restructure.
#include "engine/local_sql_parse.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/engine_error.h"
#include "engine/local_sql.h"
#include "engine/session.h"
#include "engine/table_files.h"
#include "engine/value_util.h"

namespace lhp::engine {

namespace {

// ---------------------------------------------------------------------------
// Finding the tables a statement names.

bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 0x80; }
// Bytes from 0x80 up count as letters through isIdentStart, so accented names stay in one piece.
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '#'; }
// Decides whether a table name can stand in the SQL unchanged: P0110 can, while P0110.DBF has a
// dot and needs a substitute.
bool isPlainName(const std::string& s) {
  if (s.empty() || !isIdentStart(s[0])) return false;
  return std::all_of(s.begin(), s.end(), isIdentChar);
}

struct TableRef {
  std::string name;  // as written (quotes removed)
};

}  // namespace

namespace local_sql {

// Rewrites the statement so that every table reference is a plain SQLite
// name, collecting the references.
std::string rewriteTables(const std::string& sql, std::vector<std::pair<std::string, std::string>>& refs) {
  // After one of these words a comma no longer separates tables, as in FROM a, b WHERE x IN (1,
  // 2).
  static const std::set<std::string> endFrom = {"WHERE", "GROUP",  "ORDER", "HAVING", "LIMIT", "UNION", "EXCEPT",
                                                "INTERSECT", "ON", "USING", "SET", "VALUES", "SELECT", "WINDOW"};
  std::string out;
  std::size_t i = 0, n = sql.size();
  // expectTable means the next token is a table name; inFrom means a comma will bring another one.
  bool expectTable = false, inFrom = false;
  // The names of a WITH clause's queries are no table files.
  std::vector<std::string> cteNames;
  bool expectCte = false;
  // withDepth is the parenthesis depth at which a WITH list is being read, or -1 outside one.
  int depth = 0, withDepth = -1;
  // Returns the name to write into the statement. A query name from WITH stays as it is, and a
  // table named twice, in whatever case, gets one entry in refs and one SQLite name.
  auto addRef = [&](const std::string& name) {
    for (const auto& c : cteNames)
      if (equalsIgnoreCase(c, name)) return name;
    for (const auto& r : refs)
      if (equalsIgnoreCase(r.first, name)) return r.second;
    // The number follows the position in refs: with P0110 first and a path second, the path
    // becomes lhp_t2.
    std::string sqlName = isPlainName(name) ? name : "lhp_t" + std::to_string(refs.size() + 1);
    // The name as written comes first and the SQLite name second; the lookup above depends on this
    // order.
    refs.emplace_back(name, sqlName);
    return sqlName;
  };
  while (i < n) {
    char c = sql[i];
    // Blanks and comments leave the flags alone, so a table name may follow FROM after a line
    // break or a comment.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      out += c;
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') out += sql[i++];
      continue;
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      std::size_t end = sql.find("*/", i + 2);
      // An unclosed comment takes the rest of the text.
      end = end == std::string::npos ? n : end + 2;
      out.append(sql, i, end - i);
      i = end;
      continue;
    }
    if (expectCte) {
      expectCte = false;
      std::string name;
      if (c == '"' || c == '[') {
        char close = c == '[' ? ']' : c;
        ++i;
        while (i < n && sql[i] != close) name += sql[i++];
        if (i < n) ++i;
        cteNames.push_back(name);
        out += quoteIdent(name);
        continue;
      }
      if (isIdentStart(c)) {
        // Reads ahead with j and leaves i in place, so the word branch further down copies the
        // name to the output.
        std::size_t j = i;
        while (j < n && isIdentChar(sql[j])) name += sql[j++];
        if (equalsIgnoreCase(name, "RECURSIVE")) {
          // RECURSIVE is a keyword here, so the query name is still to come: in WITH RECURSIVE q
          // the name is q.
          expectCte = true;
          out += name;
          i = j;
          continue;
        }
        cteNames.push_back(name);
      }
    }
    if (expectTable) {
      expectTable = false;
      if (c == '(') {
        // A subquery starts here; its own FROM sets inFrom again. The depth is counted now because
        // this branch skips the counting at the end of the loop.
        inFrom = false;
        ++depth;
        out += c;
        ++i;
        continue;
      }
      std::string name;
      // The quotes are taken off before addRef, so "P0110" and P0110 are the same reference. An
      // unquoted name runs to a blank, comma, parenthesis or semicolon and so keeps its dots and
      // slashes.
      if (c == '"' || c == '\'' || c == '[') {
        char close = c == '[' ? ']' : c;
        ++i;
        while (i < n && sql[i] != close) name += sql[i++];
        if (i < n) ++i;
      } else {
        while (i < n && sql[i] != '\0' && !std::strchr(" \t\r\n,();", sql[i])) name += sql[i++];
      }
      out += quoteIdent(addRef(name));
      continue;
    }
    if (c == '\'' || c == '"') {
      out += sql[i++];
      while (i < n) {
        out += sql[i];
        if (sql[i] == c) {
          // A doubled quote is part of the text: 'a''b' is copied as one literal, and a FROM
          // inside it is not seen as a keyword.
          if (i + 1 < n && sql[i + 1] == c) {
            out += sql[++i];
            ++i;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      continue;
    }
    // Copied as one piece, so a parameter called :from does not start a table list.
    if (c == ':' && i + 1 < n && isIdentStart(sql[i + 1])) {
      out += sql[i++];
      while (i < n && isIdentChar(sql[i])) out += sql[i++];
      continue;
    }
    if (isIdentStart(c)) {
      std::string w;
      while (i < n && isIdentChar(sql[i])) w += sql[i++];
      std::string up = toUpperAscii(w);
      if (up == "WITH") {
        expectCte = true;
        withDepth = depth;
      } else if (withDepth == depth && (up == "SELECT" || up == "INSERT" || up == "UPDATE" || up == "DELETE" ||
                                        up == "VALUES" || up == "REPLACE")) {
        // The main statement begins, so the WITH list is over. In WITH q AS (SELECT ...) SELECT
        // ... the inner SELECT stands one level deeper and does not end it.
        withDepth = -1;
      }
      if (up == "FROM" || up == "JOIN") {
        expectTable = true;
        inFrom = true;
      } else if (up == "INTO" || up == "UPDATE") {
        expectTable = true;
        // These words name a single table, so the commas in a following SET or column list bring
        // no more tables.
        inFrom = false;
      } else if (inFrom && endFrom.count(up)) {
        inFrom = false;
      }
      out += w;
      continue;
    }
    if (c == ',' && inFrom) expectTable = true;
    // Another query of the WITH list follows. A comma in q(a, b) is one level deeper and does not
    // count.
    if (c == ',' && depth == withDepth) expectCte = true;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ')' || c == ';') inFrom = false;
    out += c;
    ++i;
  }
  return out;
}

}  // namespace local_sql

namespace {


// ---------------------------------------------------------------------------
// ALTER TABLE.

struct AlterAction {
  bool add = true;
  std::string column;
  // Filled for ADD only; a DROP needs just the column name.
  FieldDef def;
};

// Splits the text at blanks, with each comma, parenthesis and semicolon as a word of its own.
// CHAR(10) gives CHAR, (, 10 and ). Quoted words lose their quotes and may hold blanks, so callers
// cannot tell them from plain ones.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c == ',' || c == '(' || c == ')' || c == ';') {
      w.emplace_back(1, c);
      ++i;
      continue;
    }
    std::string t;
    if (c == '"') {
      ++i;
      while (i < s.size() && s[i] != '"') t += s[i++];
      if (i < s.size()) ++i;
      w.push_back(t);
      continue;
    }
    // (strchr finds the terminator too: a NUL is no delimiter)
    while (i < s.size() && (s[i] == '\0' || !std::strchr(" \t\r\n,();", s[i]))) t += s[i++];
    w.push_back(t);
  }
  return w;
}

// Being noreturn, it lets the callers use w[i] right after a failed bounds check has been
// reported.
[[noreturn]] void syntax(const std::string& what) { throw EngineError("Invalid ALTER TABLE statement: " + what); }

// Takes the type that starts at w[i] and leaves i behind it, where parseAlter expects a comma or
// the end.
FieldDef parseType(const std::string& column, const std::vector<std::string>& w, std::size_t& i) {
  if (i >= w.size()) syntax("type of " + column + " missing");
  std::string t = toUpperAscii(w[i++]);
  std::vector<int> args;
  if (i < w.size() && w[i] == "(") {
    ++i;
    while (i < w.size() && w[i] != ")") {
      // atoi gives 0 for a word that is no number, which the width check for CHAR then refuses.
      // Other types ignore their arguments, so NUMERIC(10,2) is the same as NUMERIC.
      if (w[i] != ",") args.push_back(std::atoi(w[i].c_str()));
      ++i;
    }
    if (i >= w.size()) syntax("unclosed parenthesis");
    ++i;
  }
  FieldDef f{column, FieldType::Alpha, 0};
  if (t == "INTEGER" || t == "INT" || t == "LONG") f.type = FieldType::Long;
  else if (t == "SMALLINT" || t == "SHORT") f.type = FieldType::Short;
  else if (t == "CHAR" || t == "VARCHAR" || t == "CHARACTER" || t == "ALPHA") {
    f.type = FieldType::Alpha;
    // CHAR without a width is one character wide.
    f.size = args.empty() ? 1 : args[0];
    if (f.size < 1 || f.size > 255) syntax("width of " + column);
  } else if (t == "FLOAT" || t == "DOUBLE" || t == "NUMERIC" || t == "DECIMAL" || t == "NUMBER" || t == "REAL")
    f.type = FieldType::Number;
  else if (t == "MONEY" || t == "CURRENCY") f.type = FieldType::Currency;
  else if (t == "DATE") f.type = FieldType::Date;
  else if (t == "TIME") f.type = FieldType::Time;
  else if (t == "TIMESTAMP") f.type = FieldType::Timestamp;
  else if (t == "BOOLEAN" || t == "LOGICAL") f.type = FieldType::Logical;
  else if (t == "AUTOINC") f.type = FieldType::AutoInc;
  else if (t == "MEMO") {
    f.type = FieldType::Memo;
    f.size = 10;
  } else
    syntax("unknown type " + t);
  // The second word of DOUBLE PRECISION must be consumed here, or parseAlter would stop at it as
  // unexpected.
  if (t == "DOUBLE" && i < w.size() && toUpperAscii(w[i]) == "PRECISION") ++i;
  return f;
}

void parseAlter(const std::string& sql, std::string& table, std::vector<AlterAction>& actions) {
  std::vector<std::string> w = words(sql);
  while (!w.empty() && w.back() == ";") w.pop_back();
  // Four words are the least that can hold ALTER, TABLE, a table and an action, so w[0] to w[2]
  // exist after this check.
  if (w.size() < 4 || toUpperAscii(w[0]) != "ALTER" || toUpperAscii(w[1]) != "TABLE") syntax("ALTER TABLE expected");
  table = w[2];
  std::size_t i = 3;
  while (true) {
    if (i >= w.size()) syntax("action expected");
    std::string verb = toUpperAscii(w[i++]);
    AlterAction a;
    if (verb == "ADD") a.add = true;
    else if (verb == "DROP") a.add = false;
    else syntax("ADD or DROP expected");
    // COLUMN is optional, so a column of that very name has to be written after the keyword: DROP
    // COLUMN COLUMN.
    if (i < w.size() && toUpperAscii(w[i]) == "COLUMN") ++i;
    if (i >= w.size() || w[i] == ",") syntax("column name expected");
    a.column = w[i++];
    if (a.add) a.def = parseType(a.column, w, i);
    actions.push_back(a);
    if (i >= w.size()) break;
    if (w[i] != ",") syntax("unexpected " + w[i]);
    // Another action must follow the comma; a comma at the end of the text fails at the top of the
    // loop.
    ++i;
  }
}

}  // namespace

namespace local_sql {

// Works out the new field list, then restructures once. fields and source run in parallel:
// source[i] is the old position of field i, or -1 for a new one. With A, B, C and "DROP B, ADD D
// INTEGER" the result is A, C, D with 0, 2, -1. All actions are checked before the table is
// touched, so a bad one changes nothing.
void runAlter(Session& session, Database& db, const std::string& sql) {
  std::string table;
  std::vector<AlterAction> actions;
  parseAlter(sql, table, actions);
  std::vector<FieldDef> fields;
  try {
    fields = db.tableFields(table);
  } catch (const EngineError& e) {
    // Thrown again so that the error carries the table's name.
    throw EngineError(e.message(), table);
  }
  int keyCount = 0;
  {
    auto path = db.tablePath(table);
    keyCount = openTableFile(path, true, session.passwords())->keyFieldCount();
  }
  std::vector<int> source;
  for (std::size_t i = 0; i < fields.size(); ++i) source.push_back(static_cast<int>(i));
  for (const AlterAction& a : actions) {
    // Searches the list as changed so far, so DROP B, ADD B INTEGER gives a new B that takes
    // nothing from the old one.
    auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldDef& f) { return equalsIgnoreCase(f.name, a.column); });
    if (a.add) {
      if (it != fields.end()) throw EngineError("Field " + a.column + " already exists", table);
      fields.push_back(a.def);
      source.push_back(-1);
    } else {
      if (it == fields.end()) throw EngineError("Field '" + a.column + "' not found", table);
      std::size_t k = static_cast<std::size_t>(it - fields.begin());
      // Key fields are the first keyCount ones. As none of them can be dropped and additions go to
      // the end, their positions hold through all actions.
      if (static_cast<int>(k) < keyCount) throw EngineError("Cannot drop the key field " + a.column, table);
      fields.erase(it);
      // Must go together with the field, at the same position, or later columns would take their
      // values from the wrong source.
      source.erase(source.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }
  if (fields.empty()) throw EngineError("Cannot drop every field", table);
  db.restructureTable(table, fields, source);
}

// True when the text holds nothing but blanks, comments and semicolons.
std::string statementVerb(std::string_view sql) {
  std::size_t b = sql.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  sql.remove_prefix(b);
  // Stopping at "(" too makes SELECT(1) yield SELECT. Without any delimiter the whole rest is the
  // verb.
  return toUpperAscii(sql.substr(0, sql.find_first_of(" \t\r\n(")));
}

// Judges by the leading word alone; openStreamedRows streams only what passes here, since such a
// statement may be run a second time.
bool isQueryStatement(std::string_view sql) {
  const std::string verb = statementVerb(sql);
  return verb == "SELECT" || verb == "WITH";
}

bool onlyBlanksAndComments(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';') {
      ++i;
    } else if (s.substr(i, 2) == "--") {
      // Leaves i on the line break, which the next round skips as a blank.
      i = s.find('\n', i);
      if (i == std::string_view::npos) return true;
    } else if (s.substr(i, 2) == "/*") {
      i = s.find("*/", i + 2);
      if (i == std::string_view::npos) return true;
      i += 2;
    } else {
      // Anything else, a NUL included, is real text: ";;x" ends here, while "; -- the first"
      // passes.
      return false;
    }
  }
  return true;
}

}  // namespace local_sql

bool isAlterTable(const std::string& sql) {
  // Only the first 64 bytes are split, so a long statement costs no more than a short one; both
  // words must lie within them.
  std::vector<std::string> w = words(sql.substr(0, 64));
  return w.size() >= 2 && toUpperAscii(w[0]) == "ALTER" && toUpperAscii(w[1]) == "TABLE";
}

}  // namespace lhp::engine
