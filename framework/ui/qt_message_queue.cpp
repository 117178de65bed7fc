// The queue of posted framework messages over the Qt event loop.
#include "framework/ui/qt_message_queue.h"

#include <QCoreApplication>

#include "framework/core/messages.h"

namespace lhp {

// One posted message; the event owns it until it is dispatched.
class GremoEvent : public QEvent {
 public:
  GremoEvent(TGremoMessage* m, QtMessageQueue* queue)
      : QEvent(QtMessageQueue::EventType()), message_(m), queue_(queue) {
    ++queue_->pending_;
  }
  ~GremoEvent() override {
    delete message_;
    if (queue_ && queue_->pending_ > 0) --queue_->pending_;
  }
  GremoEvent(const GremoEvent&) = delete;
  GremoEvent& operator=(const GremoEvent&) = delete;

  TGremoMessage* take() {
    TGremoMessage* m = message_;
    message_ = nullptr;
    return m;
  }
  // The queue is going away: the event no longer counts for it.
  void detach() { queue_ = nullptr; }

 private:
  TGremoMessage* message_;
  QtMessageQueue* queue_;
};

QEvent::Type QtMessageQueue::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QtMessageQueue::QtMessageQueue(QObject* parent) : QObject(parent) {}

QtMessageQueue::~QtMessageQueue() {
  if (&Messages() == this) SetMessageQueue(nullptr);
  // Qt deletes the events still posted to this object; they must not count
  // for a queue that is gone.
  pending_ = 0;
  QCoreApplication::removePostedEvents(this, EventType());
}

void QtMessageQueue::Post(TGremoMessage* message) {
  if (!message) return;
  QCoreApplication::postEvent(this, new GremoEvent(message, this));
}

void QtMessageQueue::ProcessPending() { QCoreApplication::sendPostedEvents(this, EventType()); }

bool QtMessageQueue::event(QEvent* e) {
  if (e->type() != EventType()) return QObject::event(e);
  auto* ge = static_cast<GremoEvent*>(e);
  TGremoMessage* m = ge->take();
  if (pending_ > 0) --pending_;
  ge->detach();
  DispatchMessageObject(m);
  return true;
}

}  // namespace lhp
