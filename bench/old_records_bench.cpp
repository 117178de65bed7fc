// Loading every compartment of an old-records unit against a plain pass over the same lines.
//
//   - Scan: read every line of the unit's files and cut it into its 65 fields.
//   - Load: the forest unit lists the compartments and loads each in turn,
//     freeing it before the next, as a check run does.
//   - LoadToScan: both in turns within each iteration; load_to_scan is the
//     ratio of their times (the goal is at most 3).
//
// 18 records a compartment (3 sub-compartments, 2 groups, 3 species; one
// young group being afforested, damage on the first species of a group), 500
// compartments a file. A unit holds at most 999 compartments (three
// digits), so 5,000 are six units, loaded one after another. Counters:
// peak_rss_MiB (the goal: within 1.2x between 500 and 5,000 compartments).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/forest_unit.h"
#include "sources/old_records.h"

namespace fs = std::filesystem;
using namespace lhp;
using namespace lhp::sources;

namespace {

constexpr int kPerFile = 500;

std::string field(int n, const std::string& text, std::string& line) {
  const OldRecordField& f = OldRecordFieldAt(n);
  line.replace(static_cast<std::size_t>(f.from - 1), text.size(), text);
  return line;
}

constexpr int kPerUnit = 999;

// One unit of n compartments (at most 999) in the directory.
void writeUnit(const fs::path& dir, int n) {
  fs::create_directories(dir);
  const char* species[] = {"SM ", "BK ", "JD "};
  std::ofstream out;
  for (int odd = 1; odd <= n; ++odd) {
    if ((odd - 1) % kPerFile == 0) {
      out.close();
      const int ext = (odd - 1) / kPerFile + 1;
      out.open(dir / ("123456." + std::string(ext < 10 ? "0" : "") + std::to_string(ext) + "V"), std::ios::binary);
    }
    for (const char* dil : {"a", "b", "c"})
      for (const char* psk : {"1  ", "2  "})
        for (const char* dr : species) {
          // The second group of "c" is young and is being afforested; the
          // first species of a group has damage.
          const bool young = dil[0] == 'c' && psk[0] == '2';
          std::string line(kOldRecordColumns, ' ');
          field(1, "BENCH", line);
          field(2, "1", line);
          field(3, "23", line);
          field(4, "45", line);
          field(5, "6", line);
          field(6, "01", line);
          field(7, PadLeft(std::to_string(odd), 3, '0'), line);
          field(8, dil, line);
          field(10, "101", line);
          field(16, psk, line);
          field(17, "0150", line);
          field(18, young ? "000" : "060", line);
          field(19, "123", line);
          field(20, "11030", line);
          field(21, "5S1", line);
          field(23, dr, line);
          field(24, "033", line);
          field(32, "00450", line);
          field(47, "0010", line);
          if (young) {
            field(48, "01", line);
            field(50, "0020", line);
          }
          if (dr == species[0]) {
            field(33, "04", line);
            field(34, "02", line);
          }
          out << line << "\r\n";
        }
  }
  out.close();
}

// The units' directories for n compartments, written once per program.
const std::vector<fs::path>& units(int n) {
  static std::map<int, std::vector<fs::path>> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  std::vector<fs::path> dirs;
  for (int done = 0, k = 0; done < n; done += kPerUnit, ++k) {
    dirs.push_back(lhp::bench::ScratchDirectory("lhp_oldrec_bench_") / std::to_string(n) / std::to_string(k));
    writeUnit(dirs.back(), std::min(kPerUnit, n - done));
  }
  return made[n] = dirs;
}

std::int64_t scan(const std::vector<fs::path>& dirs) {
  std::vector<fs::path> files;
  for (const fs::path& dir : dirs)
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::string fields[kOldRecordFieldCount];
  std::int64_t bytes = 0;
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      for (int n = 1; n <= kOldRecordFieldCount; ++n) {
        const OldRecordField& fd = OldRecordFieldAt(n);
        const std::size_t from = static_cast<std::size_t>(fd.from - 1);
        fields[n - 1].assign(from < line.size() ? line.substr(from, static_cast<std::size_t>(fd.width)) : "");
        bytes += static_cast<std::int64_t>(fields[n - 1].size());
      }
    }
  }
  return bytes;
}

int load(const std::vector<fs::path>& dirs) {
  int loaded = 0;
  for (const fs::path& dir : dirs) {
    TLesniCelek u;
    u.SetAdresarProgramu(dir);
    u.ZjistiDruhZdroje(dir.string());
    u.VytvorSeznamOddeleniLHP160();
    for (const std::string& key : u.SeznamOddeleniLHP160()) {
      std::unique_ptr<TOddeleni> o = u.NactiOddeleniLHP160(DigitsToInt(key));
      if (o) ++loaded;
    }
  }
  return loaded;
}

struct Setup {
  Setup() { RegisterForestClasses(); }
};

void BM_Scan(benchmark::State& state) {
  static Setup setup;
  const std::vector<fs::path>& dir = units(static_cast<int>(state.range(0)));
  lhp::bench::Memory memory;
  for (auto _ : state) benchmark::DoNotOptimize(scan(dir));
  memory.report(state);
}

void BM_Load(benchmark::State& state) {
  static Setup setup;
  ScopedRecordingUi ui;
  const std::vector<fs::path>& dir = units(static_cast<int>(state.range(0)));
  lhp::bench::Memory memory;
  for (auto _ : state) benchmark::DoNotOptimize(load(dir));
  memory.report(state);
  state.counters["messages"] = static_cast<double>(ui.ui.messages.size());
}

void BM_LoadToScan(benchmark::State& state) {
  static Setup setup;
  ScopedRecordingUi ui;
  const std::vector<fs::path>& dir = units(static_cast<int>(state.range(0)));
  double scanSeconds = 0, loadSeconds = 0;
  for (auto _ : state) {
    const double t0 = lhp::bench::ThreadSeconds();
    benchmark::DoNotOptimize(scan(dir));
    const double t1 = lhp::bench::ThreadSeconds();
    benchmark::DoNotOptimize(load(dir));
    const double t2 = lhp::bench::ThreadSeconds();
    scanSeconds += t1 - t0;
    loadSeconds += t2 - t1;
    state.SetIterationTime(t2 - t1);
  }
  state.counters["load_to_scan"] = scanSeconds > 0 ? loadSeconds / scanSeconds : 0;
}

}  // namespace

BENCHMARK(BM_Scan)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadToScan)->Arg(500)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
