#include "framework/core/messages.h"

#include <ctime>

#include "framework/core/class_registry.h"
#include "framework/core/message_queue.h"

namespace lhp {

TDateTime NowAsDateTime() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // Days from 30.12.1899 to the local date, by the civil-from-days formula.
  auto daysFromCivil = [](int y, unsigned m, unsigned d) -> long {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
  };
  long days = daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                            static_cast<unsigned>(local.tm_mday)) -
              daysFromCivil(1899, 12, 30);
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
  Send();
}

void TGremoMessage::SetPostIt(std::int32_t code) {
  if (code != 0) Message = code;
  Post();
}

void RegisterMessageClasses() { RegisterElementClass(TGremoMessage::staticClass()); }

}  // namespace lhp
