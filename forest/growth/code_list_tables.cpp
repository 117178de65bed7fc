// Bark factors, relative site classes, the growth and yield table and the stand-category lists.

#include "forest/growth/code_list_tables.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include "base/string_helpers.h"
#include "engine/table.h"
#include "forest/growth/species_tables.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

constexpr long double kBarkConifer = 0.90909L;
constexpr long double kBarkBroadleaf = 0.86956L;

// Relative site classes (1 best .. 9 worst); columns: heights 10–11, 12–13,
// ..., 40–41 m.
// clang-format off
constexpr std::uint8_t kRelativeSiteClass[42][16] = {
    {9, 9, 8, 7, 6, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1},  // 1
    {9, 9, 8, 7, 6, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1},  // 2
    {9, 9, 9, 7, 7, 6, 5, 4, 3, 3, 2, 1, 1, 1, 1, 1},  // 3
    {9, 9, 9, 8, 7, 6, 5, 5, 4, 3, 2, 1, 1, 1, 1, 1},  // 4
    {9, 9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1},  // 5
    {9, 9, 9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1},  // 6
    {9, 9, 9, 9, 9, 9, 8, 7, 5, 4, 3, 2, 1, 1, 1, 1},  // 7
    {9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 8
    {9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 9
    {9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 10
    {9, 9, 8, 7, 7, 6, 5, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 11
    {9, 9, 9, 8, 7, 6, 5, 4, 3, 1, 1, 1, 1, 1, 1, 1},  // 12
    {9, 9, 9, 9, 8, 7, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1},  // 13
    {9, 9, 9, 9, 8, 7, 6, 5, 4, 2, 1, 1, 1, 1, 1, 1},  // 14
    {9, 9, 9, 9, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 15
    {9, 9, 9, 9, 8, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1},  // 16
    {9, 9, 8, 7, 6, 6, 5, 4, 2, 1, 1, 1, 1, 1, 1, 1},  // 17
    {9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 18
    {9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1},  // 19
    {9, 9, 9, 9, 9, 9, 9, 9, 5, 5, 5, 5, 5, 5, 4, 3},  // 20
    {9, 9, 9, 8, 7, 6, 5, 4, 3, 1, 1, 1, 1, 1, 1, 1},  // 21
    {9, 9, 9, 8, 7, 6, 5, 4, 3, 1, 1, 1, 1, 1, 1, 1},  // 22
    {9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1},  // 23
    {9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1},  // 24
    {9, 9, 9, 8, 7, 6, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1},  // 25
    {9, 9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1},  // 26
    {9, 9, 9, 9, 9, 7, 6, 6, 5, 3, 2, 1, 1, 1, 1, 1},  // 27
    {9, 8, 7, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 28
    {9, 8, 7, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 29
    {9, 8, 7, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 30
    {9, 9, 8, 7, 6, 5, 5, 4, 2, 1, 1, 1, 1, 1, 1, 1},  // 31
    {9, 9, 8, 7, 7, 6, 5, 4, 2, 1, 1, 1, 1, 1, 1, 1},  // 32
    {9, 9, 9, 8, 7, 6, 5, 4, 3, 1, 1, 1, 1, 1, 1, 1},  // 33
    {9, 9, 9, 9, 8, 7, 6, 5, 3, 2, 1, 1, 1, 1, 1, 1},  // 34
    {3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1},  // 35
    {5, 5, 5, 5, 5, 5, 4, 3, 2, 2, 1, 1, 1, 1, 1, 1},  // 36
    {3, 3, 3, 3, 3, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 37
    {9, 9, 9, 8, 7, 7, 6, 5, 1, 1, 1, 1, 1, 1, 1, 1},  // 38
    {9, 8, 8, 7, 6, 6, 5, 4, 1, 1, 1, 1, 1, 1, 1, 1},  // 39
    {9, 9, 9, 9, 9, 9, 9, 9, 8, 7, 6, 1, 1, 1, 1, 1},  // 40
    {9, 9, 8, 7, 6, 4, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 41
    {9, 9, 8, 6, 5, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 42
};
// clang-format on

// The row of an age over the bounds 20, 40, 60, 80, 100, 120 (inclusive):
// first + 0 .. first + 6.
int rowBySevenAges(int first, std::int32_t age) {
  int k = 0;
  for (std::int32_t bound : {20, 40, 60, 80, 100, 120}) {
    if (age <= bound) break;
    ++k;
  }
  return first + k;
}

std::int32_t roundHalfEven(long double v) { return static_cast<std::int32_t>(std::nearbyintl(v)); }

std::int64_t integerAt(engine::Table& t, std::string_view field) {
  return t.fieldIndex(field) < 0 ? 0 : t.asInteger(field);
}

// An empty text is a blank field: Paradox keeps no empty texts.
engine::Value text(std::string_view s) { return s.empty() ? engine::Value{} : engine::Value{std::string(s)}; }

// Limits the table to the rows of (odd, dil, por) with any ID; true when it holds some.
bool limitTo(engine::Table& t, std::string_view odd, std::string_view dil, std::string_view por) {
  t.setRange({text(odd), text(dil), text(por), text("-1")}, {text(odd), text(dil), text(por), text("99999")});
  t.first();
  return !t.eof();
}

std::string collect(engine::Table& t, std::string_view column) {
  std::string out;
  bool first = true;
  for (t.first(); !t.eof(); t.next()) {
    if (!first) out += "/";
    out += t.fieldIndex(column) < 0 ? std::string() : t.asString(column);
    first = false;
  }
  return out;
}

// Steps through stand, sub-compartment, compartment and whole unit;
// nothing when no level holds rows.
std::optional<std::string> categoryRows(engine::Table& t, std::string_view odd, std::string_view dil,
                                        std::string_view por, std::string_view column) {
  if (!t.active()) t.open();
  struct ClearRange {
    engine::Table& t;
    ~ClearRange() {
      try {
        t.cancelRange();
      } catch (...) {  // a table that cannot move keeps its range
      }
    }
  } clear{t};
  // Most stands have rows of their own: their range comes first, and the
  // ranges of a walk over the stands then follow each other in the table.
  if (limitTo(t, odd, dil, por)) return collect(t, column);
  // Every row of the compartment: labels are compared byte by byte, so no
  // pair of letters bounds them all (the 1998 plans label sub-compartments
  // in small letters, after "Z").
  t.setRange({text(odd)}, {text(odd)});
  t.first();
  if (!t.eof()) {
    if (limitTo(t, odd, dil, "")) return collect(t, column);
    if (limitTo(t, odd, "", "")) return collect(t, column);
  }
  if (limitTo(t, "0", "", "")) return collect(t, column);
  return std::nullopt;
}

std::string withoutBlanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

}  // namespace

bool JeJehlicnan(std::string_view abbreviation) { return JeJehlicnatyModel(RustovaSkupinaDreviny(abbreviation)); }

std::int32_t KoeficientKury(double volume, std::string_view abbreviation) {
  return roundHalfEven(volume * (JeJehlicnan(abbreviation) ? kBarkConifer : kBarkBroadleaf));
}

std::int32_t KoeficientKuryZpet(double volume, std::string_view abbreviation) {
  return KoeficientKuryZpetJehlicnan(volume, JeJehlicnan(abbreviation));
}

std::int32_t KoeficientKuryZpetJehlicnan(double volume, bool conifer) {
  return roundHalfEven(volume / (conifer ? kBarkConifer : kBarkBroadleaf));
}

int RadekRelativniBonity(std::string_view abbreviation, std::int32_t age) {
  int model = RustovaSkupinaDreviny(abbreviation);
  if (model >= kModelShrubs) return 0;
  if (TrimBlanks(abbreviation) == "OS") model = 7;
  switch (model) {
    case 0: return rowBySevenAges(1, age);   // SM
    case 1: return rowBySevenAges(8, age);   // BO
    case 3: return age <= 50 ? 15 : 16;      // JD
    case 2: return age <= 50 ? 17 : (age <= 90 ? 18 : 19);  // MD
    case 12: return 20;                      // DG
    // Beech starts one row after Douglas-fir and oak seven rows later, so
    // row 21 serves no species and row 35 serves both ash and oak over 120
    // years. It looks like a slip, but the stored plans' site classes were
    // computed with exactly these rows.
    case 5: return rowBySevenAges(22, age);  // BK
    case 4: return rowBySevenAges(29, age);  // DB
    case 6: return 35;                       // JS
    case 8: return 36;                       // OL
    case 7: return 37;                       // BR, OS
    case 11: return age <= 50 ? 38 : 39;     // AK
    case 9: return 40;                       // TP
    case 10: return age <= 50 ? 41 : 42;     // HB
    default: return 0;
  }
}

std::int32_t RelativniBonitaZTabulky(std::string_view abbreviation, std::int32_t age, std::int32_t height) {
  const int row = RadekRelativniBonity(abbreviation, age);
  const std::int32_t column = (height - 8) / 2;
  if (row < 1 || row > 42 || column < 1 || column > 16) return 0;
  return kRelativeSiteClass[row - 1][column - 1];
}

RustovaTabulkaHodnoty HledejVRustoveTabulce(engine::Table* rustTab, std::string_view abbreviation,
                                            std::int32_t age, std::int32_t siteClass, std::int32_t rotation) {
  RustovaTabulkaHodnoty out;
  if (!rustTab) return out;
  engine::Table& t = *rustTab;
  if (!t.active()) t.open();
  const std::string species = TrimBlanks(DrevinaRustoveTabulky(abbreviation));
  std::int32_t a = std::min<std::int32_t>(age / 10 * 10, 120);
  const std::int32_t c = std::min<std::int32_t>(rotation / 5 * 5, 130);
  auto key = [&](std::int32_t third, std::int32_t fourth) {
    return std::vector<engine::Value>{text(species), engine::Value{std::int64_t{siteClass}},
                                      engine::Value{std::int64_t{third}}, engine::Value{std::int64_t{fourth}}};
  };
  if (t.findKey(key(a, a + 5))) out.beznyPrirust = static_cast<std::int32_t>(integerAt(t, "BEZNPRIR"));
  if (a < 40) a = 40;
  if (c > 0 && t.findKey(key(a, c))) {
    out.zHrH = roundHalfEven(static_cast<long double>(integerAt(t, "Z_HR_H")) / c);
    out.celkProd = roundHalfEven(static_cast<long double>(integerAt(t, "CELKPROD")) / c);
  }
  return out;
}

std::string KategoriePorostu(std::string_view odd, std::string_view dil, std::string_view por,
                             engine::Table* kategPor) {
  if (!kategPor) return "10";
  std::optional<std::string> rows = categoryRows(*kategPor, odd, dil, por, "Kategorie");
  if (!rows) return "10";
  return RemoveDuplicateItems("/", *rows);
}

std::string OrgUroven2Porostu(std::string_view odd, std::string_view dil, std::string_view por,
                              engine::Table* kategPor) {
  if (!kategPor) return "";
  std::optional<std::string> rows = categoryRows(*kategPor, odd, dil, por, "Org_Uroven2");
  if (!rows) return "";
  if (withoutBlanks(*rows) == "0") return "";
  return RemoveDuplicateItems("/", *rows);
}

}  // namespace lhp
