#pragma once
// Local SQL over the Paradox and dBASE tables of a directory database.
//
// Statements run in SQLite: every table the statement names (after FROM,
// JOIN, INTO, UPDATE; also a quoted or plain file path, `SELECT * FROM
// "/data/P0110.dbf"`) is mounted as a virtual table over the engine's
// driver, so SELECT [DISTINCT] ... WHERE ... ORDER BY, INSERT, UPDATE (also
// `UPDATE t SET a = b`) and DELETE read and write the files themselves.
// Table names match files whatever their letter case. Values are only ever
// bound as `:name` parameters, never put into the text (a NaN is refused,
// as the drivers refuse it). A statement that fails part-way takes back the
// changes it made.
//
// One call runs one statement: a text holding a second one after ";" (not
// only blanks and comments) runs nothing and fails, and so does a text with
// a NUL character. Statements reach the mounted tables only: SELECT, WITH,
// INSERT, UPDATE, DELETE, REPLACE, VALUES and ALTER TABLE; ATTACH, PRAGMA,
// VACUUM, CREATE and the like are refused. The names of a WITH clause's
// queries and what stands in comments are no tables.
//
// ALTER TABLE runs as a restructure of the table file (a new file renamed
// over the old one, every kept value carried over):
//   ALTER TABLE t ADD [COLUMN] c type [, ADD [COLUMN] c type | , DROP [COLUMN] c]...
//   ALTER TABLE t DROP [COLUMN] c [, ...]
// with the types INTEGER/INT, SMALLINT, CHAR(n)/VARCHAR(n), FLOAT/DOUBLE/
// NUMERIC/DECIMAL/NUMBER/REAL, MONEY, DATE, TIME, TIMESTAMP, BOOLEAN,
// AUTOINC, MEMO. Line breaks count as blanks.
//
// A statement that writes holds the write lock of each table it names from
// its start to its end, and its changes of each Paradox table are one write
// group of the driver (paradox_table.h): they count whole or not at all,
// also when the process is killed in the middle of the statement (the next
// program that opens, reads after a change, or writes the table takes the
// rest of the statement back from the journal beside it). A statement that
// writes several tables commits them one after the other, so a kill between
// two commits keeps the first table's changes. A dBASE table has no write
// groups: a failure takes the statement's changes back record by record,
// and a kill keeps the changes made up to it.
//
// openLocalSql() answers a query's rows as they come from SQLite: a SELECT
// with WHERE runs over the tables' drivers row by row, ORDER BY, GROUP BY
// and DISTINCT use SQLite's own sorter, and nothing of the result is
// copied. runLocalSql() copies the rows into a memory table;
// openLocalSqlRows() keeps them packed; openStreamedRows() answers them
// for the scrollable cursor of Query::open() as they come while it is read
// forward, and packed once it goes back or asks the count.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/memory_table.h"
#include "engine/server_connection.h"

namespace lhp::engine {

class Database;
class Session;

struct SqlResult {
  std::unique_ptr<MemoryTable> rows;  // set for statements that return rows
  std::int64_t changed = 0;           // rows inserted, updated or deleted
};

// A result read row by row, forward only. A query's tables stay open (not
// locked) while it lives; when a table changes under it (a write of the
// session between two rows) the next row fails with an error naming the
// table instead of answering rows of a moved table. A statement that writes
// runs to its end, and commits, when it is opened; its rows (RETURNING) are
// then kept until read.
class SqlCursor {
 public:
  struct Impl;
  explicit SqlCursor(std::unique_ptr<Impl> impl);
  ~SqlCursor();
  SqlCursor(const SqlCursor&) = delete;
  SqlCursor& operator=(const SqlCursor&) = delete;

  // The result's columns: a column of a table has its field's type; an
  // expression takes the kind of its value in the first row (text of up to
  // 255 bytes when it is blank there or there is no row).
  const std::vector<FieldDef>& fields() const;
  // Every column is a table's column, whose kind and size do not depend on the rows.
  bool columnsOfTables() const;
  // Moves to the next row (the first at the first call); false at the end.
  bool next();
  // A value of the current row, of its column's kind.
  const Value& value(int column) const;
  std::int64_t changed() const;  // rows inserted, updated or deleted

 private:
  std::unique_ptr<Impl> impl_;
};

// Runs one statement over the tables of a directory database, its rows read by the cursor.
std::unique_ptr<SqlCursor> openLocalSql(Session& session, Database& database, const std::string& sql, const Params& params = {});

// Runs a query over the tables of a directory database and keeps its rows
// packed (a few bytes a value), as a read-only driver whose values take
// their columns' kinds as they are read: the scrollable cursor of
// Query::open(). Null for a statement without rows (it has run).
std::unique_ptr<TableDriver> openLocalSqlRows(Session& session, Database& database, const std::string& sql,
                                              const Params& params = {});

// The rows of a query for a scrollable cursor: a caller that reads forward
// (the first row, the next, the values of the row it stands on) reads them
// as they come, without a copy; a read of any other row (going back, the
// last row, the count) runs the query again and keeps its rows packed, as
// openLocalSqlRows() does (an error when it then answers fewer rows than
// were read). A statement that writes keeps its rows packed from the start.
// Null for a statement without rows (it has run).
std::unique_ptr<TableDriver> openStreamedRows(Session& session, Database& database, const std::string& sql,
                                              const Params& params = {});

// Runs one statement over the tables of a directory database.
SqlResult runLocalSql(Session& session, Database& database, const std::string& sql, const Params& params = {});

// True when the statement is an ALTER TABLE the engine runs itself.
bool isAlterTable(const std::string& sql);

}  // namespace lhp::engine
