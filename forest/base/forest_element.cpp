// The base forest element: edit bookkeeping, the data-source kind and the owner searches.

#include "forest/base/forest_element.h"

#include <atomic>
#include <utility>

#include "forest/base/field_states.h"
#include "forest/base/forest_lists.h"
#include "forest/base/forest_set.h"
#include "framework/core/class_registry.h"
#include "framework/core/property_access.h"

namespace lhp {

namespace {

// Owner graphs are acyclic by construction; a damaged one stops here.
constexpr int kMaxOwnerDepth = 64;

template <class F>
void forEachForestOwner(const TElement& e, F f) {
  for (int i = 0; i < e.OwnersCount(); ++i) {
    if (auto* o = As<TObecnyLesniPrvek>(e.GetOwner(i))) {
      if (f(*o)) return;
    }
  }
}

TElement* lastChild(const TEntity& e, bool (*match)(const TElement&, const void*), const void* arg) {
  const auto* children = e.Children();
  if (!children) return nullptr;
  for (auto it = children->rbegin(); it != children->rend(); ++it) {
    if (*it && match(**it, arg)) return *it;
  }
  return nullptr;
}

bool nameIs(const TElement& c, const void* name) {
  std::string scratch;
  return c.nameView(scratch) == static_cast<const char*>(name);
}
bool classIs(const TElement& c, const void* cls) { return c.InheritsFrom(*static_cast<const ClassInfo*>(cls)); }

// The first non-nil answer of ask over the forest-element owners.
template <class R, class F>
R* firstOwnerAnswer(const TElement& e, F ask) {
  R* found = nullptr;
  forEachForestOwner(e, [&](TObecnyLesniPrvek& o) {
    found = ask(o);
    return found != nullptr;
  });
  return found;
}

bool editedOrNewBelow(const TObecnyLesniPrvek& e, int depth) {
  if (e.BylEditovan() || e.BylNoveVytvoren()) return true;
  if (depth > kMaxOwnerDepth || !e.Children()) return false;
  for (TElement* c : *e.Children()) {
    if (auto* f = As<TObecnyLesniPrvek>(c); f && editedOrNewBelow(*f, depth + 1)) return true;
  }
  return false;
}

// Owner searches walk up only; a cycle in a damaged graph is cut by depth.
thread_local int searchDepth = 0;
struct DepthGuard {
  DepthGuard() { ++searchDepth; }
  ~DepthGuard() { --searchDepth; }
  bool tooDeep() const { return searchDepth > kMaxOwnerDepth; }
};

}  // namespace

LHP_DEFINE_CLASS(TObecnyLesniPrvek, [](ClassBuilder<TObecnyLesniPrvek>& b) {
  b.prop("Puvodni_oznaceni", &TObecnyLesniPrvek::Puvodni_oznaceni, &TObecnyLesniPrvek::SetPuvodni_oznaceni);
  b.prop("RId", &TObecnyLesniPrvek::RId, &TObecnyLesniPrvek::SetRId);
  b.prop("Vazba", &TObecnyLesniPrvek::Vazba, &TObecnyLesniPrvek::SetVazba);
  b.readOnly("BylNoveVytvoren", &TObecnyLesniPrvek::BylNoveVytvoren).neverStored();
  b.prop("BylEditovan", &TObecnyLesniPrvek::BylEditovan, &TObecnyLesniPrvek::SetBylEditovan);
  b.readOnly("BylEditovanNeboNoveVytvorenRekurz", &TObecnyLesniPrvek::BylEditovanNeboNoveVytvorenRekurz)
      .neverStored();
  b.readOnly("MaSmazany", &TObecnyLesniPrvek::MaSmazany).neverStored();
  b.readOnly("MaSmazanyRekurz", &TObecnyLesniPrvek::MaSmazanyRekurz).neverStored();
  b.computed<TOwnerEntity*>(
       "Ciselnik", [](const TObecnyLesniPrvek& e) { return CiselnikEntity(e); }, nullptr)
      .ofClass(&CiselnikClass)
      .neverStored();
  b.readOnly("ciselGremoOwnEnt", &TObecnyLesniPrvek::ciselGremoOwnEnt).neverStored();
  b.readOnly("LHCOwnEnt", &TObecnyLesniPrvek::LHCOwnEnt).neverStored();
  b.readOnly("LHC_KODOwnEnt", &TObecnyLesniPrvek::LHC_KODOwnEnt).neverStored();
  b.readOnly("SeznamExportStandard", &TObecnyLesniPrvek::SeznamExportStandard).neverStored();
})

TObecnyLesniPrvek::~TObecnyLesniPrvek() {
  // The field-state list first, then the children by the ownership rule.
  if (TVlastnostiMN* list = vlastnosti_.get()) {
    vlastnosti_.reset();
    FreeElement(list);
  }
}

bool TObecnyLesniPrvek::BylEditovanNeboNoveVytvorenRekurz() const { return editedOrNewBelow(*this, 0); }

bool TObecnyLesniPrvek::MaSmazanyRekurz() const {
  if (BylNoveVytvoren()) return false;
  if (MaSmazany()) return true;
  DepthGuard guard;
  if (guard.tooDeep() || !Children()) return false;
  for (TElement* c : *Children()) {
    if (auto* f = As<TObecnyLesniPrvek>(c); f && f->MaSmazanyRekurz()) return true;
  }
  return false;
}

TElement* TObecnyLesniPrvek::childOrOwnerAnswer(const ClassInfo& cls,
                                                TElement* (*ask)(const TObecnyLesniPrvek&)) const {
  DepthGuard guard;
  if (guard.tooDeep()) return nullptr;
  if (TElement* c = lastChild(*this, classIs, &cls)) return c;
  return firstOwnerAnswer<TElement>(*this, [ask](TObecnyLesniPrvek& o) { return ask(o); });
}

TOwnerEntity* TObecnyLesniPrvek::ciselGremoOwnEnt() const {
  DepthGuard guard;
  if (guard.tooDeep()) return nullptr;
  if (auto* c = As<TOwnerEntity>(lastChild(*this, nameIs, "CiselGremo"))) return c;
  return firstOwnerAnswer<TOwnerEntity>(*this, [](TObecnyLesniPrvek& o) { return o.ciselGremoOwnEnt(); });
}

TOwnerEntity* TObecnyLesniPrvek::LHCOwnEnt() const {
  DepthGuard guard;
  if (guard.tooDeep()) return nullptr;
  if (auto* c = As<TOwnerEntity>(lastChild(*this, nameIs, "TLHC"))) return c;
  // The first owner that leads to the record answers; a later owner that
  // knows none does not undo it.
  return firstOwnerAnswer<TOwnerEntity>(*this, [](TObecnyLesniPrvek& o) { return o.LHCOwnEnt(); });
}

TLesniStringListElement* TObecnyLesniPrvek::SeznamExportStandard() const {
  DepthGuard guard;
  if (guard.tooDeep()) return nullptr;
  if (auto* c = As<TLesniStringListElement>(FindElementByName("SeznamExportStandard"))) return c;
  return firstOwnerAnswer<TLesniStringListElement>(
      *this, [](TObecnyLesniPrvek& o) { return o.SeznamExportStandard(); });
}

std::int32_t TObecnyLesniPrvek::LHC_KODOwnEnt() const {
  TOwnerEntity* lhc = LHCOwnEnt();
  return lhc ? lhc->ReadPropertyAsInteger("LHC_KOD") : -1;
}

namespace {
// Rounds are numbered across threads, so a kind set on one thread ends a
// round another thread is in.
std::atomic<std::uint64_t> kindRound{1};
thread_local int stableTrees = 0;
}  // namespace

void TObecnyLesniPrvek::ZmenenDruhZdroje() { kindRound.fetch_add(1, std::memory_order_relaxed); }

DruhZdrojeVeStalemStromu::DruhZdrojeVeStalemStromu() {
  ++stableTrees;
  TObecnyLesniPrvek::ZmenenDruhZdroje();
}

DruhZdrojeVeStalemStromu::~DruhZdrojeVeStalemStromu() {
  --stableTrees;
  TObecnyLesniPrvek::ZmenenDruhZdroje();
}

namespace {
// Set when a search is cut by depth: what it found nothing in is then no
// whole answer for the elements below the cut.
thread_local bool searchCut = false;
}  // namespace

std::uint8_t TObecnyLesniPrvek::DruhZdroje() { return druhZdroje(0); }

std::uint8_t TObecnyLesniPrvek::druhZdroje(int depth) {
  if (kind_ != kSourceUnknown) return kind_;
  if (depth > kMaxOwnerDepth) {
    searchCut = true;
    return kSourceUnknown;
  }
  const auto climb = [this, depth] {
    std::uint8_t found = kSourceUnknown;
    forEachForestOwner(*this, [&](TObecnyLesniPrvek& o) {
      found = o.kind_;
      return found != kSourceUnknown;
    });
    if (found == kSourceUnknown) {
      forEachForestOwner(*this, [&](TObecnyLesniPrvek& o) {
        found = o.druhZdroje(depth + 1);
        return found != kSourceUnknown;
      });
    }
    if (found != kSourceUnknown) kind_ = found;
    return found;
  };
  if (stableTrees == 0) return climb();
  // The owners' answers are kept too: the next row of the same layer stops
  // at its set.
  const std::uint64_t round = kindRound.load(std::memory_order_relaxed);
  if (bezDruhuVKole_ == round) return kSourceUnknown;
  const bool cutBefore = std::exchange(searchCut, false);
  const std::uint8_t kind = climb();
  if (kind == kSourceUnknown && !searchCut) bezDruhuVKole_ = round;
  searchCut = searchCut || cutBefore;
  return kind;
}

TVlastnostiMN* TObecnyLesniPrvek::Vlastnosti() const {
  if (TVlastnostiMN* list = vlastnosti_.get()) {
    if (IndexOf(list) >= 0) return list;
    vlastnosti_.reset();  // taken out of the element: no longer its list
  }
  if (auto* list = As<TVlastnostiMN>(FindElementByClass(TVlastnostiMN::staticClass()))) {
    vlastnosti_ = list;
    return list;
  }
  return nullptr;
}

void TObecnyLesniPrvek::adoptFieldStates(TVlastnostiMN* list) {
  vlastnosti_ = list;
  TEntity::SetNextElement(list);
}

void TObecnyLesniPrvek::VytvorVlastnosti() {
  // A second call keeps the list and its colours.
  if (Vlastnosti()) return;
  auto* list = new TVlastnostiMN();
  adoptFieldStates(list);
  int last = IndexOfProp(this, "LastIndex");
  int n = PropertyCountOf(this);
  for (int i = last + 1; i < n; ++i) list->SetNovyPrvek(PropNameAt(this, i));
}

void TObecnyLesniPrvek::ZajistiVlastnosti() {
  if (!Vlastnosti()) VytvorVlastnosti();
}

TObecnyLesniPrvek* TObecnyLesniPrvek::NovaKopie() const {
  auto* copy = As<TObecnyLesniPrvek>(CopyElement(*this));
  if (!copy) return nullptr;
  if (Vlastnosti()) {
    copy->VytvorVlastnosti();
    int last = IndexOfProp(this, "LastIndex");
    int n = PropertyCountOf(this);
    for (int i = last + 1; i < n; ++i) {
      std::string name = PropNameAt(this, i);
      NastavBarvuProperty(copy, name, BarvaProperty(this, name));
    }
  }
  copy->SetRId(-1);
  copy->SetVazba(-1);
  copy->SetPuvodni_oznaceni(kNewlyCreatedMark);
  return copy;
}

TElement* TObecnyLesniPrvek::OwnerTridy(const ClassInfo& cls) const {
  // Up a chain of elements of one owner each without the recursion (the
  // walks ask every row for its layer and group); an element of more
  // owners asks them as ownerTridy does.
  const TObecnyLesniPrvek* at = this;
  for (int depth = 0;; ++depth) {
    if (at->OwnersCount() != 1) return at->ownerTridy(cls, depth);
    TEntity* o = at->GetOwner(0);
    if (o && o->InheritsFrom(cls)) return o;
    if (depth > kMaxOwnerDepth) return nullptr;
    at = As<TObecnyLesniPrvek>(o);
    if (!at) return nullptr;
  }
}

TElement* TObecnyLesniPrvek::ownerTridy(const ClassInfo& cls, int depth) const {
  for (int i = 0; i < OwnersCount(); ++i) {
    TEntity* o = GetOwner(i);
    if (o && o->InheritsFrom(cls)) return o;
  }
  if (depth > kMaxOwnerDepth) return nullptr;
  TElement* found = nullptr;
  forEachForestOwner(*this, [&](TObecnyLesniPrvek& o) {
    found = o.ownerTridy(cls, depth + 1);
    return found != nullptr;
  });
  return found;
}

TLesniMnozina* TObecnyLesniPrvek::MojeMnozina() const {
  // Nearly always the one owner is the set: asked by every keyed setter.
  const ClassInfo& set = TLesniMnozina::staticClass();
  if (owners_.count() == 1) {
    if (TEntity* o = owners_.at(0); o && o->InheritsFrom(set)) return static_cast<TLesniMnozina*>(o);
  }
  return static_cast<TLesniMnozina*>(OwnerTridy(set));
}

void TObecnyLesniPrvek::UvolniPrvkyTridy(const ClassInfo& cls) {
  for (int i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;  // freeing one may take others out
    TElement* c = GetElement(i);
    if (c && c->InheritsFrom(cls)) FreeElement(c);
  }
}

std::int32_t TObecnyLesniPrvek::SumaPodleProperty(const std::string& property) {
  return lhp::SumaPodleProperty(this, property);
}

PlanDataSources* TObecnyLesniPrvek::PlanSources() { return planSources(0); }

PlanDataSources* TObecnyLesniPrvek::planSources(int depth) {
  if (PlanDataSources* own = OwnPlanSources()) return own;
  if (depth > kMaxOwnerDepth) return nullptr;
  PlanDataSources* found = nullptr;
  forEachForestOwner(*this, [&](TObecnyLesniPrvek& o) {
    found = o.planSources(depth + 1);
    return found != nullptr;
  });
  return found;
}

}  // namespace lhp
