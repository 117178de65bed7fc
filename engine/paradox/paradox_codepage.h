#pragma once
// Single-byte code pages of Paradox tables (the DOS or Windows code page
// number kept in the table header: 852, 1250, 437, 1252, ...), over base's
// one converter: cp1250 and cp852 from its tables, the others read once from
// the system's converter, so that a scan converts a text without a library
// call per value. Bytes that the code page leaves undefined (cp1250: 81 83
// 88 90 98) stand for the control characters of the same number, as Windows
// maps them, so that every byte of a stored text survives a read and a write.
// A text is never stored with a replacement: a character the code page
// cannot hold fails the write. The double-byte pages of East Asian tables
// (932, 936, 949, 950) are read through the system's converter, but no text
// is written in them: field widths and the leaders of memo fields count
// bytes, and a cut through a character would store what no reader accepts.

#include <string>
#include <string_view>

namespace lhp {
class CodePage;
struct UnmappableChar;
}  // namespace lhp

namespace lhp::engine::paradox {

class CodePage {
 public:
  // The converter for a code page number; shared and never freed.
  // Throws EngineError when the system knows no such code page.
  static const CodePage& get(int number);

  int number() const { return number_; }
  // A page of one or two bytes a character, whose texts we do not write.
  bool doubleByte() const;
  // Bytes of this code page to UTF-8.
  std::string toUtf8(std::string_view bytes) const;
  void appendUtf8(std::string& out, std::string_view bytes) const;
  // Bytes 01..7F are the same characters in UTF-8 (a text of them converts
  // to itself, which a scan takes without a look at each byte).
  bool asciiSame() const { return asciiSame_; }
  // UTF-8 to bytes of this code page. Answers false when a character has no
  // byte in the code page or the text is no valid UTF-8 (out is then
  // unusable); `failure` (when given) then says which character and where.
  bool fromUtf8(std::string_view utf8, std::string& out, UnmappableChar* failure = nullptr) const;
  // The bytes of a field's text; EngineError naming the table, the field,
  // the code page and the first character it cannot hold with its position,
  // or that the page is a double-byte one.
  std::string fieldBytes(std::string_view utf8, const std::string& field, const std::string& table) const;

 private:
  CodePage(int number, const lhp::CodePage& page);
  int number_;
  const lhp::CodePage* page_;
  bool asciiSame_ = false;
};

}  // namespace lhp::engine::paradox
