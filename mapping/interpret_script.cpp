// The interpretation script: per-pass trees of class nodes and instance items.
#include "mapping/interpret_script.h"

#include <exception>
#include <vector>

#include "base/codepage.h"
#include "framework/core/class_builder.h"
#include "framework/core/class_registry.h"
#include "framework/core/ui_services.h"
#include "mapping/interpreters.h"

namespace lhp {

// Keeps a tree that decides which interpreter handles an element. A TISInstance ties an
// interpreter to one element, a TISClass ties one to a class with its descendants and holds a list
// of narrower items, and the script is the root node for TElement with one such list per pass.
// Inserting sinks an item below the class nodes that match it, and InterpretFor walks down the
// same way. An editing session works on a current item, chosen by the New and Find setters, and
// leaves the outcome as a number in error_.
LHP_DEFINE_CLASS(TISInstance, [](auto& b) {
  // The interpreter is stored as the item's child (and found there on load).
  b.prop("Interpret", &TISInstance::Interpret, &TISInstance::SetInterpret).neverStored();
  b.prop("Element", &TISInstance::Element, &TISInstance::SetElement);
})

LHP_DEFINE_CLASS_NOPROPS(TISInstances)

LHP_DEFINE_CLASS(TISClass, [](auto& b) {
  b.prop("ElementClassName", &TISClass::ElementClassName, &TISClass::SetElementClassName);
  // Assigning this property or the next one inserts an item into the tree below this node, so
  // there is no value to read back.
  b.writeOnly("NextInstance", &TISClass::SetNextInstance);
  b.writeOnly("NextClass", &TISClass::SetNextClass);
})

LHP_DEFINE_CLASS(TInterpretScript, [](auto& b) {
  // The pass lists are stored as the script's children; the current pass,
  // the current item and the error are the state of an editing session.
  b.prop("PassesCount", &TInterpretScript::PassesCount, &TInterpretScript::SetPassesCount).neverStored();
  b.prop("Pass", &TInterpretScript::Pass, &TInterpretScript::SetPass).neverStored();
  b.readOnly("ActualItem", &TInterpretScript::ActualItem);
  b.writeOnly("NewElement", &TInterpretScript::SetNewElement);
  b.writeOnly("NewClassName", &TInterpretScript::SetNewClassName);
  b.writeOnly("FindElement", &TInterpretScript::SetFindElement);
  b.writeOnly("FindClassName", &TInterpretScript::SetFindClassName);
  b.writeOnly("FindInterpretName", &TInterpretScript::SetFindInterpretName);
  b.prop("ActualElement", &TInterpretScript::ActualElement, &TInterpretScript::SetActualElement).neverStored();
  b.prop("ActualClassName", &TInterpretScript::ActualClassName, &TInterpretScript::SetActualClassName).neverStored();
  b.prop("ActualInterpret", &TInterpretScript::ActualInterpret, &TInterpretScript::SetActualInterpret).neverStored();
  b.prop("ActualInterpretName", &TInterpretScript::ActualInterpretName, &TInterpretScript::SetActualInterpretName).neverStored();
  // A command in the form of a property: assigning either true or false deletes the item.
  b.writeOnly("DeleteActualItem", &TInterpretScript::SetDeleteActualItem);
  b.readOnly("IsError", &TInterpretScript::IsError);
  b.prop("Error", &TInterpretScript::Error, &TInterpretScript::SetError).neverStored();
})

namespace {

// True only for the class itself, not for descendants. As would not do here, since a class node is
// also a TISInstance and the script is also a TISClass.
bool isExactly(const Object* o, const ClassInfo& cls) { return o && &o->classInfo() == &cls; }

// A new interpreter of the class registered under the name; nil when none is
// registered or the class is no interpreter.
TInterpret* newInterpret(const std::string& name) {
  const ClassInfo* cls = FindElementClass(name);
  // The class is checked before anything is created, so a wrong name leaves no object to free. The
  // caller takes over the new interpreter.
  if (!cls || !cls->inheritsFrom(TInterpret::staticClass())) return nullptr;
  return As<TInterpret>(cls->create());
}

}  // namespace

// ---- TISInstance ----

void TISInstance::SetElement(TElement* e) {
  // The element is only referred to; unlike the interpreter, it does not become a child of the
  // item.
  element_ = e;
  UpdateName();
}

// Replaces the interpreter and frees the old one; null just removes it. The item owns the new one
// as a child, and one that is already a child is not added again.
void TISInstance::SetInterpret(TInterpret* interpret) {
  TInterpret* old = Interpret();
  if (old != interpret) {
    interpret_ = nullptr;
    // The old interpreter has to go before the new one is added: adding calls UpdateName, whose
    // lookup takes the first interpreter among the children.
    if (old) FreeElement(old);
    if (interpret && IndexOf(interpret) < 0) SetNextElement(interpret);
    interpret_ = interpret;
  }
  UpdateName();
}

TInterpret* TISInstance::Interpret() const {
  // A loaded item has its interpreter among its children.
  if (!interpret_) interpret_ = As<TInterpret>(FindElementByClass(TInterpret::staticClass()));
  return interpret_.get();
}

bool TISInstance::Matches(const TElement* e) const { return e && e == element_.get(); }

// A plain item accepts only the exact class of its element; class nodes override this to accept
// descendants as well.
bool TISInstance::MatchesClass(const ClassInfo* cls) const {
  const TElement* e = element_.get();
  return cls && e && &e->classInfo() == cls;
}

TInterpret* TISInstance::InterpretFor(const TElement* e) const { return Matches(e) ? Interpret() : nullptr; }

void TISInstance::Begin(TDevice* device) {
  if (TInterpret* i = Interpret()) i->Begin(device);
}

void TISInstance::End() {
  if (TInterpret* i = Interpret()) i->End();
}

std::string TISInstance::interpretName() const {
  const TInterpret* i = Interpret();
  return i ? i->Name() : std::string();
}

// An element "Road" of class TElement with the interpreter "Lines" gives "Road(TElement):Lines".
// With neither element nor interpreter the present name stays.
void TISInstance::UpdateName() {
  std::string name;
  if (const TElement* e = element_.get()) name = e->Name() + "(" + e->ClassName() + ")";
  const std::string interp = interpretName();
  if (name.empty() && interp.empty()) return;
  SetName(name + ":" + interp);
}

// Catches interpreters added directly as children too, so the name follows however they arrive.
void TISInstance::SetNextElement(TElement* e) {
  TOwnerEntity::SetNextElement(e);
  if (As<TInterpret>(e)) UpdateName();
}

// ---- TISInstances ----

TISInstance* TISInstances::Item(int i) const {
  // Null stands for an index out of range and for a child that is no item, so callers check the
  // result.
  if (i < 0 || i >= Count()) return nullptr;
  return As<TISInstance>(GetElement(i));
}

// ---- TISClass ----

void TISClass::SetElementClass(const ClassInfo* cls) {
  class_ = cls;
  UpdateName();
}

std::string TISClass::ElementClassName() const { return class_ ? class_->name() : std::string(); }

// A name that is not registered leaves the node without a class, and such a node matches nothing.
void TISClass::SetElementClassName(const std::string& name) { SetElementClass(FindElementClass(name)); }

bool TISClass::Matches(const TElement* e) const { return e && class_ && e->InheritsFrom(*class_); }

bool TISClass::MatchesClass(const ClassInfo* cls) const { return cls && class_ && cls->inheritsFrom(*class_); }

// Finds the interpreter by walking down to narrower items. The node's own interpreter applies when
// the list is empty or none of its items matches.
TInterpret* TISClass::InterpretFor(const TElement* e) const {
  if (!Matches(e)) return nullptr;
  const TISInstances* list = instancesIfAny();
  if (&e->classInfo() == class_ || !list || list->Count() == 0) return Interpret();
  for (int i = 0; i < list->Count(); ++i) {
    const TISInstance* item = list->Item(i);
    // The first matching item decides. If it has no interpreter the result is null, and this
    // node's own is not tried.
    if (item && item->Matches(e)) return item->InterpretFor(e);
  }
  return Interpret();
}

void TISClass::Begin(TDevice* device) {
  TISInstance::Begin(device);
  TISInstances* list = instancesIfAny();
  if (!list) return;
  // Begin of an interpreter may change the list, so the loop runs over a copy of weak references
  // and skips items that have since been deleted.
  std::vector<WeakRef<TISInstance>> items;
  for (int i = 0; i < list->Count(); ++i) items.emplace_back(list->Item(i));
  for (auto& ref : items) {
    TISInstance* item = ref.get();
    if (!item) continue;
    try {
      item->Begin(device);
    } catch (const std::exception& e) {
      // A failing item is reported and the remaining ones still begin.
      ShowMessage(e.what());
    }
  }
}

void TISClass::End() {
  TISInstance::End();
  TISInstances* list = instancesIfAny();
  if (!list) return;
  // Copied for the same reason as in Begin: items may disappear while others end.
  std::vector<WeakRef<TISInstance>> items;
  for (int i = 0; i < list->Count(); ++i) items.emplace_back(list->Item(i));
  for (auto& ref : items) {
    if (TISInstance* item = ref.get()) item->End();
  }
}

void TISClass::UpdateName() {
  const std::string cls = ElementClassName();
  const std::string interp = interpretName();
  if (cls.empty() && interp.empty()) return;
  SetName("(" + cls + "):" + interp);
}

// Never creates a list, so that searches leave the tree as it is; GetInstances is the variant that
// makes one.
TISInstances* TISClass::instancesIfAny() const {
  // A loaded node has its list among its children.
  if (!instances_) instances_ = As<TISInstances>(FindElementByClass(TISInstances::staticClass()));
  return instances_.get();
}

TISInstances* TISClass::GetInstances() {
  if (!instancesIfAny()) {
    auto* list = new TISInstances();
    SetNextElement(list);
    instances_ = list;
  }
  return instances_.get();
}

// Passes the item down to a matching class node, which repeats the search in its own list. With a
// node for B holding a node for C, a class derived from B, an item for a C element ends under C.
// The item must come without an owner, or it stays where it is.
void TISClass::SetNextInstance(TISInstance* item) {
  if (!item) return;
  TISInstances* list = GetInstances();
  for (int i = list->Count() - 1; i >= 0; --i) {
    auto* node = As<TISClass>(list->Item(i));
    if (node && node != item && node->Matches(item->Element())) {
      node->SetNextInstance(item);
      break;  // the tree holds each element's class once on a path
    }
  }
  // An owner at this point means that a deeper node has already taken the item.
  if (item->OwnersCount() == 0) list->SetNextElement(item);
}

// Inserts a class node and rearranges its surroundings: narrower class nodes and matching items of
// this list move below it, while a wider class node takes it in. The loop goes on after that,
// since further entries may still belong below the new node.
void TISClass::AddClass(TISClass* node) {
  if (!node || node == this) return;
  TISInstances* list = GetInstances();
  bool placed = false;
  // Going backwards keeps the remaining indexes valid after a removal. Together with Insert at 0
  // it also keeps the order: of X and Y, Y is moved first and X is then put before it.
  for (int i = list->Count() - 1; i >= 0; --i) {
    TISInstance* item = list->Item(i);
    if (!item || item == node) continue;
    if (auto* other = As<TISClass>(item)) {
      if (other->ElementClass() && node->MatchesClass(other->ElementClass())) {
        list->SetElementToRemove(other);
        node->GetInstances()->Insert(0, other);
      } else if (!placed && other->ElementClass() && node->ElementClass() &&
                 node->ElementClass()->inheritsFrom(*other->ElementClass())) {
        other->AddClass(node);
        placed = true;
      }
    } else if (node->Matches(item->Element())) {
      list->SetElementToRemove(item);
      node->GetInstances()->Insert(0, item);
    }
  }
  if (!placed && node->OwnersCount() == 0) list->SetNextElement(node);
}

void TISClass::SetNextClass(TISInstance* node) { AddClass(As<TISClass>(node)); }

// Returns the deepest node that covers the class, not necessarily one for that very class. With
// nodes for B and, below it, C, a class derived from C gives C; if nothing narrower fits, the
// result is this node.
TISClass* TISClass::FindClassNode(const ClassInfo* cls) {
  TISInstances* list = instancesIfAny();
  if (cls == class_ || !list || list->Count() == 0) return this;
  for (int i = 0; i < list->Count(); ++i) {
    TISInstance* item = list->Item(i);
    // The exact test makes the cast below valid and keeps plain items out.
    if (isExactly(item, TISClass::staticClass()) && item->MatchesClass(cls)) {
      return static_cast<TISClass*>(item)->FindClassNode(cls);
    }
  }
  return this;
}

// Looks for the plain item of one element. A matching item in this list wins at once; otherwise
// the last one found in the matching class nodes is returned.
TISInstance* TISClass::FindItemFor(const TElement* e) {
  TISInstances* list = instancesIfAny();
  if (!list) return nullptr;
  TISInstance* kept = nullptr;
  for (int i = 0; i < list->Count(); ++i) {
    TISInstance* item = list->Item(i);
    if (!item || !item->Matches(e)) continue;
    if (auto* node = As<TISClass>(item)) {
      if (TISInstance* found = node->FindItemFor(e)) kept = found;
    } else {
      return item;
    }
  }
  return kept;
}

// Searches depth first in list order and tests an item before the items below it. This node's own
// interpreter is not compared.
TISInstance* TISClass::FindByInterpretName(const std::string& name) {
  TISInstances* list = instancesIfAny();
  if (!list) return nullptr;
  for (int i = 0; i < list->Count(); ++i) {
    TISInstance* item = list->Item(i);
    if (!item) continue;
    if (const TInterpret* interp = item->Interpret(); interp && SameTextCz(interp->Name(), name)) return item;
    if (auto* node = As<TISClass>(item)) {
      if (TISInstance* found = node->FindByInterpretName(name)) return found;
    }
  }
  return nullptr;
}

// ---- TInterpretScript ----

TInterpretScript::TInterpretScript() {
  // With TElement as its class, the root matches every element.
  SetElementClass(&TElement::staticClass());
  SetName("Interpret Script");
}

// Keeps the name fixed when the class or the interpreter of the script changes.
void TInterpretScript::UpdateName() { SetName("Interpret Script"); }

// Never null: without a current item the script stands in for it. Methods that need a real item
// therefore test scriptIsCurrent first.
TISInstance* TInterpretScript::ActualItem() const {
  TISInstance* a = actual_.get();
  return a ? a : const_cast<TInterpretScript*>(this);
}

// Counts only the lists among the children, so an interpreter stored before them does not shift
// the pass numbers.
TISInstances* TInterpretScript::PassList(int i) const {
  if (i < 0 || !Children()) return nullptr;
  for (TElement* c : *Children()) {
    if (auto* list = As<TISInstances>(c)) {
      if (i-- == 0) return list;
    }
  }
  return nullptr;
}

void TInterpretScript::SetPassesCount(std::int32_t n) {
  if (n < 0 || n == PassesCount()) return;
  while (PassesCount() > n) FreeElement(PassList(PassesCount() - 1));
  while (PassesCount() < n) {
    auto* list = new TISInstances();
    // Numbered from 0 by the count before adding: going from 1 to 3 passes adds "Pass 1" and "Pass
    // 2".
    list->SetName("Pass " + std::to_string(PassesCount()));
    SetNextElement(list);
  }
  // The current pass may have gone, and its items with it: the first pass
  // becomes current, and the script itself when its current item went.
  if (!instancesIfAny() || pass_ >= PassesCount()) {
    pass_ = 0;
    setInstances(PassList(0));
  }
}

// Makes a pass current, creating the first one if there is none. Out of range gives error 8 and
// pass 0: with two passes, 5 selects pass 0. The current item is not changed.
void TInterpretScript::SetPass(std::int32_t pass) {
  error_ = 0;
  if (PassesCount() == 0) SetPassesCount(1);
  if (pass < 0 || pass >= PassesCount()) {
    error_ = 8;
    pass = 0;
  }
  setInstances(PassList(pass));
  pass_ = pass;
}

// Returns the list of the current pass, where an ordinary class node would make a list of its own.
TISInstances* TInterpretScript::GetInstances() {
  if (PassesCount() == 0) SetPass(0);
  if (!instancesIfAny()) setInstances(PassList(pass_));
  return instancesIfAny();
}

// Detaches the item from all its owners without deleting it. SetNextInstance and AddClass place
// only an item that has no owner, so this must come before putting it back.
void TInterpretScript::takeOutOfOwners(TISInstance* item) {
  while (item->OwnersCount() > 0) {
    TEntity* owner = item->GetOwner(0);
    if (!owner) break;
    owner->SetElementToRemove(item);
  }
}

void TInterpretScript::SetNewElement(TElement* e) {
  if (!e) return;
  auto* item = new TISInstance();
  // The element must be set before the insertion, because the place in the tree depends on it.
  item->SetElement(e);
  actual_ = item;
  SetNextInstance(item);
}

void TInterpretScript::SetNewClassName(const std::string& name) {
  error_ = 0;
  if (name.empty()) return;
  const ClassInfo* cls = FindElementClass(name);
  if (!cls) {
    // Error 2 means an unknown class name; the current item stays as it was.
    error_ = 2;
    return;
  }
  auto* node = new TISClass();
  node->SetElementClass(cls);
  actual_ = node;
  SetNextClass(node);
}

void TInterpretScript::SetFindElement(TElement* e) {
  error_ = 0;
  // When nothing is found the script itself becomes current, along with error 1.
  actual_ = FindItemFor(e);
  if (!actual_) error_ = 1;
}

void TInterpretScript::SetFindClassName(const std::string& name) {
  error_ = 0;
  const ClassInfo* cls = FindElementClass(name);
  if (!cls) {
    actual_ = nullptr;
    error_ = 2;
    return;
  }
  TISClass* node = FindClassNode(cls);
  // The node found may be for a wider class than the one asked for. Reaching the root counts as no
  // current item, but sets no error.
  actual_ = node == this ? nullptr : node;
}

void TInterpretScript::SetFindInterpretName(const std::string& name) {
  error_ = 0;
  actual_ = FindByInterpretName(name);
  if (!actual_) error_ = 1;
}

TElement* TInterpretScript::ActualElement() const {
  if (scriptIsCurrent()) error_ = 3;
  return ActualItem()->Element();
}

// Works only on a plain item: a class node or the script gives error 3, and a null element error
// 4.
void TInterpretScript::SetActualElement(TElement* e) {
  error_ = 0;
  if (!e) {
    error_ = 4;
    return;
  }
  TISInstance* item = ActualItem();
  if (scriptIsCurrent() || !isExactly(item, TISInstance::staticClass())) {
    error_ = 3;
    return;
  }
  item->SetElement(e);
  // From wherever it sits now, nested under a class node or not.
  takeOutOfOwners(item);
  // The new element may belong under another class node, so the item is placed afresh.
  SetNextInstance(item);
}

std::string TInterpretScript::ActualClassName() const {
  if (scriptIsCurrent()) error_ = 3;
  const auto* node = As<TISClass>(ActualItem());
  // The script is a class node too, so without a current item this gives the script's own class
  // name, with error 3 set.
  return node ? node->ElementClassName() : std::string("NIL");
}

void TInterpretScript::SetActualClassName(const std::string& name) {
  error_ = 0;
  TISInstance* item = ActualItem();
  if (scriptIsCurrent() || !isExactly(item, TISClass::staticClass())) {
    error_ = 3;
    return;
  }
  const ClassInfo* cls = FindElementClass(name);
  if (!cls) {
    error_ = 2;
    return;
  }
  auto* node = static_cast<TISClass*>(item);
  // The class has to change before the node is inserted again, as AddClass compares classes to
  // find its place.
  node->SetElementClass(cls);
  takeOutOfOwners(node);
  SetNextClass(node);
}

TInterpret* TInterpretScript::ActualInterpret() const {
  if (scriptIsCurrent()) error_ = 3;
  return ActualItem()->Interpret();
}

void TInterpretScript::SetActualInterpret(TInterpret* interpret) {
  error_ = 0;
  if (scriptIsCurrent()) {
    error_ = 3;
    return;
  }
  // From here the item owns the interpreter; when the call is refused above, it is not taken over.
  ActualItem()->SetInterpret(interpret);
}

std::string TInterpretScript::ActualInterpretName() const {
  error_ = 0;
  if (scriptIsCurrent()) {
    error_ = 3;
    return std::string();
  }
  const TInterpret* i = ActualItem()->Interpret();
  if (!i) {
    // Error 5 tells a missing interpreter apart from one with an empty name.
    error_ = 5;
    return std::string();
  }
  return i->Name();
}

void TInterpretScript::SetActualInterpretName(const std::string& name) {
  error_ = 0;
  if (scriptIsCurrent()) {
    error_ = 3;
    return;
  }
  TInterpret* interp = newInterpret(name);
  if (!interp) error_ = 2;
  // Runs for an unknown name as well: the null then removes the interpreter the item had.
  ActualItem()->SetInterpret(interp);
}

void TInterpretScript::SetDeleteActualItem(bool) {
  if (scriptIsCurrent()) return;
  TISInstance* item = actual_.get();
  // The reference is cleared and the item detached before the delete, so that no owner keeps a
  // pointer to it.
  actual_ = nullptr;
  takeOutOfOwners(item);
  delete item;
  // The script is current again, which is the state that error 3 reports elsewhere.
  error_ = 3;
}

void RegisterInterpretScriptClasses() {
  RegisterElementClass(TISInstance::staticClass());
  RegisterElementClass(TISClass::staticClass());
  RegisterElementClass(TInterpretScript::staticClass());
  // The lists too: a script stored in a model brings its passes as lists.
  RegisterElementClass(TISInstances::staticClass());
}

}  // namespace lhp
