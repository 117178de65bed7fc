// The table driver over a server database table reached through SOCI.
#include "engine/server_table.h"

#include "base/assert.h"
#include "engine/engine_error.h"
#include "engine/value_util.h"

namespace lhp::engine {

namespace {

// Turns a column type as the catalogue spells it into a field definition. "varchar(40)" with
// length 0 becomes Alpha 40, "numeric(10,2)" becomes Number, and a type not listed here becomes
// Alpha with the known size or 255.
FieldDef fieldFromDeclared(const std::string& name, std::string type, int length) {
  type = toUpperAscii(trimBlanks(type));
  int size = length;
  if (auto p = type.find('('); p != std::string::npos) {
    // A length from the catalogue comes first; the number in the brackets counts only without one.
    // atoi stops at the first character that is no digit, so "10,2)" gives 10.
    if (size <= 0) size = std::atoi(type.c_str() + p + 1);
    type = trimBlanks(type.substr(0, p));
  }
  FieldDef f{name, FieldType::Alpha, size > 0 ? size : 255};
  if (type == "INTEGER" || type == "INT" || type == "BIGINT" || type == "INT4" || type == "INT8") f = {name, FieldType::Long, 0};
  else if (type == "SMALLINT" || type == "INT2") f = {name, FieldType::Short, 0};
  else if (type.find("DOUBLE") == 0 || type == "REAL" || type == "FLOAT" || type == "NUMERIC" || type == "DECIMAL" || type == "NUMBER")
    f = {name, FieldType::Number, 0};
  else if (type == "DATE") f = {name, FieldType::Date, 0};
  else if (type.find("TIMESTAMP") == 0 || type == "DATETIME") f = {name, FieldType::Timestamp, 0};
  else if (type == "BOOLEAN" || type == "BOOL") f = {name, FieldType::Logical, 0};
  else if (type == "TEXT" || type == "CLOB") f = {name, FieldType::Memo, 0};
  else if (type == "BLOB" || type == "BYTEA") f = {name, FieldType::Blob, 0};
  return f;
}

// The way back from a field type to a column type, used by create(). It is not one to one: AutoInc
// and Time come back as Long when the table is opened again, Currency and Bcd as Number.
std::string declaredType(const FieldDef& f, const std::string& backend) {
  switch (f.type) {
    case FieldType::Alpha: return "VARCHAR(" + std::to_string(f.size > 0 ? f.size : 255) + ")";
    case FieldType::Short: return "SMALLINT";
    case FieldType::Long:
    case FieldType::AutoInc: return "INTEGER";
    case FieldType::Number:
    case FieldType::Currency:
    case FieldType::Bcd: return "DOUBLE PRECISION";
    case FieldType::Date: return "DATE";
    case FieldType::Time: return "INTEGER";
    case FieldType::Timestamp: return "TIMESTAMP";
    case FieldType::Logical: return "BOOLEAN";
    case FieldType::Memo:
    case FieldType::FormattedMemo: return "TEXT";
    case FieldType::Bytes:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::Ole: return backend == "postgresql" ? "BYTEA" : "BLOB";
  }
  // The switch has no default, so that the compiler can warn when a new field type is added
  // without an answer here.
  LHP_UNREACHABLE("every enumerator is answered above");
}

bool isPostgres(const std::string& backend) { return backend == "postgresql" || backend == "postgres" || backend == "pg"; }

// The table's name in statement texts, always quoted: a table name is never
// SQL. PostgreSQL folds unquoted names to lower case, and so does this.
std::string quotedTable(const std::string& table, const std::string& backend) {
  return quoteIdent(isPostgres(backend) ? toLowerAscii(table) : table);
}

}  // namespace

// Works in three steps: the catalogue gives the declared types and the kind of row identity, one
// SELECT fetches all rows with that identity in front, and each value is then converted to its
// field's type. A missing table shows up only in the second step, as the error of the SELECT.
std::unique_ptr<ServerTable> ServerTable::open(std::shared_ptr<ServerConnection> server, const std::string& table, bool readOnly) {
  // The constructor is private, so make_unique cannot call it.
  std::unique_ptr<ServerTable> t(new ServerTable());
  t->server_ = std::move(server);
  t->name_ = table;
  t->readOnly_ = readOnly;
  ServerConnection& s = *t->server_;
  std::string b = s.backend();
  t->sqlName_ = quotedTable(table, b);
  // Declared column types.
  std::vector<FieldDef> declared;
  // Failing to read the catalogue is not fatal. The identity is set only after its query worked,
  // so on failure the table falls back to the types of the result and to finding rows by their
  // values.
  try {
    if (b == "sqlite3" || b == "sqlite") {
      auto cols = s.query("SELECT name, type FROM pragma_table_info(:t)", {{"t", table}});
      for (std::int64_t i = 0; i < cols->recordCount(); ++i)
        declared.push_back(fieldFromDeclared(std::get<std::string>(cols->readField(i, 0)),
                                             valueToText(cols->readField(i, 1), FieldType::Alpha), 0));
      t->identity_ = Identity::Rowid;
    } else if (b == "postgresql" || b == "postgres" || b == "pg") {
      auto cols = s.query(
          "SELECT column_name, data_type, character_maximum_length, table_name FROM information_schema.columns "
          "WHERE table_schema = current_schema() AND lower(table_name) = lower(:t) ORDER BY ordinal_position",
          {{"t", table}});
      // the name as the server holds it (a table created with a quoted name keeps its case)
      if (cols->recordCount() > 0) t->sqlName_ = quoteIdent(std::get<std::string>(cols->readField(0, 3)));
      for (std::int64_t i = 0; i < cols->recordCount(); ++i) {
        // The length may arrive as an integer or as a double, depending on how the column is read,
        // and is null for types without one. Then n stays 0 and the default size applies.
        Value len = cols->readField(i, 2);
        int n = 0;
        if (auto* x = std::get_if<std::int64_t>(&len)) n = static_cast<int>(*x);
        if (auto* d = std::get_if<double>(&len)) n = static_cast<int>(*d);
        declared.push_back(fieldFromDeclared(std::get<std::string>(cols->readField(i, 0)),
                                             valueToText(cols->readField(i, 1), FieldType::Alpha), n));
      }
      t->identity_ = Identity::Ctid;
    }
  } catch (const EngineError&) {
    declared.clear();
  }
  // The identity gets its own alias and comes first, so it can be split off by position. ctid is
  // read as text so that it can be kept as a Value and bound again later.
  std::string idExpr = t->identity_ == Identity::Rowid ? "rowid AS lhp_rowid_, " : t->identity_ == Identity::Ctid ? "ctid::text AS lhp_rowid_, " : "";
  std::unique_ptr<MemoryTable> rows;
  try {
    rows = s.query("SELECT " + idExpr + "* FROM " + t->sqlName_, {}, table);
  } catch (const EngineError& e) {
    // Thrown again so that the error names the table and not the database.
    throw EngineError(e.message(), table);
  }
  std::size_t skip = idExpr.empty() ? 0 : 1;
  std::size_t n = rows->fields().size() - skip;
  // The declared types are used only when they match the result column for column. With the
  // identity in front, six result columns leave n = 5 and need five declared ones; otherwise the
  // types the query reported are taken.
  if (declared.size() == n) {
    t->fields_ = declared;
  } else {
    t->fields_.assign(rows->fields().begin() + static_cast<std::ptrdiff_t>(skip), rows->fields().end());
  }
  for (std::int64_t i = 0; i < rows->recordCount(); ++i) {
    std::vector<Value> r = rows->readRecord(i);
    if (skip) t->ids_.push_back(r[0]);
    std::vector<Value> row(n);
    for (std::size_t k = 0; k < n; ++k) {
      try {
        row[k] = coerceValue(r[k + skip], t->fields_[k]);
      } catch (const EngineError&) {
        // A value that does not fit its declared type is kept as the server gave it, so that one
        // odd value does not stop the whole table from opening.
        row[k] = r[k + skip];
      }
    }
    t->rows_.push_back(std::move(row));
  }
  return t;
}

// Column names are quoted as they are given, so on PostgreSQL they keep their letter case while
// the table name is folded to lower case.
void ServerTable::create(ServerConnection& server, const std::string& table, const std::vector<FieldDef>& fields) {
  std::string ddl = "CREATE TABLE " + quotedTable(table, server.backend()) + " (";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) ddl += ", ";
    ddl += quoteIdent(fields[i].name) + " " + declaredType(fields[i], server.backend());
  }
  server.execute(ddl + ")");
}

// Both insert() and update() pass through here before they build a statement, so a read-only table
// or a value that cannot be converted stops them before the server is asked.
std::vector<Value> ServerTable::checkedRow(const std::vector<Value>& row) const {
  checkWritable();
  return convertedRow(row, 0);
}

// Builds the condition that finds the kept row on the server and appends its values to params. The
// names lhp_id and lhp_w0, lhp_w1 and so on do not clash with the lhp_v names that update() has
// put there before.
std::string ServerTable::whereRow(std::int64_t index, Params& params) const {
  checkIndex(index);
  std::size_t i = static_cast<std::size_t>(index);
  if (identity_ == Identity::Rowid) {
    params.emplace_back("lhp_id", ids_[i]);
    return " WHERE rowid = :lhp_id";
  }
  if (identity_ == Identity::Ctid) {
    params.emplace_back("lhp_id", ids_[i]);
    // The identity was read as text, and PostgreSQL needs it as a tid again to compare it with
    // ctid.
    return " WHERE ctid = CAST(:lhp_id AS tid)";
  }
  std::string w;
  for (std::size_t k = 0; k < fields_.size(); ++k) {
    w += w.empty() ? " WHERE " : " AND ";
    const Value& v = rows_[i][k];
    // A comparison with NULL never matches, so null fields need their own form. A row with A = 5
    // and B null gives A = :lhp_w0 AND B IS NULL, each name quoted, and binds one value.
    if (isNull(v)) {
      w += quoteIdent(fields_[k].name) + " IS NULL";
    } else {
      std::string p = "lhp_w" + std::to_string(k);
      w += quoteIdent(fields_[k].name) + " = :" + p;
      params.emplace_back(p, v);
    }
  }
  return w;
}

// The server comes first and the kept rows after it: when the statement fails, rows_ is unchanged.
// The new row goes to the end, so its index is the last one.
std::int64_t ServerTable::insert(const std::vector<Value>& row) {
  std::vector<Value> r = checkedRow(row);
  std::string cols, vals;
  Params params;
  for (std::size_t k = 0; k < fields_.size(); ++k) {
    if (k) cols += ", ", vals += ", ";
    cols += quoteIdent(fields_[k].name);
    vals += ":lhp_v" + std::to_string(k);
    params.emplace_back("lhp_v" + std::to_string(k), r[k]);
  }
  std::string sql = "INSERT INTO " + sqlName_ + " (" + cols + ") VALUES (" + vals + ")";
  try {
    if (identity_ == Identity::Ctid) {
      auto id = server_->query(sql + " RETURNING ctid::text", params);
      ids_.push_back(id->readField(0, 0));
    } else {
      server_->execute(sql, params);
      // SQLite keeps the last rowid per connection, so it must be asked for before another insert
      // runs on the same one.
      if (identity_ == Identity::Rowid) ids_.push_back(server_->query("SELECT last_insert_rowid()")->readField(0, 0));
    }
  } catch (const EngineError& e) {
    throw EngineError(e.message(), name_);
  }
  rows_.push_back(std::move(r));
  return recordCount() - 1;
}

// Sets all fields, not just the changed ones, and keeps the row at its index. The kept row is
// replaced only after the server has accepted the statement.
std::int64_t ServerTable::update(std::int64_t index, const std::vector<Value>& row) {
  checkIndex(index);
  std::vector<Value> r = checkedRow(row);
  std::string set;
  Params params;
  for (std::size_t k = 0; k < fields_.size(); ++k) {
    if (k) set += ", ";
    set += quoteIdent(fields_[k].name) + " = :lhp_v" + std::to_string(k);
    params.emplace_back("lhp_v" + std::to_string(k), r[k]);
  }
  std::string sql = "UPDATE " + sqlName_ + " SET " + set + whereRow(index, params);
  try {
    if (identity_ == Identity::Ctid) {
      // In PostgreSQL an update writes a new version of the row with a new ctid. The new one is
      // taken back here, or the next update of this row would look for the old version.
      auto id = server_->query(sql + " RETURNING ctid::text", params);
      // No row came back, so the version read earlier is no longer there: it was updated or
      // deleted in the meantime.
      if (id->recordCount() != 1) throw EngineError("Record was changed by another user", name_);
      ids_[static_cast<std::size_t>(index)] = id->readField(0, 0);
    } else {
      server_->execute(sql, params);
    }
  } catch (const EngineError& e) {
    throw EngineError(e.message(), name_);
  }
  rows_[static_cast<std::size_t>(index)] = std::move(r);
  return index;
}

void ServerTable::remove(std::int64_t index) {
  checkWritable();
  Params params;
  std::string sql = "DELETE FROM " + sqlName_ + whereRow(index, params);
  try {
    server_->execute(sql, params);
  } catch (const EngineError& e) {
    throw EngineError(e.message(), name_);
  }
  rows_.erase(rows_.begin() + index);
  // ids_ runs parallel to rows_ and must lose the same position, or later rows would be addressed
  // by the identity of a neighbour. It is empty when rows are found by their values.
  if (!ids_.empty()) ids_.erase(ids_.begin() + index);
}

}  // namespace lhp::engine
