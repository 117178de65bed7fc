#pragma once
// The growing stock of a layer's species rows: the mean-tree volume by
// volume group, the recomputation of a row's stocks by its stock-entry
// method, the recomputation of a layer's stocks, stocking and shares, and
// the recomputation of the shares from the stocks, which asks the user
// before it forces a change (framework/core/questions.h).
//
// The values themselves are properties of TDrevina and TEtaz (plan_tree.h).
// Messages of the computations go through ReportForestMessage.

#include <string_view>

namespace lhp::engine {
class Table;
}  // namespace lhp::engine

namespace lhp {

class TDrevina;
class TEtaz;

// Volume group 1..11 of a numeric species code (11 for every code without
// its own group, also 0 and -1).
int SkupinaObjemuDreviny(int ciselnyKod);

// Volume of the mean tree (m³) of height h (m) and diameter d (cm) by the
// volume group of the species' numeric code in the species list (-1, group
// 11, when the list is nil or the abbreviation is not in it). 0 below 7 cm
// or 7 m, and 0 where the formula would give a negative volume.
double HmotaStromuDleSkupiny(engine::Table* speciesList, std::string_view abbreviation, double h, double d);

// One row's stocks by its entry method, through the edited-value setters.
void PrepocetZasobDreviny(TDrevina& row);
// Every row's stocks by its method, then the stocking and the shares, the
// thinnings and the final fellings. Nothing for a stand group below 0.001 ha.
void PrepocetZasobEtaze(TEtaz& layer);
// The shares from the stocks; asks before a change that is forced on a
// share entered by hand, a sum far from 100 or a negative share.
void PrepocetZastoupeni(TEtaz& layer);

// 0: no row has a measured stock (only dleZast and dleZastVolne), 1: every
// row has one, 2: both kinds occur.
int ZpusobZadaniZasobEtaze(const TEtaz& layer);
// Gives every row the method of the layer's M_Z_ZASOBY (1 dleVsCel, 2 and 6
// dleVsHA, 3 DleKrZak, 4 dleZast, 5 DleKmenu). Another code changes no row:
// false.
bool NastavZpusobZadaniZasobEtaze(TEtaz& layer);
// The row with the largest share among the dleZastVolne rows, else among
// the dleZast rows, else among all (the first of equal shares); nil for a
// layer without rows.
TDrevina* DrevinaProZaokrouhleni(const TEtaz& layer);

}  // namespace lhp
