// The forest unit's loading from the plan database (kind 5) and from the enterprise database (kind 9).
#include <string>
#include <utility>

#include "engine/engine_error.h"
#include "forest/tree/plan_tree.h"
#include "framework/tools/general_helpers.h"
#include "sources/enterprise_loader.h"
#include "sources/forest_unit.h"
#include "sources/plan_database.h"
#include "sources/plan_database_loader.h"
#include "sources/settings.h"

namespace lhp::sources {

void TLesniCelek::NactiZOracleLHP() {
  if (!VyberLHCOracleLHP || !SeznamLHCOracleLHP) return;
  // The list the user chose in is closed (committing what completed)
  // before the load logs in anew.
  if (seznamLHP_) seznamLHP_->SetStatus(nullptr);
  seznamLHP_.reset();
  const std::optional<LHCKey> key = VyberLHCOracleLHP(progress_);
  ShowStatusInEdit("Před nastavením vazeb", progress_);
  if (!key) return;
  seznamLHP_ = SeznamLHCOracleLHP(progress_);
  if (!seznamLHP_) return;
  seznamLHP_->ObnovSeznamLHC();
  PlanDatabase& db = seznamLHP_->LHP_DATABASE();
  if (!db.Connected()) return;
  TLHC& lhc = *LHC();
  NactiLHCOracleLHP(lhc, db, key->kod, key->id);
  ShowStatusInEdit("Z XQD načteny polozky LHC ", progress_);
  if (std::unique_ptr<TOddeleni> o = NactiOddeleniOracleLHP(db, progress_, key->kod, key->id)) {
    ShowStatusInEdit(std::string(kLoadedCompartmentText) + o->ReadPropertyAsText("ODD"), progress_);
    lhc.OddeleniMN()->SetNextElement(o.release());
  }
}

void TLesniCelek::NactiZOracleVZQ() {
  if (!vzq_) vzq_ = std::make_unique<PlanDatabase>("VZQ_ORAC");
  PlanDatabase& db = *vzq_;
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
  if (!db.Connected()) return;
  TLHC& lhc = *LHC();
  std::int64_t kod = lhc.LHC_KOD();
  std::int64_t lhcId = lhc.ReadPropertyAsInteger("LHC_KOD_ID");
  if (VyberLHCVZQ) {
    const std::optional<EnterpriseUnit> unit = VyberLHCVZQ(SeznamLHCVZQ(db));
    if (!unit) return;
    kod = unit->kod;
    lhcId = unit->lhcId;
  }
  NactiLHCOracleVZQ(lhc, db, kod, lhcId);
  if (std::unique_ptr<TOddeleni> o = NactiOddeleniOracleVZQ(db, lhcId)) {
    ShowStatusInEdit(std::string(kLoadedCompartmentText) + o->ReadPropertyAsText("ODD"), progress_);
    lhc.OddeleniMN()->SetNextElement(o.release());
  }
}

}  // namespace lhp::sources
