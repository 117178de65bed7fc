#pragma once
// The DataCursor of a database-engine table, and the opener that makes one
// for a TDatabaseClass from the engine's session:
//
//   SetDataSourceOpener(TableCursorOpener(session));
//
// Tests without a database hand the entities a MemoryCursor instead.

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/data/data_cursor.h"
#include "framework/data/database_class.h"

namespace lhp::engine {
class Session;
class Table;
}  // namespace lhp::engine

namespace lhp {

class TableCursor : public DataCursor {
 public:
  // Over a table the caller keeps open (not owned).
  explicit TableCursor(engine::Table& table);
  // Over a table of its own.
  explicit TableCursor(std::unique_ptr<engine::Table> table);
  ~TableCursor() override;

  int FieldCount() const override;
  std::string FieldName(int i) const override;
  // The data sizes of the desktop engine's fields: text with its final
  // NUL, 16-bit logicals, memo kinds kept outside the record.
  int FieldDataSize(int i) const override;
  int FieldIndex(std::string_view name) const override;
  std::int64_t RecordCount() override;
  void First() override;
  void Next() override;
  bool Eof() override;
  bool Bof() override;
  std::string FieldText(int field) override;
  std::any GetBookmark() override;
  void GotoBookmark(const std::any& mark) override;
  // The engine's search first (it converts the texts to the fields' types);
  // its record counts only when the texts are exactly the same, otherwise
  // the plain scan decides.
  bool FindByFields(const std::vector<int>& fields, const std::vector<std::string>& texts) override;

  engine::Table& table() { return *table_; }
  // Keeps the owner of a borrowed table (a query and its result) alive.
  void KeepAlive(std::shared_ptr<void> owner) { keep_ = std::move(owner); }

 private:
  std::shared_ptr<void> keep_;
  std::unique_ptr<engine::Table> owned_;
  engine::Table* table_;
};

// Opens the data sets of TDatabaseClass entities through a session (which
// holds the table passwords): tables read-only; the query kinds as the
// query's result rows (the statement is the entity's SQL lines; values reach
// it as parameters, never spliced in). Text tables are not served: they
// raise, and the entity reports that it cannot open them. The session
// outlives the opener.
DataSourceOpener TableCursorOpener(engine::Session& session);

}  // namespace lhp
