// The check run over every compartment of a 1998 plan.
#include "checker/check_run.h"

#include "checker/checker_profile.h"
#include "checker/error_table.h"
#include "checker/management_sets98.h"
#include "engine/session.h"
#include "engine/table.h"
#include "forest/base/forest_messages.h"
#include "forest/management/code_list_container.h"
#include "forest/management/management_sets.h"
#include "forest/tree/plan_tree.h"
#include "sources/forest_unit.h"
#include "sources/loader98.h"
#include "sources/ovr98.h"

namespace lhp::checker {

namespace {

// The shared form goes back to the program when the run ends, however it ends.
class LentForm {
 public:
  LentForm(sources::TLesniCelek& unit, sources::TOvr98& form) : unit_(unit) { unit_.PujcOvr98(&form); }
  ~LentForm() { unit_.VratOvr98(); }
  LentForm(const LentForm&) = delete;
  LentForm& operator=(const LentForm&) = delete;

 private:
  sources::TLesniCelek& unit_;
};

}  // namespace

CheckRunResult ProvedKontroly(sources::TLesniCelek& unit, sources::TOvr98& form, engine::Table& errorTable,
                              const TMnozinaKontrol& set, CheckEngine& engine, const CheckRunHooks& hooks) {
  auto status = [&](const std::string& text) {
    if (hooks.status) hooks.status(text);
  };
  CheckRunResult result;
  UseCheckerProfile();

  status(kStatusPreparing);
  engine.PrvniHledaniP0110 = true;
  engine.ZacniBeh();
  // What the computations said once in the last run is said again in this one.
  ClearShownForestMessages();
  // HARVO lives in the data form's settings file unless the caller named one.
  if (engine.zrkIni.empty()) engine.zrkIni = form.Options().zrkIni;

  status(kStatusUnit);
  LentForm lent(unit, form);
  unit.SetJakBylNacten(sources::kTagParadox1998);
  TLHC& lhc = *unit.LHC();
  sources::NactiLHC98(lhc, form);
  lhc.WritePropertyAsBoolean("VVerzeProPark", form.VerzeProNarodniPark);
  lhc.WritePropertyAsBoolean("VerzeProSLPMalvin", form.VerzeProSLPMalvin);
  lhc.WritePropertyAsBoolean("VerzeProPalvo", form.VerzeProPalvo);
  unit.SetAdresarStandardu(unit.ZdrojNazev());

  status(kStatusCodeLists);
  sources::NactiCiselniky98(*unit.Ciselnik(), form);

  status(kStatusManagementSets);
  if (auto* gremo = As<TCiselGremo>(unit.CiselGremo())) {
    NactiTabulkyHS(*gremo, unit.RSLNazev(), true);
    NactiTabulkyHS98(*gremo, form);
  }

  // The component is still open on the last run's table: it is closed
  // before it is pointed at this plan's database again.
  errorTable.close();
  errorTable.setDatabaseName(kErrorTableDatabase);
  const ErrorTableClaim claim(form.Session().database(kErrorTableDatabase).directory());
  VytvorTabulkuChyb(errorTable, form.Session(), claim);

  // The rows of several compartments go to the table together; what waits
  // is posted when the run ends, also when it is stopped or fails.
  struct PostTheRest {
    engine::Table& errors;
    CheckEngine& checks;
    ~PostTheRest() {
      try {
        checks.ZapisCekajiciChyby(errors);
      } catch (const std::exception&) {
        // Only when the run failed already: its error is the one reported.
      }
      checks.SetSpolecneZapisy(false);
      checks.SetCiselnikyStaleVBehu(false);
    }
  } postTheRest{errorTable, engine};
  engine.SetSpolecneZapisy(true);
  engine.SetCiselnikyStaleVBehu(true);

  form.TB_ODD.first();
  engine.PrvniHledaniP0135 = true;
  const int total = static_cast<int>(form.TB_ODD.recordCount());
  auto stopRequested = [&] { return hooks.stopRequested && hooks.stopRequested(); };
  if (hooks.progress) hooks.progress(0, total);
  while (!form.TB_ODD.eof()) {
    if (stopRequested()) {
      result.stopped = true;
      break;
    }
    status(kStatusLoading + form.TB_ODD.asString("ODD"));
    if (stopRequested()) {
      result.stopped = true;
      break;
    }
    lhc.OddeleniMN()->SetNextElement(sources::NactiOddeleni98(form).release());
    TOddeleni* compartment = lhc.Oddeleni();
    if (!compartment) throw CheckError("Načtené oddělení není v množině oddělení.");
    status(kStatusChecking + std::to_string(compartment->ODD()));
    const TMnozinaKontrol now = hooks.checkSet ? hooks.checkSet() : set;
    engine.KontrolujOddeleni(*compartment, errorTable, now);
    engine.PrvniHledaniP0135 = false;
    status("");
    lhc.OddeleniMN()->FreeElement(compartment);
    ++result.compartments;
    if (hooks.progress) hooks.progress(result.compartments, total);
  }
  engine.ZapisCekajiciChyby(errorTable);
  errorTable.flushBuffers();
  result.findings = errorTable.recordCount();
  status(result.stopped ? kStatusStopped : kStatusDone);
  return result;
}

}  // namespace lhp::checker
