// The error list form and the grid model over the error table's rows.
#include "checker/ui/error_list_form.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace lhp::checker {

namespace {

// A missing value becomes an empty cell, while a stored 0 is shown as "0", so the two stay
// distinguishable in the list.
std::string text(const std::optional<std::string>& v) { return v ? *v : std::string(); }
std::string text(const std::optional<std::int32_t>& v) { return v ? std::to_string(*v) : std::string(); }

}  // namespace

// The order must match ColumnLabels(), since the model looks up both by the same column number.
// For example, the check number is column 5 and the remark column 6.
ReportLine ErrorRowTexts(const ErrorRow& row) {
  return {text(row.Odd), text(row.Dil), text(row.Por), text(row.Skup), text(row.Etaz), text(row.CisKont),
          row.Poznamka};
}

// Keeps the order and the number of the rows, so line i belongs to row i.
std::vector<ReportLine> ErrorRowTexts(const std::vector<ErrorRow>& rows) {
  std::vector<ReportLine> out;
  out.reserve(rows.size());
  for (const ErrorRow& r : rows) out.push_back(ErrorRowTexts(r));
  return out;
}

// The size of this array also sets the column count. The texts are UTF-8, which headerData()
// relies on when it converts them.
const std::array<const char*, 7>& ErrorTableModel::ColumnLabels() {
  static const std::array<const char*, 7> labels = {"Odd", "Dil", "Por", "Skupina", "Etáž", "Číslo kontroly",
                                                    "Poznámka"};
  return labels;
}

// The reset calls enclose both assignments, so views drop their old indexes before the rows
// change. The texts are built from rows_, because the parameter has already been moved from.
void ErrorTableModel::SetRows(std::vector<ErrorRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  texts_ = ErrorRowTexts(rows_);
  endResetModel();
}

// A valid parent means the children of a cell, and a flat table has none, so the answer is 0.
int ErrorTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ErrorTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(ColumnLabels().size());
}

QVariant ErrorTableModel::data(const QModelIndex& index, int role) const {
  // Checked before any role, because the texts are then indexed without a check of their own.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  if (role == Qt::DisplayRole) return QString::fromStdString(texts_[index.row()][index.column()]);
  // A remark the column cuts is read whole in its tooltip.
  if (role == Qt::ToolTipRole && index.column() + 1 == columnCount())
    return QString::fromStdString(texts_[index.row()][index.column()]);
  if (role == Qt::TextAlignmentRole) {
    // Numbers right-aligned, as a data grid shows integer fields.
    bool number = index.column() == 0 || index.column() == 5;
    return QVariant::fromValue(Qt::Alignment(number ? Qt::AlignRight | Qt::AlignVCenter
                                                    : Qt::AlignLeft | Qt::AlignVCenter));
  }
  return {};
}

QVariant ErrorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row headers count from 1, so row 0 is labelled 1.
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= columnCount()) return {};
  return QString::fromUtf8(ColumnLabels()[section]);
}

// The widgets and the model get this dialog as parent, which deletes them with it.
TSpx_Chyby::TSpx_Chyby(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Spx_Chyby"));
  setWindowTitle(QStringLiteral("Seznam chyb"));
  resize(614, 436);
  model_ = new ErrorTableModel(this);
  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setModel(model_);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->verticalHeader()->setDefaultSectionSize(20);
  // Short designation columns, the remark takes the rest.
  const int widths[] = {40, 30, 30, 90, 40, 90};
  // The columns exist once the model is set, so the widths have to come after setModel(). The
  // seventh column gets none because it is stretched.
  for (int c = 0; c < 6; ++c) DBGrid1->setColumnWidth(c, widths[c]);
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(DBGrid1);
  LabelPocet = new QLabel(this);
  LabelPocet->setObjectName(QStringLiteral("LabelPocet"));
  LabelPocet->setContentsMargins(6, 2, 6, 4);
  layout->addWidget(LabelPocet);
}

// Loads the table anew and replaces all rows of the list. Without a PlanDirectory function, or if
// reading throws a standard exception, the list becomes empty and the label says 0.
void TSpx_Chyby::Nacti() {
  std::vector<ErrorRow> rows;
  try {
    if (PlanDirectory) rows = readErrorTable(PlanDirectory());
  } catch (const std::exception&) {
    // The list of a plan that was never checked, or whose table cannot be
    // read now, is simply empty.
    rows.clear();
  }
  model_->SetRows(std::move(rows));
  // The count is taken from the model, since rows was moved away just before.
  LabelPocet->setText(QStringLiteral("Počet záznamů: %1").arg(model_->rowCount()));
}

// Reading at each showing keeps a reopened list up to date. A list left open keeps its rows until
// Nacti() is called again.
void TSpx_Chyby::showEvent(QShowEvent* e) {
  Nacti();
  QDialog::showEvent(e);
}

}  // namespace lhp::checker
