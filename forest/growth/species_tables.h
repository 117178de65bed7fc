#pragma once
// The species tables compiled into the library: abbreviation, numeric
// species code and growth-model species of every species of the plan data,
// the increment groups, the height curves (absolute site index from age and
// height) and the conversion between absolute site index and relative site
// class. Free functions: the growth tables, thinning tables and stand
// computations call them with the abbreviation as it stands on the row.
//
// Growth-model species (the same numbers everywhere):
//   0 SM, 1 BO, 2 MD, 3 JD, 4 DB, 5 BK, 6 JS, 7 BR, 8 OL, 9 TP, 10 HB, 11 AK,
//   12 DG, 13 KR (shrubs, no growth model), 14 XXX (not in the table).
// Increment groups: 0 spruce, 1 pine, 2 beech, 3 oak, 4 none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lhp::engine {
class Table;
}  // namespace lhp::engine

namespace lhp {

inline constexpr int kModelShrubs = 13;
inline constexpr int kModelUnknown = 14;
inline constexpr int kSpeciesPositions = 82;  // position 83: not in the table

// Growth-model species of the growth list (growth curves, volume
// regressions, relative site class, increment tables): the first three
// characters, a..z upper-cased, two characters padded with a blank; 14 when
// not found.
int RustovaSkupinaDreviny(std::string_view abbreviation);
// Increment group of the growth list, on the whole text (not cut); 4 when not found.
int SkupinaPrirustuDreviny(std::string_view abbreviation);
// The growth-model species whose increment table an increment group uses
// (0→0, 1→1, 2→5, 3→4, 4→14); 14 for any other value.
int RustovaSkupinaZeSkupinyPrirustu(int group);
// The code text of a growth-model species ("SM ", ..., "XXX"); numbers
// outside 0..14 leave out unchanged.
void ZkratkaRustoveSkupiny(int model, std::string& out);
std::string ZkratkaRustoveSkupiny(int model);
// The yield-table species of an abbreviation: its increment group's model
// species as code text ("SM ", "BO ", "BK ", "DB " or "XXX").
std::string DrevinaRustoveTabulky(std::string_view abbreviation);
// Whether the growth-model species is a conifer (0, 1, 2, 3, 12).
bool JeJehlicnatyModel(int model);

// The thinning list: normalised abbreviation (blanks dropped, a..z
// upper-cased, at most three characters, two padded with a blank). A text
// of fewer than three characters after that is reported ("Chybné zadání
// dřeviny", once per run through the forest message sink) and matches nothing.
std::string NormalizujZkratkuDreviny(std::string_view abbreviation);
// Position 1..82 of the normalised abbreviation; 83 when not in the table.
int IndexDreviny(std::string_view abbreviation);
// Growth-model species of the thinning list; 14 when not in the table.
int RustovaSkupinaProProbirky(std::string_view abbreviation);
// The species code of a position 1..82; 0 for any other position.
int KodDrevinyZIndexu(int position);
// The position of a species code; 83 when the code has none.
int IndexDrevinyZKodu(int code);
// The abbreviation of a species code; three blanks when the code has none.
std::string ZkratkaDrevinyZKodu(int code);
// Upper case of a..z; every other byte unchanged.
char VelkePismenoAscii(char c);

// NKOD of the species code list's row whose CKOD equals the abbreviation
// (compared exactly; a padded "SM " also finds a stored "SM"); -1 when the
// list is nil, the row is missing or NKOD is not a number.
std::int32_t CiselnyKodDreviny(engine::Table* speciesList, std::string_view abbreviation);

// ---- site index ----------------------------------------------------------------

struct SiteIndexRange {
  int lowest = 0;
  int highest = 0;
};
// The height-curve range of a growth-model species 0..12; nothing for 13, 14.
std::optional<SiteIndexRange> RozsahBonit(int model);

// The absolute site index whose height curve lies nearest to the height at
// the age (even indexes of the species' range; ties keep the lower index).
// 0 for shrubs, unknown species and ages below 16; deviation then stays
// unset (nothing was evaluated).
int BonitaZVysky(std::string_view abbreviation, int age, double height, std::optional<double>& deviation);

// r = (T − s) / 2 clipped to 1..9; nothing for the model species without a
// top value (13, 14).
std::optional<double> RelativniBonitaZAbsolutni(int model, double s);
// s = T − 2·r, not clipped; nothing for 13 and 14.
std::optional<double> AbsolutniBonitaZRelativni(int model, double r);

}  // namespace lhp
