// Bulk posting into an unkeyed Paradox table, 10^4 to 10^6 rows (the rows of bench/paradox_bench:
// two long, a short, a three-letter alpha and a number), in one run with what bounds it:
//  - BM_BulkPost: one ParadoxTable::BulkInsert of n rows (whole blocks, one write group);
//  - BM_SinglePosts: the same rows by insert() under one WriteLock (the single-post path);
//  - BM_RawWrites: the same number of record bytes written to a new file in 4 KiB pwrite()
//    calls, the bound a bulk post is measured against (bytes_per_row equal).
// peak_rss_MiB is the process's peak resident memory during the benchmark (the peak is reset
// first through /proc/self/clear_refs).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/paradox/paradox_table.h"

namespace {

namespace fs = std::filesystem;
using lhp::engine::FieldDef;
using lhp::engine::FieldType;
using lhp::engine::Value;
using lhp::engine::paradox::OpenMode;
using lhp::engine::paradox::ParadoxTable;

constexpr int kRecordBytes = 4 + 4 + 2 + 3 + 8;  // the record of the rows below

const fs::path& scratch() { return lhp::bench::ScratchDirectory("lhp_bulk_bench_"); }

const std::vector<FieldDef>& fields() {
  static const std::vector<FieldDef> f = {{"ID", FieldType::Long, 0}, {"VAZBA", FieldType::Long, 0}, {"DRUH", FieldType::Short, 0},
                                          {"KOD", FieldType::Alpha, 3}, {"PLOCHA", FieldType::Number, 0}};
  return f;
}

// Fills the row of record i (one vector reused, as a loader reuses its buffer).
void fillRow(std::vector<Value>& row, std::int64_t i) {
  static const char* codes[] = {"SMx", "BOx", "JDx", "DBx", "BKx", "MDx", "LPx"};
  row[0] = i + 1;
  row[1] = i / 10;
  row[2] = std::int64_t{i % 300};
  row[3] = std::string(codes[i % 7]);
  row[4] = static_cast<double>(i) * 0.01;
}

void BM_BulkPost(benchmark::State& state) {
  const std::int64_t rows = state.range(0);
  lhp::bench::ResetPeakRss();
  for (auto _ : state) {
    const fs::path db = scratch() / "BULK.DB";
    ParadoxTable::create(db, fields());
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    std::vector<Value> row(5);
    ParadoxTable::BulkInsert bulk(*t);
    for (std::int64_t i = 0; i < rows; ++i) {
      fillRow(row, i);
      bulk.add(row);
    }
    bulk.finish();
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["bytes_per_row"] = kRecordBytes;
  lhp::bench::ReportPeakRss(state);
}
BENCHMARK(BM_BulkPost)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SinglePosts(benchmark::State& state) {
  const std::int64_t rows = state.range(0);
  lhp::bench::ResetPeakRss();
  for (auto _ : state) {
    const fs::path db = scratch() / "SINGLE.DB";
    ParadoxTable::create(db, fields());
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    std::vector<Value> row(5);
    ParadoxTable::WriteLock lock(*t);
    for (std::int64_t i = 0; i < rows; ++i) {
      fillRow(row, i);
      t->insert(row);
    }
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["bytes_per_row"] = kRecordBytes;
  lhp::bench::ReportPeakRss(state);
}
BENCHMARK(BM_SinglePosts)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RawWrites(benchmark::State& state) {
  const std::int64_t rows = state.range(0);
  lhp::bench::ResetPeakRss();
  std::vector<std::uint8_t> page(4096, 0x5A);
  for (auto _ : state) {
    const fs::path file = scratch() / "RAW.BIN";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::uint64_t bytes = static_cast<std::uint64_t>(rows) * kRecordBytes;
    for (std::uint64_t off = 0; off < bytes; off += page.size()) {
      if (::pwrite(fd, page.data(), page.size(), static_cast<off_t>(off)) < 0) state.SkipWithError("write failed");
    }
    ::close(fd);
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["bytes_per_row"] = kRecordBytes;
  lhp::bench::ReportPeakRss(state);
}
BENCHMARK(BM_RawWrites)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
