#pragma once
// The grouper files its Input element under group entities named by the
// values of chosen properties, creating the groups on demand.
//
// Criterion is a TPropertyList (one level) or an entity whose property-list
// children are the levels, in order. The key of a level is the list's
// Catenation over the Input ("___" when empty); the group is the child of
// that name (case ignored) of the level above, created of class OwnerClass
// (TNameEntity unless set) or of the level's own OwnerClassName. A level
// with a SocketClassName files into a child named SocketName of the group.
// NextAssigment lines "name=value" copy the Input's property `value` into
// the group's property `name`. Rectangle-entity groups grow by what they get.
//
// When Output is nil, Execute makes a new TOwnerEntity for it: the caller
// owns Output and frees it.

#include <string>

#include "framework/core/string_list_element.h"
#include "framework/tools/tools.h"

namespace lhp {

class TPropsAndClass : public TPropertyList {
  LHP_CLASS(TPropsAndClass, TPropertyList)
 public:
  std::string OwnerClassName;
  std::string SocketName;
  std::string SocketClassName;
};

class TGroupper : public TTool {
  LHP_CLASS(TGroupper, TTool)
 public:
  bool DoItEmpty = false;

  TEntity* Criterion() const { return criterion_.get(); }
  void SetCriterion(TEntity* c);
  std::string OwnerClass() const { return ownerClass_ ? ownerClass_->name() : std::string(); }
  void SetOwnerClass(std::string name);
  void SetNextAssigment(std::string line);

  void Execute() override;
  // The group of one level below parent; nil when parent is no entity.
  TElement* FindOrCreateGroup(TElement* parent, TPropertyList* list);
  // Grows a rectangle entity and its rectangle-entity owners by the Input.
  void ExtendGroups(TElement* e);

 private:
  void extendGroups(TElement* e, int depth);
  WeakRef<TEntity> criterion_;
  const ClassInfo* ownerClass_ = nullptr;
  WeakRef<TStringListElement> assignments_;
};

}  // namespace lhp
