// libFuzzer target for the old 160-column record reader and the compartment
// builder: the input is a data file; every compartment in it is built. Any
// input must end in a whole tree or messages, never a crash or a loop.

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "fuzz/fuzz_scratch.h"
#include "sources/old_records.h"

namespace {

const lhp::fuzz::ScratchDirectory scratch("lhp_oldrec_fuzz_");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (lhp::RegisterForestClasses(), true);
  (void)registered;
  const auto file = scratch.path() / "123456.01V";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  lhp::ScopedRecordingUi ui;
  lhp::sources::TUnivStareLHP reader;
  reader.SetJmenoSouboru(file.string());
  if (!reader.Open()) return 0;
  std::int64_t guard = 0;
  while (!reader.Eof()) {
    const std::int64_t line = reader.CisloRadku();
    auto o = lhp::sources::NactiOddeleni_LHP(reader, nullptr);
    if (!o) __builtin_trap();
    // Every build moves the reader on.
    if (!reader.Eof() && reader.CisloRadku() == line) __builtin_trap();
    if (++guard > 1000000) __builtin_trap();
  }
  lhp::TLHC lhc;
  reader.First();
  if (!reader.Eof()) lhp::sources::NactiLHC_LHP(lhc, reader, {});
  return 0;
}
