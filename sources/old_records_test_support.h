#pragma once
// Helpers of the old-records tests (header only, not part of the library):
// 160-column records built from field values, description records and the
// files of a unit written into a directory.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "framework/tools/general_helpers.h"
#include "sources/old_records.h"

namespace lhp::sources::testing {

// Field number -> text (UTF-8, at most the field's width); the record is
// padded with blanks to 160 columns.
using Pole = std::map<int, std::string>;

inline std::string Veta(const Pole& fields) {
  std::string line(kOldRecordColumns, ' ');
  for (const auto& [n, text] : fields) {
    const OldRecordField& f = OldRecordFieldAt(n);
    const std::string bytes = CodePage::cp1250().fromUtf8(text, UnmappablePolicy::Fail);
    line.replace(static_cast<std::size_t>(f.from - 1), bytes.size(), bytes);
  }
  return line;
}

// A species record of unit 123456 (owner kind 1, code 100), with overrides.
inline Pole Druh(int odd, const std::string& dil, const std::string& psk, Pole extra = {}) {
  Pole p{{1, "ABCDE"},
         {2, "1"},
         {3, "23"},
         {4, "45"},
         {5, "6"},
         {6, "01"},
         {7, PadLeft(std::to_string(odd), 3, '0')},
         {8, dil},
         {9, "10"},
         {10, "100"},
         {13, "1"},
         {16, psk},
         {17, "0150"},
         {18, "040"},
         {19, "123"},
         {20, "08010"},
         {21, "3K1"},
         {22, "10"},
         {23, "SM "},
         {24, "100"},
         {25, "0150"},
         {30, "0300"},
         {31, "001"},
         {32, "00450"},
         {64, "02"}};
  for (auto& [n, v] : extra) p[n] = v;
  return p;
}

inline std::string Soubor(const std::vector<Pole>& records) {
  std::string out;
  for (const Pole& r : records) out += Veta(r) + "\r\n";
  return out;
}

// One description record: texts 1..9 (UTF-8, up to 88 bytes each).
inline std::string Popis(const std::vector<std::string>& texts) {
  std::string rec(kDescriptionRecordSize, '\0');
  for (std::size_t i = 0; i < texts.size() && i < 9; ++i) {
    const std::string bytes = CodePage::cp1250().fromUtf8(texts[i], UnmappablePolicy::Fail);
    rec[i * kDescriptionTextSize] = static_cast<char>(bytes.size());
    rec.replace(i * kDescriptionTextSize + 1, bytes.size(), bytes);
  }
  return rec;
}

inline void Zapis(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace lhp::sources::testing
