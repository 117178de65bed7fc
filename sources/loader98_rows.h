#pragma once
// What the parts of the 1998 loader share: reading the columns of a row and
// writing the values to published properties by name, and the walk state of
// one compartment. Not for other users.
//
// A row is read whole before anything is written (RowValues): a column that
// cannot be read throws before the element has changed, so a failed row can
// be left out without leaving a half-filled element behind.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/value.h"
#include "sources/cadastral_tables.h"

namespace lhp {
class ClassInfo;
class TElement;
class TObecnyLesniPrvek;
class TLesniMnozina;
class TPorost;
class TPorostniSkupina;
}  // namespace lhp

namespace lhp::engine {
class Table;
}

namespace lhp::sources {

class TOvr98;

namespace loader98 {

// ---- the room of finished lists ----
// A compartment reads thousands of rows, each into lists too large for the
// allocator's quick lists: a thread keeps the room of finished lists of one
// type for the next ones made.
template <class List>
std::vector<List>& spareLists() {
  thread_local std::vector<List> spare;
  return spare;
}
// Gives list the room of a kept list (its items as they were left); false
// when none is kept.
template <class List>
bool takeSpareRoom(List& list) {
  auto& spare = spareLists<List>();
  if (spare.empty()) return false;
  list = std::move(spare.back());
  spare.pop_back();
  return true;
}
// Keeps list's room, unless it has none or `most` lists are kept already.
template <class List>
void keepSpareRoom(List& list, std::size_t most) {
  auto& spare = spareLists<List>();
  if (list.capacity() > 0 && spare.size() < most) spare.push_back(std::move(list));
}

// ---- columns of the current row ----
std::int64_t Int(engine::Table& t, std::string_view column);
std::string Text(engine::Table& t, std::string_view column);
// Rounded to six decimals, halves to even.
double Num6(engine::Table& t, std::string_view column);
// Nothing when the column is blank (null).
std::optional<std::int64_t> IntOrBlank(engine::Table& t, std::string_view column);

// A column of one table with its field number, found once: a walk reads the
// same columns of the same tables at every row. A column the table lacks
// (or a closed table) keeps -1 and is then read by name, which fails as
// the name readers do.
struct Sloupec;

// The columns of one table that a walk reads: a column made for a set is
// listed in it, so that the set checks every one of them against the table.
class SloupceTabulky {
 public:
  SloupceTabulky() = default;
  SloupceTabulky(const SloupceTabulky&) = delete;
  SloupceTabulky& operator=(const SloupceTabulky&) = delete;
  // Each column still the table's field of its name (or still missing).
  bool platiPro(const engine::Table& t) const;

 private:
  friend struct Sloupec;
  std::vector<const Sloupec*> sloupce_;
};

struct Sloupec {
  const char* name;
  int no;
  engine::FieldType type = engine::FieldType::Alpha;  // of the field no (a number's text depends on it)
  Sloupec(engine::Table& t, const char* column);
  // A column of the set, listed in it.
  Sloupec(SloupceTabulky& set, engine::Table& t, const char* column);
  // Still the table's field of that name and type (or still missing).
  bool platiPro(const engine::Table& t) const;
};
std::int64_t Int(engine::Table& t, const Sloupec& c);
std::string Text(engine::Table& t, const Sloupec& c);
double Num6(engine::Table& t, const Sloupec& c);
double Num(engine::Table& t, const Sloupec& c);
std::optional<std::int64_t> IntOrBlank(engine::Table& t, const Sloupec& c);

// The current row of a table read whole at once, for a row whose columns
// are nearly all read: column by column the table is asked for each. It
// answers what the readers above answer for the same row.
class Radek {
 public:
  explicit Radek(engine::Table& t);
  ~Radek();
  Radek(const Radek&) = delete;
  Radek& operator=(const Radek&) = delete;
  // The common values (a blank, an integer in range, a number, a text) at
  // once; the rest (other kinds, a column read by name) as the table gives them.
  std::int64_t Int(const Sloupec& c) const {
    if (const engine::Value* v = at(c))
      if (const std::optional<std::int64_t> plain = engine::plainInteger(*v)) return *plain;
    return IntJinak(c);
  }
  std::string Text(const Sloupec& c) const {
    if (const engine::Value* v = at(c))
      if (const auto* s = std::get_if<std::string>(v)) return *s;
    return TextJinak(c);
  }
  double Num(const Sloupec& c) const {
    if (const engine::Value* v = at(c)) {
      if (engine::isNull(*v)) return 0.0;
      if (const auto* d = std::get_if<double>(v)) return *d;
    }
    return NumJinak(c);
  }
  double Num6(const Sloupec& c) const;
  std::optional<std::int64_t> IntOrBlank(const Sloupec& c) const;

 private:
  // The column's value, or nullptr when the table answers by name.
  const engine::Value* at(const Sloupec& c) const {
    if (c.no < 0 || static_cast<std::size_t>(c.no) >= values_.size()) return nullptr;
    return &values_[static_cast<std::size_t>(c.no)];
  }
  std::int64_t IntJinak(const Sloupec& c) const;
  std::string TextJinak(const Sloupec& c) const;
  double NumJinak(const Sloupec& c) const;
  engine::Table& t_;
  std::vector<engine::Value> values_;
};

// The values of one row for published properties, written by name in the
// order they were added. A property the element's class does not publish
// is left alone (the model may not have it yet).
//
// A property named by a const char* is a literal (the name is kept, not
// copied, and its property is found once for each class); a name made at
// run time is given as a std::string.
class RowValues {
 public:
  RowValues();
  ~RowValues();
  RowValues(RowValues&& other) noexcept;
  RowValues& operator=(RowValues&&) = delete;
  RowValues(const RowValues&) = delete;
  RowValues& operator=(const RowValues&) = delete;
  RowValues& integer(const char* property, std::int64_t v) {
    add(property, Kind::Integer).i = v;
    return *this;
  }
  RowValues& integer(std::string property, std::int64_t v);
  RowValues& text(const char* property, std::string v) {
    add(property, Kind::Text).s = std::move(v);
    return *this;
  }
  RowValues& text(std::string property, std::string v);
  RowValues& number(const char* property, double v) {
    add(property, Kind::Number).d = v;
    return *this;
  }
  RowValues& number(std::string property, double v);
  RowValues& boolean(const char* property, bool v);
  // The usual three of a loaded element: RId, Vazba and Puvodni_oznaceni.
  RowValues& identity(engine::Table& t, std::string designation);
  RowValues& identity(const Radek& r, const Sloupec& id, const Sloupec& vazba, std::string designation);
  void applyTo(TElement& e) const;

 private:
  enum class Kind { Integer, Text, Number, Boolean };
  // Kept small: a compartment makes and drops some hundred thousand.
  struct Item {
    const char* literal = nullptr;  // the property's name, or nullptr: then names_[named]
    std::uint32_t named = 0;
    Kind kind = Kind::Integer;
    std::int64_t i = 0;
    double d = 0;
    std::string s;
  };
  // A new item at the end, made in place.
  Item& add(const char* literal, Kind kind) {
    Item& it = next(kind);
    it.literal = literal;
    return it;
  }
  Item& add(std::string named, Kind kind);
  // The next item, an earlier list's taken over when there is one: the
  // caller sets the value field of the kind (applyTo reads only that one).
  Item& next(Kind kind) {
    Item& it = used_ < items_.size() ? items_[used_] : items_.emplace_back();
    ++used_;
    it.kind = kind;
    return it;
  }
  // The first used_ are this list's; those after them were an earlier one's.
  std::vector<Item> items_;
  std::size_t used_ = 0;
  std::vector<std::string> names_;  // the names made at run time
};

// Writes values to published properties of one element at once, in the
// order given, each as RowValues::applyTo writes it: for values that are
// all at hand before the first write (nothing left to read that may fail),
// which then need no list of their own. Names are literals.
class PropertyWrites {
 public:
  explicit PropertyWrites(TElement& e);
  PropertyWrites(const PropertyWrites&) = delete;
  PropertyWrites& operator=(const PropertyWrites&) = delete;
  PropertyWrites& integer(const char* property, std::int64_t v);
  PropertyWrites& text(const char* property, const std::string& v);
  PropertyWrites& number(const char* property, double v);
  PropertyWrites& boolean(const char* property, bool v);

 private:
  TElement& e_;
  const ClassInfo& c_;
};

// A double written through the property's float accessor.
void WriteNumber(TElement& e, std::string_view property, double v);

// The text of the element's CeleOznaceni.
std::string Oznaceni(const TElement& e);
// "vazba=" + VAZBA + "  id=" + ID of the current row.
std::string VazbaId(engine::Table& t);
// The element's set takes it out and frees it with its subtree.
void Zahod(TLesniMnozina& set, TElement* e);
// After its row is read an element keeps the name its set gave it for the
// row's key (taken right after NovyPrvek): key setters rename (pad,
// normalise, drop a suffix such as "3a"), and a later row of the same key
// must still find it.
void PodrzJmeno(TElement& e, const std::string& name);

// ---- the column-to-property maps ----

// How a column's value becomes the property's.
enum class Prevod : std::uint8_t {
  Int,      // the integer
  Num6,     // the number rounded to six decimals
  Text,     // the text as stored
  Rok,      // a year of two or four digits (a blank column: 0)
  Cislice,  // the text's digits as an integer
};

// The parts of the walk that copy columns into properties (the map's rows
// of one part are copied in the map's order).
enum class Cast : std::uint8_t {
  Etaz,              // a layer row (ETAZ.DB), after its identity
  EtazProrezavka,    // the layer's values of its first cleaning row (NAVRH.DB, kind 12)
  EtazVychovna,      // ... of its first thinning row (kind 11)
  EtazObnovni,       // ... of its first regeneration felling row (kind 10)
  Zalesneni,         // an afforestation row (NAVRH.DB, kinds 0 to 7)
  Drevina,           // a species row (DREVINA.DB), after its identity up to the stocks
  DrevinaPoZasobach, // ... after the stocks
};

// One column copied into a property of the element of its row.
struct Prenos {
  Cast cast;
  const char* column;
  const char* property;
  Prevod prevod;
};

// The map of the whole walk: every column that goes into a property as it
// is (or by one of the conversions above). Values that take more than one
// column, or other rows, are made in the walk itself.
extern const Prenos kPrenosy[];
extern const std::size_t kPocetPrenosu;

// The map's rows of one part with their columns in the table, found once.
class SloupceMapy {
 public:
  SloupceMapy(SloupceTabulky& set, engine::Table& t, Cast cast);
  SloupceMapy(const SloupceMapy&) = delete;
  SloupceMapy& operator=(const SloupceMapy&) = delete;
  // The current row's value of each of them, into v in the map's order.
  void prenes(RowValues& v, const Radek& r) const;
  void prenes(RowValues& v, engine::Table& t) const;
  // The empty value of each (0 or a blank text), for a view without rows.
  void prazdne(RowValues& v) const;
  std::size_t size() const { return mapa_.size(); }
  const Sloupec& sloupec(std::size_t i) const { return sloupce_[i]; }

 private:
  std::vector<const Prenos*> mapa_;
  std::vector<Sloupec> sloupce_;  // the column of each row of mapa_
};

// ---- the walk of one compartment ----

// The columns below a stand group that the walk reads at every row.
struct SloupceEtaze : SloupceTabulky {
  explicit SloupceEtaze(engine::Table& t);
  Sloupec id, vazba, etaz;
  SloupceMapy mapa;
};
// One view of NAVRH.DB: the layer's values (vrstva: its part of the map)
// and those of a felling row.
struct SloupceNavrhu : SloupceTabulky {
  SloupceNavrhu(engine::Table& t, Cast vrstva);
  Sloupec plocha, stav, objem, procento, objemHa, zpZad, zkratka, druh;
  SloupceMapy mapaVrstvy;
};
struct SloupceZalesneni : SloupceTabulky {
  explicit SloupceZalesneni(engine::Table& t);
  Sloupec zkratka;
  SloupceMapy mapa;
};
struct SloupceDreviny : SloupceTabulky {
  explicit SloupceDreviny(engine::Table& t);
  Sloupec id, vazba, drZkr, zasHa, zasCelk, stav, procSous;
  SloupceMapy mapa, mapaPoZasobach;
};
struct SloupcePoskozeni : SloupceTabulky {
  explicit SloupcePoskozeni(engine::Table& t);
  Sloupec druh, stupen, vazba;
};
struct SloupcePodSkupinou {
  explicit SloupcePodSkupinou(TOvr98& form);
  bool platiPro(TOvr98& form) const;
  SloupceEtaze etaz;
  SloupceNavrhu pror, tv, to;
  SloupceZalesneni zal;
  SloupceDreviny dr;
  SloupcePoskozeni poskoz;
};

struct Walk {
  TOvr98& form;
  FormCadastralTables cadastre;
  explicit Walk(TOvr98& f);
  ~Walk();
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
  // Found when the walk first reaches a layer, or kept from the form's
  // last walk while its tables keep their fields.
  const SloupcePodSkupinou& sloupce();
  // LES_URAD of an area row: the raw office, replaced by the cadastral
  // unit's ORP code where the unit is found (LES_URADDleKatastru).
  std::int32_t Urad(std::int32_t lesUrad, std::int32_t kuKod);
  // JeJehlicnan of the abbreviation, found once for each the walk meets.
  bool Jehlicnan(const std::string& drZkr);

 private:
  std::vector<std::pair<std::string, bool>> jehlicnany_;
  // Offices replaced in this walk: the office and area, and the ORP code.
  struct NahradaUradu {
    std::int32_t lesUrad, kuKod, orp;
  };
  std::vector<NahradaUradu> urady_;
  std::shared_ptr<const SloupcePodSkupinou> sloupce_;
};

// Below a stand: categories, special statuses, unstocked land, other land
// and other areas (loader98_lands.cpp).
void NactiKategorie(Walk& w, TPorost& p);
void NactiZvlSt(Walk& w, TPorost& p);
void NactiBezlesi(Walk& w, TPorost& p);
void NactiJinePozemky(Walk& w, TPorost& p);
void NactiOstatni(Walk& w, TPorost& p);

// Below a stand group: the layers with their interventions, afforestation,
// species and damage rows (loader98_species.cpp).
void NactiEtaze(Walk& w, TPorostniSkupina& skupina);

}  // namespace loader98
}  // namespace lhp::sources
