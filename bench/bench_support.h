#pragma once
// What the benchmarks share: their memory figures, read from /proc/self, and
// one scratch directory per process for the files they write.

#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

namespace lhp::bench {

// A line "Name:   123 kB" of /proc/self/status, in MiB; 0 without it.
inline double StatusMiB(const std::string& name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, name.size() + 1, name + ":") == 0) return std::stod(line.substr(name.size() + 1)) / 1024.0;
  }
  return 0;
}

// The processor time of this thread, in seconds: on a machine shared with
// other work it varies less than the time on the clock.
inline double ThreadSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Resets the process's peak resident memory to what is resident now.
inline void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak resident memory since the last reset, as the counter peak_rss_MiB.
inline void ReportPeakRss(benchmark::State& state) { state.counters["peak_rss_MiB"] = StatusMiB("VmHWM"); }

// A benchmark's memory figures: the peak is reset when it is made, and what
// was resident then is the baseline of above_base_MiB.
struct Memory {
  double base = 0;
  Memory() {
    ResetPeakRss();
    base = StatusMiB("VmRSS");
  }
  void report(benchmark::State& state) const {
    const double peak = StatusMiB("VmHWM");
    state.counters["peak_rss_MiB"] = peak;
    state.counters["above_base_MiB"] = peak - base;
  }
};

// <temporary directory>/<prefix><pid>, made on the first call and removed
// with everything in it when the program ends. One per program.
inline const std::filesystem::path& ScratchDirectory(const std::string& prefix) {
  struct Dir {
    std::filesystem::path path;
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Dir dir{[&] {
    std::filesystem::path d = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }()};
  return dir.path;
}

}  // namespace lhp::bench
