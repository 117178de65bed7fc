// "Všechna data" of the transfer into an empty target against a bulk post of the same rows.
//  - BM_KopirujVse: KopirujVse of a generated plan of n compartments into a target with
//    the same tables and no units (row by row through the target form's rules, each unit
//    journalled); rows, the peak memory of the copy and its part above the forms open
//    (above_base_MiB), and what opening the forms made resident (forms_MiB);
//  - BM_BulkPost: the same rows posted into the same empty tables, one bulk post per table;
//  - BM_TransferToBulk: both in each iteration, transfer_to_bulk the ratio of their times.
// Run with TMPDIR on a memory file system to see the work without the disk's syncs (the
// transfer makes each unit durable once it is whole, a sync per table it wrote; a bulk post
// syncs once per table).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/large_plan_support.h"
#include "engine/paradox/paradox_table.h"
#include "engine/session.h"
#include "engine/table.h"
#include "sources/ovr98.h"
#include "transfer/plan_tree.h"
#include "transfer/transfer_engine.h"

namespace {

namespace fs = std::filesystem;
using lhp::sources::TOvr98;
using lhp::transfer::PlanLevel;

const fs::path& scratch() { return lhp::bench::ScratchDirectory("lhp_transfer_bench_"); }

const fs::path& plan(int compartments) { return lhp::bench::LargePlan(scratch(), compartments, 3); }

// Never asked: the target holds no units.
class NoDialog : public lhp::transfer::ConflictDialog {
 public:
  bool Ask(const lhp::transfer::ConflictQuestion&) override { std::abort(); }
  std::string Designation() const override { return {}; }
};

std::vector<std::string> unitTables() {
  std::vector<std::string> names;
  for (int i = 0; i < lhp::transfer::kPlanLevelCount; ++i)
    names.push_back(std::string(lhp::transfer::Info(static_cast<PlanLevel>(i)).stem) + ".DB");
  return names;
}

// A target beside the plan: its tables with no units (the header kept), and
// a zrk.ini binding it as the target and the plan as the source.
fs::path makeTarget(const fs::path& planDir) {
  static int made = 0;
  const fs::path pair = scratch() / ("pair" + std::to_string(++made));
  fs::create_directories(pair / "target");
  fs::copy(planDir / "DATA", pair / "target" / "DATA", fs::copy_options::recursive);
  fs::copy(planDir / "RSL", pair / "target" / "RSL", fs::copy_options::recursive);
  {
    lhp::engine::Session session;
    for (const std::string& name : unitTables()) {
      lhp::engine::Table t(&session);
      t.setDatabaseName((pair / "target" / "DATA").string());
      t.setTableName(name);
      t.emptyTable();
    }
  }
  std::ofstream(pair / "zrk.ini") << "[DATABASE]\nDATA=PATH=" << (pair / "target" / "DATA").string()
                                  << "\nDataNacist=PATH=" << (planDir / "DATA").string()
                                  << "\nSORVEL=NE\nCISELNIK=" << (planDir / "CISELNIK").string() << "\n";
  return pair;
}

lhp::sources::Ovr98Options options(const fs::path& pair, const fs::path& planDir) {
  lhp::sources::Ovr98Options o = lhp::bench::LargePlanFormOptions(planDir);
  o.zrkIni = pair / "zrk.ini";
  return o;
}

std::int64_t countRows(const fs::path& data) {
  lhp::engine::Session session;
  std::int64_t n = 0;
  for (const std::string& name : unitTables()) {
    lhp::engine::Table t(&session);
    t.setDatabaseName(data.string());
    t.setTableName(name);
    t.setReadOnly(true);
    t.open();
    n += t.recordCount();
  }
  return n;
}

// The memory figures of a copy: those of lhp::bench::Memory from the forms
// open on, and what opening the forms of the source and the target made resident.
struct CopyMemory : lhp::bench::Memory {
  double opened = 0;
  void report(benchmark::State& state) const {
    lhp::bench::Memory::report(state);
    state.counters["forms_MiB"] = opened;
  }
};

// One KopirujVse into a new empty target; its seconds.
double transferOnce(const fs::path& planDir, CopyMemory* memory, std::int64_t* rows) {
  const fs::path pair = makeTarget(planDir);
  double seconds = 0;
  // The heap that making the target and earlier runs freed goes back to the
  // system first: what is resident then is what the process holds.
  ::malloc_trim(0);
  const double unopened = lhp::bench::StatusMiB("VmRSS");
  {
    lhp::sources::CtiZdrojovaData = false;
    TOvr98 target(options(pair, planDir));
    lhp::sources::CtiZdrojovaData = true;
    TOvr98 source(options(pair, planDir));
    lhp::sources::CtiZdrojovaData = false;
    if (target.Status() != lhp::sources::Ovr98Status::Open || source.Status() != lhp::sources::Ovr98Status::Open)
      std::abort();
    NoDialog dialog;
    lhp::transfer::TransferEngine engine(source, target, dialog);
    // The base of the copy's own memory: the forms open.
    lhp::bench::Memory local;
    const auto t0 = std::chrono::steady_clock::now();
    engine.KopirujVse();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (memory) {
      static_cast<lhp::bench::Memory&>(*memory) = local;
      memory->opened = local.base - unopened;
    }
  }
  if (rows) *rows = countRows(pair / "target" / "DATA");
  fs::remove_all(pair);
  return seconds;
}

// The plan's unit rows posted into a new empty target, one bulk post per table; its seconds.
double bulkOnce(const fs::path& planDir) {
  const fs::path pair = makeTarget(planDir);
  lhp::engine::Session session;
  double seconds = 0;
  for (const std::string& name : unitTables()) {
    std::vector<std::vector<lhp::engine::Value>> rows;
    {
      lhp::engine::Table from(&session);
      from.setDatabaseName((planDir / "DATA").string());
      from.setTableName(name);
      from.setReadOnly(true);
      from.open();
      for (from.first(); !from.eof(); from.next()) rows.push_back(from.record());
    }
    lhp::engine::Table to(&session);
    to.setDatabaseName((pair / "target" / "DATA").string());
    to.setTableName(name);
    to.open();
    const auto t0 = std::chrono::steady_clock::now();
    to.appendRows(rows);
    to.flushBuffers();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  fs::remove_all(pair);
  return seconds;
}

void BM_KopirujVse(benchmark::State& state) {
  const fs::path& dir = plan(static_cast<int>(state.range(0)));
  lhp::bench::CountingUi ui;
  lhp::UiServices* previous = lhp::SetUi(&ui);
  CopyMemory memory;
  std::int64_t rows = 0;
  for (auto _ : state) state.SetIterationTime(transferOnce(dir, &memory, &rows));
  lhp::SetUi(previous);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["messages"] = static_cast<double>(ui.count);
  memory.report(state);
}

void BM_BulkPost(benchmark::State& state) {
  const fs::path& dir = plan(static_cast<int>(state.range(0)));
  for (auto _ : state) state.SetIterationTime(bulkOnce(dir));
  state.counters["rows"] = static_cast<double>(countRows(dir / "DATA"));
}

void BM_TransferToBulk(benchmark::State& state) {
  const fs::path& dir = plan(static_cast<int>(state.range(0)));
  lhp::bench::CountingUi ui;
  lhp::UiServices* previous = lhp::SetUi(&ui);
  double transfer = 0, bulk = 0;
  for (auto _ : state) {
    const double t = transferOnce(dir, nullptr, nullptr);
    const double b = bulkOnce(dir);
    transfer += t;
    bulk += b;
    state.SetIterationTime(t);
  }
  lhp::SetUi(previous);
  const double n = static_cast<double>(state.iterations());
  state.counters["transfer_ms"] = 1000.0 * transfer / n;
  state.counters["bulk_ms"] = 1000.0 * bulk / n;
  state.counters["transfer_to_bulk"] = bulk > 0 ? transfer / bulk : 0;
}

}  // namespace

// LHP_BENCH_CACHE_MIB sets the block cache of every table, LHP_BENCH_BUDGET_MIB
// the budget they share (to compare sizes).
static const bool cacheFromEnvironment = [] {
  if (const char* v = std::getenv("LHP_BENCH_CACHE_MIB")) {
    lhp::engine::paradox::ParadoxTable::setDefaultCacheBytes(static_cast<std::size_t>(std::atol(v)) << 20);
  }
  if (const char* v = std::getenv("LHP_BENCH_BUDGET_MIB")) {
    lhp::engine::paradox::ParadoxTable::setCacheBudgetBytes(static_cast<std::size_t>(std::atol(v)) << 20);
  }
  return true;
}();

BENCHMARK(BM_BulkPost)->Arg(50)->Arg(500)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferToBulk)->Arg(50)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferToBulk)->Arg(500)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// Memory of the copy: it holds one compartment's rows at a time, whatever the plan's size.
BENCHMARK(BM_KopirujVse)->Arg(50)->Arg(500)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// The largest plan takes several seconds, and making it longer still:
// run it by name (--benchmark_filter=KopirujVse/5000).
BENCHMARK(BM_KopirujVse)->Arg(5000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
