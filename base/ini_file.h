// INI files as the Windows profile functions read and write them: zrk.ini,
// rsl.ini, UnivExp.ini, RSL.INI and the throw-away files of write tests.
//
// Format (cp1250 on disk, UTF-8 here):
//   [Section]            a section header; names compare ignoring case
//   Key=Value            a key line; the key is the text before the first
//                        "=", the value all after it (so "DATA=PATH=C:\x"
//                        is key DATA, value "PATH=C:\x"); blanks around
//                        both are trimmed; a value enclosed in matching
//                        quotes ('..' or "..") loses them on reading
//   Key                  a line without "=": a key without a value
//   ;comment             lines beginning with ";" and empty lines are no keys
// Lines before the first header belong to no section. The first section of
// a name and, inside it, the first key of a name count. Keys keep file
// order. There is no escaping.
//
// Writing changes only the line of the key (or adds the key after the last
// key line of its section, or the section at the end); every other line is
// kept as it was, with the file's line ends (CRLF for new files). Saving
// writes a new file beside the old one and renames it over it, so a failure
// leaves the old file as it was.

#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/exceptions.h"

namespace lhp {

// An INI file that cannot be read or written.
class EIniFileError : public Exception {
 public:
  using Exception::Exception;
};

class IniFile {
 public:
  // Reads the file when it exists; a missing file is an empty one.
  // EIniFileError when an existing file cannot be read.
  explicit IniFile(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }
  // Whether the file existed when read (or was saved since).
  bool existed() const { return existed_; }

  bool SectionExists(std::string_view section) const;
  // The value; defaultValue when the section or the key is absent.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  bool KeyExists(std::string_view section, std::string_view key) const;
  // The key names of the section in file order (as written in the file).
  std::vector<std::string> ReadSectionKeys(std::string_view section) const;
  std::vector<std::string> SectionNames() const;

  // Changes the text in memory; Save() writes it.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Writes the file (creating it); EIniFileError on failure.
  void Save();

  // The file's content as it would be saved (UTF-8, with its line ends).
  std::string Text() const;

 private:
  struct Line {
    std::string text;  // without the line end
    bool isSection = false;
    std::string name;  // section or key name (trimmed)
    bool hasValue = false;
    std::string value;  // raw value (trimmed, quotes kept)
  };
  void parse(std::string_view text);
  static Line parseLine(std::string text);
  // Index range of the first section named so: [header, end); -1 when none.
  int findSection(std::string_view section, int& end) const;
  int findKey(int header, int end, std::string_view key) const;

  std::filesystem::path path_;
  bool existed_ = false;
  std::string eol_ = "\r\n";
  bool finalEol_ = true;
  std::vector<Line> lines_;
};

}  // namespace lhp
