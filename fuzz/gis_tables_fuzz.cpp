// libFuzzer target for the GIS table reader: the input is a P0110.DBF; the
// reader opens it for two compartments and reads every field of every row
// it hands out. Any input must give a result code, never a crash or a throw.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "checker/gis_tables.h"
#include "engine/table.h"
#include "fuzz/fuzz_scratch.h"

namespace {

const lhp::fuzz::ScratchDirectory scratch("lhp_gis_fuzz_");

const std::filesystem::path& scratchDir() { return scratch.path(); }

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
