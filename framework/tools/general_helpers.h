// General helpers of the forest model and the data sources: alarms, the
// clean-up of stale Paradox lock files, the write test of a directory, INI
// read and write in one call, the computer's name, the letter tables between
// code pages, texts for SQL (with typed values for binding), text splitting
// and padding, the short codes of designations, rounding and a guarded power,
// and the status writer that keeps the window alive during long work.
//
// Texts are UTF-8 unless a function says it works on the bytes of a code
// page. Positions count characters from 1.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/exceptions.h"

namespace lhp {

// A text that should be a number is not (Delphi's EConvertError).
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// ---- messages, files and system ----------------------------------------------

// The system beep, AlarmBeepRepeats() times in a row (32 unless set).
void AlarmBeep();
int AlarmBeepRepeats();
void SetAlarmBeepRepeats(int n);
// AlarmBeep, then a message box with the text.
void BeepAndShowMessage(const std::string& text);

// Removes the stale lock files "Pdoxusrs.lck" and "Paradox.lck" (names
// matched ignoring case) of three directories: dir itself, the "RSL"
// directory beside it and the "ciselnik" directory beside the program. A
// lock file that a running process holds (an advisory lock on it) is left
// alone. Answers the files removed.
std::vector<std::filesystem::path> DeleteParadoxLockFiles(const std::filesystem::path& dir);
// The same with the code-list directory given (for tests and tools).
std::vector<std::filesystem::path> DeleteParadoxLockFiles(const std::filesystem::path& dir,
                                                          const std::filesystem::path& codeListDir);

// Writes a throw-away INI file "testZapi.pok" into dir and removes it again;
// true when that worked. Every failure answers false.
bool IsDirectoryWritable(const std::filesystem::path& dir);

// The computer's network name (at most 255 characters).
std::string GetComputerNameText();

// The directory of the running program.
std::filesystem::path ProgramDirectory();

// The entry of a directory whose name equals name ignoring case (an exact
// match first); empty when there is none.
std::filesystem::path FindEntryIgnoringCase(const std::filesystem::path& dir, std::string_view name);

// One value of an INI file in cp1250 (ini_file.h). The write creates the
// file when it is missing; a failure to write raises EIniFileError.
void IniWriteString(const std::filesystem::path& file, const std::string& section,
                    const std::string& key, const std::string& value);
std::string IniReadString(const std::filesystem::path& file, const std::string& section,
                          const std::string& key, const std::string& defaultValue);

// Where ShowStatusInEdit writes: the status edit of a form. A window
// program wraps its edit control; tests record the texts.
class StatusLine {
 public:
  virtual ~StatusLine() = default;
  virtual void SetText(const std::string& text) = 0;
  // True when the control is on screen; it is then repainted at once.
  virtual bool IsShowing() const { return false; }
  virtual void Repaint() {}
};

// Sets the status text (when a status line is given), repaints it when it is
// showing, then lets pending events run once. A call made while events run
// from an earlier call only sets the text.
void ShowStatusInEdit(const std::string& text, StatusLine* status);

// ---- texts for SQL ---------------------------------------------------------------
//
// Statements of the data sources take their values as bound parameters;
// the literal forms below are for statement texts that are shown or kept,
// never for splicing outside input into a statement.

// Every "'" doubled.
std::string QuoteForSql(std::string_view text);
// Every "," replaced by ".".
std::string CommaToPoint(std::string_view text);
// CommaToPoint; "null" for the empty text.
std::string CommaToPointOrNull(std::string_view text);
// "d.m.yyyy" -> "'dd-MMM-yyyy'" with the Czech month abbreviations; "null"
// without two "." or with a month outside 1..12. A month that is not a
// number raises EConvertError.
std::string DateToSqlLiteral(std::string_view text);
// The Czech abbreviation of month 1..12 ("LED" ... "PRO"); empty otherwise.
std::string CzechMonthAbbreviation(int month);

// A calendar date to bind as a statement parameter.
struct SqlDate {
  int year = 0, month = 0, day = 0;
  friend bool operator==(const SqlDate&, const SqlDate&) = default;
};
// The date that DateToSqlLiteral writes as a literal, for binding: nullopt
// where it writes "null"; the same conversion error for a month that is no
// number, and also for a day or year that is no number.
std::optional<SqlDate> DateTextToSqlDate(std::string_view text);
// A number text with either decimal separator, for binding: nullopt for an
// empty text; EConvertError for a text that is no number.
std::optional<double> NumberTextToSqlNumber(std::string_view text);

// ---- text splitting ------------------------------------------------------------

// The parts between occurrences of "@$&", the last (possibly empty) included.
std::vector<std::string> SplitByListSeparator(std::string_view text);
// Before and after the first occurrence of sub; without one: the text and "".
void SplitAtSubstring(std::string_view text, std::string_view sub, std::string& before,
                      std::string& after);
// before + insertion + sub + after; without sub: text + insertion + sub.
std::string InsertBeforeSubstring(std::string_view text, std::string_view sub,
                                  std::string_view insertion);
// Before and after the last occurrence of sub that ends at or before
// character position p; the after-part runs to the end of the text. Without
// such an occurrence: an empty before-part and the whole text after.
void SplitAtLastSubstring(std::string_view text, std::string_view sub, int p, std::string& before,
                          std::string& after);
// Before the first c; the whole text without one.
std::string TextBeforeChar(std::string_view text, char c);
// After the first c; the whole text without one.
std::string TextAfterChar(std::string_view text, char c);
// Before the last c (a path's directory without its separator); the empty
// text without one.
std::string TextBeforeLastChar(std::string_view text, char c);
// After the last c (a path's file name); the whole text without one.
std::string TextAfterLastChar(std::string_view text, char c);
// Without one final c.
std::string StripTrailingChar(std::string_view text, char c);
// Without all final c.
std::string StripTrailingChars(std::string_view text, char c);
// The items of a separated list without blanks, empty items dropped, later
// repetitions removed (exact comparison), joined with the separator.
std::string RemoveDuplicateItems(std::string_view separator, std::string_view text);

// ---- padding, blanks and digits ----------------------------------------------

// The character put in front / appended until the text has width characters.
std::string PadLeft(std::string_view text, int width, char c);
std::string PadRight(std::string_view text, int width, char c);
std::string RemoveSpaces(std::string_view text);
// RemoveSpaces; "0" when nothing is left.
std::string RemoveSpacesOrZero(std::string_view text);
// Only the digits; "0" when there are none.
std::string KeepDigits(std::string_view text);
// The number KeepDigits gives; 0 when it does not fit 32 bits.
std::int32_t DigitsToInt(std::string_view text);
// The trimmed text is not empty and has only 0..9.
bool IsDigitsOnly(std::string_view text);
// The trimmed text has only A..Z, a..z, blanks and "-" (the empty text too).
bool IsLettersOnly(std::string_view text);

// ---- short codes of designations ---------------------------------------------

// Lower case; 1 character (without blanks) "c" -> " c "; 2 characters "cd" ->
// "cd " when d is a digit, else " cd"; other lengths: the lower-cased text.
std::string NormalizeNumberLetterCode(std::string_view text);
// NormalizeNumberLetterCode, a leading "0" made a blank; "" gives " ".
std::string NormalizeNumberLetterCodeNoZero(std::string_view text);
// Upper case without blanks, padded with blanks to 3 characters.
std::string NormalizeCodeUpper(std::string_view text);
// " " + the blank-free text when it has 1 character, or 2 of which the second
// is not a digit; otherwise the text as it is; then lower case unless "XXX".
std::string NormalizeShortCode(std::string_view text);
// NormalizeShortCode padded with blanks to 3 characters.
std::string NormalizeShortCodePadded(std::string_view text);
// Each part between "\" or "/" normalised by NormalizeNumberLetterCode, joined with "/".
std::string NormalizeCodePath(std::string_view text);
// The normal forms above made in place, for setters that store keys (most
// of them ASCII and many already normal): the text keeps its room.
void MakeNormalNumberLetterCode(std::string& text);
void MakeNormalCodeUpper(std::string& text);
// stored = NormalizeCodeUpper(text), written only where it differs (text may be stored itself).
void AssignNormalCodeUpper(std::string& stored, std::string_view text);
void MakeNormalCodePath(std::string& text);
// Whether NormalizeNumberLetterCode / NormalizeCodePath give the text back;
// false for every text that is not ASCII.
bool IsNormalNumberLetterCode(std::string_view text);
bool IsNormalCodePath(std::string_view text);
// Without blanks exactly: digit, A..Z, digit.
bool IsDigitLetterDigit(std::string_view text);
// Exactly 3 characters: blank or digit, digit, blank or a..z.
bool IsNumberLetterCode(std::string_view text);
// Every "/"-part is an IsNumberLetterCode code; false for "".
bool AreNumberLetterCodes(std::string_view text);

// ---- numbers -----------------------------------------------------------------

// a and b equal after multiplying by 10^min(n, 6) (1 for n <= 0) and rounding
// to the nearest integer (halves to even).
bool SameRounded(int n, double a, double b);
inline int MinInt(int a, int b) { return a < b ? a : b; }
// Rounded to 6 decimals, halves to even.
double RoundTo6(double x);
// base^exponent for a positive base: above 1 exp(e * ln base); otherwise with
// t = e * ln(1 / base): 0 when t > 80, 1E30 when t < -75, else 1 / exp(t).
// No value for a base that is not positive (or not a number).
std::optional<double> PowerGuarded(double base, double exponent);

// ---- letters between code pages ------------------------------------------------
//
// Three converters share one algorithm over parallel tables of 38 letters
// (Á É Í Ĺ Ó Ŕ Ú Ý á é í ĺ ó ŕ ú ý Č Ď Ě Ľ Ň Ö Ř Š Ť Ů Ž č ď ě ľ ň ö ř š ť ů ž):
// a byte found in the source table becomes the byte at the same position of
// the target table; every other byte stays.

constexpr int kLetterTableSize = 38;
using LetterTable = std::array<unsigned char, kLetterTableSize>;
// The letters in cp1250, in cp852, as the owner-name DBF texts hold them, and plain.
const LetterTable& LettersCp1250();
const LetterTable& LettersCp852();
const LetterTable& LettersDbf();
const LetterTable& LettersPlain();

// Bytes of cp852 -> bytes of cp1250 (only the 38 letters change).
std::string Cp852ToWin1250(std::string_view bytes);
// Owner-name bytes of the DBF tables -> bytes of cp1250.
std::string DbfTextToWin1250(std::string_view bytes);
// The same, then read as cp1250: the UTF-8 text of the program.
std::string Cp852LettersToUtf8(std::string_view bytes);
std::string DbfTextToUtf8(std::string_view bytes);
// The 38 letters (UTF-8) without their diacritics; other characters stay.
std::string RemoveDiacritics(std::string_view utf8);

}  // namespace lhp
