// Item lists from INI sections, property sums over subtrees, name lists and the kinds of change.

#include "forest/base/forest_lists.h"

#include <cmath>
#include <limits>
#include <unordered_set>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "framework/tools/ini_tool.h"

namespace lhp {

// Keeps lists of names and values as elements, and runs small jobs over element trees: summing a
// property, joining distinct names, upper-casing names and freeing children. NactiSeznamZIni reads
// an INI section and passes the list to the wrapper's setter, which makes it a child.
// SumaPodleProperty sets up the visitor, runs it over the subtree and rounds what its visits have
// added up. The remaining functions keep no state of their own between calls.
LHP_DEFINE_CLASS(TLesniStringListElement, [](ClassBuilder<TLesniStringListElement>& b) {
  b.prop("StringListElement", &TLesniStringListElement::StringListElement,
         &TLesniStringListElement::SetStringListElement);
  b.field("AktualniPolozka", &TLesniStringListElement::AktualniPolozka);
  b.readOnly("AktualniJeVSeznamu", &TLesniStringListElement::AktualniJeVSeznamu).neverStored();
  b.computed<bool>(
       "AktualniJeVSeznamuAMaAno",
       [](const TLesniStringListElement& e) {
         // The cast is needed because the call rewrites AktualniPolozka in upper case, so even
         // reading this property changes the element.
         return const_cast<TLesniStringListElement&>(e).AktualniJeVSeznamuAMaAno();
       },
       nullptr)
      .neverStored();
})

void TLesniStringListElement::SetStringListElement(TStringListElement* list) {
  list_ = list;
  // Setting the same list again adds no second child. A former list stays among the children when
  // another one or nil is set.
  if (list && IndexOf(list) < 0) SetNextElement(list);
}

bool TLesniStringListElement::AktualniJeVSeznamu() const {
  TStringListElement* list = list_.get();
  return list && list->FindElementByName(AktualniPolozka) != nullptr;
}

// Upper-cases the current item for good, then needs a name that matches it regardless of case and
// a value of exactly "ANO". An entry with another value does not end the search, so a later
// duplicate may still match.
bool TLesniStringListElement::AktualniJeVSeznamuAMaAno() {
  AktualniPolozka = UpperCaseCz(AktualniPolozka);
  TStringListElement* list = list_.get();
  if (!list) return false;
  for (int i = 0; i < list->Count(); ++i) {
    if (UpperCaseCz(list->GetItemName(i)) == AktualniPolozka && list->GetValue(i) == "ANO") return true;
  }
  return false;
}

// Returns an element even on failure; it then has no list, and both membership questions answer
// false. The caller owns it.
TLesniStringListElement* NactiSeznamZIni(const std::string& fileName, const std::string& section) {
  auto* e = new TLesniStringListElement();
  TIniFileTool tool;
  tool.SetFileName(fileName);
  tool.Section = section;
  TStringListElement* list = nullptr;
  try {
    list = tool.ValuesElement();
  } catch (const Exception&) {
    list = nullptr;  // an unreadable file counts as a missing one
  }
  if (list) {
    e->SetStringListElement(list);
  } else {
    ShowMessage("Chybí soubor \"" + fileName + "\" nebo v něm sekce \"" + section + "\".");
  }
  return e;
}

LHP_DEFINE_CLASS(TSumaPodleProperty, [](ClassBuilder<TSumaPodleProperty>& b) {
  b.field("PropertaStr", &TSumaPodleProperty::PropertaStr);
  b.field("Suma", &TSumaPodleProperty::Suma);
})

void TSumaPodleProperty::Visit(TElement* e) {
  // Elements without the property are skipped, so a tree of mixed classes can be summed. Text that
  // is not a number throws and abandons the whole sum.
  if (!e || !e->HasProperty(PropertaStr)) return;
  std::string text = ReadPropAsText(e, PropertaStr);
  if (!IsFloat(text)) throw EConvertError("\"" + text + "\" is not a valid floating point value");
  Suma += StrToFloatAny(text);
}

std::int32_t SumaPodleProperty(TElement* e, const std::string& property) {
  TSumaPodleProperty sum;
  sum.PropertaStr = property;
  sum.SetInput(e);
  sum.Execute();
  // Halves to the even neighbour (the default rounding mode).
  double r = std::nearbyint(sum.Suma);
  // Written as a negated range test so that NaN fails it too. A total such as 3000000000 gives 0,
  // as converting it would be undefined.
  if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())) return 0;
  return static_cast<std::int32_t>(r);
}

// Keeps the order of first appearance: A, B, A gives "A,B". Nil or a set without children gives an
// empty text.
std::string SeznamRuznychHodnot(const TEntity* set) {
  std::string joined;
  if (!set || !set->Children()) return joined;
  auto* keyed = As<TLesniMnozina>(set);
  // Distinct by the whole text, so a text holding a comma is still one text.
  std::unordered_set<std::string> seen;
  for (TElement* c : *set->Children()) {
    if (!c) continue;
    std::string text = keyed ? keyed->KeyOfName(c->Name()) : c->Name();
    if (!seen.insert(text).second) continue;
    // Counts the texts seen instead of testing joined, so an empty first name still gets its
    // comma: "" and "A" give ",A".
    if (seen.size() > 1) joined += ',';
    joined += text;
  }
  return joined;
}

void PridejKdyzChybi(TStringList& list, const std::string& text) {
  for (const std::string& line : list.Lines) {
    if (line == text) return;
  }
  list.Lines.push_back(text);
}

// The name alone decides: if it is already there, the new value is dropped and the old line stays.
// Names are compared after padding to three characters, so "7" is looked up as "  7".
void PridejJmenoAHodnotu(TStringList& list, const std::string& name, const std::string& value) {
  std::string padded = PadLeft(name, 3, ' ');
  for (const std::string& line : list.Lines) {
    std::size_t eq = line.find('=');
    if ((eq == std::string::npos ? line : line.substr(0, eq)) == padded) return;
  }
  list.Lines.push_back(padded + "=" + value);
}

TStringListElement* StringListElementZeSeznamu(const TStringList* list) {
  if (!list) return nullptr;
  auto* e = new TStringListElement();
  // The whole line serves as both name and value, even if it contains "=". The caller owns the
  // result, and nil gives nil.
  for (const std::string& line : list->Lines) e->AddNameValue(line, line);
  return e;
}

void VelkaJmenaRekurz(TEntity* e) {
  if (!e || !e->Children()) return;
  // A snapshot, and each element once: shared children and damaged trees end.
  std::unordered_set<const TElement*> done;
  // The starting element's own name is left alone, unless it turns up again among its descendants.
  std::vector<TEntity*> pending{e};
  while (!pending.empty()) {
    TEntity* at = pending.back();
    pending.pop_back();
    if (!at->Children()) continue;
    std::vector<TElement*> children = *at->Children();
    for (TElement* c : children) {
      if (!c || !done.insert(c).second) continue;
      // Without a stored name, Name() may answer the class name, and writing that back would turn
      // it into a stored one.
      if (c->IsNameStored()) c->SetName(UpperCaseCz(c->Name()));
      if (auto* sub = As<TEntity>(c)) pending.push_back(sub);
    }
  }
}

// Count is read again on each round, since the loop ends only when the entity reports no children.
void UvolniVsechnyPrvky(TEntity* e) {
  if (!e) return;
  while (e->Count() > 0) {
    TElement* last = e->GetElement(e->Count() - 1);
    if (!last) {  // empty slots: the entity's own clean-up handles them
      e->FreeAll();
      return;
    }
    e->FreeElement(last);
  }
}

std::string TypZmenyNaText(int kind) {
  switch (kind) {
    case kNezmenilSe: return "nezmenilse";
    case kBylNoveZaveden: return "bylNoveZaveden";
    case kBudeSmazan: return "BudeSmazan";
    default: return "";
  }
}

// Case is ignored, so the texts of TypZmenyNaText read back to the same kinds. Anything else, the
// empty text included, shows a message and counts as unchanged.
TypZmeny TextNaTypZmeny(std::string_view text) {
  std::string lower = LowerCaseCz(text);
  if (lower == "nezmenilse") return kNezmenilSe;
  if (lower == "bylnovezaveden") return kBylNoveZaveden;
  if (lower == "budesmazan") return kBudeSmazan;
  ShowMessage("Neznám typZmeny =\"" + lower + "\"");
  return kNezmenilSe;
}

}  // namespace lhp
