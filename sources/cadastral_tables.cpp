// The 1998 data form's cadastral-area and municipality tables behind the
// forest model's cadastral look-ups.

#include "sources/cadastral_tables.h"

#include <cstdlib>

#include "base/string_helpers.h"
#include "engine/table.h"

namespace lhp::sources {

namespace {

bool isIntegerField(engine::FieldType t) {
  return t == engine::FieldType::Short || t == engine::FieldType::Long || t == engine::FieldType::AutoInc;
}

// The current row's field as text; "" without a table, a row or the field.
std::string fieldText(engine::Table& t, std::string_view field) {
  if (!t.active() || !t.hasField(field) || t.isEmpty() || t.eof()) return {};
  return t.asString(field);
}

// Moves to the first row whose key is not less than the value, the last
// row when there is none; false for an empty or closed table.
bool moveToNearest(engine::Table& t, const engine::Value& key) {
  if (!t.active() || t.isEmpty()) return false;
  t.findNearest({key});
  if (t.eof()) t.last();
  return true;
}

}  // namespace

FormCadastralTables::FormCadastralTables(engine::Table& areas, engine::Table& municipalities)
    : areas_(areas), municipalities_(municipalities) {}

bool FormCadastralTables::MoveAreaToNearest(std::int32_t kodKu6) {
  return moveToNearest(areas_, engine::Value{static_cast<std::int64_t>(kodKu6)});
}

std::string FormCadastralTables::AreaField(std::string_view field) const { return fieldText(areas_, field); }

std::string FormCadastralTables::MunicipalityField(std::string_view field) const {
  return fieldText(municipalities_, field);
}

bool FormCadastralTables::MoveMunicipalityToNearest(std::string_view kodOb) {
  if (!municipalities_.active() || !municipalities_.hasField("KODOB")) return false;
  std::string text = TrimBlanks(kodOb);
  if (isIntegerField(municipalities_.fieldDef("KODOB").type)) {
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') return false;
    return moveToNearest(municipalities_, engine::Value{static_cast<std::int64_t>(v)});
  }
  return moveToNearest(municipalities_, engine::Value{text});
}

}  // namespace lhp::sources
