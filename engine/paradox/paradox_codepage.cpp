#include "engine/paradox/paradox_codepage.h"

#include <iconv.h>

#include <map>
#include <mutex>

#include "engine/engine_error.h"

namespace lhp::engine::paradox {

namespace {

void appendCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at s[i]; answers false on a malformed one.
bool nextCodePoint(std::string_view s, std::size_t& i, char32_t& c) {
  auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) return false;
  c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < len; ++k) {
    auto t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((t & 0xC0) != 0x80) return false;
    c = (c << 6) | (t & 0x3F);
  }
  i += static_cast<std::size_t>(len);
  return true;
}

}  // namespace

CodePage::CodePage(int number) : number_(number) {
  std::string name = "CP" + std::to_string(number);
  iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw EngineError("unknown code page " + std::to_string(number));
  }
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char outBuf[16] = {};
    char* inPtr = &in;
    std::size_t inLeft = 1;
    char* outPtr = reinterpret_cast<char*>(outBuf);
    std::size_t outLeft = sizeof outBuf;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char32_t c = static_cast<char32_t>(b);  // undefined bytes: the control character of that number
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && outLeft <= sizeof outBuf - 4) {
      c = static_cast<char32_t>(outBuf[0] | (outBuf[1] << 8) | (outBuf[2] << 16) | (outBuf[3] << 24));
    }
    appendCodePoint(toUtf8_[static_cast<std::size_t>(b)], c);
    fromUnicode_.emplace(c, static_cast<unsigned char>(b));
  }
  iconv_close(cd);
}

const CodePage& CodePage::get(int number) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<CodePage>> pages;
  std::lock_guard lock(mutex);
  auto& slot = pages[number];
  if (!slot) slot.reset(new CodePage(number));
  return *slot;
}

void CodePage::appendUtf8(std::string& out, std::string_view bytes) const {
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      out += toUtf8_[b];
    }
  }
}

std::string CodePage::toUtf8(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size());
  appendUtf8(out, bytes);
  return out;
}

bool CodePage::fromUtf8(std::string_view utf8, std::string& out) const {
  out.clear();
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80 && toUtf8_[b].size() == 1 && static_cast<unsigned char>(toUtf8_[b][0]) == b) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    char32_t c = 0;
    if (!nextCodePoint(utf8, i, c)) return false;
    auto it = fromUnicode_.find(c);
    if (it == fromUnicode_.end()) return false;
    out += static_cast<char>(it->second);
  }
  return true;
}

}  // namespace lhp::engine::paradox
