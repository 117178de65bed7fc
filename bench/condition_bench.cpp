// A parsed condition of four comparisons joined by AND, evaluated on 10^6
// elements, against hand-written predicates that read the same properties by
// name (looked up on every element, and resolved once beforehand).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/conditions/condition.h"

namespace {

using namespace lhp;

// Measures how fast a parsed condition filters a million objects, beside two hand-written filters
// over the same objects. The class table registered below gives the fields the names by which all
// three reach them, and one list, built on first use, serves them all. Each benchmark fetches the
// list and prepares what it can before the timed loop, then counts the matches in each pass.
class TBenchStand : public TOwnerEntity {
  LHP_CLASS(TBenchStand, TOwnerEntity)
 public:
  std::string DR_ZKR = "SM";
  double PSK_P = 0.3;
  std::int32_t JeToHolina = 1;
  bool B = true;
};

}  // namespace

LHP_DEFINE_CLASS(TBenchStand, [](auto& b) {
  b.field("DR_ZKR", &TBenchStand::DR_ZKR);
  b.field("PSK_P", &TBenchStand::PSK_P);
  b.field("JeToHolina", &TBenchStand::JeToHolina);
  b.field("B", &TBenchStand::B);
})

namespace {

// The two hand-written predicates repeat these four tests in the same order, so a change here has
// to be made in them too, or the timings stop being comparable.
constexpr const char* kCondition = "PSK_P > 0.2 AND JeToHolina = 1 AND DR_ZKR = 'SM' AND B";
constexpr int kElements = 1000000;

const std::vector<std::unique_ptr<TBenchStand>>& stands() {
  static const auto list = [] {
    std::vector<std::unique_ptr<TBenchStand>> v;
    v.reserve(kElements);
    for (int i = 0; i < kElements; ++i) {
      auto s = std::make_unique<TBenchStand>();
      // The moduli 10, 3, 7 and 11 share no factor, so the four tests fail independently: 7/10 *
      // 2/3 * 6/7 * 10/11 leaves about 36 % matches. Element 13 passes (0.3, 1, SM, true); element
      // 2 fails at once, as 0.2 is not above 0.2.
      s->PSK_P = (i % 10) / 10.0;
      s->JeToHolina = i % 3 == 0 ? 0 : 1;
      s->DR_ZKR = i % 7 == 0 ? "BO" : "SM";
      s->B = i % 11 != 0;
      v.push_back(std::move(s));
    }
    return v;
  }();
  return list;
}

void BM_ParsedCondition(benchmark::State& state) {
  const auto& list = stands();
  auto condition = CreateCondition(kCondition);
  for (auto _ : state) {
    int n = 0;
    for (const auto& s : list) n += EvaluateCondition(s.get(), condition.get()) ? 1 : 0;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_ParsedCondition)->Unit(benchmark::kMillisecond);

bool handWritten(const TBenchStand& s) {
  const ClassInfo& c = s.classInfo();
  // The && stops at the first failed test, so the names after it are not looked up for that
  // element.
  return c.find("PSK_P")->getFloat(s) > 0.2 && c.find("JeToHolina")->getOrd(s) == 1 &&
         c.find("DR_ZKR")->getStr(s) == "SM" && c.find("B")->getOrd(s) != 0;
}

void BM_HandWrittenByName(benchmark::State& state) {
  const auto& list = stands();
  for (auto _ : state) {
    int n = 0;
    for (const auto& s : list) n += handWritten(*s) ? 1 : 0;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_HandWrittenByName)->Unit(benchmark::kMillisecond);

void BM_HandWrittenResolvedOnce(benchmark::State& state) {
  const auto& list = stands();
  const ClassInfo& c = TBenchStand::staticClass();
  // These pointers serve the whole list because every element in it is a TBenchStand.
  const PropInfo* p = c.find("PSK_P");
  const PropInfo* h = c.find("JeToHolina");
  const PropInfo* d = c.find("DR_ZKR");
  const PropInfo* b = c.find("B");
  for (auto _ : state) {
    int n = 0;
    for (const auto& s : list) {
      n += p->getFloat(*s) > 0.2 && h->getOrd(*s) == 1 && d->getStr(*s) == "SM" && b->getOrd(*s) != 0;
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_HandWrittenResolvedOnce)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
