// The read-only table model over a query result of the transfer's grids.
#include "transfer/ui/query_model.h"

#include "base/codepage.h"
#include "engine/table.h"
#include "framework/data/table_cursor.h"

namespace lhp::transfer {

// Copies a query result into strings, so that a grid is answered from memory and not from the
// result's cursor. Load walks the result once in its own order, which makes model row 0 the
// result's record 1; the form relies on that when it goes from a grid row back to a record. Load
// and Clear change names and rows inside a model reset, after which a view has no current row.
void QueryModel::Load(engine::Table& result) {
  beginResetModel();
  columns_.clear();
  rows_.clear();
  TableCursor cursor(result);
  const int n = cursor.FieldCount();
  for (int i = 0; i < n; ++i) columns_.push_back(cursor.FieldName(i));
  for (cursor.First(); !cursor.Eof(); cursor.Next()) {
    std::vector<std::string> row;
    row.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) row.push_back(cursor.FieldText(i));
    rows_.push_back(std::move(row));
  }
  cursor.First();
  endResetModel();
}

void QueryModel::Clear() {
  beginResetModel();
  columns_.clear();
  rows_.clear();
  endResetModel();
}

// With two columns of the same name the leftmost wins.
int QueryModel::Column(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (SameTextAscii(columns_[i], name)) return static_cast<int>(i);
  return -1;
}

// Both indexes are checked: one out of range throws std::out_of_range.
const std::string& QueryModel::Text(int row, int column) const {
  return rows_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
}

// A valid parent is a cell, and cells have no children in a flat table.
int QueryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Rows(); }

int QueryModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  return QString::fromStdString(Text(index.row(), index.column()));
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return {};
  if (section < 0 || section >= static_cast<int>(columns_.size())) return {};
  return QString::fromStdString(columns_[static_cast<std::size_t>(section)]);
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace lhp::transfer
