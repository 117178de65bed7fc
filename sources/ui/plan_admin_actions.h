#pragma once
// The administration behind the buttons of the unit list window: delete,
// renumber and copy of a whole unit, the selection window of a unit and
// the apostrophe search. "OprČarka" has no action: it selected stand
// groups of production units fixed in the program.

#include "sources/ui/plan_database_window.h"

namespace lhp::sources {

AkceSeznamuLHC AdministraceSeznamuLHC();

}  // namespace lhp::sources
