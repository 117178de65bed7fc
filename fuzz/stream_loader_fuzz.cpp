// Feeds arbitrary bytes to the framework stream loader (both layouts). A
// file that loads must save and load again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/core/class_registry.h"
#include "framework/streams/gmx_writer.h"
#include "framework/streams/stream_format.h"
#include "framework/streams/stream_loader.h"
#include "framework/core/ui_services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lhp;
  static RecordingUi* ui = [] {
    RegisterFrameworkClasses();
    auto* u = new RecordingUi;
    SetUi(u);
    return u;
  }();
  ui->messages.clear();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  WarningList warnings;
  LoadedTree tree;
  try {
    tree = LoadStreamBytes(bytes, "fuzz.gmx", &warnings);
  } catch (const Exception&) {
    return 0;
  }
  if (tree.root) {
    GmxWriteOptions options;
    std::string again = WriteModelFile(*tree.root, options);
    try {
      LoadedTree second = LoadStreamBytes(again, "again.gmx");
      FreeLoadedTree(second);
    } catch (const Exception&) {
      std::abort();  // what we write we must read
    }
  }
  FreeLoadedTree(tree);
  return 0;
}
