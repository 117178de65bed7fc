#pragma once
// The query component: a statement with named parameters run against a
// database of the session. On a directory database it runs as local SQL
// over the table files; on an alias database it is passed through to the
// server. open() answers the rows as a read-only cursor; execSql() runs a
// statement without rows and answers the rows it changed.

#include <memory>
#include <string>

#include "engine/server_connection.h"
#include "engine/table.h"

namespace lhp::engine {

class Session;
class SqlCursor;

class Query {
 public:
  explicit Query(Session& session);
  ~Query();

  void setDatabaseName(std::string name) { databaseName_ = std::move(name); }
  const std::string& databaseName() const { return databaseName_; }
  // The statement; lines of a multi-line statement joined with "\n".
  void setSql(std::string sql) { sql_ = std::move(sql); }
  void addSqlLine(const std::string& line) { sql_ += (sql_.empty() ? "" : "\n") + line; }
  const std::string& sql() const { return sql_; }
  // A value for ":name" in the statement (the name without its colon).
  void setParam(const std::string& name, Value value);
  void clearParams() { params_.clear(); }

  // Runs the statement and opens its rows; the cursor belongs to the query
  // and lives until close() or the next open().
  Table& open();
  // Runs the statement of a directory database and answers its rows as
  // they come (see SqlCursor in local_sql.h), without a copy; the cursor
  // belongs to the query and lives until close() or the next open.
  SqlCursor& openCursor();
  Table& result();
  bool active() const { return result_ != nullptr || cursor_ != nullptr; }
  void close();
  std::int64_t execSql();

 private:
  Session& session_;
  std::string databaseName_;
  std::string sql_;
  Params params_;
  std::unique_ptr<Table> result_;
  std::unique_ptr<SqlCursor> cursor_;
};

}  // namespace lhp::engine
