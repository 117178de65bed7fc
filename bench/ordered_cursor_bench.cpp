// The engine's cursor in an order other than the primary key's, over a
// keyed Paradox table of 10^4, 10^5 and 10^6 records (ID, Vazba, Kind, a
// twenty-letter alpha and a number), written in the order of Vazba (as the
// plan's detail tables are) or with Vazba scattered:
//  - OrderedScan: opening a cursor ordered by "Vazba;Kind;ID" and reading
//    Vazba and the alpha of every record in that order;
//  - DetailWalk: a detail cursor on that order following a master that
//    walks every Vazba value, reading the detail records of each.
// peak_rss_MiB is the process's peak resident memory during the benchmark,
// above_base_MiB that peak less the resident memory when it began (the
// order a cursor keeps, the block cache and what a sort needs).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/memory_table.h"
#include "engine/paradox/paradox_table.h"
#include "engine/session.h"
#include "engine/table.h"

namespace {

namespace fs = std::filesystem;
using lhp::engine::FieldDef;
using lhp::engine::FieldType;
using lhp::engine::Value;
namespace px = lhp::engine::paradox;

constexpr std::int64_t kPerLink = 8;

const fs::path& scratch() { return lhp::bench::ScratchDirectory("lhp_ordered_cursor_bench_"); }

std::int64_t linkOf(std::int64_t id, std::int64_t rows, bool inLinkOrder) {
  const std::int64_t links = rows / kPerLink;
  return inLinkOrder ? id / kPerLink : (id * 7919) % links;
}

// T<rows>_<layout>.DB, written once per program.
std::string table(std::int64_t rows, bool inLinkOrder) {
  static std::map<std::pair<std::int64_t, bool>, std::string> made;
  const auto key = std::make_pair(rows, inLinkOrder);
  if (auto it = made.find(key); it != made.end()) return it->second;
  const std::string name = "T" + std::to_string(rows) + (inLinkOrder ? "_IN" : "_OUT") + ".DB";
  const std::vector<FieldDef> fields{{"ID", FieldType::Long, 0},
                                     {"Vazba", FieldType::Long, 0},
                                     {"Kind", FieldType::Short, 0},
                                     {"Name", FieldType::Alpha, 20},
                                     {"Amount", FieldType::Number, 0}};
  px::CreateOptions o;
  o.keyFieldCount = 1;
  px::ParadoxTable::create(scratch() / name, fields, o);
  {
    auto t = px::ParadoxTable::open(scratch() / name, px::OpenMode::ReadWrite);
    px::ParadoxTable::BulkInsert bulk(*t);
    for (std::int64_t id = 0; id < rows; ++id)
      bulk.add({Value{id}, Value{linkOf(id, rows, inLinkOrder)}, Value{std::int64_t{id % 5}},
                Value{"Smrk ztepilý " + std::to_string(id % 97)}, Value{static_cast<double>(id % 1000) / 8}});
    bulk.finish();
    t->sync();
  }
  return made[key] = name;
}

struct Plan {
  lhp::engine::Session session;
  Plan() {
    auto& db = session.addDatabase("BENCH");
    db.setParams({"PATH=" + scratch().string()});
    db.open();
  }
};

void BM_OrderedScan(benchmark::State& state) {
  const std::int64_t rows = state.range(0);
  const bool inLinkOrder = state.range(1) != 0;
  const std::string name = table(rows, inLinkOrder);
  lhp::bench::Memory memory;
  std::int64_t seen = 0;
  for (auto _ : state) {
    Plan plan;
    lhp::engine::Table t(&plan.session);
    t.setDatabaseName("BENCH");
    t.setTableName(name);
    t.setIndexFieldNames("Vazba;Kind;ID");
    t.open();
    seen = 0;
    std::int64_t sum = 0;
    for (t.first(); !t.eof(); t.next(), ++seen) sum += t.asInteger("Vazba") + static_cast<std::int64_t>(t.asString("Name").size());
    benchmark::DoNotOptimize(sum);
  }
  if (seen != rows) state.SkipWithError("not every record was read");
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["per_row"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  memory.report(state);
}

void BM_DetailWalk(benchmark::State& state) {
  const std::int64_t rows = state.range(0);
  const bool inLinkOrder = state.range(1) != 0;
  const std::string name = table(rows, inLinkOrder);
  const std::int64_t links = rows / kPerLink;
  auto masterRows = std::make_unique<lhp::engine::MemoryTable>("ODD", std::vector<FieldDef>{{"ID", FieldType::Long, 0}}, 1);
  for (std::int64_t v = 0; v < links; ++v) masterRows->appendRaw({Value{v}});
  auto masterTable = std::make_shared<lhp::engine::SharedTable>(std::move(masterRows));
  lhp::bench::Memory memory;
  std::int64_t seen = 0;
  for (auto _ : state) {
    Plan plan;
    lhp::engine::Table master;
    master.open(masterTable);
    lhp::engine::Table detail(&plan.session);
    detail.setDatabaseName("BENCH");
    detail.setTableName(name);
    detail.setIndexFieldNames("Vazba;Kind;ID");
    detail.setMasterSource(&master);
    detail.setMasterFields("ID");
    detail.open();
    seen = 0;
    std::int64_t sum = 0;
    for (master.first(); !master.eof(); master.next())
      for (detail.first(); !detail.eof(); detail.next(), ++seen) sum += detail.asInteger("Kind");
    benchmark::DoNotOptimize(sum);
  }
  if (seen != links * kPerLink) state.SkipWithError("not every detail record was read");
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["per_row"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  memory.report(state);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t rows : {10000, 100000, 1000000})
    for (int inLinkOrder : {1, 0}) b->Args({rows, inLinkOrder});
  b->ArgNames({"rows", "in_link_order"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OrderedScan)->Apply(Sizes);
BENCHMARK(BM_DetailWalk)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
