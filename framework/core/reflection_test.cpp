// Tests of the run-time class information.
#include "framework/core/reflection.h"

#include <gtest/gtest.h>

#include "framework/core/element.h"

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
