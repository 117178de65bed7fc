// The Paradox driver against pxlib on the same tables, in one run:
//  - a full scan of 10^6 records (two long, a short, a three-letter alpha
//    and a number) reading every field: our driver (open + readField of
//    every field) against pxlib's record loop (PX_get_record + PX_get_data_*);
//  - the same scan through the engine's cursor (a Table on a directory
//    database, first/next/eof and value() of every field), only when the
//    driver is built into the engine;
//  - writing the same rows into a new unkeyed table: our insert() (each row
//    written through to the file) against pxlib's PX_put_record loop;
//  - the unkeyed write again with an fdatasync of the data file before every
//    header write (testing::setSyncBarrier), what a write order safe against
//    power cuts, not only against a killed process, would cost at least;
//  - inserting n rows in random key order into a keyed table, which should
//    grow as n log n.
// The tables live in a scratch directory under /tmp. peak_rss_MiB is the
// process's peak resident memory so far (the 10^6-row scan table included).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/paradox/paradox_table.h"
#if __has_include("engine/table.h") && defined(LHP_ENGINE_PARADOX)
#include "engine/session.h"
#include "engine/table.h"
#define LHP_BENCH_CURSOR 1
#endif

namespace {

namespace fs = std::filesystem;
using lhp::engine::FieldDef;
using lhp::engine::FieldType;
using lhp::engine::Value;
using lhp::engine::paradox::CreateOptions;
using lhp::engine::paradox::OpenMode;
using lhp::engine::paradox::ParadoxTable;

constexpr int kScanRows = 1000000;

void reportMemory(benchmark::State& state) {
  struct rusage ru {};
  ::getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MiB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}

fs::path scratch() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("lhp_paradox_bench_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

struct Cleanup {
  Cleanup() { scratch(); }  // the directory outlives this object
  ~Cleanup() {
    std::error_code ec;
    fs::remove_all(scratch(), ec);
  }
} cleanup;

const std::vector<FieldDef>& scanFields() {
  static const std::vector<FieldDef> f = {{"ID", FieldType::Long, 0}, {"VAZBA", FieldType::Long, 0}, {"DRUH", FieldType::Short, 0},
                                          {"KOD", FieldType::Alpha, 3}, {"PLOCHA", FieldType::Number, 0}};
  return f;
}

std::vector<Value> scanRow(std::int64_t i) {
  static const char* codes[] = {"SM", "BO", "JD", "DB", "BK", "MD", "LP"};
  return {i + 1, i / 10, std::int64_t{i % 300}, std::string(codes[i % 7]) + "x", static_cast<double>(i) * 0.01};
}

void writeOurs(const fs::path& path, int rows, bool holdLock = false) {
  ParadoxTable::create(path, scanFields());
  auto t = ParadoxTable::open(path, OpenMode::ReadWrite);
  std::optional<ParadoxTable::WriteLock> lock;
  if (holdLock) lock.emplace(*t);
  for (int i = 0; i < rows; ++i) t->insert(scanRow(i));
  t->sync();
}

const fs::path& scanTable() {
  static const fs::path p = [] {
    fs::path path = scratch() / "SCAN.DB";
    writeOurs(path, kScanRows);
    return path;
  }();
  return p;
}

void BM_ScanOurs(benchmark::State& state) {
  const fs::path& path = scanTable();
  for (auto _ : state) {
    auto t = ParadoxTable::open(path, OpenMode::ReadOnly);
    const std::int64_t n = t->recordCount();
    std::int64_t sum = 0;
    for (std::int64_t r = 0; r < n; ++r) {
      for (int f = 0; f < 5; ++f) {
        Value v = t->readField(r, f);
        benchmark::DoNotOptimize(v);
        if (auto i = std::get_if<std::int64_t>(&v)) sum += *i;
      }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["records"] = static_cast<double>(n);
  }
  reportMemory(state);
}
BENCHMARK(BM_ScanOurs)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef LHP_BENCH_CURSOR
void BM_ScanCursor(benchmark::State& state) {
  const fs::path& path = scanTable();
  for (auto _ : state) {
    lhp::engine::Session session;
    lhp::engine::Database& db = session.addDatabase("BENCH");
    db.setParams({"PATH=" + path.parent_path().string()});
    db.open();
    lhp::engine::Table t(&session);
    t.setDatabaseName("BENCH");
    t.setTableName(path.filename().string());
    t.setReadOnly(true);
    t.open();
    const int fields = t.fieldCount();
    std::int64_t sum = 0, n = 0;
    for (t.first(); !t.eof(); t.next()) {
      for (int f = 0; f < fields; ++f) {
        Value v = t.value(f);
        benchmark::DoNotOptimize(v);
        if (auto i = std::get_if<std::int64_t>(&v)) sum += *i;
      }
      ++n;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["records"] = static_cast<double>(n);
  }
  reportMemory(state);
}
BENCHMARK(BM_ScanCursor)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

void BM_ScanPxlib(benchmark::State& state) {
  const fs::path& path = scanTable();
  PX_boot();
  for (auto _ : state) {
    pxdoc_t* doc = PX_new();
    if (PX_open_file(doc, path.c_str()) < 0) {
      state.SkipWithError("pxlib cannot open the table");
      break;
    }
    const int n = PX_get_num_records(doc);
    std::vector<char> rec(static_cast<std::size_t>(PX_get_recordsize(doc)));
    long sum = 0;
    for (int r = 0; r < n; ++r) {
      if (!PX_get_record(doc, r, rec.data())) continue;
      long l;
      short s;
      double d;
      char* a = nullptr;
      if (PX_get_data_long(doc, rec.data(), 4, &l) > 0) sum += l;
      if (PX_get_data_long(doc, rec.data() + 4, 4, &l) > 0) sum += l;
      if (PX_get_data_short(doc, rec.data() + 8, 2, &s) > 0) sum += s;
      if (PX_get_data_alpha(doc, rec.data() + 10, 3, &a) > 0) doc->free(doc, a);
      PX_get_data_double(doc, rec.data() + 13, 8, &d);
      benchmark::DoNotOptimize(d);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["records"] = n;
    PX_close(doc);
    PX_delete(doc);
  }
  reportMemory(state);
}
BENCHMARK(BM_ScanPxlib)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WriteOurs(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    fs::path path = scratch() / "WRITE.DB";
    writeOurs(path, rows);
  }
  state.SetItemsProcessed(state.iterations() * rows);
  reportMemory(state);
}
BENCHMARK(BM_WriteOurs)->Arg(100000)->Arg(kScanRows)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same with the table's write lock held across the rows, as a bulk
// operation (a copy of a whole table) does.
void BM_WriteOursLocked(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) writeOurs(scratch() / "WRITEL.DB", rows, true);
  state.SetItemsProcessed(state.iterations() * rows);
  reportMemory(state);
}
BENCHMARK(BM_WriteOursLocked)->Arg(100000)->Arg(kScanRows)->Unit(benchmark::kMillisecond)->Iterations(1);

// Unkeyed writes with a sync barrier before each header write.
void BM_WriteOursBarrier(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  lhp::engine::paradox::testing::setSyncBarrier(true);
  for (auto _ : state) writeOurs(scratch() / "WRITEB.DB", rows);
  lhp::engine::paradox::testing::setSyncBarrier(false);
  state.SetItemsProcessed(state.iterations() * rows);
  reportMemory(state);
}
BENCHMARK(BM_WriteOursBarrier)->Arg(100000)->Arg(kScanRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WritePxlib(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  PX_boot();
  for (auto _ : state) {
    fs::path path = scratch() / "pxwrite.db";
    pxdoc_t* doc = PX_new();
    pxfield_t* f = static_cast<pxfield_t*>(doc->malloc(doc, 5 * sizeof(pxfield_t), const_cast<char*>("fields")));
    const char* names[] = {"ID", "VAZBA", "DRUH", "KOD", "PLOCHA"};
    const char types[] = {pxfLong, pxfLong, pxfShort, pxfAlpha, pxfNumber};
    const int lens[] = {4, 4, 2, 3, 8};
    for (int i = 0; i < 5; ++i) {
      f[i].px_fname = PX_strdup(doc, names[i]);
      f[i].px_ftype = types[i];
      f[i].px_flen = lens[i];
      f[i].px_fdc = 0;
    }
    if (PX_create_file(doc, f, 5, path.c_str(), pxfFileTypNonIndexDB) < 0) {
      state.SkipWithError("pxlib cannot create the table");
      break;
    }
    std::vector<char> rec(static_cast<std::size_t>(PX_get_recordsize(doc)));
    static const char* codes[] = {"SMx", "BOx", "JDx", "DBx", "BKx", "MDx", "LPx"};
    for (int i = 0; i < rows; ++i) {
      std::fill(rec.begin(), rec.end(), 0);
      PX_put_data_long(doc, rec.data(), 4, i + 1);
      PX_put_data_long(doc, rec.data() + 4, 4, i / 10);
      PX_put_data_short(doc, rec.data() + 8, 2, static_cast<short>(i % 300));
      PX_put_data_alpha(doc, rec.data() + 10, 3, const_cast<char*>(codes[i % 7]));
      PX_put_data_double(doc, rec.data() + 13, 8, i * 0.01);
      PX_put_record(doc, rec.data());
    }
    PX_close(doc);
    PX_delete(doc);
  }
  state.SetItemsProcessed(state.iterations() * rows);
  reportMemory(state);
}
BENCHMARK(BM_WritePxlib)->Arg(100000)->Arg(kScanRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_KeyedInsert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<int> keys(static_cast<std::size_t>(n));
  std::iota(keys.begin(), keys.end(), 0);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
  for (auto _ : state) {
    fs::path path = scratch() / "KEYED.DB";
    CreateOptions o;
    o.keyFieldCount = 1;
    ParadoxTable::create(path, scanFields(), o);
    auto t = ParadoxTable::open(path, OpenMode::ReadWrite);
    for (int k : keys) {
      auto row = scanRow(k);
      t->insert(row);
    }
    t->sync();
  }
  state.SetComplexityN(n);
  reportMemory(state);
}
BENCHMARK(BM_KeyedInsert)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
