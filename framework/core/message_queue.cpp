// The plain queue of posted framework messages and the process-wide dispatch.
#include "framework/core/message_queue.h"

#include <utility>

#include "framework/core/messages.h"
#include "framework/core/ui_services.h"

namespace lhp {

PlainMessageQueue::~PlainMessageQueue() { DiscardAll(); }

void PlainMessageQueue::Post(TGremoMessage* message) {
  if (message) queue_.push_back(message);
}

void PlainMessageQueue::ProcessPending() {
  // Only what waited when the round began: messages posted by the handlers
  // wait for the next round, so one round always ends.
  std::size_t n = queue_.size();
  for (std::size_t i = 0; i < n && !queue_.empty(); ++i) {
    TGremoMessage* m = queue_.front();
    queue_.pop_front();
    DispatchMessageObject(m);
  }
}

void PlainMessageQueue::DiscardAll() {
  std::deque<TGremoMessage*> waiting;
  waiting.swap(queue_);
  for (TGremoMessage* m : waiting) delete m;
}

namespace {
MessageQueue* g_queue = nullptr;
MessageDispatcher& dispatcher() {
  static MessageDispatcher* d = new MessageDispatcher();
  return *d;
}
PlainMessageQueue& plainQueue() {
  static PlainMessageQueue* q = new PlainMessageQueue();
  return *q;
}
int g_processing = 0;
}  // namespace

MessageQueue& Messages() { return g_queue ? *g_queue : plainQueue(); }

MessageQueue* SetMessageQueue(MessageQueue* queue) {
  MessageQueue* previous = g_queue;
  g_queue = queue;
  return previous;
}

void SetMessageDispatcher(MessageDispatcher d) { dispatcher() = std::move(d); }

void DefaultDispatch(QueuedMessage& queued, bool& handled) {
  if (queued.number != kGremoMessageNumber) return;
  TGremoMessage*& m = queued.message;
  if (m && !m->Orphaned()) {
    if (TElement* receiver = m->Receiver()) receiver->HandleMessage(m, handled);
  }
  delete m;
  m = nullptr;
}

void DispatchMessageObject(TGremoMessage* message) {
  if (!message) return;
  if (message->Orphaned()) {
    delete message;
    return;
  }
  QueuedMessage queued;
  queued.message = message;
  bool handled = false;
  try {
    if (dispatcher()) {
      dispatcher()(queued, handled);
    } else {
      DefaultDispatch(queued, handled);
    }
  } catch (const std::exception& e) {
    delete queued.message;
    queued.message = nullptr;
    ShowMessage(e.what());
    return;
  } catch (...) {
    delete queued.message;
    queued.message = nullptr;
    return;
  }
  // A dispatcher that leaves the message in the record did not take it.
  delete queued.message;
}

void ProcessPendingMessages() {
  if (g_processing > 0) return;
  ++g_processing;
  try {
    Ui().ProcessEvents();
    Messages().ProcessPending();
  } catch (...) {
    --g_processing;
    throw;
  }
  --g_processing;
}

}  // namespace lhp
