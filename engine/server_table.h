#pragma once
// A table of a server database as a driver, so that cursors work on it as
// on a table file. The rows are read once when the table is opened and
// kept in the order the server gave them; writes go to the server at once
// (each its own statement, inside the connection's transaction when one
// is active) and update the kept rows. A row is addressed on the server by
// its row identity (SQLite rowid, PostgreSQL ctid); where the backend has
// none (ODBC), by the values of all its fields.
//
// Field types come from the declared column types (VARCHAR(n) -> Alpha n,
// INTEGER -> Long, SMALLINT -> Short, DOUBLE/NUMERIC -> Number, DATE,
// TIMESTAMP, BOOLEAN -> Logical, TEXT -> Memo).

#include <memory>

#include "engine/server_connection.h"
#include "engine/row_vector_table.h"

namespace lhp::engine {

class ServerTable : public RowVectorTable {
 public:
  // `table` is one name (quoted in the statements, never taken for SQL);
  // it matches the server's table whatever its letter case.
  static std::unique_ptr<ServerTable> open(std::shared_ptr<ServerConnection> server, const std::string& table, bool readOnly);
  // Creates the table from field definitions (CREATE TABLE).
  static void create(ServerConnection& server, const std::string& table, const std::vector<FieldDef>& fields);

  int keyFieldCount() const override { return 0; }
  std::int64_t insert(const std::vector<Value>& row) override;
  std::int64_t update(std::int64_t index, const std::vector<Value>& row) override;
  void remove(std::int64_t index) override;

 private:
  ServerTable() = default;
  std::vector<Value> checkedRow(const std::vector<Value>& row) const;
  std::string whereRow(std::int64_t index, Params& params) const;

  std::shared_ptr<ServerConnection> server_;
  enum class Identity { Rowid, Ctid, Values } identity_ = Identity::Values;
  std::vector<Value> ids_;  // row identity per row (Rowid, Ctid)
  std::string sqlName_;     // the table's name quoted for statement texts
};

}  // namespace lhp::engine
