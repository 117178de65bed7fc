// Tests of the run-time class information.
#include "framework/core/reflection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "framework/core/class_builder.h"
#include "framework/core/element.h"
#include "framework/core/property_access.h"

namespace lhp {
namespace {

// A class that publishes a property of its own class, and two classes that
// refer to each other.
class TSelfRef : public TOwnerEntity {
  LHP_CLASS(TSelfRef, TOwnerEntity)
 public:
  TSelfRef* Next = nullptr;
};
class TPing;
class TPong : public TElement {
  LHP_CLASS(TPong, TElement)
 public:
  TPing* Ping = nullptr;
};
class TPing : public TElement {
  LHP_CLASS(TPing, TElement)
 public:
  TPong* Pong = nullptr;
  std::int32_t Value = 0;
};

LHP_DEFINE_CLASS(TSelfRef, [](ClassBuilder<TSelfRef>& b) { b.field("Next", &TSelfRef::Next); })
LHP_DEFINE_CLASS(TPong, [](ClassBuilder<TPong>& b) { b.field("Ping", &TPong::Ping); })
LHP_DEFINE_CLASS(TPing, [](ClassBuilder<TPing>& b) {
  b.field("Pong", &TPing::Pong);
  b.field("Value", &TPing::Value);
})

TEST(Reflection, ClassPropertiesMayNameTheirOwnOrARefererringClass) {
  const PropInfo* next = TSelfRef::staticClass().find("next");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->kind, TypeKind::Class);
  EXPECT_EQ(next->classType.get(), &TSelfRef::staticClass());
  EXPECT_EQ(TPing::staticClass().find("Pong")->classType.get(), &TPong::staticClass());
  EXPECT_EQ(TPong::staticClass().find("Ping")->classType.get(), &TPing::staticClass());
}

TEST(Reflection, TableIsAncestorsFirstAndLookupIgnoresAsciiCase) {
  const ClassInfo& c = TPing::staticClass();
  EXPECT_EQ(c.parent(), &TElement::staticClass());
  EXPECT_TRUE(c.inheritsFrom(TElement::staticClass()));
  EXPECT_FALSE(TElement::staticClass().inheritsFrom(c));
  int inherited = TElement::staticClass().propertyCount();
  EXPECT_EQ(c.indexOf("pong"), inherited);
  EXPECT_EQ(c.indexOf("VALUE"), inherited + 1);
  EXPECT_EQ(c.indexOf("id"), 0);
  EXPECT_EQ(c.indexOf(""), -1);
  EXPECT_EQ(c.property(c.propertyCount()), nullptr);
  std::unique_ptr<Object> o(c.create());
  EXPECT_EQ(&o->classInfo(), &c);
  EXPECT_EQ(c.instanceSize(), sizeof(TPing));
}

TEST(Reflection, HandlesIdentifyLiveObjectsOnly) {
  auto* e = new TElement();
  std::uint32_t h = ObjectHandles::handleOf(e);
  EXPECT_NE(h, 0u);
  EXPECT_EQ(ObjectHandles::handleOf(e), h);
  EXPECT_EQ(ObjectHandles::find(h), e);
  WeakRef<TElement> weak(e);
  delete e;
  EXPECT_EQ(ObjectHandles::find(h), nullptr);
  EXPECT_EQ(weak.get(), nullptr);
  auto* f = new TElement();
  EXPECT_NE(ObjectHandles::handleOf(f), h);  // never reused
  delete f;
  EXPECT_EQ(ObjectHandles::handleOf(nullptr), 0u);
}

TEST(Reflection, CopiedPropertyRecordKeepsWorkingAfterTheOriginalIsGone) {
  // The stream loaders and the registry copy nothing, but a record is a value.
  TPing ping;
  auto copy = std::make_unique<PropInfo>(*TPing::staticClass().find("Value"));
  PropInfo moved = *copy;
  copy.reset();
  ASSERT_TRUE(moved.setOrd && moved.getOrd);
  EXPECT_FALSE(moved.getStr || moved.setFloat);
  moved.setOrd(ping, 42);
  EXPECT_EQ(ping.Value, 42);
  EXPECT_EQ(moved.getOrd(ping), 42);
  PropInfo empty;
  empty = std::move(moved);
  EXPECT_EQ(empty.getOrd(ping), 42);
  EXPECT_FALSE(moved.getOrd);  // NOLINT: a moved-from accessor is empty
}

TEST(Reflection, HandleTableAgreesWithAMapThroughGrowthAndRemovals) {
  // Runs of neighbouring handles collide and wrap around the end of the
  // table; every removal must leave the rest of its run findable.
  ObjectHandles::Table table;
  std::map<std::uint32_t, const Object*> model;
  std::vector<TElement> objects(64);
  std::mt19937 random(7);
  std::uint32_t next = 1;
  for (int step = 0; step < 40000; ++step) {
    std::uint32_t choice = random() % 10;
    if (choice < 6 || model.empty()) {
      const Object* o = &objects[next % objects.size()];
      table.insert(next, o);
      model[next] = o;
      ++next;
    } else {
      // Mostly old handles, as elements die in whatever order.
      auto it = model.begin();
      std::advance(it, static_cast<long>(random() % model.size()));
      EXPECT_TRUE(table.erase(it->first));
      model.erase(it);
    }
    if (step % 997 == 0) {
      for (std::uint32_t h = 1; h < next; ++h) {
        auto m = model.find(h);
        ASSERT_EQ(table.find(h), m == model.end() ? nullptr : m->second) << "handle " << h << " at step " << step;
      }
    }
  }
  EXPECT_EQ(table.size(), model.size());
  for (auto& [h, o] : model) EXPECT_EQ(table.find(h), o);
  EXPECT_FALSE(table.erase(next));  // never given
  EXPECT_EQ(table.find(0), nullptr);
}

TEST(Reflection, HandleTableGivesBackThePagesOfGoneHandles) {
  // A long run gives millions of handles to objects that come and go (a
  // tree per compartment); the table must not keep room for all of them.
  ObjectHandles::Table table;
  std::vector<TElement> objects(2);
  table.insert(1, &objects[0]);  // lives throughout
  std::uint32_t next = 2;
  for (int tree = 0; tree < 300; ++tree) {
    const std::uint32_t first = next;
    for (int i = 0; i < 700; ++i) table.insert(next++, &objects[1]);
    // Freed in whatever order: last first here.
    for (std::uint32_t h = next; h-- > first;) EXPECT_TRUE(table.erase(h));
  }
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.find(1), &objects[0]);
  EXPECT_EQ(table.find(next - 1), nullptr);
  // The page of the living object and the newest page, which later handles fill.
  EXPECT_LE(table.pagesHeld(), 2u);
  // A handle on a page given back is still unknown, and one beyond all is too.
  EXPECT_FALSE(table.erase(700));
  EXPECT_EQ(table.find(next + 100000), nullptr);
  table.insert(next, &objects[1]);
  EXPECT_EQ(table.find(next), &objects[1]);
}

TEST(Reflection, OnlyObjectsWhoseHandleWasAskedForAreInTheTable) {
  std::size_t before = ObjectHandles::liveCount();
  {
    TEntity parent;
    for (int i = 0; i < 10; ++i) parent.SetNextElement(new TNameElement());
    EXPECT_EQ(ObjectHandles::liveCount(), before);
    WeakRef<TElement> one(parent.GetElement(3));
    EXPECT_EQ(ObjectHandles::liveCount(), before + 1);
  }
  EXPECT_EQ(ObjectHandles::liveCount(), before);
}

// Properties built from lambdas, member functions and std::function objects.
class TBuilt : public TElement {
  LHP_CLASS(TBuilt, TElement)
 public:
  const std::string& Text() const { return text_; }
  void SetText(const std::string& v) { text_ = v + "!"; }
  std::string Kept;
  std::int32_t Number = 0;
  std::string text_;
};

std::string shouted(const TBuilt& b) { return b.Kept + "?"; }

LHP_DEFINE_CLASS(TBuilt, [](ClassBuilder<TBuilt>& b) {
  b.prop("Text", &TBuilt::Text, &TBuilt::SetText);
  b.field("Kept", &TBuilt::Kept);
  b.computed<std::string>("Shouted", shouted, [](TBuilt& t, std::string v) { t.Kept = std::move(v); });
  b.computed<std::int32_t>("Twice", [](const TBuilt& t) { return t.Number * 2; }, nullptr);
  b.computed<std::int32_t>("Half", nullptr, [](TBuilt& t, std::int32_t v) { t.Number = v / 2; });
  // An empty std::function is no accessor at all.
  b.computed<std::int32_t>("EmptyWrite", std::function<std::int32_t(const TBuilt&)>(
                                              [](const TBuilt& t) { return t.Number; }),
                           std::function<void(TBuilt&, std::int32_t)>());
  b.computed<std::int32_t>("EmptyBoth", std::function<std::int32_t(const TBuilt&)>(),
                           std::function<void(TBuilt&, std::int32_t)>());
})

TEST(Reflection, BuiltAccessorsReachTheirMembers) {
  TBuilt t;
  ASSERT_TRUE(WritePropByName(&t, "Text", "a"));
  EXPECT_EQ(ReadPropAsText(&t, "Text"), "a!");
  ASSERT_TRUE(WritePropByName(&t, "Kept", "k"));
  EXPECT_EQ(t.Kept, "k");
  ASSERT_TRUE(WritePropByName(&t, "Shouted", "s"));
  EXPECT_EQ(ReadPropAsText(&t, "Shouted"), "s?");
  ASSERT_TRUE(WritePropByName(&t, "Half", "10"));
  EXPECT_EQ(ReadPropAsText(&t, "Twice"), "10");
  const ClassInfo& c = TBuilt::staticClass();
  EXPECT_FALSE(c.find("Twice")->writable());
  EXPECT_FALSE(c.find("Half")->readable());
  EXPECT_TRUE(c.find("EmptyWrite")->readable());
  EXPECT_FALSE(c.find("EmptyWrite")->writable());
  EXPECT_FALSE(c.find("EmptyBoth")->readable() || c.find("EmptyBoth")->writable());
  // A long text survives the one copy a setter makes.
  std::string longText(100, 'x');
  WritePropByName(&t, "Kept", longText);
  EXPECT_EQ(t.Kept, longText);
  WritePropByName(&t, "Text", longText);
  EXPECT_EQ(t.Text(), longText + "!");
}

TEST(ReflectionDeathTest, ProgrammerErrorsStopTheProgram) {
  ClassRef none;
  EXPECT_EQ(none.get(), nullptr);
  EXPECT_DEATH((void)*none, "names no class");
  PropInfo readOnly;
  TElement target;
  EXPECT_DEATH(readOnly.setOrd(target, 1), "accessor the property does not have");
  EXPECT_DEATH(
      {
        TElement e;
        ObjectHandles::handleOf(&e);
        ObjectHandles::forget(&e);
        ObjectHandles::forget(&e);
      },
      "forgetting a handle twice");
}

}  // namespace
}  // namespace lhp
