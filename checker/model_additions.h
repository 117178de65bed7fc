#pragma once
// What the checker adds to the forest model for its checks: computed
// species values, layer numbers of layer labels and their counts in a
// stand, the ORP code of a six-digit cadastral area, the clearing of the
// felling-map areas, and the checker's reading of a species row's genetic
// classification.
//
// Where the counts find a label they cannot judge, they record a note for
// the caller to report instead of stopping the run with a message box.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lhp {
class TDrevina;
class TOddeleni;
class TPorost;
class TPorostniSkupina;
class CadastralTables;
}  // namespace lhp

namespace lhp::checker {

// round(PROC_HS of the owning layer × DR_ZAS_CEL / 100): the species' final-felling
// volume from the layer's regeneration percentage. CheckError beyond 32 bits.
std::int32_t SpocteneDR_TO(const TDrevina& d);
// 0 when DR_ZAS_CEL or DR_TV is 0, else round((DR_TV / DR_ZAS_CEL × 0.3 + 0.7) × TLOUSTKA).
std::int32_t PrumerTloustTV(const TDrevina& d);
// The same from SpocteneN_ProcentoTV in place of DR_TV / DR_ZAS_CEL × 100.
std::int32_t PrumerTloustTVzeSpoctenehoProcentaTV(const TDrevina& d);

// The layer number of a label: its first two characters without blanks as
// an integer ("0" when nothing is left); -2 when that is not an integer.
int CisloEtaze(std::string_view label);

struct LayerCount {
  int count = 0;
  std::vector<std::string> notes;  // labels that could not be judged
};
// The layers of every stand group of the stand with the label's layer
// number and a blank as third character (a layer "without index"); a layer
// of that number with a label shorter than three characters is not counted
// and noted.
LayerCount PocetEtaziBezIndexu(const TPorost& stand, std::string_view label);
// Whether two or more layers of the stand carry exactly the label (longer
// than two characters); no such layer at all is noted and answers true.
bool JeEtazVicekrat(const TPorost& stand, std::string_view label, std::vector<std::string>* notes = nullptr);

// The ORP code (CISORP + 200000) of a six-digit cadastral area; 0 when the
// code is no area's key or its municipality has no ORP.
std::int32_t ORPzKU6(std::int32_t kodKu6, CadastralTables& tables);

// Clears the group's five felling-map area slots before the compartment is
// compared with the felling map again.
void VynulujPlochyP0135(TPorostniSkupina& group);
// The same for every stand group of every stand of the compartment.
void VynulujPlochyP0135(TOddeleni& compartment);

// The genetic classification as the checker reads it: "A", "B", "D" stored
// in capitals or exactly "S" are kept; otherwise "C" when the layer's age
// is above the species' threshold (30 years for the fast-growing broadleaves
// OL, OLZ, OLS, BR, BRX, BRP, TP, TPC, TPS, TPX, OS; 40 for DG, JDO, VJ; 60
// for the others), else empty.
std::string GEN_KLASKontroly(std::string_view stored, std::string_view drZkr, std::int32_t vek);

// A copy of the code as NormalizeCodeUpper gives it (capitals, no blanks, three characters).
std::string NormalizedCodeUpper(std::string_view code);

}  // namespace lhp::checker
