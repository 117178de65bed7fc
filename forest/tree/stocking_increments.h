#pragma once
// The thinning and final-felling volumes of a layer's species rows,
// recomputed after a stock or an intervention area changed. The values
// themselves (reduced areas, stocking, increments, thinning values) are
// properties of TDrevina, TEtaz and TDrevinaMN (plan_tree.h).

namespace lhp {

class TDrevina;
class TEtaz;

// The thinning values of one row by its thinning-entry method, which the
// colour marks decide; the row is marked edited when a value changed.
void PrepocitejProbirkuDreviny(TDrevina& row);
void PrepocitejProbirkyEtaze(TEtaz& layer);
// The final-felling volumes of the layer's rows from its final-felling area
// (nothing for the felling methods 4, 5 and 6).
void PrepocetTezbyEtaze(TEtaz& layer);
// One row's final-felling volume: TO_P · DR_ZAS_CEL / group area, unless
// entered by hand. Nothing on a stand group below 0.001 ha.
void PrepocetTezbyDreviny(TDrevina& row);

}  // namespace lhp
