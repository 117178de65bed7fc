// The user-interface services model code calls, and the default implementation that records messages.
#include "framework/core/ui_services.h"

#include <cstdio>

namespace lhp {

void RecordingUi::ShowMessage(const std::string& text) {
  if (echo_) {
    std::fprintf(stderr, "%s\n", text.c_str());
  } else {
    messages.push_back(text);
  }
}

namespace {
UiServices* g_ui = nullptr;
UiServices& defaultUi() {
  static RecordingUi* ui = new RecordingUi(true);
  return *ui;
}
}  // namespace

UiServices& Ui() { return g_ui ? *g_ui : defaultUi(); }

UiServices* SetUi(UiServices* ui) {
  UiServices* previous = g_ui;
  g_ui = ui;
  return previous;
}

}  // namespace lhp
