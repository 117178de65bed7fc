// The forest unit's loading from the plan database (kind 5) and from the enterprise database (kind 9).
#include <string>
#include <utility>

#include "engine/engine_error.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/enterprise_loader.h"
#include "sources/forest_unit.h"
#include "sources/plan_database.h"
#include "sources/plan_database_loader.h"
#include "sources/settings.h"

namespace lhp::sources {

// Fills the forest unit's header and one compartment from either of two databases, and returns
// false when there is no unit to load or no connection. Both loads follow the same path: settle
// the connection and the unit's key, load the header into LHC(), then hand the compartment to its
// set. The plan database closes its list before the choice and logs in again after it, while the
// enterprise database keeps using a connection that is already open. Engine errors are not caught
// here and reach the caller.
bool TLesniCelek::NactiZOracleLHP() {
  if (!VyberLHCOracleLHP || !SeznamLHCOracleLHP) {
    ShowMessage(kNoPlanDatabaseMessage);
    return false;
  }
  // The list the user chose in is closed (committing what completed)
  // before the load logs in anew.
  if (seznamLHP_) seznamLHP_->SetStatus(nullptr);
  seznamLHP_.reset();
  const std::optional<LHCKey> key = VyberLHCOracleLHP(progress_);
  ShowStatusInEdit("Před nastavením vazeb", progress_);
  if (!key) return false;
  TFU_DTB_LES* list = FU_DTB_LES();
  if (!list) return false;
  // A failed login has been reported by the list.
  list->ObnovSeznamLHC();
  PlanDatabase& db = list->LHP_DATABASE();
  if (!db.Connected()) return false;
  TLHC& lhc = *LHC();
  NactiLHCOracleLHP(lhc, db, key->kod, key->id);
  ShowStatusInEdit("Z XQD načteny polozky LHC ", progress_);
  if (std::unique_ptr<TOddeleni> o = NactiOddeleniOracleLHP(db, progress_, key->kod, key->id)) {
    ShowStatusInEdit(std::string(kLoadedCompartmentText) + o->ReadPropertyAsText("ODD"), progress_);
    // release() hands the compartment over to the set; a unit without compartments keeps just its
    // header and still counts as loaded.
    lhc.OddeleniMN()->SetNextElement(o.release());
  }
  return true;
}

bool TLesniCelek::NactiZOracleVZQ() {
  PlanDatabase& db = FOraVZQ()->VZQ_ORAC;
  if (!db.Connected()) {
    if (PripojeniVZQ) {
      PripojeniVZQ(db);
    } else {
      // The account of the settings; the password from its owner-only file.
      const std::optional<PlanAlias> alias = AliasZNastaveni(programDir_, "VZQ");
      if (!alias) throw engine::EngineError("Unknown alias VZQ", db.name());
      const EnterpriseAccount account = ZrkSettings::ForProgram(programDir_).EnterpriseLogin();
      PripojVZQ(db, *alias, account.user, account.password);
    }
  }
  if (!db.Connected()) {
    ShowMessage(kVzqNotConnectedMessage);
    return false;
  }
  TLHC& lhc = *LHC();
  // The key already in the header is the default, and a picked unit replaces both parts of it.
  std::int64_t kod = lhc.LHC_KOD();
  std::int64_t lhcId = lhc.ReadPropertyAsInteger("LHC_KOD_ID");
  if (VyberLHCVZQ) {
    const std::vector<EnterpriseUnit> units = SeznamLHCVZQ(db);
    if (units.empty()) {
      ShowMessage(kVzqNoUnitMessage);
      return false;
    }
    const std::optional<EnterpriseUnit> unit = VyberLHCVZQ(units);
    if (!unit) return false;
    kod = unit->kod;
    lhcId = unit->lhcId;
  } else if (kod == 0 && lhcId == 0) {
    ShowMessage(kVzqNoUnitChosenMessage);
    return false;
  }
  NactiLHCOracleVZQ(lhc, db, kod, lhcId);
  if (std::unique_ptr<TOddeleni> o = NactiOddeleniOracleVZQ(db, lhcId)) {
    ShowStatusInEdit(std::string(kLoadedCompartmentText) + o->ReadPropertyAsText("ODD"), progress_);
    lhc.OddeleniMN()->SetNextElement(o.release());
  }
  return true;
}

}  // namespace lhp::sources
