#pragma once
// Where posted framework messages wait, and how a message is dispatched.
//
// A posted message travels as a queued record: message number 1024 (the
// framework's user message), first parameter 0, the message object. The
// plain queue keeps the records in memory and delivers them when pending
// events are processed; it serves tests and programs without a display. A
// program with a display installs the Qt-backed queue (framework/ui).
//
// Dispatch is a process-wide service, so that programs without a world
// object deliver messages too. When a world is installed it dispatches
// (TWorld::DispatchMessage); otherwise the message goes to its receiver.
// Either way a message that nobody took is destroyed afterwards, and a
// message whose sender or receiver has died is destroyed undelivered.

#include <cstdint>
#include <deque>
#include <functional>

namespace lhp {

class TGremoMessage;

constexpr std::uint32_t kGremoMessageNumber = 1024;

struct QueuedMessage {
  std::uint32_t number = kGremoMessageNumber;
  std::intptr_t wParam = 0;
  TGremoMessage* message = nullptr;  // the framework message (second parameter)
};

class MessageQueue {
 public:
  virtual ~MessageQueue() = default;
  // Takes the message; it is dispatched later by DispatchQueued.
  virtual void Post(TGremoMessage* message) = 0;
  // Dispatches what was waiting when the call began.
  virtual void ProcessPending() = 0;
  virtual std::size_t PendingCount() const = 0;
};

// Keeps records in memory (tests, programs without a display).
class PlainMessageQueue : public MessageQueue {
 public:
  ~PlainMessageQueue() override;
  void Post(TGremoMessage* message) override;
  void ProcessPending() override;
  std::size_t PendingCount() const override { return queue_.size(); }
  // Destroys every waiting message undelivered.
  void DiscardAll();

 private:
  std::deque<TGremoMessage*> queue_;
};

// The queue in force; a plain queue until a program installs another.
MessageQueue& Messages();
// Installs a queue (nullptr restores the plain one); answers the previous one.
MessageQueue* SetMessageQueue(MessageQueue* queue);

// The dispatcher hook that the world installs: it takes the record and a
// handled flag, and destroys the message unless a handler took it.
using MessageDispatcher = std::function<void(QueuedMessage&, bool&)>;
void SetMessageDispatcher(MessageDispatcher dispatcher);

// Dispatches one message and destroys it unless a handler took it. Used by
// the queues and by TGremoMessage::Send.
void DispatchMessageObject(TGremoMessage* message);
// The dispatch without a world: to the receiver, then destroy.
void DefaultDispatch(QueuedMessage& queued, bool& handled);

// Lets pending user-interface events run once and dispatches the waiting
// messages. A call made while pending events are already being processed
// (from inside a handler) returns at once, so handlers are never re-entered
// from their own progress reports.
void ProcessPendingMessages();

}  // namespace lhp
