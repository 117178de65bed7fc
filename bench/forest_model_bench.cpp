// What the forest model costs a loader: stand groups built element by
// element through their keyed sets (16 layers of 12 species, one damage row
// a species, values written through the property table as the loaders do)
// and freed again, one group at a time, to 10^6 species rows in all.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bench_support.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/property_access.h"

namespace {

using namespace lhp;

constexpr int kLayers = 16;
constexpr int kSpecies = 12;
const char* const kAbbreviations[kSpecies] = {"SM", "BO", "JD", "MD", "BK", "DB", "HB", "JS", "KL", "LP", "BR", "OL"};

struct Props {
  const PropInfo* drZkr = TDrevina::staticClass().find("DR_ZKR");
  const PropInfo* zast = TDrevina::staticClass().find("ZAST");
  const PropInfo* vyska = TDrevina::staticClass().find("VYSKA");
  const PropInfo* puvod = TDrevina::staticClass().find("DR_PUVOD");
  const PropInfo* rid = TDrevina::staticClass().find("RId");
  const PropInfo* poskozSt = TPoskozeni::staticClass().find("POSKOZ_ST");
};

std::int64_t buildAndFreeGroup(const Props& p, int group) {
  std::int64_t rows = 0;
  auto* psk = new TPorostniSkupina();
  TEtazMN* layers = psk->EtazMN();
  for (int l = 0; l < kLayers; ++l) {
    layers->SetNovyPrvek(std::to_string(l + 1));
    auto* layer = As<TEtaz>(layers->AktualniPrvek());
    TDrevinaMN* species = layer->DrevinaMN();
    for (int s = 0; s < kSpecies; ++s) {
      species->SetNovyPrvek(kAbbreviations[s]);
      auto* d = As<TDrevina>(species->AktualniPrvek());
      WritePropFromText(d, p.drZkr, kAbbreviations[s]);
      WritePropFromInteger(d, p.zast, 10 + s);
      WritePropFromInteger(d, p.vyska, 20 + l);
      WritePropFromText(d, p.puvod, "A");
      WritePropFromInteger(d, p.rid, group * 1000 + l * kSpecies + s);
      TPoskozeniMN* damage = d->PoskozeniMN();
      damage->SetNovyPrvek("1");
      WritePropFromText(damage->AktualniPrvek(), p.poskozSt, "2");
      ++rows;
    }
  }
  delete psk;
  return rows;
}

void BM_BuildAndFreeStandGroups(benchmark::State& state) {
  RegisterForestClasses();
  const Props props;
  lhp::bench::Memory memory;
  const std::int64_t wanted = state.range(0);
  std::int64_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (int g = 0; rows < wanted; ++g) rows += buildAndFreeGroup(props, g);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations() * rows);
  memory.report(state);
}
BENCHMARK(BM_BuildAndFreeStandGroups)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
