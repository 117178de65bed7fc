// Framework message classes and their sending between elements.
#include "framework/core/messages.h"

#include <cstdint>
#include <ctime>

#include "base/civil_date.h"
#include "framework/core/class_registry.h"
#include "framework/core/message_queue.h"

namespace lhp {

// Builds framework messages and sends them on their way: Send dispatches at once, while Post
// leaves the message with the queue in force for a later round. A message that is sent or posted
// must live on the heap, because the dispatch deletes it unless a handler takes it. The setters
// note whether a sender or receiver was given, and Orphaned uses this to tell a freed element from
// one never named.
TDateTime NowAsDateTime() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const std::int64_t days =
      DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + kDateTimeOf1970;
  // The time of day becomes a fraction of a day: 18:00:00 gives 64800 / 86400 = 0.75.
  double fraction = (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400.0;
  return TDateTime{static_cast<double>(days) + fraction};
}

LHP_DEFINE_CLASS(TGremoMessage, [](auto& b) {
  b.prop("Sender", &TGremoMessage::Sender, &TGremoMessage::SetSender);
  b.prop("Receiver", &TGremoMessage::Receiver, &TGremoMessage::SetReceiver);
  b.field("Message", &TGremoMessage::Message);
  b.prop("Data", &TGremoMessage::Data, &TGremoMessage::SetData);
  b.field("KillData", &TGremoMessage::KillData).defaultValue(0);
  b.field("Time", &TGremoMessage::Time);
  b.writeOnly("PostIt", &TGremoMessage::SetPostIt);
  b.writeOnly("SendIt", &TGremoMessage::SetSendIt);
})

LHP_DEFINE_CLASS(TGremoTextMessage, [](auto& b) { b.field("Text", &TGremoTextMessage::Text); })

TGremoMessage::TGremoMessage(std::int32_t code, TElement* sender, TElement* receiver,
                             TElement* data)
    : Message(code), Time(NowAsDateTime()) {
  SetSender(sender);
  SetReceiver(receiver);
  data_ = data;
}

TGremoMessage::~TGremoMessage() {
  if (KillData) {
    // Data that died earlier reads as null here, and deleting null does nothing.
    TElement* d = data_.get();
    data_.reset();
    try {
      delete d;
    } catch (...) {
      // A failure while the data dies is no concern of the message.
    }
  }
}

void TGremoMessage::SetSender(TElement* e) {
  sender_ = e;
  // Setting null clears the flag, so a message without a sender is not an orphan.
  hadSender_ = e != nullptr;
}

void TGremoMessage::SetReceiver(TElement* e) {
  receiver_ = e;
  hadReceiver_ = e != nullptr;
}

bool TGremoMessage::Orphaned() const {
  return (hadSender_ && !sender_.get()) || (hadReceiver_ && !receiver_.get());
}

void TGremoMessage::Send() { DispatchMessageObject(this); }

void TGremoMessage::Post() { Messages().Post(this); }

void TGremoMessage::SetSendIt(std::int32_t code) {
  if (code != 0) Message = code;
  // The message may already be destroyed when Send returns, so no member may be touched after it.
  Send();
}

void TGremoMessage::SetPostIt(std::int32_t code) {
  if (code != 0) Message = code;
  Post();
}

void RegisterMessageClasses() { RegisterElementClass(TGremoMessage::staticClass()); }

}  // namespace lhp
