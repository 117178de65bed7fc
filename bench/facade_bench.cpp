// Reading a value through the presentation facade, with the property resolved
// once as a parsed condition holds it, against calling the same chain and
// getter directly: 10^6 reads, the species reads each at the next row of a
// layer of ten (making a row current costs the same in both).

#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "forest/facade/presentation_facade.h"
#include "framework/core/property_access.h"

namespace {

using namespace lhp;

// Compares reading a value straight from the model with reading it through a facade property, once
// for species rows and once for a layer. Plan builds a unit with one layer and its rows, and the
// facade is constructed over that unit. The species loops make a row current in the model before
// each read, and both ways of reading depend on that step. Properties are looked up once, before
// the timed loop.
constexpr int kRows = 10;

struct Plan {
  TLHC unit;
  TEtaz* layer = nullptr;
  explicit Plan(int rows) {
    RegisterForestClasses();
    layer = unit.AktualniEtazVzdy();
    TDrevinaMN* s = layer->DrevinaMN();
    for (int i = 0; i < rows; ++i) {
      // The row is handed to the set as a raw pointer and is not deleted here. With ten rows the
      // values are 0 to 9, so one full round of reads adds up to 45.
      auto* d = new TDrevina();
      d->SetName("DREV " + std::to_string(i));
      d->SetZAST(i % 100);
      s->SetNextElement(d);
    }
  }
};

void BM_SpeciesValueDirect(benchmark::State& state) {
  lhp::bench::Memory memory;
  Plan plan(kRows);
  // Declared after the plan, and so destroyed before it, because it is constructed over plan.unit.
  TLHCPrezCele f(plan.unit);
  TDrevinaMN* s = plan.layer->DrevinaMN();
  const auto n = state.range(0);
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i < n; ++i) {
      // The plan was built with kRows rows, so the index stays within 0 to 9: read 13 goes to row
      // 3. The facade loop makes the same call, which leaves the read itself as the difference
      // between the two timings.
      s->SetAktualniPrvek(s->GetElement(static_cast<int>(i % kRows)));
      const TDrevina* d = f.AktualniDrevinaKdyzJe();
      // With no current row the read counts as 0 instead of following a null pointer.
      sum += d ? d->ZAST() : 0;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  memory.report(state);
}
BENCHMARK(BM_SpeciesValueDirect)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SpeciesValueByResolvedFacadeProperty(benchmark::State& state) {
  lhp::bench::Memory memory;
  Plan plan(kRows);
  TLHCPrezCele f(plan.unit);
  TDrevinaMN* s = plan.layer->DrevinaMN();
  const PropInfo* zast = TLHCPrezCele::staticClass().find("ZAST");
  const auto n = state.range(0);
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i < n; ++i) {
      s->SetAktualniPrvek(s->GetElement(static_cast<int>(i % kRows)));
      // The getter receives the facade and not the row, so the row it reads is chosen only by the
      // call above.
      sum += zast->getOrd(f);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  memory.report(state);
}
BENCHMARK(BM_SpeciesValueByResolvedFacadeProperty)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The layer-level value a management-set condition reads most.
void BM_LayerValueDirect(benchmark::State& state) {
  lhp::bench::Memory memory;
  // One species row is enough, since the loop reads the layer and never changes what is current.
  Plan plan(1);
  TLHCPrezCele f(plan.unit);
  const auto n = state.range(0);
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i < n; ++i) {
      const TEtaz* e = f.AktualniEtazKdyzJe();
      sum += e ? e->VEK() : 0;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
  memory.report(state);
}
BENCHMARK(BM_LayerValueDirect)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LayerValueByResolvedFacadeProperty(benchmark::State& state) {
  lhp::bench::Memory memory;
  Plan plan(1);
  TLHCPrezCele f(plan.unit);
  const PropInfo* vek = TLHCPrezCele::staticClass().find("VEK");
  const auto n = state.range(0);
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i < n; ++i) sum += vek->getOrd(f);
    // Handing the sum over keeps the compiler from dropping the reads as unused.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
  memory.report(state);
}
BENCHMARK(BM_LayerValueByResolvedFacadeProperty)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
