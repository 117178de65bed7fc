// Models: element trees that describe classes and configurations.
#include "framework/core/models.h"

#include <vector>

#include "framework/core/class_registry.h"
#include "framework/core/string_list_element.h"

namespace lhp {

// Keeps two kinds of model trees. Inheritance models are arranged so that a model for a derived
// class sits below the model of its base, and a search goes down to the closest model that covers
// a class. The entity on top adds a text-driven interface: commands take class names, move the
// actual item and leave their outcome in Error. Element and tool models keep their parts in child
// entities with fixed names, which are created when first asked for.
LHP_DEFINE_CLASS(TInheritanceModel, [](auto& b) {
  // Reading Items creates the list when it is missing, hence the cast. NoItems answers without
  // creating anything.
  b.template computed<TModelItems*>(
      "Items", [](const TInheritanceModel& m) { return const_cast<TInheritanceModel&>(m).Items(); },
      nullptr).neverStored();
  b.readOnly("NoItems", &TInheritanceModel::NoItems);
  b.writeOnly("NextItem", &TInheritanceModel::SetNextItem);
  b.prop("ElementClassName", &TInheritanceModel::ElementClassName,
         &TInheritanceModel::SetElementClassName);
})

LHP_DEFINE_CLASS_NOPROPS(TModelItems)

LHP_DEFINE_CLASS(TInheritanceModelEntity, [](auto& b) {
  b.prop("ItemClassName", &TInheritanceModelEntity::ItemClassName,
         &TInheritanceModelEntity::SetItemClassName);
  b.readOnly("ActualItem", &TInheritanceModelEntity::ActualItem);
  b.writeOnly("NewClassName", &TInheritanceModelEntity::SetNewClassName);
  b.writeOnly("FindClassName", &TInheritanceModelEntity::SetFindClassName);
  b.prop("ActualClassName", &TInheritanceModelEntity::ActualClassName,
         &TInheritanceModelEntity::SetActualClassName).neverStored();
  b.writeOnly("DeleteActualItem", &TInheritanceModelEntity::SetDeleteActualItem);
  b.readOnly("IsError", &TInheritanceModelEntity::IsError);
  b.field("Error", &TInheritanceModelEntity::Error);
})

// ---- TInheritanceModel --------------------------------------------------------------

std::string TInheritanceModel::Name() const {
  // A model without a class falls back to its own element name.
  return class_ ? class_->name() : TOwnerEntity::Name();
}

TModelItems* TInheritanceModel::ItemsIfAny() const {
  return static_cast<TModelItems*>(FindElementByClass(TModelItems::staticClass()));
}

TModelItems* TInheritanceModel::Items() {
  if (TModelItems* items = ItemsIfAny()) return items;
  auto* items = new TModelItems();
  SetNextElement(items);
  return items;
}

bool TInheritanceModel::NoItems() const {
  TModelItems* items = ItemsIfAny();
  return !items || items->IsEmpty();
}

namespace {
bool descends(const ClassInfo* a, const ClassInfo* b) { return a && b && a->inheritsFrom(*b); }
}  // namespace

// Places m by inheritance. With a model for TGremoTextMessage in the list, adding one for
// TGremoMessage moves the text model below the new one. In the opposite order the text model is
// passed down into the TGremoMessage model.
void TInheritanceModel::SetNextItem(TInheritanceModel* m) {
  if (!m || m == this) return;
  TModelItems* items = Items();
  // The loop moves items out of the list, so it runs over a copy of the children.
  std::vector<TElement*> snapshot;
  if (const auto* c = items->Children()) snapshot = *c;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    auto* item = As<TInheritanceModel>(*it);
    // An item that has left the list since the copy was made is skipped, as is m itself if it is
    // already there.
    if (!item || item == m || items->IndexOf(item) < 0) continue;
    if (descends(item->ModelClass(), m->ModelClass())) {
      items->SetElementToRemove(item);
      m->Items()->SetNextElement(item);
    } else if (descends(m->ModelClass(), item->ModelClass())) {
      item->SetNextItem(m);
    }
  }
  // An owner means that a deeper call has already placed m, or that it had a place before. Only a
  // model without one joins this list.
  if (m->OwnersCount() == 0) items->SetNextElement(m);
}

void TInheritanceModel::SetModelClass(const ClassInfo* cls) { class_ = cls; }

void TInheritanceModel::SetElementClassName(std::string name) {
  // A name that finds no class leaves the model without one, and such a model accepts every class.
  SetModelClass(FindElementClass(name));
}

bool TInheritanceModel::Accepts(const ClassInfo* cls) const {
  if (!class_) return true;
  return descends(cls, class_);
}

// Answers the most specific model covering cls. If the tree holds a model for TGremoMessage but
// none for TGremoTextMessage, a search for the latter ends at the TGremoMessage model.
TInheritanceModel* TInheritanceModel::FindModelFor(const ClassInfo* cls) {
  if (cls != class_ && !NoItems()) {
    std::vector<TElement*> snapshot = *ItemsIfAny()->Children();
    for (TElement* e : snapshot) {
      auto* item = As<TInheritanceModel>(e);
      // The first accepting item decides: its answer is final even when null, and later items are
      // not tried.
      if (item && item->Accepts(cls)) return item->FindModelFor(cls);
    }
  }
  // No item below covers the class, so this model is the closest one. A model without a class
  // cannot stand for one and answers null.
  return class_ ? this : nullptr;
}

TInheritanceModel* TInheritanceModel::FindModelForName(std::string_view name) {
  const ClassInfo* cls = FindElementClass(name);
  return cls ? FindModelFor(cls) : nullptr;
}

// ---- TInheritanceModelEntity --------------------------------------------------------

const ClassInfo& TInheritanceModelEntity::ItemClass() const {
  return itemClass_ ? *itemClass_ : TInheritanceModel::staticClass();
}

void TInheritanceModelEntity::SetItemClassName(std::string name) {
  const ClassInfo* cls = FindElementClass(name);
  // An unknown name, a class that is not an inheritance model or one that cannot be created falls
  // back to TInheritanceModel, so new items can still be made.
  itemClass_ = cls && cls->inheritsFrom(TInheritanceModel::staticClass()) && cls->canCreate()
                   ? cls
                   : &TInheritanceModel::staticClass();
}

std::string TInheritanceModelEntity::ActualClassName() const {
  if (TInheritanceModel* a = actual_.get()) return a->ElementClassName();
  // Even this read reports through Error: 3 means there is no actual item. The cast is needed
  // because the getter is const.
  const_cast<TInheritanceModelEntity*>(this)->Error = 3;
  return "NIL";
}

void TInheritanceModelEntity::SetNewClassName(std::string name) {
  // The old actual item is let go first, so after an empty or unknown name there is none. Error 2
  // means the name finds no class.
  actual_.reset();
  Error = 0;
  if (name.empty()) return;
  const ClassInfo* cls = FindElementClass(name);
  if (!cls) {
    Error = 2;
    return;
  }
  Object* o = ItemClass().create();
  auto* m = As<TInheritanceModel>(o);
  if (!m) {
    delete o;
    return;
  }
  // The class must be set before SetNextItem, which uses it to find the model's place in the tree.
  m->SetModelClass(cls);
  SetNextItem(m);
  actual_ = m;
}

// Replaces the actual item by deleting it and making a new one, so its sub-models are not carried
// over. The deletion comes first: an unknown name also removes the old item and ends with Error 2.
void TInheritanceModelEntity::SetActualClassName(std::string name) {
  Error = 0;
  TInheritanceModel* a = actual_.get();
  if (!a) {
    Error = 3;
    return;
  }
  actual_.reset();
  delete a;  // leaves its owners; its sub-models go with it by the ownership rule
  SetNewClassName(std::move(name));
}

void TInheritanceModelEntity::SetFindClassName(std::string name) {
  Error = 0;
  actual_.reset();
  const ClassInfo* cls = FindElementClass(name);
  if (!cls) {
    Error = 2;
    return;
  }
  TInheritanceModel* found = FindModelFor(cls);
  // The entity is the root of the search and not an item, so finding only itself counts as not
  // found, Error 1.
  if (!found || found == this) {
    Error = 1;
    return;
  }
  actual_ = found;
}

// The flag's value is ignored: writing either value deletes the item. Without an actual item
// nothing happens and Error keeps its value.
void TInheritanceModelEntity::SetDeleteActualItem(bool) {
  TInheritanceModel* a = actual_.get();
  if (!a) return;
  actual_.reset();
  delete a;
  // The item is gone, so Error takes the same value that reading ActualClassName would now give.
  Error = 3;
}

// ---- element and tool models --------------------------------------------------------

LHP_DEFINE_CLASS(TPropertyModel, [](auto& b) {
  b.field("Alias", &TPropertyModel::Alias);
  b.field("Value", &TPropertyModel::Value);
})

LHP_DEFINE_CLASS(TElementModel, [](auto& b) {
  b.field("ElementClassName", &TElementModel::ElementClassName);
  b.field("Alias", &TElementModel::Alias);
  b.field("Comment", &TElementModel::Comment);
  b.field("AttachToPropertyName", &TElementModel::AttachToPropertyName);
  b.field("ImageIndex", &TElementModel::ImageIndex);
  b.template computed<TOwnerEntity*>(
      "ModelProperties",
      [](const TElementModel& m) { return const_cast<TElementModel&>(m).ModelProperties(); },
      nullptr).neverStored();
  b.template computed<TOwnerEntity*>(
      "ModelElements",
      [](const TElementModel& m) { return const_cast<TElementModel&>(m).ModelElements(); },
      nullptr).neverStored();
  b.template computed<TStringListElement*>(
      "Images", [](const TElementModel& m) { return const_cast<TElementModel&>(m).Images(); },
      nullptr).neverStored();
  b.readOnly("NoModelProperties", &TElementModel::NoModelProperties);
  b.readOnly("NoModelElements", &TElementModel::NoModelElements);
  b.readOnly("NoImages", &TElementModel::NoImages);
  b.writeOnly("NewPropertyName", &TElementModel::SetNewPropertyName);
  b.writeOnly("NewElementName", &TElementModel::SetNewElementName);
  b.writeOnly("NewImage", &TElementModel::SetNewImage);
  b.readOnly("LastPropertyModel", &TElementModel::LastPropertyModel).neverStored();
})

LHP_DEFINE_CLASS(TToolModel, [](auto& b) {
  b.field("DynamicTool", &TToolModel::DynamicTool);
  b.template computed<TOwnerEntity*>(
      "ModelTools", [](const TToolModel& m) { return const_cast<TToolModel&>(m).ModelTools(); },
      nullptr).neverStored();
  b.readOnly("NoModelTools", &TToolModel::NoModelTools);
  b.writeOnly("NewToolName", &TToolModel::SetNewToolName);
  b.readOnly("LastToolModel", &TToolModel::LastToolModel).neverStored();
})

const TEntity* TElementModel::namedChildIfAny(const std::string& name) const {
  return As<TEntity>(FindElementByName(name));
}

// Finds the part by name or creates it, so merely reading ModelProperties, ModelElements or
// ModelTools can add an empty child.
TOwnerEntity* TElementModel::namedChild(const std::string& name) {
  if (auto* e = As<TOwnerEntity>(FindElementByName(name))) return e;
  auto* e = new TOwnerEntity();
  e->SetName(name);
  SetNextElement(e);
  return e;
}

TOwnerEntity* TElementModel::ModelProperties() { return namedChild("PROPERTIES"); }
TOwnerEntity* TElementModel::ModelElements() { return namedChild("ELEMENTS"); }

TStringListElement* TElementModel::Images() {
  if (auto* e = As<TStringListElement>(FindElementByName("IMAGES"))) return e;
  auto* e = new TStringListElement();
  e->SetName("IMAGES");
  SetNextElement(e);
  return e;
}

namespace {
// A part never created and a part without children count as the same.
bool missingOrEmpty(const TEntity* e) { return !e || e->IsEmpty(); }
}  // namespace

bool TElementModel::NoModelProperties() const { return missingOrEmpty(namedChildIfAny("PROPERTIES")); }
bool TElementModel::NoModelElements() const { return missingOrEmpty(namedChildIfAny("ELEMENTS")); }
bool TElementModel::NoImages() const { return missingOrEmpty(namedChildIfAny("IMAGES")); }

// The command answers nothing; a caller can reach the last property model through
// LastPropertyModel to fill in its alias and value.
void TElementModel::SetNewPropertyName(std::string name) {
  auto* p = new TPropertyModel();
  p->SetName(name);
  ModelProperties()->SetNextElement(p);
}

void TElementModel::SetNewElementName(std::string name) {
  auto* m = new TElementModel();
  m->SetName(name);
  ModelElements()->SetNextElement(m);
}

void TElementModel::SetNewImage(std::string text) { Images()->SetNextValue(std::move(text)); }

TPropertyModel* TElementModel::LastPropertyModel() const {
  const TEntity* props = namedChildIfAny("PROPERTIES");
  // The check comes first because an empty list has no last element to fetch.
  if (missingOrEmpty(props)) return nullptr;
  return As<TPropertyModel>(props->GetElement(props->LastIndex()));
}

TOwnerEntity* TToolModel::ModelTools() { return namedChild("TOOLS"); }
bool TToolModel::NoModelTools() const { return missingOrEmpty(namedChildIfAny("TOOLS")); }

void TToolModel::SetNewToolName(std::string name) {
  auto* m = new TToolModel();
  m->SetName(name);
  ModelTools()->SetNextElement(m);
}

TToolModel* TToolModel::LastToolModel() const {
  const TEntity* tools = namedChildIfAny("TOOLS");
  if (missingOrEmpty(tools)) return nullptr;
  // The cast answers null when the last child is not a tool model.
  return As<TToolModel>(tools->GetElement(tools->LastIndex()));
}

// Registers the element, property and tool models; the inheritance models are not among them.
void RegisterModelClasses() {
  RegisterElementClass(TElementModel::staticClass());
  RegisterElementClass(TPropertyModel::staticClass());
  RegisterElementClass(TToolModel::staticClass());
}

}  // namespace lhp
