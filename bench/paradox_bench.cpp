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
//  - inserting 10^4, 10^5 and 10^6 rows in random and in ascending key order
//    into a keyed table (the cost per row, per_row, should stay flat), beside
//    SQLite inserting the same rows into a table with the same primary key
//    in one transaction, and in one bulk post of ours (BM_KeyedBulkInsert);
//  - the read(2) bound of a scan: the 10^5- and 10^6-row tables read whole in
//    1 MiB reads, beside our scan of the same tables;
//  - opening the keyed table of 10^4, 10^5 or 10^6 rows and reading one
//    record by its key (what the table's block cache lets it cost: the
//    blocks of that record, not the whole file);
//  - a reader's refresh() after another table object posted one row into
//    the 10^6-row table, and its read of that row;
//  - key look-ups in the keyed table of 10^6 rows held open (findKey and a
//    read of the record) against SQLite's look-up by primary key in the same
//    rows, the two in turns in one run: ours_us and sqlite_us a look-up, and
//    ratio (ours / SQLite);
//  - opening the keyed table of 10^4 or 10^6 rows and one look-up by key,
//    against SQLite opening its file and one look-up, in turns (ratio).
// The tables live in a scratch directory under /tmp. peak_rss_MiB is the
// process's peak resident memory during the benchmark, above_base_MiB that
// peak less the resident memory when the benchmark began.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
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

using lhp::bench::Memory;
using lhp::bench::StatusMiB;

const fs::path& scratch() { return lhp::bench::ScratchDirectory("lhp_paradox_bench_"); }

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

// The scan table of 10^5 or 10^6 rows, written once.
const fs::path& scanTable(int rows = kScanRows) {
  static const fs::path small = [] {
    fs::path path = scratch() / "SCAN5.DB";
    writeOurs(path, 100000, true);
    return path;
  }();
  static const fs::path large = [] {
    fs::path path = scratch() / "SCAN.DB";
    writeOurs(path, kScanRows, true);
    return path;
  }();
  return rows == kScanRows ? large : small;
}

void BM_ScanOurs(benchmark::State& state) {
  const fs::path& path = scanTable(static_cast<int>(state.range(0)));
  Memory memory;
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
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
  memory.report(state);
}
BENCHMARK(BM_ScanOurs)->Arg(100000)->Arg(kScanRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// The bound of every scan: the data file read whole by read(2), 1 MiB at a time.
void BM_ScanReadBound(benchmark::State& state) {
  const fs::path& path = scanTable(static_cast<int>(state.range(0)));
  Memory memory;
  std::vector<char> buf(1 << 20);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t total = 0;
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) total += static_cast<std::size_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  memory.report(state);
}
BENCHMARK(BM_ScanReadBound)->Arg(100000)->Arg(kScanRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// The scan table's rows (ID is the key) in a keyed table of 10^4, 10^5 or
// 10^6 rows, written once in key order.
const fs::path& keyedTable(int rows) {
  static std::map<int, fs::path> made;
  auto [it, fresh] = made.try_emplace(rows);
  if (fresh) {
    it->second = scratch() / ("KEYED" + std::to_string(rows) + ".DB");
    CreateOptions o;
    o.keyFieldCount = 1;
    ParadoxTable::create(it->second, scanFields(), o);
    auto t = ParadoxTable::open(it->second, OpenMode::ReadWrite);
    {
      ParadoxTable::WriteLock lock(*t);
      for (int i = 0; i < rows; ++i) t->insert(scanRow(i));
    }
    t->sync();
  }
  return it->second;
}

void BM_OpenFindKey(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const fs::path& path = keyedTable(rows);
  Memory memory;
  std::int64_t probe = 0;
  for (auto _ : state) {
    auto t = ParadoxTable::open(path, OpenMode::ReadOnly);
    probe = (probe + 7919) % rows;
    const std::int64_t at = t->findKey(scanRow(probe));
    Value v = t->readField(at, 4);
    benchmark::DoNotOptimize(v);
  }
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
  memory.report(state);
}
BENCHMARK(BM_OpenFindKey)->Arg(10000)->Arg(100000)->Arg(kScanRows)->Unit(benchmark::kMillisecond)->Iterations(20);

// The keyed table's rows in SQLite, with ID as the primary key, written once.
const fs::path& keyedSqlite(int rows) {
  static std::map<int, fs::path> made;
  auto [it, fresh] = made.try_emplace(rows);
  if (fresh) {
    it->second = scratch() / ("keyed" + std::to_string(rows) + ".sqlite");
    sqlite3* db = nullptr;
    sqlite3_open(it->second.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE keyed(ID INTEGER PRIMARY KEY, VAZBA INTEGER, DRUH INTEGER, KOD TEXT, PLOCHA REAL)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO keyed VALUES(?, ?, ?, ?, ?)", -1, &ins, nullptr);
    for (int i = 0; i < rows; ++i) {
      const std::vector<Value> row = scanRow(i);
      sqlite3_bind_int64(ins, 1, std::get<std::int64_t>(row[0]));
      sqlite3_bind_int64(ins, 2, std::get<std::int64_t>(row[1]));
      sqlite3_bind_int64(ins, 3, std::get<std::int64_t>(row[2]));
      const std::string& kod = std::get<std::string>(row[3]);
      sqlite3_bind_text(ins, 4, kod.c_str(), static_cast<int>(kod.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(ins, 5, std::get<double>(row[4]));
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  return it->second;
}

void BM_FindKeyAgainstSqlite(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  constexpr int kProbes = 20000;
  const fs::path& path = keyedTable(rows);
  const fs::path& lite = keyedSqlite(rows);
  auto t = ParadoxTable::open(path, OpenMode::ReadOnly);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(lite.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    state.SkipWithError("SQLite cannot open the database");
    return;
  }
  sqlite3_stmt* get = nullptr;
  sqlite3_prepare_v2(db, "SELECT PLOCHA FROM keyed WHERE ID = ?", -1, &get, nullptr);
  Memory memory;
  double ours = 0, theirs = 0;
  std::int64_t probe = 0;
  for (auto _ : state) {
    const double t0 = lhp::bench::ThreadSeconds();
    for (int i = 0; i < kProbes; ++i) {
      probe = (probe + 7919) % rows;
      const std::int64_t at = t->findKey(scanRow(probe));
      Value v = t->readField(at, 4);
      benchmark::DoNotOptimize(v);
    }
    const double t1 = lhp::bench::ThreadSeconds();
    for (int i = 0; i < kProbes; ++i) {
      probe = (probe + 7919) % rows;
      sqlite3_bind_int64(get, 1, probe + 1);
      if (sqlite3_step(get) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_double(get, 0));
      sqlite3_reset(get);
    }
    const double t2 = lhp::bench::ThreadSeconds();
    ours += t1 - t0;
    theirs += t2 - t1;
  }
  sqlite3_finalize(get);
  sqlite3_close(db);
  const double n = static_cast<double>(state.iterations()) * kProbes;
  state.counters["ours_us"] = ours / n * 1e6;
  state.counters["sqlite_us"] = theirs / n * 1e6;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  memory.report(state);
}
BENCHMARK(BM_FindKeyAgainstSqlite)->Arg(kScanRows)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening the keyed table and reading one record by its key, against SQLite
// opening its file and looking the row up by its primary key, in turns:
// ours_ms and sqlite_ms an open and a look-up (thread CPU time), ratio.
void BM_OpenFindKeyAgainstSqlite(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  constexpr int kOpens = 50;
  const fs::path& path = keyedTable(rows);
  const fs::path& lite = keyedSqlite(rows);
  Memory memory;
  double ours = 0, theirs = 0;
  std::int64_t probe = 0;
  for (auto _ : state) {
    const double t0 = lhp::bench::ThreadSeconds();
    for (int i = 0; i < kOpens; ++i) {
      probe = (probe + 7919) % rows;
      auto t = ParadoxTable::open(path, OpenMode::ReadOnly);
      Value v = t->readField(t->findKey(scanRow(probe)), 4);
      benchmark::DoNotOptimize(v);
    }
    const double t1 = lhp::bench::ThreadSeconds();
    for (int i = 0; i < kOpens; ++i) {
      probe = (probe + 7919) % rows;
      sqlite3* db = nullptr;
      sqlite3_open_v2(lite.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
      sqlite3_stmt* get = nullptr;
      sqlite3_prepare_v2(db, "SELECT PLOCHA FROM keyed WHERE ID = ?", -1, &get, nullptr);
      sqlite3_bind_int64(get, 1, probe + 1);
      if (sqlite3_step(get) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_double(get, 0));
      sqlite3_finalize(get);
      sqlite3_close(db);
    }
    const double t2 = lhp::bench::ThreadSeconds();
    ours += t1 - t0;
    theirs += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations()) * kOpens;
  state.counters["ours_ms"] = ours / n * 1e3;
  state.counters["sqlite_ms"] = theirs / n * 1e3;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  memory.report(state);
}
BENCHMARK(BM_OpenFindKeyAgainstSqlite)->Arg(10000)->Arg(kScanRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RefreshAfterAnotherWrite(benchmark::State& state) {
  const fs::path path = scratch() / "REFRESH.DB";
  fs::copy_file(scanTable(), path, fs::copy_options::overwrite_existing);
  auto writer = ParadoxTable::open(path, OpenMode::ReadWrite);
  auto reader = ParadoxTable::open(path, OpenMode::ReadOnly);
  Memory memory;
  std::int64_t next = kScanRows;
  for (auto _ : state) {
    state.PauseTiming();
    writer->insert(scanRow(next++));
    state.ResumeTiming();
    reader->refresh();
    Value v = reader->readField(reader->recordCount() - 1, 0);
    benchmark::DoNotOptimize(v);
  }
  memory.report(state);
}
BENCHMARK(BM_RefreshAfterAnotherWrite)->Unit(benchmark::kMillisecond)->Iterations(10);

#ifdef LHP_BENCH_CURSOR
void BM_ScanCursor(benchmark::State& state) {
  const fs::path& path = scanTable();
  Memory memory;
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
  memory.report(state);
}
BENCHMARK(BM_ScanCursor)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

void BM_ScanPxlib(benchmark::State& state) {
  const fs::path& path = scanTable();
  Memory memory;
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
  memory.report(state);
}
BENCHMARK(BM_ScanPxlib)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WriteOurs(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Memory memory;
  for (auto _ : state) {
    fs::path path = scratch() / "WRITE.DB";
    writeOurs(path, rows);
  }
  state.SetItemsProcessed(state.iterations() * rows);
  memory.report(state);
}
BENCHMARK(BM_WriteOurs)->Arg(100000)->Arg(kScanRows)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same with the table's write lock held across the rows, as a bulk
// operation (a copy of a whole table) does.
void BM_WriteOursLocked(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Memory memory;
  for (auto _ : state) writeOurs(scratch() / "WRITEL.DB", rows, true);
  state.SetItemsProcessed(state.iterations() * rows);
  memory.report(state);
}
BENCHMARK(BM_WriteOursLocked)->Arg(100000)->Arg(kScanRows)->Unit(benchmark::kMillisecond)->Iterations(1);

// Unkeyed writes with a sync barrier before each header write.
void BM_WriteOursBarrier(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Memory memory;
  lhp::engine::paradox::testing::setSyncBarrier(true);
  for (auto _ : state) writeOurs(scratch() / "WRITEB.DB", rows);
  lhp::engine::paradox::testing::setSyncBarrier(false);
  state.SetItemsProcessed(state.iterations() * rows);
  memory.report(state);
}
BENCHMARK(BM_WriteOursBarrier)->Arg(100000)->Arg(kScanRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WritePxlib(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Memory memory;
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
  memory.report(state);
}
BENCHMARK(BM_WritePxlib)->Arg(100000)->Arg(kScanRows)->Unit(benchmark::kMillisecond)->Iterations(1);

// The keys of the keyed-insert benchmarks: 0..n-1 shuffled (range(1) = 1)
// or ascending (0). range(2) = 1: our inserts hold the table's write lock
// across the rows, as a bulk operation does (SQLite's transaction holds its
// lock likewise).
std::vector<int> insertKeys(const benchmark::State& state) {
  std::vector<int> keys(static_cast<std::size_t>(state.range(0)));
  std::iota(keys.begin(), keys.end(), 0);
  if (state.range(1) != 0) std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
  return keys;
}

// The smaller tables of a one-operation benchmark are made again until a
// million rows went in, so that the fixed cost of creating, opening and
// syncing a file (a few ms, and as many again on a busy disk) is shared out
// as it is at 10^6 rows, and one slow fsync does not decide the figure.
int repeatsFor(std::size_t rows) { return std::max(1, static_cast<int>(static_cast<std::size_t>(kScanRows) / rows)); }

void perRow(benchmark::State& state, std::size_t rows) {
  state.counters["per_row"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  std::string label = state.range(1) != 0 ? "random" : "ascending";
  if (state.range(2) != 0) label += ", one lock";
  state.SetLabel(label);
}

void BM_KeyedInsert(benchmark::State& state) {
  const std::vector<int> keys = insertKeys(state);
  Memory memory;
  for (auto _ : state) {
    fs::path path = scratch() / "KEYED.DB";
    CreateOptions o;
    o.keyFieldCount = 1;
    ParadoxTable::create(path, scanFields(), o);
    auto t = ParadoxTable::open(path, OpenMode::ReadWrite);
    std::optional<ParadoxTable::WriteLock> lock;
    if (state.range(2) != 0) lock.emplace(*t);
    for (int k : keys) t->insert(scanRow(k));
    lock.reset();
    t->sync();
  }
  perRow(state, keys.size());
  memory.report(state);
}
BENCHMARK(BM_KeyedInsert)
    ->ArgsProduct({{10000, 100000, kScanRows}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Posts synced one by one, as an editor or a transfer makes them, into a
// table of n rows with a secondary index: each sync brings the .PX and the
// index up to date. Their cost per post stays the same whatever the size.
void BM_SyncedPostsIndexed(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  constexpr int kPosts = 300;
  fs::path path = scratch() / "SYNCED.DB";
  CreateOptions o;
  o.keyFieldCount = 1;
  ParadoxTable::create(path, scanFields(), o);
  {
    auto t = ParadoxTable::open(path, OpenMode::ReadWrite);
    ParadoxTable::WriteLock lock(*t);
    for (int k = 0; k < rows; ++k) t->insert(scanRow(2 * k));
  }
  ParadoxTable::createIndex(path, "druhe", {1, 0});
  auto t = ParadoxTable::open(path, OpenMode::ReadWrite);
  int next = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPosts; ++i, ++next) {
      t->insert(scanRow(2 * ((next * 7919) % rows) + 1 + 2 * rows * (next / rows)));
      t->sync();
    }
  }
  state.counters["per_post"] = benchmark::Counter(static_cast<double>(kPosts) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SyncedPostsIndexed)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The random single inserts under one lock again, with a block cache that
// holds the whole table (64 MiB): what the default cache's reads of the
// blocks it no longer holds cost at 10^6 rows.
void BM_KeyedInsertWholeCache(benchmark::State& state) {
  const std::size_t old = ParadoxTable::defaultCacheBytes();
  ParadoxTable::setDefaultCacheBytes(64u << 20);
  BM_KeyedInsert(state);
  ParadoxTable::setDefaultCacheBytes(old);
  state.SetLabel("random, one lock, 64 MiB cache");
}
BENCHMARK(BM_KeyedInsertWholeCache)
    ->ArgsProduct({{10000, 100000, kScanRows}, {1}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same rows in one bulk post (ParadoxTable::BulkInsert): the blocks are
// held in memory and each written once when it ends; range(2) = 1: with no
// more than 8 MiB of them held (the new ones changed least recently are
// written on the way and read again when a row reaches them).
void BM_KeyedBulkInsert(benchmark::State& state) {
  const std::vector<int> keys = insertKeys(state);
  lhp::engine::paradox::testing::setBulkHeldBytes(state.range(2) != 0 ? 8u << 20 : 0);
  const int reps = repeatsFor(keys.size());
  Memory memory;
  for (auto _ : state) {
    for (int r = 0; r < reps; ++r) {
      fs::path path = scratch() / "KEYEDBULK.DB";
      CreateOptions o;
      o.keyFieldCount = 1;
      ParadoxTable::create(path, scanFields(), o);
      auto t = ParadoxTable::open(path, OpenMode::ReadWrite);
      ParadoxTable::BulkInsert bulk(*t);
      for (int k : keys) bulk.add(scanRow(k));
      bulk.finish();
      t->sync();
    }
  }
  lhp::engine::paradox::testing::setBulkHeldBytes(0);
  state.counters["per_row"] = benchmark::Counter(static_cast<double>(keys.size()) * reps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["repeats"] = reps;
  state.SetLabel(std::string(state.range(1) != 0 ? "random" : "ascending") + (state.range(2) != 0 ? ", 8 MiB held" : ""));
  memory.report(state);
}
BENCHMARK(BM_KeyedBulkInsert)
    ->ArgsProduct({{10000, 100000, kScanRows}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same rows into SQLite: a table with the same columns and ID as its
// primary key, one prepared statement, all rows in one transaction.
void BM_KeyedInsertSqlite(benchmark::State& state) {
  const std::vector<int> keys = insertKeys(state);
  const int reps = repeatsFor(keys.size());
  Memory memory;
  for (auto _ : state) {
    for (int r = 0; r < reps; ++r) {
      fs::path path = scratch() / "keyed.sqlite";
      std::error_code ec;
      fs::remove(path, ec);
      sqlite3* db = nullptr;
      if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        state.SkipWithError("SQLite cannot create the database");
        break;
      }
      sqlite3_exec(db, "CREATE TABLE keyed(ID INTEGER PRIMARY KEY, VAZBA INTEGER, DRUH INTEGER, KOD TEXT, PLOCHA REAL)", nullptr, nullptr, nullptr);
      sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      sqlite3_stmt* ins = nullptr;
      sqlite3_prepare_v2(db, "INSERT INTO keyed VALUES(?, ?, ?, ?, ?)", -1, &ins, nullptr);
      for (int k : keys) {
        const std::vector<Value> row = scanRow(k);
        sqlite3_bind_int64(ins, 1, std::get<std::int64_t>(row[0]));
        sqlite3_bind_int64(ins, 2, std::get<std::int64_t>(row[1]));
        sqlite3_bind_int64(ins, 3, std::get<std::int64_t>(row[2]));
        const std::string& kod = std::get<std::string>(row[3]);
        sqlite3_bind_text(ins, 4, kod.c_str(), static_cast<int>(kod.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(ins, 5, std::get<double>(row[4]));
        if (sqlite3_step(ins) != SQLITE_DONE) {
          state.SkipWithError("SQLite insert failed");
          break;
        }
        sqlite3_reset(ins);
      }
      sqlite3_finalize(ins);
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
  }
  perRow(state, keys.size() * static_cast<std::size_t>(reps));
  state.counters["repeats"] = reps;
  memory.report(state);
}
BENCHMARK(BM_KeyedInsertSqlite)
    ->ArgsProduct({{10000, 100000, kScanRows}, {1, 0}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
