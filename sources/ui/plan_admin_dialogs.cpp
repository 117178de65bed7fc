// The key dialog, the end-of-transaction question and the ODD_ID choice of the plan-database administration.
#include "sources/ui/plan_admin_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/core/ui_services.h"

namespace lhp::sources {

// Shows the questions of the plan-database administration as modal dialogs and turns the answers
// into plain values. Each prompt method builds its dialog for one call, runs exec() and reads the
// result from the dialog before it is destroyed. The key and ODD_ID dialogs check their input in
// ok() through ParseUnitKey and call accept() only when it parses, so wrong input leaves them open
// for correction. Cancelling yields no key, or "no" to the commit question, while the ODD_ID
// choice still returns a number.
TFVybLHCID::TFVybLHCID(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Zadej LHC"));
  setModal(true);
  auto* form = new QFormLayout;
  EdKod = new QLineEdit(this);
  EdKodId = new QLineEdit(this);
  form->addRow(QStringLiteral("LHC_KOD :"), EdKod);
  form->addRow(QStringLiteral("LHC_KOD_ID :"), EdKodId);
  auto* buttons = new QDialogButtonBox(this);
  // ActionRole keeps the button box from emitting accepted(). The click goes to ok() instead,
  // which decides whether the dialog may close.
  OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::ActionRole);
  CancelBtn = buttons->addButton(QStringLiteral("Storno"), QDialogButtonBox::RejectRole);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &TFVybLHCID::ok);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void TFVybLHCID::SetKey(const LHCKey& key) {
  EdKod->setText(QString::number(key.kod));
  EdKodId->setText(QString::number(key.id));
}

void TFVybLHCID::ok() {
  // The trimmed text is put back into the fields, so the user sees exactly what was parsed: "
  // 200000 " becomes "200000".
  EdKod->setText(EdKod->text().trimmed());
  EdKodId->setText(EdKodId->text().trimmed());
  // Each attempt overwrites key_, and a failed one leaves it empty. Since accept() follows only a
  // successful parse, an accepted dialog holds a key.
  key_ = ParseUnitKey(EdKod->text().toStdString(), EdKodId->text().toStdString());
  if (!key_) {
    ShowMessage(kKeyInputInvalid);
    return;
  }
  accept();
}

TFUkonTrans::TFUkonTrans(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Ukončení transakce"));
  setModal(true);
  AnoBtn = new QPushButton(QStringLiteral("ANO - provést definitivně změny"), this);
  NeBtn = new QPushButton(QStringLiteral("NE - žádná ze změn nebude provedena"), this);
  // NE is the default, and Escape or closing the window also ends in reject(), so only pressing
  // ANO can answer yes.
  NeBtn->setDefault(true);
  connect(AnoBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(NeBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(AnoBtn);
  layout->addWidget(NeBtn);
}

TFVyODDID::TFVyODDID(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Výběr ODD_ID"));
  setModal(true);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Byla nalezena oddělění :"), this));
  LOdd = new QLabel(this);
  top->addWidget(LOdd);
  Grid = new QListWidget(this);
  EdOddId = new QLineEdit(this);
  auto* edit = new QHBoxLayout;
  edit->addWidget(new QLabel(QStringLiteral("Nové nahrávat s ODD_ID:"), this));
  edit->addWidget(EdOddId);
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &TFVyODDID::ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(new QLabel(QStringLiteral("s níže uvedenými  ID:"), this));
  layout->addWidget(Grid);
  layout->addLayout(edit);
  layout->addWidget(OKBtn);
}

// Lists the identifiers found and offers the first one. It goes into value_ as well as the edit,
// because Value() is read even when the dialog is closed without OK: for ids 3 and 7, closing
// gives 3. With no ids, a new dialog has an empty edit and the value 0.
void TFVyODDID::SetFound(std::int64_t odd, const std::vector<std::int64_t>& ids) {
  LOdd->setText(QString::number(odd));
  Grid->clear();
  for (std::int64_t id : ids) Grid->addItem(QString::number(id));
  if (!ids.empty()) {
    EdOddId->setText(QString::number(ids.front()));
    value_ = ids.front();
  }
}

// Every copied row takes this value: only a whole number is accepted.
void TFVyODDID::ok() {
  // ParseUnitKey serves as the number parser here: the typed text stands in the place of the unit
  // code and "0" fills the identifier, so "12" comes back as kod 12. Whatever is refused as a unit
  // code is refused here too.
  const std::optional<LHCKey> k = ParseUnitKey(EdOddId->text().toStdString(), "0");
  if (!k) {
    ShowMessage(kKeyInputInvalid);
    return;
  }
  value_ = k->kod;
  accept();
}

std::optional<LHCKey> QtKeyPrompt::AskKey(const LHCKey& initial) {
  TFVybLHCID dlg(parent_);
  dlg.SetKey(initial);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return dlg.Key();
}

// The key prompt is built for each call, so it takes the parent last given to SetParent.
std::optional<LHCKey> QtSelectionPrompts::AskKey(const LHCKey& initial) { return QtKeyPrompt(parent_).AskKey(initial); }

bool QtSelectionPrompts::AskCommit() {
  TFUkonTrans dlg(parent_);
  return dlg.exec() == QDialog::Accepted;
}

std::int64_t QtSelectionPrompts::AskOddId(std::int64_t odd, const std::vector<std::int64_t>& found) {
  TFVyODDID dlg(parent_);
  dlg.SetFound(odd, found);
  // Closing the dialog without OK keeps the value offered first.
  dlg.exec();
  return dlg.Value();
}

}  // namespace lhp::sources
