// Tests of the Qt-backed message queue.
#include "framework/ui/qt_message_queue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "framework/core/messages.h"

namespace lhp {
namespace {

// Posts counted messages through a QtMessageQueue and checks their order, their delivery only once
// events are processed, and their release. Each test creates its own QCoreApplication before the
// queue, so the queue dies first, and puts the previous queue back at the end.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

// Counted messages now alive: the constructor adds one and the destructor takes one off, so 0
// means that none leaked.
int g_live = 0;

class TQtProbeReceiver : public TOwnerEntity {
  LHP_CLASS(TQtProbeReceiver, TOwnerEntity)
 public:
  // Records the code and leaves m set, so freeing the message stays with the dispatching side.
  void HandleMessage(TGremoMessage*& m, bool&) override { codes.push_back(m->Message); }
  std::vector<std::int32_t> codes;
};
LHP_DEFINE_CLASS_NOPROPS(TQtProbeReceiver)

class TQtCountedMessage : public TGremoMessage {
  LHP_CLASS(TQtCountedMessage, TGremoMessage)
 public:
  TQtCountedMessage(std::int32_t code = 0, TElement* receiver = nullptr)
      : TGremoMessage(code, nullptr, receiver, nullptr) {
    ++g_live;
  }
  ~TQtCountedMessage() override { --g_live; }
};
LHP_DEFINE_CLASS_NOPROPS(TQtCountedMessage)

TEST(QtMessageQueue, PostedMessagesArriveThroughTheEventLoopInOrder) {
  QCoreApplication app(argc, argv);
  QtMessageQueue queue;
  MessageQueue* previous = SetMessageQueue(&queue);
  TQtProbeReceiver receiver;
  for (int code : {10, 11, 12}) (new TQtCountedMessage(code, &receiver))->Post();
  EXPECT_EQ(queue.PendingCount(), 3u);
  EXPECT_TRUE(receiver.codes.empty());  // nothing before the loop runs
  // The loop needs something to end it; the checks below expect all three messages to have arrived
  // before this quit takes effect.
  QTimer::singleShot(0, &app, [&] { app.quit(); });
  app.exec();
  EXPECT_EQ(receiver.codes, (std::vector<std::int32_t>{10, 11, 12}));
  EXPECT_EQ(queue.PendingCount(), 0u);
  EXPECT_EQ(g_live, 0);
  SetMessageQueue(previous);
}

TEST(QtMessageQueue, DeadReceiverIsDroppedAndUndeliveredMessagesAreFreed) {
  QCoreApplication app(argc, argv);
  {
    QtMessageQueue queue;
    MessageQueue* previous = SetMessageQueue(&queue);
    auto* receiver = new TQtProbeReceiver();
    (new TQtCountedMessage(3, receiver))->Post();
    // The receiver dies between posting and dispatch; the message must be freed without reaching
    // it.
    delete receiver;
    ProcessPendingMessages();
    EXPECT_EQ(g_live, 0);
    // Declared after the queue, so destroyed before it: message 4 first loses its receiver, then
    // its queue.
    TQtProbeReceiver other;
    (new TQtCountedMessage(4, &other))->Post();
    EXPECT_EQ(g_live, 1);
    SetMessageQueue(previous);
  }  // the queue dies with one message waiting
  EXPECT_EQ(g_live, 0);
}

}  // namespace
}  // namespace lhp
