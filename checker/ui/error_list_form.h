#pragma once
// The error list TSpx_Chyby ("Seznam chyb"): one read-only grid over the
// rows of the error table, in the order they were written, and the texts
// both the grid and the printed report show for a row.

#include <QAbstractTableModel>
#include <QDialog>

#include <filesystem>
#include <functional>
#include <vector>

#include "checker/error_table.h"
#include "checker/ui/error_report.h"

class QTableView;

class QLabel;

namespace lhp::checker {

// The seven fields of a row as shown: numbers in decimal, empty fields blank.
ReportLine ErrorRowTexts(const ErrorRow& row);
std::vector<ReportLine> ErrorRowTexts(const std::vector<ErrorRow>& rows);

class ErrorTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  // The grid's column labels (Odd, Dil, Por, Skupina, Etáž, Číslo kontroly, Poznámka).
  static const std::array<const char*, 7>& ColumnLabels();

  void SetRows(std::vector<ErrorRow> rows);
  const std::vector<ErrorRow>& Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<ErrorRow> rows_;
  std::vector<ReportLine> texts_;
};

class TSpx_Chyby : public QDialog {
  Q_OBJECT
 public:
  explicit TSpx_Chyby(QWidget* parent = nullptr);

  // Where FormShow reads the rows from (the plan-data directory of the data
  // form); an error while reading leaves the grid empty.
  std::function<std::filesystem::path()> PlanDirectory;

  QTableView* DBGrid1;
  // The number of rows listed, below the grid.
  QLabel* LabelPocet;
  ErrorTableModel* Model() const { return model_; }
  // Reads the error table into the grid (FormShow does it).
  void Nacti();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  ErrorTableModel* model_;
};

}  // namespace lhp::checker
