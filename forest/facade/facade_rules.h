#pragma once
// What the facade's tests, commands and computations share, and the two
// computations the checker runs without changing the plan: the terrain group
// a stand group's terrain type gives and the management set the
// management-set rules give the current layer.
//
// The conditions of the management-set definitions (PodminHS of the special
// conditions, Podminka of the thinning rows) are parsed once per text for
// the whole process and evaluated with the facade as their context element:
// a definition set is evaluated once per species and damage row, over
// thousands of layers in a check run.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lhp {

class TElement;
class TObecnyLesniPrvek;
class TLHCPrezCele;
class TEtaz;
class TCondition;
class TDrevina;

// ---- colour marks ----

// The field was entered by hand (aqua); an odd colour says so and counts as not.
bool ZadanoRucne(const TObecnyLesniPrvek* e, std::string_view property);
// Marks the property computed (clInfoBk) when the element keeps colour marks.
void OznacVypocteno(TObecnyLesniPrvek* e, std::string_view property);
// Sets the colour when the element keeps colour marks.
void OznacBarvou(TObecnyLesniPrvek* e, std::string_view property, std::uint32_t colour);

// ---- the system date of the commands ----

using FacadeYearSource = std::int32_t (*)();
// nullptr: the system clock.
void SetFacadeYearSource(FacadeYearSource source);
std::int32_t FacadeYear();

// ---- parsed conditions ----

// One parsed tree per condition text. A text that yields no condition (blank,
// or one that does not parse) holds, as the definitions have always read.
class FacadeConditions {
 public:
  // The tree of the text, parsed on first use; nil when the text yields none.
  static TCondition* Find(const std::string& text);
  // The condition of the text on the context element.
  static bool Holds(const std::string& text, TElement& context);
  // The condition reads only constants and the facade's values of the layer
  // and the levels above it, so it answers alike for every species and
  // damage row of a layer; true for a text that yields no condition.
  static bool SameForEveryRow(const std::string& text);
  // How many texts were parsed since the process started (or Clear).
  static int ParseCount();
  static void Clear();
};

// ---- shared by the families ----

// More than one stock-entry field of the row is entered (KonfliktBarevVZasobach).
bool KonfliktBarevRadku(const TDrevina& row);
// The warning of OzviSeNaKonfliktBarev for the row.
void OzviSeNaKonfliktBarevRadku(const TDrevina& row);
// PridejZalesneni at the facade's position.
void PridejZalesneniNaPozici(TLHCPrezCele& f);

// ---- terrain group ----

// The terrain group of a terrain type (its digits as a number). An empty
// type empties the group; a type the edition's table does not name keeps
// `previous` in the edition with VerzeProSLPMalvin set and empties it otherwise.
std::string TerenniSkupinaZTypu(std::string_view terTyp, bool verzeProSLPMalvin, const std::string& previous);

// ---- management set by the rules ----

struct HospSoubDleRsl {
  bool hasLayer = false;
  std::int32_t stored = 0;    // the layer's HS before
  std::int32_t computed = 0;  // what the rules give
  bool enteredByHand = false;  // the stored HS is marked aqua
  // The rules' explanation when the tables found no management set (only
  // when asked to collect it instead of showing it).
  std::string explanation;
  // The species shares each special condition collected, in set order.
  std::vector<std::int32_t> shares;
};

// The management set the rules give the current layer: the tables'
// HSdleDULMar, overridden by the special conditions evaluated with each
// species row and damage row current in turn. Changes no stored value; the
// species and damage rows made current last stay current, or with
// keepCurrentRows the rows current before are current again. With
// collectExplanation the tables' explanation goes into the answer and the
// layer's ChybaHSDleRsl is kept; otherwise it is shown as the tables do.
HospSoubDleRsl VypocitejHospSoubDleRsl(TLHCPrezCele& f, TEtaz& layer, bool collectExplanation,
                                       bool keepCurrentRows = false);

}  // namespace lhp
