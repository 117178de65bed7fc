#pragma once
// The management-set definitions of the checker read from the management-set
// tables of a 1998 data set (database DB_RSL98), after the definition files:
// the foresters and the management-set code list when the files gave none,
// the soil-improving species definitions expanded per species and forest
// type, the organisation levels 1 to 3 and the thinning rules.

#include <string>
#include <string_view>

namespace lhp {
class TCiselGremo;
class TMZDHospSoubMN;
namespace sources {
class TOvr98;
}
}  // namespace lhp

namespace lhp::checker {

// NactiTabulkyHS98: fills the container from the form's management-set tables.
void NactiTabulkyHS98(TCiselGremo& gremo, sources::TOvr98& form);

// The forest-type list of a MEL_DREV row's LT: blanks and commas become
// "$" separators; a trailing "$X" is cut off.
std::string forestTypeList(std::string_view lt);
// RozvinSeznamy: each definition replaced by one per species and forest
// type, named <name>_<species>_<type>. Empty items of the forest-type list
// ("3B, 4B" gives "3B$$4B") name no type; a list without any type gives
// one definition with an empty type.
void RozvinSeznamy(TMZDHospSoubMN& set);

// NahradMezery: the text trimmed, every run of blanks inside it replaced by one separator.
std::string NahradMezery(std::string_view text, std::string_view separator);
// NahradZnak: every occurrence of `what` replaced by `with`.
std::string NahradZnak(std::string_view what, std::string_view text, std::string_view with);

}  // namespace lhp::checker
