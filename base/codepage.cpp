// The code-page converter, UTF-8 and the Czech letter case and order.
#include "base/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace lhp {

namespace {

// Unicode of the bytes 80..FF; 00..7F are ASCII in both code pages.
constexpr std::array<char16_t, 128> kCp1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// Laid out as the table above: entry k is the character of byte 0x80 + k, so the order is the
// data. The characters from U+2500 up lie outside CodePage::Reverse's direct index and are found
// by its binary search.
constexpr std::array<char16_t, 128> kCp852High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  // 80
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  // 88
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  // 90
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  // A0
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  // D0
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  // E0
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  // E8
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,  // F8
};

// Lies above U+10FFFF, so no decoded character can equal it. encode() hands it on as
// UnmappableChar::character, which describe() compares with kNotUtf8, so the two values have to
// agree.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one character at i and moves i past it; a byte that does not start
// a valid sequence (bad lead, missing continuation, overlong form, surrogate,
// beyond U+10FFFF) gives kInvalid and moves one byte.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  // The caller guarantees i < s.size(). Example: C3 A1 has a two-byte lead with payload 3, and (3
  // << 6) | 0x21 gives U+00E1.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    ++i;
    return kInvalid;
  }
  // Checked before any continuation byte is read, so a character cut off at the end is not read
  // past the view. Its bytes then come back one by one as kInvalid: E2 82 at the end gives two.
  if (i + static_cast<std::size_t>(len) > s.size()) {
    ++i;
    return kInvalid;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kInvalid;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // min is the smallest value that needs this length, so C0 80, which would decode to 0, is
  // refused as overlong.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kInvalid;
  }
  i += static_cast<std::size_t>(len);
  return cp;
}

std::array<char32_t, 256> FullTable(const std::array<char16_t, 128>& high) {
  std::array<char32_t, 256> t{};
  for (unsigned b = 0; b < 0x80; ++b) t[b] = b;
  for (unsigned k = 0; k < 128; ++k) t[0x80 + k] = high[k];
  return t;
}

// The number in "CP1250", "cp852", "IBM852", "WINDOWS-1250" or "1250"; 0 for other names.
int PageNumber(const std::string& upper) {
  // The prefixes are compared in capitals, so the caller upper-cases the name first. At most one
  // prefix is removed.
  std::string_view digits = upper;
  for (std::string_view prefix : {"CP", "IBM", "WINDOWS-"}) {
    if (digits.substr(0, prefix.size()) == prefix) {
      digits.remove_prefix(prefix.size());
      break;
    }
  }
  // Five digits keep n at 99999 or less, so the sum below cannot overflow. A bare "CP" leaves no
  // digits and counts as a name without a number.
  if (digits.empty() || digits.size() > 5) return 0;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// One iconv descriptor for the length of a call.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    // A failed iconv_open gives -1, which is no descriptor and must not be closed.
    if (ok()) iconv_close(cd_);
  }
  // A copy would close the same descriptor twice.
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Appends the conversion of `in`; false (nothing appended) when iconv
// refuses it. Ends with the page's initial shift state when `flush`.
bool IconvAppend(iconv_t cd, std::string_view in, std::string& out, bool flush) {
  char buf[64];
  char* ip = const_cast<char*>(in.data());
  std::size_t left = in.size();
  // The output is gathered here first, so a refusal halfway leaves `out` as it was.
  std::string got;
  while (left > 0) {
    char* op = buf;
    std::size_t room = sizeof buf;
    const std::size_t r = iconv(cd, &ip, &left, &op, &room);
    got.append(buf, static_cast<std::size_t>(op - buf));
    // E2BIG only means that buf is full: its content has been taken over and the loop goes on with
    // the rest of the input. Other errors, a bad or cut-off sequence among them, end the
    // conversion.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
  }
  if (flush) {
    char* op = buf;
    std::size_t room = sizeof buf;
    // With no input, iconv writes whatever bytes return the page to its initial shift state; a
    // page without shift states writes none.
    if (iconv(cd, nullptr, nullptr, &op, &room) == static_cast<std::size_t>(-1)) return false;
    got.append(buf, static_cast<std::size_t>(op - buf));
  }
  out += got;
  return true;
}

bool IsUtf8Name(const std::string& upper) { return upper == "UTF-8" || upper == "UTF8"; }

// Letter case over the characters below U+0300, which hold every letter of
// cp1250: the pairs of cp1250 (lower byte, upper byte) taken to Unicode.
struct CaseTables {
  std::array<char16_t, 0x300> upper{};
  std::array<char16_t, 0x300> lower{};

  CaseTables() {
    // Characters start as their own upper and lower case, so digits, signs and letters without a
    // pair, such as U+00DF, pass through unchanged.
    for (unsigned k = 0; k < upper.size(); ++k) {
      upper[k] = static_cast<char16_t>(k);
      lower[k] = static_cast<char16_t>(k);
    }
    std::vector<std::pair<unsigned, unsigned>> pairs = {
        {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F},
        {0xB3, 0xA3}, {0xB9, 0xA5}, {0xBA, 0xAA}, {0xBE, 0xBC}, {0xBF, 0xAF}};
    // In this block the capital stands 0x20 below the small letter: E1 pairs with C1. The pairs
    // listed above do not follow that distance.
    for (unsigned b = 0xE0; b <= 0xFE; ++b) {
      if (b != 0xF7) pairs.emplace_back(b, b - 0x20);  // F7 is the division sign
    }
    for (unsigned b = 'a'; b <= 'z'; ++b) pairs.emplace_back(b, b - 0x20);
    auto unicode = [](unsigned b) -> char16_t {
      return b < 0x80 ? static_cast<char16_t>(b) : kCp1250High[b - 0x80];
    };
    // Example: the pair 9A, 8A becomes U+0161 and U+0160, so upper[0x161] = 0x160 and lower[0x160]
    // = 0x161.
    for (auto [lo, up] : pairs) {
      upper[unicode(lo)] = unicode(up);
      lower[unicode(up)] = unicode(lo);
    }
  }
};

const CaseTables& Cases() {
  // Built on first use; the language makes the initialisation of a local static safe between
  // threads, and the table is only read afterwards.
  static const CaseTables tables;
  return tables;
}

// Maps one character at a time. Bytes that are no UTF-8 and characters from U+0300 up are copied
// as they stand, so nothing is lost. The two letters of a pair take equally many bytes in UTF-8,
// hence the exact reserve.
std::string MapCase(std::string_view utf8, const std::array<char16_t, 0x300>& map) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t start = i;
    const char32_t cp = DecodeUtf8(utf8, i);
    if (cp == kInvalid) {
      out += utf8[start];
    } else if (cp < map.size()) {
      AppendUtf8(out, map[cp]);
    } else {
      out.append(utf8.substr(start, i - start));
    }
  }
  return out;
}

// Czech collation: each letter has a primary weight (its place in the
// alphabet) and a secondary one (its diacritic, 0 for the plain letter).
// Every line below is one primary letter followed by its variants.
struct Collation {
  // A character that is no listed letter weighs its own code point, at most 0x10FFFF, so digits
  // and punctuation sort before all letters.
  static constexpr char32_t kLetterBase = 0x200000;  // above every code point
  struct Weight {
    char32_t primary = 0;
    unsigned secondary = 0;
  };
  std::array<Weight, 0x300> weights{};
  char32_t ch_primary = 0;

  Collation() {
    const char* const alphabet[] = {
        "A\u00C1\u00C2\u0102\u00C4\u0104", "B", "C\u0106\u00C7", "\u010C", "D\u010E\u0110",
        "E\u00C9\u011A\u00CB\u0118", "F", "G", "H", "CH", "I\u00CD\u00CE", "J", "K",
        "L\u0139\u013D\u0141", "M", "N\u0143\u0147", "O\u00D3\u00D4\u00D6\u0150", "P", "Q",
        "R\u0154", "\u0158", "S\u015A\u015E\u00DF", "\u0160", "T\u0164\u0162",
        "U\u00DA\u016E\u00DC\u0170", "V", "W", "X", "Y\u00DD", "Z\u0179\u017B", "\u017D"};
    for (unsigned k = 0; k < weights.size(); ++k) weights[k].primary = k;
    char32_t primary = kLetterBase;
    for (const char* line : alphabet) {
      std::string_view text(line);
      // CH is one letter of two characters and has no code point to index by. Without this branch
      // its line would overwrite the weights of C and H.
      if (text == "CH") {
        ch_primary = primary++;
        continue;
      }
      std::size_t i = 0;
      unsigned secondary = 0;
      while (i < text.size()) {
        const char32_t cp = DecodeUtf8(text, i);
        // There is no range check: the lines above may hold only valid characters below U+0300. A
        // letter listed twice would keep its last place.
        weights[cp] = {primary, secondary++};
      }
      ++primary;
    }
  }
};

const Collation& Czech() {
  static const Collation collation;
  return collation;
}

// Appends one primary and one secondary weight per letter, so both lists grow in step. The text
// must already be in upper case, as CompareTextCz passes it.
void CollationKeys(std::string_view upper, std::vector<char32_t>& primary,
                   std::vector<unsigned>& secondary) {
  const Collation& c = Czech();
  std::size_t i = 0;
  while (i < upper.size()) {
    const std::size_t start = i;
    char32_t cp = DecodeUtf8(upper, i);
    // A byte that is no UTF-8 is weighed by its own value; kInvalid as a weight would sort it
    // behind every letter.
    if (cp == kInvalid) cp = static_cast<unsigned char>(upper[start]);
    // The pair counts as one letter only after a plain C. It takes the place between H and I, so
    // "CHATA" sorts after "HORA".
    if (cp == 'C' && i < upper.size() && upper[i] == 'H') {
      ++i;
      primary.push_back(c.ch_primary);
      secondary.push_back(0);
    } else if (cp < c.weights.size()) {
      primary.push_back(c.weights[cp].primary);
      secondary.push_back(c.weights[cp].secondary);
    } else {
      primary.push_back(cp);
      secondary.push_back(0);
    }
  }
}

// Gives -1, 0 or 1; a sequence that is the beginning of the other comes first.
template <typename T>
int CompareSequences(const std::vector<T>& a, const std::vector<T>& b) {
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end())) return -1;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end())) return 1;
  return 0;
}

}  // namespace

// Does not check cp: values beyond U+10FFFF or surrogates would give bytes that DecodeUtf8
// refuses. Example: U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string UnmappableChar::describe() const {
  char code[48];
  if (character == kNotUtf8) {
    std::snprintf(code, sizeof code, "byte 0x%02X that is no UTF-8", static_cast<unsigned>(byte));
    // index counts characters from 0, the message from 1. A byte that is no UTF-8 counts as one
    // character.
    return code + std::string(" at position ") + std::to_string(index + 1);
  }
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  std::string glyph;
  AppendUtf8(glyph, character);
  return "character \"" + glyph + "\" (" + code + ") at position " + std::to_string(index + 1);
}

// The base class is initialised first, so the message reads codePage before the member below moves
// it away.
ECodePageError::ECodePageError(std::string codePage, UnmappableChar where)
    : Exception("Text does not fit code page " + codePage + ": " + where.describe()),
      codePage_(std::move(codePage)),
      where_(where) {}

// Character to byte for a table page: characters below U+0300 by direct
// index, the rest (punctuation, box drawing) by binary search. The first
// byte of a character counts when two bytes show the same one.
struct CodePage::Reverse {
  std::array<std::int16_t, 0x300> low;
  std::vector<std::pair<char32_t, unsigned char>> high;

  explicit Reverse(const std::array<char32_t, 256>& table) {
    // -1 marks a character the page lacks; the entries are signed 16-bit so that it stays apart
    // from the bytes 0..255.
    low.fill(-1);
    for (unsigned b = 0; b < 256; ++b) {
      const char32_t cp = table[b];
      if (cp < low.size()) {
        // Bytes are visited in ascending order, so keeping a filled entry gives the lowest byte of
        // a repeated character.
        if (low[cp] < 0) low[cp] = static_cast<std::int16_t>(b);
      } else {
        high.emplace_back(cp, static_cast<unsigned char>(b));
      }
    }
    // Needed by the binary search in find(). Equal characters are ordered by byte, so the search,
    // which starts from byte 0, also meets the lowest byte first.
    std::sort(high.begin(), high.end());
  }

  // The byte of cp, or -1 when the page has none.
  int find(char32_t cp) const {
    if (cp < low.size()) return low[cp];
    auto it = std::lower_bound(high.begin(), high.end(), std::make_pair(cp, static_cast<unsigned char>(0)));
    if (it != high.end() && it->first == cp) return it->second;
    return -1;
  }
};

// A page in Table mode is not usable yet: setTable() has to fill toUtf8_ and reverse_ before the
// first conversion.
CodePage::CodePage(std::string name, int number, Mode mode) : name_(std::move(name)), number_(number), mode_(mode) {}

// Defined here, where Reverse is complete, because destroying reverse_ needs its full type.
CodePage::~CodePage() = default;

// Prepares both directions from one table: the ready UTF-8 text of each byte, and the reverse
// index. One byte below 0x80 that differs from ASCII turns off the shortcut that copies such bytes
// unconverted.
void CodePage::setTable(const std::array<char32_t, 256>& table) {
  for (unsigned b = 0; b < 256; ++b) {
    toUtf8_[b].clear();
    AppendUtf8(toUtf8_[b], table[b]);
    if (b < 0x80 && table[b] != b) asciiSame_ = false;
  }
  reverse_ = std::make_unique<Reverse>(table);
}

const CodePage& CodePage::cp1250() {
  // The page is never deleted, so references to it stay valid until the process ends, even in
  // destructors of static objects.
  static const CodePage* page = builtIn("CP1250", 1250, kCp1250High);
  return *page;
}

const CodePage& CodePage::cp852() {
  static const CodePage* page = builtIn("CP852", 852, kCp852High);
  return *page;
}

const CodePage* CodePage::builtIn(const char* name, int number, const std::array<char16_t, 128>& high) {
  auto* page = new CodePage(name, number, Mode::Table);
  page->setTable(FullTable(high));
  return page;
}

// A page of the system's converter: a table when every byte is a character
// of its own (bytes it leaves undefined stand for the control character of
// the same number, as in the built-in tables), else converted per call.
std::unique_ptr<CodePage> CodePage::load(std::string name, int number) {
  Iconv decode("UTF-32LE", name.c_str());
  Iconv encode(name.c_str(), "UTF-8");
  // Both directions must exist; a page that could only be read or only be written counts as
  // unknown.
  if (!decode.ok() || !encode.ok()) return nullptr;
  std::array<char32_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    // Returns the converter to its initial state, so that no byte is judged by what the one before
    // it left behind.
    iconv(decode.get(), nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(&in);
    std::size_t left = 1;
    char buf[16];
    char* op = buf;
    std::size_t room = sizeof buf;
    const std::size_t r = iconv(decode.get(), &ip, &left, &op, &room);
    // EINVAL means an incomplete sequence: the byte needs followers, so a table of 256 entries
    // cannot describe the page.
    if (r == static_cast<std::size_t>(-1) && errno == EINVAL) {
      return std::unique_ptr<CodePage>(new CodePage(std::move(name), number, Mode::System));  // a lead byte
    }
    // A converter may keep a letter back in case a combining mark follows; the flush brings it
    // into buf, where the length test below can see it.
    if (r != static_cast<std::size_t>(-1)) iconv(decode.get(), nullptr, nullptr, &op, &room);  // a held-back base letter
    // The fallback for a byte the page leaves undefined; it is replaced only when exactly one
    // UTF-32 character of four bytes came out.
    table[b] = b;
    if (r != static_cast<std::size_t>(-1) && op - buf == 4) {
      const auto* u = reinterpret_cast<const unsigned char*>(buf);
      table[b] = static_cast<char32_t>(u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<char32_t>(u[3]) << 24));
    }
  }
  std::unique_ptr<CodePage> page(new CodePage(std::move(name), number, Mode::Table));
  page->setTable(table);
  return page;
}

const CodePage* CodePage::find(int number) {
  // The built-in pages are answered before the system's converter is asked, so these two do not
  // depend on what iconv supports.
  if (number == 1250) return &cp1250();
  if (number == 852) return &cp852();
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<CodePage>>* pages = new std::map<int, std::unique_ptr<CodePage>>();
  std::lock_guard lock(mutex);
  // A failed load stays in the map as null, so an unknown number is tried once and later calls get
  // null at once. The lock covers the load as well, so two threads cannot load the same page
  // twice.
  auto [it, fresh] = pages->try_emplace(number);
  if (fresh) it->second = load("CP" + std::to_string(number), number);
  return it->second.get();
}

const CodePage* CodePage::find(std::string_view name) {
  const std::string upper = UpperCaseAscii(name);
  // Names with a number share one page: "IBM852", "CP852" and "852" all lead to cp852().
  if (const int number = PageNumber(upper)) return find(number);
  if (IsUtf8Name(upper)) {
    static const CodePage* utf8 = new CodePage("UTF-8", 0, Mode::Utf8);
    return utf8;
  }
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<CodePage>>* pages = new std::map<std::string, std::unique_ptr<CodePage>>();
  std::lock_guard lock(mutex);
  // Other names, such as "ISO-8859-2", are cached under their upper-case spelling, failures
  // included. Two aliases of one page therefore become two objects.
  auto [it, fresh] = pages->try_emplace(upper);
  if (fresh) it->second = load(upper, 0);
  return it->second.get();
}

void CodePage::appendUtf8(std::string& out, std::string_view bytes) const {
  if (mode_ == Mode::Table) {
    for (char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      // In Table mode every byte has an entry, so '?' is not used as a substitute here.
      if (b < 0x80 && asciiSame_) {
        out += c;
      } else {
        out += toUtf8_[b];
      }
    }
    return;
  }
  if (mode_ == Mode::Utf8) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const std::size_t start = i;
      // Valid characters are copied unchanged; each byte that starts none becomes its own '?'.
      if (DecodeUtf8(bytes, i) == kInvalid) {
        out += '?';
      } else {
        out.append(bytes.substr(start, i - start));
      }
    }
    return;
  }
  // A byte that starts no sequence of the page becomes '?'.
  Iconv cd("UTF-8", name_.c_str());
  std::size_t i = 0;
  while (i < bytes.size()) {
    char buf[256];
    char* ip = const_cast<char*>(bytes.data() + i);
    std::size_t left = bytes.size() - i;
    char* op = buf;
    std::size_t room = sizeof buf;
    const std::size_t r = iconv(cd.get(), &ip, &left, &op, &room);
    out.append(buf, static_cast<std::size_t>(op - buf));
    // left tells how far iconv came, so after a full buffer the next round continues there, and
    // after an error i stands on the refused byte.
    i = bytes.size() - left;
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out += '?';
      // Steps over the refused byte, without which the loop would meet it again forever; the reset
      // lets the next byte start from the initial state.
      ++i;
      iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
}

std::string CodePage::toUtf8(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  appendUtf8(out, bytes);
  return out;
}

bool CodePage::encode(std::string_view utf8, std::string& out, UnmappablePolicy policy,
                      UnmappableChar* failure) const {
  out.clear();
  out.reserve(utf8.size());
  std::unique_ptr<Iconv> cd;
  // One descriptor serves the whole text, so a page with shift states carries its state from
  // character to character.
  if (mode_ == Mode::System) cd = std::make_unique<Iconv>(name_.c_str(), "UTF-8");
  std::size_t i = 0;
  std::size_t index = 0;
  for (; i < utf8.size(); ++index) {
    const std::size_t start = i;
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    // System pages are left out even for ASCII, because the bytes to write may depend on the
    // converter's current shift state.
    if (b0 < 0x80 && asciiSame_ && mode_ != Mode::System) {
      out += utf8[i++];
      continue;
    }
    const char32_t cp = DecodeUtf8(utf8, i);
    bool stored = false;
    if (cp != kInvalid) {
      if (mode_ == Mode::Table) {
        const int byte = reverse_->find(cp);
        if (byte >= 0) {
          out += static_cast<char>(byte);
          stored = true;
        }
      } else if (mode_ == Mode::Utf8) {
        out.append(utf8.substr(start, i - start));
        stored = true;
      } else {
        stored = IconvAppend(cd->get(), utf8.substr(start, i - start), out, false);
      }
    }
    if (stored) continue;
    if (policy == UnmappablePolicy::Fail) {
      // On failure `out` keeps the bytes converted so far, so callers must not take it for the
      // whole text.
      if (failure) *failure = UnmappableChar{cp, b0, start, index};
      return false;
    }
    // One '?' stands for a whole character, however many UTF-8 bytes it had.
    out += '?';
  }
  // Closes the text in the initial shift state, once at the end and not after each character.
  if (cd) IconvAppend(cd->get(), {}, out, true);
  return true;
}

std::string CodePage::fromUtf8(std::string_view utf8, UnmappablePolicy policy) const {
  std::string out;
  UnmappableChar failure;
  // encode() returns false only under the Fail policy, so with Replace this does not throw.
  if (!encode(utf8, out, policy, &failure)) throw ECodePageError(name_, failure);
  return out;
}

bool CodePage::tryFromUtf8(std::string_view utf8, std::string& out, UnmappableChar* failure) const {
  return encode(utf8, out, UnmappablePolicy::Fail, failure);
}

std::string Cp1250ToUtf8(std::string_view bytes) { return CodePage::cp1250().toUtf8(bytes); }

// Replaces what the page lacks with '?', so information can be lost; a caller that must know uses
// tryFromUtf8() or the Fail policy.
std::string Utf8ToCp1250(std::string_view utf8) { return CodePage::cp1250().fromUtf8(utf8, UnmappablePolicy::Replace); }

std::string Cp852ToUtf8(std::string_view bytes) { return CodePage::cp852().toUtf8(bytes); }

std::string Utf8ToCp852(std::string_view utf8) { return CodePage::cp852().fromUtf8(utf8, UnmappablePolicy::Replace); }

namespace {

// The letter case of an ASCII text, the usual code or key: the tables map
// a..z and A..Z as ASCII does and keep every other byte below 0x80. False,
// with `out` unfinished, for a text with other bytes.
template <char kFrom, char kTo>
bool mapAsciiCase(std::string_view text, std::string& out) {
  out.assign(text);
  for (char& c : out) {
    // The first byte of another character ends the attempt, and the caller starts again from the
    // unchanged text with the full tables.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    if (c >= kFrom && c <= static_cast<char>(kFrom + 25)) c = static_cast<char>(c - kFrom + kTo);
  }
  return true;
}

}  // namespace

std::string UpperCaseCz(std::string_view utf8) {
  if (std::string out; mapAsciiCase<'a', 'A'>(utf8, out)) return out;
  return MapCase(utf8, Cases().upper);
}

std::string LowerCaseCz(std::string_view utf8) {
  if (std::string out; mapAsciiCase<'A', 'a'>(utf8, out)) return out;
  return MapCase(utf8, Cases().lower);
}

bool SameTextCz(std::string_view a, std::string_view b) {
  return UpperCaseCz(a) == UpperCaseCz(b);
}

int CompareTextCz(std::string_view a, std::string_view b) {
  const std::string ua = UpperCaseCz(a);
  const std::string ub = UpperCaseCz(b);
  // Equal texts apart from case end here; past this point the result is never 0, which keeps the
  // order in agreement with SameTextCz.
  if (ua == ub) return 0;
  std::vector<char32_t> pa, pb;
  std::vector<unsigned> sa, sb;
  CollationKeys(ua, pa, sa);
  CollationKeys(ub, pb, sb);
  if (int r = CompareSequences(pa, pb)) return r;
  if (int r = CompareSequences(sa, sb)) return r;
  // Reached when different texts weigh the same, for example the stray byte C1 and the character
  // U+00C1; byte order then settles it.
  return ua < ub ? -1 : 1;
}

std::string UpperCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCaseAscii(c);
  return out;
}

std::size_t Cp1250Length(std::string_view utf8) {
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Counts without converting. Characters cp1250 lacks and bytes that are no UTF-8 count as one
    // each, so the result equals the length of what Utf8ToCp1250() writes, '?' included.
    DecodeUtf8(utf8, i);
    ++n;
  }
  return n;
}

}  // namespace lhp
