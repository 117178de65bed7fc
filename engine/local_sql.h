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

#include <cstdint>
#include <memory>
#include <string>

#include "engine/memory_table.h"
#include "engine/server_connection.h"

namespace lhp::engine {

class Database;
class Session;

struct SqlResult {
  std::unique_ptr<MemoryTable> rows;  // set for statements that return rows
  std::int64_t changed = 0;           // rows inserted, updated or deleted
};

// Runs one statement over the tables of a directory database.
SqlResult runLocalSql(Session& session, Database& database, const std::string& sql, const Params& params = {});

// True when the statement is an ALTER TABLE the engine runs itself.
bool isAlterTable(const std::string& sql);

}  // namespace lhp::engine
