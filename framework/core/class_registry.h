#pragma once
// The class registry: every class that is to be creatable by name registers
// itself at start-up (explicit calls, in a fixed order, so that the class IDs
// are the same in every run). The registry describes each class with its
// published properties; the stream saver and loader keep further class
// tables of their own, one per file.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "framework/core/element.h"

namespace lhp {

// One published property of a described class.
class TGremoClassProperty : public TNameElement {
  LHP_CLASS(TGremoClassProperty, TNameElement)
 public:
  const PropInfo* Info() const { return info_; }
  void SetInfo(const PropInfo* info) { info_ = info; }
  // The kind read from a file for a property the class no longer has.
  void SetStoredKind(TypeKind k) { storedKind_ = k; }
  // The stored kind of a lost property, else the kind of the property information.
  TypeKind GetTypeKind() const;

  std::int32_t PropIndex = 0;
  bool LostProperty = false;

 private:
  const PropInfo* info_ = nullptr;
  TypeKind storedKind_ = TypeKind::Unknown;
};

// A value of one property moved between objects (by kind family).
using PropValue = std::variant<std::monostate, std::int64_t, double, std::string, Object*, MethodRef>;

// The description of one class: its name, its ID (the registration number)
// and its property table.
class TGremoClass : public TOwnerEntity {
  LHP_CLASS(TGremoClass, TOwnerEntity)
 public:
  const ClassInfo* ClassRef() const { return classRef_; }
  void SetClassRef(const ClassInfo* cls);
  std::int32_t PropCount() const { return propCount_; }
  std::string ElementClassName() const { return classRef_ ? classRef_->name() : std::string(); }
  std::string AncestorClassName() const;
  // The registration number (also written into the ID, where walks may overwrite it).
  std::int32_t ClassID() const { return classId_; }
  void SetClassID(std::int32_t id) {
    classId_ = id;
    SetID(id);
  }

  virtual bool IsStored(int i) const;
  virtual void AddPropertyChildren();
  virtual int IndexOfProperty(std::string_view name) const;

  std::string PropertyName(int i) const;
  TypeKind PropertyKind(int i) const;
  const PropInfo* PropInfoAt(int i) const;
  bool IsReadOnlyProp(int i) const;
  const ClassInfo* PropertyClass(int i) const;

 private:
  const ClassInfo* classRef_ = nullptr;
  std::int32_t propCount_ = 0;
  std::int32_t classId_ = -1;
};

// A class description bound to one object.
class TGremoInstance : public TGremoClass {
  LHP_CLASS(TGremoInstance, TGremoClass)
 public:
  void Bind(Object* o);
  Object* Bound() const { return bound_.get(); }
  bool IsStored(int i) const override;
  void GetPropValue(int i, PropValue& value) const;
  void SetPropValue(int i, const PropValue& value);
  // A new object of the bound object's class with every stored, readable and
  // writable property copied; nil when nothing is bound. References are copied
  // as references. The caller owns the copy.
  Object* CreateCopy() const;

 private:
  WeakRef<Object> bound_;
};

// A list of class descriptions kept sorted by name (case ignored).
class TGremoClasses : public TOwnerEntity {
  LHP_CLASS(TGremoClasses, TOwnerEntity)
 public:
  virtual void AddClass(TGremoClass* description);
  virtual TGremoClass* AddClassRef(const ClassInfo& cls);
  virtual TGremoClass* FindClass(std::string_view name);
  virtual const ClassInfo* FindClassRef(std::string_view name);
  virtual const ClassInfo& FindClassRefOrRaise(std::string_view name);

  bool SortByName() const { return false; }
  void SetSortByName(bool) {}
  TGremoClass* LastFound() const { return lastFound_.get(); }

  bool ShowProperties = false;

  // The index where name is found (-1 when absent) and where it would be inserted
  // (-1 meaning: append).
  struct Place {
    int found = -1;
    int insertAt = -1;
  };
  Place FindSorted(std::string_view name) const;

 private:
  void insertSorted(TGremoClass* c);
  // Descriptions by their name folded to capitals: finding a class by name is
  // a hash look-up (the loaders do one per element), the sorted child list
  // stays what the registry shows. An entry is trusted only while it is still
  // a child of this list under that name.
  std::unordered_map<std::string, WeakRef<TGremoClass>> byName_;
  WeakRef<TGremoClass> lastFound_;
  std::int32_t nextClassId_ = 0;
};

// The process-wide registry, created by the first registration.
TGremoClasses& ClassRegistry();
bool ClassRegistryExists();

void RegisterElementClass(const ClassInfo& cls);
const ClassInfo* FindElementClass(std::string_view name);
// Raises EClassNotFound "Gremo nenašel třídu <name>" for an unregistered name.
const ClassInfo& GetElementClass(std::string_view name);
// A new element of the same class with every stored property copied; ID -1,
// no owners, no children. The caller owns it.
TElement* CopyElement(const TElement& e);
bool NameEqualsText(const TElement& e, std::string_view text);

// Registers the registry's own classes (first of all).
void RegisterClassRegistryClasses();
// Registers every framework class in the documented order.
void RegisterFrameworkClasses();

}  // namespace lhp
