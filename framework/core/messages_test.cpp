// Tests of framework messages: sending, posting, dead senders and receivers.
#include "framework/core/messages.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/core/message_queue.h"
#include "framework/tools/message_test_support.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

using testing_support::MessageRecorder;

// Checks who receives a message, when, and who destroys it. Probe classes count their living
// instances, and a listener records what it handles and can be told to throw, to mark the message
// handled or to keep it. Most tests set up a MessageRecorder, post or send, let the round run with
// deliver, and then compare the records and counters. Two tests run the round through
// ProcessPendingMessages instead, one of them with its own plain queue and no recorder.
int g_liveData = 0;

class TDataProbe : public TOwnerElement {
  LHP_CLASS(TDataProbe, TOwnerElement)
 public:
  TDataProbe() { ++g_liveData; }
  ~TDataProbe() override { --g_liveData; }
};
LHP_DEFINE_CLASS_NOPROPS(TDataProbe)

int g_liveMessages = 0;
// Counts its living instances, which shows whether a dispatch destroyed the message. Tests compare
// the count with the value they read at their start.
class TCountedMessage : public TGremoMessage {
  LHP_CLASS(TCountedMessage, TGremoMessage)
 public:
  TCountedMessage(std::int32_t code = 0, TElement* sender = nullptr, TElement* receiver = nullptr)
      : TGremoMessage(code, sender, receiver, nullptr) {
    ++g_liveMessages;
  }
  ~TCountedMessage() override { --g_liveMessages; }
};
LHP_DEFINE_CLASS_NOPROPS(TCountedMessage)

// An owner entity that records the messages it handles; it can fail or handle on demand.
class TListener : public TOwnerEntity {
  LHP_CLASS(TListener, TOwnerEntity)
 public:
  // The call is recorded before any failure is raised, so an owner that throws still counts as
  // called. A null message is recorded as code -1.
  void HandleMessage(TGremoMessage*& m, bool& handled) override {
    ++calls;
    codes.push_back(m ? m->Message : -1);
    if (m) {
      receivers.push_back(m->Receiver());
      datas.push_back(m->Data());
    }
    // A negative failOn turns the failure off, so code 0 can be chosen as a failing code too.
    if (failOn >= 0 && m && m->Message == failOn) throw Exception("failure");
    if (setHandled) handled = true;
    if (take && m) {
      // The parameter is a reference to the dispatcher's own variable. Clearing it leaves the
      // dispatcher nothing to delete, and from then on the test must delete the taken message.
      taken = m;
      m = nullptr;
    }
  }
  int calls = 0;
  std::vector<std::int32_t> codes;
  std::vector<TElement*> receivers;
  std::vector<TElement*> datas;
  int failOn = -1;
  bool setHandled = false;
  bool take = false;
  TGremoMessage* taken = nullptr;
};
LHP_DEFINE_CLASS_NOPROPS(TListener)

TEST(Messages, PostToOwnersQueuesOnePerOwnerInOrder) {
  MessageRecorder rec;
  TListener o1, o2, o3;
  auto* child = new TOwnerElement();
  o1.SetNextElement(child);
  o2.SetNextElement(child);
  o3.SetNextElement(child);
  TDataProbe data;
  child->PostToOwners(5, &data);
  // Posting only queues: three messages wait, one for each owner, and no handler has run yet.
  EXPECT_EQ(rec.queue.PendingCount(), 3u);
  EXPECT_EQ(o1.calls + o2.calls + o3.calls, 0);
  rec.deliver();
  ASSERT_EQ(rec.seen.size(), 3u);
  EXPECT_EQ(rec.seen[0].receiver, &o1);
  EXPECT_EQ(rec.seen[1].receiver, &o2);
  EXPECT_EQ(rec.seen[2].receiver, &o3);
  for (auto& s : rec.seen) {
    EXPECT_EQ(s.code, 5);
    EXPECT_EQ(s.sender, child);
  }
  EXPECT_EQ(o1.calls, 1);
  EXPECT_EQ(o2.calls, 1);
  EXPECT_EQ(o3.calls, 1);
  EXPECT_EQ(o1.datas[0], &data);
  EXPECT_EQ(g_liveData, 1);  // data stays with its owner
  EXPECT_EQ(rec.queue.PendingCount(), 0u);
}

TEST(Messages, PostItAndSendIt) {
  MessageRecorder rec;
  TListener target;
  int before = g_liveMessages;
  auto* m = new TCountedMessage(4, nullptr, &target);
  // Code 0 keeps the code given to the constructor, so the listener sees 4. The calls below pass 7
  // and 3, which replace 4 and 1.
  m->SetPostIt(0);
  EXPECT_EQ(target.calls, 0);
  rec.deliver();
  ASSERT_EQ(target.codes.size(), 1u);
  EXPECT_EQ(target.codes[0], 4);
  (new TCountedMessage(4, nullptr, &target))->SetPostIt(7);
  rec.deliver();
  EXPECT_EQ(target.codes.back(), 7);
  (new TCountedMessage(1, nullptr, &target))->SetSendIt(3);
  EXPECT_EQ(target.codes.back(), 3);  // delivered before the call returned
  EXPECT_EQ(g_liveMessages, before);  // every message destroyed after dispatch
}

TEST(Messages, PassToOwnersTable) {
  ScopedRecordingUi ui;
  {
    // With no owner to ask, the flag is still expected to come back true.
    TOwnerElement lonely;
    bool handled = false;
    // This message lives on the stack, so PassToOwners must not destroy it, unlike Send and Post.
    TGremoMessage m(1, nullptr, nullptr, nullptr);
    lonely.PassToOwners(&m, handled);
    EXPECT_TRUE(handled);
  }
  struct Case {
    const char* what;
    int failOwner;      // index of the owner that throws on code 57, -1 none
    int handlingOwner;  // index of the owner that sets handled, -1 none
    std::vector<int> expectedCalls;
    std::vector<std::string> boxes;
  };
  // The calls show when the passing stops. A throwing owner is reported in a message box and the
  // next owner is still asked, while an owner that sets handled keeps the later ones from being
  // called.
  const Case cases[] = {
      {"all leave handled false", -1, -1, {1, 1, 1}, {}},
      {"owner 2 throws", 1, -1, {1, 1, 1}, {"57"}},
      {"owner 1 handles", -1, 0, {1, 0, 0}, {}},
  };
  for (const auto& c : cases) {
    // The boxes are cleared for each case, since one recording interface serves them all.
    ui.ui.messages.clear();
    TListener owners[3];
    auto* child = new TOwnerElement();
    for (auto& o : owners) o.SetNextElement(child);
    if (c.failOwner >= 0) owners[c.failOwner].failOn = 57;
    if (c.handlingOwner >= 0) owners[c.handlingOwner].setHandled = true;
    TGremoMessage m(57, nullptr, nullptr, nullptr);
    bool handled = false;
    child->PassToOwners(&m, handled);
    // The flag ends up true in every case, even when no owner set it.
    EXPECT_TRUE(handled) << c.what;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(owners[i].calls, c.expectedCalls[i]) << c.what << " owner " << i;
    EXPECT_EQ(ui.ui.messages, c.boxes) << c.what;
  }
}

TEST(Messages, KillDataDestroysData) {
  {
    auto* m = new TGremoMessage(1, nullptr, nullptr, new TDataProbe());
    m->KillData = true;
    EXPECT_EQ(g_liveData, 1);
    delete m;
    EXPECT_EQ(g_liveData, 0);
  }
  // KillData is false by default, so deleting the message leaves the data alone and the count
  // stays at 1.
  TDataProbe data;
  delete new TGremoMessage(1, nullptr, nullptr, &data);
  EXPECT_EQ(g_liveData, 1);
}

TEST(Messages, EntityDoesNotPassToChildrenEnvelopeForwards) {
  MessageRecorder rec;
  TOwnerEntity parent;
  auto* child = new TListener();
  parent.SetNextElement(child);
  // The message names the parent as receiver, and the child must not hear of it.
  parent.PostTo(9, &parent, nullptr);
  rec.deliver();
  EXPECT_EQ(child->calls, 0);

  TListener wrapped;
  auto* envelope = new TEnvelopeEntity();
  wrapped.SetNextElement(envelope);  // the envelope now wraps `wrapped`
  parent.PostTo(9, envelope, nullptr);
  rec.deliver();
  ASSERT_EQ(wrapped.calls, 1);
  // The envelope passes on a message whose receiver now reads as the wrapped entity and not as the
  // envelope.
  EXPECT_EQ(wrapped.receivers[0], &wrapped);
}

TEST(Messages, FreedReceiverOrSenderIsDropped) {
  MessageRecorder rec;
  int before = g_liveMessages;
  auto* receiver = new TListener();
  auto* sender = new TListener();
  TListener other;
  (new TCountedMessage(3, nullptr, receiver))->Post();
  (new TCountedMessage(4, sender, &other))->Post();
  // Both elements die between posting and delivery. The first message loses its receiver and the
  // second only its sender, so each half of Orphaned is tried, and the second is dropped although
  // its receiver still lives.
  delete receiver;
  delete sender;
  rec.deliver();
  // Orphans are deleted before the dispatcher is asked, so the recorder sees nothing.
  EXPECT_TRUE(rec.seen.empty());
  EXPECT_EQ(other.calls, 0);
  EXPECT_EQ(g_liveMessages, before);
}

TEST(Messages, HandlerMayTakeTheMessage) {
  MessageRecorder rec;
  TListener target;
  target.take = true;
  int before = g_liveMessages;
  (new TCountedMessage(2, nullptr, &target))->Post();
  rec.deliver();
  // The one message above the starting count is the one the listener kept.
  EXPECT_EQ(g_liveMessages, before + 1);
  delete target.taken;
  EXPECT_EQ(g_liveMessages, before);
}

TEST(Messages, WithoutDispatcherTheReceiverStillGetsIt) {
  // A program without a world: the plain queue and the default dispatch.
  PlainMessageQueue queue;
  MessageQueue* previous = SetMessageQueue(&queue);
  TListener target;
  TOwnerElement sender;
  sender.PostTextMessage(8, "pozor", &target);
  sender.PostTo(8, nullptr, nullptr);  // no receiver: destroyed unhandled
  ProcessPendingMessages();
  EXPECT_EQ(target.calls, 1);
  EXPECT_EQ(queue.PendingCount(), 0u);
  // The local queue must be uninstalled before it goes out of scope, because the installed queue
  // is held as a bare pointer.
  SetMessageQueue(previous);
}

// Lets pending messages run from inside its own handler.
class TReentrant : public TOwnerEntity {
  LHP_CLASS(TReentrant, TOwnerEntity)
 public:
  void HandleMessage(TGremoMessage*& m, bool&) override {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    ++calls;
    // Each call posts a successor, so a round that also took new messages would never end.
    PostTo(1, this, nullptr);
    ProcessPendingMessages();  // must not deliver into this handler again
    --depth;
  }
  int depth = 0, maxDepth = 0, calls = 0;
};
LHP_DEFINE_CLASS_NOPROPS(TReentrant)

TEST(Messages, HandlersAreNotReenteredFromPendingEvents) {
  MessageRecorder rec;
  TReentrant r;
  r.PostTo(1, &r, nullptr);
  ProcessPendingMessages();
  // The nested call found processing under way and returned at once, so there was one call at
  // depth 1.
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(r.maxDepth, 1);
  EXPECT_EQ(rec.queue.PendingCount(), 1u);  // the message it posted waits for the next round
  ProcessPendingMessages();
  EXPECT_EQ(r.calls, 2);
}

TEST(Messages, TimeIsNow) {
  TGremoMessage m;
  EXPECT_GT(m.Time.value, 40000.0);  // after 2009
  EXPECT_FALSE(m.KillData);
  EXPECT_EQ(m.ID(), -1);
}

}  // namespace
}  // namespace lhp
