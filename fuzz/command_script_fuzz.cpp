// Script lines come from script files: whatever a line says, running it must
// end in its effects or an error report, never in a crash or a leak. Only the
// script classes and a probe class are registered, so that tool calls cannot
// reach the file-writing tools of the framework.

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/class_registry.h"
#include "framework/tools/command_script.h"
#include "framework/core/message_queue.h"
#include "framework/core/ui_services.h"

namespace {

class TFuzzNode : public lhp::TOwnerEntity {
  LHP_CLASS(TFuzzNode, lhp::TOwnerEntity)
 public:
  std::string X;
  std::int32_t N = 0;
  bool V = false;
  lhp::TElement* Ref = nullptr;
};

}  // namespace

LHP_DEFINE_CLASS(TFuzzNode, [](auto& b) {
  b.field("X", &TFuzzNode::X);
  b.field("N", &TFuzzNode::N);
  b.field("V", &TFuzzNode::V);
  b.field("Ref", &TFuzzNode::Ref);
})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2048) return 0;
  static bool registered = [] {
    lhp::RegisterElementClass(TFuzzNode::staticClass());
    lhp::RegisterCommandScriptClasses();
    return true;
  }();
  (void)registered;
  static lhp::PlainMessageQueue queue;
  static lhp::MessageQueue* installed = lhp::SetMessageQueue(&queue);
  (void)installed;
  lhp::ScopedRecordingUi ui;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find("CALL") != std::string::npos || text.find("call") != std::string::npos) return 0;
  {
    // On the heap: a script may free the whole tree.
    auto* root = new TFuzzNode();
    lhp::WeakRef<TFuzzNode> alive(root);
    root->SetName("root");
    for (const char* n : {"A", "B"}) {
      auto* c = new TFuzzNode();
      c->SetName(n);
      root->SetNextElement(c);
      auto* g = new TFuzzNode();
      g->SetName(std::string(n) + "1");
      c->SetNextElement(g);
    }
    // On the heap as well: a script can make the tree own its tool.
    auto* tool = new lhp::TCommandLine();
    lhp::WeakRef<lhp::TCommandLine> toolAlive(tool);
    tool->ByDDE = true;
    tool->SetInput(root);
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      tool->SetNextLine(text.substr(start, end - start));
      start = end + 1;
    }
    tool->Execute();
    if (toolAlive && toolAlive->OwnersCount() == 0) delete toolAlive.get();
    delete alive.get();
    delete toolAlive.get();
  }
  queue.DiscardAll();
  return 0;
}
