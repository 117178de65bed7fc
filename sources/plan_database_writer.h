#pragma once
// Writes plan-tree elements into the plan database: the unit header and
// whole compartments, each value bound, every row in the transaction of
// the connection. A caller marks the operation completed only after the
// last row, so a failure midway leaves nothing behind once the connection
// closes. Used by the tools that fill a plan database from another source.

#include <cstdint>

namespace lhp {
class TLHC;
class TOddeleni;
}  // namespace lhp

namespace lhp::sources {

class PlanDatabase;

// The LHC row of the unit (kod, id). ETAT_TC is stored as ETAT_TO + ETAT_TV.
void UlozLHCDoLHP(PlanDatabase& db, const TLHC& lhc, std::int64_t kod, std::int64_t id);
// The compartment's POROST rows and everything below them. A text longer
// than its column is refused with an engine error naming the column
// (servers differ: some would cut it, some store it whole).
void UlozOddeleniDoLHP(PlanDatabase& db, const TOddeleni& o, std::int64_t kod, std::int64_t id);

}  // namespace lhp::sources
