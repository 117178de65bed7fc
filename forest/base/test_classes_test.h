#pragma once
// Small forest classes for the tests: a stand with a few published values,
// its set with the prefix "POR", a compartment and a layer.

#include <cstdint>
#include <string>

#include "forest/base/forest_set.h"

namespace lhp::forest_test {

class TStandT : public TObecnyLesniPrvek {
  LHP_CLASS(TStandT, TObecnyLesniPrvek)
 public:
  std::int32_t Hodnota = 0;
  std::string Text;
  double Objem = 0;
};

class TStandSetT : public TLesniMnozina {
  LHP_CLASS(TStandSetT, TLesniMnozina)
 public:
  TStandSetT() {
    InitForestSet<TStandT>(*this, "POR");
    SetName("PorostMN");
  }
};

class TCompartmentT : public TObecnyLesniPrvek {
  LHP_CLASS(TCompartmentT, TObecnyLesniPrvek)
};

class TCompartmentSetT : public TLesniMnozina {
  LHP_CLASS(TCompartmentSetT, TLesniMnozina)
 public:
  TCompartmentSetT() { InitForestSet<TCompartmentT>(*this, "ODD"); }
};

class TLayerT : public TObecnyLesniPrvek {
  LHP_CLASS(TLayerT, TObecnyLesniPrvek)
 public:
  double Etaz_ZAS_CELK = 0;
};

// A record with LHC_KOD, found by its name "TLHC".
class TUnitRecordT : public TObecnyLesniPrvek {
  LHP_CLASS(TUnitRecordT, TObecnyLesniPrvek)
 public:
  std::int32_t LHC_KOD = 0;
};

// Registers the forest classes and these.
void RegisterTestClasses();

}  // namespace lhp::forest_test
