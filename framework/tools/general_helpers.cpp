// General helpers of the forest model and the data sources: alarms, letter tables, files, SQL values.
#include "framework/tools/general_helpers.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/codepage.h"
#include "base/ini_file.h"
#include "base/number_format.h"
#include "base/string_helpers.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string> utf8Chars(std::string_view s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = Utf8CharLength(s, i);
    out.emplace_back(s.substr(i, len));
    i += len;
  }
  return out;
}

// Counted in place: the key setters pad every code they are given.
int utf8Length(std::string_view s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size(); i += Utf8CharLength(s, i)) ++n;
  return n;
}

// The byte offset of character position p (from 1); the size when beyond.
std::size_t byteOffsetOfChar(std::string_view s, int p) {
  // A character never reaches past the end, so off stops at the size.
  std::size_t off = 0;
  for (; p > 1 && off < s.size(); --p) off += Utf8CharLength(s, off);
  return off;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

int gAlarmRepeats = 32;

std::string convertLetters(std::string_view bytes, const LetterTable& from, const LetterTable& to) {
  std::string out(bytes);
  for (char& ch : out) {
    auto b = static_cast<unsigned char>(ch);
    for (int i = 0; i < kLetterTableSize; ++i) {
      if (from[static_cast<std::size_t>(i)] == b) {
        ch = static_cast<char>(to[static_cast<std::size_t>(i)]);
        break;
      }
    }
  }
  return out;
}

}  // namespace

// ---- messages, files and system ----------------------------------------------

int AlarmBeepRepeats() { return gAlarmRepeats; }
void SetAlarmBeepRepeats(int n) { gAlarmRepeats = n < 0 ? 0 : n; }

void AlarmBeep() {
  for (int i = 0; i < gAlarmRepeats; ++i) Ui().Beep();
}

void BeepAndShowMessage(const std::string& text) {
  AlarmBeep();
  ShowMessage(text);
}

std::filesystem::path FindEntryIgnoringCase(const std::filesystem::path& dir, std::string_view name) {
  std::error_code ec;
  if (dir.empty()) return {};
  std::filesystem::path exact = dir / std::string(name);
  if (std::filesystem::exists(exact, ec)) return exact;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return {};
  for (const auto& entry : it) {
    if (SameTextCz(entry.path().filename().string(), name)) return entry.path();
  }
  return {};
}

std::filesystem::path ProgramDirectory() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

namespace {

// Removes a lock file unless a process holds an advisory lock on it. The
// test lock is held while the file is removed, so a process that opens it
// meanwhile waits for the removal and then creates its own.
bool removeStaleLockFile(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    std::error_code ec;
    removed = std::filesystem::remove(file, ec);
    ::flock(fd, LOCK_UN);
  }
  ::close(fd);
  return removed;
}

std::filesystem::path withoutTrailingSeparators(const std::filesystem::path& p) {
  std::string s = p.string();
  while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

}  // namespace

std::vector<std::filesystem::path> DeleteParadoxLockFiles(const std::filesystem::path& dir,
                                                          const std::filesystem::path& codeListDir) {
  std::vector<std::filesystem::path> removed;
  std::filesystem::path data = withoutTrailingSeparators(dir);
  std::vector<std::filesystem::path> dirs{data};
  if (data.has_parent_path()) {
    std::filesystem::path rsl = FindEntryIgnoringCase(data.parent_path(), "RSL");
    if (!rsl.empty()) dirs.push_back(rsl);
  }
  if (!codeListDir.empty()) dirs.push_back(codeListDir);
  for (const auto& d : dirs) {
    for (const char* name : {"Pdoxusrs.lck", "Paradox.lck"}) {
      std::filesystem::path f = FindEntryIgnoringCase(d, name);
      if (!f.empty() && removeStaleLockFile(f)) removed.push_back(f);
    }
  }
  return removed;
}

std::vector<std::filesystem::path> DeleteParadoxLockFiles(const std::filesystem::path& dir) {
  return DeleteParadoxLockFiles(dir, FindEntryIgnoringCase(ProgramDirectory(), "ciselnik"));
}

bool IsDirectoryWritable(const std::filesystem::path& dir) {
  std::filesystem::path file = dir / "testZapi.pok";
  try {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return false;
    IniFile ini(file);
    ini.WriteString("TestZapisuDisku", "Zapis", "Test");
    ini.Save();
    bool existed = std::filesystem::exists(file, ec);
    if (existed) std::filesystem::remove(file, ec);
    return existed && !ec;
  } catch (const std::exception&) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return false;
  }
}

std::string GetComputerNameText() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  buf[255] = '\0';
  return buf;
}

void IniWriteString(const std::filesystem::path& file, const std::string& section,
                    const std::string& key, const std::string& value) {
  IniFile ini(file);
  ini.WriteString(section, key, value);
  ini.Save();
}

std::string IniReadString(const std::filesystem::path& file, const std::string& section,
                          const std::string& key, const std::string& defaultValue) {
  try {
    return IniFile(file).ReadString(section, key, defaultValue);
  } catch (const EIniFileError&) {
    return defaultValue;
  }
}

void ShowStatusInEdit(const std::string& text, StatusLine* status) {
  static bool pumping = false;
  if (status) {
    status->SetText(text);
    if (status->IsShowing()) status->Repaint();
  }
  if (pumping) return;
  pumping = true;
  try {
    Ui().ProcessEvents();
  } catch (...) {
    pumping = false;
    throw;
  }
  pumping = false;
}

// ---- texts for SQL ---------------------------------------------------------------

std::string QuoteForSql(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

std::string CommaToPoint(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == ',') c = '.';
  }
  return out;
}

std::string CommaToPointOrNull(std::string_view text) {
  return text.empty() ? std::string("null") : CommaToPoint(text);
}

std::string CzechMonthAbbreviation(int month) {
  static const char* const months[12] = {"LED", "ÚNO", "BŘE", "DUB", "KVĚ", "ČER",
                                         "ČVC", "SRP", "ZÁŘ", "ŘÍJ", "LIS", "PRO"};
  return month >= 1 && month <= 12 ? months[month - 1] : "";
}

namespace {

struct DateParts {
  std::string day, month, year;
};

// Splits "d.m.yyyy" at its first two "."; false without two of them.
bool splitDate(std::string_view text, DateParts& parts) {
  std::size_t p1 = text.find('.');
  if (p1 == std::string_view::npos) return false;
  std::size_t p2 = text.find('.', p1 + 1);
  if (p2 == std::string_view::npos) return false;
  parts.day = RemoveSpaces(text.substr(0, p1));
  parts.month = RemoveSpaces(text.substr(p1 + 1, p2 - p1 - 1));
  parts.year = std::string(text.substr(p2 + 1));
  return true;
}

std::int32_t toIntOrRaise(const std::string& s) {
  std::int32_t v = 0;
  if (!TryStrToInt(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

}  // namespace

std::string DateToSqlLiteral(std::string_view text) {
  DateParts p;
  if (!splitDate(text, p)) return "null";
  std::int32_t month = toIntOrRaise(p.month);
  if (month < 1 || month > 12) return "null";
  std::string day = p.day.size() == 1 ? "0" + p.day : p.day;
  return "'" + day + "-" + CzechMonthAbbreviation(month) + "-" + p.year + "'";
}

std::optional<SqlDate> DateTextToSqlDate(std::string_view text) {
  DateParts p;
  if (!splitDate(text, p)) return std::nullopt;
  std::int32_t month = toIntOrRaise(p.month);
  if (month < 1 || month > 12) return std::nullopt;
  SqlDate d;
  d.month = month;
  d.day = toIntOrRaise(p.day);
  d.year = toIntOrRaise(RemoveSpaces(p.year));
  return d;
}

std::optional<double> NumberTextToSqlNumber(std::string_view text) {
  std::string t = TrimBlanks(text);
  if (t.empty()) return std::nullopt;
  if (!IsFloat(t)) throw EConvertError("'" + t + "' is not a valid floating point value");
  return StrToFloatAny(t);
}

// ---- text splitting ------------------------------------------------------------

std::vector<std::string> SplitByListSeparator(std::string_view text) {
  static constexpr std::string_view sep = "@$&";
  std::vector<std::string> parts;
  std::size_t pos = 0;
  for (;;) {
    std::size_t at = text.find(sep, pos);
    if (at == std::string_view::npos) {
      parts.emplace_back(text.substr(pos));
      return parts;
    }
    parts.emplace_back(text.substr(pos, at - pos));
    pos = at + sep.size();
  }
}

void SplitAtSubstring(std::string_view text, std::string_view sub, std::string& before,
                      std::string& after) {
  std::size_t at = sub.empty() ? std::string_view::npos : text.find(sub);
  if (at == std::string_view::npos) {
    before = std::string(text);
    after.clear();
    return;
  }
  before = std::string(text.substr(0, at));
  after = std::string(text.substr(at + sub.size()));
}

std::string InsertBeforeSubstring(std::string_view text, std::string_view sub,
                                  std::string_view insertion) {
  std::string before, after;
  SplitAtSubstring(text, sub, before, after);
  return before + std::string(insertion) + std::string(sub) + after;
}

void SplitAtLastSubstring(std::string_view text, std::string_view sub, int p, std::string& before,
                          std::string& after) {
  std::size_t limit = byteOffsetOfChar(text, p + 1);  // bytes of characters 1..p
  if (!sub.empty() && limit >= sub.size()) {
    std::size_t at = text.rfind(sub, limit - sub.size());
    if (at != std::string_view::npos) {
      before = std::string(text.substr(0, at));
      after = std::string(text.substr(at + sub.size()));
      return;
    }
  }
  before.clear();
  after = std::string(text);
}

std::string TextBeforeChar(std::string_view text, char c) {
  std::size_t at = text.find(c);
  return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

std::string TextAfterChar(std::string_view text, char c) {
  std::size_t at = text.find(c);
  return std::string(at == std::string_view::npos ? text : text.substr(at + 1));
}

std::string TextBeforeLastChar(std::string_view text, char c) {
  std::size_t at = text.rfind(c);
  return at == std::string_view::npos ? std::string() : std::string(text.substr(0, at));
}

std::string TextAfterLastChar(std::string_view text, char c) {
  std::size_t at = text.rfind(c);
  return std::string(at == std::string_view::npos ? text : text.substr(at + 1));
}

std::string StripTrailingChar(std::string_view text, char c) {
  if (!text.empty() && text.back() == c) text.remove_suffix(1);
  return std::string(text);
}

std::string StripTrailingChars(std::string_view text, char c) {
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return std::string(text);
}

std::string RemoveDuplicateItems(std::string_view separator, std::string_view text) {
  if (text.empty()) return {};
  std::vector<std::string> items;
  std::size_t pos = 0;
  auto add = [&](std::string_view raw) {
    std::string item = RemoveSpaces(raw);
    if (item.empty()) return;
    for (const auto& have : items) {
      if (have == item) return;
    }
    items.push_back(std::move(item));
  };
  if (separator.empty()) {
    add(text);
    return join(items, separator);
  }
  for (;;) {
    std::size_t at = text.find(separator, pos);
    if (at == std::string_view::npos) {
      add(text.substr(pos));
      break;
    }
    add(text.substr(pos, at - pos));
    pos = at + separator.size();
  }
  return join(items, separator);
}

// ---- padding, blanks and digits ----------------------------------------------

std::string PadLeft(std::string_view text, int width, char c) {
  int n = width - utf8Length(text);
  return n > 0 ? std::string(static_cast<std::size_t>(n), c) + std::string(text) : std::string(text);
}

std::string PadRight(std::string_view text, int width, char c) {
  const int n = width - utf8Length(text);
  std::string out(text);
  if (n > 0) out.append(static_cast<std::size_t>(n), c);
  return out;
}

std::string RemoveSpaces(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

std::string RemoveSpacesOrZero(std::string_view text) {
  std::string out = RemoveSpaces(text);
  return out.empty() ? std::string("0") : out;
}

std::string KeepDigits(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (isDigit(c)) out += c;
  }
  return out.empty() ? std::string("0") : out;
}

std::int32_t DigitsToInt(std::string_view text) {
  // The digits read in place (no copy of them first), as KeepDigits keeps them.
  std::uint64_t v = 0;
  for (char c : text) {
    if (!isDigit(c)) continue;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 2147483647ull) return 0;
  }
  return static_cast<std::int32_t>(v);
}

bool IsDigitsOnly(std::string_view text) {
  std::string t = TrimBlanks(text);
  if (t.empty()) return false;
  for (char c : t) {
    if (!isDigit(c)) return false;
  }
  return true;
}

bool IsLettersOnly(std::string_view text) {
  for (char c : TrimBlanks(text)) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// ---- short codes of designations ---------------------------------------------

namespace {

constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool isAsciiByte(char c) { return static_cast<unsigned char>(c) < 0x80; }

bool isAscii(std::string_view text) {
  for (char c : text)
    if (!isAsciiByte(c)) return false;
  return true;
}

// NormalizeNumberLetterCode of a text of ASCII characters only, where
// lower case and characters are plain bytes: keys of plan rows, made for
// every row a loader reads. Clears `ascii` for a text with other bytes.
// The short keys are built whole, without a lower-cased copy first.
std::string normalizeAsciiNumberLetterCode(std::string_view text, bool& ascii) {
  char kept[3] = {' ', ' ', ' '};
  std::size_t count = 0;
  for (char c : text) {
    if (!isAsciiByte(c)) {
      ascii = false;
      return {};
    }
    if (c != ' ') {
      if (count < 2) kept[count] = lowerAscii(c);
      ++count;
    }
  }
  if (count == 1) {
    kept[1] = kept[0];
    kept[0] = ' ';
    return std::string(kept, 3);
  }
  if (count == 2) {
    if (!isDigit(kept[1])) {
      kept[2] = kept[1];
      kept[1] = kept[0];
      kept[0] = ' ';
    }
    return std::string(kept, 3);
  }
  std::string lower(text);
  for (char& c : lower) c = lowerAscii(c);
  return lower;
}

}  // namespace

std::string NormalizeNumberLetterCode(std::string_view text) {
  bool ascii = true;
  std::string out = normalizeAsciiNumberLetterCode(text, ascii);
  if (ascii) return out;
  std::string lower = LowerCaseCz(text);
  std::vector<std::string> chars = utf8Chars(RemoveSpaces(lower));
  if (chars.size() == 1) return " " + chars[0] + " ";
  if (chars.size() == 2) {
    bool secondDigit = chars[1].size() == 1 && isDigit(chars[1][0]);
    return secondDigit ? chars[0] + chars[1] + " " : " " + chars[0] + chars[1];
  }
  return lower;
}

std::string NormalizeNumberLetterCodeNoZero(std::string_view text) {
  std::string s = NormalizeNumberLetterCode(text);
  if (!s.empty() && s[0] == '0') s[0] = ' ';
  return s.empty() ? std::string(" ") : s;
}

namespace {
constexpr std::size_t kShortCode = 15;
// NormalizeCodeUpper of a short code (species, the usual case) put together
// in a buffer: blanks dropped, letters raised, padded to three; false for
// one that is not ASCII.
[[gnu::always_inline]] inline bool shortCodeUpper(std::string_view text, char (&buf)[kShortCode], std::size_t& n) {
  n = 0;
  for (char c : text) {
    if (!isAsciiByte(c)) return false;
    if (c != ' ') buf[n++] = upperAscii(c);
  }
  while (n < 3) buf[n++] = ' ';
  return true;
}
}  // namespace

std::string NormalizeCodeUpper(std::string_view text) {
  if (text.size() <= kShortCode) {
    // Made a string once.
    char buf[kShortCode];
    std::size_t n;
    if (shortCodeUpper(text, buf, n)) return std::string(buf, n);
  } else if (isAscii(text)) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
      if (c == ' ') continue;
      s += upperAscii(c);
    }
    if (s.size() < 3) s.append(3 - s.size(), ' ');
    return s;
  }
  std::string s = UpperCaseCz(text);
  std::erase(s, ' ');
  return PadRight(s, 3, ' ');
}

void AssignNormalCodeUpper(std::string& stored, std::string_view text) {
  if (text.size() <= kShortCode) {
    char buf[kShortCode];
    std::size_t n;
    if (shortCodeUpper(text, buf, n)) {
      if (std::string_view(buf, n) != stored) {
        // A plain append skips the general replace (the buffer is no part of it).
        stored.clear();
        stored.append(buf, n);
      }
      return;
    }
  }
  stored = NormalizeCodeUpper(text);
}

bool IsNormalNumberLetterCode(std::string_view text) {
  if (text.size() == 3) {
    // The stored keys' size, asked by every keyed setter: the same tests unrolled.
    const char a = text[0], b = text[1], c = text[2];
    const auto bad = [](char x) { return !isAsciiByte(x) || (x >= 'A' && x <= 'Z'); };
    if (bad(a) || bad(b) || bad(c)) return false;
    const int kept = (a != ' ') + (b != ' ') + (c != ' ');
    if (kept == 1) return a == ' ' && c == ' ';
    if (kept == 2) return isDigit(a == ' ' || b == ' ' ? c : b) ? c == ' ' : a == ' ';
    return true;
  }
  std::size_t count = 0;
  char second = 0;
  for (char c : text) {
    if (!isAsciiByte(c) || (c >= 'A' && c <= 'Z')) return false;
    if (c != ' ' && ++count == 2) second = c;
  }
  if (count == 1) return text.size() == 3 && text[0] == ' ' && text[2] == ' ';
  if (count == 2) return text.size() == 3 && (isDigit(second) ? text[2] == ' ' : text[0] == ' ');
  return true;
}

bool IsNormalCodePath(std::string_view text) {
  // Each piece between slashes on its own, taken in place; a backslash
  // becomes a slash.
  const char* const d = text.data();
  const std::size_t n = text.size();
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (d[i] == '\\') return false;
    if (d[i] == '/') {
      if (!IsNormalNumberLetterCode(std::string_view(d + start, i - start))) return false;
      start = i + 1;
    }
  }
  return IsNormalNumberLetterCode(std::string_view(d + start, n - start));
}

void MakeNormalNumberLetterCode(std::string& text) {
  if (!IsNormalNumberLetterCode(text)) text = NormalizeNumberLetterCode(text);
}

void MakeNormalCodeUpper(std::string& text) {
  // An ASCII code (every species a row names) is made in place: blanks
  // dropped and letters raised as NormalizeCodeUpper does, then padded.
  if (!isAscii(text)) {
    text = NormalizeCodeUpper(text);
    return;
  }
  std::size_t n = 0;
  for (const char c : text)
    if (c != ' ') text[n++] = upperAscii(c);
  text.resize(n);  // shortens only: nothing is allocated
  while (text.size() < 3) text.push_back(' ');
}

void MakeNormalCodePath(std::string& text) {
  if (IsNormalCodePath(text)) return;
  for (char c : text) {
    if (c == '/' || c == '\\') {
      text = NormalizeCodePath(text);
      return;
    }
  }
  MakeNormalNumberLetterCode(text);
}

std::string NormalizeShortCode(std::string_view text) {
  std::string compact = RemoveSpaces(text);
  std::vector<std::string> chars = utf8Chars(compact);
  std::string s(text);
  if (chars.size() == 1 ||
      (chars.size() == 2 && !(chars[1].size() == 1 && isDigit(chars[1][0])))) {
    s = " " + compact;
  }
  return s == "XXX" ? s : LowerCaseCz(s);
}

std::string NormalizeShortCodePadded(std::string_view text) {
  return PadRight(NormalizeShortCode(text), 3, ' ');
}

std::string NormalizeCodePath(std::string_view text) {
  if (std::none_of(text.begin(), text.end(), [](char c) { return c == '\\' || c == '/'; }))
    return NormalizeNumberLetterCode(text);
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\\' || text[i] == '/') {
      parts.push_back(NormalizeNumberLetterCode(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  return join(parts, "/");
}

bool IsDigitLetterDigit(std::string_view text) {
  std::string t = RemoveSpaces(text);
  return t.size() == 3 && isDigit(t[0]) && t[1] >= 'A' && t[1] <= 'Z' && isDigit(t[2]);
}

bool IsNumberLetterCode(std::string_view text) {
  return text.size() == 3 && (text[0] == ' ' || isDigit(text[0])) && isDigit(text[1]) &&
         (text[2] == ' ' || (text[2] >= 'a' && text[2] <= 'z'));
}

bool AreNumberLetterCodes(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/') {
      if (!IsNumberLetterCode(text.substr(start, i - start))) return false;
      start = i + 1;
    }
  }
  return true;
}

// ---- numbers -----------------------------------------------------------------

bool SameRounded(int n, double a, double b) {
  if (a == b) return true;
  // Powers of ten up to 10^6 are exact in extended precision.
  static constexpr long double kFactors[] = {1.0L, 10.0L, 100.0L, 1000.0L, 10000.0L, 100000.0L, 1000000.0L};
  const long double factor = kFactors[n <= 0 ? 0 : n < 6 ? n : 6];
  // The products are taken in extended precision, as the plans were checked
  // with: 0.005 ha is then just above half a hundredth, not exactly half.
  // rint rounds halves to even in the default rounding mode, as nearbyint
  // does, without saving and restoring the floating-point state each time.
  return std::rintl(a * factor) == std::rintl(b * factor);
}

double RoundTo6(double x) { return std::nearbyint(x * 1000000.0) / 1000000.0; }

std::optional<double> PowerGuarded(double base, double exponent) {
  if (!(base > 0)) return std::nullopt;
  if (base > 1) return std::exp(exponent * std::log(base));
  double t = exponent * std::log(1.0 / base);
  if (t > 80) return 0.0;
  if (t < -75) return 1e30;
  return 1.0 / std::exp(t);
}

// ---- letters between code pages ------------------------------------------------

const LetterTable& LettersCp1250() {
  static const LetterTable t{0xC1, 0xC9, 0xCD, 0xC5, 0xD3, 0xC0, 0xDA, 0xDD, 0xE1, 0xE9,
                             0xED, 0xE5, 0xF3, 0xE0, 0xFA, 0xFD, 0xC8, 0xCF, 0xCC, 0xBC,
                             0xD2, 0xD6, 0xD8, 0x8A, 0x8D, 0xD9, 0x8E, 0xE8, 0xEF, 0xEC,
                             0xBE, 0xF2, 0xF6, 0xF8, 0x9A, 0x9D, 0xF9, 0x9E};
  return t;
}

const LetterTable& LettersCp852() {
  static const LetterTable t{0xB5, 0x90, 0xD6, 0x91, 0xE0, 0xE8, 0xE9, 0xED, 0xA0, 0x82,
                             0xA1, 0x92, 0xA2, 0xEA, 0xA3, 0xEC, 0xAC, 0xD2, 0xB7, 0x95,
                             0xD5, 0x99, 0xFC, 0xE6, 0x9B, 0xDE, 0xA6, 0x9F, 0xD4, 0xD8,
                             0x96, 0xE5, 0x94, 0xFD, 0xE7, 0x9C, 0x85, 0xA7};
  return t;
}

// The owner names of the DBF tables are Kamenický (the Czech DOS code page)
// texts that went through a cp437-to-ANSI translation on their way into the
// tables: Kamenický 8F (Á) became cp437 Å = C5, 85 (Ď) became à = E0, 86 (Ť)
// became å = E5, 80 (Č) became Ç = C7, and so on. The letters that the
// source data did not show (Ĺ Ó Ŕ ĺ ŕ Ľ Ř ľ ť) were entered with their cp1250
// bytes, so that they pass unchanged; for three of them (Ĺ, ĺ and ŕ) those
// bytes are the translated bytes of other letters (C5 Á, E5 Ť, E0 Ď), which
// made Á, Ď and Ť unreachable or wrong. Those three take the bytes their
// letters get by the same translation (Kamenický 8A è = E8, 8D ì = EC,
// AA ¬ = AC), so every byte of the table is unique.
const LetterTable& LettersDbf() {
  static const LetterTable t{0xC5, 0xC9, 0xEF, 0xE8, 0xD3, 0xC0, 0xF9, 0xA5, 0xE1, 0xE9,
                             0xED, 0xEC, 0xF3, 0xAC, 0xFA, 0xFF, 0xC7, 0xE0, 0xEB, 0xBC,
                             0xD1, 0xD6, 0xD8, 0xA2, 0xE5, 0xAA, 0xC6, 0xE7, 0xE2, 0xEA,
                             0xBE, 0xF1, 0xF6, 0x80, 0xBF, 0x9D, 0xFB, 0xE6};
  return t;
}

const LetterTable& LettersPlain() {
  static const LetterTable t{'A', 'E', 'I', 'L', 'O', 'R', 'U', 'Y', 'a', 'e', 'i', 'l', 'o',
                             'r', 'u', 'y', 'C', 'D', 'E', 'L', 'N', 'O', 'R', 'S', 'T', 'U',
                             'Z', 'c', 'd', 'e', 'l', 'n', 'o', 'r', 's', 't', 'u', 'z'};
  return t;
}

std::string Cp852ToWin1250(std::string_view bytes) {
  return convertLetters(bytes, LettersCp852(), LettersCp1250());
}

std::string DbfTextToWin1250(std::string_view bytes) {
  return convertLetters(bytes, LettersDbf(), LettersCp1250());
}

std::string Cp852LettersToUtf8(std::string_view bytes) { return Cp1250ToUtf8(Cp852ToWin1250(bytes)); }

std::string DbfTextToUtf8(std::string_view bytes) { return Cp1250ToUtf8(DbfTextToWin1250(bytes)); }

std::string RemoveDiacritics(std::string_view utf8) {
  static const std::vector<std::string> letters = [] {
    std::vector<std::string> v;
    for (unsigned char b : LettersCp1250()) v.push_back(Cp1250ToUtf8(std::string(1, static_cast<char>(b))));
    return v;
  }();
  std::string out;
  for (const std::string& ch : utf8Chars(utf8)) {
    bool replaced = false;
    for (int i = 0; i < kLetterTableSize; ++i) {
      if (letters[static_cast<std::size_t>(i)] == ch) {
        out += static_cast<char>(LettersPlain()[static_cast<std::size_t>(i)]);
        replaced = true;
        break;
      }
    }
    if (!replaced) out += ch;
  }
  return out;
}

}  // namespace lhp
