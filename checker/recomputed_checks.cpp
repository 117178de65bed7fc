// The checks of the management set and the terrain group against what the rules give.
//
// Both read the rules through the presentation facade over the compartment's
// unit, so the values are derived exactly as the editor's commands derive
// them, but neither changes the plan: the check only compares and records.
#include "checker/built_checks.h"

#include <string>
#include <vector>

#include "forest/facade/facade_rules.h"
#include "forest/tree/plan_tree.h"
#include "forest/facade/presentation_facade.h"

namespace lhp::checker {

namespace {

// Check 108: the stored terrain group against the one its terrain type gives.
void terrainGroup(CheckContext& ctx) {
  if (!ctx.enabled(108)) return;
  TPorostniSkupina& g = ctx.porostniSkupina();
  TLHC* unit = g.OwnerLHC();
  const bool malvin = unit && unit->ReadPropertyAsBoolean("VerzeProSLPMalvin");
  const std::string stored = g.ReadPropertyAsText("Terenni_skupina");
  const std::string derived = TerenniSkupinaZTypu(g.ReadPropertyAsText("TER_TYP"), malvin, stored);
  if (derived == stored) return;
  ctx.ZapisChybu(108, "V datech je terenni skupina \"" + stored + "\" ale vypočtená je \"" + derived + "\".", 3);
}

// Keeps the current species row of a layer and the current damage row of
// each of its rows, which the rules move while they evaluate conditions.
class KeepCurrentRows {
 public:
  explicit KeepCurrentRows(TEtaz& layer) : set_(layer.DrevinaMN()), current_(set_->AktualniPrvek()) {
    const int count = set_->Count();
    damage_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      if (auto* d = As<TDrevina>(set_->GetElement(i))) {
        TPoskozeniMN* rows = d->PoskozeniMN();
        damage_.push_back({rows, rows->AktualniPrvek()});
      }
    }
  }
  // The damage sets are the ones found above: evaluating the rules adds or
  // replaces no set.
  ~KeepCurrentRows() {
    for (const auto& [rows, p] : damage_) rows->SetAktualniPrvek(p);
    set_->SetAktualniPrvek(current_);
  }
  KeepCurrentRows(const KeepCurrentRows&) = delete;
  KeepCurrentRows& operator=(const KeepCurrentRows&) = delete;

 private:
  TDrevinaMN* set_;
  TElement* current_;
  std::vector<std::pair<TPoskozeniMN*, TElement*>> damage_;
};

// Check 10: the stored management set against the one the rules give. A
// value entered by hand is a finding like any other; the message says so.
void managementSet(CheckContext& ctx) {
  if (!ctx.enabled(10)) return;
  TEtaz& layer = ctx.etaz();
  TLHC* unit = layer.OwnerLHC();
  if (!unit) throw CheckError("Etáž " + layer.CeleOznaceni() + " nepatří k žádnému LHC.");
  TLHCPrezCele facade(*unit);
  HospSoubDleRsl r;
  {
    KeepCurrentRows keep(layer);
    r = VypocitejHospSoubDleRsl(facade, layer, true);
  }
  if (r.computed == r.stored) return;
  std::string text = !r.explanation.empty() ? r.explanation
                                            : "Hospodářský soubor zadaný \"" + std::to_string(r.stored) +
                                                  "\" je různý od souboru vypočteného \"" +
                                                  std::to_string(r.computed) + "\" dle RSL.";
  if (r.enteredByHand) text += " Soubor byl zadán ručně.";
  ctx.ZapisChybu(10, text, 4);
}

}  // namespace

void addRecomputedChecks(CheckTable& table) {
  table[10] = &managementSet;
  table[108] = &terrainGroup;
}

}  // namespace lhp::checker
