// Tests of the class registry.
#include "framework/core/class_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "base/codepage.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

// Carries one property for each case the copy and stored tests need: a plain field, a read-only
// one, an element reference and one whose storing depends on another member. KeepExtra is not
// published as a property, so tests set it directly.
class TCopyFixture : public TOwnerEntity {
  LHP_CLASS(TCopyFixture, TOwnerEntity)
 public:
  std::string Text;
  std::int32_t Fixed = 5;
  TElement* Ref = nullptr;
  bool KeepExtra = false;
  std::int32_t Extra = 0;
  std::int32_t GetFixed() const { return Fixed; }
  bool StoreExtra() const { return KeepExtra; }
};

// These four follow the inherited properties in the table. Text lands at index 12, after the
// twelve slots that come from TElement and TEntity.
LHP_DEFINE_CLASS(TCopyFixture, [](ClassBuilder<TCopyFixture>& b) {
  b.field("Text", &TCopyFixture::Text);
  b.readOnly("Fixed", &TCopyFixture::GetFixed);
  b.field("Ref", &TCopyFixture::Ref);
  b.field("Extra", &TCopyFixture::Extra).storedIf(&TCopyFixture::StoreExtra);
})

class RegistryTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so both registrations must tolerate classes that are
  // already in the registry.
  void SetUp() override {
    RegisterFrameworkClasses();
    RegisterElementClass(TCopyFixture::staticClass());
  }
  // Built anew with each test's fixture, so messages recorded in one test cannot fail another.
  ScopedRecordingUi ui_;
};

std::vector<std::string> childNames(const TEntity& e) {
  std::vector<std::string> names;
  for (int i = 0; i < e.Count(); ++i) names.push_back(e.GetElement(i)->Name());
  return names;
}

// The caller owns the result until it is added to a list.
TGremoClass* named(const std::string& name) {
  auto* c = new TGremoClass();
  c->SetName(name);
  return c;
}

// TB is added first and gets 0, TA gets 1 and TC gets 2, while the children read TA, TB, TC. An id
// therefore cannot serve as a child index.
TEST_F(RegistryTest, SortedByNameWithIdsInRegistrationOrder) {
  TGremoClasses fresh;
  TGremoClass* b = named("TB");
  TGremoClass* a = named("TA");
  TGremoClass* c = named("TC");
  fresh.AddClass(b);
  fresh.AddClass(a);
  fresh.AddClass(c);
  EXPECT_EQ(childNames(fresh), (std::vector<std::string>{"TA", "TB", "TC"}));
  EXPECT_EQ(a->ClassID(), 1);
  EXPECT_EQ(b->ClassID(), 0);
  EXPECT_EQ(c->ClassID(), 2);
}

TEST_F(RegistryTest, NamesAreOrderedByTheCzechLocale) {
  TGremoClasses list;
  for (const char* n : {"TDilec", "TChyba", "THrana", "T_Pomocna", "TCesta"}) list.AddClass(named(n));
  // Czech treats "ch" as a letter of its own after "h", so TChyba follows THrana; a byte
  // comparison would put it before TDilec.
  EXPECT_EQ(childNames(list),
            (std::vector<std::string>{"T_Pomocna", "TCesta", "TDilec", "THrana", "TChyba"}));
  EXPECT_EQ(list.FindClass("tchyba")->Name(), "TChyba");
}

TEST_F(RegistryTest, BisectionKeepsLongListsSortedAndFindsEveryName) {
  std::vector<std::string> names;
  // The number keeps names unique when the letter repeats: i = 0 gives TClassA0 and i = 26 gives
  // TClassA26.
  for (int i = 0; i < 40; ++i) names.push_back("TClass" + std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i));
  for (unsigned seed = 1; seed <= 5; ++seed) {
    // Fixed seeds keep a failing insertion order repeatable.
    std::mt19937 rng(seed);
    std::shuffle(names.begin(), names.end(), rng);
    TGremoClasses list;
    for (const auto& n : names) list.AddClass(named(n));
    std::vector<std::string> got = childNames(list);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [](const std::string& x, const std::string& y) {
      return CompareTextCz(x, y) < 0;
    }));
    for (const auto& n : names) {
      // Searching in lower case while expecting the original spelling shows that case is ignored
      // in the search but kept in the name.
      TGremoClass* found = list.FindClass(LowerCaseCz(n));
      ASSERT_NE(found, nullptr) << n;
      EXPECT_EQ(found->Name(), n);
      EXPECT_EQ(list.LastFound(), found);
    }
  }
}

TEST_F(RegistryTest, LookupFollowsRemovedAndRenamedDescriptions) {
  TGremoClasses list;
  TGremoClass* a = named("TAlfa");
  TGremoClass* b = named("TBeta");
  list.AddClass(a);
  list.AddClass(b);
  ASSERT_EQ(list.FindClass("talfa"), a);
  // Removal only lets go of the description, so the test deletes it itself. FreeElement further
  // down also deletes the child, and b must not be used after it.
  list.SetElementToRemove(a);
  EXPECT_EQ(list.FindClass("TAlfa"), nullptr);
  delete a;
  // Renames a description already in the list: the old name must stop matching at once and the new
  // one must be found without adding it again.
  b->SetName("TGama");
  EXPECT_EQ(list.FindClass("TBeta"), nullptr);
  EXPECT_EQ(list.FindClass("tgama"), b);
  list.FreeElement(b);
  EXPECT_EQ(list.FindClass("TGama"), nullptr);
}

TEST_F(RegistryTest, UnknownClassNames) {
  EXPECT_EQ(FindElementClass("TNope"), nullptr);
  try {
    // The Find variant answers null for an unknown name, while this one throws with the name in
    // its text.
    GetElementClass("TNope");
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "Gremo nenašel třídu TNope");
  }
  EXPECT_EQ(FindElementClass("townerentity"), &TOwnerEntity::staticClass());
}

TEST_F(RegistryTest, OwnerEntityDescription) {
  TGremoClass* d = ClassRegistry().FindClass("TOwnerEntity");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->AncestorClassName(), "TNameEntity");
  EXPECT_EQ(d->ElementClassName(), "TOwnerEntity");
  std::vector<std::string> props;
  for (int i = 0; i < d->PropCount(); ++i) props.push_back(d->PropertyName(i));
  // Ancestors come first: indices 0 to 4 are TElement's and 5 to 11 TEntity's; the two classes
  // below add none. The numeric indices used below rest on this order, so a property added to a
  // base class shifts them.
  EXPECT_EQ(props, (std::vector<std::string>{"ID", "Name", "OwnersCount", "Size", "WholeSize",
                                             "NextElement", "ElementToFree", "ElementToRemove",
                                             "AddAllFrom", "WholeCount", "Count", "LastIndex"}));
  // The property children made at registration, one per property in order.
  EXPECT_EQ(childNames(*d), props);
  EXPECT_EQ(d->PropertyKind(1), TypeKind::LString);
  EXPECT_EQ(d->PropertyKind(0), TypeKind::Integer);
  EXPECT_EQ(d->PropertyClass(5), &TElement::staticClass());
  EXPECT_TRUE(d->IsReadOnlyProp(2));
  EXPECT_FALSE(d->IsReadOnlyProp(0));
  EXPECT_EQ(d->IndexOfProperty("nosuch"), -1);
  EXPECT_EQ(d->IndexOfProperty("count"), 10);
}

TEST_F(RegistryTest, StoredTestsAndSortByName) {
  TCopyFixture f;
  TGremoInstance inst;
  inst.Bind(&f);
  int extra = inst.IndexOfProperty("Extra");
  ASSERT_GE(extra, 0);
  EXPECT_FALSE(inst.IsStored(extra));
  f.KeepExtra = true;
  EXPECT_TRUE(inst.IsStored(extra));
  TGremoClass cls;
  cls.SetClassRef(&TCopyFixture::staticClass());
  // The description is bound to a class, not to an instance, so there is no StoreExtra to ask and
  // the conditional property counts as stored.
  EXPECT_TRUE(cls.IsStored(extra));
  EXPECT_FALSE(cls.IsStored(0));  // ID is never stored
  TGremoClasses list;
  WritePropByName(&list, "SortByName", "True");
  // The write raises no error, yet the property still reads False.
  EXPECT_EQ(ReadPropAsText(&list, "SortByName"), "False");
}

TEST_F(RegistryTest, CopyElementCopiesStoredPropertiesOnly) {
  TElement x;
  TCopyFixture src;
  src.SetName("zdroj");
  src.Text = "abc";
  // Set past the property, which has no setter, so the copy must keep its initial 5.
  src.Fixed = 99;
  src.Ref = &x;
  // NextElement is write-only and cannot be read back for copying, so this child must not appear
  // in the copy.
  src.SetNextElement(new TElement());
  std::unique_ptr<TElement> copy(CopyElement(src));
  auto* c = As<TCopyFixture>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Text, "abc");
  EXPECT_EQ(c->Fixed, 5);
  // The reference is copied as a pointer: both objects name the same x, and no second element is
  // made.
  EXPECT_EQ(c->Ref, &x);
  EXPECT_EQ(c->Name(), "zdroj");
  EXPECT_EQ(c->ID(), -1);
  EXPECT_EQ(c->OwnersCount(), 0);
  EXPECT_EQ(c->Count(), 0);
}

TEST_F(RegistryTest, RegisteringTheSameClassTwiceIsHarmless) {
  int before = ClassRegistry().Count();
  RegisterElementClass(TCopyFixture::staticClass());
  EXPECT_EQ(ClassRegistry().Count(), before);
}

TEST(RegistryDeathTest, TwoClassesUnderOneNameStopTheProgram) {
  // Same name but a different ClassInfo object, which sets this apart from registering one class
  // twice.
  static ClassInfo twin("TElement", &Object::staticClass(), sizeof(TElement), nullptr, true);
  RegisterFrameworkClasses();
  // The statement runs in a child process, so the twin never enters this process's registry.
  EXPECT_DEATH(RegisterElementClass(twin), "two classes named TElement");
}

// Walks every registered class and property.
TEST_F(RegistryTest, EveryRegisteredClassIsSound) {
  TGremoClasses& registry = ClassRegistry();
  std::set<std::int32_t> ids;
  for (int i = 0; i < registry.Count(); ++i) {
    auto* d = static_cast<TGremoClass*>(registry.GetElement(i));
    const ClassInfo* cls = d->ClassRef();
    ASSERT_NE(cls, nullptr);
    SCOPED_TRACE(cls->name());
    EXPECT_TRUE(ids.insert(d->ClassID()).second);
    EXPECT_EQ(FindElementClass(cls->name()), cls);
    // Creation goes through the name, so it also proves that each registered class can be
    // instantiated; the element is freed at the end of each round.
    std::unique_ptr<TElement> e(CreateElementByClassName(cls->name()));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ClassName(), cls->name());
    EXPECT_EQ(&e->classInfo(), cls);
    std::set<std::string> names;
    for (int p = 0; p < cls->propertyCount(); ++p) {
      const PropInfo* prop = cls->property(p);
      // Names are compared in capitals because property lookup ignores case: "Count" and "count"
      // would collide.
      EXPECT_TRUE(names.insert(UpperCaseAscii(prop->name)).second) << prop->name;
      EXPECT_NE(prop->kind, TypeKind::Unknown) << prop->name;
      EXPECT_TRUE(prop->readable() || prop->writable()) << prop->name;
      if (prop->kind == TypeKind::Class) {
        EXPECT_NE(prop->classType, nullptr) << prop->name;
      }
      if (prop->kind == TypeKind::Enumeration || prop->kind == TypeKind::Set) {
        // An assertion, since the next check dereferences the pointer.
        ASSERT_NE(prop->enumType, nullptr) << prop->name;
        EXPECT_FALSE(prop->enumType->values.empty()) << prop->name;
      }
      EXPECT_EQ(cls->indexOf(prop->name), p);
    }
    // Ancestors first: the parent's table is a prefix of the class's, slot for slot by name.
    if (const ClassInfo* parent = cls->parent()) {
      // Must hold before the loop, which reads the class's table up to the parent's count.
      ASSERT_LE(parent->propertyCount(), cls->propertyCount());
      for (int p = 0; p < parent->propertyCount(); ++p) {
        EXPECT_EQ(parent->property(p)->name, cls->property(p)->name);
      }
    }
    EXPECT_TRUE(ui_.ui.messages.empty());
  }
}

}  // namespace
}  // namespace lhp
