// The words of the three-way print options.

#include "forest/base/print_options.h"

#include "base/codepage.h"

namespace lhp {

std::string AnoNeRozhodniNaText(TAnoNeRozhodniSeSam v) {
  switch (v) {
    case Ano: return "tisknout";
    case Ne: return "netisknout";
    case RozhodniSeSam: break;
  }
  // Also an ordinal outside the three, as a stored list may hold one.
  return "podle dat";
}

TAnoNeRozhodniSeSam AnoNeRozhodniZTextu(std::string_view text) {
  const std::string t = LowerCaseCz(text);
  if (t == "tisknout") return Ano;
  if (t == "netisknout") return Ne;
  return RozhodniSeSam;
}

}  // namespace lhp
