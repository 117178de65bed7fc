// Tests of the world and its message dispatch.
#include "framework/tools/world.h"

#include <gtest/gtest.h>

#include "framework/core/class_registry.h"
#include "framework/core/messages.h"
#include "framework/core/system_register.h"
#include "framework/tools/tools.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

int g_liveMessages = 0;
class TWorldTestMessage : public TGremoMessage {
  LHP_CLASS(TWorldTestMessage, TGremoMessage)
 public:
  TWorldTestMessage(TElement* receiver = nullptr) : TGremoMessage(5, nullptr, receiver, nullptr) {
    ++g_liveMessages;
  }
  ~TWorldTestMessage() override { --g_liveMessages; }
};
LHP_DEFINE_CLASS_NOPROPS(TWorldTestMessage)

class TRecordingTool : public TTechnology {
  LHP_CLASS(TRecordingTool, TTechnology)
 public:
  void HandleMessage(TGremoMessage*& m, bool& handled) override {
    ++calls;
    lastReceiver = m ? m->Receiver() : nullptr;
    if (take) {
      taken = m;
      m = nullptr;
    }
  }
  int calls = 0;
  TElement* lastReceiver = nullptr;
  bool take = false;
  TGremoMessage* taken = nullptr;
};
LHP_DEFINE_CLASS_NOPROPS(TRecordingTool)

class TLesniCelek : public TOwnerEntity {
  LHP_CLASS(TLesniCelek, TOwnerEntity)
};
LHP_DEFINE_CLASS_NOPROPS(TLesniCelek)

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterFrameworkClasses(); }
};

TEST_F(WorldTest, ChildrenOfANewWorld) {
  TWorld world;
  EXPECT_EQ(world.FindElementByName("ObjectClasses"), &ClassRegistry());
  EXPECT_EQ(world.Name(), "TWorld");
  TSystemRegister* r = world.SystemRegister();
  EXPECT_EQ(world.SystemRegister(), r);
  EXPECT_EQ(r->Name(), "System register");
  EXPECT_EQ(world.CountOfClass(TSystemRegister::staticClass()), 1);
  EXPECT_EQ(world.ObjectModel()->Name(), "Object model");
  EXPECT_EQ(world.MainTool(), nullptr);
}

TEST_F(WorldTest, RegistryOutlivesTheWorld) {
  {
    TWorld world;
    world.FreeAll();
    EXPECT_EQ(world.FindElementByName("ObjectClasses"), &ClassRegistry());
  }
  EXPECT_NE(FindElementClass("TWorld"), nullptr);
  EXPECT_EQ(ClassRegistry().OwnersCount(), 0);
}

TEST_F(WorldTest, SettersFreeTheOldObjectAndKeepTheSameOne) {
  TWorld world;
  WeakRef<TObjectModel> old(world.ObjectModel());
  auto* fresh = new TObjectModel();
  world.SetObjectModel(fresh);
  EXPECT_FALSE(old.get());
  EXPECT_EQ(world.ObjectModel(), fresh);
  world.SetObjectModel(fresh);  // the same one again
  EXPECT_EQ(world.ObjectModel(), fresh);
  EXPECT_EQ(world.CountOfClass(TObjectModel::staticClass()), 1);
  auto* tool = new TRecordingTool();
  world.SetMainTool(tool);
  world.SetMainTool(tool);
  EXPECT_EQ(world.MainTool(), tool);
}

TEST_F(WorldTest, DispatchTable) {
  TWorld world;
  TRecordingTool receiver;
  auto* main = new TRecordingTool();
  int before = g_liveMessages;

  // Not the framework's message number: nothing handled, nothing destroyed.
  QueuedMessage other;
  other.number = 1025;
  auto* kept = new TWorldTestMessage(&receiver);
  other.message = kept;
  bool handled = false;
  world.DispatchMessage(other, handled);
  EXPECT_EQ(receiver.calls, 0);
  EXPECT_EQ(g_liveMessages, before + 1);
  delete kept;

  // No receiver, no main tool: destroyed unhandled.
  QueuedMessage q;
  q.message = new TWorldTestMessage();
  world.DispatchMessage(q, handled);
  EXPECT_EQ(g_liveMessages, before);

  // With a receiver: handled once, then destroyed.
  q.message = new TWorldTestMessage(&receiver);
  world.DispatchMessage(q, handled);
  EXPECT_EQ(receiver.calls, 1);
  EXPECT_EQ(g_liveMessages, before);

  // No receiver but a main tool: it becomes the receiver.
  world.SetMainTool(main);
  q.message = new TWorldTestMessage();
  world.DispatchMessage(q, handled);
  EXPECT_EQ(main->calls, 1);
  EXPECT_EQ(main->lastReceiver, main);
  EXPECT_EQ(g_liveMessages, before);

  // A receiver that died on the way: dropped, not handed to the main tool.
  auto* gone = new TRecordingTool();
  q.message = new TWorldTestMessage(gone);
  delete gone;
  world.DispatchMessage(q, handled);
  EXPECT_EQ(main->calls, 1);
  EXPECT_EQ(g_liveMessages, before);

  // A handler that takes the message keeps it.
  main->take = true;
  q.message = new TWorldTestMessage();
  world.DispatchMessage(q, handled);
  EXPECT_EQ(g_liveMessages, before + 1);
  delete main->taken;
}

TEST_F(WorldTest, InstalledWorldDispatchesPostedMessages) {
  PlainMessageQueue queue;
  MessageQueue* previous = SetMessageQueue(&queue);
  {
    TWorld world;
    SetWorld(&world);
    auto* main = new TRecordingTool();
    world.SetMainTool(main);
    TOwnerElement sender;
    sender.PostTextMessage(8, "varování", nullptr);
    ProcessPendingMessages();
    EXPECT_EQ(main->calls, 1);
  }
  EXPECT_EQ(World(), nullptr);  // the dying world uninstalled itself
  SetMessageQueue(previous);
}

TEST_F(WorldTest, FindsMainObjectsByNameAndClass) {
  TWorld world;
  auto* unit = new TLesniCelek();
  world.ObjectModel()->SetNextElement(unit);
  EXPECT_EQ(world.ObjectModel()->FindElementByName("TLesniCelek"), unit);
  EXPECT_EQ(world.ObjectModel()->FindElementByClass(TLesniCelek::staticClass()), unit);
  delete unit;
  EXPECT_EQ(world.ObjectModel()->FindElementByName("TLesniCelek"), nullptr);
  EXPECT_EQ(world.ObjectModel()->Count(), 0);
}

TEST_F(WorldTest, ApplicDirAndShowError) {
  ScopedRecordingUi ui;
  TWorld world;
  std::string dir = world.ApplicDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(world.ApplicExeName().rfind(dir, 0), 0u);
  world.ShowError(nullptr, Exception("x"));
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "World Level Error :x");
}

}  // namespace
}  // namespace lhp
