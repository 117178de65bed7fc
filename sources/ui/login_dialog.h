#pragma once
// TFVybBase, the login dialog of the plan database "Vyběr database LHP :":
// the fields "ALIAS :", "USER NAME :" and "PASSWORD :" (masked, empty every
// time the dialog opens) and the buttons "OK" and "Storno". QtLoginPrompt
// asks through it for the unit list.

#include <QDialog>
#include <string>

#include "sources/plan_database.h"

class QLineEdit;
class QPushButton;

namespace lhp::sources {

class TFVybBase : public QDialog {
  Q_OBJECT
 public:
  explicit TFVybBase(QWidget* parent = nullptr);

  QLineEdit* EdAlias = nullptr;
  QLineEdit* EdUser = nullptr;
  QLineEdit* EdPassword = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
};

// The login prompt of a program with a display: the dialog, modal.
class QtLoginPrompt : public LoginPrompt {
 public:
  explicit QtLoginPrompt(QWidget* parent = nullptr) : parent_(parent) {}
  bool Ask(std::string& alias, std::string& user, std::string& password) override;

 private:
  QWidget* parent_;
};

}  // namespace lhp::sources
