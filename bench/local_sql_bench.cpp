// Local SQL over a Paradox table of 10^6 records (the rows of bench/paradox_bench), in one run
// with native SQLite over a database file holding the same rows:
//  - a query read row by row through Query::openCursor (the statement's own cursor) against the
//    same query in native SQLite: COUNT(*), a WHERE filter (DRUH = 7, one row in 300) and an
//    ORDER BY of every row (by PLOCHA, descending), every field of every row read;
//  - the same queries through Query::open() (the scrollable result, its rows streamed while it
//    is read forward), and again in turns with native SQLite in one benchmark (ratio);
//  - single-row UPDATE, INSERT and DELETE statements on tables of 10^3, 10^5 and 10^6 records
//    that a cursor of the session holds open, as a data form does (each statement one write
//    group of the driver, with its journal).
// Each iteration opens the table (or the SQLite file) again. peak_rss_MiB is the process's peak
// resident memory during the benchmark (reset first through /proc/self/clear_refs), which
// includes the Paradox driver's block cache (a table larger than the cache is read as the
// statement reaches its blocks, not whole at open).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/local_sql.h"
#include "engine/paradox/paradox_table.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"

namespace {

namespace fs = std::filesystem;
using lhp::engine::FieldDef;
using lhp::engine::FieldType;
using lhp::engine::Value;
using lhp::engine::paradox::OpenMode;
using lhp::engine::paradox::ParadoxTable;

constexpr int kRows = 1000000;

const fs::path& scratch() { return lhp::bench::ScratchDirectory("lhp_local_sql_bench_"); }

const char* kCodes[] = {"SMx", "BOx", "JDx", "DBx", "BKx", "MDx", "LPx"};

// SCANn.DB with n records: ID, VAZBA, DRUH, KOD, PLOCHA.
const std::string& paradoxTable(int rows) {
  static std::map<int, std::string> made;
  auto it = made.find(rows);
  if (it != made.end()) return it->second;
  const std::string name = "SCAN" + std::to_string(rows);
  const fs::path db = scratch() / (name + ".DB");
  ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"VAZBA", FieldType::Long, 0}, {"DRUH", FieldType::Short, 0},
                            {"KOD", FieldType::Alpha, 3}, {"PLOCHA", FieldType::Number, 0}});
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
  {
    ParadoxTable::BulkInsert bulk(*t);
    for (std::int64_t i = 0; i < rows; ++i)
      bulk.add({i + 1, i / 10, std::int64_t{i % 300}, std::string(kCodes[i % 7]), static_cast<double>(i) * 0.01});
    bulk.finish();
  }
  t->sync();
  return made[rows] = name;
}

const fs::path& sqliteFile() {
  static const fs::path p = [] {
    fs::path path = scratch() / "scan.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE SCAN (ID INTEGER, VAZBA INTEGER, DRUH INTEGER, KOD TEXT, PLOCHA REAL); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO SCAN VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
    for (std::int64_t i = 0; i < kRows; ++i) {
      sqlite3_bind_int64(st, 1, i + 1);
      sqlite3_bind_int64(st, 2, i / 10);
      sqlite3_bind_int64(st, 3, i % 300);
      sqlite3_bind_text(st, 4, kCodes[i % 7], 3, SQLITE_STATIC);
      sqlite3_bind_double(st, 5, static_cast<double>(i) * 0.01);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
  }();
  return p;
}

const char* const kQueries[] = {"SELECT COUNT(*) FROM SCAN", "SELECT * FROM SCAN WHERE DRUH = 7",
                                "SELECT * FROM SCAN ORDER BY PLOCHA DESC"};
const char* const kQueryNames[] = {"count", "where", "order_by"};

std::string onParadox(const char* sql) {
  std::string s = sql;
  s.replace(s.find("SCAN"), 4, paradoxTable(kRows));
  return s;
}

lhp::engine::Database& benchDatabase(lhp::engine::Session& session) {
  lhp::engine::Database& db = session.addDatabase("BENCH");
  db.setParams({"PATH=" + scratch().string()});
  db.open();
  return db;
}

// Runs the statement in SQLite over its copy of the table and reads every
// value of every row, as a caller of the result would; the rows read.
std::int64_t readNative(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  std::int64_t rows = 0;
  const int n = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, c)); break;
        case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, c)); break;
        case SQLITE_TEXT: benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)))); break;
        default: break;
      }
    }
    ++rows;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

void BM_QueryNative(benchmark::State& state) {
  const fs::path& file = sqliteFile();
  const char* sql = kQueries[state.range(0)];
  lhp::bench::ResetPeakRss();
  std::int64_t rows = 0;
  for (auto _ : state) {
    rows = readNative(file, sql);
  }
  state.SetLabel(kQueryNames[state.range(0)]);
  state.counters["rows"] = static_cast<double>(rows);
  lhp::bench::ReportPeakRss(state);
}
BENCHMARK(BM_QueryNative)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QueryCursor(benchmark::State& state) {
  const std::string sql = onParadox(kQueries[state.range(0)]);
  lhp::engine::Session session;
  benchDatabase(session);
  lhp::bench::ResetPeakRss();
  std::int64_t rows = 0;
  for (auto _ : state) {
    lhp::engine::Query q(session);
    q.setDatabaseName("BENCH");
    q.setSql(sql);
    lhp::engine::SqlCursor& c = q.openCursor();
    const int n = static_cast<int>(c.fields().size());
    rows = 0;
    while (c.next()) {
      for (int f = 0; f < n; ++f) benchmark::DoNotOptimize(c.value(f));
      ++rows;
    }
  }
  state.SetLabel(kQueryNames[state.range(0)]);
  state.counters["rows"] = static_cast<double>(rows);
  lhp::bench::ReportPeakRss(state);
}
BENCHMARK(BM_QueryCursor)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QueryTable(benchmark::State& state) {
  const std::string sql = onParadox(kQueries[state.range(0)]);
  lhp::engine::Session session;
  benchDatabase(session);
  lhp::bench::ResetPeakRss();
  std::int64_t rows = 0;
  for (auto _ : state) {
    lhp::engine::Query q(session);
    q.setDatabaseName("BENCH");
    q.setSql(sql);
    lhp::engine::Table& t = q.open();
    const int n = t.fieldCount();
    rows = 0;
    for (t.first(); !t.eof(); t.next()) {
      for (int f = 0; f < n; ++f) benchmark::DoNotOptimize(t.value(f));
      ++rows;
    }
  }
  state.SetLabel(kQueryNames[state.range(0)]);
  state.counters["rows"] = static_cast<double>(rows);
  lhp::bench::ReportPeakRss(state);
}
BENCHMARK(BM_QueryTable)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same three queries through Query::open() and in native SQLite, in
// turns in one run: ours_ms and sqlite_ms a query read to its end (thread
// CPU time, opening included), and ratio (ours / SQLite).
void BM_QueryTableAgainstNative(benchmark::State& state) {
  const std::string sql = onParadox(kQueries[state.range(0)]);
  const fs::path& file = sqliteFile();
  lhp::engine::Session session;
  benchDatabase(session);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double t0 = lhp::bench::ThreadSeconds();
    {
      lhp::engine::Query q(session);
      q.setDatabaseName("BENCH");
      q.setSql(sql);
      lhp::engine::Table& t = q.open();
      const int n = t.fieldCount();
      for (t.first(); !t.eof(); t.next())
        for (int f = 0; f < n; ++f) benchmark::DoNotOptimize(t.value(f));
    }
    const double t1 = lhp::bench::ThreadSeconds();
    readNative(file, kQueries[state.range(0)]);
    const double t2 = lhp::bench::ThreadSeconds();
    ours += t1 - t0;
    theirs += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.SetLabel(kQueryNames[state.range(0)]);
  state.counters["ours_ms"] = ours / n * 1e3;
  state.counters["sqlite_ms"] = theirs / n * 1e3;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_QueryTableAgainstNative)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// One statement per iteration on a table a cursor keeps open.
void singleRow(benchmark::State& state, const char* kind) {
  const int records = static_cast<int>(state.range(0));
  const std::string table = paradoxTable(records);
  lhp::engine::Session session;
  benchDatabase(session);
  auto held = session.openTable("BENCH", table, false, false);
  lhp::bench::ResetPeakRss();
  lhp::engine::Query q(session);
  q.setDatabaseName("BENCH");
  std::int64_t n = 0;
  const std::string k(kind);
  for (auto _ : state) {
    if (k == "update") {
      q.setSql("UPDATE " + table + " SET VAZBA = VAZBA + 1 WHERE ID = :id");
      q.setParam("id", Value{std::int64_t{n % records + 1}});
      q.execSql();
    } else {
      // an insert, then the delete of what it inserted (counted as two statements)
      q.setSql("INSERT INTO " + table + " (ID, VAZBA, DRUH, KOD, PLOCHA) VALUES (:id, 1, 2, 'abc', 1.5)");
      q.setParam("id", Value{std::int64_t{-1 - n}});
      q.execSql();
      q.setSql("DELETE FROM " + table + " WHERE ID = :id");
      q.execSql();
    }
    ++n;
  }
  state.SetItemsProcessed(state.iterations() * (k == "update" ? 1 : 2));
  lhp::bench::ReportPeakRss(state);
}
void BM_SqlUpdateOneRow(benchmark::State& state) { singleRow(state, "update"); }
void BM_SqlInsertDeleteOneRow(benchmark::State& state) { singleRow(state, "insert-delete"); }
BENCHMARK(BM_SqlUpdateOneRow)->Arg(1000)->Arg(100000)->Arg(kRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlInsertDeleteOneRow)->Arg(1000)->Arg(100000)->Arg(kRows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
