// The system register: the image and cursor lists and the class models of a program's world.
#include "framework/core/system_register.h"

#include "framework/core/class_registry.h"
#include "framework/core/string_list_element.h"

namespace lhp {

LHP_DEFINE_CLASS(TRegisterPropertyModel, [](auto& b) {
  b.field("Alias", &TRegisterPropertyModel::Alias);
  b.field("ImageIndex", &TRegisterPropertyModel::ImageIndex);
  b.field("Editor", &TRegisterPropertyModel::Editor);
})

LHP_DEFINE_CLASS(TRegisterClassModel, [](auto& b) {
  b.field("Alias", &TRegisterClassModel::Alias);
  b.field("ImageIndex", &TRegisterClassModel::ImageIndex);
  b.field("ImageSelectedIndex", &TRegisterClassModel::ImageSelectedIndex);
  b.field("Editor", &TRegisterClassModel::Editor);
  b.field("Interpret", &TRegisterClassModel::Interpret);
  b.field("SubClass", &TRegisterClassModel::SubClass);
  // The getter may create the child on first use, hence the const_cast: reading this property can
  // change the model. The null setter makes it read-only. The word template is needed because the
  // type of b depends on the lambda's parameter.
  b.template computed<TOwnerEntity*>(
      "PropertyModels",
      [](const TRegisterClassModel& m) { return const_cast<TRegisterClassModel&>(m).PropertyModels(); },
      nullptr).neverStored();
  b.template computed<TOwnerEntity*>(
      "Shell", [](const TRegisterClassModel& m) { return const_cast<TRegisterClassModel&>(m).Shell(); },
      nullptr).neverStored();
})

LHP_DEFINE_CLASS(TRegisterClassModels, [](auto& b) {
  b.readOnly("ActualClassModel", &TRegisterClassModels::ActualClassModel).neverStored();
})

LHP_DEFINE_CLASS(TSystemRegister, [](auto& b) {
  // Reading Images, Cursors or ClassModels on a new register adds the child in question, so even a
  // pass that only reads properties can make the register grow.
  b.template computed<TStringListElement*>(
      "Images", [](const TSystemRegister& r) { return const_cast<TSystemRegister&>(r).Images(); },
      nullptr).neverStored();
  b.template computed<TStringListElement*>(
      "Cursors", [](const TSystemRegister& r) { return const_cast<TSystemRegister&>(r).Cursors(); },
      nullptr).neverStored();
  b.template computed<TRegisterClassModels*>(
      "ClassModels",
      [](const TSystemRegister& r) { return const_cast<TSystemRegister&>(r).ClassModels(); },
      nullptr).neverStored();
})

TOwnerEntity* TRegisterClassModel::keptChild(WeakRef<TOwnerEntity>& ref, const char* name) {
  // The remembered child is the quick way. The reference turns null when that child is deleted,
  // and then the search by name and, failing that, a new child take over.
  if (TOwnerEntity* e = ref.get()) return e;
  // Finds a child that was added by other means, so that no second one is made. A child with this
  // name but of another class does not count.
  auto* e = As<TOwnerEntity>(FindElementByName(name));
  if (!e) {
    e = new TOwnerEntity();
    // The name must be set, because it is how a later search finds this child again.
    e->SetName(name);
    SetNextElement(e);
  }
  ref = e;
  return e;
}

// The text is the search key for children that already exist; if it changed, one under the old
// name would be passed over and an empty one made beside it.
TOwnerEntity* TRegisterClassModel::PropertyModels() { return keptChild(propertyModels_, "PROPERTY MODELS"); }
TOwnerEntity* TRegisterClassModel::Shell() { return keptChild(shell_, "SHELL"); }

// Works like keptChild, but accepts and creates only string lists. The register owns the list as
// its child, and ref merely remembers it.
TStringListElement* TSystemRegister::list(WeakRef<TStringListElement>& ref, const char* name) {
  if (TStringListElement* e = ref.get()) return e;
  auto* e = As<TStringListElement>(FindElementByName(name));
  if (!e) {
    e = new TStringListElement();
    e->SetName(name);
    SetNextElement(e);
  }
  ref = e;
  return e;
}

TStringListElement* TSystemRegister::Images() { return list(images_, "IMAGES"); }
TStringListElement* TSystemRegister::Cursors() { return list(cursors_, "CURSORS"); }

// Follows the same steps as list, for a child of class TRegisterClassModels. The name appears
// twice, in the search and at creation, and the two must agree.
TRegisterClassModels* TSystemRegister::ClassModels() {
  if (TRegisterClassModels* e = classModels_.get()) return e;
  auto* e = As<TRegisterClassModels>(FindElementByName("CLASS MODELS"));
  if (!e) {
    e = new TRegisterClassModels();
    e->SetName("CLASS MODELS");
    SetNextElement(e);
  }
  classModels_ = e;
  return e;
}

void RegisterSystemRegisterClasses() {
  RegisterElementClass(TSystemRegister::staticClass());
  RegisterElementClass(TRegisterClassModels::staticClass());
  RegisterElementClass(TRegisterClassModel::staticClass());
  RegisterElementClass(TRegisterPropertyModel::staticClass());
}

}  // namespace lhp
