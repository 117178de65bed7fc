// INI files come from other programs and from users' editors: reading any
// bytes must give a file that saves and reads back to the same sections,
// keys and values, and a value written must read back as written.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/ini_file.h"

namespace {

std::filesystem::path scratch(const char* tag) {
  return std::filesystem::temp_directory_path() / ("lhp-ini-fuzz-" + std::to_string(::getpid()) + "-" + tag + ".ini");
}

void check(bool ok) {
  if (!ok) std::abort();
}

// Every section and key of a as b reads them.
void sameContent(const lhp::IniFile& a, const lhp::IniFile& b) {
  check(a.SectionNames() == b.SectionNames());
  for (const std::string& s : a.SectionNames()) {
    check(a.ReadSectionKeys(s) == b.ReadSectionKeys(s));
    for (const std::string& k : a.ReadSectionKeys(s)) check(a.ReadString(s, k, "\x01") == b.ReadString(s, k, "\x01"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const auto in = scratch("in");
  const auto out = scratch("out");
  {
    std::ofstream f(in, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    lhp::IniFile first(in);
    const std::string text = first.Text();
    std::filesystem::copy_file(in, out, std::filesystem::copy_options::overwrite_existing);
    lhp::IniFile copy(out);
    copy.Save();
    lhp::IniFile again(out);
    check(again.Text() == text);
    sameContent(first, again);

    // A value written reads back as written (values are trimmed and keep no
    // line breaks; names without "=", "[", "]" and ";").
    again.WriteString("Fuzz", "Key", "a = b 'c'");
    again.Save();
    lhp::IniFile written(out);
    check(written.ReadString("Fuzz", "Key", "") == "a = b 'c'");
    for (const std::string& s : first.SectionNames()) check(written.SectionExists(s));
  } catch (const lhp::EIniFileError&) {
  }
  std::error_code ec;
  std::filesystem::remove(in, ec);
  std::filesystem::remove(out, ec);
  return 0;
}
