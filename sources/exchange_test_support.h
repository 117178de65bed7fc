#pragma once
// Helpers of the exchange-standard tests (header only, not part of the
// library): writing small *.FST files in cp852 with CR LF line ends.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/codepage.h"

namespace lhp::sources::testing {

// The bytes of a data file: separators, the column count line, the names,
// the announced row count and the rows (UTF-8, converted to cp852), each
// line ended by CR LF unless lastLineEnd is false.
inline std::string DataFileBytes(const std::vector<std::string>& columns, const std::vector<std::string>& rows,
                                 int announced = -1, bool lastLineEnd = true, char sep = '|', char multi = ',') {
  std::string out;
  out += sep;
  out += "\r\n";
  out += multi;
  out += "\r\n";
  out += std::to_string(columns.size()) + "\r\n";
  for (const std::string& c : columns) out += c + "\r\n";
  out += std::to_string(announced < 0 ? static_cast<int>(rows.size()) : announced) + "\r\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out += Utf8ToCp852(rows[i]);
    if (lastLineEnd || i + 1 < rows.size()) out += "\r\n";
  }
  return out;
}

// The bytes of a code-list file.
inline std::string CodeListFileBytes(const std::string& name, const std::vector<std::string>& columns,
                                     const std::vector<std::string>& rows, int announced = -1, char sep = '|') {
  std::string out = Utf8ToCp852(name) + "\r\n" + std::to_string(columns.size()) + "\r\n";
  for (const std::string& c : columns) out += c + "\r\n";
  out += sep;
  out += "\r\n";
  out += std::to_string(announced < 0 ? static_cast<int>(rows.size()) : announced) + "\r\n";
  for (const std::string& r : rows) out += Utf8ToCp852(r) + "\r\n";
  return out;
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream f(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace lhp::sources::testing
