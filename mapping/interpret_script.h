#pragma once
// The interpretation script: which interpreter draws which element, per
// drawing pass. Each pass is a list of items: class nodes (the elements of a
// class and its descendants are drawn by the node's interpreter), refined by
// nodes of more specific classes below them, and instance items (one element,
// one interpreter). The tree follows class inheritance whatever the order the
// nodes come in.
//
// The script is built one command property at a time (a command script or a
// stored model sets them) and acts on a current item, ActualItem, which is the
// script itself when there is none. Every command reports through Error and
// never raises:
//   0 done   1 nothing found   2 no registered class of that name
//   3 no current item, or one of the wrong kind   4 no element given
//   5 the current item has no interpreter   8 pass out of range (pass 0 taken)
//
// Ownership: an item owns its interpreter (a child); a list owns its items;
// the script owns its pass lists. Elements are not owned. The current item is
// held weakly, so freeing it or its pass (fewer passes) leaves the script
// itself current instead of a dangling item.

#include <cstdint>
#include <string>

#include "framework/core/element.h"

namespace lhp {

class TDevice;
class TInterpret;
class TISClass;

class TISInstance : public TOwnerEntity {
  LHP_CLASS(TISInstance, TOwnerEntity)
 public:
  TElement* Element() const { return element_.get(); }
  void SetElement(TElement* e);

  // ---- virtual operations, in slot order ----
  virtual TInterpret* Interpret() const;
  // Frees the previous interpreter (unless it is the new one) and holds the new one as a child.
  virtual void SetInterpret(TInterpret* interpret);
  // The element is this item's element.
  virtual bool Matches(const TElement* e) const;
  // The class is exactly the class of this item's element.
  virtual bool MatchesClass(const ClassInfo* cls) const;
  virtual TInterpret* InterpretFor(const TElement* e) const;
  // Binds the interpreter to the device (Begin) and lets it go (End).
  virtual void Begin(TDevice* device);
  virtual void End();
  // "element(Class):Interp"; parts that cannot be read are left out.
  virtual void UpdateName();

  // An interpreter joining the children renames the item: a loaded item
  // learns its interpreter only after its element.
  void SetNextElement(TElement* e) override;

 protected:
  std::string interpretName() const;

 private:
  mutable WeakRef<TInterpret> interpret_;
  WeakRef<TElement> element_;
};

// The ordered items of one pass, or of a class node.
class TISInstances : public TOwnerEntity {
  LHP_CLASS(TISInstances, TOwnerEntity)
 public:
  // The item at i (a TISInstance); nil when out of range.
  TISInstance* Item(int i) const;
};

class TISClass : public TISInstance {
  LHP_CLASS(TISClass, TISInstance)
 public:
  const ClassInfo* ElementClass() const { return class_; }
  void SetElementClass(const ClassInfo* cls);
  // Empty without a class.
  std::string ElementClassName() const;
  // The class registered under the name; none when it is not registered.
  void SetElementClassName(const std::string& name);

  bool Matches(const TElement* e) const override;
  bool MatchesClass(const ClassInfo* cls) const override;
  // The deepest matching item's interpreter (see the header comment).
  TInterpret* InterpretFor(const TElement* e) const override;
  // Its own, then each item's; an item that fails is shown and the next follows.
  void Begin(TDevice* device) override;
  void End() override;
  // "(Class):Interp".
  void UpdateName() override;

  // ---- added, in slot order ----
  // The list, made on first use.
  virtual TISInstances* GetInstances();
  // Places an item under the deepest class node that matches its element,
  // else at the end of this node's list.
  virtual void SetNextInstance(TISInstance* item);
  // Places a class node by inheritance: nodes of its class or of descendants
  // move below it (an existing node of the same class included), it goes
  // below a node of an ancestor class, instance items of its class move below it.
  virtual void AddClass(TISClass* node);
  virtual void SetNextClass(TISInstance* node);

  TISClass* FindClassNode(const ClassInfo* cls);
  TISInstance* FindItemFor(const TElement* e);
  TISInstance* FindByInterpretName(const std::string& name);

 protected:
  TISInstances* instancesIfAny() const;
  void setInstances(TISInstances* list) { instances_ = list; }

 private:
  const ClassInfo* class_ = nullptr;
  mutable WeakRef<TISInstances> instances_;
};

class TInterpretScript : public TISClass {
  LHP_CLASS(TInterpretScript, TISClass)
 public:
  TInterpretScript();

  // Read-write; reading some commands sets it as well (an item-less read gives 3).
  std::int32_t Error() const { return error_; }
  void SetError(std::int32_t e) { error_ = e; }
  bool IsError() const { return error_ > 0; }
  // The current item; the script itself when there is none.
  TISInstance* ActualItem() const;
  std::int32_t Pass() const { return pass_; }
  void SetPass(std::int32_t pass);
  std::int32_t PassesCount() const { return Count(); }
  void SetPassesCount(std::int32_t n);

  void SetNewElement(TElement* e);
  void SetNewClassName(const std::string& name);
  void SetFindElement(TElement* e);
  void SetFindClassName(const std::string& name);
  void SetFindInterpretName(const std::string& name);
  TElement* ActualElement() const;
  void SetActualElement(TElement* e);
  std::string ActualClassName() const;
  void SetActualClassName(const std::string& name);
  TInterpret* ActualInterpret() const;
  void SetActualInterpret(TInterpret* interpret);
  std::string ActualInterpretName() const;
  void SetActualInterpretName(const std::string& name);
  void SetDeleteActualItem(bool);

  void UpdateName() override;
  // The current pass's list; with no pass yet, pass 0 is made first.
  TISInstances* GetInstances() override;
  // The pass list at i; nil when out of range.
  TISInstances* PassList(int i) const;

 private:
  bool scriptIsCurrent() const { return ActualItem() == this; }
  // Takes the item out of whichever list holds it now.
  static void takeOutOfOwners(TISInstance* item);

  mutable std::int32_t error_ = 0;
  WeakRef<TISInstance> actual_;
  std::int32_t pass_ = 0;
};

// Registers TISInstance, TISClass, TInterpretScript and TISInstances.
void RegisterInterpretScriptClasses();

}  // namespace lhp
