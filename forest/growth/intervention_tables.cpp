// Regeneration-felling and thinning-intensity tables and their lookups.

#include "forest/growth/intervention_tables.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "forest/growth/species_tables.h"

namespace lhp {
namespace {

// Percent by row (age class against the rotation, 0..7) and column
// (regeneration period 10..60 years as 1..6).
constexpr std::array<std::array<std::uint8_t, 6>, 8> kObnovniTezba{{
    {0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 2, 8},
    {0, 0, 4, 12, 18, 18},
    {12, 25, 30, 29, 25, 22},
    {86, 67, 50, 40, 33, 29},
    {100, 100, 88, 67, 50, 40},
    {100, 100, 100, 100, 88, 67},
    {100, 100, 100, 100, 100, 100},
}};

// Percent by group 1..5, stocking 7..10 tenths and decade 1..9 (20..100 years).
using ProbirkaRadek = std::array<std::int8_t, 9>;
constexpr std::array<std::array<ProbirkaRadek, 4>, 5> kProbirka{{
    {{
        {0, 1, 2, 2, 2, 2, 2, 2, 2},
        {0, 2, 3, 3, 2, 2, 2, 2, 2},
        {0, 7, 4, 3, 3, 3, 3, 2, 2},
        {0, 14, 12, 11, 9, 8, 7, 6, 6},
    }},
    {{
        {10, 4, 4, 4, 3, 2, 2, 2, 2},
        {29, 4, 4, 4, 4, 3, 3, 3, 2},
        {38, 16, 7, 5, 4, 4, 3, 3, 3},
        {47, 24, 17, 12, 10, 8, 7, 6, 6},
    }},
    {{
        {4, 4, 5, 5, 4, 3, 3, 3, 2},
        {6, 4, 6, 6, 5, 4, 3, 3, 3},
        {14, 7, 7, 6, 6, 5, 4, 3, 3},
        {19, 15, 14, 12, 11, 10, 9, 8, 8},
    }},
    {{
        {0, 2, 1, 2, 2, 2, 1, 1, 1},
        {0, 10, 4, 2, 2, 2, 2, 1, 1},
        {0, 16, 13, 10, 6, 4, 2, 1, 1},
        {0, 21, 21, 18, 16, 13, 11, 10, 9},
    }},
    {{
        {0, 3, 3, 3, 3, 2, 2, 2, 2},
        {0, 8, 3, 4, 3, 3, 2, 2, 2},
        {0, 17, 9, 3, 3, 3, 2, 2, 2},
        {0, 26, 17, 12, 10, 8, 7, 6, 6},
    }},
}};

// Positions of the species table whose percentage changes for a small share;
// every other position (and 83, not in the table) keeps it.
struct PositionRange {
  int from, to;
  UpravaProbirkyKind kind;
};
constexpr PositionRange kUpravy[] = {
    // SM .. JDX, DG, BO, BOC; VJ .. BOX; BL, MD, MDX; JX; OR, ORC
    {1, 16, UpravaProbirkyKind::kTretina},
    {18, 21, UpravaProbirkyKind::kTretina},
    {23, 25, UpravaProbirkyKind::kTretina},
    {28, 28, UpravaProbirkyKind::kTretina},
    {56, 57, UpravaProbirkyKind::kTretina},
    // DB .. JLV; LTX, LP, LPV, LPS, OL, OLS, OLZ; TP, TPC
    {29, 49, UpravaProbirkyKind::kPolovina},
    {63, 69, UpravaProbirkyKind::kPolovina},
    {71, 72, UpravaProbirkyKind::kPolovina},
    // AK, BR .. MK; TR, STR, HR, JB; OS; JIV, VR
    {50, 55, UpravaProbirkyKind::kDvojnasobek},
    {59, 62, UpravaProbirkyKind::kDvojnasobek},
    {70, 70, UpravaProbirkyKind::kDvojnasobek},
    {75, 76, UpravaProbirkyKind::kDvojnasobek},
};

// n / 10 rounded to the nearest integer, halves to the even neighbour.
long long DeleniDesetiZaokrouhlene(long long n) {
  long long q = n / 10;
  long long r = n % 10;  // same sign as n
  if (r > 5 || (r == 5 && q % 2 != 0)) return q + 1;
  if (r < -5 || (r == -5 && q % 2 != 0)) return q - 1;
  return q;
}

bool JeBohatsiLesniTyp(char c) {
  constexpr std::string_view kBohatsi = "BDGHLOPQRSTV";
  return kBohatsi.find(c) != std::string_view::npos;
}

}  // namespace

int ProcentoObnovniTezby(int vek, int obmyti, int obnDoba) {
  long long c = DeleniDesetiZaokrouhlene(obnDoba);
  if (c < 1 || c > 6) return 0;
  long long r = (static_cast<long long>(vek) - obmyti + 49) / 10;
  r = std::clamp(r, 0LL, 7LL);
  return kObnovniTezba[static_cast<std::size_t>(r)][static_cast<std::size_t>(c - 1)];
}

int HodnotaProbirkoveTabulky(int skupina, int zakmeneni, int decenium) {
  if (zakmeneni < 7) return 0;
  if (decenium > 9) decenium = 9;
  // The table ends there; the callers never ask beyond it.
  if (skupina < 1 || skupina > 5 || zakmeneni > 10 || decenium < 1) return 0;
  return kProbirka[static_cast<std::size_t>(skupina - 1)][static_cast<std::size_t>(zakmeneni - 7)]
                  [static_cast<std::size_t>(decenium - 1)];
}

int SkupinaProbirky(int rustovaSkupinaProProbirky, int bonA, std::string_view lesniTyp) {
  switch (rustovaSkupinaProProbirky) {
    case 0:   // SM
    case 3:   // JD
    case 12:  // DG
      if (bonA != 0) return bonA < 24 ? 1 : 2;
      return lesniTyp.size() >= 2 && JeBohatsiLesniTyp(lesniTyp[1]) ? 2 : 1;
    case 1:  // BO
    case 2:  // MD
      return 3;
    case 5:   // BK
    case 6:   // JS
    case 7:   // BR
    case 8:   // OL
    case 9:   // TP
    case 10:  // HB
      return 4;
    case 4:   // DB
    case 11:  // AK
      return 5;
    default:
      return 0;
  }
}

UpravaProbirkyKind UpravaProbirkyDreviny(int indexDreviny) {
  for (const PositionRange& p : kUpravy) {
    if (indexDreviny >= p.from && indexDreviny <= p.to) return p.kind;
  }
  return UpravaProbirkyKind::kBezZmeny;
}

int ProcentoProbirkyDreviny(int rustovaSkupinaProProbirky, int indexDreviny, int zakm, int vek,
                            std::string_view lesniTyp, int bonA, int zast) {
  int skupina = SkupinaProbirky(rustovaSkupinaProProbirky, bonA, lesniTyp);
  int procento = 99;
  if (skupina != 0) {
    int z = std::min(zakm, 10);
    int i = std::clamp(vek / 10 - 1, 1, 9);
    int w = vek % 10;  // the remainder keeps the sign of the age, as the division does
    int dalsi = i + 1 == 10 ? 9 : i + 1;
    long long n = static_cast<long long>(HodnotaProbirkoveTabulky(skupina, z, i)) * (10 - w) +
                  static_cast<long long>(HodnotaProbirkoveTabulky(skupina, z, dalsi)) * w;
    procento = static_cast<int>(DeleniDesetiZaokrouhlene(n));
  }
  if (procento > 0 && zast < 25) {
    switch (UpravaProbirkyDreviny(indexDreviny)) {
      case UpravaProbirkyKind::kTretina:
        procento /= 3;
        break;
      case UpravaProbirkyKind::kPolovina:
        procento /= 2;
        break;
      case UpravaProbirkyKind::kDvojnasobek:
        procento *= 2;
        break;
      case UpravaProbirkyKind::kBezZmeny:
        break;
    }
  }
  return std::min(procento, 100);
}

int ProcentoProbirkyDreviny(std::string_view zkratkaDreviny, int zakm, int vek, std::string_view lesniTyp, int bonA,
                            int zast) {
  return ProcentoProbirkyDreviny(RustovaSkupinaProProbirky(zkratkaDreviny), IndexDreviny(zkratkaDreviny), zakm, vek,
                                 lesniTyp, bonA, zast);
}

}  // namespace lhp
