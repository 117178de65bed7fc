#pragma once
// The rewrite of the management-set table tab_HS (TAB_HS.DB of the 1998
// data set's management-set database) from the editor's interventions, so
// that the other programs and the data-entry forms see the edited sets.
//
// Every row is built and checked against the table's columns before the
// table is touched; the old rows are then removed and the new ones
// inserted in one group of writes of the engine under the table's write
// lock, so that a failure, or a process killed at any moment, leaves the
// old rows (a killed group is rolled back by the next program that opens
// the table).

#include <string_view>

#include "base/exceptions.h"

namespace lhp {
class TCisHsMN;
namespace engine {
class Session;
}
namespace sources {
class TLesniCelek;
}
}  // namespace lhp

namespace lhp::seteditor {

// The rewrite failed; tab_HS holds its old rows.
class EPrepisTabHS : public Exception {
 public:
  using Exception::Exception;
};

// Columns written: CISLO_HS, NAZEV_HS, OBMYTI, OBN_DOBA, POC_OBNOVY (the
// start of regeneration, TCisHs::POC_OBNOVY), POC_PROR, POC_MYTKLID,
// POD_MEL_DR (MZD; a table with a column MZD instead gets it there),
// ODVOZ_TEZ, and HOSP_ZP and POC_PROB where the table has those columns;
// each only where the table has it. The rest stays blank.
//
// The unit's 1998 data form is required (EPrepisTabHS before anything is
// touched without one); its two components over tab_HS, and the code-list
// object's own tab_HS, are closed for the rewrite and opened again after.
void PrepisTabHS(sources::TLesniCelek& unit);

// The core over any session: the interventions (nil: none) replace the rows
// of the table. Throws EPrepisTabHS naming the first row that does not fit.
void PrepisTabulkuHS(const TCisHsMN* zasahy, engine::Session& session, std::string_view databaseName,
                     std::string_view tableName);

}  // namespace lhp::seteditor
