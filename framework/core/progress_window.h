#pragma once
// The progress window of long loads, as model code sees it. The caller
// owns the window for the whole work: it sets MaxValue, shows the window,
// sets Progress as the work advances and destroys the window at the end.
// When the user closes the window, it only disappears and DoCloseQuery
// turns true: the work may stop, and may still write Progress meanwhile.
//
// A program with a display installs a factory of real windows
// (framework/ui/gauge_form.h); otherwise windows only keep their values.

#include <cstdint>
#include <functional>
#include <memory>

namespace lhp {

class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  virtual void SetMaxValue(std::int32_t max) { max_ = max; }
  virtual std::int32_t MaxValue() const { return max_; }
  virtual void SetProgress(std::int32_t value) { progress_ = value; }
  virtual std::int32_t Progress() const { return progress_; }
  virtual void Show() { shown_ = true; }
  virtual void Close() { shown_ = false; }
  virtual bool IsShown() const { return shown_; }
  // True once the user asked the window to close (the work should stop).
  virtual bool DoCloseQuery() const { return closeQuery_; }
  // What a window does when the user closes it.
  virtual void RequestClose() {
    closeQuery_ = true;
    shown_ = false;
  }

 private:
  std::int32_t max_ = 100;
  std::int32_t progress_ = 0;
  bool shown_ = false;
  bool closeQuery_ = false;
};

using ProgressWindowFactory = std::function<std::unique_ptr<ProgressWindow>()>;

// A new window from the installed factory (a plain ProgressWindow without one).
std::unique_ptr<ProgressWindow> NewProgressWindow();
// Installs a factory (an empty one restores the default); answers the previous one.
ProgressWindowFactory SetProgressWindowFactory(ProgressWindowFactory factory);

}  // namespace lhp
