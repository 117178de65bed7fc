#pragma once
// Owners of a plan, the stands each owner holds, and the rows of the owner
// transformation that move stands and stand groups of a compartment to other
// owners after the compartment is loaded.

#include "forest/forest_element.h"
#include "forest/forest_set.h"

namespace lhp {

// One owner; its property names are the owner-file columns with "_C" appended.
class Tmajetky : public TObecnyLesniPrvek {
  LHP_CLASS(Tmajetky, TObecnyLesniPrvek)
 public:
  Tmajetky() = default;
};

class TmajetkyMN : public TLesniMnozina {
  LHP_CLASS(TmajetkyMN, TLesniMnozina)
 public:
  TmajetkyMN() { InitForestSet<Tmajetky>(*this, "CiMaj"); }
};

// One stand of an owner.
class TMajPoPorostech : public TObecnyLesniPrvek {
  LHP_CLASS(TMajPoPorostech, TObecnyLesniPrvek)
 public:
  TMajPoPorostech() = default;
};

class TMajPoPorostechMN : public TLesniMnozina {
  LHP_CLASS(TMajPoPorostechMN, TLesniMnozina)
 public:
  TMajPoPorostechMN() { InitForestSet<TMajPoPorostech>(*this, "MajPoPor"); }
};

// One row of the owner transformation.
class TTransforDleMajitele : public TObecnyLesniPrvek {
  LHP_CLASS(TTransforDleMajitele, TObecnyLesniPrvek)
 public:
  TTransforDleMajitele() = default;
};

class TTransforDleMajiteleMN : public TLesniMnozina {
  LHP_CLASS(TTransforDleMajiteleMN, TLesniMnozina)
 public:
  TTransforDleMajiteleMN() { InitForestSet<TTransforDleMajitele>(*this, "Transf"); }
};

}  // namespace lhp
