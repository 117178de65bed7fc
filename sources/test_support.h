#pragma once
// Helpers of the data sources' tests (header only, not part of the library):
// a private copy of a generated sample data set with a zrk.ini pointing at it.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "base/ini_file.h"
#include "base/temp_dir_test.h"

namespace lhp::sources::testing {

namespace fs = std::filesystem;

using lhp::test_support::TempDir;

// sample98, sample98-pre-upgrade or sample98-encrypted, copied; its zrk.ini
// rewritten for the copy (DATA the target plan, DataNacist the source).
class SampleCopy {
 public:
  explicit SampleCopy(const std::string& variant = "sample98") {
    fs::copy(fs::path(LHP_SAMPLE98_DIR) / variant, dir_.path(), fs::copy_options::recursive);
    IniFile zrk(zrkIni());
    zrk.WriteString("DATABASE", "DATA", "PATH=" + (root() / "target" / "DATA").string());
    zrk.WriteString("DATABASE", "DataNacist", "PATH=" + (root() / "source" / "DATA").string());
    zrk.WriteString("DATABASE", "CISELNIK", (root() / "CISELNIK").string());
    if (fs::is_directory(root() / "GIS")) zrk.WriteString("DATABASE", "HARVO", (root() / "GIS" / "P0110.dbf").string());
    zrk.Save();
  }
  const fs::path& root() const { return dir_.path(); }
  fs::path zrkIni() const { return root() / "zrk.ini"; }
  fs::path targetData() const { return root() / "target" / "DATA"; }
  fs::path targetRsl() const { return root() / "target" / "RSL"; }
  fs::path sourceData() const { return root() / "source" / "DATA"; }
  fs::path codeLists() const { return root() / "CISELNIK"; }
  fs::path gis() const { return root() / "GIS"; }

 private:
  TempDir dir_;
};

// Writes the text as the file's bytes, making its directories.
inline void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

inline std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file below a directory with its bytes.
inline std::map<std::string, std::string> treeBytes(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = fileBytes(e.path());
  }
  return out;
}

}  // namespace lhp::sources::testing
