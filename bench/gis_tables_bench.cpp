// The GIS reader over a plot table of a whole large unit: opening one
// compartment's rows of a P0110 of up to 10^6 plots (1000 per compartment).
#include <shapefil.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench_support.h"
#include "checker/gis_tables.h"
#include "engine/table.h"

namespace {

namespace fs = std::filesystem;

// Times opening one compartment's rows from a generated P0110 table in two ways over the same
// file. plotTable builds that file on the first request for a size, and both benchmarks then read
// it through OpenGisRows. The first passes no index and asks for the same middle compartment each
// time. The second fills a GisRowIndex before timing starts and passes it to each later call while
// stepping through the compartments.
constexpr int kPlotsPerCompartment = 1000;

// A P0110 of `plots` rows written once per size through shapelib.
fs::path plotTable(int plots) {
  const fs::path dir = lhp::bench::ScratchDirectory("lhp_gis_bench_") / std::to_string(plots);
  const fs::path file = dir / "P0110.dbf";
  if (fs::exists(file)) return file;
  fs::create_directories(dir);
  DBFHandle h = DBFCreateEx(file.c_str(), "LDID/200");
  DBFAddField(h, "ODDELENI", FTInteger, 4, 0);
  DBFAddField(h, "DILEC", FTString, 2, 0);
  DBFAddField(h, "POROST", FTString, 2, 0);
  DBFAddField(h, "SKUPINA", FTString, 5, 0);
  DBFAddField(h, "CISLO", FTString, 8, 0);
  DBFAddField(h, "PLOCHA", FTDouble, 12, 4);
  DBFAddField(h, "VYMERA", FTDouble, 12, 4);
  DBFAddField(h, "KU_KOD", FTInteger, 9, 0);
  DBFAddField(h, "POZNAMKA", FTString, 40, 0);
  for (int r = 0; r < plots; ++r) {
    // Rows of a compartment are contiguous and numbering starts at 1: rows 0 to 999 get 1, row
    // 1000 gets 2.
    const int odd = 1 + r / kPlotsPerCompartment;
    const int i = r % kPlotsPerCompartment;
    // 7 shares no factor with 26, so neighbouring rows differ and all letters occur: i = 0, 1, 2,
    // 3, 4 gives a, h, o, v, c.
    const std::string dil(1, static_cast<char>('a' + (i * 7) % 26));
    const std::string por(1, static_cast<char>('1' + i % 9));
    // The field numbers here follow the order of the DBFAddField calls above, so a column added in
    // between shifts those after it.
    DBFWriteIntegerAttribute(h, r, 0, odd);
    DBFWriteStringAttribute(h, r, 1, dil.c_str());
    DBFWriteStringAttribute(h, r, 2, por.c_str());
    DBFWriteStringAttribute(h, r, 3, std::to_string(i % 37).c_str());
    DBFWriteStringAttribute(h, r, 4, std::to_string(r).c_str());
    DBFWriteDoubleAttribute(h, r, 5, 0.5 + i % 13 * 0.25);
    DBFWriteDoubleAttribute(h, r, 6, 0.5 + i % 13 * 0.25);
    DBFWriteIntegerAttribute(h, r, 7, 711101);
    DBFWriteStringAttribute(h, r, 8, "Lesní cesta");
  }
  DBFClose(h);
  return file;
}

void BM_OpenCompartmentRows(benchmark::State& state) {
  const int plots = static_cast<int>(state.range(0));
  const fs::path file = plotTable(plots);
  // A compartment from the middle of the file: 10000 plots make 10 compartments and pick number 6.
  const int odd = plots / kPlotsPerCompartment / 2 + 1;
  lhp::bench::Memory memory;
  for (auto _ : state) {
    std::unique_ptr<lhp::engine::Table> rows;
    const int code = lhp::checker::OpenGisRows(file, lhp::checker::GisTableKind::P0110, odd, rows);
    if (code != lhp::checker::kGisOk) state.SkipWithError("the compartment was not found");
    benchmark::DoNotOptimize(rows);
  }
  memory.report(state);
  state.counters["plots"] = plots;
  state.SetItemsProcessed(state.iterations() * plots);
}
BENCHMARK(BM_OpenCompartmentRows)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// As a check run opens them: the compartment column read once, then each
// compartment's own records.
void BM_OpenCompartmentRowsIndexed(benchmark::State& state) {
  const int plots = static_cast<int>(state.range(0));
  const fs::path file = plotTable(plots);
  // Sizes must be at least 1000, since a zero here would be the divisor in the loop below.
  const int compartments = plots / kPlotsPerCompartment;
  lhp::bench::Memory memory;
  lhp::checker::GisRowIndex index;
  {
    std::unique_ptr<lhp::engine::Table> first;  // the run's first compartment reads the column
    lhp::checker::OpenGisRows(file, lhp::checker::GisTableKind::P0110, 1, first, &index);
  }
  int odd = 0;
  for (auto _ : state) {
    std::unique_ptr<lhp::engine::Table> rows;
    // Cycles through 1 to compartments: with 10 of them, 9 leads to 10 and 10 back to 1.
    odd = odd % compartments + 1;
    const int code = lhp::checker::OpenGisRows(file, lhp::checker::GisTableKind::P0110, odd, rows, &index);
    if (code != lhp::checker::kGisOk) state.SkipWithError("the compartment was not found");
    benchmark::DoNotOptimize(rows);
  }
  memory.report(state);
  state.counters["plots"] = plots;
  // Counts one compartment's plots per iteration, whereas the benchmark above counts the whole
  // table, so their item rates are not directly comparable.
  state.SetItemsProcessed(state.iterations() * kPlotsPerCompartment);
}
BENCHMARK(BM_OpenCompartmentRowsIndexed)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
