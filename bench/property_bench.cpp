// Reading a published property by name against calling its getter directly,
// and building a tree of 10^6 elements through NextElement.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>

#include "framework/core/class_registry.h"
#include "framework/core/property_access.h"

namespace {

using namespace lhp;

void BM_CountDirect(benchmark::State& state) {
  TEntity e;
  for (int i = 0; i < 10; ++i) e.SetNextElement(new TElement());
  for (auto _ : state) benchmark::DoNotOptimize(e.Count());
}
BENCHMARK(BM_CountDirect);

void BM_CountByNameAsInteger(benchmark::State& state) {
  TEntity e;
  for (int i = 0; i < 10; ++i) e.SetNextElement(new TElement());
  for (auto _ : state) benchmark::DoNotOptimize(e.ReadPropertyAsInteger("Count"));
}
BENCHMARK(BM_CountByNameAsInteger);

void BM_CountByResolvedProperty(benchmark::State& state) {
  // What a parsed condition does: the name is resolved once, the value read many times.
  TEntity e;
  for (int i = 0; i < 10; ++i) e.SetNextElement(new TElement());
  const PropInfo* p = e.classInfo().find("Count");
  for (auto _ : state) benchmark::DoNotOptimize(p->getOrd(e));
}
BENCHMARK(BM_CountByResolvedProperty);

void BM_NameByNameAsText(benchmark::State& state) {
  TNameEntity e;
  e.SetName("Porost 12a");
  for (auto _ : state) benchmark::DoNotOptimize(e.ReadPropertyAsText("name"));
}
BENCHMARK(BM_NameByNameAsText);

void BM_NameDirect(benchmark::State& state) {
  TNameEntity e;
  e.SetName("Porost 12a");
  for (auto _ : state) benchmark::DoNotOptimize(e.Name());
}
BENCHMARK(BM_NameDirect);

void BM_FindElementClass(benchmark::State& state) {
  // The stream loader and the script tool find a class by name for every element they make.
  RegisterFrameworkClasses();
  for (auto _ : state) benchmark::DoNotOptimize(FindElementClass("townerentity"));
}
BENCHMARK(BM_FindElementClass);

void BM_BuildTreeByNextElement(benchmark::State& state) {
  // Groups of 100 leaves filled first and then added to a held entity without
  // an owner list: the worst common case of the check that no entity holds
  // itself, which then looks through the group's children.
  const std::int64_t n = state.range(0);
  std::size_t heapBytes = 0;
  for (auto _ : state) {
    std::size_t before = mallinfo2().uordblks;
    auto* root = new TOwnerEntity();
    auto* mid = new TEntity();
    root->SetNextElement(mid);
    for (std::int64_t i = 0; i < n; i += 101) {
      auto* group = new TEntity();
      for (int k = 0; k < 100; ++k) group->SetNextElement(new TElement());
      mid->SetNextElement(group);
    }
    heapBytes = mallinfo2().uordblks - before;
    state.PauseTiming();
    delete root;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["heap_bytes"] = static_cast<double>(heapBytes);
}
BENCHMARK(BM_BuildTreeByNextElement)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
