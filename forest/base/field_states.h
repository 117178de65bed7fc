#pragma once
// Colour marks of property values. Every forest element may keep, for each
// tracked property, a colour that says how its value came about and a
// marker number; the editor's grid paints cells in it, the 1998 Paradox
// tables store it as a code in a column "<field>_br".
//
// Colours are VCL colour values (TColor, 0x00BBGGRR or a system colour);
// the view turns them into screen colours. The codes:
//
//   code  colour     TColor       meaning
//    0    clInfoBk   0x80000018   taken from the source (new entries)
//    1    clWhite    0x00FFFFFF
//    2    clYellow   0x0000FFFF   recomputed after the user agreed
//    5    clAqua     0x00FFFF00   entered by hand, not recomputed
//   -1    cl3DLight  0x80000016   no mark
//
// Any other colour is stored as -1. Codes 3, 4 and others give the caller's default.

#include <cstdint>
#include <string>
#include <string_view>

#include "forest/base/forest_set.h"

namespace lhp {

using TColor = std::uint32_t;

inline constexpr TColor clInfoBk = 0x80000018u;
inline constexpr TColor clWhite = 0x00FFFFFFu;
inline constexpr TColor clYellow = 0x0000FFFFu;
inline constexpr TColor clAqua = 0x00FFFF00u;
inline constexpr TColor cl3DLight = 0x80000016u;
inline constexpr TColor clRed = 0x000000FFu;

std::int32_t KodZBarvy(TColor colour);
TColor BarvaZKodu(std::int32_t code, TColor defaultColour);
// One of the five colours; anything else is cl3DLight (what its code reads back as).
TColor NormalizedColour(TColor colour);

// Aqua: a value entered by hand. A colour outside the five shows "To je ale
// divná barva políčka." and answers false.
bool BarvaNaAN(TColor colour);
// Yellow, white or info: a value that may be recomputed. Same message for odd colours.
bool BarvaNaANProPrepocet(TColor colour);

// The state of one tracked property, named "VLAS " + property name.
class TVlastnosti : public TOwnerEntity {
  LHP_CLASS(TVlastnosti, TOwnerEntity)
 public:
  TColor Barva() const { return colour_; }
  void SetBarva(TColor c) { colour_ = c; }
  // Above 0: the grid adds a mark to the cell.
  std::int32_t Znacka() const { return marker_; }
  void SetZnacka(std::int32_t m) { marker_ = m; }
  std::int32_t barva_cis() const { return KodZBarvy(colour_); }

 private:
  TColor colour_ = clInfoBk;
  std::int32_t marker_ = 0;
};

class TVlastnostiMN : public TLesniMnozina {
  LHP_CLASS(TVlastnostiMN, TLesniMnozina)
 public:
  TVlastnostiMN() { InitForestSet<TVlastnosti>(*this, "VLAS"); }
};

// Per-property access on an element; the property name ignores case and the
// entry asked for becomes the current entry of the list. Without a list or
// an entry: cl3DLight, marker 0, and writes are dropped.
TColor BarvaProperty(const TObecnyLesniPrvek* e, std::string_view property);
std::int32_t ZnackaProperty(const TObecnyLesniPrvek* e, std::string_view property);
// Stores the colour, normalised to one of the five.
void NastavBarvuProperty(TObecnyLesniPrvek* e, std::string_view property, TColor colour);
void NastavZnackuProperty(TObecnyLesniPrvek* e, std::string_view property, std::int32_t marker);

}  // namespace lhp
