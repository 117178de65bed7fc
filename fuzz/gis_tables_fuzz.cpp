// libFuzzer target for the GIS table reader: the input is a P0110.DBF; the
// reader opens it for two compartments and reads every field of every row
// it hands out. Any input must give a result code, never a crash or a throw.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "checker/gis_tables.h"
#include "engine/table.h"

namespace {

std::filesystem::path scratchDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    auto d = base / ("lhp_gis_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

struct ScratchCleanup {
  ScratchCleanup() { scratchDir(); }
  ~ScratchCleanup() {
    std::error_code ec;
    std::filesystem::remove_all(scratchDir(), ec);
  }
} scratchCleanup;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = scratchDir() / "P0110.DBF";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (int odd : {1, 12}) {
    for (auto kind : {lhp::checker::GisTableKind::P0110, lhp::checker::GisTableKind::P0135}) {
      std::unique_ptr<lhp::engine::Table> rows;
      const int code = lhp::checker::OpenGisRows(file, kind, odd, rows);
      if (code < 0 || code > 5) __builtin_trap();
      if (!rows) continue;
      for (rows->first(); !rows->eof(); rows->next())
        for (const auto& field : rows->fields()) (void)rows->asString(field.name);
    }
  }
  return 0;
}
