#pragma once
// QueryModel: the rows of a query result as a read-only table model for a
// grid. The texts are read once when the result is loaded, so painting
// never moves the result's cursor (the synchronisation and the transfer
// position it themselves).

#include <QAbstractTableModel>

#include <string>
#include <string_view>
#include <vector>

namespace lhp::engine {
class Table;
}  // namespace lhp::engine

namespace lhp::transfer {

class QueryModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit QueryModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // Takes the columns and the texts of every row of an open result; the
  // result is left on its first row.
  void Load(engine::Table& result);
  void Clear();

  // The column of that name ignoring case; -1 when none.
  int Column(std::string_view name) const;
  const std::string& Text(int row, int column) const;
  int Rows() const { return static_cast<int>(rows_.size()); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::vector<std::string> columns_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace lhp::transfer
