// Reading and writing INI files with the Windows profile functions' rules, keeping every other line.
#include "base/ini_file.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

#include "base/codepage.h"

namespace lhp {
namespace {

// Strips spaces and tabs only. A text of nothing but blanks gives an empty string: the first loop
// runs to the end and the second has nothing left to do.
std::string trimWs(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// Removes one pair of matching quotes: "a b" in quotes becomes a b, while a lone quote or a
// mismatched pair stays. It is applied only when a value is read, so the stored line keeps its
// quotes.
std::string unquote(const std::string& v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

}  // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {
  std::error_code ec;
  // A path that is no regular file gives an object without lines instead of an error; Save can
  // create the file later.
  if (!std::filesystem::is_regular_file(path_, ec)) return;
  std::ifstream in(path_, std::ios::binary);
  if (!in) throw EIniFileError("Soubor " + path_.string() + " nelze číst.");
  std::ostringstream ss;
  ss << in.rdbuf();
  // An empty file sets the fail bit on ss, not on in, so it passes here and parses to no lines.
  if (in.bad()) throw EIniFileError("Soubor " + path_.string() + " nelze číst.");
  existed_ = true;
  parse(Cp1250ToUtf8(ss.str()));
}

// Keeps the raw text for writing back and puts trimmed copies in name and value for look-ups.
// Blank lines and comments keep an empty name, which the searches rely on to pass over them.
IniFile::Line IniFile::parseLine(std::string text) {
  Line l;
  l.text = std::move(text);
  std::string t = trimWs(l.text);
  if (t.empty() || t[0] == ';') return l;
  if (t[0] == '[') {
    std::size_t close = t.find(']');
    l.isSection = true;
    // The name starts at index 1, so its length is close - 1: for "[Abc] x" close is 4 and three
    // characters are taken. Without a closing bracket the rest of the line is the name.
    l.name = trimWs(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return l;
  }
  std::size_t eq = t.find('=');
  if (eq == std::string::npos) {
    // A line without '=' still counts as a key, with an empty value.
    l.name = t;
  } else {
    // The split is at the first '=', so "Key = a=b" gives the name Key and the value a=b.
    l.name = trimWs(t.substr(0, eq));
    l.hasValue = true;
    l.value = trimWs(t.substr(eq + 1));
  }
  return l;
}

void IniFile::parse(std::string_view text) {
  lines_.clear();
  bool sawCrlf = false, sawLf = false;
  std::size_t pos = 0;
  // Empty text counts as ending with a line break, so lines added to a new file are all
  // terminated.
  finalEol_ = text.empty() || text.back() == '\n' || text.back() == '\r';
  while (pos < text.size()) {
    std::size_t nl = text.find_first_of("\r\n", pos);
    if (nl == std::string_view::npos) {
      lines_.push_back(parseLine(std::string(text.substr(pos))));
      break;
    }
    lines_.push_back(parseLine(std::string(text.substr(pos, nl - pos))));
    // CR LF is consumed as one break; otherwise the LF would add an empty line after each line.
    if (text[nl] == '\r' && nl + 1 < text.size() && text[nl + 1] == '\n') {
      sawCrlf = true;
      pos = nl + 2;
    } else {
      sawLf = true;
      pos = nl + 1;
    }
  }
  // A single CR LF is enough to keep the initial eol_. Text() writes the same ending after every
  // line.
  if (sawLf && !sawCrlf) eol_ = "\n";
}

// Returns the index of the header and sets end to one past the section's last line, or -1 for both
// when there is none. Of several sections with the same name the first is used.
int IniFile::findSection(std::string_view section, int& end) const {
  const int n = static_cast<int>(lines_.size());
  for (int i = 0; i < n; ++i) {
    if (lines_[static_cast<std::size_t>(i)].isSection &&
        SameTextCz(lines_[static_cast<std::size_t>(i)].name, trimWs(section))) {
      end = i + 1;
      while (end < n && !lines_[static_cast<std::size_t>(end)].isSection) ++end;
      return i;
    }
  }
  end = -1;
  return -1;
}

int IniFile::findKey(int header, int end, std::string_view key) const {
  std::string k = trimWs(key);
  for (int i = header + 1; i < end; ++i) {
    const Line& l = lines_[static_cast<std::size_t>(i)];
    // The first of duplicate keys wins, and an empty key finds nothing.
    if (!l.isSection && !l.name.empty() && SameTextCz(l.name, k)) return i;
  }
  return -1;
}

bool IniFile::SectionExists(std::string_view section) const {
  int end;
  return findSection(section, end) >= 0;
}

bool IniFile::KeyExists(std::string_view section, std::string_view key) const {
  int end;
  int h = findSection(section, end);
  // The order matters: without a section, end is -1 and there is no range to search.
  return h >= 0 && findKey(h, end, key) >= 0;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  int end;
  int h = findSection(section, end);
  if (h < 0) return std::string(defaultValue);
  int k = findKey(h, end, key);
  if (k < 0) return std::string(defaultValue);
  // A key that is present but empty gives an empty string, not the default.
  return unquote(lines_[static_cast<std::size_t>(k)].value);
}

std::vector<std::string> IniFile::ReadSectionKeys(std::string_view section) const {
  std::vector<std::string> keys;
  int end;
  int h = findSection(section, end);
  if (h < 0) return keys;
  for (int i = h + 1; i < end; ++i) {
    const Line& l = lines_[static_cast<std::size_t>(i)];
    if (!l.name.empty()) keys.push_back(l.name);
  }
  return keys;
}

std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> names;
  for (const Line& l : lines_) {
    if (l.isSection) names.push_back(l.name);
  }
  return names;
}

// Changes only the lines in memory; Save writes them out. An existing key is replaced in place, a
// new one joins its section, and a missing section is appended at the end.
void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string s = trimWs(section), k = trimWs(key);
  std::string text = k + "=" + std::string(value);
  int end;
  int h = findSection(s, end);
  if (h < 0) {
    // Puts a blank line before the new section unless the file is empty or already ends with one.
    if (!lines_.empty() && !trimWs(lines_.back().text).empty()) lines_.push_back(parseLine(""));
    lines_.push_back(parseLine("[" + s + "]"));
    lines_.push_back(parseLine(text));
    return;
  }
  int at = findKey(h, end, k);
  if (at >= 0) {
    // Keep the key as the file spells it.
    lines_[static_cast<std::size_t>(at)] =
        parseLine(lines_[static_cast<std::size_t>(at)].name + "=" + std::string(value));
    return;
  }
  // Finds the last named line, so the new key goes above the blank lines or comments that close
  // the section. With the header at 0, a key at 1 and a blank at 2, it is inserted at 2; in a
  // section without keys it follows the header.
  int last = h;
  for (int i = h + 1; i < end; ++i) {
    if (!lines_[static_cast<std::size_t>(i)].name.empty()) last = i;
  }
  lines_.insert(lines_.begin() + last + 1, parseLine(text));
}

std::string IniFile::Text() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i].text;
    // The last line gets a line break only if the file had one there.
    if (i + 1 < lines_.size() || finalEol_) out += eol_;
  }
  return out;
}

void IniFile::Save() {
  // The temporary file lies in the same directory, so the rename stays within one file system and
  // replaces the target in one step. The process number keeps two programs from sharing a
  // temporary file.
  std::filesystem::path tmp = path_;
  tmp += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw EIniFileError("Soubor " + path_.string() + " nelze zapsat.");
    // Characters that cp1250 lacks are written as '?'.
    std::string bytes = Utf8ToCp1250(Text());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Pushes the buffered bytes out first, so that a full disk shows in the check below, before
    // the old file is replaced.
    out.flush();
    if (!out) {
      out.close();
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      throw EIniFileError("Soubor " + path_.string() + " nelze zapsat.");
    }
  }
  std::error_code ec;
  // The new file keeps the old one's permissions.
  auto old = std::filesystem::status(path_, ec);
  if (!ec && std::filesystem::exists(old)) std::filesystem::permissions(tmp, old.permissions(), ec);
  std::filesystem::rename(tmp, path_, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw EIniFileError("Soubor " + path_.string() + " nelze zapsat.");
  }
  existed_ = true;
}

}  // namespace lhp
