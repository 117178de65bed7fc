// A check run over plans written by make_large_plan, against loading the
// same plan without checks, in one program:
//  - Load: over the open data form, the unit header read and every
//    compartment built with NactiOddeleni98 into the unit's compartment set
//    (one compartment at a time), as a run does without its checks;
//  - CheckRun: the whole run over the open form (unit, code lists,
//    management sets, the error table re-created, every compartment loaded,
//    walked by the engine with every built check enabled, and freed);
//  - LabelAndLayerChecks: the same run with only the label and series checks
//    and the checks of bare land, afforestation, interventions and volumes;
//  - PlanChecks: the same run with the checks of the plan itself: those
//    above and the code-list checks with the management set and the terrain
//    group recomputed (7, 9-41, 105-108);
//  - NoChecks: the same run with no check enabled, the run's own cost;
//  - PlanChecksToLoad: Load and PlanChecks in turns, their ratio;
//  - CheckRunToLoad: Load and CheckRun in turns, their ratio.
// At 50 and 500 compartments (12 species rows a layer: about 10^5 species
// rows at 500). Counters: peak_rss_MiB, the peak resident memory of that
// benchmark alone (reset once the form is open; it holds the plan's tables
// in memory, so it grows with the plan whatever the run does);
// run_growth_MiB, how far the peak rose above the memory of the open form
// (one compartment at a time: it must not grow with their number);
// compartments; rows, the error rows. With LHP_BENCH_ROWS naming a file,
// each run case writes its error rows there (TAB-separated, as the
// expected-findings files), to see what a generated plan reports.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <vector>
#include <string>

#include "bench/bench_support.h"
#include "bench/large_plan_support.h"
#include "checker/check_catalog.h"
#include "checker/check_engine.h"
#include "checker/check_run.h"
#include "checker/error_table.h"
#include "engine/table.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "sources/forest_unit.h"
#include "sources/loader98.h"
#include "sources/ovr98.h"

namespace {

namespace fs = std::filesystem;
using lhp::sources::TOvr98;

constexpr int kSpeciesPerLayer = 12;

const fs::path& scratch() { return lhp::bench::ScratchDirectory("lhp_check_run_bench_"); }

const fs::path& plan(int compartments) { return lhp::bench::LargePlan(scratch(), compartments, kSpeciesPerLayer); }

using lhp::bench::CountingUi;

lhp::sources::Ovr98Options formOptions(const fs::path& dir) { return lhp::bench::LargePlanFormOptions(dir); }

lhp::checker::TMnozinaKontrol everyBuiltCheck() {
  lhp::checker::TMnozinaKontrol set;
  for (const auto& box : lhp::checker::checkBoxes())
    if (lhp::checker::isCheckBuilt(box.number)) set.include(box.number);
  return set;
}

void BM_Load(benchmark::State& state) {
  lhp::RegisterForestClasses();
  const fs::path& dir = plan(static_cast<int>(state.range(0)));
  CountingUi ui;
  lhp::UiServices* previous = lhp::SetUi(&ui);
  TOvr98 form(formOptions(dir));
  if (form.Status() != lhp::sources::Ovr98Status::Open) std::abort();
  lhp::bench::ResetPeakRss();
  const double base = lhp::bench::StatusMiB("VmRSS");
  int compartments = 0;
  for (auto _ : state) {
    lhp::TLHC lhc;
    lhp::sources::NactiLHC98(lhc, form);
    compartments = 0;
    for (form.TB_ODD.first(); !form.TB_ODD.eof(); ++compartments) {
      lhc.OddeleniMN()->SetNextElement(lhp::sources::NactiOddeleni98(form).release());
      lhc.OddeleniMN()->FreeElement(lhc.Oddeleni());
    }
  }
  lhp::SetUi(previous);
  state.counters["compartments"] = compartments;
  state.counters["run_growth_MiB"] = lhp::bench::StatusMiB("VmHWM") - base;
  lhp::bench::ReportPeakRss(state);
}

// The label and series checks and the layer value checks.
lhp::checker::TMnozinaKontrol labelAndLayerChecks() {
  lhp::checker::TMnozinaKontrol set;
  for (int n : {1, 2, 3, 4, 5, 6, 8, 84, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 58, 62, 63, 64, 65, 66,
                67, 100, 109, 110, 113})
    if (lhp::checker::isCheckBuilt(n)) set.include(n);
  return set;
}

// The checks of the plan itself: labels, layer values and code lists.
lhp::checker::TMnozinaKontrol planChecks() {
  lhp::checker::TMnozinaKontrol set = labelAndLayerChecks();
  for (int n = 7; n <= 41; ++n)
    if (n != 8 && lhp::checker::isCheckBuilt(n)) set.include(n);
  for (int n : {105, 106, 107, 108})
    if (lhp::checker::isCheckBuilt(n)) set.include(n);
  return set;
}

void writeRows(const char* file, const std::vector<lhp::checker::ErrorRow>& rows) {
  std::ofstream out(file);
  auto text = [](const std::optional<std::string>& v) { return v ? *v : std::string("\\N"); };
  auto number = [](const std::optional<std::int32_t>& v) { return v ? std::to_string(*v) : std::string("\\N"); };
  for (const auto& r : rows)
    out << number(r.CisKont) << '\t' << number(r.Odd) << '\t' << text(r.Dil) << '\t' << text(r.Por) << '\t'
        << text(r.Skup) << '\t' << text(r.Etaz) << '\t' << r.Poznamka << '\n';
}

void runChecks(benchmark::State& state, const lhp::checker::TMnozinaKontrol& set) {
  lhp::RegisterForestClasses();
  const fs::path& dir = plan(static_cast<int>(state.range(0)));
  CountingUi ui;
  lhp::UiServices* previous = lhp::SetUi(&ui);
  TOvr98 form(formOptions(dir));
  if (form.Status() != lhp::sources::Ovr98Status::Open) std::abort();
  lhp::bench::ResetPeakRss();
  const double base = lhp::bench::StatusMiB("VmRSS");
  lhp::checker::CheckRunResult result;
  std::size_t rows = 0;
  for (auto _ : state) {
    lhp::sources::TLesniCelek unit;
    // The lists that come with the program (ORP, KU6) are in the plan's program directory.
    unit.SetAdresarProgramu(formOptions(dir).programDirectory);
    lhp::engine::Table errors;
    lhp::checker::CheckEngine engine;
    result = lhp::checker::ProvedKontroly(unit, form, errors, set, engine);
    state.PauseTiming();
    const std::vector<lhp::checker::ErrorRow> read = lhp::checker::readErrorRows(errors);
    rows = read.size();
    if (const char* file = std::getenv("LHP_BENCH_ROWS")) writeRows(file, read);
    state.ResumeTiming();
  }
  lhp::SetUi(previous);
  state.counters["compartments"] = result.compartments;
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["run_growth_MiB"] = lhp::bench::StatusMiB("VmHWM") - base;
  lhp::bench::ReportPeakRss(state);
}

// The goal itself: the run (with the checks of the plan itself, or with
// every built check) over the plan's load, measured in turns over one open
// form so that a busy machine slows both alike (run_to_load on the clock,
// run_to_load_cpu in processor time).
void runToLoad(benchmark::State& state, const lhp::checker::TMnozinaKontrol& set) {
  using Clock = std::chrono::steady_clock;
  lhp::RegisterForestClasses();
  const fs::path& dir = plan(static_cast<int>(state.range(0)));
  CountingUi ui;
  lhp::UiServices* previous = lhp::SetUi(&ui);
  TOvr98 form(formOptions(dir));
  if (form.Status() != lhp::sources::Ovr98Status::Open) std::abort();
  lhp::bench::ResetPeakRss();
  double loadSeconds = 0, runSeconds = 0, loadCpu = 0, runCpu = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double c0 = lhp::bench::ThreadSeconds();
    {
      lhp::TLHC lhc;
      lhp::sources::NactiLHC98(lhc, form);
      for (form.TB_ODD.first(); !form.TB_ODD.eof();) {
        lhc.OddeleniMN()->SetNextElement(lhp::sources::NactiOddeleni98(form).release());
        lhc.OddeleniMN()->FreeElement(lhc.Oddeleni());
      }
    }
    const auto t1 = Clock::now();
    const double c1 = lhp::bench::ThreadSeconds();
    {
      lhp::sources::TLesniCelek unit;
      unit.SetAdresarProgramu(formOptions(dir).programDirectory);
      lhp::engine::Table errors;
      lhp::checker::CheckEngine engine;
      lhp::checker::ProvedKontroly(unit, form, errors, set, engine);
    }
    const auto t2 = Clock::now();
    const double c2 = lhp::bench::ThreadSeconds();
    loadSeconds += std::chrono::duration<double>(t1 - t0).count();
    runSeconds += std::chrono::duration<double>(t2 - t1).count();
    loadCpu += c1 - c0;
    runCpu += c2 - c1;
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  lhp::SetUi(previous);
  const double n = static_cast<double>(state.iterations());
  state.counters["load_ms"] = 1000.0 * loadSeconds / n;
  state.counters["run_ms"] = 1000.0 * runSeconds / n;
  state.counters["run_to_load"] = loadSeconds > 0 ? runSeconds / loadSeconds : 0;
  state.counters["run_to_load_cpu"] = loadCpu > 0 ? runCpu / loadCpu : 0;
  lhp::bench::ReportPeakRss(state);
}

void BM_PlanChecksToLoad(benchmark::State& state) { runToLoad(state, planChecks()); }
void BM_CheckRunToLoad(benchmark::State& state) { runToLoad(state, everyBuiltCheck()); }

void BM_CheckRun(benchmark::State& state) { runChecks(state, everyBuiltCheck()); }
void BM_LabelAndLayerChecks(benchmark::State& state) { runChecks(state, labelAndLayerChecks()); }
void BM_PlanChecks(benchmark::State& state) { runChecks(state, planChecks()); }
void BM_NoChecks(benchmark::State& state) { runChecks(state, lhp::checker::TMnozinaKontrol::None()); }

BENCHMARK(BM_Load)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckRun)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanChecks)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckRun)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelAndLayerChecks)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanChecks)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoChecks)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanChecksToLoad)->Arg(500)->UseManualTime()->MinTime(5.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckRunToLoad)->Arg(500)->UseManualTime()->MinTime(5.0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
