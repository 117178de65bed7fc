#pragma once
// A copy of the bundled sample for the screenshot programs, with its zrk.ini
// pointing at the copy's own directories, so that a run never changes the
// sample the build wrote.

#include <filesystem>
#include <random>
#include <string>

#include "base/ini_file.h"

namespace lhp::apps {

inline std::filesystem::path CopySample(const std::filesystem::path& sample, const std::string& prefix) {
  namespace fs = std::filesystem;
  std::random_device rd;
  fs::path root = fs::temp_directory_path() / (prefix + std::to_string(rd()));
  fs::copy(sample, root, fs::copy_options::recursive);
  IniFile zrk(root / "zrk.ini");
  zrk.WriteString("DATABASE", "DATA", "PATH=" + (root / "target" / "DATA").string());
  zrk.WriteString("DATABASE", "DataNacist", "PATH=" + (root / "source" / "DATA").string());
  zrk.WriteString("DATABASE", "CISELNIK", (root / "CISELNIK").string());
  zrk.WriteString("DATABASE", "SORVEL", "NE");
  zrk.WriteString("DATABASE", "HARVO", (root / "GIS" / "P0110.dbf").string());
  zrk.Save();
  return root;
}

}  // namespace lhp::apps
