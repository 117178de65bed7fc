// Reading a published property by name against calling its getter directly.

#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
