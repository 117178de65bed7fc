#pragma once
// TFNahraj, the dialog "what to do with a unit the target already has":
// three bold lines the engine fills, the designation box "Označení
// přihrávaného" (hidden until "Nahrát nový jako další" is chosen, then
// shown for the dialog's life) and four answers. Made once for the
// program's life; the engine reads and writes its answer Odpoved.

#include <QDialog>
#include <string>

#include "transfer/transfer_engine.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace lhp::transfer {

class TFNahraj : public QDialog, public ConflictDialog {
  Q_OBJECT
 public:
  explicit TFNahraj(QWidget* parent = nullptr);

  // Fills the lines, offers or hides the merge and shows the dialog
  // modally. False when it was closed while the answer is still "Z":
  // nothing was chosen, and the transfer is cancelled.
  bool Ask(const ConflictQuestion& question) override;
  std::string Designation() const override;

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* LabelOzn = nullptr;
  QLineEdit* EditOzn = nullptr;
  QPushButton* Button3 = nullptr;     // "Nenahrávat, ponechat starý": N
  QPushButton* Button1 = nullptr;     // "Nahrát nový jako další": D, shows the box
  QPushButton* ButPrehrat = nullptr;  // "Smazat původní a nahrát nový": P
  QPushButton* ButtonS = nullptr;     // "Sehrát oba  dohromady": S

 protected:
  // A rejected designation ("ZD") is validated again unless the user
  // chooses otherwise; any other answer starts undecided.
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void answerAndClose(const char* answer);
  void showDesignation();
};

}  // namespace lhp::transfer
