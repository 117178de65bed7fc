#pragma once
// The loaders of the server databases into the plan tree: the header and
// one compartment of a forest unit from the plan database (LHC, POROST,
// POROST_SKUP, ...), and the same, read only, from the enterprise database
// (T_LHC, T_ODD, ...; see enterprise_loader.h).
//
// A compartment is built detached and handed to the caller only when it is
// whole: an engine error (a lost connection, a missing column) frees what
// was built and reaches the caller with the engine's message, so the tree
// never holds half a compartment. Every table below the stand is read once
// per compartment, by the compartment's key as bound values, in one read
// snapshot; the rows of each level are then taken by the designations of
// the elements built so far (as the server compares them: exactly).

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/value.h"

namespace lhp {
class TElement;
class TLHC;
class TOddeleni;
class StatusLine;
}  // namespace lhp

namespace lhp::sources {

class PlanDatabase;
class Rows;

// A compartment of the plan database: ODD and its identifier ODD_ID.
struct OddKey {
  std::int64_t odd = 0;
  std::int64_t oddId = 0;
  friend bool operator==(const OddKey&, const OddKey&) = default;
};

// The header of unit (kod, id): LHC_KOD, LHC_KOD_ID, LHP_OD, LHP_DO, LHC_NAZ,
// ETAT_TO and ETAT_TV = ETAT_TC - ETAT_TO. EngineError when the unit has no
// LHC row.
void NactiLHCOracleLHP(TLHC& lhc, PlanDatabase& db, std::int64_t kod, std::int64_t id);

// The compartments of the unit in key order (ODD, then ODD_ID).
std::vector<OddKey> OddeleniOracleLHP(PlanDatabase& db, std::int64_t kod, std::int64_t id);

// Builds one compartment with its whole tree: the given one, or the first
// in key order. Nothing when the unit has no stand of it. The stands are
// read ordered by their designations, so the result does not depend on the
// order the server keeps its rows in; a repeated POROST row (same DIL and
// POR) is left out, its lower levels are not loaded twice.
std::unique_ptr<TOddeleni> NactiOddeleniOracleLHP(PlanDatabase& db, StatusLine* status, std::int64_t kod,
                                                  std::int64_t id, std::optional<OddKey> which = std::nullopt);

// The status text after a compartment is loaded.
inline constexpr const char* kLoadedCompartmentText = "Z morviku 98 načteno oddělení ";

namespace plandb {

// A column -> property pair of a reader; the property named "" is the
// column's own name.
struct Col {
  const char* column;
  const char* property = "";
};

// Writes the value to the published property (as integer, float or text by
// the value's kind); a property the class does not publish, and a blank
// value, leave the element alone.
void Zapis(TElement& e, std::string_view property, const engine::Value& v);
// Every column of the list from the row; a column the result lacks is an
// engine error naming it.
void Napln(TElement& e, const Rows& r, std::int64_t row, std::initializer_list<Col> cols);
// Writes a property by text and keeps the element's name (key setters
// rename; a later row of the same key must still find it).
void ZapisKlic(TElement& e, std::string_view property, const std::string& text);
std::string Oznaceni(const TElement& e);

}  // namespace plandb
}  // namespace lhp::sources
