// The two single-byte code pages of the stored files and the letter case of
// Czech texts. Inside the program every text is UTF-8; settings, Paradox
// tables and the POM/TXT files are in cp1250, the exchange standard in cp852,
// and texts are converted where they cross the file boundary.
//
// The converters are table-driven and need no locale. All 256 bytes of either
// code page convert to UTF-8 and back unchanged: the five bytes that cp1250
// leaves undefined (81 83 88 90 98) stand for the control characters of the
// same number, as Windows maps them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lhp {

std::string Cp1250ToUtf8(std::string_view bytes);
// Characters that cp1250 cannot hold, and bytes that are no valid UTF-8,
// become '?'.
std::string Utf8ToCp1250(std::string_view utf8);
std::string Cp852ToUtf8(std::string_view bytes);
// As Utf8ToCp1250, for cp852.
std::string Utf8ToCp852(std::string_view utf8);

// Upper and lower case as the Windows programs had it under cp1250: the
// letters A to Z and every letter of cp1250 (š and Š, ž and Ž, ř and Ř, ľ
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

// Case of the letters A to Z only; every other byte is kept.
std::string UpperCaseAscii(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);

// The number of bytes the text takes in cp1250 (one per character; a byte
// that is no valid UTF-8 counts as one), for column widths.
std::size_t Cp1250Length(std::string_view utf8);

}  // namespace lhp
