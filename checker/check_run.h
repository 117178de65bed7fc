#pragma once
// The check run over a whole 1998 plan: the unit prepared from the shared
// data form, the management-set definitions read, the error table
// re-created, then each compartment loaded, checked and freed in turn, with
// the run's status texts reported as it goes.
//
// A run that is asked to stop ends before the next compartment is loaded,
// with the status kStatusStopped.
//
// Errors of a loader, of the error table or of a check that the engine does
// not catch end the run with their own message: they reach the caller, the
// rows written so far stay in the error table, and the status line keeps
// its last text.

#include <cstdint>
#include <functional>
#include <string>

#include "checker/check_engine.h"
#include "checker/check_set.h"

namespace lhp::engine {
class Table;
}
namespace lhp::sources {
class TLesniCelek;
class TOvr98;
}  // namespace lhp::sources

namespace lhp::checker {

// The status texts of the run.
inline constexpr const char* kStatusPreparing = "připravuji kontroly";
inline constexpr const char* kStatusUnit = "připravuji lhc";
inline constexpr const char* kStatusCodeLists = "načítám číselníky";
inline constexpr const char* kStatusManagementSets = "načítám RSL";
inline constexpr const char* kStatusLoading = "Nact xx ";   // + ODD of the row
inline constexpr const char* kStatusChecking = "Kont xx ";  // + ODD of the compartment
inline constexpr const char* kStatusDone = "Kontroly provedeny";
inline constexpr const char* kStatusStopped = "Kontroly zastaveny";

struct CheckRunHooks {
  // The status line (ZobrazStav); cleared with "" after each compartment.
  std::function<void(const std::string&)> status;
  // The set for the next compartment (built again from the boxes each time);
  // without one, the set given to ProvedKontroly.
  std::function<TMnozinaKontrol()> checkSet;
  // After each compartment: how many are done of how many the plan has.
  std::function<void(int done, int total)> progress;
  // Asked before each compartment is loaded; true ends the run there, the
  // rows written so far kept.
  std::function<bool()> stopRequested;
};

struct CheckRunResult {
  int compartments = 0;  // compartments checked
  bool stopped = false;  // ended by stopRequested
  // The rows of the error table as the run left it, counted before another
  // run on the plan may replace the table.
  std::int64_t findings = 0;
};

// The run claims the plan's error table from its re-creation to its end: a
// second run on the same plan meanwhile (another program's or this one's) is
// told "Table is busy" (engine::EngineError) before it changes anything.
//
// ButVseClick without its widgets, from step 3 on: `unit` is a new forest
// unit (the caller made it and owns it); `form` the program's shared data
// form, lent to the unit for the run and taken back at its end, also on an
// error; `errorTable` the program's error-table component (its session and
// database are set here). The engine's two first-lookup flags are set as
// the run goes.
CheckRunResult ProvedKontroly(sources::TLesniCelek& unit, sources::TOvr98& form, engine::Table& errorTable,
                              const TMnozinaKontrol& set, CheckEngine& engine, const CheckRunHooks& hooks = {});

}  // namespace lhp::checker
