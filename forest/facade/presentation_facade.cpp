// The presentation facade: its chains of current elements, its process-wide
// options and the assembly of its published-property table from the families.
#include "forest/facade/presentation_facade.h"

#include <chrono>

#include "forest/management/management_records.h"
#include "forest/tree/plan_tree.h"

namespace lhp {

// ---- process-wide options ----------------------------------------------------------

std::int32_t CurrentCalendarYear() {
  // The system clock counts in UTC and the time is cut to whole days, so the year changes at
  // midnight UTC. At half past midnight on 1 January in a zone one hour ahead, the result is still
  // the old year.
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  return static_cast<std::int32_t>(int(std::chrono::year_month_day(today).year()));
}

namespace {
FacadeSettings defaultSettings() {
  FacadeSettings s;
  // Taken when the settings are made and not followed afterwards: a process that runs into a new
  // year keeps the old value until the settings are reset.
  s.RokBilanceKurovce = CurrentCalendarYear();
  return s;
}
}  // namespace

FacadeSettings& FacadeProcessSettings() {
  // Built on the first call, so the year is that of the first use. Callers share this one object
  // and change it through the reference.
  static FacadeSettings settings = defaultSettings();
  return settings;
}

// Assigns into the same object, so references obtained earlier stay valid and see the default
// values.
void ResetFacadeSettings() { FacadeProcessSettings() = defaultSettings(); }

// ---- the family ranges ---------------------------------------------------------------

namespace {
std::vector<FacadeFamilyRange>& familyRanges() {
  // A local static exists as soon as it is first asked for, so the class table can be built at any
  // time, even before main.
  static std::vector<FacadeFamilyRange> ranges;
  return ranges;
}

// Where the class's own properties begin in its flattened table.
int ownFirstIndex() { return TLHCPrezCele::Inherited::staticClass().propertyCount(); }

void closeFamily(ClassBuilder<TLHCPrezCele>& b) {
  // Fixes the length of the last family begun as the end of the table so far minus its start. With
  // 10 inherited properties, a family begun after 40 own ones starts at 50; closed at 65 own ones
  // it counts 10 + 65 - 50 = 25. With no family begun there is nothing to do.
  auto& ranges = familyRanges();
  if (!ranges.empty()) {
    FacadeFamilyRange& r = ranges.back();
    r.count = ownFirstIndex() + b.classInfo().ownPropertyCount() - r.first;
  }
}
}  // namespace

void BeginFacadeFamily(ClassBuilder<TLHCPrezCele>& b, const char* family) {
  // Has to run before the push, since it works on the last range in the list.
  closeFamily(b);
  FacadeFamilyRange r;
  r.family = family;
  // An index into the flattened table, inherited properties included, so it can be used with the
  // class's property() directly.
  r.first = ownFirstIndex() + b.classInfo().ownPropertyCount();
  familyRanges().push_back(std::move(r));
}

// Asking for the class first makes sure its table has been built, because the ranges are filled in
// only while that happens. Otherwise an early caller could get an empty list.
const std::vector<FacadeFamilyRange>& FacadeFamilyRanges() {
  (void)TLHCPrezCele::staticClass();
  return familyRanges();
}

// ---- the facade ----------------------------------------------------------------------

TLHCPrezCele::TLHCPrezCele(TLHC& unit) : unit_(&unit) {}

TLHCPrezCele::~TLHCPrezCele() = default;

// The facade holds no current element of its own. These calls pass to the unit, so a change of the
// current element there is seen here at once.
TOddeleni* TLHCPrezCele::AktualniOddeleniVzdy() const { return unit_->AktualniOddeleniVzdy(); }
TDilec* TLHCPrezCele::AktualniDilecVzdy() const { return unit_->AktualniDilecVzdy(); }
TPorost* TLHCPrezCele::AktualniPorostVzdy() const { return unit_->AktualniPorostVzdy(); }
TPorostniSkupina* TLHCPrezCele::AktualniPorostniSkupinaVzdy() const {
  return unit_->AktualniPorostniSkupinaVzdy();
}
TEtaz* TLHCPrezCele::AktualniEtazVzdy() const { return unit_->AktualniEtazVzdy(); }
TDrevina* TLHCPrezCele::AktualniDrevinaVzdy() const { return unit_->AktualniDrevinaVzdy(); }
TPoskozeni* TLHCPrezCele::AktualniPoskozeniVzdy() const { return unit_->AktualniPoskozeniVzdy(); }
TZalesneni* TLHCPrezCele::AktualniZalesneniVzdy() const { return unit_->AktualniZalesneniVzdy(); }
TZvlSt* TLHCPrezCele::AktualniZvlStVzdy() const { return unit_->AktualniZvlStVzdy(); }
TJinyPozemek* TLHCPrezCele::AktualniJinyPozemekVzdy() const { return unit_->AktualniJinyPozemekVzdy(); }
TOstatni* TLHCPrezCele::AktualniOstatniVzdy() const { return unit_->AktualniOstatniVzdy(); }
TBezlesi* TLHCPrezCele::AktualniBezlesiVzdy() const { return unit_->AktualniBezlesiVzdy(); }
TRadekLHEvidence* TLHCPrezCele::AktualniRadekEvidenceVzdy() const {
  return unit_->AktualniRadekEvidenceVzdy();
}

TDrevina* TLHCPrezCele::AktualniDrevinaVzdyN() const { return unit_->AktualniDrevinaVzdyN(); }
TZalesneni* TLHCPrezCele::AktualniZalesneniVzdyN() const { return unit_->AktualniZalesneniVzdyN(); }

TOddeleni* TLHCPrezCele::AktualniOddeleniKdyzJe() const { return unit_->AktualniOddeleniKdyzJe(); }
TDilec* TLHCPrezCele::AktualniDilecKdyzJe() const { return unit_->AktualniDilecKdyzJe(); }
TPorost* TLHCPrezCele::AktualniPorostKdyzJe() const { return unit_->AktualniPorostKdyzJe(); }
TPorostniSkupina* TLHCPrezCele::AktualniPorostniSkupinaKdyzJe() const {
  return unit_->AktualniPorostniSkupinaKdyzJe();
}
TEtaz* TLHCPrezCele::AktualniEtazKdyzJe() const { return unit_->AktualniEtazKdyzJe(); }
TDrevina* TLHCPrezCele::AktualniDrevinaKdyzJe() const { return unit_->AktualniDrevinaKdyzJe(); }
TPoskozeni* TLHCPrezCele::AktualniPoskozeniKdyzJe() const { return unit_->AktualniPoskozeniKdyzJe(); }
TZalesneni* TLHCPrezCele::AktualniZalesneniKdyzJe() const { return unit_->AktualniZalesneniKdyzJe(); }

// Goes through the current stand and its set instead of through the unit. Without a current stand
// there is no set to ask, and the result is null. The next three methods work the same way with
// their own sets.
TZvlSt* TLHCPrezCele::AktualniZvlStKdyzJe() const {
  TPorost* p = AktualniPorostKdyzJe();
  return p ? As<TZvlSt>(p->ZvlStMN()->AktualniPrvekKdyzJe()) : nullptr;
}
TJinyPozemek* TLHCPrezCele::AktualniJinyPozemekKdyzJe() const {
  TPorost* p = AktualniPorostKdyzJe();
  return p ? As<TJinyPozemek>(p->JinyPozemekMN()->AktualniPrvekKdyzJe()) : nullptr;
}
TOstatni* TLHCPrezCele::AktualniOstatniKdyzJe() const {
  TPorost* p = AktualniPorostKdyzJe();
  return p ? As<TOstatni>(p->OstatniMN()->AktualniPrvekKdyzJe()) : nullptr;
}
TBezlesi* TLHCPrezCele::AktualniBezlesiKdyzJe() const {
  TPorost* p = AktualniPorostKdyzJe();
  return p ? As<TBezlesi>(p->BezlesiMN()->AktualniPrvekKdyzJe()) : nullptr;
}
// Evidence rows hang under TEtaz and not under TPorost, so the current layer decides here.
TRadekLHEvidence* TLHCPrezCele::AktualniRadekEvidenceKdyzJe() const {
  TEtaz* e = AktualniEtazKdyzJe();
  return e ? As<TRadekLHEvidence>(e->RadekLHEvidenceMN()->AktualniPrvekKdyzJe()) : nullptr;
}

// Maps a level to its current element through the KdyzJe methods, so a null result means that the
// level has no current element. The unit level answers with the unit itself.
TObecnyLesniPrvek* TLHCPrezCele::PresentAt(FacadeLevelKind level) const {
  switch (level) {
    case FacadeLevelKind::Unit: return unit_;
    case FacadeLevelKind::Compartment: return AktualniOddeleniKdyzJe();
    case FacadeLevelKind::SubCompartment: return AktualniDilecKdyzJe();
    case FacadeLevelKind::Stand: return AktualniPorostKdyzJe();
    case FacadeLevelKind::StandGroup: return AktualniPorostniSkupinaKdyzJe();
    case FacadeLevelKind::Layer: return AktualniEtazKdyzJe();
    case FacadeLevelKind::Species: return AktualniDrevinaKdyzJe();
    case FacadeLevelKind::Damage: return AktualniPoskozeniKdyzJe();
    case FacadeLevelKind::Afforestation: return AktualniZalesneniKdyzJe();
    case FacadeLevelKind::OtherLand: return AktualniJinyPozemekKdyzJe();
    case FacadeLevelKind::OtherArea: return AktualniOstatniKdyzJe();
    case FacadeLevelKind::Unstocked: return AktualniBezlesiKdyzJe();
    case FacadeLevelKind::Record: return AktualniRadekEvidenceKdyzJe();
  }
  // Reached only by a value that none of the cases names. The switch has no default, so compilers
  // that check enumerations can point out a level added without a case.
  return nullptr;
}

// The order of these calls sets the property indexes, and the family ranges are cut from it. A
// property belongs to the family begun last before it was published, so moving a call moves its
// properties to another range.
LHP_DEFINE_CLASS(TLHCPrezCele, [](ClassBuilder<TLHCPrezCele>& b) {
  PublishFacadeUnitValues(b);
  PublishFacadeElementValues(b);
  BeginFacadeFamily(b, "validity tests");
  PublishFacadeTests(b);
  BeginFacadeFamily(b, "editing commands");
  PublishFacadeEditingCommands(b);
  BeginFacadeFamily(b, "computations and proposals");
  PublishFacadeComputations(b);
  PublishFacadeOwnerValues(b);
  // A family is otherwise closed by the start of the next. The last one has no successor, so its
  // count is set here, after all properties are in.
  closeFamily(b);
})

}  // namespace lhp
