#pragma once
// Helpers shared by the engine's tests (header only; not part of the library).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/temp_dir_test.h"
#include "engine/value.h"

namespace lhp::engine::testing {

using lhp::test_support::TempDir;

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

// The pxlib peer program the Paradox tests compare with: LHP_PXLIB_PEER of
// the environment, else of the test build; empty when neither names one.
inline std::string pxlibPeer() {
  if (const char* env = std::getenv("LHP_PXLIB_PEER")) return env;
#ifdef LHP_PXLIB_PEER
  return LHP_PXLIB_PEER;
#else
  return {};
#endif
}

// What a run of the peer printed, line by line, and its exit status (-1
// when it could not be started).
struct PeerRun {
  int status = -1;
  std::string output;
  std::vector<std::string> lines;
};

// Runs the peer with the arguments (quoted by the caller); its standard
// error is dropped unless keepErrors, then it is part of the output.
inline PeerRun runPxlibPeer(const std::string& args, bool keepErrors = false) {
  PeerRun run;
  const std::string cmd = "'" + pxlibPeer() + "' " + args + (keepErrors ? " 2>&1" : " 2>/dev/null");
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return run;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) run.output.append(buf, n);
  run.status = ::pclose(p);
  std::istringstream in(run.output);
  for (std::string line; std::getline(in, line);) run.lines.push_back(line);
  return run;
}

// pxlib's "records N" line for a table (with its .PX when given), or the
// error when pxlib fails.
inline std::string pxlibRecords(const std::filesystem::path& db, const std::filesystem::path& px = {}) {
  const PeerRun run = runPxlibPeer("dump '" + db.string() + "' '' '" + px.string() + "'", true);
  const auto at = run.output.find("records ");
  if (run.status == -1) return "cannot run pxlib";
  if (run.status != 0 || at == std::string::npos) return "pxlib failed: " + run.output.substr(0, 200);
  return run.output.substr(at, run.output.find('\n', at) - at);
}

// Bytes as the peer prints them: two lower-case hex digits each.
inline std::string peerHex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Day number as pxlib counts it (Julian day number - 1721425), by the Julian
// day formula rather than the driver's own conversion.
inline long peerDayNumber(const Date& d) {
  long y = d.year, m = d.month;
  long jdn = (1461 * (y + 4800 + (m - 14) / 12)) / 4 + (367 * (m - 2 - 12 * ((m - 14) / 12))) / 12 -
             (3 * ((y + 4900 + (m - 14) / 12) / 100)) / 4 + d.day - 32075;
  return jdn - 1721425;
}

}  // namespace lhp::engine::testing
