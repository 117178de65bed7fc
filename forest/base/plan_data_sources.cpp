// The forestry-office mode and the in-memory cadastral tables.

#include "forest/base/plan_data_sources.h"

#include "base/codepage.h"
#include "base/number_format.h"
#include "base/string_helpers.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

// Turns the office mode text into an enum and keeps a cursor over two linked cadastral tables.
// Moving the area cursor also repositions the municipality cursor through KODOB, while moving the
// municipality cursor leaves the area alone. The field readers answer from wherever the cursors
// stand, so a move has to succeed before they give anything but an empty string. The base class
// builds exact lookups from nearest-key moves; the in-memory tables replace them with full scans.
CadastreCodeMode ParseCadastreCodeMode(std::string_view text, bool* recognised) {
  std::string t = UpperCaseCz(RemoveSpaces(text));
  bool known = true;
  CadastreCodeMode mode = CadastreCodeMode::DleDat;
  if (t == "KU6MIST") {
    mode = CadastreCodeMode::Ku6Mist;
  } else if (t == "KU9MIST") {
    mode = CadastreCodeMode::Ku9Mist;
  } else if (t != "DLEDAT") {
    known = false;
  }
  if (recognised) *recognised = known;
  return mode;
}

// ---- CadastralTables ---------------------------------------------------------------

bool CadastralTables::MoveAreaToKey(std::int32_t kodKu6) {
  // The nearest move may land on a larger code or the last row, so the key is read back. With
  // codes 10 and 20, asking for 15 lands on 20 and answers false, with the cursor moved.
  if (!MoveAreaToNearest(kodKu6)) return false;
  std::int32_t found = 0;
  return TryStrToInt(TrimBlanks(AreaField("KODKU6")), found) && found == kodKu6;
}

bool CadastralTables::MoveMunicipalityToKey(std::string_view kodOb) {
  const std::string want = TrimBlanks(kodOb);
  if (!MoveMunicipalityToNearest(want)) return false;
  return TrimBlanks(MunicipalityField("KODOB")) == want;
}

// ---- MemoryCadastralTables ---------------------------------------------------------

namespace {

// Walks the map instead of using find because field names match without regard to ASCII case. A
// missing field and an empty value look the same to the caller.
std::string fieldOf(const MemoryCadastralTables::Row& row, std::string_view field) {
  for (const auto& [name, value] : row) {
    if (SameTextAscii(name, field)) return value;
  }
  return {};
}

}  // namespace

MemoryCadastralTables::MemoryCadastralTables(std::vector<Row> areas, std::vector<Row> municipalities)
    : areas_(std::move(areas)), municipalities_(std::move(municipalities)) {}

bool MemoryCadastralTables::MoveAreaToNearest(std::int32_t kodKu6) {
  if (areas_.empty()) return false;
  // Preset to the last row, which stands if the loop finds no code large enough.
  area_ = static_cast<int>(areas_.size()) - 1;
  for (std::size_t i = 0; i < areas_.size(); ++i) {
    if (StrToIntLenient(fieldOf(areas_[i], "KODKU6")) >= kodKu6) {
      area_ = static_cast<int>(i);
      break;
    }
  }
  followArea();
  return true;
}

// Needs area_ set first, since it reads KODOB from the current area. Clearing municipality_
// beforehand keeps an unmatched area from showing the previous area's municipality.
void MemoryCadastralTables::followArea() {
  municipality_ = -1;
  std::string kodOb = AreaField("KODOB");
  for (std::size_t i = 0; i < municipalities_.size(); ++i) {
    if (fieldOf(municipalities_[i], "KODOB") == kodOb) {
      municipality_ = static_cast<int>(i);
      return;
    }
  }
}

std::string MemoryCadastralTables::AreaField(std::string_view field) const {
  return area_ < 0 ? std::string() : fieldOf(areas_[static_cast<std::size_t>(area_)], field);
}

std::string MemoryCadastralTables::MunicipalityField(std::string_view field) const {
  return municipality_ < 0 ? std::string() : fieldOf(municipalities_[static_cast<std::size_t>(municipality_)], field);
}

bool MemoryCadastralTables::MoveMunicipalityToNearest(std::string_view kodOb) {
  if (municipalities_.empty()) return false;
  municipality_ = static_cast<int>(municipalities_.size()) - 1;
  for (std::size_t i = 0; i < municipalities_.size(); ++i) {
    // Compares as text, not as numbers: "1000" sorts before "999".
    if (fieldOf(municipalities_[i], "KODOB") >= kodOb) {
      municipality_ = static_cast<int>(i);
      break;
    }
  }
  return true;
}

bool MemoryCadastralTables::MoveAreaToKey(std::int32_t kodKu6) {
  for (std::size_t i = 0; i < areas_.size(); ++i) {
    std::int32_t key = 0;
    // The parse must succeed as well, so an unreadable code cannot pass for key 0. On a miss both
    // cursors stay where they were, unlike in the base version.
    if (TryStrToInt(TrimBlanks(fieldOf(areas_[i], "KODKU6")), key) && key == kodKu6) {
      area_ = static_cast<int>(i);
      followArea();
      return true;
    }
  }
  return false;
}

bool MemoryCadastralTables::MoveMunicipalityToKey(std::string_view kodOb) {
  const std::string want = TrimBlanks(kodOb);
  for (std::size_t i = 0; i < municipalities_.size(); ++i) {
    if (TrimBlanks(fieldOf(municipalities_[i], "KODOB")) == want) {
      municipality_ = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

}  // namespace lhp
