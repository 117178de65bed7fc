// Local SQL over the engine's drivers: SQLite virtual tables, statements and ALTER TABLE as restructures.
#include "engine/local_sql.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <set>
#include <string_view>

#include "engine/engine_error.h"
#include "engine/local_sql_parse.h"
#include "engine/session.h"
#include "engine/table_files.h"
#include "engine/value_util.h"

namespace lhp::engine {

namespace {

// ---------------------------------------------------------------------------
// Column types as declared to SQLite; the declared type comes back through
// sqlite3_column_decltype and gives result columns their field type.

// The word after the underscore gives SQLite the column's affinity (text
// columns compare as text with a number parameter, numbers as numbers).
std::string declaredType(const FieldDef& f) {
  switch (f.type) {
    case FieldType::Alpha: return "ALPHA_TEXT(" + std::to_string(f.size) + ")";
    case FieldType::Short: return "SHORT_INT";
    case FieldType::Long: return "LONG_INT";
    case FieldType::Number: return "NUMBER_REAL";
    case FieldType::Currency: return "CURRENCY_REAL";
    case FieldType::Date: return "DATE_TEXT";
    case FieldType::Time: return "TIME_INT";
    case FieldType::Timestamp: return "TIMESTAMP_INT";
    case FieldType::Logical: return "LOGICAL_INT";
    case FieldType::AutoInc: return "AUTOINC_INT";
    case FieldType::Bcd: return "BCD_REAL(" + std::to_string(f.size) + ")";
    case FieldType::Bytes: return "BYTES_BLOB(" + std::to_string(f.size) + ")";
    case FieldType::Memo: return "MEMO_TEXT";
    case FieldType::FormattedMemo: return "FMTMEMO_BLOB";
    case FieldType::Blob: return "BLOB_BLOB";
    case FieldType::Graphic: return "GRAPHIC_BLOB";
    case FieldType::Ole: return "OLE_BLOB";
  }
  return "TEXT";
}

bool fieldFromDeclared(const char* decl, FieldDef& f) {
  if (!decl) return false;
  std::string d = toUpperAscii(decl);
  int size = 0;
  if (auto p = d.find('('); p != std::string::npos) {
    size = std::atoi(d.c_str() + p + 1);
    d = d.substr(0, p);
  }
  d = d.substr(0, d.find('_'));
  static const std::pair<const char*, FieldType> names[] = {
      {"ALPHA", FieldType::Alpha},       {"SHORT", FieldType::Short},       {"LONG", FieldType::Long},
      {"NUMBER", FieldType::Number},     {"CURRENCY", FieldType::Currency}, {"DATE", FieldType::Date},
      {"TIME", FieldType::Time},         {"TIMESTAMP", FieldType::Timestamp}, {"LOGICAL", FieldType::Logical},
      {"AUTOINC", FieldType::AutoInc},   {"BCD", FieldType::Bcd},           {"BYTES", FieldType::Bytes},
      {"MEMO", FieldType::Memo},         {"FMTMEMO", FieldType::FormattedMemo}, {"BLOB", FieldType::Blob},
      {"GRAPHIC", FieldType::Graphic},   {"OLE", FieldType::Ole}};
  for (const auto& [n, t] : names) {
    if (d == n) {
      f.type = t;
      f.size = size;
      return true;
    }
  }
  return false;
}

void resultValue(sqlite3_context* ctx, const Value& v) {
  if (isNull(v)) {
    sqlite3_result_null(ctx);
  } else if (auto* b = std::get_if<bool>(&v)) {
    sqlite3_result_int(ctx, *b ? 1 : 0);
  } else if (auto* i = std::get_if<std::int64_t>(&v)) {
    sqlite3_result_int64(ctx, *i);
  } else if (auto* d = std::get_if<double>(&v)) {
    sqlite3_result_double(ctx, *d);
  } else if (auto* s = std::get_if<std::string>(&v)) {
    sqlite3_result_text(ctx, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
  } else if (auto* dt = std::get_if<Date>(&v)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", dt->year % 10000, dt->month % 100, dt->day % 100);
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
  } else {
    const Bytes& by = std::get<Bytes>(v);
    sqlite3_result_blob(ctx, by.data(), static_cast<int>(by.size()), SQLITE_TRANSIENT);
  }
}

Value fromSqlite(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_TEXT: {
      const unsigned char* t = sqlite3_value_text(v);
      return std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_value_bytes(v)));
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
      return Bytes(p, p + sqlite3_value_bytes(v));
    }
    default: return Value{};
  }
}

// ---------------------------------------------------------------------------
// The virtual-table module over SharedTable.

struct MountedTable {
  std::string sqlName;
  std::shared_ptr<SharedTable> table;
  // Stable row ids for the statement: id -> current table position (-1 gone).
  std::vector<std::int64_t> ids;
  bool idsBuilt = false;
  bool written = false;
  // A statement that only reads addresses records by their positions (no
  // ids); it fails when the table changes while it reads (a write of the
  // session between two rows of a result read row by row).
  bool direct = false;
  std::uint64_t generation = 0, loads = 0;
  std::int64_t count = 0;  // records when the statement began (direct)

  void beginDirect() {
    generation = table->generation();
    loads = table->driver().loadCount();
    count = table->driver().recordCount();
  }
  void checkUnchanged() const {
    if (table->generation() != generation || table->driver().loadCount() != loads)
      throw EngineError("The table changed while the query read it", table->name());
  }

  void buildIds() {
    if (idsBuilt) return;
    ids.resize(static_cast<std::size_t>(table->driver().recordCount()));
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::int64_t>(i);
    idsBuilt = true;
  }
  void afterRemove(std::int64_t i) {
    for (auto& x : ids) {
      if (x == i) x = -1;
      else if (x > i) --x;
    }
  }
  void afterInsert(std::int64_t j, std::int64_t except) {
    for (std::size_t k = 0; k < ids.size(); ++k)
      if (static_cast<std::int64_t>(k) != except && ids[k] >= j) ++ids[k];
  }

  // What the statement changed, to take back when it fails part-way: a
  // failed statement leaves its tables as they were (a record deleted and
  // put back goes to the end of an unkeyed table).
  struct Undo {
    enum class Kind { Inserted, Updated, Removed } kind;
    std::size_t id;
    std::vector<Value> old;
  };
  std::vector<Undo> undo;
  // The driver's group of writes that holds the statement's changes of this
  // table (set on one mount of each table): when there is one, the group
  // takes them back, byte for byte, also after a kill.
  bool grouped = false;

  // Answers false when a change could not be taken back.
  bool rollback() {
    if (grouped) {
      undo.clear();
      return true;
    }
    bool whole = true;
    for (auto u = undo.rbegin(); u != undo.rend(); ++u) {
      try {
        std::int64_t idx = ids[u->id];
        switch (u->kind) {
          case Undo::Kind::Inserted:
            if (idx >= 0) {
              table->remove(idx, table->driver().readRecord(idx));
              afterRemove(idx);
            }
            break;
          case Undo::Kind::Updated: {
            std::int64_t at = table->update(idx, table->driver().readRecord(idx), u->old);
            if (at != idx) {
              afterRemove(idx);
              afterInsert(at, static_cast<std::int64_t>(u->id));
              ids[u->id] = at;
            }
            break;
          }
          case Undo::Kind::Removed: {
            std::int64_t at = table->insert(u->old);
            afterInsert(at, -1);
            ids[u->id] = at;
            break;
          }
        }
      } catch (const std::exception&) {
        whole = false;
      }
    }
    undo.clear();
    return whole;
  }
};

struct SqlContext {
  std::vector<MountedTable> tables;
  std::string error;  // the last driver error, with its table
  std::string errorTable;
};

struct VTab {
  sqlite3_vtab base;
  SqlContext* ctx;
  MountedTable* t;
};

struct VCursor {
  sqlite3_vtab_cursor base;
  std::size_t id = 0;
  VTab* tab = nullptr;
  void skipGone() {
    while (id < tab->t->ids.size() && tab->t->ids[id] < 0) ++id;
  }
};

int setError(VTab* vt, const std::exception& e) {
  sqlite3_free(vt->base.zErrMsg);
  vt->base.zErrMsg = sqlite3_mprintf("%s", e.what());
  if (auto* ee = dynamic_cast<const EngineError*>(&e)) {
    vt->ctx->error = ee->message();
    vt->ctx->errorTable = ee->table();
  } else {
    vt->ctx->error = e.what();
    vt->ctx->errorTable = vt->t->table->name();
  }
  return SQLITE_ERROR;
}

int vtConnect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
  auto* ctx = static_cast<SqlContext*>(aux);
  if (argc < 4) return SQLITE_ERROR;
  std::size_t n = static_cast<std::size_t>(std::atoi(argv[3]));
  if (n >= ctx->tables.size()) return SQLITE_ERROR;
  MountedTable& mt = ctx->tables[n];
  std::string ddl = "CREATE TABLE x(";
  const auto& fields = mt.table->driver().fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) ddl += ", ";
    ddl += quoteIdent(fields[i].name) + " " + declaredType(fields[i]);
  }
  ddl += ")";
  int rc = sqlite3_declare_vtab(db, ddl.c_str());
  if (rc != SQLITE_OK) {
    *err = sqlite3_mprintf("cannot mount table %s", mt.table->name().c_str());
    return rc;
  }
  auto* vt = new VTab{};
  vt->ctx = ctx;
  vt->t = &mt;
  *out = &vt->base;
  return SQLITE_OK;
}

int vtDisconnect(sqlite3_vtab* v) {
  delete reinterpret_cast<VTab*>(v);
  return SQLITE_OK;
}

int vtBestIndex(sqlite3_vtab* v, sqlite3_index_info* info) {
  auto* vt = reinterpret_cast<VTab*>(v);
  info->estimatedCost = static_cast<double>(vt->t->table->driver().recordCount()) + 1.0;
  info->estimatedRows = vt->t->table->driver().recordCount() + 1;
  return SQLITE_OK;
}

int vtOpen(sqlite3_vtab* v, sqlite3_vtab_cursor** out) {
  auto* c = new VCursor{};
  c->tab = reinterpret_cast<VTab*>(v);
  *out = &c->base;
  return SQLITE_OK;
}

int vtClose(sqlite3_vtab_cursor* c) {
  delete reinterpret_cast<VCursor*>(c);
  return SQLITE_OK;
}

int vtFilter(sqlite3_vtab_cursor* cur, int, const char*, int, sqlite3_value**) {
  auto* c = reinterpret_cast<VCursor*>(cur);
  c->id = 0;
  if (c->tab->t->direct) {
    try {
      c->tab->t->checkUnchanged();
    } catch (const std::exception& e) {
      return setError(c->tab, e);
    }
    return SQLITE_OK;
  }
  c->tab->t->buildIds();
  c->skipGone();
  return SQLITE_OK;
}

int vtNext(sqlite3_vtab_cursor* cur) {
  auto* c = reinterpret_cast<VCursor*>(cur);
  ++c->id;
  if (!c->tab->t->direct) c->skipGone();
  return SQLITE_OK;
}

int vtEof(sqlite3_vtab_cursor* cur) {
  auto* c = reinterpret_cast<VCursor*>(cur);
  const MountedTable& t = *c->tab->t;
  return t.direct ? static_cast<std::int64_t>(c->id) >= t.count : c->id >= t.ids.size();
}

int vtColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int col) {
  auto* c = reinterpret_cast<VCursor*>(cur);
  try {
    const MountedTable& t = *c->tab->t;
    std::int64_t idx;
    if (t.direct) {
      t.checkUnchanged();
      idx = static_cast<std::int64_t>(c->id);
    } else {
      idx = t.ids[c->id];
    }
    resultValue(ctx, t.table->driver().readField(idx, col));
    return SQLITE_OK;
  } catch (const std::exception& e) {
    setError(c->tab, e);
    sqlite3_result_error(ctx, e.what(), -1);
    return SQLITE_ERROR;
  }
}

int vtRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid) {
  *rowid = static_cast<sqlite3_int64>(reinterpret_cast<VCursor*>(cur)->id);
  return SQLITE_OK;
}

int vtUpdate(sqlite3_vtab* v, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
  auto* vt = reinterpret_cast<VTab*>(v);
  MountedTable& mt = *vt->t;
  try {
    mt.buildIds();
    const auto& fields = mt.table->driver().fields();
    auto rowFromArgs = [&] {
      std::vector<Value> row(fields.size());
      for (std::size_t i = 0; i < fields.size() && static_cast<int>(i) + 2 < argc; ++i)
        row[i] = coerceValue(fromSqlite(argv[i + 2]), fields[i]);
      return row;
    };
    auto indexOf = [&](sqlite3_value* idv) {
      sqlite3_int64 id = sqlite3_value_int64(idv);
      if (id < 0 || static_cast<std::size_t>(id) >= mt.ids.size() || mt.ids[static_cast<std::size_t>(id)] < 0)
        throw EngineError("Record not found", mt.table->name());
      return std::make_pair(static_cast<std::size_t>(id), mt.ids[static_cast<std::size_t>(id)]);
    };
    mt.written = true;
    using Kind = MountedTable::Undo::Kind;
    if (argc == 1) {  // DELETE
      auto [id, idx] = indexOf(argv[0]);
      std::vector<Value> old = mt.table->driver().readRecord(idx);
      mt.table->remove(idx, old);
      mt.afterRemove(idx);
      mt.undo.push_back({Kind::Removed, id, std::move(old)});
      return SQLITE_OK;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {  // INSERT
      std::int64_t at = mt.table->insert(rowFromArgs());
      mt.afterInsert(at, -1);
      mt.ids.push_back(at);
      mt.undo.push_back({Kind::Inserted, mt.ids.size() - 1, {}});
      *rowid = static_cast<sqlite3_int64>(mt.ids.size() - 1);
      return SQLITE_OK;
    }
    // UPDATE (a changed rowid is not supported: our rows have none of their own)
    auto [id, idx] = indexOf(argv[0]);
    std::vector<Value> old = mt.table->driver().readRecord(idx);
    std::int64_t at = mt.table->update(idx, old, rowFromArgs());
    mt.undo.push_back({Kind::Updated, id, std::move(old)});
    if (at != idx) {
      mt.afterRemove(idx);
      mt.afterInsert(at, static_cast<std::int64_t>(id));
      mt.ids[id] = at;
    }
    return SQLITE_OK;
  } catch (const std::exception& e) {
    return setError(vt, e);
  }
}

sqlite3_module makeModule() {
  sqlite3_module m{};
  m.iVersion = 1;
  m.xCreate = vtConnect;
  m.xConnect = vtConnect;
  m.xBestIndex = vtBestIndex;
  m.xDisconnect = vtDisconnect;
  m.xDestroy = vtDisconnect;
  m.xOpen = vtOpen;
  m.xClose = vtClose;
  m.xFilter = vtFilter;
  m.xNext = vtNext;
  m.xEof = vtEof;
  m.xColumn = vtColumn;
  m.xRowid = vtRowid;
  m.xUpdate = vtUpdate;
  return m;
}

const sqlite3_module kModule = makeModule();

// Statements reach the mounted tables only: no other database file
// (ATTACH, VACUUM INTO), no schema of their own, no pragmas.
int authorize(void*, int action, const char*, const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    default: return SQLITE_DENY;
  }
}

struct SqliteDb {
  sqlite3* db = nullptr;
  ~SqliteDb() {
    if (db) sqlite3_close(db);
  }
};

struct Stmt {
  sqlite3_stmt* st = nullptr;
  ~Stmt() {
    if (st) sqlite3_finalize(st);
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// A statement: its mounted tables, locks and write groups, and SQLite's
// statement over them. Members go in reverse order: the statement, then
// SQLite (and the virtual tables), then the groups, the locks, the tables.

struct SqlCursor::Impl {
  SqlContext ctx;
  std::vector<std::pair<std::string, std::string>> refs;
  std::vector<std::shared_ptr<void>> locks;
  std::vector<std::unique_ptr<TableDriver::WriteGroup>> groups;
  SqliteDb db;
  Stmt st;
  std::vector<FieldDef> fields;
  std::vector<bool> typed;
  std::int64_t changed = 0;
  bool writes = false;  // the statement writes: it runs to its end when opened
  bool done = false;
  // Rows stepped ahead: the first row of a query (which gives the kinds of
  // its expression columns), or every row of a statement that writes.
  std::deque<std::vector<Value>> ahead;
  std::vector<Value> row;  // the current row (raw values from SQLite)

  [[noreturn]] void fail(const char* what) {
    std::string table = ctx.errorTable;
    std::string message = !ctx.error.empty() ? ctx.error : std::string(what);
    bool whole = true;
    for (auto mt = ctx.tables.rbegin(); mt != ctx.tables.rend(); ++mt) {
      whole = mt->rollback() && whole;
      if (mt->written && !mt->grouped) mt->table->sync();
    }
    groups.clear();  // ended without commit: they take their tables back
    if (!whole) message += " (the statement's changes could not all be taken back)";
    if (table.empty() && refs.size() == 1) table = refs[0].first;
    done = true;
    throw EngineError(message, table);
  }

  // Steps the statement: false at its end (where a statement that writes
  // commits its groups and syncs its tables).
  bool step(std::vector<Value>& out) {
    if (done) return false;
    int rc = sqlite3_step(st.st);
    if (rc == SQLITE_ROW) {
      const int ncol = static_cast<int>(fields.size());
      out.resize(fields.size());
      for (int c = 0; c < ncol; ++c) out[static_cast<std::size_t>(c)] = fromSqlite(sqlite3_column_value(st.st, c));
      return true;
    }
    if (rc != SQLITE_DONE) fail(sqlite3_errmsg(db.db));
    done = true;
    changed = sqlite3_changes64(db.db);
    for (auto& g : groups) g->commit();
    for (MountedTable& mt : ctx.tables)
      if (mt.written) mt.table->sync();
    return false;
  }
};

namespace {

// Prepares one statement over the tables it names: mounted, locked and in
// write groups when it writes, its parameters bound. ALTER TABLE runs here.
std::unique_ptr<SqlCursor::Impl> prepareStatement(Session& session, Database& database, const std::string& sqlText,
                                                  const Params& params) {
  if (database.kind() != DatabaseKind::Directory) throw EngineError("Local SQL needs a directory database", database.name());
  if (sqlText.find('\0') != std::string::npos) throw EngineError("The statement contains a NUL character");
  std::string sql = trimBlanks(sqlText);
  while (!sql.empty() && sql.back() == ';') sql = trimBlanks(sql.substr(0, sql.size() - 1));
  if (sql.empty()) throw EngineError("Empty statement");
  auto impl = std::make_unique<SqlCursor::Impl>();
  if (isAlterTable(sql)) {
    local_sql::runAlter(session, database, sql);
    impl->done = true;
    return impl;
  }
  SqlContext& ctx = impl->ctx;
  auto& refs = impl->refs;
  std::string rewritten = local_sql::rewriteTables(sql, refs);

  // A query only reads: its tables open read only (read-only media, tables
  // another program writes).
  bool readOnly = local_sql::isQueryStatement(sql);
  // A query may read a table anywhere by its path; a statement that writes
  // reaches the tables of the database's directory only.
  if (!readOnly)
    for (const auto& ref : refs) database.checkInside(ref.first);
  for (const auto& [name, sqlName] : refs) {
    MountedTable mt;
    mt.sqlName = sqlName;
    mt.table = session.openTable(database.name(), name, readOnly, false);
    ctx.tables.push_back(std::move(mt));
  }

  // A statement that writes holds the write lock of its tables from finding
  // its rows to writing them, so that another program's write cannot move
  // them in between. Taken in one order (by file) by every statement.
  if (!readOnly) {
    std::vector<SharedTable*> order;
    for (const MountedTable& mt : ctx.tables)
      if (std::find(order.begin(), order.end(), mt.table.get()) == order.end()) order.push_back(mt.table.get());
    std::sort(order.begin(), order.end(), [](const SharedTable* a, const SharedTable* b) { return a->path() < b->path(); });
    for (SharedTable* t : order) impl->locks.push_back(t->lockForUpdate());
    // Each table's changes count whole or not at all (a group of writes of its driver).
    for (SharedTable* t : order) {
      auto g = t->beginWriteGroup();
      if (!g) continue;
      for (MountedTable& mt : ctx.tables)
        if (mt.table.get() == t) mt.grouped = true;
      impl->groups.push_back(std::move(g));
    }
  }

  SqliteDb& db = impl->db;
  if (sqlite3_open_v2(":memory:", &db.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    throw EngineError("Cannot start the SQL engine");
  sqlite3_create_module(db.db, "lhp", &kModule, &ctx);
  for (std::size_t k = 0; k < ctx.tables.size(); ++k) {
    std::string ddl = "CREATE VIRTUAL TABLE temp." + quoteIdent(ctx.tables[k].sqlName) + " USING lhp(" + std::to_string(k) + ")";
    char* err = nullptr;
    if (sqlite3_exec(db.db, ddl.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string m = err ? err : "cannot mount table";
      sqlite3_free(err);
      throw EngineError(m, refs[k].first);
    }
  }

  // (set after mounting: the mounts create virtual tables)
  sqlite3_limit(db.db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_set_authorizer(db.db, authorize, nullptr);
  std::string verb = local_sql::statementVerb(sql);
  static const std::set<std::string> kVerbs = {"SELECT", "WITH", "INSERT", "UPDATE", "DELETE", "REPLACE", "VALUES"};
  if (!kVerbs.count(verb)) throw EngineError("Statement not supported by local SQL: " + verb);

  Stmt& st = impl->st;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db.db, rewritten.c_str(), static_cast<int>(rewritten.size()), &st.st, &tail) != SQLITE_OK)
    impl->fail(sqlite3_errmsg(db.db));
  if (!st.st) throw EngineError("Empty statement");
  // SQLite compiles the first statement only; what follows it would be
  // dropped unseen, so a text of several statements runs none of them.
  if (tail && !local_sql::onlyBlanksAndComments(tail)) throw EngineError("Only one statement can run at a time");
  impl->writes = !readOnly || sqlite3_stmt_readonly(st.st) == 0;
  if (!impl->writes)
    for (MountedTable& mt : ctx.tables) {
      mt.direct = true;
      mt.beginDirect();
    }
  int nparams = sqlite3_bind_parameter_count(st.st);
  for (int p = 1; p <= nparams; ++p) {
    const char* pn = sqlite3_bind_parameter_name(st.st, p);
    if (!pn) throw EngineError("Positional parameters are not supported; use :name");
    std::string name = pn + 1;
    auto it = std::find_if(params.begin(), params.end(), [&](const auto& kv) {
      std::string k = !kv.first.empty() && kv.first[0] == ':' ? kv.first.substr(1) : kv.first;
      return equalsIgnoreCase(k, name);
    });
    if (it == params.end()) throw EngineError("No value for parameter :" + name);
    const Value& v = it->second;
    int rc = SQLITE_OK;
    if (isNull(v)) rc = sqlite3_bind_null(st.st, p);
    else if (auto* b = std::get_if<bool>(&v)) rc = sqlite3_bind_int(st.st, p, *b ? 1 : 0);
    else if (auto* i = std::get_if<std::int64_t>(&v)) rc = sqlite3_bind_int64(st.st, p, *i);
    else if (auto* d = std::get_if<double>(&v)) {
      // SQLite would take NaN for NULL and store a blank; the drivers refuse it
      if (std::isnan(*d)) throw EngineError("Invalid value for parameter :" + name + ": not a number");
      rc = sqlite3_bind_double(st.st, p, *d);
    }
    else if (auto* s = std::get_if<std::string>(&v)) rc = sqlite3_bind_text(st.st, p, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    else if (auto* dt = std::get_if<Date>(&v)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", dt->year % 10000, dt->month % 100, dt->day % 100);
      rc = sqlite3_bind_text(st.st, p, buf, -1, SQLITE_TRANSIENT);
    } else {
      const Bytes& by = std::get<Bytes>(v);
      rc = sqlite3_bind_blob(st.st, p, by.data(), static_cast<int>(by.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) throw EngineError("Cannot bind parameter :" + name);
  }

  int ncol = sqlite3_column_count(st.st);
  impl->fields.resize(static_cast<std::size_t>(ncol));
  impl->typed.assign(static_cast<std::size_t>(ncol), false);
  for (int c = 0; c < ncol; ++c) {
    impl->fields[static_cast<std::size_t>(c)].name = sqlite3_column_name(st.st, c);
    impl->typed[static_cast<std::size_t>(c)] = fieldFromDeclared(sqlite3_column_decltype(st.st, c), impl->fields[static_cast<std::size_t>(c)]);
  }
  return impl;
}

// The kind of an expression column (no declared type) from a value of it.
void kindFromValue(FieldDef& f, const Value& v) {
  f.type = FieldType::Alpha;
  f.size = 1;
  if (std::holds_alternative<std::int64_t>(v)) f.type = FieldType::Long, f.size = 0;
  else if (std::holds_alternative<double>(v)) f.type = FieldType::Number, f.size = 0;
  else if (std::holds_alternative<Bytes>(v)) f.type = FieldType::Blob, f.size = 0;
}

// A raw value of SQLite as a value of the result column.
void convertForColumn(const FieldDef& f, Value& v) {
  if (f.type == FieldType::Alpha) {
    if (!std::holds_alternative<std::string>(v) && !isNull(v)) v = valueToText(v, FieldType::Number);
    return;
  }
  try {
    v = coerceValue(v, FieldDef{f.name, f.type == FieldType::AutoInc ? FieldType::Long : f.type, f.size});
  } catch (const EngineError&) {
    // an expression mixing kinds: keep what SQLite gave
  }
}

}  // namespace

SqlCursor::SqlCursor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SqlCursor::~SqlCursor() = default;

const std::vector<FieldDef>& SqlCursor::fields() const { return impl_->fields; }
bool SqlCursor::columnsOfTables() const { return std::all_of(impl_->typed.begin(), impl_->typed.end(), [](bool t) { return t; }); }
std::int64_t SqlCursor::changed() const { return impl_->changed; }

bool SqlCursor::next() {
  Impl& m = *impl_;
  if (!m.ahead.empty()) {
    m.row = std::move(m.ahead.front());
    m.ahead.pop_front();
  } else if (!m.step(m.row)) {
    m.row.clear();
    return false;
  }
  for (std::size_t c = 0; c < m.row.size(); ++c) convertForColumn(m.fields[c], m.row[c]);
  return true;
}

const Value& SqlCursor::value(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= impl_->row.size()) throw EngineError("No current row or no such column");
  return impl_->row[static_cast<std::size_t>(column)];
}

std::unique_ptr<SqlCursor> openLocalSql(Session& session, Database& database, const std::string& sql, const Params& params) {
  auto impl = prepareStatement(session, database, sql, params);
  if (!impl->done) {
    if (impl->writes) {
      // to its end now: its groups commit and its locks go before the rows are read
      std::vector<Value> r;
      while (impl->step(r)) impl->ahead.push_back(std::move(r));
      impl->groups.clear();  // committed
      impl->locks.clear();
    } else if (!impl->fields.empty()) {
      std::vector<Value> r;
      if (impl->step(r)) impl->ahead.push_back(std::move(r));
    }
  }
  // Expression columns take the kind of their value in the first row (text when blank there).
  for (std::size_t c = 0; c < impl->fields.size(); ++c) {
    if (impl->typed[c]) continue;
    kindFromValue(impl->fields[c], impl->ahead.empty() ? Value{} : impl->ahead.front()[c]);
    if (impl->fields[c].type == FieldType::Alpha) impl->fields[c].size = 255;
  }
  return std::unique_ptr<SqlCursor>(new SqlCursor(std::move(impl)));
}

namespace {

// The rows of a query kept packed for a scrollable cursor: each row is its
// raw values one after the other (a kind byte, then 8 bytes of a number or
// a length and the bytes of a text), a few bytes a value instead of a
// value object each; values take their column's kind when read. Rows go
// into chunks of 1 MiB (a longer row into one of its own), so that the
// store grows without copying what it holds.
class PackedRows : public TableDriver {
 public:
  explicit PackedRows(std::vector<FieldDef> fields) : fields_(std::move(fields)) {}

  void add(const std::vector<Value>& row) {
    data_.clear();
    for (const Value& v : row) {
      if (auto* i = std::get_if<std::int64_t>(&v)) {
        data_.push_back(kInt);
        putRaw(*i);
      } else if (auto* d = std::get_if<double>(&v)) {
        data_.push_back(kDouble);
        putRaw(*d);
      } else if (auto* s = std::get_if<std::string>(&v)) {
        data_.push_back(kText);
        putLength(s->size());
        data_.append(*s);
      } else if (auto* b = std::get_if<Bytes>(&v)) {
        data_.push_back(kBlob);
        putLength(b->size());
        data_.append(reinterpret_cast<const char*>(b->data()), b->size());
      } else {
        data_.push_back(kNull);  // SQLite gives no other kinds
      }
    }
    if (chunks_.empty() || chunks_.back().capacity() - chunks_.back().size() < data_.size()) {
      chunks_.emplace_back();
      chunks_.back().reserve(std::max(kChunk, data_.size()));
    }
    std::string& chunk = chunks_.back();
    rows_.push_back({static_cast<std::uint32_t>(chunks_.size() - 1), static_cast<std::uint32_t>(chunk.size())});
    chunk.append(data_);
  }
  void finish() {
    data_ = std::string();
    rows_.shrink_to_fit();
  }
  std::vector<FieldDef>& mutableFields() { return fields_; }

  const std::string& tableName() const override { return name_; }
  const std::vector<FieldDef>& fields() const override { return fields_; }
  int keyFieldCount() const override { return 0; }
  std::int64_t recordCount() const override { return static_cast<std::int64_t>(rows_.size()); }
  std::vector<Value> readRecord(std::int64_t index) const override {
    std::vector<Value> out;
    readRecordInto(index, out);
    return out;
  }
  void readRecordInto(std::int64_t index, std::vector<Value>& out) const override {
    if (index < 0 || index >= recordCount()) throw EngineError("Record position out of range", name_);
    out.resize(fields_.size());
    const Where w = rows_[static_cast<std::size_t>(index)];
    const std::string& chunk = chunks_[w.chunk];
    std::size_t at = w.at;
    for (std::size_t c = 0; c < fields_.size(); ++c) {
      out[c] = decode(chunk, at);
      convertForColumn(fields_[c], out[c]);
    }
  }
  Value readField(std::int64_t index, int field) const override {
    if (index < 0 || index >= recordCount()) throw EngineError("Record position out of range", name_);
    if (field < 0 || field >= static_cast<int>(fields_.size())) throw EngineError("Field number out of range", name_);
    const Where w = rows_[static_cast<std::size_t>(index)];
    const std::string& chunk = chunks_[w.chunk];
    std::size_t at = w.at;
    for (int c = 0; c < field; ++c) skip(chunk, at);
    Value v = decode(chunk, at);
    convertForColumn(fields_[static_cast<std::size_t>(field)], v);
    return v;
  }
  std::int64_t insert(const std::vector<Value>&) override { throw EngineError("Table is read only", name_); }
  std::int64_t update(std::int64_t, const std::vector<Value>&) override { throw EngineError("Table is read only", name_); }
  void remove(std::int64_t) override { throw EngineError("Table is read only", name_); }
  void sync() override {}
  bool isReadOnly() const override { return true; }

 private:
  enum : char { kNull, kInt, kDouble, kText, kBlob };

  template <class T>
  void putRaw(T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    data_.append(b, sizeof(T));
  }
  void putLength(std::size_t n) {
    do {
      char b = static_cast<char>(n & 0x7F);
      n >>= 7;
      if (n) b = static_cast<char>(b | 0x80);
      data_.push_back(b);
    } while (n);
  }
  static std::size_t getLength(const std::string& bytes, std::size_t& at) {
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
      auto b = static_cast<unsigned char>(bytes[at++]);
      n |= static_cast<std::size_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return n;
    }
  }
  static void skip(const std::string& bytes, std::size_t& at) {
    switch (bytes[at++]) {
      case kInt:
      case kDouble: at += 8; break;
      case kText:
      case kBlob: {
        std::size_t n = getLength(bytes, at);
        at += n;
        break;
      }
      default: break;
    }
  }
  static Value decode(const std::string& bytes, std::size_t& at) {
    switch (bytes[at++]) {
      case kInt: {
        std::int64_t i;
        std::memcpy(&i, bytes.data() + at, 8);
        at += 8;
        return i;
      }
      case kDouble: {
        double d;
        std::memcpy(&d, bytes.data() + at, 8);
        at += 8;
        return d;
      }
      case kText: {
        std::size_t n = getLength(bytes, at);
        std::string s(bytes.data() + at, n);
        at += n;
        return s;
      }
      case kBlob: {
        std::size_t n = getLength(bytes, at);
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
        at += n;
        return Bytes(p, p + n);
      }
      default: return Value{};
    }
  }

  static constexpr std::size_t kChunk = std::size_t{1} << 20;
  struct Where {
    std::uint32_t chunk, at;
  };

  std::string name_ = "query";
  std::vector<FieldDef> fields_;
  std::string data_;  // the row being added
  std::vector<std::string> chunks_;
  std::vector<Where> rows_;
};

}  // namespace

std::unique_ptr<TableDriver> openLocalSqlRows(Session& session, Database& database, const std::string& sqlText,
                                              const Params& params) {
  auto impl = prepareStatement(session, database, sqlText, params);
  if (impl->fields.empty()) {
    for (std::vector<Value> r; impl->step(r);) {
    }
    return nullptr;
  }
  auto rows = std::make_unique<PackedRows>(impl->fields);
  // The kinds of expression columns and the widths of text columns as the
  // rows come: an expression takes the kind of its first value (a number
  // when any of its integers' rows holds a fraction).
  const std::size_t ncol = impl->fields.size();
  std::vector<Value> firstValue(ncol);
  std::vector<bool> seen(ncol, false), anyDouble(ncol, false);
  std::vector<int> widest(ncol, 0);
  for (std::vector<Value> r; impl->step(r);) {
    for (std::size_t c = 0; c < ncol; ++c) {
      const Value& v = r[c];
      if (!seen[c] && !isNull(v)) {
        firstValue[c] = v;
        seen[c] = true;
      }
      if (std::holds_alternative<double>(v)) anyDouble[c] = true;
      else if (auto* s = std::get_if<std::string>(&v)) widest[c] = std::max(widest[c], static_cast<int>(s->size()));
    }
    rows->add(r);
  }
  rows->finish();
  std::vector<FieldDef>& fields = rows->mutableFields();
  for (std::size_t c = 0; c < ncol; ++c) {
    FieldDef& f = fields[c];
    if (!impl->typed[c]) {
      kindFromValue(f, firstValue[c]);
      if (f.type == FieldType::Long && anyDouble[c]) f.type = FieldType::Number;
    }
    if (f.type == FieldType::Alpha) f.size = std::max(f.size, widest[c]);
  }
  return rows;
}

SqlResult runLocalSql(Session& session, Database& database, const std::string& sqlText, const Params& params) {
  SqlResult result;
  auto impl = prepareStatement(session, database, sqlText, params);
  std::vector<std::vector<Value>> rows;
  for (std::vector<Value> r; impl->step(r);) rows.push_back(std::move(r));
  result.changed = impl->changed;
  std::vector<FieldDef> fields = impl->fields;
  if (!fields.empty()) {
    for (std::size_t c = 0; c < fields.size(); ++c) {
      FieldDef& f = fields[c];
      if (!impl->typed[c]) {
        // an expression: the kind of its first value decides
        Value firstValue;
        for (const auto& row : rows)
          if (!isNull(row[c])) {
            firstValue = row[c];
            break;
          }
        kindFromValue(f, firstValue);
        if (f.type == FieldType::Long) {
          for (const auto& row : rows)
            if (std::holds_alternative<double>(row[c])) f.type = FieldType::Number;
        }
      }
      for (auto& row : rows) {
        if (f.type == FieldType::Alpha)
          if (auto* s = std::get_if<std::string>(&row[c])) f.size = std::max<int>(f.size, static_cast<int>(s->size()));
        convertForColumn(f, row[c]);
      }
    }
    result.rows = std::make_unique<MemoryTable>("query", fields);
    for (auto& row : rows) result.rows->appendRaw(std::move(row));
    result.rows->setReadOnly(true);
  }
  return result;
}

}  // namespace lhp::engine
