#pragma once
// TFDtbVyb, the selection window over one forest unit ("Výběry " + key +
// name) and, over the same session, its read-only check window
// ("Kontrola ..."). The window shows the model's selection in a grid, its
// destination and ODD_ID assignment, the mark "Mazáno", a status line and
// the log of failed rows; activating it refreshes the selection.

#include <QWidget>
#include <memory>

#include "framework/tools/general_helpers.h"
#include "sources/ui/plan_admin_dialogs.h"
#include "sources/unit_selection.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace lhp::sources {

class TFDtbVyb : public QWidget {
  Q_OBJECT
 public:
  // Opens the window of `unit`; null (after the message) when the unit is
  // open in another window or program.
  static TFDtbVyb* Open(ConnectionFactory connect, const LHCKey& unit, const std::string& name,
                        QWidget* parent = nullptr);
  ~TFDtbVyb() override;

  UnitSelection& Model() { return *model_; }
  // The grid and the labels from the model.
  void Refresh();
  TFDtbVyb* CheckWindow() const { return check_; }

  QLabel* LLHC_KOD = nullptr;
  QLabel* LLHC_KOD_ID = nullptr;
  QLabel* LLHC_NAZ = nullptr;
  QLabel* LLHC_KODcopy = nullptr;
  QLabel* LLHC_KOD_IDCopy = nullptr;
  QLabel* LLHC_NAZcopy = nullptr;
  QLabel* LOddLabel = nullptr;
  QLabel* LODD_IDLabel = nullptr;
  QLabel* LMazano = nullptr;
  QLineEdit* InfoEdit = nullptr;
  QTableWidget* Grid = nullptr;
  QPlainTextEdit* Log = nullptr;
  QPushButton* ButODD = nullptr;
  QPushButton* ButPOR = nullptr;
  QPushButton* ButPSK = nullptr;
  QPushButton* ButBZL = nullptr;
  QPushButton* ButJP = nullptr;
  QPushButton* ButUkonci = nullptr;
  QPushButton* ButKopiruj = nullptr;
  QPushButton* ButPresun = nullptr;
  QPushButton* ButKontrola = nullptr;
  QPushButton* ButSmaz = nullptr;
  QPushButton* ButSmazPorPudu = nullptr;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  class WindowLog;
  explicit TFDtbVyb(QWidget* parent);
  // A check window shows its source's check model without owning it.
  void showCheck(UnitSelection* check);
  template <class Op>
  void run(Op op);
  void openCheck();

  std::unique_ptr<WindowLog> log_;
  std::unique_ptr<StatusLine> status_;
  std::unique_ptr<QtSelectionPrompts> prompts_;
  std::unique_ptr<UnitSelection> owned_;
  UnitSelection* model_ = nullptr;
  TFDtbVyb* check_ = nullptr;
};

}  // namespace lhp::sources
