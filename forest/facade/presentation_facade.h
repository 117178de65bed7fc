#pragma once
// TLHCPrezCele: one plan at its current position, presented by property name.
//
// Conditions, the editor's navigation rules, its grids and the checker read
// the facade's published properties by name and run its write-only Boolean
// properties as commands. The facade owns nothing of the plan: every access
// resolves the element it needs anew from the presented unit.
//
// Three chains reach the current elements:
//   creating ("Vzdy")       selects, or creates, a placeholder keyed "Vzdy" at every level;
//   first-row preference    as creating, but a species or afforestation set
//                           with rows and none current makes its first row current;
//   present-only (KdyzJe)   answers nil where a level is empty; creates no element.
// Value reads take the present-only chain and answer their family's empty
// value when the position has no element: a read never adds data to the
// plan. Only commands and writes create.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forest/base/forest_element.h"

namespace lhp {

template <class C>
class ClassBuilder;
struct PropInfo;
class TLHC;
class TLesniMnozina;
class TOddeleni;
class TDilec;
class TPorost;
class TPorostniSkupina;
class TEtaz;
class TDrevina;
class TPoskozeni;
class TZalesneni;
class TZvlSt;
class TJinyPozemek;
class TOstatni;
class TBezlesi;
class TRadekLHEvidence;
class TLHCPrezCele;

// Process-wide options of the facades: one copy shared by every facade, since
// the editor makes a new facade for each rule it runs and must see the flags
// set by earlier ones. Framework objects belong to one thread, and so do these.
struct FacadeSettings {
  std::int32_t ProvadetDrevinaExit = 1;
  std::int32_t ZobrazovatPoskozeni = 0;
  std::int32_t NabizetZast100 = 0;
  // The year of the bark-beetle balance; the current year at start.
  std::int32_t RokBilanceKurovce = 0;
};
FacadeSettings& FacadeProcessSettings();
// Back to the values at start (the current year for the balance year).
void ResetFacadeSettings();
// The current calendar year of the system clock.
std::int32_t CurrentCalendarYear();

// The levels of the current position that facade values read.
enum class FacadeLevelKind : std::uint8_t {
  Unit,
  Compartment,
  SubCompartment,
  Stand,
  StandGroup,
  Layer,
  Species,
  Damage,
  Afforestation,
  OtherLand,
  OtherArea,
  Unstocked,
  Record,
};

// The published property of that name of the level's element class; a
// programmer error (assertion) when the class does not publish it readable.
const PropInfo* FindFacadeTarget(FacadeLevelKind level, std::string_view name);
// Publishes a read-only facade value: the target property of the element at
// that level of the position (present-only chain), of the target's kind; the
// empty value, as text ("1" or "True" for a Boolean true), when the level
// has no element.
void PublishFacadeValue(ClassBuilder<TLHCPrezCele>& b, std::string name, FacadeLevelKind level,
                        const PropInfo& target, std::string_view empty);
// The level whose element a property of the facade reads, when PublishFacadeValue
// published it; false for every other property (the finders' values, tests,
// commands), whose reads no level bounds.
bool FacadeValueLevel(const PropInfo* property, FacadeLevelKind& level);
// The same for an element that no level names (the owner of the current
// stand): the finder answers it, or nil, and must not create elements.
using FacadeElementFinder = const TObecnyLesniPrvek* (*)(const TLHCPrezCele& facade);
void PublishFacadeValueOf(ClassBuilder<TLHCPrezCele>& b, std::string name, FacadeElementFinder find,
                          const PropInfo& target, std::string_view empty);

// The families publish themselves through these, in this order, when the
// class table is built; each lives in its own file. A command is a
// write-only Boolean (b.computed<bool>(name, nullptr, setter)); a test a
// read-only Integer. What the tests hook publishes falls in the range
// "validity tests" unless it begins a family of its own ("warnings").
void PublishFacadeUnitValues(ClassBuilder<TLHCPrezCele>& b);      // unit, position and record values
void PublishFacadeElementValues(ClassBuilder<TLHCPrezCele>& b);   // compartment .. colour codes
void PublishFacadeTests(ClassBuilder<TLHCPrezCele>& b);            // validity tests and warnings
void PublishFacadeEditingCommands(ClassBuilder<TLHCPrezCele>& b);  // editing commands
void PublishFacadeComputations(ClassBuilder<TLHCPrezCele>& b);     // computations and proposals
void PublishFacadeOwnerValues(ClassBuilder<TLHCPrezCele>& b);      // owner values, bark-beetle balance

// A run of consecutive published properties of the facade that one family
// declares: [first, first + count) in the facade's flattened property table.
struct FacadeFamilyRange {
  std::string family;
  int first = 0;
  int count = 0;
};
// In table order; filled when the class table is built.
const std::vector<FacadeFamilyRange>& FacadeFamilyRanges();
// Ends the running family and begins the next one; the properties published
// from here on belong to it (a hook may split what it publishes).
void BeginFacadeFamily(ClassBuilder<TLHCPrezCele>& b, const char* family);

class TLHCPrezCele : public TObecnyLesniPrvek {
  LHP_CLASS(TLHCPrezCele, TObecnyLesniPrvek)
 public:
  // The unit is not owned and must outlive the facade.
  explicit TLHCPrezCele(TLHC& unit);
  ~TLHCPrezCele() override;

  TLHC& PrezentovanyLHC() const { return *unit_; }
  // The recognised species; not owned, nil unless a caller assigns one.
  TLesniMnozina* UznaneDreviny() const { return uznaneDreviny_; }
  void SetUznaneDreviny(TLesniMnozina* s) { uznaneDreviny_ = s; }

  // ---- the creating chain ----
  TOddeleni* AktualniOddeleniVzdy() const;
  TDilec* AktualniDilecVzdy() const;
  TPorost* AktualniPorostVzdy() const;
  TPorostniSkupina* AktualniPorostniSkupinaVzdy() const;
  TEtaz* AktualniEtazVzdy() const;
  TDrevina* AktualniDrevinaVzdy() const;
  TPoskozeni* AktualniPoskozeniVzdy() const;
  TZalesneni* AktualniZalesneniVzdy() const;
  TZvlSt* AktualniZvlStVzdy() const;
  TJinyPozemek* AktualniJinyPozemekVzdy() const;
  TOstatni* AktualniOstatniVzdy() const;
  TBezlesi* AktualniBezlesiVzdy() const;
  TRadekLHEvidence* AktualniRadekEvidenceVzdy() const;

  // ---- the creating chain with first-row preference ----
  TDrevina* AktualniDrevinaVzdyN() const;
  TZalesneni* AktualniZalesneniVzdyN() const;

  // ---- the present-only chain: nil where a level is empty ----
  // A set with elements and none current makes its last element current.
  TOddeleni* AktualniOddeleniKdyzJe() const;
  TDilec* AktualniDilecKdyzJe() const;
  TPorost* AktualniPorostKdyzJe() const;
  TPorostniSkupina* AktualniPorostniSkupinaKdyzJe() const;
  TEtaz* AktualniEtazKdyzJe() const;
  TDrevina* AktualniDrevinaKdyzJe() const;
  TPoskozeni* AktualniPoskozeniKdyzJe() const;
  TZalesneni* AktualniZalesneniKdyzJe() const;
  TZvlSt* AktualniZvlStKdyzJe() const;
  TJinyPozemek* AktualniJinyPozemekKdyzJe() const;
  TOstatni* AktualniOstatniKdyzJe() const;
  TBezlesi* AktualniBezlesiKdyzJe() const;
  TRadekLHEvidence* AktualniRadekEvidenceKdyzJe() const;

  // The element at that level of the position through the present-only
  // chain (the unit itself for Unit); nil where the level is empty.
  TObecnyLesniPrvek* PresentAt(FacadeLevelKind level) const;

  // ---- process-wide flags ----
  static FacadeSettings& Settings() { return FacadeProcessSettings(); }
  std::int32_t ProvadetDrevinaExit() const { return Settings().ProvadetDrevinaExit; }
  std::int32_t ZobrazovatPoskozeni() const { return Settings().ZobrazovatPoskozeni; }
  std::int32_t NabizetZast100() const { return Settings().NabizetZast100; }
  std::int32_t RokBilanceKurovce() const { return Settings().RokBilanceKurovce; }
  void SetRokBilanceKurovce(std::int32_t year) { Settings().RokBilanceKurovce = year; }

 private:
  TLHC* unit_;
  TLesniMnozina* uznaneDreviny_ = nullptr;
};

}  // namespace lhp
