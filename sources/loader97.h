#pragma once
// The loader of a 1997 plan data set open in a TOvr data form: the code
// lists handed to the code-list object, the unit header read into a TLHC,
// and one compartment at a time built with its whole subtree.
//
// The loader only reads: it moves the cursors of the form (each detail walk
// starts from the first row of the table restricted to its parent by the
// form's master-detail links and ranges) and writes no table.
//
// Every row it leaves out is reported in a message naming the element's
// designation: a repeated key (of a sub-compartment, stand, category, group,
// layer, afforestation, species, damage or other area) skips that row with
// what lies below it, and a row that cannot be read (a missing column, a
// value of the wrong kind) at any level below the compartment skips that
// element with its subtree; the walk goes on with the next row. Only a
// compartment row that cannot be read ends the call.

#include <memory>

namespace lhp {
class StatusLine;
class TLHC;
class TOddeleni;
class tciselnik;
}  // namespace lhp

namespace lhp::sources {

class TOvr;

// The origin text of a header that names none.
inline constexpr const char* kMorvik97Origin = "Morvik 97";

// Points each code-list table of the code-list object at the form's table
// component. tb_TechTyp, tb_ORP, tb_KU6, TB_ODVOZ_TEZ and Tb_RustTab are not
// handed over (the object opens its own files for them); Tb_PorZvlSt and
// Tb_OrgUr3 stay empty.
void NactiCiselniky_db(tciselnik& ciselnik, TOvr& form);

// Reads the current row of the form's LHC.DB into the unit record. Throws
// (ETableNotOpen, the engine's error) when the table or a column outside the
// optional felling limits cannot be read; the record is then unchanged.
void NactiLHC_db(TLHC& lhc, TOvr& form);

// Builds the compartment of the current row of the form's ODDELENI.DB with
// its whole subtree; the compartment table is not moved (the caller moves
// it on), the sub-compartment and stand tables are put back on their first
// rows. Progress texts go to the status line when there is one.
std::unique_ptr<TOddeleni> NactiOddeleni_db(TOvr& form, StatusLine* status = nullptr);

}  // namespace lhp::sources
