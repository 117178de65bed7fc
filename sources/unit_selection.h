#pragma once
// The model of the selection window TFDtbVyb over one forest unit: its own
// connection, its selections of compartments, stands, stand groups, bare
// land and other land, the destination unit, and the copy, move and delete
// of the selected part with every row below it. All changes of the window
// form one transaction that UkonciTransakci ends with the ANO/NE question.
//
// One unit is open in one window: a second window of this program is
// refused by its connection name, one of another program on PostgreSQL by
// a row lock on the unit's LHC row that the window holds while it is open.
// Every write runs under a savepoint, so one failed statement never aborts
// the window's transaction.
//
// A check window (MakeCheck) lists the destination on the source window's
// connection, inside its transaction; it copies and deletes nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/server_connection.h"
#include "sources/plan_database.h"
#include "sources/plan_row_copy.h"

namespace lhp {
class StatusLine;
}

namespace lhp::sources {

enum class SelectionKind { None = 0, Compartment = 1, Stand = 2, StandGroup = 3, BareLand = 4, OtherLand = 5 };

inline constexpr const char* kSecondWindowMessage =
    "Nelze připojit databázi. Pravděpodobně se snažíš otevří podruhé stejný LHC.";
inline constexpr const char* kCommittedStatus = "provedeno definitvní zapsání změn z poslední transakce.";
inline constexpr const char* kRolledBackStatus = "Změny z poslední transakce byly opět smazány.";

// The dialogs of the window.
class SelectionPrompts {
 public:
  virtual ~SelectionPrompts() = default;
  // TFVybLHCID ("Zadej LHC"); none for "Storno".
  virtual std::optional<LHCKey> AskKey(const LHCKey& initial) = 0;
  // TFUkonTrans ("Ukončení transakce"): true only for "ANO - provést definitivně změny".
  virtual bool AskCommit() = 0;
  // TFVyODDID ("Výběr ODD_ID"): the ODD_ID for the copies of compartment
  // `odd`, offered `found` with the first in the field.
  virtual std::int64_t AskOddId(std::int64_t odd, const std::vector<std::int64_t>& found) = 0;
};

// Opens a new session (named `name`) to the plan database of the unit list;
// throws EngineError when it cannot.
using ConnectionFactory = std::function<std::unique_ptr<PlanDatabase>(const std::string& name)>;

class UnitSelection {
 public:
  // A source window over `unit` (name `name`).
  UnitSelection(ConnectionFactory connect, const LHCKey& unit, std::string name, SelectionPrompts& prompts,
                StatusLine* status, CopyLog* log);
  // Closes (UkonciTransakci) and frees the unit for another window.
  ~UnitSelection();
  UnitSelection(const UnitSelection&) = delete;
  UnitSelection& operator=(const UnitSelection&) = delete;

  // "ORAC" + kod + "I" + id: the name of the window's connection.
  static std::string ConnectionName(const LHCKey& unit);
  // Connects and takes the unit; false (with the message) when another
  // window or program has it or the database cannot be reached.
  bool OtestujPripojeni();
  // Showing the window: clears its state and runs "Výběr ODD".
  void Show();
  // Closing: UkonciTransakci, then the connection closes.
  void Close();

  const LHCKey& Unit() const { return unit_; }
  const std::string& Name() const { return name_; }
  std::string Caption() const;
  bool IsCheck() const { return source_ != nullptr; }

  // ---- selections ----
  void Vyber(SelectionKind kind);
  SelectionKind DruhVyberu() const;
  const Rows* Selection() const { return selection_ ? &*selection_ : nullptr; }
  int Current() const { return current_; }
  void SetCurrent(int row);
  void ObnovVyber();

  // ---- transaction and destination ----
  bool VyberCilovyLHC();
  void UkonciTransakci();
  const std::optional<LHCKey>& Destination() const { return destination_; }
  const std::string& DestinationName() const { return destinationName_; }
  bool Mazano() const { return mazano_; }
  // The assigned compartment (ODD, ODD_ID of the source) and its new ODD_ID.
  const std::optional<std::pair<std::int64_t, std::int64_t>>& LOdd() const { return lodd_; }
  const std::optional<std::int64_t>& LODD_ID() const { return loddId_; }
  bool InTransaction() const;

  // The check window over the destination; chooses a destination first
  // when none is chosen. Null when none was chosen.
  UnitSelection* MakeCheck();
  UnitSelection* Check() const { return check_.get(); }
  // Called just before the check window's model goes away (its window must close).
  std::function<void()> CheckClosing;

  // ---- copy, move, delete ----
  // Answers whether every row was copied.
  bool Kopiruj();
  // Copies, then deletes the source only when the copy was whole.
  bool Presun();
  // "Smaž" (everything) and "Smaž por.půdu" (stocked land only).
  bool SmazVyber(bool everything);

  PlanDatabase& Database();

 private:
  // A check window over `destination` on the session of `source`.
  UnitSelection(UnitSelection& source, const LHCKey& destination, std::string name);

  void status(const std::string& text);
  Rows query(const std::string& sql, const engine::Params& params);
  std::int64_t count(const std::string& sql, const engine::Params& params);
  void takeUnit();
  RowCondition PodminkaVyberuLHC(const LHCKey& unit, SelectionKind kind, std::int64_t oddId) const;
  RowCondition PodminkaVyberu(SelectionKind kind) const;
  bool ExistujeVCilovem(SelectionKind kind, std::int64_t oddId);
  bool PorostMaPozemky(std::int64_t odd, std::int64_t oddId, const std::string& dil, const std::string& por);
  void PriradODD_ID();
  std::int64_t ODD_IDProKopii() const;
  CopyReport copyTables(const std::vector<std::string>& tables, const RowCondition& where);
  void deleteTables(const std::vector<std::string>& tables, const RowCondition& where);
  void NabidniSmazaniPorostu(std::int64_t odd, std::int64_t oddId, const std::string& dil, const std::string& por);
  std::int64_t rowInt(const char* column) const;
  std::string rowText(const char* column) const;
  void clearState();
  void dropCheck();

  ConnectionFactory connect_;
  LHCKey unit_;
  std::string name_;
  SelectionPrompts* prompts_;
  StatusLine* status_;
  CopyLog* log_;
  std::unique_ptr<PlanDatabase> own_;
  UnitSelection* source_ = nullptr;
  bool registered_ = false;

  SelectionKind lastKind_ = SelectionKind::None;
  std::optional<Rows> selection_;
  int current_ = -1;
  std::optional<LHCKey> destination_;
  std::string destinationName_;
  std::optional<std::pair<std::int64_t, std::int64_t>> lodd_;
  std::optional<std::int64_t> loddId_;
  bool mazano_ = false;
  std::unique_ptr<UnitSelection> check_;
};

}  // namespace lhp::sources
