// The question dialogs TdotazF1 and TAnoNeDialog.
#include "framework/ui/question_dialogs.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lhp {
namespace {

// Builds two modal question dialogs and runs them for model code, whose UTF-8 strings are
// converted here by explicit length. TdotazF1 is filled by SetQuestion, resets its answer fields
// when shown, and has them written by its buttons; Ask reads them after exec. TAnoNeDialog keeps
// no answer fields: its result is exec's return value.
QString q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QFont dialogFont(int points, bool bold) {
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSize(points);
  f.setBold(bold);
  return f;
}

}  // namespace

TdotazF1::TdotazF1(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dotazF1"));
  setFont(dialogFont(8, true));
  setMinimumWidth(505);

  OKBtn = new QPushButton(QString::fromUtf8("Ano"), this);
  CancelBtn = new QPushButton(QString::fromUtf8("Ne"), this);
  Bevel1 = new QFrame(this);
  // Placeholder texts stay visible unless SetQuestion or the caller replaces them.
  Label1 = new QLabel(QStringLiteral("Label1"), Bevel1);
  Label2 = new QLabel(QStringLiteral("Label2"), Bevel1);
  Label3 = new QLabel(QStringLiteral("       "), Bevel1);
  ButAnoVsem = new QPushButton(QString::fromUtf8("Ano všem"), this);
  ButNeVsem = new QPushButton(QString::fromUtf8("Ne všem"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  ButAnoVsem->setObjectName(QStringLiteral("ButAnoVsem"));
  ButNeVsem->setObjectName(QStringLiteral("ButNeVsem"));
  OKBtn->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
  CancelBtn->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
  // An explicit hide is needed: otherwise showing the dialog would show these children with it.
  ButAnoVsem->hide();
  ButNeVsem->hide();
  // Return presses this button unless another button has the focus: push buttons in a QDialog are
  // auto-default, so a focused "Ne" takes Return itself.
  OKBtn->setDefault(true);

  Bevel1->setFrameShape(QFrame::Box);
  Bevel1->setFrameShadow(QFrame::Raised);
  auto* labels = new QVBoxLayout(Bevel1);
  labels->addWidget(Label1);
  labels->addWidget(Label2);
  labels->addWidget(Label3);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {OKBtn, CancelBtn, ButAnoVsem, ButNeVsem}) {
    b->setMinimumSize(77, 27);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Bevel1);
  layout->addLayout(buttons);

  connect(OKBtn, &QPushButton::clicked, this, [this] { answer(true, false); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { answer(false, false); });
  connect(ButAnoVsem, &QPushButton::clicked, this, [this] { answer(true, true); });
  connect(ButNeVsem, &QPushButton::clicked, this, [this] { answer(false, true); });
  // Esc and the close box reject: both answers stay false from the show.
}

// Call it before showing the dialog: the focus choice is only stored here and is applied by
// showEvent. The for-all buttons are set both ways, so a reused dialog does not keep them from an
// earlier question.
void TdotazF1::SetQuestion(const Question& question) {
  setWindowTitle(q(question.caption));
  Label1->setText(q(question.line1));
  Label2->setText(q(question.line2));
  Label3->setText(q(question.line3));
  ButAnoVsem->setVisible(question.offerForAll);
  ButNeVsem->setVisible(question.offerForAll);
  SetYesFocused(question.yesFocused);
}

// Clears the answer of an earlier run, because Esc and the close box end the dialog without going
// through answer(). The focus is set last, after the base class has handled the event.
void TdotazF1::showEvent(QShowEvent* e) {
  Odpoved = false;
  ProVsechny = false;
  QDialog::showEvent(e);
  (yesFocused_ ? OKBtn : CancelBtn)->setFocus(Qt::OtherFocusReason);
}

// Stores the fields before accept() or reject() ends the modal loop. "Ne všem" gives Odpoved false
// and ProVsechny true but still rejects, so exec's result cannot tell it from a plain "Ne";
// callers must read the fields.
void TdotazF1::answer(bool yes, bool forAll) {
  Odpoved = yes;
  ProVsechny = forAll;
  if (yes) {
    accept();
  } else {
    reject();
  }
}

TAnoNeDialog::TAnoNeDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AnoNeDialog"));
  setWindowTitle(QStringLiteral("Dialog"));
  // Customized flags with only the title hint ask for a title bar without a close button; Esc
  // still rejects.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setMinimumSize(310, 175);
  Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::Box);
  Memo = new QPlainTextEdit(Bevel1);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setFont(dialogFont(10, true));
  Memo->setReadOnly(true);
  Memo->setPlainText(QString());  // one empty line
  auto* inner = new QVBoxLayout(Bevel1);
  inner->addWidget(Memo);
  BitBtn1 = new QPushButton(QStringLiteral("&Ano"), this);
  BitBtn2 = new QPushButton(QStringLiteral("&Ne"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
  for (QPushButton* b : {BitBtn1, BitBtn2}) b->setMinimumSize(75, 44);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Bevel1);
  layout->addLayout(buttons);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Rebuilds the whole text, so calls add up: the empty memo plus "X" gives "\nX", and a further "Y"
// gives "\nX\nY".
void TAnoNeDialog::AddDialogMessage(const std::string& message) {
  // The memo's lines: its first, empty line, then each message.
  Memo->setPlainText(Memo->toPlainText() + QLatin1Char('\n') + q(message));
}

bool AskYesNoDialog(const std::string& message, QWidget* parent) {
  QPointer<TAnoNeDialog> d = new TAnoNeDialog(parent ? parent : QApplication::activeWindow());
  d->AddDialogMessage(message);
  int result = d->exec();
  // The result is already saved. If the parent destroyed the dialog during exec, the guarded
  // pointer is null and the delete does nothing.
  delete d.data();
  return result == QDialog::Accepted;
}

Answer QtQuestionService::Ask(const Question& question) {
  // The dialog runs a nested event loop; a guarded pointer survives a
  // parent that goes away meanwhile.
  QPointer<TdotazF1> d = new TdotazF1(QApplication::activeWindow());
  d->SetQuestion(question);
  d->exec();
  // Keeps its default values when the dialog was destroyed along with its parent and there is
  // nothing to read.
  Answer a;
  if (d) {
    a.yes = d->Odpoved;
    a.forAll = d->ProVsechny;
    delete d.data();
  }
  // Lets the windows behind the closed dialog repaint before the caller goes on, while user input
  // stays queued so that it cannot start new work here.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return a;
}

// With no parent given, the dialog attaches to the active window.
bool QtQuestionService::AskYesNo(const std::string& message) { return AskYesNoDialog(message); }

}  // namespace lhp
