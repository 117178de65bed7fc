// The exchange-standard source over a generated directory: building the
// compartment index and loading every compartment against a plain pass
// that splits the same files into values, measured in turns; and the peak
// memory at 500 and at 5,000 compartments (the readers hold their block
// buffer and the offsets, not the file).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "sources/exchange_source.h"
#include "sources/forest_unit.h"

namespace {

namespace fs = std::filesystem;
using lhp::sources::TLesniCelek;

// A directory of n compartments: two sub-compartments of one stand each,
// two stand groups of one layer with three species rows, one unstocked and
// one other-land row per compartment.
fs::path directory(int compartments) {
  fs::path dir = lhp::bench::ScratchDirectory("lhp-fst-bench-") / std::to_string(compartments);
  if (fs::exists(dir / "KATALOG.FST")) return dir;
  fs::create_directories(dir);
  auto write = [&](const char* name, const std::vector<std::string>& columns, auto rows) {
    std::ofstream f(dir / name, std::ios::binary);
    f << "|\r\n,\r\n" << columns.size() << "\r\n";
    for (const std::string& c : columns) f << c << "\r\n";
    std::vector<std::string> lines;
    rows(lines);
    f << lines.size() << "\r\n";
    for (const std::string& l : lines) f << l << "\r\n";
  };
  write("PP.FST",
        {"LHC_KOD", "ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR", "MAJ_KOD", "MAJ_DRUH", "KATEGORIE", "PSK_P", "PSK_P0",
         "SLT", "LT", "KU_KOD", "HS", "VEK", "ZAKM", "OBMYTI", "OBN_DOBA", "ZAST", "TLOUSTKA", "VYSKA", "BON_A",
         "DR_ZAS_HA", "DR_ZAS_CEL", "GEN_KLAS", "POR_TEXT"},
        [&](std::vector<std::string>& out) {
          const char* species[] = {"SM", "BK", "JD"};
          for (int o = 1; o <= compartments; ++o)
            for (const char* d : {"a", "b"})
              for (int g = 1; g <= 2; ++g)
                for (int s = 0; s < 3; ++s)
                  out.push_back("601001|" + std::to_string(o) + "|" + d + "|1|" + std::to_string(g * 5) + "|" +
                                std::to_string(g * 5) + "|" + species[s] + "|1|1|10a|2.5|2.5|5S|5S1|711101|21|" +
                                std::to_string(40 + g * 20) + "|9|110|30|" + std::to_string(s == 0 ? 60 : 20) +
                                "|30|28|30|400|1000|B|Porost s poznamkou " + std::to_string(o));
        });
  write("BZL.FST", {"ODD", "DIL", "POR", "BZL", "BZL_P", "BZL_VYUZ"}, [&](std::vector<std::string>& out) {
    for (int o = 1; o <= compartments; ++o) out.push_back(std::to_string(o) + "|a|1|3|0.12|Lesni cesta");
  });
  write("JP.FST", {"ODD", "DIL", "POR", "JP", "JP_P", "JP_VYUZ"}, [&](std::vector<std::string>& out) {
    for (int o = 1; o <= compartments; ++o) out.push_back(std::to_string(o) + "|b|1|4|0.25|Policko");
  });
  write("LHC.FST", {"LHC_KOD", "LHC_NAZ"}, [](std::vector<std::string>& out) { out.push_back("601001|Celek"); });
  std::ofstream(dir / "KATALOG.FST", std::ios::binary) << "2000\r\n";
  return dir;
}

// The plain pass: every row of the three row files split into values.
std::size_t splitPass(const fs::path& dir) {
  std::size_t values = 0;
  std::vector<std::string> row;
  std::vector<char> buf(40000);
  for (const char* name : {"PP.FST", "BZL.FST", "JP.FST"}) {
    std::FILE* f = std::fopen((dir / name).c_str(), "rb");
    if (!f) continue;
    std::string value;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
      for (std::size_t i = 0; i < n; ++i) {
        char c = buf[i];
        if (c == '|' || c == '\n') {
          row.push_back(value);
          value.clear();
          if (c == '\n') {
            values += row.size();
            row.clear();
          }
        } else if (c != '\r') {
          value += c;
        }
      }
    }
    std::fclose(f);
  }
  return values;
}

// The index and every compartment loaded, each freed before the next.
int loadAll(const fs::path& dir) {
  TLesniCelek unit;
  unit.SetAdresarProgramu(dir);
  unit.ZjistiDruhZdroje(dir.string());
  unit.NactiLesniCelek();
  int loaded = 1;
  const auto& list = unit.Standard()->SeznamOddeleni();
  for (std::size_t i = 1; i < list.size(); ++i) {
    std::unique_ptr<lhp::TOddeleni> o = unit.NactiOddeleniStandardu98(std::stoi(list[i]));
    if (o) {
      unit.LHC()->OddeleniMN()->SetNextElement(o.release());
      ++loaded;
    }
  }
  return loaded;
}

struct Quiet {
  lhp::RecordingUi ui;
  lhp::UiServices* before;
  Quiet() : before(lhp::SetUi(&ui)) { lhp::RegisterForestClasses(); }
  ~Quiet() { lhp::SetUi(before); }
};

// Both sides in turns in one run; the counter ratio is load / split.
void BM_IndexAndLoadAgainstSplit(benchmark::State& state) {
  Quiet quiet;
  const fs::path dir = directory(static_cast<int>(state.range(0)));
  double split = 0, load = 0;
  for (auto _ : state) {
    double t0 = lhp::bench::ThreadSeconds();
    benchmark::DoNotOptimize(splitPass(dir));
    double t1 = lhp::bench::ThreadSeconds();
    benchmark::DoNotOptimize(loadAll(dir));
    double t2 = lhp::bench::ThreadSeconds();
    split += t1 - t0;
    load += t2 - t1;
    quiet.ui.messages.clear();
  }
  state.counters["split_s"] = split / static_cast<double>(state.iterations());
  state.counters["load_s"] = load / static_cast<double>(state.iterations());
  state.counters["ratio"] = split > 0 ? load / split : 0;
}
BENCHMARK(BM_IndexAndLoadAgainstSplit)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peak memory of the index and the loads at 500 and 5,000 compartments.
void BM_LoadMemory(benchmark::State& state) {
  Quiet quiet;
  const fs::path dir = directory(static_cast<int>(state.range(0)));
  lhp::bench::Memory memory;
  for (auto _ : state) benchmark::DoNotOptimize(loadAll(dir));
  memory.report(state);
}
BENCHMARK(BM_LoadMemory)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
