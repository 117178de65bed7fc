// The 1998 loader's row reading, property writes by name and walk state.
#include "sources/loader98_rows.h"

#include "base/string_helpers.h"
#include "engine/table.h"
#include "forest/code_list_container.h"
#include "forest/forest_set.h"
#include "framework/core/property_access.h"
#include "framework/tools/general_helpers.h"
#include "sources/ovr98.h"

namespace lhp::sources::loader98 {

std::int64_t Int(engine::Table& t, std::string_view column) { return t.asInteger(column); }

std::string Text(engine::Table& t, std::string_view column) { return t.asString(column); }

double Num6(engine::Table& t, std::string_view column) { return RoundTo6(t.asFloat(column)); }

std::optional<std::int64_t> IntOrBlank(engine::Table& t, std::string_view column) {
  if (t.isNull(column)) return std::nullopt;
  return t.asInteger(column);
}

RowValues& RowValues::integer(std::string property, std::int64_t v) {
  items_.push_back({std::move(property), Kind::Integer, v, 0, {}});
  return *this;
}

RowValues& RowValues::text(std::string property, std::string v) {
  items_.push_back({std::move(property), Kind::Text, 0, 0, std::move(v)});
  return *this;
}

RowValues& RowValues::number(std::string property, double v) {
  items_.push_back({std::move(property), Kind::Number, 0, v, {}});
  return *this;
}

RowValues& RowValues::boolean(std::string property, bool v) {
  items_.push_back({std::move(property), Kind::Boolean, v ? 1 : 0, 0, {}});
  return *this;
}

RowValues& RowValues::identity(engine::Table& t, std::string designation) {
  integer("RId", Int(t, "ID"));
  integer("Vazba", Int(t, "VAZBA"));
  return text("Puvodni_oznaceni", std::move(designation));
}

RowValues& RowValues::append(const RowValues& other) {
  items_.insert(items_.end(), other.items_.begin(), other.items_.end());
  return *this;
}

void RowValues::applyTo(TElement& e) const {
  for (const Item& it : items_) {
    switch (it.kind) {
      case Kind::Integer: e.WritePropertyAsInteger(it.property, static_cast<std::int32_t>(it.i)); break;
      case Kind::Text: e.WritePropertyAsText(it.property, it.s); break;
      case Kind::Number: WriteNumber(e, it.property, it.d); break;
      case Kind::Boolean: e.WritePropertyAsBoolean(it.property, it.i != 0); break;
    }
  }
}

void WriteNumber(TElement& e, std::string_view property, double v) {
  const PropInfo* p = e.classInfo().find(property);
  if (p && p->setFloat) p->setFloat(e, v);
}

std::string Oznaceni(const TElement& e) { return e.ReadPropertyAsText("CeleOznaceni"); }

std::string VazbaId(engine::Table& t) {
  // Damage rows have no identifier of their own.
  std::string id = t.hasField("ID") ? t.asString("ID") : std::string();
  return "vazba=" + t.asString("VAZBA") + "  id=" + id;
}

void Zahod(TLesniMnozina& set, TElement* e) {
  if (e && set.IndexOf(e) >= 0) set.FreeElement(e);
}

void PodrzJmeno(TElement& e, const std::string& name) {
  if (e.Name() != name) e.SetName(name);
}

Walk::Walk(TOvr98& f) : form(f), cadastre(f.TbKU6, f.TbObce6) {}

std::int32_t Walk::Urad(std::int32_t lesUrad, std::int32_t kuKod) {
  // A data set without the cadastral tables keeps its offices unreported.
  const bool tables = form.TbKU6.active() && form.TbObce6.active();
  return LES_URADDleKatastru(lesUrad, kuKod, tables ? &cadastre : nullptr);
}

}  // namespace lhp::sources::loader98
