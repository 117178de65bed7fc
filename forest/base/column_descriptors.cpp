// Grid column descriptors built from a class's published properties.

#include "forest/base/column_descriptors.h"

#include <memory>

#include "framework/core/property_access.h"

namespace lhp {

// Publishes the fields of a column descriptor, gives null-tolerant access to them, and builds and
// renumbers sets of descriptors. CreateZTridy fills a new set from a class's property table, and
// PrecislujViditelne later derives the positions from the Viditelny flags. Only the latter stores
// the count that PocetViditelnych returns, so a freshly built set answers 0 until it has run.
LHP_DEFINE_CLASS(TVlastnostiSloupcu, [](ClassBuilder<TVlastnostiSloupcu>& b) {
  b.field("Nadpis", &TVlastnostiSloupcu::Nadpis);
  b.field("JmenoProperty", &TVlastnostiSloupcu::JmenoProperty);
  b.field("PoradiSloupce", &TVlastnostiSloupcu::PoradiSloupce);
  b.field("IndexProperty", &TVlastnostiSloupcu::IndexProperty);
  b.field("Sirka", &TVlastnostiSloupcu::Sirka);
  b.field("Viditelny", &TVlastnostiSloupcu::Viditelny);
})

LHP_DEFINE_CLASS_NOPROPS(TVlastnostiSloupcuMN)

std::string Nadpis(const TVlastnostiSloupcu* d) { return d ? d->Nadpis : "neni"; }
std::string JmenoProperty(const TVlastnostiSloupcu* d) { return d ? d->JmenoProperty : "neni"; }
std::int32_t PoradiSloupce(const TVlastnostiSloupcu* d) { return d ? d->PoradiSloupce : -1; }
std::int32_t IndexProperty(const TVlastnostiSloupcu* d) { return d ? d->IndexProperty : -1; }
std::int32_t Sirka(const TVlastnostiSloupcu* d) { return d ? d->Sirka : -1; }
bool Viditelny(const TVlastnostiSloupcu* d) { return d ? d->Viditelny : false; }
void SetNadpis(TVlastnostiSloupcu* d, std::string v) {
  if (d) d->Nadpis = std::move(v);
}
void SetJmenoProperty(TVlastnostiSloupcu* d, std::string v) {
  if (d) d->JmenoProperty = std::move(v);
}
void SetPoradiSloupce(TVlastnostiSloupcu* d, std::int32_t v) {
  if (d) d->PoradiSloupce = v;
}
void SetIndexProperty(TVlastnostiSloupcu* d, std::int32_t v) {
  if (d) d->IndexProperty = v;
}
void SetSirka(TVlastnostiSloupcu* d, std::int32_t v) {
  if (d) d->Sirka = v;
}
// Changes the flag alone; positions and the shown count follow at the next PrecislujViditelne.
void SetViditelny(TVlastnostiSloupcu* d, bool v) {
  if (d) d->Viditelny = v;
}

TVlastnostiSloupcuMN* TVlastnostiSloupcuMN::CreateZTridy(const ClassInfo& cls) {
  auto* set = new TVlastnostiSloupcuMN();
  // A temporary instance answers the property table as the grid will see it.
  std::unique_ptr<Object> sample(cls.create());
  // A class that yields no instance gives an empty set, not null.
  if (!sample) return set;
  int last = IndexOfProp(sample.get(), "LastIndex");
  int n = PropertyCountOf(sample.get());
  std::int32_t column = 0;
  for (int i = last + 1; i < n; ++i) {
    std::string name = PropNameAt(sample.get(), i);
    set->SetNovyPrvekVzdy(name);
    auto* d = As<TVlastnostiSloupcu>(set->AktualniPrvek());
    // A skipped element does not use up a column number, so positions stay without gaps.
    if (!d) continue;
    d->Nadpis = name;
    d->JmenoProperty = name;
    d->PoradiSloupce = column++;
    // The index counts all properties, the position only columns: with LastIndex at 4, the first
    // column has position 0 and index 5.
    d->IndexProperty = i;
    d->Sirka = 80;
    d->Viditelny = true;
    d->ZpusobZobrazeni = kColumnFromClass;
  }
  return set;
}

// Shown, hidden, shown become 0, -1, 1 with a count of 2. Without a child list the count is 0.
void TVlastnostiSloupcuMN::PrecislujViditelne() {
  std::int32_t shown = 0;
  if (const auto* children = Children()) {
    for (TElement* c : *children) {
      auto* d = As<TVlastnostiSloupcu>(c);
      if (!d) continue;
      d->PoradiSloupce = d->Viditelny ? shown++ : -1;
    }
  }
  shownCount_ = shown;
}

}  // namespace lhp
