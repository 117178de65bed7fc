// The message sink of the forest computations: show-once by default.

#include "forest/base/forest_messages.h"

#include "framework/core/ui_services.h"

namespace lhp {

namespace {
// Routes each report to the installed sink, or to one process-wide show-once sink while none is
// installed.
ShowOnceSink& defaultSink() {
  static ShowOnceSink sink;
  return sink;
}
// Not owned: SetForestMessageSink hands the previous sink back without deleting it.
ForestMessageSink* installed = nullptr;
}  // namespace

void ShowOnceSink::Report(const std::string& text) {
  // insert yields true only for a new text, so repeats stay silent.
  if (shown_.insert(text).second) ShowMessage(text);
}

void ReportForestMessage(const std::string& text) { (installed ? *installed : defaultSink()).Report(text); }

ForestMessageSink* SetForestMessageSink(ForestMessageSink* sink) {
  ForestMessageSink* previous = installed;
  installed = sink;
  return previous;
}

void ClearShownForestMessages() { defaultSink().Clear(); }

}  // namespace lhp
