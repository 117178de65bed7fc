#pragma once
// Single-byte code pages of Paradox tables (the DOS or Windows code page
// number kept in the table header: 852, 1250, 437, 1252, ...).
//
// The converter is a 256-entry table built once per code page with glibc
// iconv, so that a scan converts a text without a library call per value.
// Bytes that the code page leaves undefined (cp1250: 81 83 88 90 98) stand
// for the control characters of the same number, as Windows maps them, so
// that every byte of a stored text survives a read and a write.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lhp::engine::paradox {

class CodePage {
 public:
  // The converter for a code page number; shared and never freed.
  // Throws EngineError when glibc iconv does not know the code page.
  static const CodePage& get(int number);

  int number() const { return number_; }
  // Bytes of this code page to UTF-8.
  std::string toUtf8(std::string_view bytes) const;
  void appendUtf8(std::string& out, std::string_view bytes) const;
  // UTF-8 to bytes of this code page. Answers false when a character has no
  // byte in the code page or the text is no valid UTF-8 (out is then unusable).
  bool fromUtf8(std::string_view utf8, std::string& out) const;

 private:
  explicit CodePage(int number);
  int number_;
  std::array<std::string, 256> toUtf8_;
  std::unordered_map<char32_t, unsigned char> fromUnicode_;
};

}  // namespace lhp::engine::paradox
