// Server databases through SOCI: connections, transactions, bound statements; secrets kept out of errors.
#include "engine/server_connection.h"

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
#ifdef LHP_ENGINE_SOCI_POSTGRESQL
#include <soci/postgresql/soci-postgresql.h>
#endif
#ifdef LHP_ENGINE_SOCI_ODBC
// soci-odbc.h needs the unixODBC headers; the factory is all we use of it.
namespace soci {
// Passes SQL to a server through one SOCI session and turns fetched rows into memory tables. A
// statement's text is scanned for placeholders, their values are copied into storage that SOCI
// binds by reference, and the text is then prepared with the colons in its comments blanked.
// Single statements, batches and prepared queries share this path, and each first calls
// beginImplicit(), which opens a transaction when autocommit is off. Two flags record whether a
// transaction is open and whether it was implicit; commit, rollback and the destructor rely on
// them. Backend errors leave through fail(), which masks the secrets.
extern "C" backend_factory const* factory_odbc();
}
#endif

#include <algorithm>
#include <cmath>
#include <ctime>

#include "engine/engine_error.h"
#include "engine/value_util.h"

namespace lhp::engine {

namespace {

// Backend names match in any letter case. A backend that was not compiled in gives nullptr just
// like an unknown one, and the constructor turns that into an error.
const soci::backend_factory* factoryFor(const std::string& backend) {
  std::string b = toLowerAscii(backend);
  if (b == "sqlite3" || b == "sqlite") return &soci::sqlite3;
#ifdef LHP_ENGINE_SOCI_POSTGRESQL
  if (b == "postgresql" || b == "postgres" || b == "pg") return &soci::postgresql;
#endif
#ifdef LHP_ENGINE_SOCI_ODBC
  if (b == "odbc" || b == "oracle") return soci::factory_odbc();
#endif
  return nullptr;
}

// Storage of bound values: it must outlive the statement, and its
// elements must not move once bound.
struct Bindings {
  // soci::use keeps a reference to the element, so a reallocation after binding would leave it
  // dangling. Each vector reserves the full n because all values may be of one kind; n must be no
  // less than the number of values bound. Callers pass the parameter count plus the placeholder
  // occurrences, which is an upper bound.
  explicit Bindings(std::size_t n) {
    ints.reserve(n);
    dbls.reserve(n);
    strs.reserve(n);
    tms.reserve(n);
    inds.reserve(n);
    names.reserve(n);
  }
  std::vector<long long> ints;
  std::vector<double> dbls;
  std::vector<std::string> strs;
  std::vector<std::tm> tms;
  std::vector<soci::indicator> inds;
  std::vector<std::string> names;
};

// The names of the ":name" placeholders of a statement as written (outside
// quotes and comments; "::" casts are not placeholders).
std::vector<std::string> placeholderNames(const std::string& sql) {
  std::vector<std::string> names;
  auto identChar = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; };
  for (std::size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    // Skips to the closing quote. A doubled quote needs no special case: 'it''s' reads as two
    // literals side by side, and nothing between them is taken for SQL. An unclosed quote runs to
    // the end of the text.
    if (c == '\'' || c == '"') {
      for (++i; i < sql.size() && sql[i] != c; ++i) {
      }
      continue;
    }
    if (sql.compare(i, 2, "--") == 0) {
      i = sql.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (sql.compare(i, 2, "/*") == 0) {
      i = sql.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
      continue;
    }
    // Steps over both colons of a cast, so in "x::int" the scan goes on at "int" and finds no name
    // there.
    if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
      ++i;
      continue;
    }
    // The look back at the previous character matters for three colons in a row: in ":::a" the
    // first two are skipped as a pair, and the third is rejected because a colon stands before it.
    if (c == ':' && i + 1 < sql.size() && identChar(sql[i + 1]) && (i == 0 || sql[i - 1] != ':')) {
      std::size_t j = i + 1;
      while (j < sql.size() && identChar(sql[j])) ++j;
      // Repeated names are kept, in text order; callers remove the duplicates. ":a + :b + :a"
      // gives a, b, a.
      names.push_back(sql.substr(i + 1, j - i - 1));
      i = j - 1;
    }
  }
  return names;
}

// The statement as the backend gets it: SOCI takes every ":name" outside
// quotes for a placeholder, inside comments too, so colons in comments
// become blanks (the comment stays, for servers that read hints from it).
std::string withoutCommentColons(std::string sql) {
  for (std::size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      for (++i; i < sql.size() && sql[i] != c; ++i) {
      }
      continue;
    }
    std::size_t end = std::string::npos;
    if (sql.compare(i, 2, "--") == 0) end = sql.find('\n', i);
    else if (sql.compare(i, 2, "/*") == 0) end = sql.find("*/", i + 2);
    else continue;
    // An unclosed comment reaches to the end of the text, which is the normal case for a "--"
    // comment on the last line.
    if (end == std::string::npos) end = sql.size();
    // Colons are overwritten in place, so the length and the positions in the text do not change.
    for (std::size_t k = i; k < end; ++k)
      if (sql[k] == ':') sql[k] = ' ';
    i = end;
  }
  return sql;
}

// Works in two steps: first it picks a value for each distinct placeholder, then it copies that
// value into b and binds the copy. Parameters the statement does not mention are ignored; a
// placeholder without a value is an error. Must run after st.alloc() and before st.prepare().
void bindParams(soci::statement& st, Bindings& b, const std::string& sql, const Params& all) {
  // Bind exactly the placeholders of the statement, each once.
  Params params;
  for (const std::string& n : placeholderNames(sql)) {
    bool done = false;
    // Placeholders are compared exactly here, while values are looked up without regard to case:
    // ":Id" and ":id" are bound as two names that take the same value.
    for (const auto& p : params) done = done || p.first == n;
    if (done) continue;
    auto it = std::find_if(all.begin(), all.end(), [&](const auto& kv) {
      std::string k = !kv.first.empty() && kv.first[0] == ':' ? kv.first.substr(1) : kv.first;
      return equalsIgnoreCase(k, n);
    });
    if (it == all.end()) throw EngineError("No value for parameter :" + n);
    params.emplace_back(n, it->second);
  }
  for (const auto& [name, v] : params) {
    b.names.push_back(name);
    const std::string& n = b.names.back();
    b.inds.push_back(soci::i_ok);
    soci::indicator& ind = b.inds.back();
    if (isNull(v)) {
      ind = soci::i_null;
      // A null still needs a variable to bind, so an empty string stands in and the indicator
      // marks it as null.
      b.strs.emplace_back();
      st.exchange(soci::use(b.strs.back(), ind, n));
    } else if (auto* i = std::get_if<std::int64_t>(&v)) {
      b.ints.push_back(*i);
      st.exchange(soci::use(b.ints.back(), ind, n));
    } else if (auto* bo = std::get_if<bool>(&v)) {
      b.ints.push_back(*bo ? 1 : 0);
      st.exchange(soci::use(b.ints.back(), ind, n));
    } else if (auto* d = std::get_if<double>(&v)) {
      b.dbls.push_back(*d);
      st.exchange(soci::use(b.dbls.back(), ind, n));
    } else if (auto* s = std::get_if<std::string>(&v)) {
      b.strs.push_back(*s);
      st.exchange(soci::use(b.strs.back(), ind, n));
    } else if (auto* dt = std::get_if<Date>(&v)) {
      // tm counts years from 1900 and months from 0: 2024-03-05 becomes 124, 2, 5. The
      // value-initialised tm leaves the time at midnight.
      std::tm t{};
      t.tm_year = dt->year - 1900;
      t.tm_mon = dt->month - 1;
      t.tm_mday = dt->day;
      b.tms.push_back(t);
      st.exchange(soci::use(b.tms.back(), ind, n));
    } else {
      const Bytes& by = std::get<Bytes>(v);
      // Bytes travel as a string of the same length, built from both iterators so that zero bytes
      // inside are kept.
      b.strs.emplace_back(by.begin(), by.end());
      st.exchange(soci::use(b.strs.back(), ind, n));
    }
  }
}

// The rows of an executed statement (its first row fetched when `got`) as
// a read-only table.
std::unique_ptr<MemoryTable> collectRows(soci::statement& st, soci::row& r, bool got, const std::string& resultName) {
  std::vector<FieldDef> fields;
  std::vector<std::vector<Value>> rows;
  // One flag per column, set once a date value with a time of day other than midnight turns up.
  std::vector<bool> timeSeen;
  bool described = false;
  // Builds the fields from the column descriptions of the row. Text columns start at width 1 and
  // are widened as values are read; the other types have size 0.
  auto describe = [&] {
    for (std::size_t i = 0; i < r.size(); ++i) {
      const soci::column_properties& p = r.get_properties(i);
      FieldDef f{p.get_name(), FieldType::Alpha, 1};
      switch (p.get_data_type()) {
        case soci::dt_double: f.type = FieldType::Number; f.size = 0; break;
        case soci::dt_integer:
        case soci::dt_long_long:
        case soci::dt_unsigned_long_long: f.type = FieldType::Long; f.size = 0; break;
        case soci::dt_date: f.type = FieldType::Date; f.size = 0; break;
        case soci::dt_blob: f.type = FieldType::Blob; f.size = 0; break;
        default: break;
      }
      fields.push_back(f);
    }
    timeSeen.assign(fields.size(), false);
    described = true;
  };
  while (got) {
    if (!described) describe();
    std::vector<Value> row(r.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
      // Must come before the typed get, which throws on a null; the cell stays as the default
      // Value.
      if (r.get_indicator(i) == soci::i_null) continue;
      switch (r.get_properties(i).get_data_type()) {
        case soci::dt_double: row[i] = r.get<double>(i); break;
        case soci::dt_integer: row[i] = static_cast<std::int64_t>(r.get<int>(i)); break;
        case soci::dt_long_long: row[i] = static_cast<std::int64_t>(r.get<long long>(i)); break;
        case soci::dt_unsigned_long_long: row[i] = static_cast<std::int64_t>(r.get<unsigned long long>(i)); break;
        case soci::dt_date: {
          std::tm t = r.get<std::tm>(i);
          if (t.tm_hour || t.tm_min || t.tm_sec) timeSeen[i] = true;
          Date d{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
          // Milliseconds counted so that day number 1 at midnight is 0. For day number 10 at
          // 06:00:00 this gives 9 * 86400000 + 21600000 = 799200000.
          std::int64_t ms = (dateToDays(d) - 1) * 86400000LL + (t.tm_hour * 3600LL + t.tm_min * 60LL + t.tm_sec) * 1000LL;
          row[i] = ms;  // decided below: Date or Timestamp
          break;
        }
        case soci::dt_blob: break;
        default: {
          std::string s = r.get<std::string>(i);
          // The width ends up as that of the longest value in bytes: "ab" and "abcd" give 4. A
          // column of nulls only keeps width 1.
          if (static_cast<int>(s.size()) > fields[i].size) fields[i].size = static_cast<int>(s.size());
          row[i] = std::move(s);
        }
      }
    }
    rows.push_back(std::move(row));
    // The fetch overwrites r, so the values must have been copied into row before it.
    got = st.fetch();
  }
  // A result without rows never entered the loop; its fields are still described here, so the
  // caller gets an empty table with columns.
  if (!described) describe();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].type != FieldType::Date) continue;
    // A column has one type for all its rows, so a single value with a time makes the whole column
    // a Timestamp and the milliseconds stay as they are.
    if (timeSeen[i]) {
      fields[i].type = FieldType::Timestamp;
      continue;
    }
    // With midnight values only, the milliseconds turn back into dates, undoing the sum above:
    // 777600000 / 86400000 + 1 is day number 10. Nulls hold no integer and are passed over.
    for (auto& row : rows)
      if (auto* ms = std::get_if<std::int64_t>(&row[i])) row[i] = daysToDate(*ms / 86400000LL + 1);
  }
  auto t = std::make_unique<MemoryTable>(resultName, fields);
  for (auto& row : rows) t->appendRaw(std::move(row));
  t->setReadOnly(true);
  return t;
}

}  // namespace

ServerConnection::ServerConnection(const std::string& backend, const std::string& connectString, std::string name,
                                   std::vector<std::string> secrets, bool autoCommit)
    : backend_(toLowerAscii(backend)), name_(std::move(name)), secrets_(std::move(secrets)), autoCommit_(autoCommit) {
  // Added before the connection attempt, since the backend may quote the connection string in its
  // error and fail() masks only what is in secrets_.
  secrets_.push_back(connectString);
  const soci::backend_factory* f = factoryFor(backend);
  if (!f) throw EngineError("Unknown database backend " + backend, name_);
  try {
    session_ = std::make_unique<soci::session>(*f, connectString);
  } catch (const std::exception& e) {
    fail(std::string("Cannot connect: ") + e.what());
  }
}

// Changes not committed are rolled back. Exceptions are swallowed because one leaving a destructor
// would end the program.
ServerConnection::~ServerConnection() {
  if (session_ && inTransaction_) {
    try {
      session_->rollback();
    } catch (...) {
    }
  }
}

std::string ServerConnection::clean(std::string message) const {
  for (const std::string& s : secrets_) {
    if (s.size() < 3) continue;
    for (std::size_t p = message.find(s); p != std::string::npos; p = message.find(s, p)) {
      message.replace(p, s.size(), "***");
      // Continues after the inserted stars, so the replacement is not searched again; a secret
      // made of stars would otherwise loop forever.
      p += 3;
    }
  }
  return message;
}

// Names the given table, or the connection when there is none. It never returns, which is why
// callers that answer a value have no return statement after it.
void ServerConnection::fail(const std::string& what, const std::string& table) const {
  throw EngineError(clean(what), table.empty() ? name_ : table);
}

soci::session& ServerConnection::session() { return *session_; }

// Does nothing in autocommit mode or inside a transaction, so each statement can call it. The
// flags are set only after begin() succeeded; a failed begin leaves the connection without a
// transaction.
void ServerConnection::beginImplicit() {
  if (autoCommit_ || inTransaction_) return;
  try {
    session_->begin();
  } catch (const std::exception& e) {
    fail(e.what());
  }
  inTransaction_ = true;
  implicit_ = true;
}

// The order of the calls is the one SOCI needs: alloc creates the statement handle, the exchanges
// register the variables, prepare parses the text, and define_and_bind connects the two before
// execute.
std::int64_t ServerConnection::execute(const std::string& sql, const Params& params) {
  beginImplicit();
  try {
    soci::statement st(*session_);
    Bindings b(params.size() + placeholderNames(sql).size());
    st.alloc();
    bindParams(st, b, sql, params);
    st.prepare(withoutCommentColons(sql));
    st.define_and_bind();
    st.execute(true);
    return st.get_affected_rows();
  } catch (const std::exception& e) {
    fail(e.what());
  }
}

// Turns the rows into one vector per placeholder and sends them with a single execute. Conversion
// and kind checks come before beginImplicit(), so a bad batch opens no transaction; an empty batch
// returns without touching the server.
void ServerConnection::executeBatch(const std::string& sql, const std::vector<Params>& rows) {
  if (rows.empty()) return;
  // The placeholders of the statement, each once.
  std::vector<std::string> names;
  for (const std::string& n : placeholderNames(sql))
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  enum class Kind { None, Int, Dbl, Str, Tm };
  struct Column {
    Kind kind = Kind::None;
    std::vector<long long> ints;
    std::vector<double> dbls;
    std::vector<std::string> strs;
    std::vector<std::tm> tms;
    std::vector<soci::indicator> inds;
  };
  // Sized once: the exchanges below bind references to the vectors inside, so cols must not grow
  // afterwards. It is declared outside the try block and so outlives the statement.
  std::vector<Column> cols(names.size());
  auto kindOf = [](const Value& v) {
    if (isNull(v)) return Kind::None;
    if (std::holds_alternative<std::int64_t>(v) || std::holds_alternative<bool>(v)) return Kind::Int;
    if (std::holds_alternative<double>(v)) return Kind::Dbl;
    if (std::holds_alternative<Date>(v)) return Kind::Tm;
    return Kind::Str;
  };
  auto find = [](const Params& p, const std::string& n) -> const Value* {
    for (const auto& kv : p) {
      std::string k = !kv.first.empty() && kv.first[0] == ':' ? kv.first.substr(1) : kv.first;
      if (equalsIgnoreCase(k, n)) return &kv.second;
    }
    return nullptr;
  };
  // Values given in the order of the placeholders are found at once.
  auto valueOf = [&](const Params& row, std::size_t c) -> const Value* {
    // Avoids a search per row and placeholder when the names match exactly at the same position;
    // other orders and spellings go through find().
    if (c < row.size() && row[c].first == names[c]) return &row[c].second;
    return find(row, names[c]);
  };
  for (std::size_t c = 0; c < names.size(); ++c) {
    Column& col = cols[c];
    // The first pass only settles the column's kind. Nulls do not count, and kinds are not
    // widened: 5 followed by 2.5 is an error. Booleans count as integers, and bytes as text.
    for (const Params& row : rows) {
      const Value* v = valueOf(row, c);
      if (!v) throw EngineError("No value for parameter :" + names[c], name_);
      const Kind k = kindOf(*v);
      if (k != Kind::None && col.kind != Kind::None && k != col.kind)
        throw EngineError("Values of different kinds for parameter :" + names[c], name_);
      if (k != Kind::None) col.kind = k;
    }
    // A column of nulls only has no kind of its own and is bound as text.
    if (col.kind == Kind::None) col.kind = Kind::Str;
    for (const Params& row : rows) {
      const Value& v = *valueOf(row, c);
      // Each row adds one indicator and one value, nulls included, because SOCI needs vectors of
      // equal length. The values null, 5, null give ints 0, 5, 0, and the indicators hide both
      // zeros.
      col.inds.push_back(isNull(v) ? soci::i_null : soci::i_ok);
      switch (col.kind) {
        case Kind::Int: {
          const auto* b = std::get_if<bool>(&v);
          const auto* i = std::get_if<std::int64_t>(&v);
          col.ints.push_back(i ? *i : b ? (*b ? 1 : 0) : 0);
          break;
        }
        case Kind::Dbl: {
          const auto* d = std::get_if<double>(&v);
          col.dbls.push_back(d ? *d : 0.0);
          break;
        }
        case Kind::Tm: {
          std::tm t{};
          if (const auto* d = std::get_if<Date>(&v)) {
            t.tm_year = d->year - 1900;
            t.tm_mon = d->month - 1;
            t.tm_mday = d->day;
          }
          col.tms.push_back(t);
          break;
        }
        default: {
          if (const auto* str = std::get_if<std::string>(&v)) col.strs.push_back(*str);
          else if (const auto* by = std::get_if<Bytes>(&v)) col.strs.emplace_back(by->begin(), by->end());
          else col.strs.emplace_back();
        }
      }
    }
  }
  beginImplicit();
  try {
    soci::statement st(*session_);
    st.alloc();
    for (std::size_t c = 0; c < names.size(); ++c) {
      Column& col = cols[c];
      switch (col.kind) {
        case Kind::Int: st.exchange(soci::use(col.ints, col.inds, names[c])); break;
        case Kind::Dbl: st.exchange(soci::use(col.dbls, col.inds, names[c])); break;
        case Kind::Tm: st.exchange(soci::use(col.tms, col.inds, names[c])); break;
        default: st.exchange(soci::use(col.strs, col.inds, names[c]));
      }
    }
    st.prepare(withoutCommentColons(sql));
    st.define_and_bind();
    st.execute(true);
  } catch (const std::exception& e) {
    fail(e.what());
  }
}

std::unique_ptr<MemoryTable> ServerConnection::query(const std::string& sql, const Params& params,
                                                     const std::string& resultName) {
  beginImplicit();
  try {
    soci::row r;
    soci::statement st(*session_);
    Bindings b(params.size() + placeholderNames(sql).size());
    st.alloc();
    bindParams(st, b, sql, params);
    st.exchange(soci::into(r));
    st.prepare(withoutCommentColons(sql));
    st.define_and_bind();
    // execute(true) also fetches the first row into r and tells whether there was one; collectRows
    // reads that row before it fetches more.
    return collectRows(st, r, st.execute(true), resultName);
  } catch (const EngineError&) {
    // Errors of the engine pass unchanged; the handler below would rebuild them from their text
    // under the connection's name.
    throw;
  } catch (const std::exception& e) {
    fail(e.what());
  }
}

// ---- prepared queries ----

struct ServerConnection::PreparedQuery::State {
  // The values also index the counts array in run(), so they must stay 0 to 3 without gaps.
  enum Kind { kInt, kDouble, kText, kTime };
  // Ties a placeholder to its element in the vector of its kind. The address of ind is bound too,
  // so slots must not grow once the statement is bound.
  struct Slot {
    std::string name;
    Kind kind;
    std::size_t index;  // into the vector of its kind
    soci::indicator ind = soci::i_ok;
  };
  explicit State(soci::session& s) : st(s) {}
  soci::statement st;
  soci::row r;
  // Bound by reference: sized once, never grown after binding.
  std::vector<long long> ints;
  std::vector<double> dbls;
  std::vector<std::string> strs;
  std::vector<std::tm> tms;
  std::vector<Slot> slots;
  // Becomes true at the end of the first run's binding; later runs only change the bound values
  // and execute again.
  bool bound = false;
};

ServerConnection::PreparedQuery::PreparedQuery(ServerConnection& c, std::string sql)
    : conn_(c), sql_(std::move(sql)), s_(std::make_unique<State>(c.session())) {}

// Defined where State is complete, as its unique_ptr requires.
ServerConnection::PreparedQuery::~PreparedQuery() = default;

std::unique_ptr<ServerConnection::PreparedQuery> ServerConnection::prepare(const std::string& sql) {
  // Uses new directly because the constructor is private and make_unique could not call it.
  return std::unique_ptr<PreparedQuery>(new PreparedQuery(*this, sql));
}

// The first run lays out the slots, fills them, then binds and prepares. Later runs write new
// values into the same elements, which SOCI reads again at execute. The rows are copied into a
// table of their own, so a result stays valid after the next run.
std::unique_ptr<MemoryTable> ServerConnection::PreparedQuery::run(const Params& all, const std::string& resultName) {
  using Kind = State::Kind;
  State& s = *s_;
  // Needed on every run: a commit or rollback since the last one has ended the earlier
  // transaction.
  conn_.beginImplicit();
  try {
    // The value of each placeholder, once, in the order of the text.
    std::vector<std::pair<std::string, const Value*>> values;
    // The text does not change, so the order is the same in each run and value i belongs to slot
    // i.
    for (const std::string& n : placeholderNames(sql_)) {
      bool done = false;
      for (const auto& p : values) done = done || p.first == n;
      if (done) continue;
      auto it = std::find_if(all.begin(), all.end(), [&](const auto& kv) {
        std::string k = !kv.first.empty() && kv.first[0] == ':' ? kv.first.substr(1) : kv.first;
        return equalsIgnoreCase(k, n);
      });
      if (it == all.end()) throw EngineError("No value for parameter :" + n);
      // Points into the caller's parameters, so it is used only within this call.
      values.emplace_back(n, &it->second);
    }
    auto kindOf = [](const Value& v) {
      if (std::holds_alternative<std::int64_t>(v) || std::holds_alternative<bool>(v)) return Kind::kInt;
      if (std::holds_alternative<double>(v)) return Kind::kDouble;
      if (std::holds_alternative<Date>(v)) return Kind::kTime;
      return Kind::kText;
    };
    if (!s.bound) {
      std::size_t counts[4] = {0, 0, 0, 0};
      for (const auto& [n, v] : values) {
        // The first run fixes the kind for good. A null has none and becomes a text slot, which
        // later accepts text, bytes or null.
        const Kind k = isNull(*v) ? Kind::kText : kindOf(*v);
        // The index counts within the kind: integer, text, integer give integer 0, text 0, integer
        // 1, so ints gets two elements and strs one.
        s.slots.push_back({n, k, counts[k]++});
      }
      s.ints.resize(counts[Kind::kInt]);
      s.dbls.resize(counts[Kind::kDouble]);
      s.strs.resize(counts[Kind::kText]);
      s.tms.resize(counts[Kind::kTime]);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      State::Slot& slot = s.slots[i];
      const Value& v = *values[i].second;
      if (isNull(v)) {
        // Only the indicator changes; the element keeps its earlier value, which SOCI ignores
        // while the slot is marked null.
        slot.ind = soci::i_null;
        continue;
      }
      // The bound variable has a fixed C++ type, so a value of another kind has no element to go
      // to.
      if (kindOf(v) != slot.kind) throw EngineError("Parameter :" + slot.name + " changed its kind between runs");
      slot.ind = soci::i_ok;
      switch (slot.kind) {
        case Kind::kInt:
          s.ints[slot.index] = std::holds_alternative<bool>(v) ? (std::get<bool>(v) ? 1 : 0) : std::get<std::int64_t>(v);
          break;
        case Kind::kDouble: s.dbls[slot.index] = std::get<double>(v); break;
        case Kind::kTime: {
          const Date& d = std::get<Date>(v);
          std::tm t{};
          t.tm_year = d.year - 1900;
          t.tm_mon = d.month - 1;
          t.tm_mday = d.day;
          s.tms[slot.index] = t;
          break;
        }
        case Kind::kText:
          if (auto* str = std::get_if<std::string>(&v)) s.strs[slot.index] = *str;
          else {
            const Bytes& by = std::get<Bytes>(v);
            s.strs[slot.index].assign(by.begin(), by.end());
          }
          break;
      }
    }
    if (!s.bound) {
      s.st.alloc();
      // Runs after the vectors have their final size, because the references taken here are used
      // by all later runs.
      for (State::Slot& slot : s.slots) {
        switch (slot.kind) {
          case Kind::kInt: s.st.exchange(soci::use(s.ints[slot.index], slot.ind, slot.name)); break;
          case Kind::kDouble: s.st.exchange(soci::use(s.dbls[slot.index], slot.ind, slot.name)); break;
          case Kind::kTime: s.st.exchange(soci::use(s.tms[slot.index], slot.ind, slot.name)); break;
          case Kind::kText: s.st.exchange(soci::use(s.strs[slot.index], slot.ind, slot.name)); break;
        }
      }
      s.st.exchange(soci::into(s.r));
      s.st.prepare(withoutCommentColons(sql_));
      s.st.define_and_bind();
      s.bound = true;
    }
    return collectRows(s.st, s.r, s.st.execute(true), resultName);
  } catch (const EngineError&) {
    throw;
  } catch (const std::exception& e) {
    conn_.fail(e.what());
  }
}

// An implicit transaction is taken over without a new begin(), so changes already waiting in it
// become part of the explicit one and are committed or rolled back with it. A second explicit
// start is an error.
void ServerConnection::startTransaction() {
  if (inTransaction_ && implicit_) {
    implicit_ = false;
    return;
  }
  if (inTransaction_) fail("A transaction is already active");
  try {
    session_->begin();
  } catch (const std::exception& e) {
    fail(e.what());
  }
  inTransaction_ = true;
  implicit_ = false;
}

// Ends an explicit or an implicit transaction. The flags are cleared before the call, so even if
// the commit throws, the connection counts as having none: a rollback() afterwards reports that no
// transaction is active.
void ServerConnection::commit() {
  if (!inTransaction_) fail("No transaction is active");
  inTransaction_ = false;
  implicit_ = false;
  try {
    session_->commit();
  } catch (const std::exception& e) {
    fail(e.what());
  }
}

// Clears the flags first, as commit() does. With autocommit off, the next statement then opens a
// new implicit transaction.
void ServerConnection::rollback() {
  if (!inTransaction_) fail("No transaction is active");
  inTransaction_ = false;
  implicit_ = false;
  try {
    session_->rollback();
  } catch (const std::exception& e) {
    fail(e.what());
  }
}

}  // namespace lhp::engine
