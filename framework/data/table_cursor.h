#pragma once
// The DataCursor of a database-engine table, and the opener that makes one
// for a TDatabaseClass. Header-only and written against the members of the
// engine's table cursor (engine/table.h), so that the framework
// neither includes nor links the engine: the data-source layer instantiates
// it with lhp::engine::Table and its session.
//
//   SetDataSourceOpener(TableCursorOpener<engine::Table>(session));

#include <any>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/data/data_cursor.h"
#include "framework/data/database_class.h"

namespace lhp {

template <class Table>
class TableCursor : public DataCursor {
 public:
  // Over a table the caller keeps open (not owned).
  explicit TableCursor(Table& table) : table_(&table) {}
  // Over a table of its own.
  explicit TableCursor(std::unique_ptr<Table> table) : owned_(std::move(table)), table_(owned_.get()) {}

  int FieldCount() const override { return table_->fieldCount(); }
  std::string FieldName(int i) const override { return table_->fieldDef(i).name; }
  // The data sizes of the desktop engine's fields: text with its final
  // NUL, 16-bit logicals, memo kinds kept outside the record.
  int FieldDataSize(int i) const override {
    const auto& f = table_->fieldDef(i);
    using T = std::remove_cvref_t<decltype(f.type)>;
    switch (f.type) {
      case T::Alpha: return f.size + 1;
      case T::Short: return 2;
      case T::Long:
      case T::AutoInc:
      case T::Date:
      case T::Time: return 4;
      case T::Number:
      case T::Currency:
      case T::Timestamp: return 8;
      case T::Bcd: return 34;
      case T::Logical: return 2;
      case T::Bytes: return f.size;
      default: return 0;
    }
  }
  int FieldIndex(std::string_view name) const override { return table_->fieldIndex(name); }
  std::int64_t RecordCount() override { return table_->recordCount(); }
  void First() override { table_->first(); }
  void Next() override { table_->next(); }
  bool Eof() override { return table_->eof() || table_->isEmpty(); }
  bool Bof() override { return table_->bof(); }
  std::string FieldText(int field) override {
    if (Eof()) return {};
    return table_->asString(table_->fieldDef(field).name);
  }
  std::any GetBookmark() override { return table_->bookmark(); }
  void GotoBookmark(const std::any& mark) override {
    using Mark = decltype(table_->bookmark());
    if (const auto* m = std::any_cast<Mark>(&mark)) {
      if (!m->empty() && table_->bookmarkValid(*m)) table_->gotoBookmark(*m);
    }
  }

  // The engine's search first (it converts the texts to the fields' types);
  // its record counts only when the texts are exactly the same, otherwise
  // the plain scan decides.
  bool FindByFields(const std::vector<int>& fields, const std::vector<std::string>& texts) override {
    if (fields.empty() || fields.size() != texts.size()) return DataCursor::FindByFields(fields, texts);
    using Value = std::remove_cvref_t<decltype(table_->value(0))>;
    std::string names;
    std::vector<Value> values;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      names += (k ? ";" : "") + FieldName(fields[k]);
      values.emplace_back(texts[k]);
    }
    std::any start = GetBookmark();
    try {
      if (table_->locate(names, values)) {
        bool same = true;
        for (std::size_t k = 0; k < fields.size() && same; ++k) same = FieldText(fields[k]) == texts[k];
        if (same) return true;
      } else {
        return false;
      }
    } catch (const std::exception&) {
      // A text that does not convert to the field's type: scan.
    }
    GotoBookmark(start);
    return DataCursor::FindByFields(fields, texts);
  }

  Table& table() { return *table_; }
  // Keeps the owner of a borrowed table (a query and its result) alive.
  void KeepAlive(std::shared_ptr<void> owner) { keep_ = std::move(owner); }

 private:
  std::shared_ptr<void> keep_;
  std::unique_ptr<Table> owned_;
  Table* table_;
};

// Opens the data sets of TDatabaseClass entities through a session (which
// holds the table passwords): tables read-only; with a query type, the
// query kinds as the query's result rows (the statement is the entity's SQL
// lines; values reach it as parameters, never spliced in). Text tables are
// not served: they raise, and the entity reports that it cannot open them.
template <class Table, class Session, class Query = void>
DataSourceOpener TableCursorOpener(Session& session) {
  return [&session](const DataSourceRequest& r) -> std::unique_ptr<DataCursor> {
    if (r.type == TDSType::dstTable) {
      auto table = std::make_unique<Table>(&session);
      table->setDatabaseName(r.databaseName);
      table->setTableName(r.tableName);
      table->setIndexName(r.indexName);
      table->setReadOnly(true);
      table->open();
      return std::make_unique<TableCursor<Table>>(std::move(table));
    }
    if constexpr (!std::is_void_v<Query>) {
      if (r.type == TDSType::dstSQL || r.type == TDSType::dstSQLdef) {
        auto query = std::make_shared<Query>(session);
        query->setDatabaseName(r.databaseName);
        for (const std::string& line : r.sql) query->addSqlLine(line);
        Table& rows = query->open();
        auto cursor = std::make_unique<TableCursor<Table>>(rows);
        cursor->KeepAlive(query);
        return cursor;
      }
    }
    throw std::runtime_error("tento druh zdroje dat není podporován");
  };
}

}  // namespace lhp
