#pragma once
// Framework messages between elements. A message names its sender, its
// receiver, a code and an optional data element. It is either sent (handled
// before the call returns) or posted (queued and handled when the program
// next takes pending events). Either way the message is destroyed after it
// has been dispatched, unless a handler took it by clearing the variable it
// was handed in.
//
// Sender, receiver and data are weak references: a message that outlives its
// sender or receiver is dropped when its turn comes, never delivered to a
// freed element; data that died on the way reads as nil.

#include <cstdint>
#include <string>

#include "framework/core/element.h"

namespace lhp {

// The local date and time now, in days since 30.12.1899.
TDateTime NowAsDateTime();

class TGremoMessage : public TElement {
  LHP_CLASS(TGremoMessage, TElement)
 public:
  TGremoMessage() : TGremoMessage(0, nullptr, nullptr, nullptr) {}
  TGremoMessage(std::int32_t code, TElement* sender, TElement* receiver, TElement* data);
  ~TGremoMessage() override;

  TElement* Sender() const { return sender_.get(); }
  void SetSender(TElement* e);
  TElement* Receiver() const { return receiver_.get(); }
  void SetReceiver(TElement* e);
  TElement* Data() const { return data_.get(); }
  void SetData(TElement* e) { data_ = e; }

  std::int32_t Message = 0;
  bool KillData = false;
  TDateTime Time;

  // Delivered at once; the message is destroyed afterwards (unless taken).
  // The caller gives up the message.
  void Send();
  // Queued; the call returns at once. The caller gives up the message.
  void Post();
  // Commands: a code other than 0 becomes Message, then the message goes.
  void SetSendIt(std::int32_t code);
  void SetPostIt(std::int32_t code);

  // True when the message had a sender or a receiver that has been freed since.
  bool Orphaned() const;

 private:
  WeakRef<TElement> sender_;
  WeakRef<TElement> receiver_;
  WeakRef<TElement> data_;
  bool hadSender_ = false;
  bool hadReceiver_ = false;
};

class TGremoTextMessage : public TGremoMessage {
  LHP_CLASS(TGremoTextMessage, TGremoMessage)
 public:
  TGremoTextMessage() = default;
  TGremoTextMessage(std::int32_t code, TElement* sender, TElement* receiver, const std::string& text)
      : TGremoMessage(code, sender, receiver, nullptr), Text(text) {}

  std::string Text;
};

// Registers TGremoMessage (the text message is not registered).
void RegisterMessageClasses();

}  // namespace lhp
