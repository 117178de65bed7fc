// The forest-unit stand-in of the model's tests.

#include "forest/management/forest_unit_double.h"

#include "forest/management/code_list_container.h"
#include "forest/management/owners.h"

namespace lhp {

// Answers source kinds from a preset table, and builds the code-list container and the
// transformation list on first request, keeping weak references to both.
LHP_DEFINE_CLASS_NOPROPS(TLesniCelekDouble)

std::uint8_t TLesniCelekDouble::ZjistiDruhZdroje(const std::string& chosen) {
  detections.push_back(chosen);
  auto it = kinds.find(chosen);
  SetOwnDruhZdroje(it == kinds.end() ? static_cast<std::uint8_t>(kSourceUnknown) : it->second);
  return OwnDruhZdroje();
}

TOwnerEntity* TLesniCelekDouble::CiselGremo() {
  // A live reference is not enough: an object taken out of this unit would still resolve, so its
  // place among the children is checked too.
  if (TOwnerEntity* g = gremo_.get(); g && IndexOf(g) >= 0) return g;
  auto* g = new TCiselGremo();
  g->SetName("CiselGremo");
  SetNextElement(g);
  gremo_ = g;
  return g;
}

TLesniMnozina* TLesniCelekDouble::TransforDleMajiteleMN() {
  if (TLesniMnozina* t = transfor_.get(); t && IndexOf(t) >= 0) return t;
  auto* t = new TTransforDleMajiteleMN();
  t->SetName("TransforDleMajiteleMN");
  SetNextElement(t);
  transfor_ = t;
  return t;
}

}  // namespace lhp
