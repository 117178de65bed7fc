// The selection window's model: one unit, one connection and one transaction; copy, move and delete of its parts.
#include "sources/unit_selection.h"

#include <mutex>
#include <set>

#include "engine/engine_error.h"
#include "engine/value_util.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/plan_unit_admin.h"

namespace lhp::sources {

using engine::EngineError;
using engine::Params;
using engine::Value;

namespace {

// The connection names of the units open in this program.
std::set<std::string>& openUnits() {
  // Shared by all models in the process; callers hold openUnitsMutex() while they read or change
  // it.
  static std::set<std::string> names;
  return names;
}
std::mutex& openUnitsMutex() {
  static std::mutex m;
  return m;
}

// Row locks and savepoints are used on this backend alone; others skip them.
bool isPostgres(PlanDatabase& db) {
  const std::string b = engine::toLowerAscii(db.connection().backend());
  return b == "postgresql" || b == "postgres" || b == "pg";
}

// Copied ahead of the lower tables when a compartment or a stand is selected, with POROST first
// because the other rows belong to a stand.
const std::vector<std::string> kStandTables = {"POROST", "BEZLESI", "JINE_POZ", "PREKRYV"};
// One condition is applied to the whole list, so each table here needs the key columns down to
// PSK.
const std::vector<std::string> kLowerTables = {"POROST_SKUP", "PS_V_KU", "ETAZ", "DREV_ZALES", "DREVINA", "SKODY"};

// The column list of each query matters beyond display: DruhVyberu recognises the kind by the
// columns, and the row conditions read their keys from them.
struct SelectionSql {
  SelectionKind kind;
  const char* sql;
};
const SelectionSql kSelections[] = {
    {SelectionKind::Compartment,
     "SELECT DISTINCT ODD, ODD_ID FROM POROST WHERE LHC_KOD=:k AND LHC_KOD_ID=:i ORDER BY ODD, ODD_ID"},
    {SelectionKind::Stand,
     "SELECT ODD, ODD_ID, DIL, POR FROM POROST WHERE LHC_KOD=:k AND LHC_KOD_ID=:i ORDER BY ODD, ODD_ID, DIL, POR"},
    {SelectionKind::StandGroup, "SELECT ODD, ODD_ID, DIL, POR, PSK FROM POROST_SKUP WHERE LHC_KOD=:k AND LHC_KOD_ID=:i "
                                "ORDER BY ODD, ODD_ID, DIL, POR, PSK"},
    {SelectionKind::BareLand, "SELECT ODD, ODD_ID, DIL, POR, BZL, BZL_ID FROM BEZLESI WHERE LHC_KOD=:k AND "
                              "LHC_KOD_ID=:i ORDER BY ODD, ODD_ID, DIL, POR, BZL, BZL_ID"},
    {SelectionKind::OtherLand, "SELECT ODD, ODD_ID, DIL, POR, JP, JP_ID FROM JINE_POZ WHERE LHC_KOD=:k AND "
                               "LHC_KOD_ID=:i ORDER BY ODD, ODD_ID, DIL, POR, JP, JP_ID"},
};

const char* levelName(SelectionKind k) {
  switch (k) {
    case SelectionKind::Compartment: return "oddělění";
    case SelectionKind::Stand: return "porostu";
    case SelectionKind::StandGroup: return "porostní skupiny";
    case SelectionKind::BareLand: return "bezlesí";
    case SelectionKind::OtherLand: return "jiného pozemku";
    default: return "";
  }
}

// Shown by Kopiruj when the destination already has the selected part.
const char* existsMessage(SelectionKind k) {
  switch (k) {
    case SelectionKind::Compartment: return "Nelze kopírovat, oddělení už existuje.";
    case SelectionKind::Stand: return "Nelze kopírovat, porost už existuje.";
    case SelectionKind::StandGroup: return "Nelze kopírovat, PSK už existuje.";
    case SelectionKind::BareLand: return "Nelze kopírovat, BZL už existuje.";
    case SelectionKind::OtherLand: return "Nelze kopírovat, JP už existuje.";
    default: return "";
  }
}

}  // namespace

// Makes no connection; OtestujPripojeni does that. Prompts, status line and log are kept as plain
// pointers and must outlive the model.
UnitSelection::UnitSelection(ConnectionFactory connect, const LHCKey& unit, std::string name, SelectionPrompts& prompts,
                             StatusLine* status, CopyLog* log)
    : connect_(std::move(connect)), unit_(unit), name_(std::move(name)), prompts_(&prompts), status_(status), log_(log) {}

// A check model has no connection of its own and reaches the database through source_, so the
// source must outlive it. It has no status line or log.
UnitSelection::UnitSelection(UnitSelection& source, const LHCKey& destination, std::string name)
    : unit_(destination), name_(std::move(name)), prompts_(source.prompts_), status_(nullptr), log_(nullptr),
      source_(&source) {}

UnitSelection::~UnitSelection() {
  try {
    // Close can throw on a lost connection, and an exception must not leave a destructor.
    Close();
  } catch (...) {
    // A lost connection: the server rolls back.
  }
  CheckClosing = nullptr;
  check_.reset();
}

std::string UnitSelection::ConnectionName(const LHCKey& unit) {
  // The letter between the numbers keeps keys apart: 12-3 gives ORAC12I3 and 1-23 gives ORAC1I23.
  return "ORAC" + std::to_string(unit.kod) + "I" + std::to_string(unit.id);
}

std::string UnitSelection::Caption() const {
  const std::string k = std::to_string(unit_.kod) + "-" + std::to_string(unit_.id) + " " + name_;
  return (IsCheck() ? "Kontrola " : "Výběry ") + k;
}

PlanDatabase& UnitSelection::Database() {
  // A check model uses its source's session, which is how it sees rows that are not committed yet.
  if (source_) return source_->Database();
  // Reached before OtestujPripojeni has succeeded or after Close.
  if (!own_) throw EngineError("Database is not connected", ConnectionName(unit_));
  return *own_;
}

bool UnitSelection::InTransaction() const {
  if (source_) return source_->InTransaction();
  return own_ && own_->InTransaction();
}

void UnitSelection::status(const std::string& text) { ShowStatusInEdit(text, status_); }

// On PostgreSQL the window's transaction holds the unit's LHC row, so a
// second program cannot open the unit and a delete of it waits (and runs
// out of time) instead of changing rows the window works on.
void UnitSelection::takeUnit() {
  if (!isPostgres(*own_)) return;
  // A row lock lasts until its transaction ends, so the transaction is started first, and the lock
  // has to be taken again after a commit or rollback. NOWAIT makes a held row fail at once, which
  // OtestujPripojeni turns into its message.
  own_->connection().startTransaction();
  own_->connection().query("SELECT LHC_KOD FROM LHC WHERE LHC_KOD=:k AND LHC_KOD_ID=:i FOR UPDATE NOWAIT",
                           {{"k", unit_.kod}, {"i", unit_.id}});
}

// Guards the unit twice: the set of names stops a second window in this program, the row lock in
// takeUnit a second program. Calling it again on an open model changes nothing.
bool UnitSelection::OtestujPripojeni() {
  if (IsCheck()) return true;
  const std::string n = ConnectionName(unit_);
  {
    std::lock_guard<std::mutex> g(openUnitsMutex());
    // insert() reports false when the name is already there, so the test and the reservation are
    // one step under the mutex.
    if (!registered_ && !openUnits().insert(n).second) {
      ShowMessage(kSecondWindowMessage);
      return false;
    }
    registered_ = true;
  }
  try {
    if (!own_) {
      // The name is reserved by now, so connecting can take its time without holding the mutex.
      own_ = connect_(n);
      if (!own_ || !own_->Connected()) throw EngineError("Database is not connected", n);
      SetLockTimeout(*own_, kAdminLockTimeoutMs);
      takeUnit();
    }
    return true;
  } catch (const std::exception&) {
    // The session goes first and the name after it, so the unit can be tried again later. A
    // refused connection and a locked row end in the same message.
    own_.reset();
    std::lock_guard<std::mutex> g(openUnitsMutex());
    openUnits().erase(n);
    registered_ = false;
    ShowMessage(kSecondWindowMessage);
    return false;
  }
}

// Forgets the destination, the ODD_ID assignment and the deletion mark, but keeps the selection.
// The check goes too, as it shows the destination.
void UnitSelection::clearState() {
  destination_.reset();
  destinationName_.clear();
  lodd_.reset();
  loddId_.reset();
  mazano_ = false;
  dropCheck();
}

void UnitSelection::dropCheck() {
  if (!check_) return;
  // The window must let go of the check model before the next line frees it.
  if (CheckClosing) CheckClosing();
  check_.reset();
}

void UnitSelection::Show() {
  // Resets the state without ending a transaction, so it suits a freshly opened model.
  clearState();
  Vyber(SelectionKind::Compartment);
}

void UnitSelection::Close() {
  // The session belongs to the source model, so a check leaves it open.
  if (IsCheck()) return;
  if (own_) {
    // Settles the user's changes first. On PostgreSQL it then locks the unit again, and that lock
    // is what the rollback below releases.
    UkonciTransakci();
    own_->Rollback();  // the lock of the unit, nothing else is open
    own_->Disconnect();
    own_.reset();
  }
  // The name is given back after the session has ended, so another window cannot take the unit
  // while this one is still connected. A second call finds nothing left to do, which the
  // destructor relies on.
  if (registered_) {
    std::lock_guard<std::mutex> g(openUnitsMutex());
    openUnits().erase(ConnectionName(unit_));
    registered_ = false;
  }
}

Rows UnitSelection::query(const std::string& sql, const Params& params) {
  PlanDatabase& db = Database();
  // A failed read inside the window's transaction on PostgreSQL would abort
  // it: the read runs under a savepoint there.
  if (db.InTransaction() && isPostgres(db)) {
    db.connection().execute("SAVEPOINT lhp_read");
    try {
      Rows r = db.Query(sql, params);
      db.connection().execute("RELEASE SAVEPOINT lhp_read");
      return r;
    } catch (const EngineError&) {
      // Rolling back to a savepoint undoes the failed read but keeps the savepoint itself, so it
      // is released as well.
      db.connection().execute("ROLLBACK TO SAVEPOINT lhp_read");
      db.connection().execute("RELEASE SAVEPOINT lhp_read");
      throw;
    }
  }
  return db.Query(sql, params);
}

// The statement must name its result column N; a result without rows counts as 0.
std::int64_t UnitSelection::count(const std::string& sql, const Params& params) {
  Rows r = query(sql, params);
  return r.count() ? r.integer(0, "N") : 0;
}

// ---- selections ----

void UnitSelection::Vyber(SelectionKind kind) {
  for (const SelectionSql& s : kSelections) {
    if (s.kind != kind) continue;
    // Dropped before the query, so a failed read leaves no selection instead of rows of the
    // previous kind.
    selection_.reset();
    current_ = -1;
    try {
      selection_ = query(s.sql, {{"k", unit_.kod}, {"i", unit_.id}});
    } catch (const EngineError& e) {
      ShowMessage(e.what());
      return;
    }
    // Set after success alone, so ObnovVyber repeats the last query that worked. An empty result
    // has no current row.
    lastKind_ = kind;
    current_ = selection_->count() ? 0 : -1;
  }
}

// Tests the most specific column first, because lower levels carry the upper keys too: a bare land
// row also has ODD and POR and would otherwise pass for a stand.
SelectionKind UnitSelection::DruhVyberu() const {
  if (!selection_) return SelectionKind::None;
  if (selection_->has("JP")) return SelectionKind::OtherLand;
  if (selection_->has("BZL")) return SelectionKind::BareLand;
  if (selection_->has("PSK")) return SelectionKind::StandGroup;
  if (selection_->has("POR")) return SelectionKind::Stand;
  if (selection_->has("ODD")) return SelectionKind::Compartment;
  return SelectionKind::None;
}

void UnitSelection::SetCurrent(int row) {
  // A row outside the selection is ignored and the old one stays current.
  if (selection_ && row >= 0 && row < selection_->count()) current_ = row;
}

// Finds the current row again by its key texts, since its index may have moved: if row 0 of three
// is deleted while row 2 is current, the same key is found at row 1. When the key is gone, the
// first row chosen by Vyber stays current.
void UnitSelection::ObnovVyber() {
  if (!selection_ || lastKind_ == SelectionKind::None) return;
  std::vector<std::string> remembered;
  const char* cols[] = {"ODD", "ODD_ID", "DIL", "POR", "PSK", "BZL", "BZL_ID", "JP", "JP_ID"};
  if (current_ >= 0)
    for (const char* c : cols)
      if (selection_->has(c)) remembered.push_back(selection_->text(current_, c));
  Vyber(lastKind_);
  if (!selection_ || remembered.empty()) return;
  for (std::int64_t r = 0; r < selection_->count(); ++r) {
    std::vector<std::string> row;
    for (const char* c : cols)
      if (selection_->has(c)) row.push_back(selection_->text(r, c));
    if (row == remembered) {
      current_ = static_cast<int>(r);
      return;
    }
  }
}

// Needs a selection and a current row; neither is tested here, so callers check first.
std::int64_t UnitSelection::rowInt(const char* column) const { return selection_->integer(current_, column); }
std::string UnitSelection::rowText(const char* column) const { return selection_->text(current_, column); }

// Takes unit and ODD_ID from the caller and the other keys from the current row, so one builder
// finds both the source rows and their counterpart. For ODD 5 with ODD_ID 1, assigned to 7 in
// 100002-0, it asks there for ODD 5 and ODD_ID 7.
RowCondition UnitSelection::PodminkaVyberuLHC(const LHCKey& unit, SelectionKind kind, std::int64_t oddId) const {
  RowCondition c{{{"LHC_KOD", unit.kod}, {"LHC_KOD_ID", unit.id}, {"ODD", rowInt("ODD")}, {"ODD_ID", oddId}}};
  // Depends on the order of the enum: the kinds from Stand on are those whose rows carry DIL and
  // POR.
  if (kind >= SelectionKind::Stand) {
    c.equals.emplace_back("DIL", rowText("DIL"));
    c.equals.emplace_back("POR", rowText("POR"));
  }
  if (kind == SelectionKind::StandGroup) c.equals.emplace_back("PSK", rowText("PSK"));
  if (kind == SelectionKind::BareLand) {
    c.equals.emplace_back("BZL", rowInt("BZL"));
    c.equals.emplace_back("BZL_ID", rowInt("BZL_ID"));
  }
  if (kind == SelectionKind::OtherLand) {
    c.equals.emplace_back("JP", rowInt("JP"));
    c.equals.emplace_back("JP_ID", rowInt("JP_ID"));
  }
  return c;
}

RowCondition UnitSelection::PodminkaVyberu(SelectionKind kind) const { return PodminkaVyberuLHC(unit_, kind, rowInt("ODD_ID")); }

bool UnitSelection::ExistujeVCilovem(SelectionKind kind, std::int64_t oddId) {
  // A compartment is looked up in POROST too: it exists when at least one stand carries its ODD
  // and ODD_ID.
  const char* table = kind == SelectionKind::StandGroup ? "POROST_SKUP"
                      : kind == SelectionKind::BareLand ? "BEZLESI"
                      : kind == SelectionKind::OtherLand ? "JINE_POZ"
                                                         : "POROST";
  // The destination must be set by now; Kopiruj makes sure of it.
  const RowCondition c = PodminkaVyberuLHC(*destination_, kind, oddId);
  return count(std::string("SELECT COUNT(*) AS N FROM ") + table + " WHERE " + c.sql(), c.params()) > 0;
}

bool UnitSelection::PorostMaPozemky(std::int64_t odd, std::int64_t oddId, const std::string& dil, const std::string& por) {
  RowCondition c{{{"LHC_KOD", unit_.kod}, {"LHC_KOD_ID", unit_.id}, {"ODD", odd}, {"ODD_ID", oddId}}};
  // With both parts empty the condition covers the whole compartment instead of one stand.
  if (!dil.empty() || !por.empty()) {
    c.equals.emplace_back("DIL", dil);
    c.equals.emplace_back("POR", por);
  }
  for (const char* t : {"POROST_SKUP", "BEZLESI", "JINE_POZ"})
    if (count(std::string("SELECT COUNT(*) AS N FROM ") + t + " WHERE " + c.sql(), c.params()) > 0) return true;
  return false;
}

// ---- transaction and destination ----

bool UnitSelection::VyberCilovyLHC() {
  if (IsCheck()) return false;
  // Changes made so far are committed or rolled back before another destination is chosen, so one
  // transaction does not mix two destinations.
  UkonciTransakci();
  // The dialog first offers the window's own key, and after a key that does not exist the one just
  // entered. Cancelling leaves no destination.
  LHCKey initial = unit_;
  for (;;) {
    const std::optional<LHCKey> k = prompts_->AskKey(initial);
    if (!k) return false;
    if (count("SELECT COUNT(*) AS N FROM LHC WHERE LHC_KOD=:k AND LHC_KOD_ID=:i", {{"k", k->kod}, {"i", k->id}}) > 0) {
      destination_ = *k;
      destinationName_ = query("SELECT LHC_NAZ FROM LHC WHERE LHC_KOD=:k AND LHC_KOD_ID=:i", {{"k", k->kod}, {"i", k->id}})
                             .text(0, "LHC_NAZ");
      dropCheck();
      return true;
    }
    ShowMessage(KeyTakenMessage("Nelze zkopírovat.", *k, " neexistuje. Zadej znovu."));
    initial = *k;
  }
}

// Ends the transaction and leaves the model ready for the next one, with the unit locked again on
// PostgreSQL and the destination, mark and log cleared.
void UnitSelection::UkonciTransakci() {
  if (IsCheck() || !own_ || !own_->Connected()) return;
  const bool pg = isPostgres(*own_);
  // A chosen destination is enough to ask, even if nothing was copied. Without a destination or
  // deletion the user is not asked.
  if (destination_ || mazano_) {
    if (prompts_->AskCommit()) {
      own_->Commit();
      status(kCommittedStatus);
    } else {
      own_->Rollback();
      // The rollback released the unit's row, so it is locked again before the selection is read.
      if (pg) takeUnit();
      ObnovVyber();
      status(kRolledBackStatus);
    }
  } else if (own_->InTransaction()) {
    own_->Commit();
  }
  // Covers the commit paths; after a rollback the transaction is already running and the row is
  // not locked twice.
  if (pg && !own_->InTransaction()) takeUnit();
  clearState();
  if (log_) log_->Clear();
}

// The model keeps ownership and the caller gets a borrowed pointer, valid until dropCheck. A
// repeated call returns the same check without asking for a destination.
UnitSelection* UnitSelection::MakeCheck() {
  if (IsCheck()) return nullptr;
  if (check_) return check_.get();
  if (!destination_ && !VyberCilovyLHC()) return nullptr;
  check_.reset(new UnitSelection(*this, *destination_, destinationName_));
  check_->Vyber(SelectionKind::Compartment);
  return check_.get();
}

// ---- copy, move, delete ----

void UnitSelection::PriradODD_ID() {
  if (!selection_ || current_ < 0) return;
  // The answer is kept for this pair, so further stands of the same compartment follow it without
  // another question.
  const std::pair<std::int64_t, std::int64_t> key{rowInt("ODD"), rowInt("ODD_ID")};
  // Keyed by the source compartment's identity: two compartments of one
  // number are never put under one assignment.
  if (lodd_ == key) return;
  Rows found = query("SELECT DISTINCT ODD_ID FROM POROST WHERE LHC_KOD=:dk AND LHC_KOD_ID=:di AND ODD=:o ORDER BY ODD_ID",
                     {{"dk", destination_->kod}, {"di", destination_->id}, {"o", key.first}});
  // Remembered after the query, so a failed read is tried again on the next copy.
  lodd_ = key;
  loddId_.reset();
  // The destination has no compartment of this number, so there is nothing to clash with and the
  // rows keep their ODD_ID.
  if (found.count() == 0) return;
  std::vector<std::int64_t> ids;
  for (std::int64_t r = 0; r < found.count(); ++r) ids.push_back(found.integer(r, "ODD_ID"));
  loddId_ = prompts_->AskOddId(key.first, ids);
}

// Must agree with what copyTables writes: the assigned number if there is one, otherwise that of
// the source row.
std::int64_t UnitSelection::ODD_IDProKopii() const { return loddId_ ? *loddId_ : rowInt("ODD_ID"); }

// Copies the rows matching one condition from each table in turn and adds up the reports. Source
// and destination are the same connection, so the copy belongs to the window's transaction.
CopyReport UnitSelection::copyTables(const std::vector<std::string>& tables, const RowCondition& where) {
  CopyReport r;
  PlanDatabase& db = Database();
  const CopyTarget target{destination_->kod, destination_->id, loddId_};
  // Asked when a row's key already exists in the destination; the user decides whether it is
  // stored with ODD_ID -1.
  const RetryConsent consent = [](const std::string& table) {
    return AskYesNo("Řádek tabulky " + table + " má v cílovém LHC stejný klíč. Mám jej uložit s ODD_ID=-1?");
  };
  for (const std::string& t : tables)
    r.add(zkopirujCeleQuery(t, CopyModeKind::InTransaction, log_, target, db, where, db, status_, consent));
  return r;
}

// Settles the destination and ODD_ID first, then refuses a part that already exists there, and
// copies last. False means cancelled, refused or not complete.
bool UnitSelection::Kopiruj() {
  if (IsCheck()) return false;
  const SelectionKind kind = DruhVyberu();
  if (kind == SelectionKind::None || current_ < 0) {
    ShowMessage("Chyba při výběru pole");
    return false;
  }
  if (!destination_ && !VyberCilovyLHC()) return false;
  try {
    PriradODD_ID();
    const std::int64_t o = ODD_IDProKopii();
    // Every level is tested before anything is copied.
    if (ExistujeVCilovem(kind, o)) {
      ShowMessage(existsMessage(kind));
      if (kind == SelectionKind::Compartment) lodd_.reset();  // ask again next time
      return false;
    }
    CopyReport r;
    std::vector<std::string> lower = kLowerTables;
    switch (kind) {
      case SelectionKind::Compartment:
      case SelectionKind::Stand: {
        std::vector<std::string> all = kStandTables;
        // Upper tables come first, so the stands are in place before the rows below them.
        all.insert(all.end(), lower.begin(), lower.end());
        r = copyTables(all, PodminkaVyberu(kind));
        break;
      }
      case SelectionKind::StandGroup:
      case SelectionKind::BareLand:
      case SelectionKind::OtherLand: {
        // A group or parcel needs its stand in the destination. Just the POROST row is brought
        // along, and a second group of the same stand finds it already there.
        if (!ExistujeVCilovem(SelectionKind::Stand, o)) r.add(copyTables({"POROST"}, PodminkaVyberu(SelectionKind::Stand)));
        if (kind == SelectionKind::StandGroup) r.add(copyTables(lower, PodminkaVyberu(kind)));
        else r.add(copyTables({kind == SelectionKind::BareLand ? "BEZLESI" : "JINE_POZ"}, PodminkaVyberu(kind)));
        break;
      }
      default: break;
    }
    // Rows that were copied stay in the transaction and the user decides about them at its end.
    // Returning false keeps Presun from deleting the source.
    if (r.failed > 0) {
      ShowMessage("Nepodařilo se zkopírovat " + std::to_string(r.failed) + " z " + std::to_string(r.rows) +
                  " řádků (viz protokol).");
      return false;
    }
    status(std::string("Hotovo - Kopírování ") + levelName(kind) + " proběhlo.");
    return true;
  } catch (const EngineError& e) {
    ShowMessage(e.what());
    return false;
  }
}

bool UnitSelection::Presun() {
  // The source is deleted after a copy without failed rows, so a partial copy loses nothing.
  if (!Kopiruj()) return false;
  return SmazVyber(true);
}

// Applies the same condition to each table, so it may name just the columns they all have.
void UnitSelection::deleteTables(const std::vector<std::string>& tables, const RowCondition& where) {
  for (const std::string& t : tables) {
    status("Mažu " + t);
    ExecuteGuarded(Database(), "DELETE FROM " + t + " WHERE " + where.sql(), where.params());
  }
  status("");
}

// Offers to delete a stand that has no group, bare land or other land left; while one remains it
// returns without a question. A yes removes the stand's PREKRYV rows along with it.
void UnitSelection::NabidniSmazaniPorostu(std::int64_t odd, std::int64_t oddId, const std::string& dil,
                                          const std::string& por) {
  if (PorostMaPozemky(odd, oddId, dil, por)) return;
  Question q;
  q.line1 = "Porost  " + std::to_string(odd) + dil + por + "  neobsahuje žádnou POROST_SKUP,BEZLESI ani JINY_POZ.";
  q.line2 = "Mám jej smazat ?";
  if (!AskQuestion(q).yes) return;
  const RowCondition c{{{"LHC_KOD", unit_.kod}, {"LHC_KOD_ID", unit_.id}, {"ODD", odd}, {"ODD_ID", oddId},
                        {"DIL", dil}, {"POR", por}}};
  deleteTables({"POROST", "PREKRYV"}, c);
}

// With everything set the selected part goes completely; otherwise the tables below the stands are
// emptied and bare land and other land stay.
bool UnitSelection::SmazVyber(bool everything) {
  // The check window shows the destination on the source's transaction:
  // deleting there is not offered.
  if (IsCheck()) return false;
  const SelectionKind kind = DruhVyberu();
  if (kind == SelectionKind::None || current_ < 0) {
    ShowMessage("Chyba při výběru pole");
    return false;
  }
  // These two kinds lie outside the narrower delete, so they are refused before the deletion mark
  // is set.
  if (!everything && (kind == SelectionKind::BareLand || kind == SelectionKind::OtherLand)) {
    ShowMessage(kind == SelectionKind::BareLand ? "Bezlesí není porostní půda." : "Jiný pozemek není porostní půda.");
    return false;
  }
  // Set before the first statement, so a delete that fails halfway still makes UkonciTransakci
  // ask.
  mazano_ = true;
  try {
    const RowCondition where = PodminkaVyberu(kind);
    // Copied out now, because ObnovVyber replaces the selection and may move to another row before
    // the stand is offered for deletion.
    const std::int64_t odd = rowInt("ODD"), oddId = rowInt("ODD_ID");
    // A compartment selection has no DIL or POR column to read.
    const std::string dil = kind >= SelectionKind::Stand ? rowText("DIL") : "";
    const std::string por = kind >= SelectionKind::Stand ? rowText("POR") : "";
    switch (kind) {
      case SelectionKind::Compartment:
      case SelectionKind::Stand:
        deleteTables(kLowerTables, where);
        if (everything) {
          // POROST comes last, after the rows that belong to its stands.
          deleteTables({"BEZLESI", "JINE_POZ", "PREKRYV", "POROST"}, where);
        } else if (kind == SelectionKind::Stand) {
          NabidniSmazaniPorostu(odd, oddId, dil, por);
        } else {
          Rows stands = query("SELECT ODD, ODD_ID, DIL, POR FROM POROST WHERE LHC_KOD=:k AND LHC_KOD_ID=:i AND ODD=:o AND "
                              "ODD_ID=:oi ORDER BY DIL, POR",
                              {{"k", unit_.kod}, {"i", unit_.id}, {"o", odd}, {"oi", oddId}});
          // Each stand of the compartment is tested and offered separately, so the user can keep
          // some of them.
          for (std::int64_t r = 0; r < stands.count(); ++r)
            NabidniSmazaniPorostu(odd, oddId, stands.text(r, "DIL"), stands.text(r, "POR"));
        }
        break;
      case SelectionKind::StandGroup: deleteTables(kLowerTables, where); break;
      case SelectionKind::BareLand: deleteTables({"BEZLESI"}, where); break;
      case SelectionKind::OtherLand: deleteTables({"JINE_POZ"}, where); break;
      default: break;
    }
    ObnovVyber();
    // Removing a group or parcel may have emptied its stand. The second refresh picks up the case
    // where the user let the stand go too.
    if (kind >= SelectionKind::StandGroup) {
      NabidniSmazaniPorostu(odd, oddId, dil, por);
      ObnovVyber();
    }
    status(std::string("Hotovo - Mazání ") + levelName(kind) + " proběhlo.");
    return true;
  } catch (const EngineError& e) {
    ShowMessage(e.what());
    return false;
  }
}

}  // namespace lhp::sources
