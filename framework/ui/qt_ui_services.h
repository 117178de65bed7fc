#pragma once
// The framework's user-interface services in a program with a display:
// message boxes, the beep, the busy cursor and pending events through Qt.

#include "framework/core/ui_services.h"

namespace lhp {

class QtUiServices : public UiServices {
 public:
  // The title of message boxes (the program's name).
  explicit QtUiServices(std::string title = {}) : title_(std::move(title)) {}
  void ShowMessage(const std::string& text) override;
  void Beep() override;
  void SetBusyCursor(bool busy) override;
  // Lets pending events run once, without user input: no handler may start
  // new work while, for instance, a tree is half freed.
  void ProcessEvents() override;

 private:
  std::string title_;
};

}  // namespace lhp
