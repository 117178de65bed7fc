// The checks of the state forest enterprise's rules (the enterprise form): layer labels and their
// index letters, layer numbers, damage codes, multiple and combined interventions and MZD shares.
#include "checker/built_checks.h"

#include <string>
#include <string_view>

#include "checker/check_engine.h"
#include "checker/model_additions.h"
#include "forest/tree/exchange_forms.h"
#include "forest/tree/plan_tree.h"
#include "framework/tools/general_helpers.h"

namespace lhp::checker {

namespace {

constexpr int kDepth = 4;

// An area counts as present above 0.004 ha.
bool present(double area) { return area > 0.004; }

void showNotes(const CheckContext& c, const std::vector<std::string>& notes) {
  for (const std::string& note : notes) c.zprava(note);
}

// The third character of a UTF-8 label; empty when it has fewer.
std::string_view thirdChar(std::string_view s) {
  std::size_t i = 0;
  for (int k = 0; k < 2 && i < s.size(); ++k) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  if (i >= s.size()) return {};
  std::size_t end = i + 1;
  while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
  return s.substr(i, end - i);
}

bool isPrstIndex(std::string_view c) {
  return c.size() == 1 && (c[0] == 'p' || c[0] == 'P' || c[0] == 'r' || c[0] == 'R' || c[0] == 's' ||
                           c[0] == 'S' || c[0] == 't' || c[0] == 'T');
}

void check85(CheckContext& c) {
  if (!c.enabled(85)) return;
  const TEtaz& layer = c.etaz();
  const std::string& label = layer.ETAZ();
  // The count does not change between the two places that need it, so its
  // notes are shown once for the layer.
  const LayerCount n = PocetEtaziBezIndexu(c.porost(), label);
  showNotes(c, n.notes);
  if (n.count == 1) return;
  const std::string_view third = thirdChar(label);
  // A label too short to have a third character cannot be in order.
  const bool inOrder = isPrstIndex(third) && n.count == 0;
  if (!inOrder) c.ZapisChybu(85, "Etáž " + label + ": Problém s indexem.", kDepth);
}

void check86(CheckContext& c) {
  if (!c.enabled(86)) return;
  std::vector<std::string> notes;
  const bool twice = JeEtazVicekrat(c.porost(), c.etaz().ETAZ(), &notes);
  showNotes(c, notes);
  if (twice) c.ZapisChybu(86, "V porostu se vyskytují dvě etáže stejného názvu.", kDepth);
}

void check87(CheckContext& c) {
  if (!c.enabled(87)) return;
  if (CisloEtaze(c.etaz().ETAZ()) > 17) c.ZapisChybu(87, "Označení etáže je větší než 17.", kDepth);
}

void check88(CheckContext& c) {
  if (!c.enabled(88)) return;
  const TDrevina& species = c.drevina();
  // The abbreviation is read for a finding only.
  const TPoskozeni* damage = species.Poskozeni();
  if (!damage) {
    c.ZapisChybu(88, "U dřeviny \"" + DR_ZKRCteni(species) + "\" je podivé poškození.", kDepth);
    return;
  }
  if (damage->POSKOZ_D() != 26)
    c.ZapisChybu(88,
                 "U dřeviny \"" + DR_ZKRCteni(species) + "\" je poškození \"" + std::to_string(damage->POSKOZ_D()) +
                     "\" různé od 26.",
                 kDepth);
}

void check89(CheckContext& c) {
  if (!c.enabled(89)) return;
  const TEtaz& layer = c.etaz();
  const std::int32_t proPoc = ReadPropByLiteralAsInteger(layer, "PRO_POC");
  const std::int32_t tvPoc = ReadPropByLiteralAsInteger(layer, "TV_POC");
  if (proPoc != 1 && present(layer.PRO_P()))
    c.ZapisChybu(89, "Nasobnost prořezávky \"" + std::to_string(proPoc) + "\" je různá od 1.", kDepth);
  if (tvPoc != 1 && present(layer.TV_P()))
    c.ZapisChybu(89, "Nasobnost probírky \"" + std::to_string(tvPoc) + "\" je různá od 1.", kDepth);
}

void check90(CheckContext& c) {
  if (!c.enabled(90)) return;
  if (c.etaz().Etaz_TV() > 0) c.ZapisChybu(90, "V probírce jsou zadány kubíky.", kDepth);
}

void check91(CheckContext& c) {
  if (!c.enabled(91)) return;
  if (RemoveSpaces(c.etaz().TO_NAL()) == "1") c.ZapisChybu(91, "V etáži se vyskytuje naléhavá mýtní těžba.", kDepth);
}

void check92(CheckContext& c) {
  if (!c.enabled(92)) return;
  const TEtaz& layer = c.etaz();
  const bool must = layer.MusiBytMZD();
  const bool entered = !layer.MZDs().empty();
  if (must && !entered) c.ZapisChybu(92, "V etáži musí být MZD a není zadáno.", kDepth);
  if (!must && entered) c.ZapisChybu(92, "V etáži se vyskytuje MZD a nemá být.", kDepth);
}

void check93(CheckContext& c) {
  if (!c.enabled(93)) return;
  const TEtaz& layer = c.etaz();
  if (present(layer.PRO_P()) && present(layer.TV_P()))
    c.ZapisChybu(93, "V etáži se vyskytuje prořezávka i probírka.", kDepth);
}

// Only the share entered as 999 is looked for: the management set's share
// is never 999, since the MZD search passes over the rows that carry it.
void check112(CheckContext& c) {
  if (!c.enabled(112)) return;
  const TEtaz& layer = c.etaz();
  if (layer.MusiBytMZD() && layer.MZDs() == "999")
    c.ZapisChybu(112, "V etáži se vyskytuje MZD 999, nebo tam bylo vloženo dle DULMar a přepsáno.", kDepth);
}

}  // namespace

void addEnterpriseChecks(CheckTable& table) {
  table[85] = check85;
  table[86] = check86;
  table[87] = check87;
  table[88] = check88;
  table[89] = check89;
  table[90] = check90;
  table[91] = check91;
  table[92] = check92;
  table[93] = check93;
  table[112] = check112;
}

}  // namespace lhp::checker
