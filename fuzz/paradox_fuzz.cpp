// libFuzzer target for the Paradox reader: the input is a .DB file, or a .DB
// and its .MB memo file framed as "MB!" + 4-byte little-endian .DB length +
// .DB bytes + .MB bytes. The target opens the table (with the password of
// the encrypted seed samples), reads every field of every record and expects
// nothing but values or one EngineError.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/engine_error.h"
#include "engine/paradox/paradox_table.h"
#include "fuzz/fuzz_scratch.h"

namespace {

const lhp::fuzz::ScratchDirectory scratch("lhp_px_fuzz_");

const std::filesystem::path& scratchDir() { return scratch.path(); }

void writeFile(const std::filesystem::path& p, const std::uint8_t* data, std::size_t size) {
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto dir = scratchDir();
  const auto db = dir / "FUZZ.DB";
  const auto mb = dir / "FUZZ.MB";
  std::error_code ec;
  std::filesystem::remove(mb, ec);
  if (size >= 7 && std::memcmp(data, "MB!", 3) == 0) {
    std::uint32_t dbLen = static_cast<std::uint32_t>(data[3]) | (static_cast<std::uint32_t>(data[4]) << 8) |
                          (static_cast<std::uint32_t>(data[5]) << 16) | (static_cast<std::uint32_t>(data[6]) << 24);
    if (dbLen > size - 7) dbLen = static_cast<std::uint32_t>(size - 7);
    writeFile(db, data + 7, dbLen);
    writeFile(mb, data + 7 + dbLen, size - 7 - dbLen);
  } else {
    writeFile(db, data, size);
  }
  // Odd-sized inputs are read with the smallest block cache: a table larger
  // than the cache is read block by block, through checks of its own.
  static const std::size_t standardCache = lhp::engine::paradox::ParadoxTable::defaultCacheBytes();
  lhp::engine::paradox::ParadoxTable::setDefaultCacheBytes(size % 2 ? 0 : standardCache);
  try {
    auto t = lhp::engine::paradox::ParadoxTable::open(db, lhp::engine::paradox::OpenMode::ReadOnly, {"Heslo"});
    const std::int64_t n = t->recordCount();
    const int fields = static_cast<int>(t->fields().size());
    for (std::int64_t r = 0; r < n; ++r) {
      for (int f = 0; f < fields; ++f) {
        try {
          (void)t->readField(r, f);
        } catch (const lhp::engine::EngineError&) {
        }
      }
    }
  } catch (const lhp::engine::EngineError&) {
  }
  return 0;
}
