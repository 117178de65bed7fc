// Saving and loading model files of 10^5 and 10^6 elements. Loading must be
// linear: the time for 10^6 elements at most 12 times the time for 10^5
// (compare items_per_second of the two sizes).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "framework/core/class_registry.h"
#include "framework/streams/gmx_reader.h"
#include "framework/streams/gmx_writer.h"

namespace {

using namespace lhp;

class TBenchRow : public TOwnerEntity {
  LHP_CLASS(TBenchRow, TOwnerEntity)
 public:
  std::string Text;
  std::int32_t Number = 0;
  double Value = 0;
  bool Flag = false;
};

}  // namespace

LHP_DEFINE_CLASS(TBenchRow, [](ClassBuilder<TBenchRow>& b) {
  b.field("Text", &TBenchRow::Text);
  b.field("Number", &TBenchRow::Number);
  b.field("Value", &TBenchRow::Value);
  b.field("Flag", &TBenchRow::Flag);
})

namespace {

void registerOnce() {
  static bool done = [] {
    RegisterFrameworkClasses();
    RegisterElementClass(TBenchRow::staticClass());
    return true;
  }();
  (void)done;
}

// A root with groups of 100 rows: n elements in all (roughly).
TOwnerEntity* makeTree(std::int64_t n) {
  auto* root = new TOwnerEntity;
  root->SetName("Root");
  TOwnerEntity* group = nullptr;
  for (std::int64_t i = 0; i < n; ++i) {
    if (i % 101 == 0) {
      group = new TOwnerEntity;
      group->SetName("G" + std::to_string(i));
      root->SetNextElement(group);
      continue;
    }
    auto* row = new TBenchRow;
    row->SetName("R" + std::to_string(i));
    row->Text = "Smrk ztepilý";
    row->Number = static_cast<std::int32_t>(i);
    row->Value = static_cast<double>(i) * 0.25;
    row->Flag = (i & 1) != 0;
    group->SetNextElement(row);
  }
  return root;
}

void BM_SaveModelFile(benchmark::State& state) {
  registerOnce();
  TOwnerEntity* root = makeTree(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    GmxWriteOptions o;
    std::string out = WriteModelFile(*root, o);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["bytes"] = static_cast<double>(bytes);
  delete root;
}

void BM_LoadModelFile(benchmark::State& state) {
  registerOnce();
  TOwnerEntity* root = makeTree(state.range(0));
  GmxWriteOptions wo;
  std::string file = WriteModelFile(*root, wo);
  delete root;
  for (auto _ : state) {
    GmxReadOptions ro;
    LoadedTree t = ReadModelFile(file, ro);
    state.PauseTiming();
    FreeLoadedTree(t);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_SaveModelFile)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModelFile)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The allocator keeps freed memory, so that both sizes load into warm
// pages: by default glibc gives the large tree's pages back to the system
// after each free and every later load of it pays for fresh pages, which
// the small tree never does.
int main(int argc, char** argv) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
