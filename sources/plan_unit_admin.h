#pragma once
// Administration of whole forest units in the plan database: delete,
// renumber and copy into a second database (LHP_NOVA), and the search for
// stand-group texts holding an apostrophe. Each of delete, renumber and
// copy is one transaction: a failure or a lost connection part-way leaves
// the unit as it was. The key of a unit counts as taken when any plan
// table (PARC_PL_JP included) holds rows of it, so nothing is merged into
// orphan rows.
//
// LhcAdministration runs the buttons of the unit list ("Zrus LHC",
// "Přečísluj  LHC ", "Kopíruj LHC", "VybČárka") with their questions and
// messages; the key dialog TFVybLHCID comes through KeyPrompt.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_error.h"
#include "sources/plan_database.h"
#include "sources/plan_row_copy.h"

namespace lhp {
class StatusLine;
}

namespace lhp::sources {

// The unit's tables, rows below first: the order of delete and renumber.
const std::vector<std::string>& UnitTablesChildrenFirst();
// The unit's tables below LHC, parents first: the order of a copy.
const std::vector<std::string>& UnitTablesParentsFirst();

inline constexpr const char* kDeleteQuestionLine2 =
    "bude nenávratně smazán (bez možnosti rollbacku). Mám to opravdu učinit ?";
inline constexpr const char* kKeyInputInvalid = "Zadání není v pořádku.";
inline constexpr const char* kUnitLockedMessage =
    "Řádky tohoto LHC má rozpracované jiné okno nebo program (neukončená transakce). Ukonči tam transakci a zkus to znovu.";
// How long an administration statement waits for rows another connection holds.
inline constexpr int kAdminLockTimeoutMs = 5000;

// A lock wait that ran out: another connection holds uncommitted changes.
class UnitLockedError : public engine::EngineError {
 public:
  explicit UnitLockedError(const std::string& database) : engine::EngineError(kUnitLockedMessage, database) {}
};

// "Nelze přejmenovat. LHC_KOD "k", LHC_KOD_ID "i" již existuje. Zadej znovu." and its kin.
std::string KeyTakenMessage(const char* verb, const LHCKey& key, const char* state = " již existuje. Zadej znovu.");

// Parses the two fields of the key dialog (blanks trimmed); none unless both are integers.
std::optional<LHCKey> ParseUnitKey(const std::string& kod, const std::string& id);

// Whether any plan table holds rows of the key.
bool UnitKeyInUse(PlanDatabase& db, const LHCKey& key);
// The unit's name, empty when it has no LHC row.
std::string UnitName(PlanDatabase& db, const LHCKey& key);

// Deletes every row of the unit in one transaction. Throws UnitLockedError
// when another connection holds rows of it, EngineError on other failures;
// nothing is deleted then.
void SmazLHC(PlanDatabase& db, const LHCKey& key, const std::string& name, StatusLine* status,
             int lockTimeoutMs = kAdminLockTimeoutMs);
// Gives every row of the unit the new key in one transaction.
void PrecislujLHC(PlanDatabase& db, const LHCKey& from, const LHCKey& to, StatusLine* status,
                  int lockTimeoutMs = kAdminLockTimeoutMs);
// Copies the unit under a new key into `dest` in one transaction. When rows
// failed, `keepPartial` decides (none: roll back); answers what was copied
// and whether it was committed.
struct UnitCopyResult {
  CopyReport report;
  bool committed = false;
};
UnitCopyResult ZkopirujLHC(PlanDatabase& source, PlanDatabase& dest, const LHCKey& from, const LHCKey& to, CopyLog* log,
                           StatusLine* status);

// One found stand group of the apostrophe search.
struct ApostropheRow {
  std::int64_t kod = 0, odd = 0;
  std::string dil, por, psk, text;
  double psk_p = 0;
};
// The stand groups of units with LHC_KOD_ID 0 and 100000 <= LHC_KOD <
// 1000100 whose PSK_TEXT holds an apostrophe: one bound query.
std::vector<ApostropheRow> HledejApostrofy(PlanDatabase& db);
// The row as a selection condition "or( LHC_KOD=... )" (text for the log,
// its values quoted so that it stays a valid condition).
std::string ApostropheCondition(const ApostropheRow& r);

// The key dialog TFVybLHCID ("Zadej LHC"); none for "Storno".
class KeyPrompt {
 public:
  virtual ~KeyPrompt() = default;
  virtual std::optional<LHCKey> AskKey(const LHCKey& initial) = 0;
};

// The administration buttons of the unit list.
class LhcAdministration {
 public:
  LhcAdministration(TFU_DTB_LES& list, KeyPrompt& keys, StatusLine* status, CopyLog* log);

  // "Zrus LHC": asks, deletes, stands the list on the neighbour.
  bool ZrusLHC();
  // "Přečísluj  LHC ": asks for a free key, renumbers, stands on it.
  bool PrecislujLHC();
  // "Kopíruj LHC": logs `nova` in, asks for a key free there, copies.
  bool KopirujLHC(PlanDatabase& nova);
  // "VybČárka": writes one condition line per stand group found.
  std::size_t VybCarka();

 private:
  void status(const std::string& text);
  std::optional<LHCKey> askFreeKey(PlanDatabase& db, const char* verb);
  TFU_DTB_LES& list_;
  KeyPrompt& keys_;
  StatusLine* status_;
  CopyLog* log_;
};

}  // namespace lhp::sources
