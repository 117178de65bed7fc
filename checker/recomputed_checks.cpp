// The checks of the management set and the terrain group against what the rules give.
//
// Both read the rules through the presentation facade over the compartment's
// unit, so the values are derived exactly as the editor's commands derive
// them, but neither changes the plan: the check only compares and records.
#include "checker/built_checks.h"

#include <string>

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

// Check 10: the stored management set against the one the rules give. A
// value entered by hand is a finding like any other; the message says so.
void managementSet(CheckContext& ctx) {
  if (!ctx.enabled(10)) return;
  TEtaz& layer = ctx.etaz();
  TLHC* unit = layer.OwnerLHC();
  if (!unit) throw CheckError("Etáž " + layer.CeleOznaceni() + " nepatří k žádnému LHC.");
  TLHCPrezCele facade(*unit);
  // The walk goes on over the layer's rows from where they were.
  const HospSoubDleRsl r = VypocitejHospSoubDleRsl(facade, layer, true, true);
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
