// The model of the progress window of long loads, independent of any display.
#include "framework/core/progress_window.h"

namespace lhp {
namespace {
ProgressWindowFactory& factory() {
  static ProgressWindowFactory f;
  return f;
}
}  // namespace

std::unique_ptr<ProgressWindow> NewProgressWindow() {
  if (factory()) {
    if (auto w = factory()()) return w;
  }
  return std::make_unique<ProgressWindow>();
}

ProgressWindowFactory SetProgressWindowFactory(ProgressWindowFactory f) {
  ProgressWindowFactory previous = std::move(factory());
  factory() = std::move(f);
  return previous;
}

}  // namespace lhp
