/*
 * Captures framework messages so that a test can check what was posted. While a MessageRecorder
 * exists, its own queue is installed and its dispatcher copies each message into seen, calls
 * onMessage and then passes it on to DefaultDispatch. Queued messages are run by deliver().
 */
#pragma once
// Test support: a plain queue of the test's own and a record of every
// message dispatched while it is installed.

#include <string>
#include <vector>

#include "framework/core/message_queue.h"
#include "framework/core/messages.h"
#include "framework/tools/tools.h"

namespace lhp::testing_support {

// Fields that a message's type does not have keep their defaults. The element pointers do not keep
// their elements alive, so use them for comparison.
struct Seen {
  std::int32_t code = 0;
  TElement* sender = nullptr;
  TElement* receiver = nullptr;
  std::string text;
  std::string processName;
  std::int32_t progress = 0;
  std::int32_t min = 0;
  std::int32_t max = 0;
};

class MessageRecorder {
 public:
  MessageRecorder() {
    previous_ = SetMessageQueue(&queue);
    // The lambda captures this, which is why the recorder cannot be copied.
    SetMessageDispatcher([this](QueuedMessage& q, bool& handled) {
      if (TGremoMessage* m = q.message) {
        Seen s;
        s.code = m->Message;
        s.sender = m->Sender();
        s.receiver = m->Receiver();
        if (auto* t = As<TGremoTextMessage>(m)) s.text = t->Text;
        if (auto* p = As<TProgressMessage>(m)) {
          s.processName = p->ProcessName;
          s.progress = p->Progress;
          s.min = p->MinProgress;
          s.max = p->MaxProgress;
        }
        seen.push_back(s);
        if (onMessage) onMessage(*m);
      }
      DefaultDispatch(q, handled);
    });
  }
  ~MessageRecorder() {
    // The dispatcher goes first because it refers to this object. Leftover messages are dropped
    // before the previous queue returns.
    SetMessageDispatcher(nullptr);
    queue.DiscardAll();
    SetMessageQueue(previous_);
  }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  void deliver() { queue.ProcessPending(); }
  std::vector<std::int32_t> codes() const {
    std::vector<std::int32_t> c;
    for (const auto& s : seen) c.push_back(s.code);
    return c;
  }

  PlainMessageQueue queue;
  std::vector<Seen> seen;
  std::function<void(TGremoMessage&)> onMessage;

 private:
  MessageQueue* previous_ = nullptr;
};

}  // namespace lhp::testing_support
