#pragma once
// Grid column descriptors: one column bound to one published property of
// the element class of a set. The grid itself is the editor's; this is what
// it reads. Every accessor below accepts a nil descriptor.

#include <cstdint>
#include <string>

#include "forest/base/forest_set.h"

namespace lhp {

// The descriptor's mode byte: how the column came about.
enum ColumnMode : std::uint8_t {
  kColumnFromClass = 0,    // built by CreateZTridy
  kColumnByEditor = 2,     // configured by the editor
};

class TVlastnostiSloupcu : public TOwnerEntity {
  LHP_CLASS(TVlastnostiSloupcu, TOwnerEntity)
 public:
  // The heading; "@$&" in it breaks the line.
  std::string Nadpis;
  std::string JmenoProperty;
  // Position among the shown columns; -1 when hidden.
  std::int32_t PoradiSloupce = 0;
  // Index of the property in the class's published properties.
  std::int32_t IndexProperty = 0;
  // Width in pixels.
  std::int32_t Sirka = 80;
  bool Viditelny = true;
  // ColumnMode; not published.
  std::uint8_t ZpusobZobrazeni = kColumnFromClass;
};

// Nil-safe accessors: a nil descriptor reads "neni", -1, -1, -1, false and ignores writes.
std::string Nadpis(const TVlastnostiSloupcu* d);
std::string JmenoProperty(const TVlastnostiSloupcu* d);
std::int32_t PoradiSloupce(const TVlastnostiSloupcu* d);
std::int32_t IndexProperty(const TVlastnostiSloupcu* d);
std::int32_t Sirka(const TVlastnostiSloupcu* d);
bool Viditelny(const TVlastnostiSloupcu* d);
void SetNadpis(TVlastnostiSloupcu* d, std::string v);
void SetJmenoProperty(TVlastnostiSloupcu* d, std::string v);
void SetPoradiSloupce(TVlastnostiSloupcu* d, std::int32_t v);
void SetIndexProperty(TVlastnostiSloupcu* d, std::int32_t v);
void SetSirka(TVlastnostiSloupcu* d, std::int32_t v);
void SetViditelny(TVlastnostiSloupcu* d, bool v);

class TVlastnostiSloupcuMN : public TLesniMnozina {
  LHP_CLASS(TVlastnostiSloupcuMN, TLesniMnozina)
 public:
  TVlastnostiSloupcuMN() { InitForestSet<TVlastnostiSloupcu>(*this, "SLOUP"); }
  // One shown descriptor of width 80 per published property of cls after
  // LastIndex, in property order, numbered from 0. The caller owns it.
  static TVlastnostiSloupcuMN* CreateZTridy(const ClassInfo& cls);
  // Numbers the shown descriptors 0..k-1 in set order, -1 for hidden ones; keeps k.
  void PrecislujViditelne();
  std::int32_t PocetViditelnych() const { return shownCount_; }

 private:
  std::int32_t shownCount_ = 0;
};

}  // namespace lhp
