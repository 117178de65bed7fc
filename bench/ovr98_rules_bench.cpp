// A stand-group post through the data form's rules (rounding, "vv", the
// write made durable at once) against a plain post of the same row through
// a cursor without rules, on a plan of 50 compartments written by
// make_large_plan, plain posts with and without a flush after each. No
// goal: the cost of the write-through is reported.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "bench/bench_support.h"
#include "bench/large_plan_support.h"
#include "engine/session.h"
#include "engine/table.h"
#include "framework/core/ui_services.h"
#include "sources/ovr98.h"

namespace {

namespace fs = std::filesystem;

const fs::path& plan() {
  static const fs::path& dir =
      lhp::bench::LargePlan(lhp::bench::ScratchDirectory("lhp_ovr98_rules_bench_"), 50, 4);
  return dir;
}

// flushed: each post also made durable, as the rules' write-through does.
void BM_PlainPost(benchmark::State& state) {
  const bool flushed = state.range(0) != 0;
  lhp::engine::Session session;
  lhp::engine::Table t(&session);
  t.setDatabaseName((plan() / "DATA").string());
  t.setTableName("PS.DB");
  t.open();
  double area = 1.0;
  for (auto _ : state) {
    t.edit();
    t.setFloat("PSK_P", area += 0.001);
    t.post();
    if (flushed) t.flushBuffers();
  }
}

void BM_PostThroughRules(benchmark::State& state) {
  lhp::bench::CountingUi ui;
  lhp::UiServices* previous = lhp::SetUi(&ui);
  {
    lhp::sources::TOvr98 form(lhp::bench::LargePlanFormOptions(plan()));
    if (form.Status() != lhp::sources::Ovr98Status::Open) std::abort();
    double area = 1.0;
    for (auto _ : state) {
      form.TB_SK.edit();
      form.TB_SK.setFloat("PSK_P", area += 0.001);
      form.TB_SK.post();
    }
  }
  lhp::SetUi(previous);
}

BENCHMARK(BM_PlainPost)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostThroughRules)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
