// The conflict dialog of the transfer: its controls and how they set the answer.
#include "transfer/ui/conflict_dialog.h"

#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace lhp::transfer {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TFNahraj::TFNahraj(QWidget* parent) : QDialog(parent) {
  setModal(true);
  resize(435, 247);
  QFont system = font();
  system.setPixelSize(13);
  setFont(system);

  QFont bold("Arial");
  bold.setPixelSize(16);
  bold.setBold(true);
  auto* layout = new QVBoxLayout(this);
  for (QLabel** label : {&Label1, &Label2, &Label3}) {
    *label = new QLabel(this);
    (*label)->setFont(bold);
    (*label)->setStyleSheet("color: black");
    layout->addWidget(*label);
  }

  auto* box = new QHBoxLayout;
  LabelOzn = new QLabel("Označení přihrávaného", this);
  EditOzn = new QLineEdit(this);
  EditOzn->setFixedWidth(49);
  LabelOzn->setBuddy(EditOzn);
  box->addWidget(LabelOzn);
  box->addWidget(EditOzn);
  box->addStretch(1);
  layout->addLayout(box);
  LabelOzn->hide();
  EditOzn->hide();
  EditOzn->installEventFilter(this);

  Button3 = new QPushButton("Nenahrávat, ponechat starý", this);
  Button1 = new QPushButton("Nahrát nový jako další", this);
  ButPrehrat = new QPushButton("Smazat původní a nahrát nový", this);
  ButtonS = new QPushButton("Sehrát oba  dohromady", this);
  for (QPushButton* b : {Button3, Button1, ButPrehrat, ButtonS}) {
    // Enter belongs to the designation box; no button is the default.
    b->setAutoDefault(false);
    layout->addWidget(b);
  }

  // The controls keep their names, for scripts that drive the dialog.
  Label1->setObjectName("Label1");
  Label2->setObjectName("Label2");
  Label3->setObjectName("Label3");
  LabelOzn->setObjectName("LabelOzn");
  EditOzn->setObjectName("EditOzn");
  Button3->setObjectName("Button3");
  Button1->setObjectName("Button1");
  ButPrehrat->setObjectName("ButPrehrat");
  ButtonS->setObjectName("ButtonS");

  connect(Button3, &QPushButton::clicked, this, [this] { answerAndClose("N"); });
  connect(Button1, &QPushButton::clicked, this, [this] {
    Odpoved = "D";
    showDesignation();
    EditOzn->setFocus();
  });
  connect(ButPrehrat, &QPushButton::clicked, this, [this] { answerAndClose("P"); });
  connect(ButtonS, &QPushButton::clicked, this, [this] { answerAndClose("S"); });
  connect(EditOzn, &QLineEdit::textEdited, this, [this] { Odpoved = "D"; });
  connect(EditOzn, &QLineEdit::returnPressed, this, [this] {
    Odpoved = "D";
    accept();
  });
}

bool TFNahraj::Ask(const ConflictQuestion& question) {
  Label1->setText(q(question.Label1));
  Label2->setText(q(question.Label2));
  Label3->setText(q(question.Label3));
  ButtonS->setVisible(question.ShowMerge);
  exec();
  return Odpoved != "Z";
}

std::string TFNahraj::Designation() const { return EditOzn->text().toStdString(); }

void TFNahraj::showEvent(QShowEvent* event) {
  if (event->spontaneous()) return QDialog::showEvent(event);
  Odpoved = Odpoved == "ZD" ? "D" : "Z";
  QDialog::showEvent(event);
  // The box takes the focus only to correct a rejected designation: entering
  // it chooses "D", which a dialog closed to cancel must not have chosen.
  if (Odpoved == "D" && EditOzn->isVisible()) {
    EditOzn->setFocus();
    EditOzn->selectAll();
  } else {
    Button3->setFocus();
  }
}

bool TFNahraj::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EditOzn) {
    if (event->type() == QEvent::FocusIn) Odpoved = "D";
    // Keys that edit nothing (arrows, Home) choose "D" as well.
    if (event->type() == QEvent::KeyPress) Odpoved = "D";
  }
  return QDialog::eventFilter(watched, event);
}

void TFNahraj::answerAndClose(const char* answer) {
  Odpoved = answer;
  accept();
}

void TFNahraj::showDesignation() {
  LabelOzn->show();
  EditOzn->show();
}

}  // namespace lhp::transfer
