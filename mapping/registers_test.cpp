// Tests of the registers, the selector and the properties objects.
#include "mapping/registers.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/typed_values.h"
#include "framework/tools/world.h"
#include "mapping/mapping_classes.h"

namespace lhp {
namespace {

// Drives the registers from a single object register up to the selector, checking where an entity
// lands and which lookups answer nil. Entities are built with new, several by area(), and handed
// to a bucket, register or block, while the test keeps plain pointers to compare identities.
// Mapping classes are registered before each test, as blocks are made from a class name. The last
// tests cover typed run-time properties and a bucket reading through its first entity.
class RegisterTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterMappingClasses(); }
  // An area whose run-time properties carry the identifier.
  static TAreaElement* area(std::int32_t id) {
    auto* a = new TAreaElement();
    // Set before SetSpaceID, so that the identifier has a properties object to go to.
    a->SetProperties(new TDynamicProperties());
    a->SetSpaceID(id);
    a->AddAndExtend(new T2DCoordinate(id, id));
    return a;
  }
};

TEST_F(RegisterTest, BucketsByIdentifier) {
  TObjectRegister reg;
  auto* first = new TSpaceEntity();
  auto* second = new TSpaceEntity();
  auto* p1 = new TSpaceEntityProps();
  auto* p2 = new TSpaceEntityProps();
  first->SetProperties(p1);
  second->SetProperties(p2);
  // PutEntity takes the bucket number from its argument, so these entities need no identifier of
  // their own; bucket 7 makes the count 7 + 1 = 8.
  reg.PutEntity(7, first);
  EXPECT_EQ(reg.BucketCount(), 8);
  reg.PutEntity(7, second);
  EXPECT_EQ(reg.FindEntity(7), first);
  // The bucket now holds two entities, so both properties objects answer with those of the first,
  // p1.
  EXPECT_EQ(p2->MainProps(), p1);
  EXPECT_EQ(p1->MainProps(), p1);
  EXPECT_EQ(p2->OrigNo(), 7);
  EXPECT_EQ(p2->ObjectRegister(), &reg);
  struct Case {
    std::int32_t id;
    bool found;
  } cases[] = {{0, false}, {-1, false}, {3, false}, {7, true}, {8, false}};
  // 0 is refused although the count includes it, 3 is in range but has no bucket, and 8 equals
  // BucketCount, one past the last.
  for (const auto& c : cases) EXPECT_EQ(reg.FindEntity(c.id) != nullptr, c.found) << c.id;
  TSpaceEntityProps loose;
  EXPECT_EQ(loose.OrigNo(), -1);
  EXPECT_EQ(loose.MainProps(), nullptr);
  EXPECT_EQ(loose.BlockName(), "");
}

TEST_F(RegisterTest, HighIdentifierMakesOneBucket) {
  TObjectRegister reg;
  reg.RegisterEntity(area(500000));
  EXPECT_EQ(reg.BucketCount(), 500001);
  EXPECT_EQ(reg.Count(), 1);  // one bucket, not half a million
  EXPECT_NE(reg.FindEntity(500000), nullptr);
  EXPECT_EQ(reg.FindEntity(499999), nullptr);
  // 499999 lies below BucketCount and is accepted without a bucket, while 500001 equals
  // BucketCount and throws.
  EXPECT_NO_THROW(reg.FreeBucketObjects(499999));
  EXPECT_THROW(reg.FreeBucketObjects(500001), EListError);
  reg.FreeBucketObjects(500000);
  EXPECT_EQ(reg.FindEntity(500000), nullptr);
}

TEST_F(RegisterTest, BucketFreedElsewhereIsForgotten) {
  TObjectRegister reg;
  reg.PutEntity(5, area(5));
  reg.PutEntity(9, area(9));
  TObjectOwner* five = reg.Bucket(5);
  ASSERT_NE(five, nullptr);
  // Frees the bucket without going through PutEntity, so the index is out of date until the
  // changed child list makes it rebuild; five must not be used after this.
  reg.FreeElement(five);
  EXPECT_EQ(reg.Bucket(5), nullptr);
  EXPECT_EQ(reg.FindEntity(5), nullptr);
  EXPECT_NE(reg.FindEntity(9), nullptr);
  reg.PutEntity(5, area(5));  // a new bucket under the same identifier
  EXPECT_NE(reg.FindEntity(5), nullptr);
  reg.FreeAll();
  EXPECT_EQ(reg.FindEntity(9), nullptr);
}

TEST_F(RegisterTest, BlockRegistersByKindLetter) {
  TRegister all;
  TBlockRegister* block = all.FindOrCreateBlock("Lesy", "TBlockRegister");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(all.FindOrCreateBlock("Lesy", "TBlockRegister"), block);
  EXPECT_EQ(all.FindBlock("LESY"), block);
  EXPECT_EQ(all.FindBlock(""), nullptr);
  EXPECT_EQ(all.FindOrCreateBlock("Jiny", "TPointElement"), nullptr);
  EXPECT_EQ(all.Count(), 1);

  auto* a = area(7);
  block->AddSpaceEntity(a);
  EXPECT_EQ(block->GetObjectRegister("p"), block->GetObjectRegister("P"));
  EXPECT_EQ(block->FindObject("P", 7), a);
  EXPECT_EQ(block->GetObjectRegister("P")->BlockName(), "Lesy");
  for (std::int32_t id : {0, -3, 500001}) {
    auto* stray = area(id);
    stray->SetMinX(-100);  // the block still grows by it
    block->AddObject(stray);
    EXPECT_EQ(block->MinX(), -100);
    // The object register ignored the area, so it still belongs to the test.
    delete stray;
  }
  TPointElement p;
  TTextElement t;
  TPolyLineElement l;
  TPolyLineAreaElement la;
  TSpaceEntity x;
  EXPECT_STREQ(TBlockRegister::LetterOf(p), "B");
  EXPECT_STREQ(TBlockRegister::LetterOf(t), "T");
  EXPECT_STREQ(TBlockRegister::LetterOf(l), "L");
  EXPECT_STREQ(TBlockRegister::LetterOf(la), "P");
  EXPECT_STREQ(TBlockRegister::LetterOf(x), "X");
}

TEST_F(RegisterTest, SelectorFindsThroughTheWorldsObjectModel) {
  TWorld world;
  SetWorld(&world);
  auto* all = new TRegister();
  world.ObjectModel()->SetNextElement(all);
  TBlockRegister* block = all->FindOrCreateBlock("Lesy", "TBlockRegister");
  auto* a = area(7);
  block->AddObject(a);

  TRegisterObjectSelector sel;
  sel.BlockName = "lesy";
  sel.ObjectType = "P";
  sel.ObjectNo = 7;
  sel.Execute();
  EXPECT_EQ(sel.Output(), a);
  // Block and letter are known but 8 is past the highest identifier, so Output becomes nil; an
  // unknown block, tried next, leaves it alone.
  sel.ObjectNo = 8;
  sel.Execute();
  EXPECT_EQ(sel.Output(), nullptr);
  TPointElement marker;
  sel.SetOutput(&marker);
  sel.BlockName = "Jiny";
  sel.Execute();
  EXPECT_EQ(sel.Output(), &marker);
  sel.SetOutput(nullptr);
  // The world is a local here, so it is unset before it goes out of scope.
  SetWorld(nullptr);
}

TEST_F(RegisterTest, DynamicPropertiesTypedByFirstWrite) {
  TDynamicProperties d;
  d.WritePropertyAsInteger("SPACEID", 12);
  EXPECT_EQ(d.ReadPropertyAsInteger("spaceid"), 12);
  // The text is converted into the integer element made by the first write, so no second element
  // appears.
  d.WritePropertyAsText("SPACEID", "13");
  EXPECT_EQ(d.ReadPropertyAsInteger("SPACEID"), 13);
  EXPECT_NE(As<TIntegerElement>(d.GetElement(0)), nullptr);
  d.WritePropertyAsBoolean("VISIBLE", true);
  EXPECT_TRUE(d.ReadPropertyAsBoolean("VISIBLE"));
  EXPECT_FALSE(d.HasProperty("COLOR"));
  EXPECT_EQ(d.ReadPropertyAsText("COLOR"), "");
  EXPECT_EQ(d.ReadPropertyAsInteger("COLOR"), 0);
  EXPECT_EQ(d.Count(), 2);
}

TEST_F(RegisterTest, BucketReadsFromItsFirstEntity) {
  TObjectOwner bucket;
  auto* t = new TTextElement();
  t->Text = "Buk";
  bucket.SetNextElement(t);
  EXPECT_EQ(bucket.ReadPropertyAsText("Text"), "Buk");
}

}  // namespace
}  // namespace lhp
