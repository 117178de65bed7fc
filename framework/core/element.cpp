// Elements and entities: child lists, owner bookkeeping, walks, aliases and envelopes.
#include "framework/core/element.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "framework/core/class_registry.h"
#include "base/codepage.h"
#include "framework/core/messages.h"
#include "framework/core/ui_services.h"

namespace lhp {

// ---- visit markers ------------------------------------------------------------------

namespace {
std::int32_t g_marker = -2;
std::uint64_t g_generation = 0;
}  // namespace

std::int32_t NewVisitMarker() {
  // Consecutive markers always differ and stay within -31999..-2: the stream
  // saver tells numbered elements (0 and above) and elements outside the saved
  // tree (-1) from visited ones by that. The walk generation behind the
  // marker never repeats, so an element marked many walks ago is never taken
  // for one marked in this walk.
  g_marker = g_marker <= -31999 ? -2 : g_marker - 1;
  ++g_generation;
  return g_marker;
}

std::int32_t CurrentVisitMarker() { return g_marker; }
std::uint64_t CurrentVisitGeneration() { return g_generation; }

bool TElement::VisitedInCurrentWalk() const { return visit_ == g_generation && g_generation != 0; }

void TElement::MarkVisitedInCurrentWalk() {
  visit_ = g_generation;
  id_ = g_marker;
}

bool TElement::ReachInCurrentWalk() {
  if (VisitedInCurrentWalk()) return false;
  visit_ = g_generation;
  return true;
}

// ---- owner lists ----------------------------------------------------------------------

std::vector<TEntity*>& OwnerList::list() {
  if (!many_) {
    many_ = std::make_unique<std::vector<TEntity*>>();
    if (one_) many_->push_back(one_);
    one_ = nullptr;
  }
  return *many_;
}

void OwnerList::addToList(TEntity* e) { list().push_back(e); }

void OwnerList::insert(int i, TEntity* e) {
  if (i < 0 || i > count()) {
    throw EListError("List index out of bounds (" + std::to_string(i) + ")");
  }
  if (!many_ && !one_ && e) {
    one_ = e;
    return;
  }
  auto& l = list();
  l.insert(l.begin() + i, e);
}

void OwnerList::remove(TEntity* e) {
  if (!many_) {
    if (one_ && one_ == e) one_ = nullptr;
    return;
  }
  auto it = std::find(many_->begin(), many_->end(), e);
  if (it != many_->end()) many_->erase(it);
}

bool OwnerList::hasInList(const TEntity* e) const {
  return std::find(many_->begin(), many_->end(), e) != many_->end();
}

namespace {

// Takes a dying owner-keeping element out of its owners' child lists, last
// owner first, and releases the owner list, so that no child list keeps it
// (rule 3). An owner whose child list is empty is only forgotten when
// askNonEmptyOnly is set (entities); otherwise every owner is told.
void leaveOwners(TElement* self, OwnerList& owners, bool askNonEmptyOnly) {
  for (int i = owners.count() - 1; i >= 0; --i) {
    if (i >= owners.count()) continue;  // an earlier step took more than one owner
    TEntity* owner = owners.at(i);
    if (!owner) continue;
    if (askNonEmptyOnly && owner->IsEmpty()) {
      owners.remove(owner);
    } else {
      owner->SetElementToRemove(self);
    }
  }
  owners.release();
}

}  // namespace

// ---- TElement -------------------------------------------------------------------------

const ClassInfo& TElement::buildClass() {
  static const ClassInfo* info = [] {
    auto* c = detail::makeClassInfo<TElement>("TElement", &Object::staticClass(), true);
    ClassBuilder<TElement> b(*c);
    b.prop("ID", &TElement::ID, &TElement::SetID).neverStored().defaultValue(-1);
    b.prop("Name", &TElement::Name, &TElement::SetName).storedIf(&TElement::IsNameStored);
    b.readOnly("OwnersCount", &TElement::OwnersCount).neverStored();
    b.readOnly("Size", &TElement::Size).neverStored();
    b.computed<std::int32_t>(
         "WholeSize", [](const TElement& e) { return const_cast<TElement&>(e).WholeSize(); },
         nullptr)
        .neverStored();
    c->finish();
    return c;
  }();
  builtClass_.store(info, std::memory_order_release);
  return *info;
}

std::int32_t TElement::Size() const { return static_cast<std::int32_t>(classInfo().instanceSize()); }

std::int32_t TElement::WholeSize() {
  NewVisitMarker();
  return CalcWholeSize();
}

std::int32_t TElement::CalcWholeSize() {
  MarkVisitedInCurrentWalk();
  return Size();
}

std::string TElement::Name() const { return ClassName(); }
void TElement::SetName(const std::string&) {}

std::string_view TElement::nameView(std::string& scratch) const {
  scratch = Name();
  return scratch;
}
TEntity* TElement::GetOwner(int) const { return nullptr; }
void TElement::InsertOwner(int, TEntity*) {}
std::int32_t TElement::OwnersCount() const { return 0; }
bool TElement::IsNameStored() const { return false; }
bool TElement::IsEmpty() const { return true; }

TElement* TElement::NewBlankOfSameClass(const TElement& e) {
  Object* o = e.classInfo().create();
  auto* copy = As<TElement>(o);
  if (!copy) {
    delete o;
    return nullptr;
  }
  copy->id_ = 0;
  return copy;
}

TElement* TElement::CreateEnvelope() const {
  TElement* copy = NewBlankOfSameClass(*this);
  if (copy) copy->SetName("Obálka: " + Name());
  return copy;
}

void TElement::HandleMessage(TGremoMessage*&, bool&) {}

void TElement::PassToOwners(TGremoMessage* message, bool& handled) {
  int n = OwnersCount();
  for (int i = 0; i < n && i < OwnersCount(); ++i) {
    TEntity* owner = GetOwner(i);
    if (!owner) continue;
    try {
      owner->HandleMessage(message, handled);
    } catch (...) {
      // The failing owner is reported by the message code; the next one follows.
      ShowMessage(std::to_string(message ? message->Message : 0));
      if (!message) break;
    }
    if (handled) break;
  }
  handled = true;
}

void TElement::SendTo(std::int32_t code, TElement* receiver, TElement* data) {
  (new TGremoMessage(code, this, receiver, data))->Send();
}

void TElement::PostTo(std::int32_t code, TElement* receiver, TElement* data) {
  (new TGremoMessage(code, this, receiver, data))->Post();
}

void TElement::SendToOwners(std::int32_t code, TElement* data) {
  // The owners are taken first: a handler may change the owner list.
  std::vector<WeakRef<TElement>> owners;
  for (int i = 0; i < OwnersCount(); ++i) owners.emplace_back(GetOwner(i));
  WeakRef<TElement> self(this);
  for (auto& owner : owners) {
    if (!self.get()) return;
    if (TElement* o = owner.get()) (new TGremoMessage(code, this, o, data))->Send();
  }
}

void TElement::PostToOwners(std::int32_t code, TElement* data) {
  for (int i = 0; i < OwnersCount(); ++i) {
    if (TEntity* owner = GetOwner(i)) (new TGremoMessage(code, this, owner, data))->Post();
  }
}

void TElement::PostTextMessage(std::int32_t code, const std::string& text, TElement* receiver) {
  (new TGremoTextMessage(code, this, receiver, text))->Post();
}

void TElement::NotifySubtree() {}
void TElement::AddOwner(TEntity*) {}
void TElement::RemoveOwner(TEntity*) {}
bool TElement::HasOwner(const TEntity*) const { return false; }
bool TElement::IsFree() const { return OwnersCount() < 1; }
TElement* TElement::FindOwnerByClass(const ClassInfo&) const { return nullptr; }
TElement* TElement::FindOwnerByName(std::string_view) const { return nullptr; }

TElement* TElement::FindSelfOrOwnerOfClass(const ClassInfo& cls) {
  // A guard against owner cycles: the owner graph of a sound tree is acyclic,
  // but a damaged one must not recurse without bound.
  static thread_local int depth = 0;
  if (InheritsFrom(cls)) return this;
  if (depth > 4096) return nullptr;
  ++depth;
  TElement* found = nullptr;
  for (int i = 0; i < OwnersCount() && !found; ++i) {
    if (TEntity* owner = GetOwner(i)) found = owner->FindSelfOrOwnerOfClass(cls);
  }
  --depth;
  return found;
}

bool TElement::CanBeFreed() const {
  int owners = OwnersCount();
  if (owners == 0) {
    // Classes without an owner list: free only from the last entity holding it.
    return HolderCount() <= 1;
  }
  if (owners <= 1) return true;
  for (int i = 0; i < owners; ++i) {
    TEntity* owner = GetOwner(i);
    if (owner && !owner->AllowFreeOf(this)) return false;
  }
  return true;
}

bool TElement::leaveSoleHolder(const TEntity*) { return false; }

void TElement::ResetVisit() {
  NewVisitMarker();
  MarkVisited();
}

void TElement::MarkVisited() { MarkVisitedInCurrentWalk(); }

// ---- stored names and owner lists ----------------------------------------------------

template <class Base>
std::int32_t WithStoredName<Base>::Size() const {
  std::int32_t size = Base::Size();
  if (name_.stored()) size += static_cast<std::int32_t>(Cp1250Length(name_.get())) + 1;
  return size;
}
template <class Base>
std::string WithStoredName<Base>::Name() const {
  return name_.stored() ? name_.get() : this->ClassName();
}
template <class Base>
void WithStoredName<Base>::SetName(const std::string& name) {
  name_.set(name);
}
template <class Base>
bool WithStoredName<Base>::IsNameStored() const {
  return name_.stored();
}

template <class Base>
TEntity* WithOwnerList<Base>::GetOwner(int index) const {
  if (index < 0 || index >= owners_.count()) return nullptr;
  return owners_.at(index);
}
template class WithStoredName<TElement>;
template class WithStoredName<TEntity>;
template class WithOwnerList<TNameElement>;
template class WithOwnerList<TNameEntity>;

// ---- TNameElement, TOwnerElement ----------------------------------------------------

LHP_DEFINE_CLASS_NOPROPS(TNameElement)

LHP_DEFINE_CLASS_NOPROPS(TOwnerElement)

TOwnerElement::~TOwnerElement() {
  // An element freed by its last owner meets no owner here: that one has forgotten it.
  if (owners_.empty()) {
    owners_.release();
  } else {
    leaveOwners(this, owners_, false);
  }
}

TElement* TOwnerElement::FindOwnerByClass(const ClassInfo& cls) const {
  for (int i = 0; i < owners_.count(); ++i) {
    TEntity* o = owners_.at(i);
    if (o && o->InheritsFrom(cls)) return o;
  }
  return nullptr;
}

TElement* TOwnerElement::FindOwnerByName(std::string_view name) const {
  for (int i = 0; i < owners_.count(); ++i) {
    TEntity* o = owners_.at(i);
    if (o && o->Name() == name) return o;
  }
  return nullptr;
}

// ---- TAliasElement, TAliases, TQuickEntity -----------------------------------------

LHP_DEFINE_CLASS_NOPROPS(TAliasElement)
LHP_DEFINE_CLASS_NOPROPS(TAliases)
LHP_DEFINE_CLASS_NOPROPS(TQuickEntity)

void TQuickEntity::SetNextElement(TElement* e) {
  if (!e) return;
  if (e == this) refuseSelfHolding(e);
  appendRaw(e);
}

void TQuickEntity::Insert(int index, TElement* e) {
  if (!e) return;
  if (e == this) refuseSelfHolding(e);
  insertRaw(index, e);
}

// ---- TEntity ------------------------------------------------------------------------

LHP_DEFINE_CLASS(TEntity, [](ClassBuilder<TEntity>& b) {
  b.writeOnly("NextElement", &TEntity::SetNextElement);
  b.writeOnly("ElementToFree", &TEntity::SetElementToFree);
  b.writeOnly("ElementToRemove", &TEntity::SetElementToRemove);
  b.writeOnly("AddAllFrom", &TEntity::SetAddAllFrom);
  b.computed<std::int32_t>(
       "WholeCount", [](const TEntity& e) { return const_cast<TEntity&>(e).WholeCount(); },
       nullptr)
      .neverStored();
  b.readOnly("Count", &TEntity::Count).neverStored();
  b.readOnly("LastIndex", &TEntity::LastIndex).neverStored();
})

namespace {
// The length of a child list, whatever Count answers in a derived class.
std::size_t childCount(const std::vector<TElement*>* list) { return list ? list->size() : 0; }
}  // namespace

std::vector<TElement*>& TEntity::ensureChildren() const {
  if (!children_) children_.make();
  return *children_;
}

// ---- the room of child lists ------------------------------------------------------------
//
// A compartment's tree makes and frees a child list for nearly every entity
// in it, thousands of small blocks at a time: more than the heap keeps at
// hand for one size. The room of a dead entity's small list is kept on its
// thread (up to a bound) for the next list made. Builds with
// AddressSanitizer take every list from the heap, as they take objects.

#if defined(__SANITIZE_ADDRESS__)
#define LHP_CHILD_LISTS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LHP_CHILD_LISTS_FROM_HEAP 1
#endif
#endif

namespace {

#ifndef LHP_CHILD_LISTS_FROM_HEAP
// Lists of at most this room are kept, at most this many of them.
constexpr std::size_t kKeptListRoom = 16;
constexpr std::size_t kKeptLists = 8192;

// Trivially destroyed and zero at the thread's start, so that every list
// made or given back reaches it without a guard of first use. The rooms are
// made with the first list given back; the drainer frees them at the
// thread's end, after which lists go straight back to the heap.
struct KeptLists {
  std::vector<TElement*>* rooms;  // kKeptLists of them, the first count holding room
  std::size_t count;
  bool gone;
};
thread_local KeptLists keptLists{};

struct KeptListsDrainer {
  KeptListsDrainer() = default;
  KeptListsDrainer(const KeptListsDrainer&) = delete;
  KeptListsDrainer& operator=(const KeptListsDrainer&) = delete;
  ~KeptListsDrainer() {
    delete[] keptLists.rooms;
    keptLists.rooms = nullptr;
    keptLists.count = 0;
    keptLists.gone = true;
  }
};

[[gnu::noinline]] bool makeKeptLists() {
  if (keptLists.gone) return false;
  thread_local KeptListsDrainer drainer;
  (void)drainer;
  keptLists.rooms = new std::vector<TElement*>[kKeptLists];
  return true;
}
#endif

}  // namespace

// A list not made has no room (reset leaves none): swapping it with a kept
// one leaves that place without room in turn.
void TEntity::ChildList::make() {
  made_ = true;
#ifndef LHP_CHILD_LISTS_FROM_HEAP
  if (keptLists.count > 0) {
    list_.swap(keptLists.rooms[--keptLists.count]);
    return;
  }
#endif
  // Three entries take no more than one from the allocator, and spare the
  // regrowth of the lists of a few children (sets, their elements).
  list_.reserve(3);
}

void TEntity::ChildList::reset() {
  made_ = false;
  const std::size_t room = list_.capacity();
  if (room == 0) return;  // never made: nothing to give back
#ifndef LHP_CHILD_LISTS_FROM_HEAP
  if (room <= kKeptListRoom && keptLists.count < kKeptLists && (keptLists.rooms || makeKeptLists())) {
    list_.clear();
    list_.swap(keptLists.rooms[keptLists.count++]);
    return;
  }
#endif
  std::vector<TElement*>().swap(list_);
}

void TEntity::recordHolder(TElement* e) {
  // Owner-keeping classes list the entity; the others count a hidden hold.
  int before = e->OwnersCount();
  e->AddOwner(this);
  if (e->OwnersCount() == before) e->AddHolder();
}

void TEntity::forgetHolder(TElement* e) {
  if (e->HasOwner(this)) {
    e->RemoveOwner(this);
  } else {
    e->RemoveHolder();
  }
}

void TEntity::appendRaw(TElement* e) {
  ensureChildren().push_back(e);
  ++changes_;
}

void TEntity::insertRaw(int index, TElement* e) {
  if (!hasList() && index != 0) return;
  if (index < 0 || static_cast<std::size_t>(index) > childCount(children_.get())) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  auto& list = ensureChildren();
  list.insert(list.begin() + index, e);
  ++changes_;
}

bool TEntity::takeOut(TElement* e) {
  if (!children_) return false;
  auto it = std::find(children_->begin(), children_->end(), e);
  if (it == children_->end()) return false;
  beforeChildLeaves();
  children_->erase(it);
  ++changes_;
  return true;
}

// ---- rule 4: no entity holds itself ---------------------------------------------------
//
// An entity without an owner list that holds itself, directly or through its
// children, is freed twice: FreeAll frees it as its own last holder while it
// is being destroyed. NextElement is a property that scripts write, so adding
// the entity itself or an entity above it is refused rather than trusted.

namespace {

// Whether target lies below top: in its child list, or in those below it.
// Only entities with children are walked further, each once; the few of a
// usual search are remembered in a vector, a large search in a hash set.
bool holdsBelow(const TElement* top, const TElement* target) {
  std::vector<const TEntity*> todo;
  std::vector<const TEntity*> seenFew;
  std::unordered_set<const TEntity*> seenMany;
  auto firstTime = [&](const TEntity* x) {
    if (!seenMany.empty()) return seenMany.insert(x).second;
    if (std::find(seenFew.begin(), seenFew.end(), x) != seenFew.end()) return false;
    seenFew.push_back(x);
    if (seenFew.size() > 32) seenMany.insert(seenFew.begin(), seenFew.end());
    return true;
  };
  const ClassInfo& entityClass = TEntity::staticClass();
  if (const auto* t = As<TEntity>(top)) todo.push_back(t);
  while (!todo.empty()) {
    const TEntity* ent = todo.back();
    todo.pop_back();
    const auto* kids = ent->Children();
    if (!kids) continue;
    for (const TElement* c : *kids) {
      if (c == target) return true;
      if (!c || !c->classInfo().inheritsFrom(entityClass)) continue;
      const auto* sub = static_cast<const TEntity*>(c);
      if (sub->Children() && !sub->Children()->empty() && firstTime(sub)) todo.push_back(sub);
    }
  }
  return false;
}

// Owners visited on the way up before the search turns to e's subtree.
constexpr std::size_t kMaxOwnersWalkedUp = 64;

// Entities with children looked into by the short look down: enough for a
// new element and its sets; a filled subtree (a compartment added whole)
// turns to the way up at once, which is short for it.
constexpr std::size_t kMaxEntitiesLookedDown = 4;

// Whether target lies below top, looking into at most kMaxEntitiesLookedDown
// entities with children: 1 found, 0 not in top's subtree, -1 the subtree
// is larger than that (nothing said).
int holdsWithinFewBelow(const TEntity* top, const TElement* target) {
  std::array<const TEntity*, kMaxEntitiesLookedDown> todo;  // entries below pushed only
  std::size_t pushed = 0, next = 0;
  todo[pushed++] = top;
  const ClassInfo& entityClass = TEntity::staticClass();
  while (next < pushed) {
    const auto* kids = todo[next++]->Children();
    if (!kids) continue;
    for (const TElement* c : *kids) {
      if (c == target) return 1;
      if (!c || !c->classInfo().inheritsFrom(entityClass)) continue;
      const auto* sub = static_cast<const TEntity*>(c);
      if (!sub->Children() || sub->Children()->empty()) continue;
      if (pushed == todo.size()) return -1;
      todo[pushed++] = sub;
    }
  }
  return 0;
}

}  // namespace

bool TEntity::wouldHoldItself(const TElement* e) const {
  if (e == this) return true;
  // Nothing above this entity: what the stream loaders meet, as they build
  // every entity from children made before it.
  if (OwnersCount() == 0 && HolderCount() == 0) return false;
  // Only an entity with children can hold this one.
  const auto* ent = As<TEntity>(e);
  if (!ent || !ent->Children() || ent->Children()->empty()) return false;
  // A new element of a plan comes with a few empty sets below it and goes
  // under an owner many levels deep: a short look down from e answers
  // before the way up is walked. Only a look that ends within its bound
  // answers (it sees all of e's subtree then).
  if (const int down = holdsWithinFewBelow(ent, this); down >= 0) return down == 1;
  // Walk up the owner lists. A holder that is not listed (an element without
  // an owner list only counts its holders) hides the way up; then look down
  // from e instead, which finds every way.
  // The owners met so far sit in place (every new child of a plan passes
  // here); more than kMaxOwnersWalkedUp of them turn the search down as well.
  // Written before read (only the first met entries are looked at).
  std::array<const TElement*, kMaxOwnersWalkedUp + 1> up;
  std::size_t met = 0;
  up[met++] = this;
  for (std::size_t i = 0; i < met; ++i) {
    const TElement* x = up[i];
    if (x->HolderCount() > 0) return holdsBelow(e, this);
    for (int k = 0; k < x->OwnersCount(); ++k) {
      const TElement* owner = x->GetOwner(k);
      if (owner == e) return true;
      if (!owner || std::find(up.begin(), up.begin() + static_cast<std::ptrdiff_t>(met), owner) !=
                        up.begin() + static_cast<std::ptrdiff_t>(met))
        continue;
      if (met == up.size()) return holdsBelow(e, this);
      up[met++] = owner;
    }
  }
  return false;
}

void TEntity::refuseSelfHolding(const TElement* e) const {
  if (e == this) throw EListError("List cannot contain itself (" + Name() + ")");
  if (wouldHoldItself(e)) throw EListError("List cannot contain its own owner (" + e->Name() + ")");
}

std::int32_t TEntity::Count() const {
  listed_ = true;
  return children_ ? static_cast<std::int32_t>(children_->size()) : 0;
}

TElement* TEntity::GetElement(int index) const {
  if (!hasList()) {
    listed_ = true;
    return nullptr;
  }
  if (index < 0 || static_cast<std::size_t>(index) >= childCount(children_.get())) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return (*children_)[static_cast<std::size_t>(index)];
}

void TEntity::PutElement(int index, TElement* e) {
  if (e) refuseSelfHolding(e);
  listed_ = true;
  if (childCount(children_.get()) == 0 && index == 0) {
    if (e) {
      ensureChildren().push_back(e);
      ++changes_;
      recordHolder(e);
    }
    return;
  }
  if (index < 0 || static_cast<std::size_t>(index) >= childCount(children_.get())) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  auto& list = *children_;
  TElement* old = list[static_cast<std::size_t>(index)];
  if (old == e) return;
  if (old) beforeChildLeaves();
  list[static_cast<std::size_t>(index)] = e;
  ++changes_;
  if (e) recordHolder(e);
  if (old) {
    // The replaced child leaves this entity by the ownership rule.
    bool free = old->CanBeFreed();
    forgetHolder(old);
    if (free && IndexOf(old) < 0) delete old;
  }
}

int TEntity::IndexOf(const TElement* e) const {
  if (!children_) return -1;
  auto it = std::find(children_->begin(), children_->end(), e);
  return it == children_->end() ? -1 : static_cast<int>(it - children_->begin());
}

namespace {
// Freeing a tree frees the entities below from within: the busy cursor is
// shown once, by the outermost FreeAll.
thread_local int freeingDepth = 0;
struct OutermostBusyCursor {
  OutermostBusyCursor() {
    if (freeingDepth++ == 0) Ui().SetBusyCursor(true);
  }
  ~OutermostBusyCursor() {
    if (--freeingDepth == 0) Ui().SetBusyCursor(false);
  }
  OutermostBusyCursor(const OutermostBusyCursor&) = delete;
  OutermostBusyCursor& operator=(const OutermostBusyCursor&) = delete;
};
}  // namespace

template <bool Dying>
void TEntity::freeChildren() {
  OutermostBusyCursor busy;
  std::vector<TElement*>& list = *children_;
  if (list.size() > 200) Ui().ProcessEvents();
  // From the last child to the first. Every child met leaves the list at
  // once, freed or only let go (another entity holds it), so all that lies
  // below the position is still to do. A dying child may take other children
  // out of this list (an owner-keeping child leaves its owners): the
  // position is checked against the size at every step, and a child let go
  // can never come round again and be freed under its other holder.
  std::size_t i = list.size();
  while (i > 0) {
    if (--i >= list.size()) {
      i = list.size();
      continue;
    }
    TElement* child = list[i];
    if (!child) continue;
    // Held by this entity alone (nearly every child of a plan tree), or last.
    const bool sole = child->leaveSoleHolder(this);
    const bool free = sole || child->CanBeFreed();
    if constexpr (!Dying) beforeChildLeaves();
    if (i + 1 == list.size()) {
      list.pop_back();
    } else {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    ++changes_;
    if (!sole) forgetHolder(child);
    if (free) delete child;
  }
  if (!list.empty()) {
    if constexpr (!Dying) beforeChildLeaves();
    list.clear();
  }
  ++changes_;
}

void TEntity::freeChildrenOfDying() {
  // The derived parts are gone: their IsEmpty and beforeChildLeaves no
  // longer answer and are not asked.
  freeChildren<true>();
}

void TEntity::FreeAll() {
  if (IsEmpty() || !children_) return;
  freeChildren<false>();
}

TElement* TEntity::NewElement(std::string_view className, const std::string& name) {
  const ClassInfo* cls = FindElementClass(className);
  if (!cls) return nullptr;
  Object* o = cls->create();
  auto* e = As<TElement>(o);
  if (!e) {
    delete o;
    return nullptr;
  }
  e->SetName(name);
  SetNextElement(e);
  return e;
}

void TEntity::SetNextElement(TElement* e) {
  if (!e) return;
  refuseSelfHolding(e);
  appendMadeNow(e);
}

void TEntity::Insert(int index, TElement* e) {
  if (!e) return;
  if (!hasList() && index != 0) return;
  refuseSelfHolding(e);
  insertRaw(index, e);
  recordHolder(e);
}

void TEntity::SetElementToRemove(TElement* e) {
  // Only a child is forgotten: an element of a class without owner list
  // counts its holders, and one taken off for an entity that does not hold
  // it would be freed by another while that one still holds it.
  if (!e || !children_ || std::find(children_->begin(), children_->end(), e) == children_->end()) return;
  forgetHolder(e);
  takeOut(e);
}

void TEntity::FreeElement(TElement* e) {
  if (!e || !children_) return;
  // Only a child of this entity is freed or released here; anything else is
  // somebody else's to free.
  if (!takeOut(e)) return;
  if (e->leaveSoleHolder(this)) {
    delete e;
    return;
  }
  bool free = e->CanBeFreed();
  forgetHolder(e);
  if (free) {
    delete e;
  }
}

TElement* TEntity::FindElementByClass(const ClassInfo& cls) const {
  if (!children_) return nullptr;
  for (TElement* c : *children_) {
    if (c && c->InheritsFrom(cls)) return c;
  }
  return nullptr;
}

TElement* TEntity::FindElementByName(std::string_view name) const {
  if (!children_) return nullptr;
  // Czech capitals map ASCII letters only to ASCII ones and no other
  // character to ASCII: a name in ASCII is found by ASCII letter case alone,
  // without making its or each child's name in capitals.
  const bool ascii = std::all_of(name.begin(), name.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
  std::string scratch;
  if (ascii) {
    for (TElement* c : *children_) {
      if (c && SameTextAscii(c->nameView(scratch), name)) return c;
    }
    return nullptr;
  }
  const std::string wanted = UpperCaseCz(name);
  for (TElement* c : *children_) {
    if (c && UpperCaseCz(c->nameView(scratch)) == wanted) return c;
  }
  return nullptr;
}

bool TEntity::AllowFreeOf(const TElement*) const { return false; }

void TEntity::ReserveChildren(std::size_t n) {
  if (children_) children_->reserve(n);
}

void TEntity::SetAddAllFrom(TElement* e) {
  auto* other = As<TEntity>(e);
  if (!other || !other->children_) return;
  // A copy: adding to ourselves must not walk a list that grows.
  std::vector<TElement*> items = *other->children_;
  for (TElement* c : items) SetNextElement(c);
}

std::int32_t TEntity::CalcWholeSize() {
  MarkVisitedInCurrentWalk();
  std::int32_t size = Size();
  if (children_) {
    for (std::size_t i = 0; i < children_->size(); ++i) {
      TElement* c = (*children_)[i];
      if (c && !c->VisitedInCurrentWalk()) size += c->CalcWholeSize();
    }
  }
  return size;
}

bool TEntity::IsEmpty() const { return !children_ || children_->empty(); }

TElement* TEntity::CreateEnvelope() const {
  TElement* copy = TElement::CreateEnvelope();
  auto* entity = As<TEntity>(copy);
  if (!entity || !children_) return copy;
  std::vector<TElement*> items = *children_;
  for (TElement* c : items) {
    if (!c) continue;
    if (c->OwnersCount() == 0) {
      entity->SetNextElement(c->CreateEnvelope());
    } else {
      entity->SetNextElement(c);
    }
  }
  return copy;
}

void TEntity::HandleMessage(TGremoMessage*&, bool&) {}

void TEntity::NotifySubtree() {
  if (!children_) return;
  std::vector<TElement*> items = *children_;
  for (TElement* c : items) {
    if (c) c->NotifySubtree();
  }
}

void TEntity::MarkVisited() {
  MarkVisitedInCurrentWalk();
  if (!children_) return;
  for (std::size_t i = 0; i < children_->size(); ++i) {
    TElement* c = (*children_)[i];
    if (c && !c->VisitedInCurrentWalk()) c->MarkVisited();
  }
}

std::int32_t TEntity::wholeCountMarked() {
  MarkVisitedInCurrentWalk();
  std::int32_t sum = 0;
  if (children_) {
    for (std::size_t i = 0; i < children_->size(); ++i) {
      TElement* c = (*children_)[i];
      if (!c || c->VisitedInCurrentWalk()) continue;
      if (auto* e = As<TEntity>(c)) {
        sum += e->wholeCountMarked();
      } else {
        c->MarkVisitedInCurrentWalk();
      }
    }
  }
  return sum + Count();
}

std::int32_t TEntity::WholeCount() {
  NewVisitMarker();
  return wholeCountMarked();
}

void TEntity::Clear() {
  if (children_ && !children_->empty()) beforeChildLeaves();
  if (children_) children_->clear();
  ++changes_;
}

int TEntity::CountOfClass(const ClassInfo& cls) const {
  if (!children_) return 0;
  return static_cast<int>(std::count_if(children_->begin(), children_->end(),
                                        [&](TElement* c) { return c && c->InheritsFrom(cls); }));
}

TElement* TEntity::FindOrCreateByName(const ClassInfo& cls, const std::string& name) {
  if (TElement* e = FindElementByName(name)) return e;
  Object* o = cls.create();
  auto* e = As<TElement>(o);
  if (!e) {
    delete o;
    return nullptr;
  }
  e->SetName(name);
  SetNextElement(e);
  return e;
}

TElement* TEntity::FindByAliasOrName(std::string_view name) const {
  if (auto* aliases = static_cast<TAliases*>(FindElementByClass(TAliases::staticClass()))) {
    if (auto* alias = As<TAliasElement>(aliases->FindElementByName(name))) {
      if (TElement* target = alias->Target()) return target;
    }
  }
  return FindElementByName(name);
}

void TEntity::SetAlias(const std::string& name, TElement* e) {
  auto* aliases = static_cast<TAliases*>(FindElementByClass(TAliases::staticClass()));
  if (!aliases) {
    aliases = new TAliases();
    SetNextElement(aliases);
  }
  auto* alias = As<TAliasElement>(aliases->FindElementByName(name));
  if (alias) {
    TElement* old = alias->Target();
    if (old && old != e) {
      alias->SetTarget(nullptr);
      FreeElement(old);
    }
  }
  if (!e) {
    if (alias) alias->SetTarget(nullptr);
    return;
  }
  if (!alias) {
    alias = new TAliasElement();
    alias->SetName(name);
    aliases->SetNextElement(alias);
  }
  alias->SetTarget(e);
  SetNextElement(e);
}

// ---- TEnvelopeEntity ----------------------------------------------------------------

LHP_DEFINE_CLASS_NOPROPS(TEnvelopeEntity)

void TEnvelopeEntity::HandleMessage(TGremoMessage*& message, bool& handled) {
  TElement* target = wrapped_.get();
  if (!target) return;
  if (message) message->SetReceiver(target);
  target->HandleMessage(message, handled);
}

void TEnvelopeEntity::AddOwner(TEntity* owner) { wrapped_ = owner; }

TElement* TEnvelopeEntity::FindOwnerByClass(const ClassInfo& cls) const {
  if (InheritsFrom(cls)) return const_cast<TEnvelopeEntity*>(this);
  TElement* w = wrapped_.get();
  if (w && w->InheritsFrom(cls)) return w;
  return nullptr;
}

TElement* TEnvelopeEntity::FindSelfOrOwnerOfClass(const ClassInfo& cls) {
  if (InheritsFrom(cls)) return this;
  TElement* w = wrapped_.get();
  return w ? w->FindSelfOrOwnerOfClass(cls) : nullptr;
}

// ---- TNameEntity --------------------------------------------------------------------

LHP_DEFINE_CLASS_NOPROPS(TNameEntity)

// ---- TOwnerEntity -------------------------------------------------------------------

LHP_DEFINE_CLASS_NOPROPS(TOwnerEntity)

void TOwnerEntity::leaveOwnersOnDeath() { leaveOwners(this, owners_, true); }

TEntity* TOwnerEntity::GetOwner(int index) const {
  if (index < 0 || index >= owners_.count()) return nullptr;
  TEntity* owner = owners_.at(index);
  if (!owner) {
    ShowMessage("TOwnerEntity(" + Name() + ").GetOwner: Objekt vlastníka je prázdný");
    return nullptr;
  }
  return owner;
}

namespace {
// An owner that is an envelope stands for the element it wraps.
TElement* throughEnvelope(TEntity* owner) {
  if (auto* env = As<TEnvelopeEntity>(owner)) return env->Wrapped();
  return owner;
}
}  // namespace

TElement* TOwnerEntity::FindOwnerByClass(const ClassInfo& cls) const {
  for (int i = 0; i < owners_.count(); ++i) {
    TElement* o = throughEnvelope(owners_.at(i));
    if (o && o->InheritsFrom(cls)) return o;
  }
  return nullptr;
}

TElement* TOwnerEntity::FindOwnerByName(std::string_view name) const {
  for (int i = 0; i < owners_.count(); ++i) {
    TElement* o = throughEnvelope(owners_.at(i));
    if (o && o->Name() == name) return o;
  }
  return nullptr;
}

// ---- creation by class name ------------------------------------------------------------

TElement* CreateElementByClassName(std::string_view className) {
  const ClassInfo* cls = FindElementClass(className);
  std::string tried(className);
  if (!cls) {
    tried = "T" + std::string(className);
    cls = FindElementClass(tried);
  }
  if (!cls) {
    ShowMessage("Neregistrovaný element: " + tried);
    return nullptr;
  }
  try {
    Object* o = cls->create();
    auto* e = As<TElement>(o);
    if (!e) delete o;
    return e;
  } catch (...) {
    return nullptr;
  }
}

void RegisterElementClasses() {
  RegisterElementClass(TElement::staticClass());
  RegisterElementClass(TNameElement::staticClass());
  RegisterElementClass(TOwnerElement::staticClass());
  RegisterElementClass(TEntity::staticClass());
  RegisterElementClass(TNameEntity::staticClass());
  RegisterElementClass(TOwnerEntity::staticClass());
  RegisterElementClass(TEnvelopeEntity::staticClass());
}

}  // namespace lhp
