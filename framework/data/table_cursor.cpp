// The DataCursor over an engine table and the opener of TDatabaseClass data sets.
#include "framework/data/table_cursor.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "base/assert.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"

namespace lhp {

// owned_ stays empty, so the destructor leaves the caller's table alone.
TableCursor::TableCursor(engine::Table& table) : table_(&table) {}

// table_ is read from owned_, which works because owned_ is declared before it; the other order
// would read a pointer not yet constructed.
TableCursor::TableCursor(std::unique_ptr<engine::Table> table) : owned_(std::move(table)), table_(owned_.get()) {}

// Defined here because the header only forward-declares engine::Table, and deleting the owned
// table needs the full type. Members go in reverse order, so keep_ is released last.
TableCursor::~TableCursor() = default;

int TableCursor::FieldCount() const { return table_->fieldCount(); }

std::string TableCursor::FieldName(int i) const { return table_->fieldDef(i).name; }

int TableCursor::FieldDataSize(int i) const {
  using T = engine::FieldType;
  const engine::FieldDef& f = table_->fieldDef(i);
  switch (f.type) {
    // A text field of size 10 answers 11.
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
    case T::Memo:
    case T::FormattedMemo:
    case T::Blob:
    case T::Graphic:
    case T::Ole: return 0;
  }
  LHP_UNREACHABLE("every enumerator is answered above");
}

int TableCursor::FieldIndex(std::string_view name) const { return table_->fieldIndex(name); }

std::int64_t TableCursor::RecordCount() { return table_->recordCount(); }

void TableCursor::First() { table_->first(); }

void TableCursor::Next() { table_->next(); }

// An empty table counts as at its end whatever eof() says, so a loop until Eof() runs zero times
// over it.
bool TableCursor::Eof() { return table_->eof() || table_->isEmpty(); }

bool TableCursor::Bof() { return table_->bof(); }

std::string TableCursor::FieldText(int field) {
  // Without a current record the text is empty and the engine is not asked for a value.
  if (Eof()) return {};
  return table_->asString(table_->fieldDef(field).name);
}

std::any TableCursor::GetBookmark() { return table_->bookmark(); }

void TableCursor::GotoBookmark(const std::any& mark) {
  // The pointer form of any_cast gives null for an empty mark or one of another type, where the
  // reference form would throw. Such a mark, like an empty or outdated bookmark, leaves the cursor
  // where it is.
  if (const auto* m = std::any_cast<engine::Bookmark>(&mark)) {
    if (!m->empty() && table_->bookmarkValid(*m)) table_->gotoBookmark(*m);
  }
}

bool TableCursor::FindByFields(const std::vector<int>& fields, const std::vector<std::string>& texts) {
  if (fields.empty() || fields.size() != texts.size()) return DataCursor::FindByFields(fields, texts);
  std::string names;
  std::vector<engine::Value> values;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    // Fields ID and NAZEV give "ID;NAZEV", with the values in the same order.
    names += (k ? ";" : "") + FieldName(fields[k]);
    values.emplace_back(texts[k]);
  }
  std::any start = GetBookmark();
  try {
    if (table_->locate(names, values)) {
      bool same = true;
      // The engine matches converted values, so the record it finds may show another text: "07"
      // could find a number shown as "7". One difference sends the search to the scan.
      for (std::size_t k = 0; k < fields.size() && same; ++k) same = FieldText(fields[k]) == texts[k];
      if (same) return true;
    } else {
      // A plain miss by the engine is final; only a differing text or an exception leads to the
      // scan.
      return false;
    }
  } catch (const std::exception&) {
    // A text that does not convert to the field's type: scan.
  }
  // locate() may have moved the cursor, so the scan is given the record the caller was on.
  GotoBookmark(start);
  return DataCursor::FindByFields(fields, texts);
}

DataSourceOpener TableCursorOpener(engine::Session& session) {
  return [&session](const DataSourceRequest& r) -> std::unique_ptr<DataCursor> {
    if (r.type == TDSType::dstTable) {
      auto table = std::make_unique<engine::Table>(&session);
      table->setDatabaseName(r.databaseName);
      table->setTableName(r.tableName);
      table->setIndexName(r.indexName);
      table->setReadOnly(true);
      table->open();
      return std::make_unique<TableCursor>(std::move(table));
    }
    if (r.type == TDSType::dstSQL || r.type == TDSType::dstSQLdef) {
      // The rows belong to the query, which would die at the end of this block and leave the
      // cursor with a dangling table; the shared pointer handed to KeepAlive() makes it live as
      // long as the cursor.
      auto query = std::make_shared<engine::Query>(session);
      query->setDatabaseName(r.databaseName);
      for (const std::string& line : r.sql) query->addSqlLine(line);
      engine::Table& rows = query->open();
      auto cursor = std::make_unique<TableCursor>(rows);
      cursor->KeepAlive(query);
      return cursor;
    }
    throw std::runtime_error("tento druh zdroje dat není podporován");
  };
}

}  // namespace lhp
