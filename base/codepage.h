// The two single-byte code pages of the stored files and the letter case of
// Czech texts. Inside the program every text is UTF-8; settings, Paradox
// tables and the POM/TXT files are in cp1250, the exchange standard in cp852,
// and texts are converted where they cross the file boundary.
//
// The converters are table-driven and need no locale. All 256 bytes of either
// code page convert to UTF-8 and back unchanged: the five bytes that cp1250
// leaves undefined (81 83 88 90 98) stand for the control characters of the
// same number, as Windows maps them.
//
// CodePage is the one converter: cp1250 and cp852 from the tables here, the
// rarer pages that tables of other programs name (437, 1252, ISO-8859-2, ...)
// from the system's converter, read once into a table like ours; a page of
// more than one byte per character (and UTF-8) is converted per call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/exceptions.h"

namespace lhp {

// The UTF-8 form of one code point, appended.
void AppendUtf8(std::string& out, char32_t cp);

// What a conversion to a code page does with a character the page cannot
// hold, and with bytes that are no valid UTF-8.
enum class UnmappablePolicy {
  Replace,  // write '?' in its place (one per invalid byte)
  Fail,     // stop with ECodePageError
};

// The first character of a text that a code page cannot hold.
struct UnmappableChar {
  static constexpr char32_t kNotUtf8 = 0xFFFFFFFF;
  char32_t character = 0;  // the code point, or kNotUtf8: `byte` starts no valid UTF-8
  unsigned char byte = 0;
  std::size_t offset = 0;  // byte offset in the UTF-8 text
  std::size_t index = 0;   // characters before it
  // "character "ñ" (U+00F1) at position 3", positions counted in characters from 1.
  std::string describe() const;
};

class ECodePageError : public Exception {
 public:
  ECodePageError(std::string codePage, UnmappableChar where);
  const std::string& codePage() const { return codePage_; }
  const UnmappableChar& where() const { return where_; }

 private:
  std::string codePage_;
  UnmappableChar where_;
};

class CodePage {
 public:
  // The built-in tables.
  static const CodePage& cp1250();
  static const CodePage& cp852();
  // A code page by its number (1250, 852, 437, 1252, ...) or by name
  // ("CP1250", "IBM852", "ISO-8859-2", "UTF-8"; letter case ignored). Shared
  // and never freed; nullptr when the system knows no such page.
  static const CodePage* find(int number);
  static const CodePage* find(std::string_view name);

  // "CP1250", or the name the page was found by.
  const std::string& name() const { return name_; }
  // The number the page was found by; 0 when found by a name without one.
  int number() const { return number_; }

  // Bytes of this code page to UTF-8. Every byte of a single-byte page has a
  // character; in a page of more bytes per character (and in UTF-8) a byte
  // that starts no valid sequence becomes '?'.
  std::string toUtf8(std::string_view bytes) const;
  void appendUtf8(std::string& out, std::string_view bytes) const;
  // UTF-8 to bytes of this code page; under Fail, ECodePageError names the
  // first character that has no byte here.
  std::string fromUtf8(std::string_view utf8, UnmappablePolicy policy) const;
  // Fail without the exception: false when a character has no byte here or
  // the text is no valid UTF-8 (out is then unusable); `failure` (when
  // given) then holds what and where.
  bool tryFromUtf8(std::string_view utf8, std::string& out, UnmappableChar* failure = nullptr) const;

  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;
  ~CodePage();

 private:
  enum class Mode { Table, Utf8, System };
  struct Reverse;
  CodePage(std::string name, int number, Mode mode);
  static const CodePage* builtIn(const char* name, int number, const std::array<char16_t, 128>& high);
  static std::unique_ptr<CodePage> load(std::string name, int number);
  void setTable(const std::array<char32_t, 256>& table);
  bool encode(std::string_view utf8, std::string& out, UnmappablePolicy policy,
              UnmappableChar* failure) const;

  std::string name_;
  int number_;
  Mode mode_;
  std::array<std::string, 256> toUtf8_;  // Table: the UTF-8 of each byte
  bool asciiSame_ = true;                // Table: bytes 00..7F are ASCII
  std::unique_ptr<Reverse> reverse_;     // Table: character -> byte
};

// The built-in pages with the Replace policy: characters that cp1250
// cannot hold, and bytes that are no valid UTF-8, become '?'.
std::string Cp1250ToUtf8(std::string_view bytes);
std::string Utf8ToCp1250(std::string_view utf8);
std::string Cp852ToUtf8(std::string_view bytes);
// As Utf8ToCp1250, for cp852.
std::string Utf8ToCp852(std::string_view utf8);

// Upper and lower case of cp1250 text as stored plans and code lists have
// it: the letters A to Z and every letter of cp1250 (š and Š, ž and Ž, ř and Ř, ľ
// and Ľ, ...). Other characters, ß and bytes that are no valid UTF-8 are kept.
std::string UpperCaseCz(std::string_view utf8);
std::string LowerCaseCz(std::string_view utf8);
// Equal after UpperCaseCz.
bool SameTextCz(std::string_view a, std::string_view b);
// Czech alphabetical order ignoring case: -1, 0 or 1. Letters come after
// digits and other characters; "ch" is one letter after "h"; Č, Ř, Š and Ž
// are letters of their own after C, R, S and Z; the other diacritics
// (á, ď, é, ě, í, ň, ó, ť, ú, ů, ý, ...) decide only between texts that are
// otherwise equal. Answers 0 exactly when SameTextCz is true.
int CompareTextCz(std::string_view a, std::string_view b);

// Case of the letters A to Z only; every other byte is kept. The one place
// of the ASCII case rules: names of files, tables, columns, classes and
// properties are found with these.
constexpr char UpperCaseAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string UpperCaseAscii(std::string_view text);
// Inline: every look-up of a property or column by name compares with it.
inline bool SameTextAscii(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  // From the end: the names of one set share their prefix and differ in
  // their keys.
  for (std::size_t i = a.size(); i-- > 0;) {
    if (UpperCaseAscii(a[i]) != UpperCaseAscii(b[i])) return false;
  }
  return true;
}

// The number of bytes the text takes in cp1250 (one per character; a byte
// that is no valid UTF-8 counts as one), for column widths.
std::size_t Cp1250Length(std::string_view utf8);

}  // namespace lhp
