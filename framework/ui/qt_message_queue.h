#pragma once
// The queue of posted framework messages in a program with a display: each
// message travels as a Qt event of its own type to this object and is
// dispatched (messages.h, message_queue.h) when the event loop delivers it,
// in the main loop or wherever pending events are processed. Messages still
// waiting when the queue object dies are destroyed undelivered.
//
// A program creates one after its QApplication and installs it:
//   QtMessageQueue queue;  SetMessageQueue(&queue);  ...  SetMessageQueue(nullptr);

#include <QEvent>
#include <QObject>

#include "framework/core/message_queue.h"

namespace lhp {

class QtMessageQueue : public QObject, public MessageQueue {
 public:
  explicit QtMessageQueue(QObject* parent = nullptr);
  ~QtMessageQueue() override;

  void Post(TGremoMessage* message) override;
  // Delivers the messages posted so far without waiting for the event loop.
  void ProcessPending() override;
  std::size_t PendingCount() const override { return pending_; }

  // The Qt event type of framework messages.
  static QEvent::Type EventType();

 protected:
  bool event(QEvent* e) override;

 private:
  friend class GremoEvent;
  std::size_t pending_ = 0;
};

}  // namespace lhp
