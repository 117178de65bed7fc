#pragma once
// Helpers shared by the engine's tests (header only; not part of the library).

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace lhp::engine::testing {

// A fresh directory under the system temp directory, removed with its contents.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("lhp-engine-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The whole content of a file as bytes; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces a file's content with the bytes.
inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The pxlib peer program the Paradox tests compare with (LHP_PXLIB_PEER of
// the test build); empty when it is not built.
inline std::string pxlibPeer() {
#ifdef LHP_PXLIB_PEER
  return LHP_PXLIB_PEER;
#else
  return {};
#endif
}

// pxlib's "records N" line for a table (with its .PX when given), or the
// error when pxlib fails.
inline std::string pxlibRecords(const std::filesystem::path& db, const std::filesystem::path& px = {}) {
  const std::string cmd = "'" + pxlibPeer() + "' dump '" + db.string() + "' '' '" + px.string() + "' 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return "cannot run pxlib";
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = ::pclose(p);
  const auto at = out.find("records ");
  if (status != 0 || at == std::string::npos) return "pxlib failed: " + out.substr(0, 200);
  return out.substr(at, out.find('\n', at) - at);
}

}  // namespace lhp::engine::testing
