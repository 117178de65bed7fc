#pragma once
// What the framework asks of the user interface: message boxes, the system
// beep, the busy cursor and letting pending events run. Model code calls
// these; a program with a display installs a Qt-backed implementation, tests
// and programs without a display keep the default, which records the
// messages and writes them to standard error.

#include <string>
#include <vector>

namespace lhp {

class UiServices {
 public:
  virtual ~UiServices() = default;
  // A message box with an OK button (modal in a program with a display).
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void Beep() {}
  // Turns the busy (hour-glass) cursor on or off; calls nest.
  virtual void SetBusyCursor(bool busy) { (void)busy; }
  // Lets pending user-interface events run once.
  virtual void ProcessEvents() {}
};

// Records every message for tests to read; with echo, writes it to stderr instead
// (the default services of a program without a display).
class RecordingUi : public UiServices {
 public:
  explicit RecordingUi(bool echo = false) : echo_(echo) {}
  void ShowMessage(const std::string& text) override;
  void Beep() override { ++beeps; }
  void SetBusyCursor(bool busy) override { busyDepth += busy ? 1 : -1; }
  void ProcessEvents() override { ++eventRounds; }

  std::vector<std::string> messages;
  int beeps = 0;
  int busyDepth = 0;
  int eventRounds = 0;

 private:
  bool echo_;
};

// The services in force; never null.
UiServices& Ui();
// Installs services (nullptr restores the default); answers the previous ones.
UiServices* SetUi(UiServices* ui);

// Shorthand for Ui().ShowMessage.
inline void ShowMessage(const std::string& text) { Ui().ShowMessage(text); }

// Installs a RecordingUi for the lifetime of the guard (for tests).
class ScopedRecordingUi {
 public:
  ScopedRecordingUi() : previous_(SetUi(&ui)) {}
  ~ScopedRecordingUi() { SetUi(previous_); }
  ScopedRecordingUi(const ScopedRecordingUi&) = delete;
  ScopedRecordingUi& operator=(const ScopedRecordingUi&) = delete;
  RecordingUi ui;

 private:
  UiServices* previous_;
};

// Keeps the busy cursor on while alive.
class BusyCursor {
 public:
  BusyCursor() { Ui().SetBusyCursor(true); }
  ~BusyCursor() { Ui().SetBusyCursor(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace lhp
