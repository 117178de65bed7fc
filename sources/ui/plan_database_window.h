#pragma once
// TFU_DTB_LESForm, the window "Seznam LHC" of the plan database: a grid
// over the forest units (every column of LHC, in key order), the buttons
// "Zobraz jen LHC", "Zrus LHC", "Přečísluj  LHC ", "Kopíruj LHC",
// "LHC výběry", "VybČárka" and "OprČarka", a hidden auxiliary grid, a
// plain-text log and a one-line status edit. It has no confirm button: the
// unit current when the window closes is the choice.
//
// The window is the face of the list TFU_DTB_LES (plan_database.h), which
// it owns: showing it logs in and opens the list; freeing it commits what
// completed and disconnects. The administration buttons run the actions of
// AkceSeznamuLHC; a button without its action stays disabled.

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sources/plan_database.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace lhp {
class LineEditStatus;
}

namespace lhp::sources {

class TLesniCelek;
class TFU_DTB_LESForm;

// The administration of whole forest units behind the window's buttons.
// Each action gets the window: its list (Seznam(), with the connection and
// the current unit), log, auxiliary grid and status line. After an action
// the window shows the list again as it then stands (an action that
// renumbers or copies moves it with Seznam().NastavNaLHC first).
struct AkceSeznamuLHC {
  std::function<void(TFU_DTB_LESForm&)> ZrusLHC;       // "Zrus LHC"
  std::function<void(TFU_DTB_LESForm&)> PrecislujLHC;  // "Přečísluj  LHC "
  std::function<void(TFU_DTB_LESForm&)> KopirujLHC;    // "Kopíruj LHC"
  std::function<void(TFU_DTB_LESForm&)> LHCVybery;     // "LHC výběry"
  std::function<void(TFU_DTB_LESForm&)> VybCarka;      // "VybČárka"
  std::function<void(TFU_DTB_LESForm&)> OprCarka;      // "OprČarka"
};

// The actions every new window gets unless it is given its own; a program
// sets them once at its start.
AkceSeznamuLHC& VychoziAkceSeznamuLHC();

// Resolves an alias name of the login dialog.
using AliasResolver = std::function<std::optional<PlanAlias>(const std::string&)>;

class TFU_DTB_LESForm : public QDialog {
  Q_OBJECT
 public:
  // `prompt` asks for the login (nullptr: the login dialog TFVybBase over
  // this window); `progress` is the caller's status line, which the window's
  // own line replaces while it is shown.
  TFU_DTB_LESForm(AliasResolver aliases, LoginPrompt* prompt = nullptr, StatusLine* progress = nullptr,
                  QWidget* parent = nullptr);
  ~TFU_DTB_LESForm() override;

  TFU_DTB_LES& Seznam() { return *list_; }
  // The unit of the current row; nothing when the list is not open or empty.
  std::optional<LHCKey> Vybrana() const;
  void SetAkce(AkceSeznamuLHC akce);
  // Rereads the grid from the list (after an action changed it).
  void UkazSeznam();
  // The window's status line (its edit line).
  StatusLine* Status() const;
  // Adds a line to the log.
  void Zapis(const std::string& line);

  QTableWidget* GridLHC = nullptr;
  QTableWidget* PomocnaMrizka = nullptr;  // hidden unless a maintenance tool shows it
  QPlainTextEdit* Log = nullptr;
  QLineEdit* StatusEdit = nullptr;
  QPushButton* ZobrazBtn = nullptr;
  QPushButton* ZrusBtn = nullptr;
  QPushButton* PrecislujBtn = nullptr;
  QPushButton* KopirujBtn = nullptr;
  QPushButton* VyberyBtn = nullptr;
  QPushButton* VybCarkaBtn = nullptr;
  QPushButton* OprCarkaBtn = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void obnov();
  void spust(const std::function<void(TFU_DTB_LESForm&)>& akce);
  void updateButtons();

  std::unique_ptr<LoginPrompt> ownPrompt_;
  std::unique_ptr<LineEditStatus> status_;
  StatusLine* progress_;
  std::unique_ptr<TFU_DTB_LES> list_;
  AkceSeznamuLHC akce_;
  bool filling_ = false;
};

// Gives the forest unit the plan database of a program with a display:
// the window above (modal, over `parent`) for choosing the unit, and the
// list with the login dialog for loading it (source kind 5).
void NastavDatabaziLHP(TLesniCelek& unit, QWidget* parent, AliasResolver aliases);

// Gives the forest unit the unit picker of the enterprise database (source
// kind 9): its units listed by code, identifier and name in a modal list
// over `parent`; leaving the list loads nothing.
void NastavDatabaziVZQ(TLesniCelek& unit, QWidget* parent);

}  // namespace lhp::sources
