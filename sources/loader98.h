#pragma once
// The loader of a 1998 plan data set open in a TOvr98 data form: the code
// lists handed to the code-list object, the unit header read into a TLHC,
// and one compartment at a time built with its whole subtree.
//
// The loader only reads: it moves the cursors of the form (each detail walk
// starts from the first row of the table restricted to its parent by the
// form's master-detail links and ranges) and writes no table.
//
// A bad row (a duplicate key, a value that cannot be read) is reported in a
// message naming the element's designation and left out whole -- the element
// it would have filled is freed with everything below it -- and the walk goes
// on. The rows of a compartment, sub-compartment, stand, stand group and
// layer are read without such a guard: a failure there (a missing column)
// ends the call with the engine's error.

#include <memory>

namespace lhp {
class TLHC;
class TOddeleni;
class tciselnik;
}  // namespace lhp

namespace lhp::sources {

class TOvr98;

// The origin text of a header that names none.
inline constexpr const char* kMorvik98Origin = "Morvik 98";

// Points each code-list table of the code-list object at the form's table
// component (the tables stay the form's; the object opens them itself when
// it reads them). tb_TechTyp, tb_ORP and tb_KU6 are not handed over.
void NactiCiselniky98(tciselnik& ciselnik, TOvr98& form);

// Reads the current row of the form's LHC.DB into the unit record. Throws
// (ETableNotOpen, the engine's error) when the table or a column outside the
// optional block cannot be read.
void NactiLHC98(TLHC& lhc, TOvr98& form);

// Builds the compartment of the current row of the form's ODDELENI.DB with
// its whole subtree and moves the compartment table to its next row; the
// caller owns the compartment until it adds it to the unit's compartment
// set. The sub-compartment and stand tables are put back on their first
// rows. On a failure the compartment is freed, the tables are left as after
// a successful call and the error is rethrown.
std::unique_ptr<TOddeleni> NactiOddeleni98(TOvr98& form);

}  // namespace lhp::sources
