// The 1998 loader's row reading, property writes by name and walk state.
#include "sources/loader98_rows.h"

#include <array>
#include <cstdint>
#include <iterator>

#include "base/string_helpers.h"
#include "engine/table.h"
#include "forest/code_list_container.h"
#include "forest/code_list_tables.h"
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

namespace {

// The item lists of finished rows, kept with their room for the next rows:
// a compartment reads thousands of rows, each into a list of some thirty
// values.
template <class Items>
std::vector<Items>& spareItems() {
  thread_local std::vector<Items> spare;
  return spare;
}

}  // namespace

RowValues::RowValues() {
  auto& spare = spareItems<std::vector<Item>>();
  if (!spare.empty()) {
    items_ = std::move(spare.back());
    spare.pop_back();
  } else {
    items_.reserve(32);
  }
}

RowValues::~RowValues() {
  auto& spare = spareItems<std::vector<Item>>();
  if (items_.capacity() == 0 || spare.size() >= 16) return;
  items_.clear();
  spare.push_back(std::move(items_));
}

RowValues::RowValues(RowValues&& other) noexcept : items_(std::move(other.items_)) {}

RowValues::Item& RowValues::add(const char* literal, Kind kind) {
  Item& it = items_.emplace_back();
  it.literal = literal;
  it.kind = kind;
  return it;
}

RowValues::Item& RowValues::add(std::string named, Kind kind) {
  Item& it = items_.emplace_back();
  it.named = std::move(named);
  it.kind = kind;
  return it;
}

RowValues& RowValues::integer(const char* property, std::int64_t v) {
  add(property, Kind::Integer).i = v;
  return *this;
}

RowValues& RowValues::integer(std::string property, std::int64_t v) {
  add(std::move(property), Kind::Integer).i = v;
  return *this;
}

RowValues& RowValues::text(const char* property, std::string v) {
  add(property, Kind::Text).s = std::move(v);
  return *this;
}

RowValues& RowValues::text(std::string property, std::string v) {
  add(std::move(property), Kind::Text).s = std::move(v);
  return *this;
}

RowValues& RowValues::number(const char* property, double v) {
  add(property, Kind::Number).d = v;
  return *this;
}

RowValues& RowValues::number(std::string property, double v) {
  add(std::move(property), Kind::Number).d = v;
  return *this;
}

RowValues& RowValues::boolean(const char* property, bool v) {
  add(property, Kind::Boolean).i = v ? 1 : 0;
  return *this;
}

RowValues& RowValues::identity(engine::Table& t, std::string designation) {
  integer("RId", Int(t, "ID"));
  integer("Vazba", Int(t, "VAZBA"));
  return text("Puvodni_oznaceni", std::move(designation));
}

RowValues& RowValues::append(RowValues&& other) {
  items_.insert(items_.end(), std::make_move_iterator(other.items_.begin()), std::make_move_iterator(other.items_.end()));
  other.items_.clear();
  return *this;
}

namespace {

// The property of a class for a literal name, found once: a class's table
// of properties is fixed once the class is registered, and the loader
// writes the same few hundred names to the same few classes at every row.
const PropInfo* propertyOf(const ClassInfo& c, const char* literal) {
  struct Slot {
    const ClassInfo* cls = nullptr;
    const char* name = nullptr;
    const PropInfo* prop = nullptr;
  };
  constexpr std::size_t kSlots = 4096;
  thread_local std::array<Slot, kSlots> slots{};
  const auto a = reinterpret_cast<std::uintptr_t>(&c), b = reinterpret_cast<std::uintptr_t>(literal);
  Slot& s = slots[((a >> 4) * 0x9E3779B1u ^ b) % kSlots];
  if (s.cls != &c || s.name != literal) s = Slot{&c, literal, c.find(literal)};
  return s.prop;
}

}  // namespace

// The plan-tree elements take their properties as every element does (none
// redefines the writes by name), so each value goes straight to the
// property found in the class's table, an integer without its text.
void RowValues::applyTo(TElement& e) const {
  const ClassInfo& c = e.classInfo();
  for (const Item& it : items_) {
    const PropInfo* p = it.literal ? propertyOf(c, it.literal) : c.find(it.named);
    switch (it.kind) {
      case Kind::Integer: WritePropFromInteger(&e, p, static_cast<std::int32_t>(it.i)); break;
      case Kind::Text: WritePropFromText(&e, p, it.s); break;
      case Kind::Number:
        if (p && p->setFloat) p->setFloat(e, it.d);
        break;
      case Kind::Boolean: WritePropFromText(&e, p, BoolToStrTF(it.i != 0)); break;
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

bool Walk::Jehlicnan(const std::string& drZkr) {
  for (const auto& [zkratka, jehlicnan] : jehlicnany_)
    if (zkratka == drZkr) return jehlicnan;
  const bool jehlicnan = JeJehlicnan(drZkr);
  jehlicnany_.emplace_back(drZkr, jehlicnan);
  return jehlicnan;
}

}  // namespace lhp::sources::loader98
