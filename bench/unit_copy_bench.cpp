// Copying a forest unit of 500 generated compartments (every plan table,
// about 12 000 rows) into a second plan database with ZkopirujLHC, against
// a bulk insert of the same rows through the same kind of connection with
// SOCI's vector binds, on SQLite (two files) and, when LHP_TEST_PG names a
// server, on PostgreSQL (two schemas). Both read the source rows and write
// in one transaction; the copy is to take at most twice the bulk insert.
// Counter rows_per_s: rows written a second.

#include <benchmark/benchmark.h>
#include <soci/soci.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/memory_table.h"
#include "engine/server_connection.h"
#include "framework/core/ui_services.h"
#include "sources/plan_database.h"
#include "sources/plan_row_copy.h"
#include "sources/plan_unit_admin.h"

namespace {

namespace fs = std::filesystem;
using lhp::engine::Params;
using lhp::engine::ServerConnection;
using lhp::sources::LHCKey;
using lhp::sources::PlanDatabase;

// The two keys must differ in kod, not just in id: dropCopy deletes by LHC_KOD alone. With 100001
// and 300000 the copied rows are also easy to tell from the originals.
constexpr LHCKey kSource{100001, 0}, kCopy{300000, 0};
constexpr int kCompartments = 500;

// Writes one LHC row, one MAJETEK row and, for each compartment, 23 more: 2 POROST, 1 PREKRYV, 9
// for each of the two PSK values (4 of them DREVINA), 1 BEZLESI and 1 JINE_POZ. For 500
// compartments that makes 2 + 500 * 23 = 11502 rows.
void fillUnit(ServerConnection& c) {
  const Params k{{"k", kSource.kod}, {"i", kSource.id}};
  // One transaction around all the inserts; without it SQLite would commit, and sync, after each
  // statement.
  c.startTransaction();
  c.execute("INSERT INTO LHC (LHC_KOD, LHC_KOD_ID, LHC_NAZ) VALUES (:k, :i, 'Les')", k);
  c.execute("INSERT INTO MAJETEK (LHC_KOD, LHC_KOD_ID, MAJ_KOD, MAJ_NAZ) VALUES (:k, :i, 1, 'Obec')", k);
  // The leading columns shared by the compartment tables. Each VALUES list below must open with
  // six values in this order, so a change here has to be repeated in every insert that uses it.
  const std::string key = "LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR";
  for (int o = 1; o <= kCompartments; ++o) {
    Params p{{"k", kSource.kod}, {"i", kSource.id}, {"o", std::int64_t{o}}};
    c.execute("INSERT INTO POROST (" + key + ", MAJ_KOD, POR_TEXT) VALUES (:k, :i, :o, 1, 'A', '1', 1, 'porost')", p);
    c.execute("INSERT INTO POROST (" + key + ", MAJ_KOD) VALUES (:k, :i, :o, 1, 'A', '2', 1)", p);
    c.execute("INSERT INTO PREKRYV (" + key + ", KATEGORIE) VALUES (:k, :i, :o, 1, 'A', '1', '10a')", p);
    for (const char* psk : {"1", "2"}) {
      // Each nesting level extends its own copy of the parameters, so a statement receives exactly
      // the names it mentions: :s is added here and :d only for DREVINA.
      Params q = p;
      q.emplace_back("s", std::string(psk));
      c.execute("INSERT INTO POROST_SKUP (" + key + ", PSK, SLT, PSK_P, PSK_TEXT) VALUES (:k, :i, :o, 1, 'A', '1', :s, '3K', "
                "2.25, 'text')", q);
      c.execute("INSERT INTO PS_V_KU (" + key + ", PSK, KU_KOD, PLOCHA) VALUES (:k, :i, :o, 1, 'A', '1', :s, 600, 2.25)", q);
      c.execute("INSERT INTO ETAZ (" + key + ", PSK, ETAZ, VEK, ETAZ_PP) VALUES (:k, :i, :o, 1, 'A', '1', :s, '1', 80, 1.0)", q);
      for (const char* dr : {"SM", "BK", "JD", "BO"}) {
        Params d = q;
        d.emplace_back("d", std::string(dr));
        c.execute("INSERT INTO DREVINA (" + key + ", PSK, ETAZ, DR_ZKR, ZAST) VALUES (:k, :i, :o, 1, 'A', '1', :s, '1', :d, 25)", d);
      }
      c.execute("INSERT INTO DREV_ZALES (" + key + ", PSK, ETAZ, ZAL_DR, ZAL_DR_P) VALUES (:k, :i, :o, 1, 'A', '1', :s, '1', "
                "'BK', 3)", q);
      c.execute("INSERT INTO SKODY (" + key + ", PSK, ETAZ, DR_ZKR, POSKOZ_D) VALUES (:k, :i, :o, 1, 'A', '1', :s, '1', 'SM', 2)", q);
    }
    c.execute("INSERT INTO BEZLESI (" + key + ", BZL, BZL_ID, BZL_P) VALUES (:k, :i, :o, 1, 'A', '2', 1, 1, 0.5)", p);
    c.execute("INSERT INTO JINE_POZ (" + key + ", JP, JP_ID, JP_P) VALUES (:k, :i, :o, 1, 'A', '2', 1, 1, 0.25)", p);
  }
  c.commit();
}

struct Databases {
  std::shared_ptr<ServerConnection> source, dest;
  std::int64_t rows = 0;
};

// Both databases of a backend, made and filled once.
Databases* databases(const std::string& backend) {
  // Static, so the connections and the filled source outlive a single benchmark call. The library
  // may call a benchmark several times while it looks for an iteration count, and the copy and the
  // bulk insert of a backend then read the very same rows.
  static std::map<std::string, std::unique_ptr<Databases>> made;
  auto& d = made[backend];
  if (d) return d.get();
  d = std::make_unique<Databases>();
  if (backend == "sqlite3") {
    // The process id in the name keeps two runs at the same time from writing to the same files.
    static const fs::path dir = fs::temp_directory_path() / ("lhp_unit_copy_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    d->source = std::make_shared<ServerConnection>("sqlite3", (dir / "orac.sqlite").string(), "LHP_ORAC");
    d->dest = std::make_shared<ServerConnection>("sqlite3", (dir / "nova.sqlite").string(), "LHP_NOVA");
  } else {
    const char* pg = std::getenv("LHP_TEST_PG");
    if (!pg || !*pg) return nullptr;
    const std::string tag = std::to_string(::getpid());
    // The schemas have to exist before the connections below create tables in them. With process
    // id 4711 the first is lhp_bench_orac_4711.
    for (const char* s : {"lhp_bench_orac_", "lhp_bench_nova_"}) {
      ServerConnection admin("postgresql", pg, "admin");
      admin.execute(std::string("CREATE SCHEMA ") + s + tag);
    }
    // Opens a connection whose search_path is one schema, so the same unqualified table names
    // reach the source or the destination depending on the connection. The option is appended as a
    // keyword=value pair, so LHP_TEST_PG must be in that form too and not a URI.
    auto in = [&](const char* s) {
      return std::make_shared<ServerConnection>("postgresql", std::string(pg) + " options='-csearch_path=" + s + tag + "'",
                                                s);
    };
    d->source = in("lhp_bench_orac_");
    d->dest = in("lhp_bench_nova_");
  }
  // Both sides get the tables, but only the source gets the unit.
  lhp::sources::CreatePlanDatabase(*d->source);
  lhp::sources::CreatePlanDatabase(*d->dest);
  fillUnit(*d->source);
  // Counts whole tables without a key filter, which is why the source should hold nothing but the
  // one unit: this sum is the base of rows_per_s.
  for (const std::string& t : lhp::sources::PlanTableNames()) {
    lhp::sources::Rows r(d->source->query("SELECT COUNT(*) AS N FROM " + t));
    d->rows += r.integer(0, "N");
  }
  return d.get();
}

// Empties the destination of the copied unit so that the next iteration starts from the same state
// and does not insert the same keys again.
void dropCopy(ServerConnection& c) {
  c.startTransaction();
  for (const std::string& t : lhp::sources::PlanTableNames())
    c.execute("DELETE FROM " + t + " WHERE LHC_KOD=:k", {{"k", kCopy.kod}});
  c.commit();
}

// Every row of the unit written with one vector-bound insert per table.
void bulkCopy(ServerConnection& src, ServerConnection& dst) {
  dst.startTransaction();
  for (const std::string& t : lhp::sources::PlanTableNames()) {
    auto rows = src.query("SELECT * FROM " + t + " WHERE LHC_KOD=:k AND LHC_KOD_ID=:i", {{"k", kSource.kod}, {"i", kSource.id}});
    const auto& f = rows->fields();
    const std::size_t n = static_cast<std::size_t>(rows->recordCount());
    // SOCI refuses to bind vectors of size zero, so a table without rows of this unit is passed
    // over.
    if (n == 0) continue;
    // One slot per column in each of the three lists, but a column fills only the slot of its own
    // type; the others stay empty and are never bound.
    std::vector<std::vector<long long>> ints(f.size());
    std::vector<std::vector<double>> dbls(f.size());
    std::vector<std::vector<std::string>> strs(f.size());
    std::vector<std::vector<soci::indicator>> inds(f.size(), std::vector<soci::indicator>(n, soci::i_ok));
    std::string cols, marks;
    for (std::size_t c = 0; c < f.size(); ++c) {
      cols += (c ? ", " : "") + f[c].name;
      marks += (c ? ", :p" : ":p") + std::to_string(c);
      // The two key columns are rewritten from kSource to kCopy while the values are gathered, so
      // the rows arrive under the new unit.
      const bool key = lhp::engine::equalsIgnoreCase(f[c].name, "LHC_KOD") || lhp::engine::equalsIgnoreCase(f[c].name, "LHC_KOD_ID");
      for (std::size_t r = 0; r < n; ++r) {
        const lhp::engine::Value v = rows->readField(static_cast<std::int64_t>(r), static_cast<int>(c));
        if (f[c].type == lhp::engine::FieldType::Long) {
          const auto* i = std::get_if<std::int64_t>(&v);
          // A NULL still pushes a placeholder 0 and is marked in the indicators: all bound vectors
          // must have the same length n.
          ints[c].push_back(key ? (lhp::engine::equalsIgnoreCase(f[c].name, "LHC_KOD") ? kCopy.kod : kCopy.id) : i ? *i : 0);
          if (!key && !i) inds[c][r] = soci::i_null;
        } else if (f[c].type == lhp::engine::FieldType::Number) {
          const auto* d = std::get_if<double>(&v);
          dbls[c].push_back(d ? *d : 0);
          if (!d) inds[c][r] = soci::i_null;
        } else {
          const auto* s = std::get_if<std::string>(&v);
          strs[c].push_back(s ? *s : std::string());
          if (!s) inds[c][r] = soci::i_null;
        }
      }
    }
    // SOCI keeps references to the vectors, so they must stay alive and unresized until execute
    // returns. The unnamed binds are matched by position, so this loop has to follow the column
    // order that built cols and marks.
    soci::statement st(dst.session());
    st.alloc();
    for (std::size_t c = 0; c < f.size(); ++c) {
      if (f[c].type == lhp::engine::FieldType::Long) st.exchange(soci::use(ints[c], inds[c]));
      else if (f[c].type == lhp::engine::FieldType::Number) st.exchange(soci::use(dbls[c], inds[c]));
      else st.exchange(soci::use(strs[c], inds[c]));
    }
    st.prepare("INSERT INTO " + t + " (" + cols + ") VALUES (" + marks + ")");
    st.define_and_bind();
    // The single call writes all n rows, with the row count taken from the bound vectors.
    st.execute(true);
  }
  dst.commit();
}

// Shared body of the four benchmarks; bulk chooses the baseline instead of ZkopirujLHC.
void run(benchmark::State& state, const std::string& backend, bool bulk) {
  lhp::ScopedRecordingUi quiet;
  Databases* d = databases(backend);
  if (!d) {
    state.SkipWithError("LHP_TEST_PG not set");
    return;
  }
  PlanDatabase src("LHP_ORAC"), dst("LHP_NOVA");
  src.Attach(d->source);
  dst.Attach(d->dest);
  for (auto _ : state) {
    if (bulk) {
      bulkCopy(*d->source, *d->dest);
    } else {
      auto r = lhp::sources::ZkopirujLHC(src, dst, kSource, kCopy, nullptr, nullptr);
      if (!r.committed || r.report.failed) state.SkipWithError("copy failed");
    }
    // The deletion is kept out of the measured time, as it belongs to neither way of copying.
    state.PauseTiming();
    dropCopy(*d->dest);
    state.ResumeTiming();
  }
  // The library multiplies the value by the iterations and divides by the measured time: 11502
  // rows in iterations of 0.5 s give 23004 a second.
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(d->rows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_UnitCopy_SQLite(benchmark::State& s) { run(s, "sqlite3", false); }
void BM_BulkInsert_SQLite(benchmark::State& s) { run(s, "sqlite3", true); }
void BM_UnitCopy_PostgreSQL(benchmark::State& s) { run(s, "postgresql", false); }
void BM_BulkInsert_PostgreSQL(benchmark::State& s) { run(s, "postgresql", true); }
BENCHMARK(BM_UnitCopy_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkInsert_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnitCopy_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkInsert_PostgreSQL)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
