// Query-column descriptions and their set.
#include "forest/base/query_columns.h"

#include <array>
#include <string_view>

#include "framework/core/class_builder.h"
#include "framework/core/class_registry.h"

namespace lhp {

namespace {
// Turns the export flag and type-kind name of a query column into stored values, publishes both
// classes' properties by name, and registers the classes. The name table is the link between
// number and text: a name's position is the stored kind, so "Float" stands for 4, and inserting a
// name anywhere but at the end would shift the meaning of kinds already held.
constexpr std::array<std::string_view, 18> kTypeKindNames = {
    "Unknown", "Integer", "Char",  "Enumeration", "Float",   "String", "Set",       "Class", "Method",
    "WChar",   "LString", "WString", "Variant",   "Array",   "Record", "Interface", "Int64", "DynArray"};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}
}  // namespace

void TKolonkaDotazu::SetExportovat(std::string v) {
  const std::string_view t = trimmed(v);
  // The empty test comes first because front() on an empty view is undefined. " ano" gives "ANO";
  // "" and "yes" give "NE".
  exportovat_ = !t.empty() && (t.front() == 'A' || t.front() == 'a') ? "ANO" : "NE";
}

std::string TKolonkaDotazu::TypeKind_nazev() const {
  // Both bounds are checked before the cast, so a kind outside the table yields an empty name
  // instead of a read past its end.
  return typeKind_ >= 0 && typeKind_ < static_cast<int>(kTypeKindNames.size())
             ? std::string(kTypeKindNames[static_cast<std::size_t>(typeKind_)])
             : std::string();
}

void TKolonkaDotazu::SetTypeKind_nazev(std::string v) {
  for (std::size_t i = 0; i < kTypeKindNames.size(); ++i) {
    if (kTypeKindNames[i] == v) typeKind_ = static_cast<std::int32_t>(i);
  }
}

LHP_DEFINE_CLASS(TKolonkaDotazu, [](ClassBuilder<TKolonkaDotazu>& b) {
  using C = TKolonkaDotazu;
  b.prop("Kolonka", &C::Kolonka, &C::SetKolonka);
  b.prop("Objekt", &C::Objekt, &C::SetObjekt);
  b.prop("Podminka", &C::Podminka, &C::SetPodminka);
  b.prop("Exportovat", &C::Exportovat, &C::SetExportovat);
  b.prop("TypeKind_nazev", &C::TypeKind_nazev, &C::SetTypeKind_nazev);
  b.prop("DelkaFtString", &C::DelkaFtString, &C::SetDelkaFtString);
})

LHP_DEFINE_CLASS(TKolonkaDotazuMN, [](ClassBuilder<TKolonkaDotazuMN>& b) {
  using C = TKolonkaDotazuMN;
  b.prop("Nazev", &C::Nazev, &C::SetNazev);
  b.prop("OdkudPochazi", &C::OdkudPochazi, &C::SetOdkudPochazi);
})

void RegisterQueryColumnClasses() {
  RegisterElementClass(TKolonkaDotazu::staticClass());
  RegisterElementClass(TKolonkaDotazuMN::staticClass());
}

}  // namespace lhp
