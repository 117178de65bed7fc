// libFuzzer target for the description file of old records: the input is
// the .tlh file beside a fixed data file of several sub-compartments, whose
// compartment is then built with the notes of its stands.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "fuzz/fuzz_scratch.h"
#include "sources/old_records.h"

namespace {

const lhp::fuzz::ScratchDirectory scratch("lhp_oldtlh_fuzz_");

// Compartment 1 with sub-compartments a to e, two owners in c.
std::string dataFile() {
  std::string out;
  const char* rows[] = {"a100", "b100", "c100", "c205", "d100", "e100"};
  for (const char* r : rows) {
    std::string line(160, ' ');
    line.replace(0, 11, "ABCDE123456");
    line.replace(13, 3, "001");
    line[16] = r[0];
    line.replace(19, 3, std::string(r + 1, 3));
    line.replace(33, 3, "1  ");
    line.replace(36, 7, "0150040");
    line.replace(56, 3, "SM ");
    out += line + "\r\n";
  }
  return out;
}

void write(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (lhp::RegisterForestClasses(), true);
  (void)registered;
  static const std::string records = dataFile();
  const auto file = scratch.path() / "123456.01V";
  write(file, reinterpret_cast<const std::uint8_t*>(records.data()), records.size());
  write(scratch.path() / "12345601.tlh", data, size);
  lhp::ScopedRecordingUi ui;
  lhp::sources::TUnivStareLHP reader;
  reader.SetJmenoSouboru(file.string());
  if (!reader.Open()) __builtin_trap();
  auto o = lhp::sources::NactiOddeleni_LHP(reader, nullptr);
  if (!o || !reader.Eof() || o->DilecMN()->Count() != 5) __builtin_trap();
  return 0;
}
