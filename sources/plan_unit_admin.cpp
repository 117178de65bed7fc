// Delete, renumber and copy of whole forest units, each in one transaction, and the apostrophe search.
#include "sources/plan_unit_admin.h"

#include <cstdio>

#include "engine/memory_table.h"
#include "engine/value_util.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"

namespace lhp::sources {

using engine::EngineError;
using engine::Params;

namespace {

// Walks a unit's plan tables one by one by the key pair LHC_KOD and LHC_KOD_ID, so the two name
// lists here decide which tables a key check, delete, renumber or copy touches. The free functions
// do the database work, the changing ones through inOneTransaction, and report failure as
// EngineError. The LhcAdministration methods put the question or key dialog before them, turn the
// exception into a message and then move the list. A new key is checked twice: in the dialog loop,
// and again inside the transaction that uses it.
const std::vector<std::string> kChildrenFirst = {"SKODY",   "DREVINA",  "DREV_ZALES", "ETAZ",       "PS_V_KU",
                                                 "POROST_SKUP", "PREKRYV", "JINE_POZ", "BEZLESI", "POROST",
                                                 "MAJETEK", "PARC_PL_JP", "LHC"};
// LHC is absent here because ZkopirujLHC copies its row first, in a call of its own. A new table
// with unit rows has to go into both lists, or it would be deleted but not copied, or the reverse.
const std::vector<std::string> kParentsFirst = {"MAJETEK", "POROST",  "BEZLESI",    "JINE_POZ", "PREKRYV", "POROST_SKUP",
                                                "PS_V_KU", "ETAZ",    "DREV_ZALES", "DREVINA",  "SKODY",   "PARC_PL_JP"};

// The user chose not to keep a copy with failed rows.
struct CopyAbandoned {};

// The names must match the placeholders :kod and :id in the statements below.
Params keyParams(const LHCKey& k) { return {{"kod", k.kod}, {"id", k.id}}; }

// The statement has to name its count N; a result without rows counts as 0.
std::int64_t countOf(PlanDatabase& db, const std::string& sql, const Params& p) {
  Rows r = db.Query(sql, p);
  return r.count() ? r.integer(0, "N") : 0;
}

// Runs `work` as one transaction of `db`: committed at its end, rolled back
// on any failure; a lock wait that ran out becomes UnitLockedError.
template <class Work>
void inOneTransaction(PlanDatabase& db, Work&& work, int lockTimeoutMs = kAdminLockTimeoutMs) {
  // Finished work of the list (nothing of this operation) goes first.
  if (db.InTransaction()) db.Commit();
  // Stands outside the try: no transaction is open yet, so a failure here needs no rollback.
  SetLockTimeout(db, lockTimeoutMs);
  try {
    db.connection().startTransaction();
    work();
    // The commit is inside the try, so one that fails is rolled back and reported like a failed
    // statement.
    db.Commit();
  } catch (const EngineError& e) {
    // An error of the rollback itself is swallowed, so that the caller gets the first error, the
    // one that tells what went wrong.
    try {
      db.Rollback();
    } catch (const EngineError&) {
      // A lost connection: the server has rolled back.
    }
    // Only a lock timeout changes its type; the bare throw below passes any other error on
    // unchanged. Either way the rollback has been tried before the caller hears of it.
    if (IsLockTimeout(e.what())) throw UnitLockedError(db.name());
    throw;
  } catch (...) {
    // CopyAbandoned arrives here, as it is not an EngineError, and needs the same rollback.
    try {
      db.Rollback();
    } catch (const EngineError&) {
    }
    throw;
  }
}

}  // namespace

const std::vector<std::string>& UnitTablesChildrenFirst() { return kChildrenFirst; }
const std::vector<std::string>& UnitTablesParentsFirst() { return kParentsFirst; }

std::string KeyTakenMessage(const char* verb, const LHCKey& key, const char* state) {
  return std::string(verb) + " LHC_KOD \"" + std::to_string(key.kod) + "\", LHC_KOD_ID \"" + std::to_string(key.id) +
         "\"" + state;
}

std::optional<LHCKey> ParseUnitKey(const std::string& kod, const std::string& id) {
  auto parse = [](const std::string& s) -> std::optional<std::int64_t> {
    const std::string t = engine::trimBlanks(s);
    // At most 18 characters, sign included, keeps the value under the limit of a 64-bit integer
    // (about 9.2e18), so stoll below cannot throw for overflow.
    if (t.empty() || t.size() > 18) return std::nullopt;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    // A sign alone, such as "-", is no number.
    if (i == t.size()) return std::nullopt;
    for (std::size_t j = i; j < t.size(); ++j)
      if (t[j] < '0' || t[j] > '9') return std::nullopt;
    return std::stoll(t);
  };
  const auto k = parse(kod), i = parse(id);
  if (!k || !i) return std::nullopt;
  return LHCKey{*k, *i};
}

// Stops at the first table with rows; a free key costs one count in each table of the list.
bool UnitKeyInUse(PlanDatabase& db, const LHCKey& key) {
  for (const std::string& t : kChildrenFirst)
    if (countOf(db, "SELECT COUNT(*) AS N FROM " + t + " WHERE LHC_KOD=:kod AND LHC_KOD_ID=:id", keyParams(key)) > 0)
      return true;
  return false;
}

std::string UnitName(PlanDatabase& db, const LHCKey& key) {
  Rows r = db.Query("SELECT LHC_NAZ FROM LHC WHERE LHC_KOD=:kod AND LHC_KOD_ID=:id", keyParams(key));
  return r.count() ? r.text(0, "LHC_NAZ") : std::string();
}

// The name serves only the progress texts; the rows are chosen by the key alone.
void SmazLHC(PlanDatabase& db, const LHCKey& key, const std::string& name, StatusLine* status, int lockTimeoutMs) {
  const std::string label = std::to_string(key.kod) + "*" + name;
  inOneTransaction(db, [&] {
    for (const std::string& t : kChildrenFirst) {
      if (t == "LHC") ShowStatusInEdit("Mažu řádek tabulky LHC", status);
      else
        ShowStatusInEdit("Mazání řádků LHC " + label + (t == "DREVINA" ? " " + std::to_string(key.id) : "") +
                             " v tabulce  " + t + " ",
                         status);
      db.Execute("DELETE FROM " + t + " WHERE LHC_KOD=:kod AND LHC_KOD_ID=:id", keyParams(key));
    }
    ShowStatusInEdit("Zavíráni tabulky commit", status);
  }, lockTimeoutMs);
  // Reached only after the commit, since inOneTransaction throws on failure.
  ShowStatusInEdit("Mazání řádků LHC provedeno ", status);
}

// While the unit has rows, renumbering it to its own key is refused too, because that key counts
// as taken.
void PrecislujLHC(PlanDatabase& db, const LHCKey& from, const LHCKey& to, StatusLine* status, int lockTimeoutMs) {
  inOneTransaction(db, [&] {
    // Checked again inside the transaction: another user may have taken the key since the dialog.
    if (UnitKeyInUse(db, to)) throw EngineError(KeyTakenMessage("Nelze přejmenovat.", to), db.name());
    for (const std::string& t : kChildrenFirst) {
      ShowStatusInEdit("Přečíslovávám LHC v tabulce " + t, status);
      // Old and new key need separate placeholders, as both occur in one statement. The check
      // above made sure that no rows already carry the new key, so the moved rows stay apart from
      // others.
      db.Execute("UPDATE " + t + " SET LHC_KOD=:nk, LHC_KOD_ID=:ni WHERE LHC_KOD=:ok AND LHC_KOD_ID=:oi",
                 {{"nk", to.kod}, {"ni", to.id}, {"ok", from.kod}, {"oi", from.id}});
    }
    ShowStatusInEdit("Zavíráni tabulky commit", status);
  }, lockTimeoutMs);
}

UnitCopyResult ZkopirujLHC(PlanDatabase& source, PlanDatabase& dest, const LHCKey& from, const LHCKey& to, CopyLog* log,
                           StatusLine* status) {
  UnitCopyResult result;
  const CopyTarget target{to.kod, to.id, std::nullopt};
  const RowCondition where{{{"LHC_KOD", from.kod}, {"LHC_KOD_ID", from.id}}};
  bool keep = true;
  try {
  // The transaction covers `dest` only; `source` just supplies the rows.
  inOneTransaction(dest, [&] {
    if (UnitKeyInUse(dest, to)) throw EngineError(KeyTakenMessage("Nelze zkopírovat.", to), dest.name());
    ShowStatusInEdit("Kopíruju řádek LHC", status);
    // The LHC row goes first because the rows of the other tables belong under it. Its counts join
    // the same report, so the totals in the question and the log include it.
    result.report.add(zkopirujCeleQuery("LHC", CopyModeKind::InTransaction, nullptr, target, source, where, dest, nullptr));
    for (const std::string& t : kParentsFirst) {
      ShowStatusInEdit("Kopíruju tabulku " + t, status);
      result.report.add(zkopirujCeleQuery(t, CopyModeKind::Logged, log, target, source, where, dest, status));
    }
    // Asked before the commit, because afterwards the rows could no longer be rolled back. The
    // transaction stays open while the user decides.
    if (result.report.failed > 0) {
      // A copy with holes is written only when the user wants it so.
      keep = AskYesNo("Nepodařilo se zkopírovat " + std::to_string(result.report.failed) + " z " +
                      std::to_string(result.report.rows) + " řádků (viz protokol). Mám kopii přesto zapsat?");
      // Throwing is what makes inOneTransaction roll back; a plain return from the lambda would
      // commit the partial copy.
      if (!keep) throw CopyAbandoned{};
    }
    ShowStatusInEdit("Zavíráni tabulky commit", status);
  });
  } catch (const CopyAbandoned&) {
    // The result still carries the counts of the attempt, with `committed` left false.
    if (log) log->Add("Kopie nebyla zapsána (rollback).");
    return result;
  }
  result.committed = true;
  if (log) log->Add("Proveden commit, zkopírováno " + std::to_string(result.report.copied) + " řádků.");
  return result;
}

std::vector<ApostropheRow> HledejApostrofy(PlanDatabase& db) {
  // The pattern is bound, so its apostrophe needs no doubling. The upper bound is exclusive:
  // LHC_KOD 1000099 is still searched, 1000100 is not.
  Rows r = db.Query(
      "SELECT LHC_KOD, LHC_KOD_ID, ODD, DIL, POR, PSK, PSK_P, PSK_TEXT FROM POROST_SKUP WHERE LHC_KOD_ID = 0 "
      "AND LHC_KOD >= :low AND LHC_KOD < :high AND PSK_TEXT LIKE :pattern ORDER BY LHC_KOD, ODD, DIL, POR, PSK",
      {{"low", std::int64_t{100000}}, {"high", std::int64_t{1000100}}, {"pattern", std::string("%'%")}});
  std::vector<ApostropheRow> out;
  for (std::int64_t i = 0; i < r.count(); ++i) {
    // The values follow the field order of ApostropheRow, not the column order of the query: PSK_P
    // comes last.
    out.push_back({r.integer(i, "LHC_KOD"), r.integer(i, "ODD"), r.text(i, "DIL"), r.text(i, "POR"), r.text(i, "PSK"),
                   r.text(i, "PSK_TEXT"), r.number(i, "PSK_P")});
  }
  return out;
}

// The surrounding quotes of the text values are written here, QuoteForSql treats only what is
// between them. The leading "or" lets a line be appended to an existing condition.
std::string ApostropheCondition(const ApostropheRow& r) {
  return "or( LHC_KOD=" + std::to_string(r.kod) + " and ODD=" + std::to_string(r.odd) + " and DIL='" + QuoteForSql(r.dil) +
         "' and POR='" + QuoteForSql(r.por) + "' and PSK='" + QuoteForSql(r.psk) + "' )";
}

// ---- the buttons ----

LhcAdministration::LhcAdministration(TFU_DTB_LES& list, KeyPrompt& keys, StatusLine* status, CopyLog* log)
    : list_(list), keys_(keys), status_(status), log_(log) {}

void LhcAdministration::status(const std::string& text) { ShowStatusInEdit(text, status_); }

// Answers false when no unit is current, the user says no or the delete fails; the list is moved
// only after a successful delete.
bool LhcAdministration::ZrusLHC() {
  const std::optional<LHCKey> key = list_.CurrentKey();
  if (!key) return false;
  PlanDatabase& db = list_.LHP_DATABASE();
  const std::string name = UnitName(db, *key);
  Question q;
  q.line1 = "LHC_KOD:" + std::to_string(key->kod) + " ID:" + std::to_string(key->id) + "  " + name;
  q.line2 = kDeleteQuestionLine2;
  if (!AskQuestion(q).yes) return false;
  // The list then stands on the unit after it, or before it for the last one.
  const auto& units = list_.Seznam();
  const int at = list_.Current();
  // Worked out before the delete and held as a copy, so reloading the list cannot change it. With
  // three units, deleting index 0 picks index 1, and deleting index 2 picks index 1 as well.
  std::optional<LHCKey> neighbour;
  if (at + 1 < static_cast<int>(units.size())) neighbour = units[static_cast<std::size_t>(at + 1)];
  else if (at > 0) neighbour = units[static_cast<std::size_t>(at - 1)];
  try {
    SmazLHC(db, *key, name, status_);
  } catch (const EngineError& e) {
    ShowMessage(e.what());
    return false;
  }
  status("obnovuji seznam lhc");
  // Without a neighbour the unit was the only one, and the list is given the old key.
  if (neighbour) list_.NastavNaLHC(neighbour->kod, neighbour->id);
  else list_.NastavNaLHC(key->kod, key->id);
  status("LHC smazáno");
  return true;
}

// The caller must have checked that the list has a current unit, as its key is dereferenced
// unchecked. `db` is the database in which the key has to be free: the list's own for a renumber,
// the destination for a copy.
std::optional<LHCKey> LhcAdministration::askFreeKey(PlanDatabase& db, const char* verb) {
  LHCKey initial = *list_.CurrentKey();
  for (;;) {
    std::optional<LHCKey> k = keys_.AskKey(initial);
    if (!k) return std::nullopt;
    if (!UnitKeyInUse(db, *k)) return k;
    ShowMessage(KeyTakenMessage(verb, *k));
    // The dialog opens again with the refused key, so the user can correct it instead of starting
    // over.
    initial = *k;
  }
}

bool LhcAdministration::PrecislujLHC() {
  const std::optional<LHCKey> from = list_.CurrentKey();
  if (!from) return false;
  PlanDatabase& db = list_.LHP_DATABASE();
  const std::optional<LHCKey> to = askFreeKey(db, "Nelze přejmenovat.");
  if (!to) return false;
  try {
    // The qualifier is needed: inside the class the plain name finds the member without parameters
    // and hides the free function.
    sources::PrecislujLHC(db, *from, *to, status_);
  } catch (const EngineError& e) {
    ShowMessage(e.what());
    return false;
  }
  status("Nastavuju přečíslované LHC ");
  list_.NastavNaLHC(to->kod, to->id);
  status("Přečíslování LHC provedeno ");
  return true;
}

bool LhcAdministration::KopirujLHC(PlanDatabase& nova) {
  const std::optional<LHCKey> from = list_.CurrentKey();
  if (!from) return false;
  // Any earlier connection is dropped first, so each copy logs in anew and may go to another
  // database.
  nova.Disconnect();
  if (!list_.PrihlasDoDatabaze(nova, kDefaultUser, kDefaultAlias)) return false;
  const std::optional<LHCKey> to = askFreeKey(nova, "Nelze zkopírovat.");
  if (!to) return false;
  UnitCopyResult r;
  try {
    r = ZkopirujLHC(list_.LHP_DATABASE(), nova, *from, *to, log_, status_);
  } catch (const EngineError& e) {
    ShowMessage(e.what());
    return false;
  }
  status("Hotovo - zkopírováno LHC");
  // The new key can be found only if the copy went into the list's own database; after a copy into
  // another one the list stays on the source unit.
  list_.NastavNaLHC(to->kod, to->id);
  return r.committed;
}

// Counts the rows found even when there is no log to write them to.
std::size_t LhcAdministration::VybCarka() {
  const std::vector<ApostropheRow> rows = HledejApostrofy(list_.LHP_DATABASE());
  for (const ApostropheRow& r : rows)
    if (log_) log_->Add(ApostropheCondition(r));
  return rows.size();
}

}  // namespace lhp::sources
