// The login dialog of the plan database and the prompt that shows it.
#include "sources/ui/login_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lhp::sources {

// Asks for a database login through a modal form of three line edits. The constructor wires the
// button box so that OK ends exec() with Accepted and Storno with Rejected. Ask builds a new
// dialog for each call, offers the caller's alias and user as defaults, and writes all three
// arguments back only after OK.
TFVybBase::TFVybBase(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("Vyběr database LHP :"));
  setModal(true);
  auto* form = new QFormLayout;
  EdAlias = new QLineEdit(this);
  EdUser = new QLineEdit(this);
  EdPassword = new QLineEdit(this);
  EdPassword->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("ALIAS :"), EdAlias);
  form->addRow(QStringLiteral("USER NAME :"), EdUser);
  form->addRow(QStringLiteral("PASSWORD :"), EdPassword);
  auto* buttons = new QDialogButtonBox(this);
  OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  CancelBtn = buttons->addButton(QStringLiteral("Storno"), QDialogButtonBox::RejectRole);
  OKBtn->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

bool QtLoginPrompt::Ask(std::string& alias, std::string& user, std::string& password) {
  TFVybBase dlg(parent_);
  dlg.EdAlias->setText(QString::fromStdString(alias));
  dlg.EdUser->setText(QString::fromStdString(user));
  dlg.EdPassword->clear();
  // Escape and the window's close button end here like Storno, before any argument is written, so
  // the caller's strings stay as they were.
  if (dlg.exec() != QDialog::Accepted) return false;
  alias = dlg.EdAlias->text().trimmed().toStdString();
  user = dlg.EdUser->text().trimmed().toStdString();
  // Unlike the alias and user, the password is not trimmed: leading or trailing spaces count as
  // part of it.
  password = dlg.EdPassword->text().toStdString();
  dlg.EdPassword->clear();
  return true;
}

}  // namespace lhp::sources
