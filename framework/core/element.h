#pragma once
// Elements and entities: the base classes of every own object.
//
// An element has an ID (-1 until a stream saver numbers it; whole-tree walks
// also write their visit marker into it), a name (an element without a
// stored name answers its class name) and, in the owner-keeping classes, the
// list of entities that own it. An entity holds an ordered list of children.
// One element may be the child of several entities; freeing an entity frees
// only the children that nobody else still owns.
//
// Ownership rules kept here:
//  1. An element in an entity's child list is recorded by that entity: the
//     owner classes list the entity as an owner, every other class counts it
//     as a hidden holder. A TQuickEntity records nothing.
//  2. An element is freed by an entity only when that entity is its last
//     holder (CanBeFreed); otherwise it just forgets the entity.
//  3. An owner-keeping element that dies leaves all its owners first, so no
//     child list ever keeps a dead element.
//  4. No entity holds itself, directly or through its children: SetNextElement,
//     Insert and PutElement refuse it with EListError.
//
// Limits of the model: an element without an owner list knows only how many
// entities hold it, not which, so only its last holder frees it and nobody
// can take it out of the others' lists. ~TEntity frees the children as
// TEntity's own FreeAll would, with its own CanBeFreed and AllowFreeOf: overrides in derived
// classes do not run from it, as the derived part is gone by then. FreeAll
// lets pending user-interface events run once for more than 200 children, so
// an event handler may see an entity half emptied.
//
// An entity's child list is held in place and made with its first child,
// which allocates its first entries: a leaf allocates nothing for it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/assert.h"
#include "framework/core/reflection.h"

namespace lhp {

class TEntity;
class TOwnerEntity;
class TGremoMessage;
class TStringList;
class ComponentWriter;
class ComponentReader;

class TElement : public Object {
 public:
  static const ClassInfo& staticClass() {
    if (const ClassInfo* built = builtClass_.load(std::memory_order_acquire)) return *built;
    return buildClass();
  }
  const ClassInfo& classInfo() const override { return staticClass(); }

  TElement() = default;
  ~TElement() override = default;

  // ---- published and virtual operations, in the order of the class's table ----
  std::int32_t ID() const { return id_; }
  void SetID(std::int32_t id) { id_ = id; }

  virtual std::int32_t Size() const;
  std::int32_t WholeSize();
  virtual std::int32_t CalcWholeSize();
  virtual std::string Name() const;
  virtual void SetName(const std::string& name);
  // Name() without a copy where the class keeps it in place (the view lasts
  // until the name changes); otherwise Name() copied into scratch. Searches
  // by name over many children read it.
  virtual std::string_view nameView(std::string& scratch) const;
  virtual TEntity* GetOwner(int index) const;
  virtual void InsertOwner(int index, TEntity* owner);
  virtual std::int32_t OwnersCount() const;
  virtual bool IsNameStored() const;
  virtual bool IsEmpty() const;
  // A copy of the element for wrapping: same class, ID 0, name "Obálka: " + name.
  virtual TElement* CreateEnvelope() const;
  virtual void HandleMessage(TGremoMessage*& message, bool& handled);
  // Offers the message to each owner in turn until one handles it. The flag
  // is true afterwards in every case: the owners consumed the message.
  virtual void PassToOwners(TGremoMessage* message, bool& handled);
  // Framework messages with this element as sender (messages.h); their data
  // stays with its owner (KillData false).
  void SendTo(std::int32_t code, TElement* receiver, TElement* data);
  void PostTo(std::int32_t code, TElement* receiver, TElement* data);
  // One message per owner, in owner order, with that owner as receiver.
  void SendToOwners(std::int32_t code, TElement* data);
  void PostToOwners(std::int32_t code, TElement* data);
  void PostTextMessage(std::int32_t code, const std::string& text, TElement* receiver);
  virtual void NotifySubtree();
  virtual void AddOwner(TEntity* owner);
  virtual void RemoveOwner(TEntity* owner);
  virtual bool HasOwner(const TEntity* owner) const;
  virtual bool IsFree() const;
  virtual TElement* FindOwnerByClass(const ClassInfo& cls) const;
  virtual TElement* FindOwnerByName(std::string_view name) const;
  virtual TElement* FindSelfOrOwnerOfClass(const ClassInfo& cls);
  virtual bool CanBeFreed() const;
  void ResetVisit();
  virtual void MarkVisited();
  // The element's own record in a component stream (framework/component_stream.h):
  // the class name and the element's number, then what the class adds.
  virtual void WriteData(ComponentWriter& writer) const;
  // Reads the record after the class name (the reader made the element from it).
  virtual void ReadData(ComponentReader& reader);

  // ---- property access by name and path expressions ----
  virtual std::string GetValueByPath(std::string_view path);
  // The caller owns the list.
  virtual std::vector<std::string> GetListByPath(std::string_view path);
  virtual Object* FindElementByPath(std::string_view path);
  virtual bool HasProperty(std::string_view name) const;
  virtual std::string ReadPropertyAsText(std::string_view name) const;
  virtual void WritePropertyAsText(std::string_view name, const std::string& text);
  virtual std::int32_t ReadPropertyAsInteger(std::string_view name) const;
  virtual void WritePropertyAsInteger(std::string_view name, std::int32_t value);
  virtual bool ReadPropertyAsBoolean(std::string_view name) const;
  virtual void WritePropertyAsBoolean(std::string_view name, bool value);

  // For an entity freeing its children: when holder is the element's only
  // owner, the element forgets it and answers true, and the caller frees
  // it; otherwise nothing changes and the answer is false (the caller then
  // asks CanBeFreed as usual).
  virtual bool leaveSoleHolder(const TEntity* holder);

  // ---- holder bookkeeping for classes without an owner list ----
  int HolderCount() const { return holders_; }
  void AddHolder() { ++holders_; }
  void RemoveHolder() {
    if (holders_ > 0) --holders_;
  }

  // ---- visit generation of whole-tree walks ----
  bool VisitedInCurrentWalk() const;
  void MarkVisitedInCurrentWalk();
  // For walks that leave the IDs alone: marks the element as reached in the
  // current walk and answers whether it was not yet.
  bool ReachInCurrentWalk();

 protected:
  // Sets the ID to 0 on a fresh copy made for an envelope.
  static TElement* NewBlankOfSameClass(const TElement& e);

 private:
  static const ClassInfo& buildClass();
  static inline std::atomic<const ClassInfo*> builtClass_{nullptr};

  std::int32_t id_ = -1;
  std::int32_t holders_ = 0;   // entities holding an element of a class without owner list
  std::uint64_t visit_ = 0;    // generation of the last walk that reached the element
};

// The current visit marker (-31999..-2) and the walk generation behind it.
std::int32_t NewVisitMarker();
std::int32_t CurrentVisitMarker();
std::uint64_t CurrentVisitGeneration();

// The stored name of the named classes; empty means none stored.
class NameStore {
 public:
  const std::string& get() const { return name_; }
  void set(const std::string& n) { name_ = n; }
  // The name to write in place.
  std::string& text() { return name_; }
  bool stored() const { return !name_.empty(); }

 private:
  std::string name_;
};

// The owner list of the owner-keeping classes. Most elements have one owner,
// which is held in place; a second one moves both into a list on the heap.
class OwnerList {
 public:
  int count() const { return many_ ? static_cast<int>(many_->size()) : (one_ ? 1 : 0); }
  // i within 0..count()-1 (checked by the caller; GetOwner checks for scripts).
  TEntity* at(int i) const {
    LHP_ASSERT(i >= 0 && i < count(), "owner-list index out of range");
    return many_ ? (*many_)[static_cast<std::size_t>(i)] : one_;
  }
  void add(TEntity* e) {
    if (!many_ && !one_ && e) {
      one_ = e;
      return;
    }
    addToList(e);
  }
  void insert(int i, TEntity* e);
  void remove(TEntity* e);
  bool has(const TEntity* e) const { return many_ ? hasInList(e) : (one_ && one_ == e); }
  // Removes e when it is the only owner; answers whether it was.
  bool removeSole(const TEntity* e) {
    if (!many_) {
      if (!one_ || one_ != e) return false;
      one_ = nullptr;
      return true;
    }
    if (many_->size() != 1 || (*many_)[0] != e) return false;
    many_->clear();
    return true;
  }
  bool empty() const { return count() == 0; }
  void release() {
    one_ = nullptr;
    many_.reset();
  }

 private:
  // Moves the owner held in place into the list.
  std::vector<TEntity*>& list();
  void addToList(TEntity* e);
  bool hasInList(const TEntity* e) const;

  TEntity* one_ = nullptr;                        // the owner while there is one and no list
  std::unique_ptr<std::vector<TEntity*>> many_;   // all owners once there were two
};

// The stored name of TNameElement and TNameEntity: an element with a stored
// name answers it, one without answers its class name; the name adds its
// length in cp1250 plus one to Size and travels after the base's stream record.
template <class Base>
class WithStoredName : public Base {
 public:
  std::int32_t Size() const override;
  std::string Name() const override;
  void SetName(const std::string& name) override;
  bool IsNameStored() const override;
  void WriteData(ComponentWriter& writer) const override;
  void ReadData(ComponentReader& reader) override;

 protected:
  // What Name() here answers, in place: for a class whose Name is final.
  std::string_view keptName() const {
    return name_.stored() ? std::string_view(name_.get()) : std::string_view(this->ClassName());
  }
  // The stored name, written in place: what SetName keeps, for a class
  // whose SetName is final.
  std::string& keptNameText() { return name_.text(); }

 private:
  NameStore name_;
};

// The owner list of TOwnerElement and TOwnerEntity. The owner operations
// are final and in place: the tree's own walks call them on elements whose
// class they know, once per element and row.
template <class Base>
class WithOwnerList : public Base {
 public:
  TEntity* GetOwner(int index) const override;
  void InsertOwner(int index, TEntity* owner) final { owners_.insert(index, owner); }
  std::int32_t OwnersCount() const final { return owners_.count(); }
  void AddOwner(TEntity* owner) final { owners_.add(owner); }
  void RemoveOwner(TEntity* owner) final { owners_.remove(owner); }
  bool HasOwner(const TEntity* owner) const final { return owners_.has(owner); }
  bool IsFree() const final { return owners_.empty(); }
  // One owner and no hidden holds: what CanBeFreed and the holder's
  // forgetting would find, in one step.
  bool leaveSoleHolder(const TEntity* holder) final {
    return this->HolderCount() == 0 && owners_.removeSole(holder);
  }

 protected:
  OwnerList owners_;
};

class TNameElement : public WithStoredName<TElement> {
  LHP_CLASS(TNameElement, TElement)
};

class TOwnerElement : public WithOwnerList<TNameElement> {
  LHP_CLASS(TOwnerElement, TNameElement)
 public:
  ~TOwnerElement() override;
  TElement* FindOwnerByClass(const ClassInfo& cls) const override;
  TElement* FindOwnerByName(std::string_view name) const override;
};

// Binds its name to a target element inside a TAliases entity. The target is
// not owned; it reads as nil once the target is gone.
class TAliasElement : public TOwnerElement {
  LHP_CLASS(TAliasElement, TOwnerElement)
 public:
  TElement* Target() const { return target_.get(); }
  void SetTarget(TElement* e) { target_ = e; }

 private:
  WeakRef<TElement> target_;
};

class TEntity : public TElement {
  LHP_CLASS(TEntity, TElement)
 public:
  // In place: every entity of a tree passes here as it is freed.
  ~TEntity() override {
    // A leaf has nothing to free (most elements of a tree are leaves), and a
    // list never made no room to give back.
    if (!children_) return;
    if (!children_->empty()) freeChildrenOfDying();
    children_.reset();
  }

  std::int32_t CalcWholeSize() override;
  bool IsEmpty() const override;
  TElement* CreateEnvelope() const override;
  void HandleMessage(TGremoMessage*& message, bool& handled) override;
  void NotifySubtree() override;
  void MarkVisited() override;
  void WriteData(ComponentWriter& writer) const override;
  void ReadData(ComponentReader& reader) override;

  // ---- the entity's own operations, in table order ----
  // Virtual: entities over tables count rows they do not hold.
  virtual std::int32_t Count() const;
  std::int32_t LastIndex() const { return Count() - 1; }
  // The child at i; EListError outside 0..Count-1; nil for an entity without children yet.
  virtual TElement* GetElement(int index) const;
  virtual void PutElement(int index, TElement* e);
  virtual int IndexOf(const TElement* e) const;
  virtual void FreeAll();
  virtual TElement* NewElement(std::string_view className, const std::string& name);
  // Adding and inserting raise EListError, and change nothing, when e is the
  // entity itself or an entity that holds it (rule 4).
  virtual void SetNextElement(TElement* e);
  virtual void Insert(int index, TElement* e);
  virtual void SetElementToRemove(TElement* e);
  virtual void FreeElement(TElement* e);
  virtual TElement* FindElementByClass(const ClassInfo& cls) const;
  virtual TElement* FindElementByName(std::string_view name) const;
  virtual bool AllowFreeOf(const TElement* e) const;

  // ---- non-virtual helpers ----
  void SetElementToFree(TElement* e) { FreeElement(e); }
  void SetAddAllFrom(TElement* e);
  // Makes room for n children in all in a child list that exists, for a
  // reader that knows how many follow; changes nothing else.
  void ReserveChildren(std::size_t n);
  std::int32_t WholeCount();
  // Empties the child list without freeing or telling the children.
  void Clear();
  int CountOfClass(const ClassInfo& cls) const;
  TElement* FindOrCreateByName(const ClassInfo& cls, const std::string& name);
  // For entities that also keep a child in a field of their own: frees the
  // old one, stores and adds the new one. Nothing happens when they are the same.
  template <class T>
  void ReplaceElement(T*& field, T* e) {
    if (field == e) return;
    if (field) {
      T* old = field;
      field = nullptr;
      FreeElement(old);
    }
    SetNextElement(e);  // first: a refused element is not kept in the field either
    field = e;
  }
  TElement* FindByAliasOrName(std::string_view name) const;
  void SetAlias(const std::string& name, TElement* e);

  // Read access to the child list for walkers (null until the first child comes).
  const std::vector<TElement*>* Children() const { return children_.get(); }
  // Grows with every change of the child list, so that a walker holding a
  // copy of the list can tell cheaply whether the copy is still current.
  std::uint32_t ChangeCount() const { return changes_; }

 protected:
  std::vector<TElement*>& ensureChildren() const;
  // Whether the child list exists for the list operations, which tell an
  // entity never listed from an empty one; it is allocated with its first child.
  bool hasList() const { return listed_ || children_; }
  // Adds an element the caller has just made through its class, at the
  // end: what SetNextElement does. Nobody holds it yet and it holds only
  // what it made itself, so it cannot hold this entity (rule 4 needs no search).
  void appendMadeNow(TElement* e) {
    ensureChildren();
    recordHolder(e);
    children_->push_back(e);
    ++changes_;
  }
  // appendMadeNow for an element that keeps its owners: it lists this
  // entity as its owner, as recordHolder would find.
  void appendOwnerKeepingMadeNow(TOwnerEntity* e);
  // Records the entity with a child (owner list or hidden holder count).
  void recordHolder(TElement* e);
  void forgetHolder(TElement* e);
  // Inserts without recording (for TQuickEntity).
  void insertRaw(int index, TElement* e);
  void appendRaw(TElement* e);
  std::int32_t wholeCountMarked();
  // Raises EListError when holding e would make the entity hold itself.
  void refuseSelfHolding(const TElement* e) const;
  // Runs before any child leaves the list (taken out, freed, replaced or
  // cleared), before the memory of any leaving child is freed: an entity
  // that keeps a plain pointer to a child it knows is listed turns it into
  // a weak link here. Adding never makes a listed child leave.
  virtual void beforeChildLeaves() {}

 private:
  // The child list, held in place; it reads as absent until made (hasList
  // tells a list that was never made from an emptied one).
  class ChildList {
   public:
    explicit operator bool() const { return made_; }
    std::vector<TElement*>* get() const { return made_ ? &list_ : nullptr; }
    std::vector<TElement*>* operator->() const { return &list_; }
    std::vector<TElement*>& operator*() const { return list_; }
    // Made with the room a dead entity's list gave back (child_lists in
    // element.cpp), else with room for three.
    void make();
    // Gives the list's room back for the next list made.
    void reset();

   private:
    mutable std::vector<TElement*> list_;
    bool made_ = false;
  };

  bool wouldHoldItself(const TElement* e) const;
  // What FreeAll does for ~TEntity, with a made, non-empty child list.
  void freeChildrenOfDying();
  // The loop of both: `Dying` leaves out the hooks a dying entity's derived
  // parts no longer answer.
  template <bool Dying>
  void freeChildren();
  bool takeOut(TElement* e);  // removes the first occurrence; answers whether found
  mutable ChildList children_;
  std::uint32_t changes_ = 0;
  mutable bool listed_ = false;  // see hasList
};

// Holds the TAliasElement children of an entity.
class TAliases : public TEntity {
  LHP_CLASS(TAliases, TEntity)
};

// Adds and inserts children without recording itself as their owner. Its
// users empty it with Clear() before destroying it when its children belong
// elsewhere. It refuses only itself as a child: as it records nothing, the
// entities it holds cannot see it above them.
class TQuickEntity : public TEntity {
  LHP_CLASS(TQuickEntity, TEntity)
 public:
  void SetNextElement(TElement* e) override;
  void Insert(int index, TElement* e) override;
};

// Wraps another element (not owned): adding the envelope as a child of X makes it wrap X.
class TEnvelopeEntity : public TEntity {
  LHP_CLASS(TEnvelopeEntity, TEntity)
 public:
  TElement* Wrapped() const { return wrapped_.get(); }
  void HandleMessage(TGremoMessage*& message, bool& handled) override;
  void AddOwner(TEntity* owner) override;
  TElement* FindOwnerByClass(const ClassInfo& cls) const override;
  TElement* FindSelfOrOwnerOfClass(const ClassInfo& cls) override;

 private:
  WeakRef<TElement> wrapped_;
};

class TNameEntity : public WithStoredName<TEntity> {
  LHP_CLASS(TNameEntity, TEntity)
};

class TOwnerEntity : public WithOwnerList<TNameEntity> {
  LHP_CLASS(TOwnerEntity, TNameEntity)
 public:
  ~TOwnerEntity() override {
    // First leave every owner; the children are freed afterwards by the
    // entity's own destruction. One freed by its last owner meets none here.
    if (!owners_.empty()) leaveOwnersOnDeath();
  }
  TEntity* GetOwner(int index) const override;
  TElement* FindOwnerByClass(const ClassInfo& cls) const override;
  TElement* FindOwnerByName(std::string_view name) const override;

 private:
  void leaveOwnersOnDeath();
};

inline void TEntity::appendOwnerKeepingMadeNow(TOwnerEntity* e) {
  ensureChildren();
  e->AddOwner(this);
  children_->push_back(e);
  ++changes_;
}

extern template class WithStoredName<TElement>;
extern template class WithStoredName<TEntity>;
extern template class WithOwnerList<TNameElement>;
extern template class WithOwnerList<TNameEntity>;

// Creation by registered class name: the name, else "T" + the name. Shows
// "Neregistrovaný element: T<name>" and answers nil when neither is registered.
TElement* CreateElementByClassName(std::string_view className);

// Registers the classes of this unit in their documented order.
void RegisterElementClasses();

}  // namespace lhp
