// The rows of a local SQL query for the scrollable cursor of Query::open(): streamed while read forward.
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_error.h"
#include "engine/local_sql.h"
#include "engine/local_sql_parse.h"
#include "engine/table_driver.h"

namespace lhp::engine {

namespace {

// Holds the statement's own cursor and the one row it stands on: a caller
// reading forward (first, next, the values of the current row) reads the
// rows as SQLite makes them, nothing of them kept. A read of another row,
// or readAll() (the count, going backwards, last), runs the query again
// and keeps its rows packed. Every column is a table's (openStreamedRows),
// so the packed rows have the kinds of the stream's.
class StreamedRows : public TableDriver {
 public:
  StreamedRows(Session& session, Database& database, std::string sql, Params params, std::unique_ptr<SqlCursor> cursor)
      : session_(session), database_(database), sql_(std::move(sql)), params_(std::move(params)), cursor_(std::move(cursor)) {
    fields_ = cursor_->fields();
    readMore();
  }

  const std::string& tableName() const override { return name_; }
  const std::vector<FieldDef>& fields() const override { return fields_; }
  int keyFieldCount() const override { return 0; }
  std::int64_t recordCount() const override { return whole_ ? whole_->recordCount() : count_; }
  std::vector<Value> readRecord(std::int64_t index) const override {
    std::vector<Value> out;
    readRecordInto(index, out);
    return out;
  }
  void readRecordInto(std::int64_t index, std::vector<Value>& out) const override {
    if (!whole_ && index == count_ - 1) {
      out = row_;
      return;
    }
    wholeRows().readRecordInto(index, out);
  }
  Value readField(std::int64_t index, int field) const override {
    if (field < 0 || field >= static_cast<int>(fields_.size())) throw EngineError("Field number out of range", name_);
    if (!whole_ && index == count_ - 1) return row_[static_cast<std::size_t>(field)];
    return wholeRows().readField(index, field);
  }
  std::int64_t insert(const std::vector<Value>&) override { throw EngineError("Table is read only", name_); }
  std::int64_t update(std::int64_t, const std::vector<Value>&) override { throw EngineError("Table is read only", name_); }
  void remove(std::int64_t) override { throw EngineError("Table is read only", name_); }
  void sync() override {}
  bool isReadOnly() const override { return true; }

  bool streaming() const override { return !whole_; }
  bool readMore() override {
    if (whole_ || !cursor_) return false;
    if (!cursor_->next()) {
      // At the end: the statement and its tables go, the last row stays at hand.
      cursor_.reset();
      return false;
    }
    row_.resize(fields_.size());
    for (std::size_t c = 0; c < fields_.size(); ++c) row_[c] = cursor_->value(static_cast<int>(c));
    ++count_;
    return true;
  }
  void readAll() override { wholeRows(); }

 private:
  TableDriver& wholeRows() const {
    if (!whole_) {
      cursor_.reset();
      std::unique_ptr<TableDriver> rows = openLocalSqlRows(session_, database_, sql_, params_);
      // Run again over tables that lost rows meanwhile, it could not answer the rows already read.
      if (!rows || rows->recordCount() < count_)
        throw EngineError("The query's tables changed while its rows were read", name_);
      whole_ = std::move(rows);
      row_.clear();
    }
    return *whole_;
  }

  Session& session_;
  Database& database_;
  std::string sql_;
  Params params_;
  std::string name_ = "query";
  std::vector<FieldDef> fields_;
  mutable std::unique_ptr<SqlCursor> cursor_;   // null once at the end or whole
  mutable std::vector<Value> row_;              // the row count_ - 1
  std::int64_t count_ = 0;                      // the rows read forward
  mutable std::unique_ptr<TableDriver> whole_;  // every row, packed
};

}  // namespace

std::unique_ptr<TableDriver> openStreamedRows(Session& session, Database& database, const std::string& sql, const Params& params) {
  // Only a query is run twice: a statement that writes keeps its rows as it ran.
  if (!local_sql::isQueryStatement(sql)) return openLocalSqlRows(session, database, sql, params);
  std::unique_ptr<SqlCursor> cursor = openLocalSql(session, database, sql, params);
  // An expression column takes its kind and width from every row (see openLocalSqlRows).
  if (cursor->fields().empty() || !cursor->columnsOfTables()) {
    cursor.reset();
    return openLocalSqlRows(session, database, sql, params);
  }
  return std::make_unique<StreamedRows>(session, database, sql, params, std::move(cursor));
}

}  // namespace lhp::engine
