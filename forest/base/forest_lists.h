#pragma once
// Small pieces the forest model leans on: item lists read from an INI
// section (the exchange-standard item lists: "is item X there, is it ANO"),
// the sum of a numeric property over a subtree, the comma list of distinct
// texts, helpers for string lists, recursive upper-casing and clearing, and
// the texts of the kinds of change of an owner-transformation row.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forest/base/forest_set.h"
#include "framework/conditions/recursor.h"
#include "framework/core/string_list.h"
#include "framework/core/string_list_element.h"

namespace lhp {

class TLesniStringListElement : public TOwnerEntity {
  LHP_CLASS(TLesniStringListElement, TOwnerEntity)
 public:
  TStringListElement* StringListElement() const { return list_.get(); }
  // Stores the list and adds it as a child.
  void SetStringListElement(TStringListElement* list);
  std::string AktualniPolozka;
  // An item named AktualniPolozka (case ignored) is in the list.
  bool AktualniJeVSeznamu() const;
  // Upper-cases AktualniPolozka, then: an item of that upper-case name has the value "ANO" exactly.
  bool AktualniJeVSeznamuAMaAno();

 private:
  WeakRef<TStringListElement> list_;
};

// A new element with the section's items as its list. A missing file or
// section shows "Chybí soubor "<file>" nebo v něm sekce "<section>"." and
// answers an element without a list. The caller owns it.
TLesniStringListElement* NactiSeznamZIni(const std::string& fileName, const std::string& section);

// Sums PropertaStr over every element of the walk that has it (pre-order).
class TSumaPodleProperty : public TRecursor {
  LHP_CLASS(TSumaPodleProperty, TRecursor)
 public:
  std::string PropertaStr;
  double Suma = 0;
  bool WantInside(TElement*) override { return true; }
  bool WantBefore(TElement*) override { return true; }
  void Visit(TElement* e) override;
};

// The sum of the property over the subtree of e, rounded (halves to even).
std::int32_t SumaPodleProperty(TElement* e, const std::string& property);

// The names of the set's elements, each once in first-seen order, joined with ",".
std::string SeznamRuznychHodnot(const TEntity* set);
// Adds the text unless the list holds it exactly.
void PridejKdyzChybi(TStringList& list, const std::string& text);
// Adds name (padded on the left to 3 characters) + "=" + value unless a
// line has that name.
void PridejJmenoAHodnotu(TStringList& list, const std::string& name, const std::string& value);
// One item per line, named and valued by the line; nil for nil. The caller owns it.
TStringListElement* StringListElementZeSeznamu(const TStringList* list);
// Every name below the entity in upper case.
void VelkaJmenaRekurz(TEntity* e);
// Frees the children last first until none is left.
void UvolniVsechnyPrvky(TEntity* e);

// The kinds of change of an owner-transformation row.
enum TypZmeny : std::uint8_t { kNezmenilSe = 0, kBylNoveZaveden = 1, kBudeSmazan = 2 };
// "nezmenilse", "bylNoveZaveden", "BudeSmazan"; "" for another value.
std::string TypZmenyNaText(int kind);
// Reads the three texts ignoring case. Any other text shows "Neznám
// typZmeny ="<text in lower case>"" and answers kNezmenilSe.
TypZmeny TextNaTypZmeny(std::string_view text);

}  // namespace lhp
