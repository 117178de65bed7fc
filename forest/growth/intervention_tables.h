#pragma once
// The two intervention tables compiled into the library: the regeneration-
// felling table (percentage of a layer's stock felled in the plan period, by
// age against rotation and by regeneration period) and the thinning-intensity
// table (percentage of a species' stock thinned, by thinning group, stocking
// and age decade), with their lookups.

#include <string_view>

namespace lhp {

// Regeneration-felling percentage for a layer of age `vek`, rotation `obmyti`
// and regeneration period `obnDoba` (all in years). The period is taken in
// decades, rounded with halves to the even neighbour; outside 1..6 decades the
// answer is 0. The row is (age − rotation + 49) div 10, limited to 0..7.
// The management-set definitions read the same lookup as ProcentoObnovyZTabulky.
int ProcentoObnovniTezby(int vek, int obmyti, int obnDoba);

// Thinning-intensity percentage of thinning group `skupina` (1..5) at
// stocking `zakmeneni` (tenths) in age decade `decenium` (1 = 20 years ..
// 9 = 100 years). A decade above 9 reads decade 9; a stocking below 7 gives 0.
// Inputs the table does not cover (a group outside 1..5, a stocking above 10,
// a decade below 1) give 0.
int HodnotaProbirkoveTabulky(int skupina, int zakmeneni, int decenium);

// Thinning group 1..5 of a species whose thinning-list growth-model species
// is `rustovaSkupinaProProbirky`, or 0 for none (shrubs, species not in the
// list). Spruce, fir and Douglas-fir split into group 1 (poorer) and 2
// (richer) by the absolute site index `bonA`, or, when it is 0, by the second
// character of the forest type `lesniTyp`.
int SkupinaProbirky(int rustovaSkupinaProProbirky, int bonA, std::string_view lesniTyp);

// How a species with a share below 25 % has its thinning percentage changed,
// by its position 1..83 in the species table (83: not in the table).
enum class UpravaProbirkyKind { kTretina, kPolovina, kDvojnasobek, kBezZmeny };
UpravaProbirkyKind UpravaProbirkyDreviny(int indexDreviny);

// Thinning percentage of a species row: the thinning group from the species'
// thinning-list growth-model species, `bonA` and the forest type `lesniTyp`
// (only its second character counts); the table read at stocking `zakm`
// (at most 10) and interpolated between the age decades by `vek`; then, for a
// share `zast` below 25, adjusted by the species at position `indexDreviny`
// of the species table. 99 before the adjustment when the species has no
// thinning group. Never above 100.
int ProcentoProbirkyDreviny(int rustovaSkupinaProProbirky, int indexDreviny, int zakm, int vek,
                            std::string_view lesniTyp, int bonA, int zast);
// The same for a species abbreviation (`DR_ZKR`): its thinning-list
// growth-model species and its position in the species table.
int ProcentoProbirkyDreviny(std::string_view zkratkaDreviny, int zakm, int vek, std::string_view lesniTyp, int bonA,
                            int zast);

}  // namespace lhp
