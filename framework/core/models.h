#pragma once
// Models: element trees that describe classes and configurations.
//
// Inheritance models form a tree that follows class inheritance, so that the
// most specific model for a class can be found (the system register keeps
// its class models so). Element and tool models are the persistent
// configuration of elements and tools: property values by name, sub-element
// models and sub-tool models. Models are built by setting their published
// properties; the write-only ones act as commands.

#include <cstdint>
#include <string>

#include "framework/core/element.h"

namespace lhp {

class TStringListElement;
class TModelItems;

// A model of one class (none: a root that accepts every class). Its
// sub-models live in its "ITEMS" child.
class TInheritanceModel : public TOwnerEntity {
  LHP_CLASS(TInheritanceModel, TOwnerEntity)
 public:
  std::string Name() const override;

  virtual TModelItems* Items();
  virtual bool NoItems() const;
  // Inserts a model into the tree below this model, by class inheritance.
  virtual void SetNextItem(TInheritanceModel* m);
  virtual void SetModelClass(const ClassInfo* cls);
  virtual void SetElementClassName(std::string name);
  virtual TInheritanceModel* FindModelFor(const ClassInfo* cls);
  virtual TInheritanceModel* FindModelForName(std::string_view name);
  virtual bool Accepts(const ClassInfo* cls) const;

  const ClassInfo* ModelClass() const { return class_; }
  std::string ElementClassName() const { return class_ ? class_->name() : std::string(); }
  TModelItems* ItemsIfAny() const;

 private:
  const ClassInfo* class_ = nullptr;
};

// The child that holds a model's sub-models; always named "ITEMS". It wraps
// the model it was added to.
class TModelItems : public TEnvelopeEntity {
  LHP_CLASS(TModelItems, TEnvelopeEntity)
 public:
  std::string Name() const override { return "ITEMS"; }
};

// The root of a model tree, with an actual item and an error code:
// 0 none, 1 registered class that no model accepts, 2 unregistered class
// name, 3 no actual item.
class TInheritanceModelEntity : public TInheritanceModel {
  LHP_CLASS(TInheritanceModelEntity, TInheritanceModel)
 public:
  std::int32_t Error = 0;

  TInheritanceModel* ActualItem() const { return actual_.get(); }
  virtual std::string ActualClassName() const;
  virtual bool IsError() const { return Error > 0; }
  virtual void SetNewClassName(std::string name);
  virtual void SetActualClassName(std::string name);
  virtual void SetFindClassName(std::string name);
  virtual void SetDeleteActualItem(bool);
  // The class of the models that this root creates.
  virtual const ClassInfo& ItemClass() const;

  std::string ItemClassName() const { return ItemClass().name(); }
  void SetItemClassName(std::string name);

 private:
  WeakRef<TInheritanceModel> actual_;
  const ClassInfo* itemClass_ = nullptr;
};

// A property value of an element model; its name is the property's name.
class TPropertyModel : public TOwnerElement {
  LHP_CLASS(TPropertyModel, TOwnerElement)
 public:
  std::string Alias;
  std::string Value;
};

class TElementModel : public TOwnerEntity {
  LHP_CLASS(TElementModel, TOwnerEntity)
 public:
  std::string ElementClassName;
  std::string Alias;
  std::string Comment;
  std::string AttachToPropertyName;
  std::int32_t ImageIndex = 0;

  // The "PROPERTIES", "ELEMENTS" and "IMAGES" children, found or created.
  TOwnerEntity* ModelProperties();
  TOwnerEntity* ModelElements();
  TStringListElement* Images();
  // True when that child is missing or empty; creates nothing.
  bool NoModelProperties() const;
  bool NoModelElements() const;
  bool NoImages() const;
  void SetNewPropertyName(std::string name);
  void SetNewElementName(std::string name);
  void SetNewImage(std::string text);
  TPropertyModel* LastPropertyModel() const;

 protected:
  TOwnerEntity* namedChild(const std::string& name);
  const TEntity* namedChildIfAny(const std::string& name) const;
};

class TToolModel : public TElementModel {
  LHP_CLASS(TToolModel, TElementModel)
 public:
  bool DynamicTool = false;
  TOwnerEntity* ModelTools();
  bool NoModelTools() const;
  void SetNewToolName(std::string name);
  TToolModel* LastToolModel() const;
};

// Registers TElementModel, TPropertyModel and TToolModel.
void RegisterModelClasses();

}  // namespace lhp
