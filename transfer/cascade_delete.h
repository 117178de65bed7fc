#pragma once
// Deleting a unit of a 1998 plan with everything below it. Every child
// table is cleared by VAZBA, bottom up -- groups with their layers, species,
// damage rows and interventions of every kind, land rows, notes, overlays
// and special statuses -- and the unit's own row goes last, so a run that
// stops part way leaves nothing whose parent is gone and the next run finds
// what is left. The deletes run on the form's session through cursors of
// their own; the form's components follow them.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/table.h"
#include "transfer/plan_tree.h"

namespace lhp::sources {
class TOvr98;
}  // namespace lhp::sources

namespace lhp::transfer {

// The text with a-z turned into A-Z; every other character stays.
std::string VelkaPismenaAscii(std::string_view text);

// Deletes every row of the data set (inside its range or master link),
// posting a pending change first.
void SmazVse(engine::Table& table);

// Deletes the row of the level with that ID and its subtree; a row already
// gone deletes what is left below it.
void SmazJednotku(PlanCursors& cursors, PlanLevel level, std::int64_t id);
void SmazJednotku(sources::TOvr98& form, PlanLevel level, std::int64_t id);

// The current compartment, sub-compartment, stand, stand group or layer of
// the form with its subtree; nothing when the component has no current row.
void SmazOddeleni(sources::TOvr98& form);
void SmazDilec(sources::TOvr98& form);
void SmazPorost(sources::TOvr98& form);
void SmazSkupinu(sources::TOvr98& form);
void SmazEtaz(sources::TOvr98& form);
// Every species row of the current layer with their damage rows.
void SmazDreviny(sources::TOvr98& form);

}  // namespace lhp::transfer
