// Loading every compartment of a generated plan from the plan database
// against the 1998 Paradox load of the same plan, in one run. The plan is
// written by make_large_plan (500 compartments, 12 species rows a layer:
// about 10^5 species rows, 4 * 10^5 rows over all plan tables), copied once
// into an SQLite plan database and, when LHP_TEST_PG names a server
// (scripts/start_services.sh), into a schema of its own on PostgreSQL; a
// plan of 5000 compartments (about 10^6 species rows) is loaded once from
// SQLite.
//  - Paradox98: the header and every compartment with NactiOddeleni98 over
//    the open data form;
//  - PlanDb/<backend>: the header and every compartment (in key order) with
//    NactiOddeleniOracleLHP over one connection;
//  - PlanDbToParadox/<backend>: both in turns within each iteration, so that
//    both see the same load of the machine; plandb_to_paradox is the ratio
//    of their times (the goal is at most 5).
// Counters: statements_per_compartment (queries sent), prepared (statements
// prepared over the whole run: the per-level queries once), peak_rss_MiB,
// above_base_MiB (one compartment at a time: it must not grow with their
// number), species rows loaded.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "bench/large_plan_support.h"
#include "engine/server_connection.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "sources/loader98.h"
#include "sources/ovr98.h"
#include "sources/plan_database.h"
#include "sources/plan_database_loader.h"
#include "sources/plan_database_writer.h"

namespace {

namespace fs = std::filesystem;
using lhp::sources::PlanDatabase;
using lhp::sources::TOvr98;

constexpr int kSpeciesPerLayer = 12;
constexpr std::int64_t kUnitId = 1;

const fs::path& scratch() { return lhp::bench::ScratchDirectory("lhp_plandb_bench_"); }
const fs::path& plan(int compartments) { return lhp::bench::LargePlan(scratch(), compartments, kSpeciesPerLayer); }

std::int64_t speciesOf(lhp::TOddeleni& odd) {
  std::int64_t species = 0;
  for (int d = 0; d < odd.DilecMN()->Count(); ++d) {
    lhp::TDilec* dil = odd.DilecPodlePoradi(d);
    for (int p = 0; p < dil->PorostMN()->Count(); ++p) {
      lhp::TPorost* por = dil->PorostPodlePoradi(p);
      for (int g = 0; g < por->PorostniSkupinaMN()->Count(); ++g) {
        lhp::TPorostniSkupina* psk = por->PorostniSkupinaPodlePoradi(g);
        for (int e = 0; e < psk->EtazMN()->Count(); ++e) species += psk->EtazPodlePoradi(e)->DrevinaMN()->Count();
      }
    }
  }
  return species;
}

// The 1998 load as a check run does it; answers the species rows loaded.
std::int64_t loadParadox(TOvr98& form) {
  lhp::TLHC lhc;
  lhp::sources::NactiLHC98(lhc, form);
  std::int64_t species = 0;
  for (form.TB_ODD.first(); !form.TB_ODD.eof();) {
    lhc.OddeleniMN()->SetNextElement(lhp::sources::NactiOddeleni98(form).release());
    lhp::TOddeleni* odd = lhc.Oddeleni();
    if (!odd) std::abort();
    species += speciesOf(*odd);
    lhc.OddeleniMN()->FreeElement(odd);
  }
  return species;
}

struct Target {
  std::string backend, connect, schema;
  std::int32_t kod = 0;
  int compartments = 0;
};

// Every compartment from the plan database, one at a time.
std::int64_t loadPlanDb(PlanDatabase& db, const Target& t) {
  lhp::TLHC lhc;
  lhp::sources::NactiLHCOracleLHP(lhc, db, t.kod, kUnitId);
  std::int64_t species = 0;
  for (const lhp::sources::OddKey& k : lhp::sources::OddeleniOracleLHP(db, t.kod, kUnitId)) {
    std::unique_ptr<lhp::TOddeleni> o = lhp::sources::NactiOddeleniOracleLHP(db, nullptr, t.kod, kUnitId, k);
    if (!o) std::abort();
    lhc.OddeleniMN()->SetNextElement(o.release());
    lhp::TOddeleni* odd = lhc.Oddeleni();
    species += speciesOf(*odd);
    lhc.OddeleniMN()->FreeElement(odd);
  }
  return species;
}

std::shared_ptr<lhp::engine::ServerConnection> connectTo(const Target& t) {
  return std::make_shared<lhp::engine::ServerConnection>(t.backend, t.connect, "LHP_ORAC");
}

// The plan copied into the backend once per run; nothing when the backend
// is PostgreSQL and no server is named.
const Target* target(const std::string& backend, int compartments) {
  static std::map<std::pair<std::string, int>, Target> made;
  auto it = made.find({backend, compartments});
  if (it != made.end()) return &it->second;
  Target t;
  t.backend = backend;
  t.compartments = compartments;
  if (backend == "postgresql") {
    const char* pg = std::getenv("LHP_TEST_PG");
    if (!pg || !*pg) return nullptr;
    t.schema = "lhp_plandb_bench_" + std::to_string(::getpid()) + "_" + std::to_string(compartments);
    lhp::engine::ServerConnection admin("postgresql", pg, "LHP_ORAC");
    admin.execute("SET client_min_messages TO warning");
    admin.execute("DROP SCHEMA IF EXISTS " + t.schema + " CASCADE");
    admin.execute("CREATE SCHEMA " + t.schema);
    t.connect = std::string(pg) + " options='-csearch_path=" + t.schema + "'";
  } else {
    t.connect = (scratch() / ("plan" + std::to_string(compartments) + ".sqlite")).string();
  }
  auto conn = connectTo(t);
  lhp::sources::CreatePlanDatabase(*conn);
  TOvr98 form(lhp::bench::LargePlanFormOptions(plan(compartments)));
  if (form.Status() != lhp::sources::Ovr98Status::Open) std::abort();
  lhp::TLHC lhc;
  lhp::sources::NactiLHC98(lhc, form);
  t.kod = lhc.LHC_KOD();
  PlanDatabase db("LHP_ORAC");
  db.Attach(conn);
  lhp::sources::UlozLHCDoLHP(db, lhc, t.kod, kUnitId);
  for (form.TB_ODD.first(); !form.TB_ODD.eof();) {
    std::unique_ptr<lhp::TOddeleni> o = lhp::sources::NactiOddeleni98(form);
    lhp::sources::UlozOddeleniDoLHP(db, *o, t.kod, kUnitId);
  }
  db.OperationCompleted();
  db.Commit();
  return &made.emplace(std::make_pair(backend, compartments), t).first->second;
}

// Drops the PostgreSQL schemas of this run (before exit: the server's
// client library must still be whole).
void dropSchemas() {
  const char* pg = std::getenv("LHP_TEST_PG");
  if (!pg || !*pg) return;
  try {
    lhp::engine::ServerConnection admin("postgresql", pg, "LHP_ORAC");
    admin.execute("SET client_min_messages TO warning");
    for (int n : {50, 500})
      admin.execute("DROP SCHEMA IF EXISTS lhp_plandb_bench_" + std::to_string(::getpid()) + "_" + std::to_string(n) + " CASCADE");
  } catch (const std::exception&) {
  }
}

void BM_Paradox98(benchmark::State& state) {
  lhp::RegisterForestClasses();
  const fs::path& dir = plan(static_cast<int>(state.range(0)));
  lhp::bench::CountingUi ui;
  lhp::UiServices* previous = lhp::SetUi(&ui);
  TOvr98 form(lhp::bench::LargePlanFormOptions(dir));
  if (form.Status() != lhp::sources::Ovr98Status::Open) std::abort();
  lhp::bench::Memory memory;
  std::int64_t species = 0;
  for (auto _ : state) species = loadParadox(form);
  lhp::SetUi(previous);
  state.counters["rows"] = static_cast<double>(species);
  memory.report(state);
}

void planDb(benchmark::State& state, const std::string& backend) {
  lhp::RegisterForestClasses();
  lhp::bench::CountingUi ui;
  lhp::UiServices* previous = lhp::SetUi(&ui);
  const Target* t = target(backend, static_cast<int>(state.range(0)));
  if (!t) {
    lhp::SetUi(previous);
    state.SkipWithError("LHP_TEST_PG not set");
    return;
  }
  PlanDatabase db("LHP_ORAC");
  db.Attach(connectTo(*t));
  lhp::bench::Memory memory;
  std::int64_t species = 0;
  for (auto _ : state) species = loadPlanDb(db, *t);
  lhp::SetUi(previous);
  const double loads = static_cast<double>(state.iterations()) * t->compartments;
  state.counters["rows"] = static_cast<double>(species);
  state.counters["statements_per_compartment"] = static_cast<double>(db.StatementCount()) / loads;
  state.counters["prepared"] = static_cast<double>(db.PreparedCount());
  memory.report(state);
}

void BM_PlanDb_SQLite(benchmark::State& state) { planDb(state, "sqlite3"); }
void BM_PlanDb_PostgreSQL(benchmark::State& state) { planDb(state, "postgresql"); }

// The goal itself: the plan-database load's time over the Paradox load's,
// measured in turns (plandb_to_paradox on the clock, _cpu in processor
// time of this thread; a server's own time is on the clock only).
void planDbToParadox(benchmark::State& state, const std::string& backend) {
  using Clock = std::chrono::steady_clock;
  lhp::RegisterForestClasses();
  lhp::bench::CountingUi ui;
  lhp::UiServices* previous = lhp::SetUi(&ui);
  const int n = static_cast<int>(state.range(0));
  const Target* t = target(backend, n);
  if (!t) {
    lhp::SetUi(previous);
    state.SkipWithError("LHP_TEST_PG not set");
    return;
  }
  TOvr98 form(lhp::bench::LargePlanFormOptions(plan(n)));
  if (form.Status() != lhp::sources::Ovr98Status::Open) std::abort();
  PlanDatabase db("LHP_ORAC");
  db.Attach(connectTo(*t));
  lhp::bench::Memory memory;
  double paradoxSeconds = 0, dbSeconds = 0, paradoxCpu = 0, dbCpu = 0;
  int differ = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double c0 = lhp::bench::ThreadSeconds();
    const std::int64_t a = loadParadox(form);
    const auto t1 = Clock::now();
    const double c1 = lhp::bench::ThreadSeconds();
    const std::int64_t b = loadPlanDb(db, *t);
    const auto t2 = Clock::now();
    const double c2 = lhp::bench::ThreadSeconds();
    if (a != b) ++differ;  // both loads must give the same species rows
    paradoxSeconds += std::chrono::duration<double>(t1 - t0).count();
    dbSeconds += std::chrono::duration<double>(t2 - t1).count();
    paradoxCpu += c1 - c0;
    dbCpu += c2 - c1;
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  lhp::SetUi(previous);
  const double iterations = static_cast<double>(state.iterations());
  state.counters["paradox_ms"] = 1000.0 * paradoxSeconds / iterations;
  state.counters["plandb_ms"] = 1000.0 * dbSeconds / iterations;
  state.counters["plandb_to_paradox"] = paradoxSeconds > 0 ? dbSeconds / paradoxSeconds : 0;
  state.counters["plandb_to_paradox_cpu"] = paradoxCpu > 0 ? dbCpu / paradoxCpu : 0;
  state.counters["statements_per_compartment"] = static_cast<double>(db.StatementCount()) / (iterations * n);
  state.counters["loads_differ"] = differ;
  memory.report(state);
}

void BM_PlanDbToParadox_SQLite(benchmark::State& state) { planDbToParadox(state, "sqlite3"); }
void BM_PlanDbToParadox_PostgreSQL(benchmark::State& state) { planDbToParadox(state, "postgresql"); }

BENCHMARK(BM_Paradox98)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanDb_SQLite)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanDb_PostgreSQL)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanDbToParadox_SQLite)->Arg(500)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanDbToParadox_PostgreSQL)->Arg(500)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);
// Ten times larger (about 10^6 species rows), once, on SQLite: the memory
// stays that of one compartment.
BENCHMARK(BM_PlanDb_SQLite)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  dropSchemas();
  return 0;
}
