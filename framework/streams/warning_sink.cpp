// Sinks for the warnings and the progress of stream files.
#include "framework/streams/warning_sink.h"

namespace lhp {

std::vector<std::string> WarningList::texts() const {
  std::vector<std::string> t;
  t.reserve(items.size());
  for (const auto& w : items) t.push_back(w.text);
  return t;
}

void ProgressLog::Begin(const std::string& processName, std::int64_t, std::int64_t maximum) {
  begins.push_back(processName);
  max = maximum;
}

}  // namespace lhp
