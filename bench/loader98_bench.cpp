// The 1998 loader against a plain scan of the same tables, in one run, on
// plans written by make_large_plan (12 species rows a layer: about 190
// species rows a compartment, 10^5 at 500 compartments):
//  - Scan: each plan table the loader reads opened through the engine (a
//    Table on the plan directory) and every field of every row read;
//  - OpenForm: the data form opened over the plan (once per program in the
//    checker): its tables, the master-detail links and their orders;
//  - Load: over the open form, the unit header read and every compartment
//    built with NactiOddeleni98 and put into the unit's compartment set,
//    which keeps one compartment at a time;
//  - LoadToScan: the scan and the load in turns within each iteration, so
//    that both see the same load of the machine; load_to_scan is the ratio
//    of their times (the goal is at most 3).
// Counters: peak_rss_MiB, the peak resident memory since the benchmark
// began; above_base_MiB, how far it rose above what was resident once the
// form was open (one compartment at a time: it must not grow with their
// number); rows, the rows read or species rows loaded; messages, what the
// loader reported.

#include <benchmark/benchmark.h>
#include <time.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/bench_support.h"
#include "bench/large_plan_support.h"
#include "engine/paradox/paradox_table.h"
#include "engine/session.h"
#include "engine/table.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "sources/loader98.h"
#include "sources/ovr98.h"

namespace {

namespace fs = std::filesystem;
using lhp::sources::TOvr98;

constexpr int kSpeciesPerLayer = 12;

const fs::path& scratch() { return lhp::bench::ScratchDirectory("lhp_loader98_bench_"); }

const fs::path& plan(int compartments) { return lhp::bench::LargePlan(scratch(), compartments, kSpeciesPerLayer); }

using lhp::bench::CountingUi;

const char* const kPlanTables[] = {"ODDELENI.DB", "DILEC.DB",    "POROST.DB",  "POR_POZN.DB", "PREKRYV.DB",
                                   "ZvlSt.DB",    "BEZLESI.DB",  "JINE_POZ.DB", "OST_POZ.DB", "PS.DB",
                                   "PS_POZN.DB",  "ETAZ.DB",     "NAVRH.DB",   "DREVINA.DB",  "POSKOZ.DB"};

// Every field of every row of the plan tables; answers the rows read.
std::int64_t scanPlan(const fs::path& dir) {
  lhp::engine::Session session;
  std::int64_t rows = 0;
  for (const char* file : kPlanTables) {
    lhp::engine::Table t(&session);
    t.setDatabaseName((dir / "DATA").string());
    t.setTableName(file);
    t.setReadOnly(true);
    t.open();
    for (t.first(); !t.eof(); t.next()) {
      for (int f = 0; f < t.fieldCount(); ++f) benchmark::DoNotOptimize(t.value(f));
      ++rows;
    }
  }
  return rows;
}

void BM_Scan(benchmark::State& state) {
  const fs::path& dir = plan(static_cast<int>(state.range(0)));
  lhp::bench::Memory memory;
  std::int64_t rows = 0;
  for (auto _ : state) rows = scanPlan(dir);
  state.counters["rows"] = static_cast<double>(rows);
  memory.report(state);
}

lhp::sources::Ovr98Options formOptions(const fs::path& dir) { return lhp::bench::LargePlanFormOptions(dir); }

// What the checker does once at start: the data form opened over the plan.
void BM_OpenForm(benchmark::State& state) {
  const fs::path& dir = plan(static_cast<int>(state.range(0)));
  CountingUi ui;
  lhp::UiServices* previous = lhp::SetUi(&ui);
  lhp::bench::Memory memory;
  for (auto _ : state) {
    TOvr98 form(formOptions(dir));
    if (form.Status() != lhp::sources::Ovr98Status::Open) std::abort();
  }
  lhp::SetUi(previous);
  memory.report(state);
}

// What a check run does over the open form: the header and every
// compartment, each put into the unit's set and freed once walked, before
// the next is read. Answers the species rows loaded.
std::int64_t loadPlan(TOvr98& form) {
  lhp::TLHC lhc;
  lhp::sources::NactiLHC98(lhc, form);
  std::int64_t species = 0;
  for (form.TB_ODD.first(); !form.TB_ODD.eof();) {
    lhc.OddeleniMN()->SetNextElement(lhp::sources::NactiOddeleni98(form).release());
    lhp::TOddeleni* odd = lhc.Oddeleni();
    if (!odd) std::abort();
    for (int d = 0; d < odd->DilecMN()->Count(); ++d) {
      lhp::TDilec* dil = odd->DilecPodlePoradi(d);
      for (int p = 0; p < dil->PorostMN()->Count(); ++p) {
        lhp::TPorost* por = dil->PorostPodlePoradi(p);
        for (int g = 0; g < por->PorostniSkupinaMN()->Count(); ++g) {
          lhp::TPorostniSkupina* psk = por->PorostniSkupinaPodlePoradi(g);
          for (int e = 0; e < psk->EtazMN()->Count(); ++e) species += psk->EtazPodlePoradi(e)->DrevinaMN()->Count();
        }
      }
    }
    lhc.OddeleniMN()->FreeElement(odd);
  }
  return species;
}

void BM_Load(benchmark::State& state) {
  lhp::RegisterForestClasses();
  const fs::path& dir = plan(static_cast<int>(state.range(0)));
  CountingUi ui;
  lhp::UiServices* previous = lhp::SetUi(&ui);
  TOvr98 form(formOptions(dir));
  if (form.Status() != lhp::sources::Ovr98Status::Open) std::abort();
  lhp::bench::Memory memory;
  std::int64_t species = 0;
  for (auto _ : state) species = loadPlan(form);
  lhp::SetUi(previous);
  state.counters["rows"] = static_cast<double>(species);
  state.counters["messages"] = static_cast<double>(ui.count);
  memory.report(state);
}

// The goal itself: the load's time over the scan's, measured in turns
// (load_to_scan on the clock, load_to_scan_cpu in processor time).
void BM_LoadToScan(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  lhp::RegisterForestClasses();
  const fs::path& dir = plan(static_cast<int>(state.range(0)));
  CountingUi ui;
  lhp::UiServices* previous = lhp::SetUi(&ui);
  TOvr98 form(formOptions(dir));
  if (form.Status() != lhp::sources::Ovr98Status::Open) std::abort();
  lhp::bench::Memory memory;
  double scanSeconds = 0, loadSeconds = 0, scanCpu = 0, loadCpu = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double c0 = lhp::bench::ThreadSeconds();
    benchmark::DoNotOptimize(scanPlan(dir));
    const auto t1 = Clock::now();
    const double c1 = lhp::bench::ThreadSeconds();
    benchmark::DoNotOptimize(loadPlan(form));
    const auto t2 = Clock::now();
    const double c2 = lhp::bench::ThreadSeconds();
    scanSeconds += std::chrono::duration<double>(t1 - t0).count();
    loadSeconds += std::chrono::duration<double>(t2 - t1).count();
    scanCpu += c1 - c0;
    loadCpu += c2 - c1;
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  lhp::SetUi(previous);
  const double n = static_cast<double>(state.iterations());
  state.counters["scan_ms"] = 1000.0 * scanSeconds / n;
  state.counters["load_ms"] = 1000.0 * loadSeconds / n;
  state.counters["load_to_scan"] = scanSeconds > 0 ? loadSeconds / scanSeconds : 0;
  state.counters["load_to_scan_cpu"] = scanCpu > 0 ? loadCpu / scanCpu : 0;
  memory.report(state);
}

// Smaller plans first; the memory figures are reset by each benchmark.
BENCHMARK(BM_Scan)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenForm)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadToScan)->Arg(50)->Arg(500)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);
// Ten times larger, once: the load's memory stays that of one compartment.
BENCHMARK(BM_Load)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// LHP_BENCH_CACHE_MIB sets the block cache of every table (to compare sizes).
static const bool cacheFromEnvironment = [] {
  if (const char* v = std::getenv("LHP_BENCH_CACHE_MIB")) {
    lhp::engine::paradox::ParadoxTable::setDefaultCacheBytes(static_cast<std::size_t>(std::atol(v)) << 20);
  }
  return true;
}();

BENCHMARK_MAIN();
