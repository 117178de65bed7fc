// The class registry: classes creatable by name, their sorted placement and lookup.
#include "framework/core/class_registry.h"

#include <cstdio>
#include <cstdlib>

#include "base/codepage.h"

namespace lhp {

namespace {

// Names are ordered as the user's (Czech) locale orders them, case ignored:
// symbols and digits before letters, "ch" after "h".
int compareNames(std::string_view a, std::string_view b) {
  int c = CompareTextCz(a, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// ---- TGremoClassProperty ------------------------------------------------------------

LHP_DEFINE_CLASS(TGremoClassProperty, [](ClassBuilder<TGremoClassProperty>& b) {
  b.field("PropIndex", &TGremoClassProperty::PropIndex);
  b.field("LostProperty", &TGremoClassProperty::LostProperty);
  b.readOnly("TypeKind", &TGremoClassProperty::GetTypeKind).neverStored();
})

TypeKind TGremoClassProperty::GetTypeKind() const {
  if (LostProperty) return storedKind_;
  return info_ ? info_->kind : TypeKind::Unknown;
}

// ---- TGremoClass --------------------------------------------------------------------

LHP_DEFINE_CLASS(TGremoClass, [](ClassBuilder<TGremoClass>& b) {
  b.readOnly("PropCount", &TGremoClass::PropCount).neverStored();
  b.readOnly("ElementClassName", &TGremoClass::ElementClassName).neverStored();
  b.readOnly("AncestorClassName", &TGremoClass::AncestorClassName).neverStored();
})

std::string TGremoClass::AncestorClassName() const {
  if (!classRef_ || !classRef_->parent()) return std::string();
  return classRef_->parent()->name();
}

// The property count is taken here once and bounds every later index, so the class should be
// finished by now. A null class sets the count to 0 but leaves the name as it was.
void TGremoClass::SetClassRef(const ClassInfo* cls) {
  classRef_ = cls;
  propCount_ = 0;
  if (cls) {
    SetName(cls->name());
    propCount_ = cls->propertyCount();
  }
}

// Answers for the class alone, with no object to ask: a per-object property counts as stored, and
// so does an index outside the table. TGremoInstance overrides this with the object's own answer.
bool TGremoClass::IsStored(int i) const {
  const PropInfo* p = PropInfoAt(i);
  if (!classRef_ || propCount_ == 0) return true;
  return p == nullptr || p->stored != StoredKind::Never;
}

void TGremoClass::AddPropertyChildren() {
  // Clearing first lets the list be rebuilt without doubling it. The children are then added in
  // table order, ancestors' properties first.
  FreeAll();
  if (!classRef_) return;
  for (int i = 0; i < propCount_; ++i) {
    const PropInfo* p = classRef_->property(i);
    auto* child = new TGremoClassProperty();
    child->SetInfo(p);
    child->SetName(p->name);
    SetNextElement(child);
  }
}

int TGremoClass::IndexOfProperty(std::string_view name) const {
  if (!classRef_) return -1;
  // The table's own lookup ignores the case of A..Z; property names are ASCII.
  for (int i = 0; i < propCount_; ++i) {
    if (SameTextCz(classRef_->property(i)->name, name)) return i;
  }
  return -1;
}

std::string TGremoClass::PropertyName(int i) const {
  const PropInfo* p = PropInfoAt(i);
  return p ? p->name : std::string();
}

TypeKind TGremoClass::PropertyKind(int i) const {
  const PropInfo* p = PropInfoAt(i);
  return p ? p->kind : TypeKind::Unknown;
}

// The other index-based methods go through this check. The upper bound is the count kept by
// SetClassRef; a negative index is turned into null by ClassInfo::property.
const PropInfo* TGremoClass::PropInfoAt(int i) const {
  return classRef_ && i < propCount_ ? classRef_->property(i) : nullptr;
}

// True for anything that cannot be both read and written, so a write-only property and an index
// outside the table count as read-only too.
bool TGremoClass::IsReadOnlyProp(int i) const {
  const PropInfo* p = PropInfoAt(i);
  return !p || !p->readable() || !p->writable();
}

const ClassInfo* TGremoClass::PropertyClass(int i) const {
  const PropInfo* p = PropInfoAt(i);
  return p && p->kind == TypeKind::Class ? p->classType : nullptr;
}

// ---- TGremoInstance -----------------------------------------------------------------

LHP_DEFINE_CLASS_NOPROPS(TGremoInstance)

void TGremoInstance::Bind(Object* o) {
  // Only a weak reference is held: the object is not owned, and the methods below fetch it anew
  // and test it on each call.
  bound_ = o;
  SetClassRef(o ? &o->classInfo() : nullptr);
}

// Unlike the base class, an unknown index or a missing object gives false, so CreateCopy skips
// such a property.
bool TGremoInstance::IsStored(int i) const {
  const PropInfo* p = PropInfoAt(i);
  Object* o = bound_.get();
  if (!p || !o) return false;
  return p->isStoredFor(*o);
}

void TGremoInstance::GetPropValue(int i, PropValue& value) const {
  // Emptied first, so a caller reusing the variable never sees an old value when there is no
  // object, no such property or no getter.
  value = std::monostate{};
  const PropInfo* p = PropInfoAt(i);
  Object* o = bound_.get();
  if (!p || !o) return;
  if (p->getOrd) {
    value = p->getOrd(*o);
  } else if (p->getFloat) {
    value = p->getFloat(*o);
  } else if (p->getStr) {
    value = p->getStr(*o);
  } else if (p->getObj) {
    value = p->getObj(*o);
  } else if (p->getMethod) {
    value = p->getMethod(*o);
  }
}

void TGremoInstance::SetPropValue(int i, const PropValue& value) {
  const PropInfo* p = PropInfoAt(i);
  Object* o = bound_.get();
  if (!p || !o) return;
  // The setter decides which alternative is accepted and nothing is converted: an integer 5 given
  // to a float property is ignored without a report, as is an empty value.
  if (p->setOrd) {
    if (auto* v = std::get_if<std::int64_t>(&value)) p->setOrd(*o, *v);
  } else if (p->setFloat) {
    if (auto* v = std::get_if<double>(&value)) p->setFloat(*o, *v);
  } else if (p->setStr) {
    if (auto* v = std::get_if<std::string>(&value)) p->setStr(*o, *v);
  } else if (p->setObj) {
    if (auto* v = std::get_if<Object*>(&value)) p->setObj(*o, *v);
  } else if (p->setMethod) {
    if (auto* v = std::get_if<MethodRef>(&value)) p->setMethod(*o, *v);
  }
}

Object* TGremoInstance::CreateCopy() const {
  Object* source = bound_.get();
  if (!source) return nullptr;
  Object* copy = source->classInfo().create();
  if (!copy) return nullptr;
  // Source and copy are of the same class, so index i means the same property in both. The helper
  // lives on the stack and does not own the copy.
  TGremoInstance target;
  target.Bind(copy);
  for (int i = 0; i < PropCount(); ++i) {
    const PropInfo* p = PropInfoAt(i);
    // Properties are written in table order, ancestors' first. Those the source does not store
    // keep what the new object's construction gave them.
    if (!p || !p->readable() || !p->writable() || !IsStored(i)) continue;
    PropValue v;
    // The kept value is what the setter expects back; the ordinary read would hand it the derived
    // text.
    if (p->getSavedStr) {
      v = p->getSavedStr(*source);
    } else {
      GetPropValue(i, v);
    }
    target.SetPropValue(i, v);
  }
  return copy;
}

// ---- TGremoClasses ------------------------------------------------------------------

LHP_DEFINE_CLASS(TGremoClasses, [](ClassBuilder<TGremoClasses>& b) {
  b.field("ShowProperties", &TGremoClasses::ShowProperties);
  b.prop("SortByName", &TGremoClasses::SortByName, &TGremoClasses::SetSortByName);
})

TGremoClasses::Place TGremoClasses::FindSorted(std::string_view name) const {
  // Relies on the children being in compareNames order. Both ends are tested before the binary
  // search, which then works strictly between them.
  Place place;
  const auto* list = Children();
  int count = list ? static_cast<int>(list->size()) : 0;
  auto nameAt = [&](int i) { return (*list)[static_cast<std::size_t>(i)]->Name(); };
  if (count == 0) return place;  // append
  // The last name is compared first, so adding names in rising order costs one comparison each.
  int c = compareNames(name, nameAt(count - 1));
  if (c > 0) return place;
  if (c == 0) {
    place.found = count - 1;
    return place;  // after the last one: append
  }
  if (count == 1) {
    place.insertAt = 0;
    return place;
  }
  c = compareNames(name, nameAt(0));
  if (c < 0) {
    place.insertAt = 0;
    return place;
  }
  if (c == 0) {
    place.found = 0;
    place.insertAt = 1;
    return place;
  }
  int low = 0;
  int high = count - 1;
  // From here the name lies after the one at low and before the one at high, and the loop keeps
  // that true. Looking for D in A, C, E, G: the middle is 1 (C), so low becomes 1; then 2 (E), so
  // high becomes 2; the insertion index is 2.
  place.insertAt = high;
  while (low < high) {
    // Needed for the loop to end: with neighbours the middle equals low, and moving low there
    // would change nothing.
    if (high - low <= 1) break;
    int middle = low + (high - low) / 2;
    c = compareNames(name, nameAt(middle));
    if (c < 0) {
      high = middle;
      place.insertAt = high;
    } else if (c == 0) {
      place.found = middle;
      // An equal name goes behind the match, which keeps the order. Among several equal names the
      // match may be any one of them.
      place.insertAt = middle + 1;
      return place;
    } else {
      low = middle;
    }
  }
  place.insertAt = high;
  return place;
}

void TGremoClasses::insertSorted(TGremoClass* c) {
  // The place depends on the name, so it must be set before this call.
  Place place = FindSorted(c->Name());
  if (place.insertAt < 0) {
    SetNextElement(c);
  } else {
    Insert(place.insertAt, c);
  }
  // An outdated entry under this name is left alone as well; FindClass notices and replaces it.
  byName_.try_emplace(UpperCaseCz(c->Name()), c);  // of equal names the first stays found
  lastFound_ = c;
}

void TGremoClasses::AddClass(TGremoClass* description) {
  if (!description) return;
  // IDs count registrations from 0 and are shared with AddClassRef. They do not follow the
  // position in the sorted list, which shifts with later insertions.
  description->SetClassID(nextClassId_++);
  insertSorted(description);
}

TGremoClass* TGremoClasses::AddClassRef(const ClassInfo& cls) {
  auto* c = new TGremoClass();
  // Must come first: it sets the name used for sorting and the count that AddPropertyChildren
  // walks.
  c->SetClassRef(&cls);
  c->SetClassID(nextClassId_++);
  if (ShowProperties) c->AddPropertyChildren();
  insertSorted(c);
  return c;
}

TGremoClass* TGremoClasses::FindClass(std::string_view name) {
  std::string key = UpperCaseCz(name);
  auto it = byName_.find(key);
  TGremoClass* c = it == byName_.end() ? nullptr : it->second.get();
  // A hash entry counts only if the description still exists, still belongs to this list and still
  // has the name looked up.
  if (!c || !c->HasOwner(this) || UpperCaseCz(c->Name()) != key) {
    // Not indexed, or the entry went stale (freed, removed or renamed): search the list.
    Place place = FindSorted(name);
    if (place.found < 0) {
      if (it != byName_.end()) byName_.erase(it);
      return nullptr;
    }
    c = static_cast<TGremoClass*>(GetElement(place.found));
    byName_[key] = c;
  }
  // A failed search returns earlier, so LastFound keeps the previous hit.
  lastFound_ = c;
  return c;
}

const ClassInfo* TGremoClasses::FindClassRef(std::string_view name) {
  TGremoClass* c = FindClass(name);
  return c ? c->ClassRef() : nullptr;
}

const ClassInfo& TGremoClasses::FindClassRefOrRaise(std::string_view name) {
  const ClassInfo* c = FindClassRef(name);
  if (!c) throw EClassNotFound("Gremo nenašel třídu " + std::string(name));
  return *c;
}

// ---- the process-wide registry ------------------------------------------------------

namespace {
TGremoClasses* g_registry = nullptr;
}

TGremoClasses& ClassRegistry() {
  if (!g_registry) {
    g_registry = new TGremoClasses();
    // Set before the registry is handed out, so that each class added by AddClassRef also gets its
    // property children.
    g_registry->ShowProperties = true;
  }
  return *g_registry;
}

bool ClassRegistryExists() { return g_registry != nullptr; }

void RegisterElementClass(const ClassInfo& cls) {
  TGremoClasses& registry = ClassRegistry();
  // The lookup folds case, so names differing only in case collide. Identity is the address of the
  // class information, not its contents.
  if (TGremoClass* existing = registry.FindClass(cls.name())) {
    if (existing->ClassRef() == &cls) return;  // registering again is harmless
    // Two classes under one name: creation by name would pick either.
    std::fprintf(stderr, "RegisterElementClass: two classes named %s\n", cls.name().c_str());
    std::abort();
  }
  registry.AddClassRef(cls);
}

const ClassInfo* FindElementClass(std::string_view name) {
  // Asking does not create the registry; before the first registration every name is simply
  // unknown.
  if (!g_registry) return nullptr;
  return g_registry->FindClassRef(name);
}

const ClassInfo& GetElementClass(std::string_view name) {
  // Goes through ClassRegistry, which creates the registry if needed, so an early call still ends
  // in the exception and not in a null access.
  return ClassRegistry().FindClassRefOrRaise(name);
}

TElement* CopyElement(const TElement& e) {
  TGremoInstance instance;
  // Bind takes a mutable object, but the copying only reads the source through getters that take
  // it as const.
  instance.Bind(const_cast<TElement*>(&e));
  Object* copy = instance.CreateCopy();
  // Null when the class has no factory as well as when the result is no element; deleting null
  // does nothing.
  auto* element = As<TElement>(copy);
  if (!element) {
    delete copy;
    return nullptr;
  }
  // Done after the copying, so an ID carried over by a property cannot remain.
  element->SetID(-1);
  return element;
}

bool NameEqualsText(const TElement& e, std::string_view text) { return SameTextCz(e.Name(), text); }

void RegisterClassRegistryClasses() {
  // The order fixes the class IDs: on an empty registry these two get 0 and 1.
  RegisterElementClass(TGremoClass::staticClass());
  RegisterElementClass(TGremoClassProperty::staticClass());
}

}  // namespace lhp
