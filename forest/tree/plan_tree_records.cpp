// The plan tree's management records: the unit's set and each layer's share of it.

#include "forest/tree/plan_tree.h"

#include "forest/management/management_records.h"

namespace lhp {

TRadekLHEvidenceMN* TLHC::RadekLHEvidenceMN() const { return evidence_.get(); }

void TLHC::SetRadekLHEvidenceMN(TRadekLHEvidenceMN* set) {
  if (TRadekLHEvidenceMN* old = evidence_.get(); old && old != set) {
    evidence_.reset();
    if (IndexOf(old) >= 0) FreeElement(old);
  }
  evidence_ = set;
  if (set && IndexOf(set) < 0) SetNextElement(set);
}

TRadekLHEvidence* TLHC::AktualniRadekEvidenceVzdy() {
  TEtaz* e = AktualniEtazVzdy();
  return e ? As<TRadekLHEvidence>(e->RadekLHEvidenceMN()->AktualniPrvekVzdy()) : nullptr;
}

TRadekLHEvidenceMN* TEtaz::RadekLHEvidenceMN() const {
  if (TRadekLHEvidenceMN* held = evidence_.get(); held && IndexOf(held) >= 0) return held;
  auto* self = const_cast<TEtaz*>(this);
  auto* set = new TRadekLHEvidenceMN();
  set->SetName("RadekLHEvidenceMN");
  self->SetNextElement(set);
  evidence_ = set;
  const std::string key = KlicRadkuEvidence();
  TLHC* lhc = OwnerLHC();
  TRadekLHEvidenceMN* unit = lhc ? lhc->RadekLHEvidenceMN() : nullptr;
  // The records join this set as a second holder: freeing the layer leaves them in the unit's set.
  if (unit) unit->PrvkySTextemDoMnoziny("OddDilPorPskEtMinus", key, *set);
  set->SetAktualniPrvek(nullptr);
  if (unit && unit->Count() > 0) {
    auto* current = As<TRadekLHEvidence>(unit->AktualniPrvek());
    if (current && current->OddDilPorPskEtMinus() == key) set->SetAktualniPrvek(current);
  }
  return set;
}

}  // namespace lhp
