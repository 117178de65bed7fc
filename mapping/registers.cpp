// Registers of space entities by block, kind and identifier, the selector
// tool over them, and the properties objects of space entities.
#include "mapping/registers.h"

#include <memory>

#include "base/codepage.h"
#include "framework/core/class_builder.h"
#include "framework/core/class_registry.h"
#include "framework/core/messages.h"
#include "framework/core/property_access.h"
#include "framework/core/typed_values.h"
#include "framework/core/ui_services.h"
#include "framework/tools/world.h"

namespace lhp {

// Files space entities by block name, kind letter and identifier, and finds them again. A
// TRegister holds block registers, these hold one TObjectRegister per letter, and those hold
// TObjectOwner buckets with the entities that share an identifier. AddObject passes an entity down
// this chain and the selector searches down it, while TSpaceEntityProps climbs the owners from its
// entity to learn where it is filed. TDynamicProperties stands apart and keeps its properties as
// named, typed child elements.
LHP_DEFINE_CLASS_NOPROPS(TObjectOwner)
LHP_DEFINE_CLASS(TObjectRegister, [](auto& b) {
  b.readOnly("BlockName", &TObjectRegister::BlockName);
  b.readOnly("DBF", &TObjectRegister::DBF);
})
LHP_DEFINE_CLASS_NOPROPS(TBlockRegister)
LHP_DEFINE_CLASS_NOPROPS(TRegister)
LHP_DEFINE_CLASS(TRegisterObjectSelector, [](auto& b) {
  b.field("BlockName", &TRegisterObjectSelector::BlockName);
  b.field("ObjectNo", &TRegisterObjectSelector::ObjectNo);
  b.field("ObjectType", &TRegisterObjectSelector::ObjectType);
})
LHP_DEFINE_CLASS(TSpaceEntityProps, [](auto& b) {
  // The entity links itself when the object is attached, so the link is
  // not stored (a stored one would point back into the record being written).
  b.prop("SpaceEntity", &TSpaceEntityProps::SpaceEntity, &TSpaceEntityProps::SetSpaceEntity).neverStored();
  b.readOnly("SpaceID", &TSpaceEntityProps::SpaceID);
  b.readOnly("OrigNo", &TSpaceEntityProps::OrigNo);
  b.field("IsDone", &TSpaceEntityProps::IsDone);
  b.readOnly("ObjectRegister", &TSpaceEntityProps::ObjectRegister);
  b.readOnly("BlockRegister", &TSpaceEntityProps::BlockRegister);
  b.readOnly("BlockName", &TSpaceEntityProps::BlockName);
})
LHP_DEFINE_CLASS_NOPROPS(TProperties)
LHP_DEFINE_CLASS_NOPROPS(TDynamicProperties)

// ---- TObjectOwner ----

std::string TObjectOwner::ReadPropertyAsText(std::string_view name) const {
  std::string own = TOwnerEntity::ReadPropertyAsText(name);
  // An empty text counts as not found, so a property of the bucket that happens to be empty is
  // also looked up in the first child.
  if (!own.empty()) return own;
  const auto* c = Children();
  if (!c || c->empty() || !c->front()) return own;
  try {
    return c->front()->ReadPropertyAsText(name);
  } catch (...) {
    // A failing child read ends here as a beep and an empty text, so callers see no exception from
    // it.
    Ui().Beep();
    return std::string();
  }
}

void TObjectOwner::HandleMessage(TGremoMessage*& message, bool& handled) {
  TOwnerEntity::HandleMessage(message, handled);
  // The base class goes first; a message it has handled, or one without data, is not filed here.
  if (handled || !message || message->Message != kAddDataMessage || !message->Data()) return;
  SetNextElement(message->Data());
  handled = true;
}

// ---- TObjectRegister ----

void TObjectRegister::validateIndex() const {
  if (indexedChanges_ == ChangeCount()) return;
  buckets_.clear();
  if (const auto* c = Children()) {
    for (TElement* e : *c) {
      // emplace keeps an existing entry, so of two buckets with the same id the earlier child is
      // the one found.
      if (auto* b = As<TObjectOwner>(e)) buckets_.emplace(b->BucketID, b);
    }
  }
  indexedChanges_ = ChangeCount();
}

TObjectOwner* TObjectRegister::Bucket(std::int32_t id) const {
  validateIndex();
  auto it = buckets_.find(id);
  return it == buckets_.end() ? nullptr : it->second;
}

void TObjectRegister::RegisterEntity(TSpaceEntity* e) {
  if (!e) return;
  const std::int32_t id = e->SpaceID();
  // Identifiers outside 1 to kMaxSpaceID are passed over without an error. PutEntity applies no
  // upper limit of its own.
  if (id >= 1 && id <= kMaxSpaceID) PutEntity(id, e);
}

void TObjectRegister::PutEntity(std::int32_t id, TSpaceEntity* e) {
  if (!e || id < 0) return;
  TObjectOwner* b = Bucket(id);
  if (!b) {
    b = NewBucket();
    b->BucketID = id;
    SetNextElement(b);
    // The new bucket is entered by hand and the new change count taken over, which spares a full
    // rebuild at the next lookup. This is valid because Bucket brought the map up to date just
    // before.
    buckets_[id] = b;
    indexedChanges_ = ChangeCount();
  }
  // This is the highest id seen plus one, not the number of buckets: a first entity with id 7
  // makes it 8, although one bucket exists.
  if (id >= bucketCount_) bucketCount_ = id + 1;
  b->SetNextElement(e);
  ExtendBy(e);
}

TSpaceEntity* TObjectRegister::FindEntity(std::int32_t id) const {
  if (id <= 0 || id >= bucketCount_) return nullptr;
  TObjectOwner* b = Bucket(id);
  // A bucket can be present but empty, for instance after FreeBucketObjects.
  if (!b || b->Count() == 0) return nullptr;
  // Further entities with the same id stay in the bucket, but the first one is the answer.
  return As<TSpaceEntity>(b->GetElement(0));
}

void TObjectRegister::FreeBucketObjects(std::int32_t id) {
  // Unlike FindEntity, an id out of range raises here. An id in range that has no bucket does
  // nothing.
  if (id < 0 || id >= bucketCount_) throw EListError("List index out of bounds (" + std::to_string(id) + ")");
  if (TObjectOwner* b = Bucket(id)) b->FreeAll();
}

std::string TObjectRegister::BlockName() const {
  TElement* block = FindOwnerByClass(TBlockRegister::staticClass());
  return block ? block->Name() : std::string();
}

// ---- TBlockRegister ----

const char* TBlockRegister::LetterOf(const TSpaceEntity& e) {
  // The first match decides, so an entity that passes several of these tests gets the earliest
  // letter. Changing the order could file it under another register, where lookups by the old
  // letter would miss it.
  if (e.is<TAreaElement>()) return "P";
  if (e.is<TPolyLineElement>()) return "L";
  if (e.is<TTextElement>()) return "T";
  if (e.is<TPointElement>()) return "B";
  return "X";
}

void TBlockRegister::AddObject(TSpaceEntity* e) {
  if (!e) return;
  GetObjectRegister(LetterOf(*e))->RegisterEntity(e);
  // RegisterEntity works on the letter's register, so the block has to extend itself separately.
  ExtendBy(e);
}

void TBlockRegister::AddSpaceEntity(TElement* e) {
  if (auto* s = As<TSpaceEntity>(e)) AddObject(s);
}

// Returns the register for the letter and creates it when there is none, so the result is not
// null. FindObject and FreeObjects come through here too, which means that even a search can add
// an empty register.
TObjectRegister* TBlockRegister::GetObjectRegister(std::string_view letter) {
  if (const auto* c = Children()) {
    for (TElement* e : *c) {
      auto* r = As<TObjectRegister>(e);
      if (r && SameTextAscii(r->Name(), letter)) return r;
    }
  }
  auto* r = new TObjectRegister();
  r->SetName(std::string(letter));
  SetNextElement(r);
  return r;
}

TSpaceEntity* TBlockRegister::FindObject(std::string_view letter, std::int32_t id) {
  return GetObjectRegister(letter)->FindEntity(id);
}

void TBlockRegister::FreeObjects(std::string_view letter, std::int32_t id) {
  GetObjectRegister(letter)->FreeBucketObjects(id);
}

// ---- TRegister ----

TBlockRegister* TRegister::FindBlock(std::string_view name) const {
  // An empty name finds nothing, not even a block that has no name.
  if (name.empty()) return nullptr;
  if (const auto* c = Children()) {
    for (TElement* e : *c) {
      auto* b = As<TBlockRegister>(e);
      if (b && SameTextAscii(b->Name(), name)) return b;
    }
  }
  return nullptr;
}

TBlockRegister* TRegister::FindOrCreateBlock(const std::string& name, std::string_view className) {
  if (TBlockRegister* b = FindBlock(name)) return b;
  // The holder owns the new element until its class is known: anything but a block register is
  // deleted on the early return, and release hands a proper one over to the tree.
  std::unique_ptr<TElement> made(CreateElementByClassName(className));
  auto* block = As<TBlockRegister>(made.get());
  if (!block) return nullptr;
  made.release();
  block->SetName(name);
  SetNextElement(block);
  return block;
}

// ---- TRegisterObjectSelector ----

void TRegisterObjectSelector::Execute() {
  TWorld* world = World();
  TObjectModel* model = world ? world->ObjectModel() : nullptr;
  // The cast relies on the search having been made for this very class.
  auto* reg = model ? static_cast<TRegister*>(model->FindElementByClass(TRegister::staticClass())) : nullptr;
  if (!reg) return;
  TBlockRegister* block = reg->FindBlock(BlockName);
  if (!block || ObjectType.empty()) return;
  // The first character alone selects the register, so "P" and "Point" both look under P. When
  // nothing is found the output becomes null, whereas the early returns above leave it as it was.
  SetOutput(block->FindObject(ObjectType.substr(0, 1), ObjectNo));
}

// ---- TSpaceEntityProps ----

TObjectOwner* TSpaceEntityProps::bucket() const {
  TSpaceEntity* e = SpaceEntity();
  return e ? static_cast<TObjectOwner*>(e->FindOwnerByClass(TObjectOwner::staticClass())) : nullptr;
}

TObjectRegister* TSpaceEntityProps::ObjectRegister() const {
  TObjectOwner* b = bucket();
  return b ? static_cast<TObjectRegister*>(b->FindOwnerByClass(TObjectRegister::staticClass())) : nullptr;
}

TBlockRegister* TSpaceEntityProps::BlockRegister() const {
  TObjectRegister* r = ObjectRegister();
  return r ? static_cast<TBlockRegister*>(r->FindOwnerByClass(TBlockRegister::staticClass())) : nullptr;
}

// Entities sharing an identifier share the properties object of the first one in their bucket.
// With a single entity that is this object itself; with three, each of them answers with the first
// entity's.
TElement* TSpaceEntityProps::MainProps() const {
  TObjectOwner* b = SpaceEntity() ? bucket() : nullptr;
  if (!b) return nullptr;
  // The method is const but hands out a changeable element, hence the cast.
  if (b->Count() == 1) return const_cast<TSpaceEntityProps*>(this);
  auto* first = b->Count() > 0 ? As<TSpaceEntity>(b->GetElement(0)) : nullptr;
  return first ? first->Properties() : nullptr;
}

std::int32_t TSpaceEntityProps::OrigNo() const {
  TObjectOwner* b = bucket();
  // The number comes from the bucket and not from the entity; -1 means that the entity is not
  // filed in a register.
  return b && ObjectRegister() ? b->BucketID : -1;
}

std::string TSpaceEntityProps::BlockName() const {
  TObjectRegister* r = ObjectRegister();
  return r ? r->BlockName() : std::string();
}

// Creates an object of the same runtime class and carries property values over as text. The caller
// owns the result.
TSpaceEntityProps* TSpaceEntityProps::Clone() const {
  Object* made = classInfo().create();
  auto* copy = As<TSpaceEntityProps>(made);
  if (!copy) {
    delete made;
    return nullptr;
  }
  // Copying starts behind LastIndex; the properties up to and including it keep the values they
  // were created with.
  const int from = IndexOfProp(this, "LastIndex") + 1;
  const int n = PropertyCountOf(this);
  for (int i = from; i < n; ++i) {
    const PropInfo* p = classInfo().property(i);
    // Object links are not copied, so the clone does not share them with the original.
    if (!p || !p->writable() || !p->readable() || p->kind == TypeKind::Class) continue;
    WritePropFromTextByIndex(copy, i, ReadPropAsTextByIndex(this, i));
  }
  return copy;
}

bool TSpaceEntityProps::HasProperty(std::string_view name) const {
  try {
    if (IndexOfProp(this, name) >= 0) return true;
    // The data is asked only for an entity filed in a register, and a failure while asking counts
    // as not having the property.
    return ObjectRegister() ? HasDataProperty(name) : false;
  } catch (...) {
    return false;
  }
}

std::string TSpaceEntityProps::ReadPropertyAsText(std::string_view name) const {
  try {
    std::string own = TOwnerEntity::ReadPropertyAsText(name);
    // The fallback goes by the text being empty, not by the property being unknown, so an empty
    // property of the object itself also yields the data's value.
    if (own.empty() && ObjectRegister() && HasData()) return ReadDataProperty(name);
    return own;
  } catch (...) {
    return std::string();
  }
}

void TSpaceEntityProps::WritePropertyAsText(std::string_view name, const std::string& text) {
  // Writing decides by whether the property exists: the object's own properties win, other names
  // go to the data, and without a register or data the value is dropped.
  if (IndexOfProp(this, name) < 0) {
    if (ObjectRegister() && HasData()) {
      try {
        WriteDataProperty(name, text);
      } catch (...) {
        // a value the data cannot take is dropped
      }
    }
    return;
  }
  TOwnerEntity::WritePropertyAsText(name, text);
}

// ---- TDynamicProperties ----

namespace {
// Children of other classes are skipped, and of several elements with the same name the first is
// used for both reading and writing.
TTypeElement* findTyped(const TEntity& e, std::string_view name) {
  if (const auto* c = e.Children()) {
    for (TElement* x : *c) {
      auto* t = As<TTypeElement>(x);
      if (t && SameTextAscii(t->Name(), name)) return t;
    }
  }
  return nullptr;
}
}  // namespace

// Counts child elements alone; properties defined on the class itself are not considered.
bool TDynamicProperties::HasProperty(std::string_view name) const { return findTyped(*this, name) != nullptr; }

std::string TDynamicProperties::ReadPropertyAsText(std::string_view name) const {
  TTypeElement* t = findTyped(*this, name);
  return t ? t->AsString() : std::string();
}

// An existing element receives the text and keeps its class. A string element is created just for
// a new name, so the first write settles the type.
void TDynamicProperties::WritePropertyAsText(std::string_view name, const std::string& text) {
  if (TTypeElement* t = findTyped(*this, name)) {
    t->SetAsString(text);
    return;
  }
  auto* s = new TStringElement();
  s->SetName(std::string(name));
  s->SetAsString(text);
  SetNextElement(s);
}

std::int32_t TDynamicProperties::ReadPropertyAsInteger(std::string_view name) const {
  TTypeElement* t = findTyped(*this, name);
  // A missing property reads as 0, like a stored 0; HasProperty tells the two apart.
  return t ? t->AsInteger() : 0;
}

void TDynamicProperties::WritePropertyAsInteger(std::string_view name, std::int32_t value) {
  // A name first written as text stays a string element and is handed the integer to convert.
  if (TTypeElement* t = findTyped(*this, name)) {
    t->SetAsInteger(value);
    return;
  }
  auto* i = new TIntegerElement();
  i->SetName(std::string(name));
  i->SetAsInteger(value);
  SetNextElement(i);
}

bool TDynamicProperties::ReadPropertyAsBoolean(std::string_view name) const {
  TTypeElement* t = findTyped(*this, name);
  // Missing and stored false look the same here as well.
  return t ? t->AsBoolean() : false;
}

void TDynamicProperties::WritePropertyAsBoolean(std::string_view name, bool value) {
  if (TTypeElement* t = findTyped(*this, name)) {
    t->SetAsBoolean(value);
    return;
  }
  auto* b = new TBooleanElement();
  b->SetName(std::string(name));
  b->SetAsBoolean(value);
  SetNextElement(b);
}

// TObjectRegister is not in this list; GetObjectRegister creates it directly and not by class
// name.
void RegisterRegisterClasses() {
  RegisterElementClass(TBlockRegister::staticClass());
  RegisterElementClass(TRegister::staticClass());
  RegisterElementClass(TRegisterObjectSelector::staticClass());
  RegisterElementClass(TDynamicProperties::staticClass());
}

}  // namespace lhp
