// The 1998 loader's row reading, property writes by name and walk state.
#include "sources/loader98_rows.h"

#include <array>
#include <cstdint>
#include <exception>
#include <iterator>
#include <optional>
#include <variant>

#include "base/string_helpers.h"
#include "engine/table.h"
#include "engine/value.h"
#include "engine/value_util.h"
#include "forest/management/code_list_container.h"
#include "forest/growth/code_list_tables.h"
#include "forest/base/forest_set.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"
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

Sloupec::Sloupec(engine::Table& t, const char* column) : name(column), no(t.active() ? t.fieldIndex(column) : -1) {
  if (no >= 0) type = t.fields()[static_cast<std::size_t>(no)].type;
}

Sloupec::Sloupec(SloupceTabulky& set, engine::Table& t, const char* column) : Sloupec(t, column) {
  set.sloupce_.push_back(this);
}

bool SloupceTabulky::platiPro(const engine::Table& t) const {
  for (const Sloupec* c : sloupce_)
    if (!c->platiPro(t)) return false;
  return true;
}

bool Sloupec::platiPro(const engine::Table& t) const {
  if (no < 0) return !t.active() || t.fieldIndex(name) < 0;
  if (!t.active() || no >= t.fieldCount()) return false;
  const engine::FieldDef& f = t.fields()[static_cast<std::size_t>(no)];
  return f.type == type && engine::equalsIgnoreCase(f.name, name);
}

// Each reader answers what the reader by name answers: the common values
// here, the rest (conversions, errors) by the name.
std::int64_t Int(engine::Table& t, const Sloupec& c) {
  if (c.no < 0) return t.asInteger(c.name);
  if (const std::optional<std::int64_t> plain = engine::plainInteger(t.value(c.no))) return *plain;
  return t.asInteger(c.name);
}

std::string Text(engine::Table& t, const Sloupec& c) {
  if (c.no < 0) return t.asString(c.name);
  engine::Value v = t.value(c.no);
  if (auto* s = std::get_if<std::string>(&v)) return std::move(*s);
  return engine::valueToText(v, c.type);
}

double Num(engine::Table& t, const Sloupec& c) {
  if (c.no < 0) return t.asFloat(c.name);
  const engine::Value v = t.value(c.no);
  if (engine::isNull(v)) return 0.0;
  if (const auto* d = std::get_if<double>(&v)) return *d;
  return t.asFloat(c.name);
}

double Num6(engine::Table& t, const Sloupec& c) { return RoundTo6(Num(t, c)); }

std::optional<std::int64_t> IntOrBlank(engine::Table& t, const Sloupec& c) {
  if (c.no < 0) return IntOrBlank(t, std::string_view(c.name));
  if (engine::isNull(t.value(c.no))) return std::nullopt;
  return Int(t, c);
}

Radek::Radek(engine::Table& t) : t_(t) {
  // A row's values are read whole into the room of an earlier row's.
  takeSpareRoom(values_);
  try {
    t.record(values_);
  } catch (const std::exception&) {
    // A column that cannot be read then fails where it is read, as it
    // would column by column; the others are read by name.
    values_.clear();
  }
}

Radek::~Radek() { keepSpareRoom(values_, 8); }

// What Int, Text and Num do not answer at once: the table by name, or the
// value converted as its kind is.
std::int64_t Radek::IntJinak(const Sloupec& c) const { return t_.asInteger(c.name); }

std::string Radek::TextJinak(const Sloupec& c) const {
  const engine::Value* v = at(c);
  return v ? engine::valueToText(*v, c.type) : t_.asString(c.name);
}

double Radek::NumJinak(const Sloupec& c) const { return t_.asFloat(c.name); }

double Radek::Num6(const Sloupec& c) const { return RoundTo6(Num(c)); }

std::optional<std::int64_t> Radek::IntOrBlank(const Sloupec& c) const {
  const engine::Value* v = at(c);
  if (!v) return loader98::IntOrBlank(t_, std::string_view(c.name));
  if (engine::isNull(*v)) return std::nullopt;
  return Int(c);
}

RowValues::RowValues() {
  if (!takeSpareRoom(items_)) items_.reserve(32);
}

// Kept with the items made: the next list writes over them.
RowValues::~RowValues() { keepSpareRoom(items_, 16); }

RowValues::RowValues(RowValues&& other) noexcept
    : items_(std::move(other.items_)), used_(std::exchange(other.used_, 0)), names_(std::move(other.names_)) {}

RowValues::Item& RowValues::add(std::string named, Kind kind) {
  Item& it = next(kind);
  it.literal = nullptr;
  it.named = static_cast<std::uint32_t>(names_.size());
  names_.push_back(std::move(named));
  return it;
}

RowValues& RowValues::integer(std::string property, std::int64_t v) {
  add(std::move(property), Kind::Integer).i = v;
  return *this;
}

RowValues& RowValues::text(std::string property, std::string v) {
  add(std::move(property), Kind::Text).s = std::move(v);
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

RowValues& RowValues::identity(const Radek& r, const Sloupec& id, const Sloupec& vazba, std::string designation) {
  integer("RId", r.Int(id));
  integer("Vazba", r.Int(vazba));
  return text("Puvodni_oznaceni", std::move(designation));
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

namespace {

// What the text writes show when a setter fails.
void fillError(const PropInfo& p, const std::string& text) {
  ShowMessage("Error filling property " + p.name + " by string " + text);
}

// The writes of WritePropFromInteger and WritePropFromText, made straight
// through the property's accessor for the kinds the loader writes (an
// integer to an integer, a text to a text, a truth value to an
// enumeration), and through them for every other kind.
void writeInteger(TElement& e, const PropInfo* p, std::int32_t v) {
  if (!p || p->kind != TypeKind::Integer || !p->setOrd) {
    WritePropFromInteger(&e, p, v);
    return;
  }
  try {
    p->setOrd(e, v);
  } catch (...) {
    fillError(*p, std::to_string(v));
  }
}

void writeText(TElement& e, const PropInfo* p, const std::string& v) {
  if (!p || (p->kind != TypeKind::String && p->kind != TypeKind::LString) || !p->setStr) {
    WritePropFromText(&e, p, v);
    return;
  }
  try {
    p->setStr(e, v);
  } catch (...) {
    fillError(*p, v);
  }
}

// A truth value goes in as its text ("TRUE", "FALSE"), which an
// enumeration takes by the value of that name: found once for each
// enumeration type.
void writeBoolean(TElement& e, const PropInfo* p, bool v) {
  if (!p || p->kind != TypeKind::Enumeration || !p->setOrd || !p->enumType) {
    WritePropFromText(&e, p, BoolToStrTF(v));
    return;
  }
  struct Found {
    const EnumType* type = nullptr;
    int ordinal[2] = {-1, -1};
  };
  thread_local std::array<Found, 8> found{};
  Found* f = nullptr;
  for (Found& slot : found) {
    if (slot.type == p->enumType || !slot.type) {
      f = &slot;
      break;
    }
  }
  if (!f) {
    WritePropFromText(&e, p, BoolToStrTF(v));
    return;
  }
  if (!f->type) *f = Found{p->enumType, {p->enumType->indexOf(BoolToStrTF(false)), p->enumType->indexOf(BoolToStrTF(true))}};
  const int ordinal = f->ordinal[v ? 1 : 0];
  if (ordinal < 0) {
    WritePropFromText(&e, p, BoolToStrTF(v));
    return;
  }
  try {
    p->setOrd(e, ordinal);
  } catch (...) {
    fillError(*p, BoolToStrTF(v));
  }
}

}  // namespace

// The plan-tree elements take their properties as every element does (none
// redefines the writes by name), so each value goes straight to the
// property found in the class's table, an integer without its text.
void RowValues::applyTo(TElement& e) const {
  const ClassInfo& c = e.classInfo();
  for (std::size_t i = 0; i < used_; ++i) {
    const Item& it = items_[i];
    const PropInfo* p = it.literal ? propertyOf(c, it.literal) : c.find(names_[it.named]);
    switch (it.kind) {
      case Kind::Integer: writeInteger(e, p, static_cast<std::int32_t>(it.i)); break;
      case Kind::Text: writeText(e, p, it.s); break;
      case Kind::Number:
        if (p && p->setFloat) p->setFloat(e, it.d);
        break;
      case Kind::Boolean: writeBoolean(e, p, it.i != 0); break;
    }
  }
}

PropertyWrites::PropertyWrites(TElement& e) : e_(e), c_(e.classInfo()) {}

PropertyWrites& PropertyWrites::integer(const char* property, std::int64_t v) {
  writeInteger(e_, propertyOf(c_, property), static_cast<std::int32_t>(v));
  return *this;
}

PropertyWrites& PropertyWrites::text(const char* property, const std::string& v) {
  writeText(e_, propertyOf(c_, property), v);
  return *this;
}

PropertyWrites& PropertyWrites::number(const char* property, double v) {
  const PropInfo* p = propertyOf(c_, property);
  if (p && p->setFloat) p->setFloat(e_, v);
  return *this;
}

PropertyWrites& PropertyWrites::boolean(const char* property, bool v) {
  writeBoolean(e_, propertyOf(c_, property), v);
  return *this;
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

// ---- the column-to-property map ----

const Prenos kPrenosy[] = {
    // a layer: its columns under their own names, then the stock's method and year
    {Cast::Etaz, "HS", "HS", Prevod::Int},
    {Cast::Etaz, "OBMYTI", "OBMYTI", Prevod::Int},
    {Cast::Etaz, "OBN_DOBA", "OBN_DOBA", Prevod::Int},
    {Cast::Etaz, "POC_OBNOVY", "POC_OBNOVY", Prevod::Int},
    {Cast::Etaz, "VEK", "VEK", Prevod::Int},
    {Cast::Etaz, "ZAKM", "ZAKM", Prevod::Int},
    {Cast::Etaz, "ETAZ_PP", "ETAZ_PP", Prevod::Num6},
    {Cast::Etaz, "ETAZ_PS", "ETAZ_PS", Prevod::Num6},
    {Cast::Etaz, "Metoda_zjisteni_zasoby", "M_Z_ZASOBY", Prevod::Int},
    {Cast::Etaz, "Rok_zjisteni_zasoby", "Rok_zjisteni_zasoby", Prevod::Rok},
    {Cast::Etaz, "MZD", "MZDs", Prevod::Text},
    {Cast::Etaz, "HOSP_TV", "HOSP_TV", Prevod::Text},
    {Cast::Etaz, "TO_ZPUSOB", "TO_ZPUSOB", Prevod::Text},
    {Cast::Etaz, "EKOL_HOD", "EKOL_HOD", Prevod::Text},
    // the layer's interventions: area, urgency and count (or reason) of the first row of each view
    {Cast::EtazProrezavka, "N_Plocha", "PRO_P", Prevod::Num6},
    {Cast::EtazProrezavka, "N_Nalehavost", "PRO_NAL", Prevod::Text},
    {Cast::EtazProrezavka, "Pocet_Zasahu", "PRO_POC", Prevod::Int},
    {Cast::EtazVychovna, "N_Plocha", "TV_P", Prevod::Num6},
    {Cast::EtazVychovna, "N_Nalehavost", "TV_NAL", Prevod::Text},
    {Cast::EtazVychovna, "Pocet_Zasahu", "TV_POC", Prevod::Int},
    {Cast::EtazObnovni, "N_Plocha", "TO_P", Prevod::Num6},
    {Cast::EtazObnovni, "N_Nalehavost", "TO_NAL", Prevod::Text},
    {Cast::EtazObnovni, "Duvod", "TO_DUVOD", Prevod::Text},
    // an afforestation row: the kind is also the row's designation
    {Cast::Zalesneni, "ID", "RId", Prevod::Int},
    {Cast::Zalesneni, "Vazba", "Vazba", Prevod::Int},
    {Cast::Zalesneni, "N_Druh_Vykonu", "ZAL_DRUH", Prevod::Text},
    {Cast::Zalesneni, "N_Druh_Vykonu", "Puvodni_oznaceni", Prevod::Text},
    {Cast::Zalesneni, "N_Plocha", "ZAL_P", Prevod::Num6},
    {Cast::Zalesneni, "N_Zkratka_Dreviny", "ZAL_DR", Prevod::Text},
    {Cast::Zalesneni, "N_Procento", "ZAL_DR_P", Prevod::Int},
    {Cast::Zalesneni, "ZpZadTV", "ZpZadZal", Prevod::Cislice},
    // a species row up to its stocks (which depend on the processing state)
    {Cast::Drevina, "ZAST", "ZAST", Prevod::Int},
    {Cast::Drevina, "TLOUSTKA", "TLOUSTKA", Prevod::Int},
    {Cast::Drevina, "VYSKA", "VYSKA", Prevod::Int},
    {Cast::Drevina, "POCET_KMENU", "POCET_KMENU", Prevod::Int},
    {Cast::Drevina, "PROC_SOUS", "PROC_SOUS", Prevod::Int},
    {Cast::Drevina, "BON_R", "BON_R", Prevod::Int},
    {Cast::Drevina, "METODA_ZJISTENI_PRIRUSTU", "METODA_ZJISTENI_PRIRUSTU", Prevod::Int},
    {Cast::Drevina, "DR_CBP", "DR_CBP", Prevod::Int},
    {Cast::Drevina, "POC_JEHL", "POC_JEHL", Prevod::Int},
    {Cast::Drevina, "BON_A", "BON_A", Prevod::Int},
    {Cast::Drevina, "ZAS_TAB_HA", "ZAS_TAB_HA", Prevod::Int},
    // ... and after them
    {Cast::DrevinaPoZasobach, "VYCETNI_ZAKLADNA", "VYCETNI_ZAKLADNA", Prevod::Num6},
    {Cast::DrevinaPoZasobach, "Vi", "Vi", Prevod::Num6},
    {Cast::DrevinaPoZasobach, "PLOCHA_DREVINY", "PLOCHA_DREVINY", Prevod::Num6},
    {Cast::DrevinaPoZasobach, "GEN_KLAS", "GEN_KLAS", Prevod::Text},
    {Cast::DrevinaPoZasobach, "VYB_STR", "VYB_STR", Prevod::Text},
    {Cast::DrevinaPoZasobach, "DR_KVAL", "DR_KVAL", Prevod::Text},
    {Cast::DrevinaPoZasobach, "ZPZADZAS", "ZPZADZAS", Prevod::Text},
    {Cast::DrevinaPoZasobach, "PUVOD_DR", "DR_PUVOD", Prevod::Text},
    {Cast::DrevinaPoZasobach, "IMISE", "IMISE", Prevod::Text},
};
const std::size_t kPocetPrenosu = std::size(kPrenosy);

namespace {

// The year the stock was found: two-digit years are of this century below
// 50 and of the last one from 50 to 99 (a stored 0 is the year 2000). A
// blank column says no year was entered and stays 0.
std::int64_t rokZjisteni(std::optional<std::int64_t> stored) {
  if (!stored) return 0;
  std::int64_t y = *stored;
  if (y < 50) y += 2000;
  if (y >= 50 && y <= 99) y += 1900;
  return y;
}

// One row of the map from the current row, read by a row read whole
// (Radek) or column by column from the table.
template <class Cteni>
void prenesJeden(RowValues& v, const Prenos& p, const Cteni& cteni) {
  switch (p.prevod) {
    case Prevod::Int: v.integer(p.property, cteni.Int()); break;
    case Prevod::Num6: v.number(p.property, cteni.Num6()); break;
    case Prevod::Text: v.text(p.property, cteni.Text()); break;
    case Prevod::Rok: v.integer(p.property, rokZjisteni(cteni.IntOrBlank())); break;
    case Prevod::Cislice: v.integer(p.property, DigitsToInt(cteni.Text())); break;
  }
}

struct CteniRadku {
  const Radek& r;
  const Sloupec& c;
  std::int64_t Int() const { return r.Int(c); }
  double Num6() const { return r.Num6(c); }
  std::string Text() const { return r.Text(c); }
  std::optional<std::int64_t> IntOrBlank() const { return r.IntOrBlank(c); }
};

struct CteniTabulky {
  engine::Table& t;
  const Sloupec& c;
  std::int64_t Int() const { return loader98::Int(t, c); }
  double Num6() const { return loader98::Num6(t, c); }
  std::string Text() const { return loader98::Text(t, c); }
  std::optional<std::int64_t> IntOrBlank() const { return loader98::IntOrBlank(t, c); }
};

}  // namespace

SloupceMapy::SloupceMapy(SloupceTabulky& set, engine::Table& t, Cast cast) {
  for (const Prenos& p : kPrenosy)
    if (p.cast == cast) mapa_.push_back(&p);
  // Reserved first: the set keeps the address of each column.
  sloupce_.reserve(mapa_.size());
  for (const Prenos* p : mapa_) sloupce_.emplace_back(set, t, p->column);
}

void SloupceMapy::prenes(RowValues& v, const Radek& r) const {
  for (std::size_t i = 0; i < mapa_.size(); ++i) prenesJeden(v, *mapa_[i], CteniRadku{r, sloupce_[i]});
}

void SloupceMapy::prenes(RowValues& v, engine::Table& t) const {
  for (std::size_t i = 0; i < mapa_.size(); ++i) prenesJeden(v, *mapa_[i], CteniTabulky{t, sloupce_[i]});
}

void SloupceMapy::prazdne(RowValues& v) const {
  for (const Prenos* p : mapa_) {
    switch (p->prevod) {
      case Prevod::Int:
      case Prevod::Rok:
      case Prevod::Cislice: v.integer(p->property, 0); break;
      case Prevod::Num6: v.number(p->property, 0); break;
      case Prevod::Text: v.text(p->property, std::string()); break;
    }
  }
}

SloupceEtaze::SloupceEtaze(engine::Table& t)
    : id(*this, t, "ID"), vazba(*this, t, "VAZBA"), etaz(*this, t, "Etaz"), mapa(*this, t, Cast::Etaz) {}

SloupceNavrhu::SloupceNavrhu(engine::Table& t, Cast vrstva)
    : plocha(*this, t, "N_Plocha"),
      stav(*this, t, "STAV_ZPRAC"),
      objem(*this, t, "N_Objem"),
      procento(*this, t, "N_Procento"),
      objemHa(*this, t, "N_ObjemHa"),
      zpZad(*this, t, "ZpZadTV"),
      zkratka(*this, t, "N_ZKRATKA_DREVINY"),
      druh(*this, t, "N_DRUH_VYKONU"),
      mapaVrstvy(*this, t, vrstva) {}

SloupceZalesneni::SloupceZalesneni(engine::Table& t)
    : zkratka(*this, t, "N_Zkratka_Dreviny"), mapa(*this, t, Cast::Zalesneni) {}

SloupceDreviny::SloupceDreviny(engine::Table& t)
    : id(*this, t, "ID"),
      vazba(*this, t, "VAZBA"),
      drZkr(*this, t, "DR_ZKR"),
      zasHa(*this, t, "DR_ZAS_HA"),
      zasCelk(*this, t, "DR_ZAS_CELK"),
      stav(*this, t, "STAV_ZPRAC"),
      procSous(*this, t, "PROC_SOUS"),
      mapa(*this, t, Cast::Drevina),
      mapaPoZasobach(*this, t, Cast::DrevinaPoZasobach) {}

SloupcePoskozeni::SloupcePoskozeni(engine::Table& t)
    : druh(*this, t, "Druh_poskozeni"), stupen(*this, t, "Stupen_poskozeni"), vazba(*this, t, "Vazba") {}

SloupcePodSkupinou::SloupcePodSkupinou(TOvr98& f)
    : etaz(f.TB_ETAZ),
      pror(f.TB_Pror, Cast::EtazProrezavka),
      tv(f.TB_NAVRH, Cast::EtazVychovna),
      to(f.TB_TEZOB, Cast::EtazObnovni),
      zal(f.TB_ZAL),
      dr(f.TB_DR),
      poskoz(f.Tb_Poskoz) {}

bool SloupcePodSkupinou::platiPro(TOvr98& f) const {
  return etaz.platiPro(f.TB_ETAZ) && pror.platiPro(f.TB_Pror) && tv.platiPro(f.TB_NAVRH) && to.platiPro(f.TB_TEZOB) &&
         zal.platiPro(f.TB_ZAL) && dr.platiPro(f.TB_DR) && poskoz.platiPro(f.Tb_Poskoz);
}

Walk::Walk(TOvr98& f) : form(f), cadastre(f.TbKU6, f.TbObce6) {}

Walk::~Walk() = default;

const SloupcePodSkupinou& Walk::sloupce() {
  if (sloupce_) return *sloupce_;
  // The columns of the last few forms walked: a check run walks every
  // compartment of one form. A walk keeps its own, whatever another walk
  // finds meanwhile.
  struct Found {
    const TOvr98* form;
    std::shared_ptr<const SloupcePodSkupinou> columns;
  };
  thread_local std::vector<Found> found;
  for (auto it = found.begin(); it != found.end(); ++it) {
    if (it->form != &form) continue;
    if (it->columns->platiPro(form)) return *(sloupce_ = it->columns);
    found.erase(it);
    break;
  }
  if (found.size() >= 4) found.erase(found.begin());
  sloupce_ = std::make_shared<const SloupcePodSkupinou>(form);
  found.push_back({&form, sloupce_});
  return *sloupce_;
}

std::int32_t Walk::Urad(std::int32_t lesUrad, std::int32_t kuKod) {
  // A data set without the cadastral tables keeps its offices unreported.
  // The groups and areas of a compartment mostly lie in one cadastral area:
  // a replacement found is kept for the walk. One not found is asked for
  // again, so that it is reported as the lookup reports it.
  for (const NahradaUradu& u : urady_)
    if (u.lesUrad == lesUrad && u.kuKod == kuKod) return u.orp;
  const bool tables = form.TbKU6.active() && form.TbObce6.active();
  const std::int32_t urad = LES_URADDleKatastru(lesUrad, kuKod, tables ? &cadastre : nullptr);
  if (urad != lesUrad) urady_.push_back({lesUrad, kuKod, urad});
  return urad;
}

bool Walk::Jehlicnan(const std::string& drZkr) {
  for (const auto& [zkratka, jehlicnan] : jehlicnany_)
    if (zkratka == drZkr) return jehlicnan;
  const bool jehlicnan = JeJehlicnan(drZkr);
  jehlicnany_.emplace_back(drZkr, jehlicnan);
  return jehlicnan;
}

}  // namespace lhp::sources::loader98
