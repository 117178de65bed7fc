#pragma once
// The question dialog TdotazF1 ("Ano", "Ne" and, when offered, "Ano všem"
// and "Ne všem"), the yes/no dialog TAnoNeDialog behind AskYesNo, and the
// question service that shows them for model code (framework/questions.h).

#include <QDialog>

#include <string>

#include "framework/core/questions.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace lhp {

// The question dialog. Callers set the caption and the three labels, make
// ButAnoVsem and ButNeVsem visible when the answer may hold for all further
// questions of its kind, optionally give OKBtn the focus, run it modally and
// read Odpoved and ProVsechny. Showing it resets both; Esc and the close box
// leave both false.
class TdotazF1 : public QDialog {
  Q_OBJECT
 public:
  explicit TdotazF1(QWidget* parent = nullptr);

  QPushButton* OKBtn;       // "Ano", the default button
  QPushButton* CancelBtn;   // "Ne", answers Esc; has the focus unless the caller chooses OKBtn
  QFrame* Bevel1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QPushButton* ButAnoVsem;  // "Ano všem", hidden unless shown by the caller
  QPushButton* ButNeVsem;   // "Ne všem", hidden unless shown by the caller

  bool Odpoved = false;
  bool ProVsechny = false;

  // Which button has the focus when the dialog opens (CancelBtn by default).
  void SetYesFocused(bool yes) { yesFocused_ = yes; }
  // Fills the dialog from a question of model code.
  void SetQuestion(const Question& q);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void answer(bool yes, bool forAll);
  bool yesFocused_ = false;
};

// The yes/no dialog: caption "Dialog", a memo holding an empty first line,
// "&Ano" (accepts) and "&Ne" (rejects).
class TAnoNeDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TAnoNeDialog(QWidget* parent = nullptr);
  // Appends the message to the memo as a new line.
  void AddDialogMessage(const std::string& message);

  QFrame* Bevel1;
  QPlainTextEdit* Memo;
  QPushButton* BitBtn1;  // "&Ano"
  QPushButton* BitBtn2;  // "&Ne"
};

// Shows TAnoNeDialog with the message; true exactly for "&Ano".
bool AskYesNoDialog(const std::string& message, QWidget* parent = nullptr);

// Shows the dialogs for model code; install with SetQuestions.
class QtQuestionService : public QuestionService {
 public:
  Answer Ask(const Question& question) override;
  bool AskYesNo(const std::string& message) override;
};

}  // namespace lhp
