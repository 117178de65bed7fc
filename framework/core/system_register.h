#pragma once
// The system register: a child of the world holding the lists of images and
// cursors ("IMAGES", "CURSORS") and a tree of class models ("CLASS MODELS")
// that gives per class an alias, images, editor and interpreter names.

#include <cstdint>
#include <string>

#include "framework/core/models.h"

namespace lhp {

class TStringListElement;

class TRegisterPropertyModel : public TOwnerEntity {
  LHP_CLASS(TRegisterPropertyModel, TOwnerEntity)
 public:
  std::string Alias;
  std::int32_t ImageIndex = 0;
  std::string Editor;
};

class TRegisterClassModel : public TInheritanceModel {
  LHP_CLASS(TRegisterClassModel, TInheritanceModel)
 public:
  std::string Alias;
  std::int32_t ImageIndex = 0;
  std::int32_t ImageSelectedIndex = 0;
  std::string Editor;
  std::string Interpret;
  std::string SubClass;
  // "PROPERTY MODELS" and "SHELL", created on first read and then kept.
  TOwnerEntity* PropertyModels();
  TOwnerEntity* Shell();

 private:
  TOwnerEntity* keptChild(WeakRef<TOwnerEntity>& ref, const char* name);
  WeakRef<TOwnerEntity> propertyModels_;
  WeakRef<TOwnerEntity> shell_;
};

class TRegisterClassModels : public TInheritanceModelEntity {
  LHP_CLASS(TRegisterClassModels, TInheritanceModelEntity)
 public:
  const ClassInfo& ItemClass() const override { return TRegisterClassModel::staticClass(); }
  TRegisterClassModel* ActualClassModel() const { return As<TRegisterClassModel>(ActualItem()); }
};

class TSystemRegister : public TOwnerEntity {
  LHP_CLASS(TSystemRegister, TOwnerEntity)
 public:
  // Found among the children by name, or created and added, on first read; then kept.
  TStringListElement* Images();
  TStringListElement* Cursors();
  TRegisterClassModels* ClassModels();

 private:
  TStringListElement* list(WeakRef<TStringListElement>& ref, const char* name);
  WeakRef<TStringListElement> images_;
  WeakRef<TStringListElement> cursors_;
  WeakRef<TRegisterClassModels> classModels_;
};

// Registers TSystemRegister, TRegisterClassModels, TRegisterClassModel and TRegisterPropertyModel.
void RegisterSystemRegisterClasses();

}  // namespace lhp
