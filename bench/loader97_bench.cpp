// The 1997 loader against a plain scan of the same tables, in one run, on
// plans written by make_large_plan and then laid out as 1997 data sets (the
// columns the 1997 form declares added, the header without LHC_PN_PRO,
// other land and other areas linked to their compartment, no
// special-status table); 12 species rows a layer:
//  - Scan: each plan table the loader reads opened through the engine and
//    every field of every row read;
//  - Load: over the open form, the unit header read and every compartment
//    built with NactiOddeleni_db and put into the unit's compartment set,
//    which keeps one compartment at a time;
//  - LoadToScan: the scan and the load in turns within each iteration;
//    load_to_scan is the ratio of their times (the goal is at most 3).
// Counters: peak_rss_MiB and above_base_MiB as in the 1998 loader's
// benchmark (above_base_MiB must not grow with the number of compartments:
// within 1.2 times from 500 to 5000), rows, messages.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/large_plan_support.h"
#include "engine/session.h"
#include "engine/table.h"
#include "engine/value_util.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "sources/loader97.h"
#include "sources/ovr97.h"

namespace {

namespace fs = std::filesystem;
using lhp::engine::FieldDef;
using lhp::engine::FieldType;
using lhp::engine::Value;
using lhp::sources::TOvr;

constexpr int kSpeciesPerLayer = 12;

const fs::path& scratch() { return lhp::bench::ScratchDirectory("lhp_loader97_bench_"); }

// The columns a 1998 plan of the generator lacks for the 1997 form.
struct Added {
  const char* table;
  FieldDef field;
};
const std::vector<Added>& added() {
  static const std::vector<Added> a = {
      {"POROST.DB", {"KATEGORIE", FieldType::Short, 0}}, {"POROST.DB", {"Ktg_str", FieldType::Alpha, 4}},
      {"PS.DB", {"MAJ_KOD", FieldType::Number, 0}},      {"PS.DB", {"OLH", FieldType::Number, 0}},
      {"ETAZ.DB", {"HOSP_ZP", FieldType::Short, 0}},     {"NAVRH.DB", {"Druh", FieldType::Short, 0}},
      {"POR_POZN.DB", {"ID", FieldType::Number, 0}},     {"PS_POZN.DB", {"ID", FieldType::Number, 0}},
  };
  return a;
}

void restructure(lhp::engine::Database& db, const std::string& table, const FieldDef* add, const char* drop) {
  std::vector<FieldDef> fields = db.tableFields(table), out;
  std::vector<int> from;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (drop && lhp::engine::equalsIgnoreCase(fields[i].name, drop)) continue;
    out.push_back(fields[i]);
    from.push_back(static_cast<int>(i));
  }
  if (add) {
    out.push_back(*add);
    from.push_back(-1);
  }
  db.restructureTable(table, out, from);
}

// The generated 1998 plan turned into a 1997 data set, once per size.
const fs::path& plan(int compartments) {
  static std::map<int, bool> done;
  const fs::path& dir = lhp::bench::LargePlan(scratch(), compartments, kSpeciesPerLayer);
  if (done[compartments]) return dir;
  lhp::engine::Session session;
  lhp::engine::Database& db = session.addDatabase("P");
  db.setParams({"PATH=" + (dir / "DATA").string()});
  db.open();
  for (const Added& a : added()) restructure(db, a.table, &a.field, nullptr);
  restructure(db, "LHC.DB", nullptr, "LHC_PN_PRO");
  for (const char* f : {"ZvlSt.DB", "ZvlSt.PX"}) fs::remove(dir / "DATA" / f);
  // Other land and other areas: from the stand to its compartment.
  std::map<double, double> dilecOf, oddOf;
  auto parents = [&](const char* table, std::map<double, double>& out) {
    lhp::engine::Table t(&session);
    t.setDatabaseName("P");
    t.setTableName(table);
    t.setReadOnly(true);
    t.open();
    for (t.first(); !t.eof(); t.next()) out[t.asFloat("ID")] = t.asFloat("VAZBA");
  };
  parents("POROST.DB", dilecOf);
  parents("DILEC.DB", oddOf);
  for (const char* table : {"JINE_POZ.DB", "OST_POZ.DB"}) {
    lhp::engine::Table t(&session);
    t.setDatabaseName("P");
    t.setTableName(table);
    t.open();
    for (t.first(); !t.eof(); t.next()) {
      t.edit();
      t.setValue("VAZBA", Value{oddOf[dilecOf[t.asFloat("VAZBA")]]});
      t.post();
    }
  }
  done[compartments] = true;
  return dir;
}

lhp::sources::OvrOptions formOptions(const fs::path& dir) {
  lhp::sources::OvrOptions o;
  o.zrkIni = dir / "zrk.ini";
  o.programDirectory = dir / "program";
  return o;
}

using lhp::bench::CountingUi;

const char* const kPlanTables[] = {"ODDELENI.DB", "DILEC.DB", "POROST.DB", "POR_POZN.DB", "PREKRYV.DB",
                                   "BEZLESI.DB",  "JINE_POZ.DB", "OST_POZ.DB", "PS.DB",    "PS_POZN.DB",
                                   "ETAZ.DB",     "NAVRH.DB", "DREVINA.DB", "POSKOZ.DB"};

std::int64_t scanPlan(const fs::path& dir) {
  lhp::engine::Session session;
  std::int64_t rows = 0;
  for (const char* file : kPlanTables) {
    lhp::engine::Table t(&session);
    t.setDatabaseName((dir / "DATA").string());
    t.setTableName(file);
    t.setReadOnly(true);
    t.open();
    for (t.first(); !t.eof(); t.next()) {
      for (int f = 0; f < t.fieldCount(); ++f) benchmark::DoNotOptimize(t.value(f));
      ++rows;
    }
  }
  return rows;
}

std::int64_t loadPlan(TOvr& form) {
  lhp::TLHC lhc;
  lhp::sources::NactiLHC_db(lhc, form);
  std::int64_t species = 0;
  for (form.TB_ODD.first(); !form.TB_ODD.eof(); form.TB_ODD.next()) {
    lhc.OddeleniMN()->SetNextElement(lhp::sources::NactiOddeleni_db(form).release());
    lhp::TOddeleni* odd = lhc.Oddeleni();
    if (!odd) std::abort();
    for (int d = 0; d < odd->DilecMN()->Count(); ++d) {
      lhp::TDilec* dil = odd->DilecPodlePoradi(d);
      for (int p = 0; p < dil->PorostMN()->Count(); ++p) {
        lhp::TPorost* por = dil->PorostPodlePoradi(p);
        for (int g = 0; g < por->PorostniSkupinaMN()->Count(); ++g) {
          lhp::TPorostniSkupina* psk = por->PorostniSkupinaPodlePoradi(g);
          for (int e = 0; e < psk->EtazMN()->Count(); ++e) species += psk->EtazPodlePoradi(e)->DrevinaMN()->Count();
        }
      }
    }
    lhc.OddeleniMN()->FreeElement(odd);
  }
  return species;
}

void BM_Load(benchmark::State& state) {
  lhp::RegisterForestClasses();
  const fs::path& dir = plan(static_cast<int>(state.range(0)));
  CountingUi ui;
  lhp::UiServices* previous = lhp::SetUi(&ui);
  TOvr form(formOptions(dir));
  if (form.Status() != lhp::sources::OvrStatus::Open) std::abort();
  lhp::bench::Memory memory;
  std::int64_t species = 0;
  for (auto _ : state) species = loadPlan(form);
  lhp::SetUi(previous);
  state.counters["rows"] = static_cast<double>(species);
  state.counters["messages"] = static_cast<double>(ui.count);
  memory.report(state);
}

void BM_LoadToScan(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  lhp::RegisterForestClasses();
  const fs::path& dir = plan(static_cast<int>(state.range(0)));
  CountingUi ui;
  lhp::UiServices* previous = lhp::SetUi(&ui);
  TOvr form(formOptions(dir));
  if (form.Status() != lhp::sources::OvrStatus::Open) std::abort();
  lhp::bench::Memory memory;
  double scanSeconds = 0, loadSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(scanPlan(dir));
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(loadPlan(form));
    const auto t2 = Clock::now();
    scanSeconds += std::chrono::duration<double>(t1 - t0).count();
    loadSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  lhp::SetUi(previous);
  const double n = static_cast<double>(state.iterations());
  state.counters["scan_ms"] = 1000.0 * scanSeconds / n;
  state.counters["load_ms"] = 1000.0 * loadSeconds / n;
  state.counters["load_to_scan"] = scanSeconds > 0 ? loadSeconds / scanSeconds : 0;
  memory.report(state);
}

BENCHMARK(BM_LoadToScan)->Arg(500)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);
// Ten times larger, once: the load's memory stays that of one compartment.
BENCHMARK(BM_Load)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
