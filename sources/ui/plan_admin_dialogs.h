#pragma once
// The dialogs of the plan-database administration: the key dialog
// TFVybLHCID ("Zadej LHC"), the end-of-transaction question TFUkonTrans
// ("Ukončení transakce") and the ODD_ID choice TFVyODDID ("Výběr ODD_ID"),
// with the prompts that show them modally for the model code.

#include <QDialog>
#include <cstdint>
#include <optional>
#include <vector>

#include "sources/plan_unit_admin.h"
#include "sources/unit_selection.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lhp::sources {

class TFVybLHCID : public QDialog {
  Q_OBJECT
 public:
  explicit TFVybLHCID(QWidget* parent = nullptr);
  void SetKey(const LHCKey& key);
  // The key of an accepted dialog.
  std::optional<LHCKey> Key() const { return key_; }

  QLineEdit* EdKod = nullptr;    // "LHC_KOD :"
  QLineEdit* EdKodId = nullptr;  // "LHC_KOD_ID :"
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;  // "Storno"

 private:
  void ok();
  std::optional<LHCKey> key_;
};

class TFUkonTrans : public QDialog {
  Q_OBJECT
 public:
  explicit TFUkonTrans(QWidget* parent = nullptr);
  QPushButton* AnoBtn = nullptr;  // "ANO - provést definitivně změny"
  QPushButton* NeBtn = nullptr;   // "NE - žádná ze změn nebude provedena"
};

class TFVyODDID : public QDialog {
  Q_OBJECT
 public:
  explicit TFVyODDID(QWidget* parent = nullptr);
  void SetFound(std::int64_t odd, const std::vector<std::int64_t>& ids);
  std::int64_t Value() const { return value_; }

  QLabel* LOdd = nullptr;         // the compartment number beside "Byla nalezena oddělění :"
  QListWidget* Grid = nullptr;    // the ODD_ID values found
  QLineEdit* EdOddId = nullptr;   // "Nové nahrávat s ODD_ID:"
  QPushButton* OKBtn = nullptr;

 private:
  void ok();
  std::int64_t value_ = 0;
};

// The key dialog for the unit list.
class QtKeyPrompt : public KeyPrompt {
 public:
  explicit QtKeyPrompt(QWidget* parent = nullptr) : parent_(parent) {}
  std::optional<LHCKey> AskKey(const LHCKey& initial) override;

 private:
  QWidget* parent_;
};

// The dialogs of a selection window.
class QtSelectionPrompts : public SelectionPrompts {
 public:
  explicit QtSelectionPrompts(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  std::optional<LHCKey> AskKey(const LHCKey& initial) override;
  bool AskCommit() override;
  std::int64_t AskOddId(std::int64_t odd, const std::vector<std::int64_t>& found) override;

 private:
  QWidget* parent_;
};

}  // namespace lhp::sources
