// Tests of the models.
#include "framework/core/models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "framework/core/class_registry.h"
#include "framework/core/string_list_element.h"
#include "framework/core/system_register.h"
#include "framework/tools/world.h"

namespace lhp {
namespace {

// Drives the model trees through their property setters: class names go in as text, and the tests
// look at the resulting nesting, the actual item, the error code and the children that accessors
// create on demand. Names resolve only for registered classes, so SetUp registers the framework's
// before each test. Nesting is compared as text made by shape(), and weak references show which
// models a command destroyed. Within a test, later steps build on the actual item and error left
// by earlier ones, so their order matters.
class Models : public ::testing::Test {
 protected:
  void SetUp() override { RegisterFrameworkClasses(); }
};

// "TElement(TEntity(TOwnerEntity))" style text of a model tree.
std::string shape(TInheritanceModel& m) {
  std::string s = m.ModelClass() ? m.ElementClassName() : std::string("root");
  // A model with nothing below it ends here, so a leaf reads as its bare class name without
  // parentheses.
  if (m.NoItems()) return s;
  s += "(";
  bool first = true;
  for (TElement* e : *m.Items()->Children()) {
    if (!first) s += ",";
    first = false;
    s += shape(*As<TInheritanceModel>(e));
  }
  return s + ")";
}

TEST_F(Models, InsertionFollowsInheritanceInEveryOrder) {
  std::array<std::string, 3> names = {"TElement", "TEntity", "TOwnerEntity"};
  // next_permutation stops when it wraps round to the sorted order, so only a sorted start makes
  // the loop visit all 3! = 6 orders.
  std::sort(names.begin(), names.end());
  do {
    TInheritanceModelEntity root;
    for (const auto& n : names) root.SetNewClassName(n);
    EXPECT_EQ(shape(root), "root(TElement(TEntity(TOwnerEntity)))")
        << names[0] << " " << names[1] << " " << names[2];
  } while (std::next_permutation(names.begin(), names.end()));
}

TEST_F(Models, FindClassName) {
  TInheritanceModelEntity root;
  for (const char* n : {"TElement", "TOwnerEntity", "TEntity"}) root.SetNewClassName(n);
  // No model is for this class itself. The answer is the most specific model that accepts it, here
  // TEntity and not the deeper TOwnerEntity.
  root.SetFindClassName("TNameEntity");
  ASSERT_NE(root.ActualItem(), nullptr);
  EXPECT_EQ(root.ActualClassName(), "TEntity");
  root.SetFindClassName("TWorld");
  EXPECT_EQ(root.ActualClassName(), "TEntity");
  EXPECT_EQ(root.Error, 0);
  root.SetFindClassName("TNic");
  EXPECT_EQ(root.Error, 2);
  EXPECT_TRUE(root.IsError());
  // Reading the name has an effect: without an actual item it answers "NIL" and turns error 2 into
  // 3, so error 2 is checked first.
  EXPECT_EQ(root.ActualClassName(), "NIL");
  EXPECT_EQ(root.Error, 3);

  TInheritanceModelEntity only;
  only.SetNewClassName("TEntity");
  // The classless root accepts every class but does not count as a find: TElement is registered,
  // only the TEntity model is there, and the result is error 1.
  only.SetFindClassName("TElement");
  EXPECT_EQ(only.Error, 1);
  EXPECT_EQ(only.ActualItem(), nullptr);
}

TEST_F(Models, ActualClassNameReplacesTheActualModel) {
  TInheritanceModelEntity root;
  for (const char* n : {"TElement", "TEntity", "TOwnerEntity"}) root.SetNewClassName(n);
  root.SetFindClassName("TEntity");
  // Weak references, because the next command destroys both models and plain pointers could not be
  // tested afterwards.
  WeakRef<TInheritanceModel> entityModel(root.ActualItem());
  WeakRef<TInheritanceModel> ownerModel(root.FindModelForName("TOwnerEntity"));
  ASSERT_TRUE(ownerModel.get());
  root.SetActualClassName("TOwnerEntity");
  EXPECT_FALSE(entityModel.get());
  EXPECT_FALSE(ownerModel.get());  // went with the TEntity model
  EXPECT_EQ(root.ActualClassName(), "TOwnerEntity");
  EXPECT_EQ(shape(root), "root(TElement(TOwnerEntity))");
  root.SetDeleteActualItem(true);
  EXPECT_EQ(root.Error, 3);
  EXPECT_EQ(shape(root), "root(TElement)");
}

TEST_F(Models, ItemClassNameFallsBack) {
  TInheritanceModelEntity root;
  EXPECT_EQ(root.ItemClassName(), "TInheritanceModel");
  root.SetItemClassName("TRegisterClassModel");
  EXPECT_EQ(root.ItemClassName(), "TRegisterClassModel");
  // A registered class that is no inheritance model: the root goes back to the default and does
  // not keep the class set before.
  root.SetItemClassName("TEntity");
  EXPECT_EQ(root.ItemClassName(), "TInheritanceModel");
}

TEST_F(Models, ElementAndToolModelChildren) {
  TToolModel m;
  EXPECT_TRUE(m.NoModelElements());
  // Asking whether the child is empty must not create it; the first ModelElements() call does, and
  // the second finds the same one.
  EXPECT_EQ(m.Count(), 0);
  TOwnerEntity* elements = m.ModelElements();
  EXPECT_EQ(elements->Name(), "ELEMENTS");
  EXPECT_EQ(m.ModelElements(), elements);
  EXPECT_EQ(m.Count(), 1);
  m.SetNewToolName("A");
  // A repeated name adds a second sub-tool, so the last one is at index 1.
  m.SetNewToolName("A");
  EXPECT_EQ(m.ModelTools()->Count(), 2);
  EXPECT_EQ(m.LastToolModel(), m.ModelTools()->GetElement(1));
  EXPECT_EQ(m.LastToolModel()->Name(), "A");
  EXPECT_EQ(m.LastPropertyModel(), nullptr);
  m.SetNewPropertyName("Error");
  EXPECT_EQ(m.LastPropertyModel()->Name(), "Error");
  EXPECT_TRUE(m.NoImages());
  m.SetNewImage("strom.bmp");
  EXPECT_FALSE(m.NoImages());
  EXPECT_EQ(m.Images()->GetValue(0), "strom.bmp");
}

TEST_F(Models, SystemRegister) {
  TSystemRegister reg;
  TRegisterClassModels* models = reg.ClassModels();
  EXPECT_EQ(reg.ClassModels(), models);
  EXPECT_EQ(models->Name(), "CLASS MODELS");
  EXPECT_EQ(reg.Images()->Name(), "IMAGES");
  EXPECT_EQ(reg.Cursors()->Name(), "CURSORS");
  // Class models, images and cursors: the repeated ClassModels() call added no fourth child.
  EXPECT_EQ(reg.Count(), 3);
  models->SetNewClassName("TEntity");
  ASSERT_NE(models->ActualClassModel(), nullptr);
  EXPECT_EQ(models->ActualClassModel()->ClassName(), "TRegisterClassModel");
  TRegisterClassModel* cm = models->ActualClassModel();
  EXPECT_EQ(cm->PropertyModels()->Name(), "PROPERTY MODELS");
  TOwnerEntity* shell = cm->Shell();
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->Name(), "SHELL");
  EXPECT_GE(cm->IndexOf(shell), 0);
  EXPECT_EQ(cm->Shell(), shell);

  // A model read from a file already holds its SHELL: that one is answered
  // and no second one is made.
  TRegisterClassModel loaded;
  auto* kept = new TOwnerEntity();
  kept->SetName("SHELL");
  loaded.SetNextElement(kept);
  EXPECT_EQ(loaded.Shell(), kept);
  EXPECT_EQ(loaded.Count(), 1);
}

}  // namespace
}  // namespace lhp
