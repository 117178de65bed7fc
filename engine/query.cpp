// Queries: local SQL over table files and pass-through SQL on server databases, as cursors.
#include "engine/query.h"

#include "engine/engine_error.h"
#include "engine/local_sql.h"
#include "engine/session.h"
#include "engine/value_util.h"

namespace lhp::engine {

// Runs one statement of the session's named database. open(), openCursor() and execSql() drop the
// former result first and connect the database if needed. An alias database gets the statement
// through its server connection, a directory database through local SQL; openCursor() refuses an
// alias. The new table or cursor stays with the query, and result() hands out only the table.
Query::Query(Session& session) : session_(session) {}
// Defined here because SqlCursor is only forward-declared in the header, and unique_ptr needs the
// full type to delete it.
Query::~Query() = default;

void Query::setParam(const std::string& name, Value value) {
  // ":Id" and "ID" name one parameter: the colon goes, and letter case is ignored.
  std::string n = !name.empty() && name[0] == ':' ? name.substr(1) : name;
  for (auto& [k, v] : params_) {
    if (equalsIgnoreCase(k, n)) {
      v = std::move(value);
      return;
    }
  }
  params_.emplace_back(n, std::move(value));
}

Table& Query::open() {
  close();
  Database& db = session_.database(databaseName_);
  if (!db.connected()) db.open();
  std::unique_ptr<TableDriver> rows;
  if (db.kind() == DatabaseKind::Alias) {
    rows = db.server().query(sql_, params_);
  } else {
    rows = openStreamedRows(session_, db, sql_, params_);
    if (!rows) throw EngineError("The statement returns no rows");
  }
  // Stored in result_ only once opened, so a failure leaves the query inactive.
  auto t = std::make_unique<Table>(&session_);
  t->setReadOnly(true);
  t->open(std::make_shared<SharedTable>(std::move(rows)));
  result_ = std::move(t);
  return *result_;
}

SqlCursor& Query::openCursor() {
  close();
  Database& db = session_.database(databaseName_);
  if (!db.connected()) db.open();
  if (db.kind() == DatabaseKind::Alias) throw EngineError("A forward cursor needs a directory database", databaseName_);
  cursor_ = openLocalSql(session_, db, sql_, params_);
  return *cursor_;
}

Table& Query::result() {
  if (!result_) throw EngineError("Query is not open");
  return *result_;
}

void Query::close() {
  result_.reset();
  cursor_.reset();
}

std::int64_t Query::execSql() {
  close();
  Database& db = session_.database(databaseName_);
  if (!db.connected()) db.open();
  if (db.kind() == DatabaseKind::Alias) return db.server().execute(sql_, params_);
  return runLocalSql(session_, db, sql_, params_).changed;
}

}  // namespace lhp::engine
