#pragma once
// TLesniMnozina: a keyed set of forest elements of one class.
//
// Elements are named PredponaName + " " + key and found by that name
// ignoring letter case. The set keeps a current element through which the
// loaders, conditions, the facade and the grids address "the current one";
// it is a weak link: once the element dies, or leaves this set (freed,
// removed, moved to another set), the current element reads as nil.
//
// A set may be bound to the file it is kept in (AdresaGremu) and switched
// between read-only and writable under the sharing lock of that file
// (PouzeCteni, KontrolovatSdileni; the lock itself is in element_files.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "forest/base/forest_element.h"

namespace lhp {

class TLesniMnozina : public TObecnyLesniPrvek {
  LHP_CLASS(TLesniMnozina, TObecnyLesniPrvek)
 public:
  TLesniMnozina();

  // ---- the element class and the prefix (subclasses set both) ----
  const ClassInfo& ElementClass() const { return *elementClass_; }
  void SetElementClass(const ClassInfo& cls);
  const std::string& PredponaName() const { return predpona_; }
  void SetPredponaName(std::string p) { predpona_ = std::move(p); }
  // The name an element of this key gets: prefix, a blank, the key.
  std::string NameForKey(std::string_view key) const;
  // The key of a name: without prefix and blank; a name without them is its own key.
  std::string KeyOfName(std::string_view name) const;
  // Whether the name is NameForKey(key), without building that. Letter by
  // letter: every keyed setter of a row asks it (names and keys are short).
  bool isNameOfKey(std::string_view name, std::string_view key) const {
    const std::size_t n = predpona_.size();
    if (name.size() != n + 1 + key.size() || name[n] != ' ') return false;
    for (std::size_t i = 0; i < n; ++i)
      if (name[i] != predpona_[i]) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
      if (name[n + 1 + i] != key[i]) return false;
    return true;
  }

  // Final: a selection by key compares its children's names with the
  // prefix and key in place, as this search would with the whole name.
  TElement* FindElementByName(std::string_view name) const final { return TEntity::FindElementByName(name); }

  // ---- the current element ----
  // Inline for a current child held plainly: every level of every row asks.
  TElement* AktualniPrvek() const { return currentListed_ ? currentListed_ : aktualniSlabe(); }
  void SetAktualniPrvek(TElement* e);
  TElement* AktualniPrvekVzdy();
  TElement* AktualniPrvekVzdyN();
  TElement* AktualniPrvekKdyzJe();
  // The key of the current element; "PrvekNeni" when there is none or it is
  // not a child of this set.
  std::string JmenoAktualnihoPrvku() const;
  virtual void SetJmenoAktualnihoPrvku(std::string key);
  const std::string& JmenoStarehoPrvku() const { return jmenoStareho_; }
  void SetJmenoStarehoPrvku(std::string v) { jmenoStareho_ = std::move(v); }
  std::int32_t PoradiAktualnihoPrvku() const;
  std::int32_t PocetPrvku() const;
  bool AktualniJeVMnozine() const;
  void AktualniNaDalsi();
  void NastavPrvniAktualniRekurz();
  bool ObsahujePrvek(const TElement* e) const;
  std::int32_t PocetZobrazovanych() const;

  // ---- insertion by key ----
  // Adds an element of the element class (others are refused with a
  // message); it is prefixed unless its name already is, and becomes current.
  // Final: SetNovyPrvek and SetNovyPrvekVzdy add their fresh elements past it (addNew).
  void SetNextElement(TElement* e) final;
  // Creates the element of the key unless it exists; when it exists the
  // current element becomes nil.
  virtual void SetNovyPrvek(std::string key);
  // Always creates an element of the key (a set may hold one key twice).
  virtual void SetNovyPrvekVzdy(std::string key);
  // Selects the element of the key, creating it when missing.
  virtual void SetNovyNeboAktualniPrvek(std::string key);

  bool NechavatJenJedenPrvek() const { return jenJeden_; }
  void SetNechavatJenJedenPrvek(bool v) { jenJeden_ = v; }

  // ---- searches by the text of a published property ----
  // Equal: trimmed and upper-cased. The current element when it is equal,
  // else the last equal child; nil for none.
  TElement* PrvekPodleHodnotyProperty(std::string_view property, std::string_view value) const;
  bool ExistujePrvekSHodnotou(std::string_view property, std::string_view value) const;
  std::int32_t PocetPrvkuSHodnotou(std::string_view property, std::string_view value) const;
  // The result property of the last child whose key property is equal to
  // keyValue; "*0" for an empty set, "*" when no key matches.
  std::string HodnotaPodleHodnoty(std::string_view keyProperty, std::string_view keyValue,
                                  std::string_view resultProperty) const;
  // The child with the greatest value as a number (first of equal maxima);
  // values of -1E21 and less do not count; nil for none.
  TElement* PrvekSNejvetsiHodnotou(std::string_view property) const;
  // In a set sorted ascending by the property (texts without diacritics,
  // trimmed): the index of the last element not greater than the key, 0 when
  // the key sorts before all, -1 for an empty set.
  int IndexPodleTextuBinarne(std::string_view property, std::string_view key) const;
  // Adds every element whose text equals the key exactly (one run of a
  // sorted set) to the target set too.
  void PrvkySTextemDoMnoziny(std::string_view property, std::string_view key, TLesniMnozina& target) const;
  // The run of elements equal to value in a set sorted ascending by an
  // integer property. Without one, count is 0 and first is where the value
  // would be inserted (0 below every element).
  struct Range {
    int first = 0;
    int count = 0;
  };
  Range RozsahPodleCislaBinarne(std::string_view property, std::int32_t value) const;

  // ---- aggregates ----
  double SoucetProperty(std::string_view property) const;
  std::string SpojHodnotyProperty(std::string_view property, std::string_view separator) const;
  void NastavPropertuVsem(std::string_view property, const std::string& value);
  // Writes the pieces of text between separators to the property of child
  // 0, 1, ..., creating children while there are too few. "NAME" names the
  // children prefix + " " + piece. An empty last piece is not written.
  void RozlozDoProperty(std::string_view property, std::string_view text, std::string_view separator);
  void RozlozDoJmen(std::string_view text, std::string_view separator);
  // Orders the children by an integer property (descending keeps equal
  // values in their order, ascending reverses them); the last element put
  // back is current afterwards.
  void SetridPodleProperty(std::string_view property, bool ascending);

  // ---- file binding and the sharing lock ----
  const std::string& AdresaGremu() const { return adresa_; }
  void SetAdresaGremu(std::string v) { adresa_ = std::move(v); }
  bool KontrolovatSdileni() const { return kontrolovat_; }
  void SetKontrolovatSdileni(bool v) { kontrolovat_ = v; }
  bool PouzeCteni() const { return pouzeCteni_; }
  // Runs the sharing-lock protocol (element_files.h, RunSharingProtocol).
  void SetPouzeCteni(bool readOnly);
  // Only for the lock protocol: the flag without the protocol.
  void StorePouzeCteni(bool readOnly) { pouzeCteni_ = readOnly; }

 protected:
  // SetNovyNeboAktualniPrvek with this class's own selection and creation,
  // for a set whose overrides of both only normalise the key: it is
  // normalised once, by the caller.
  void vyberNeboVytvor(std::string key);
  // SetNovyNeboAktualniPrvek through the virtual steps, one after the other.
  void vyberKroky(std::string key);

 private:
  // AktualniPrvek for a current element held through the weak link.
  TElement* aktualniSlabe() const;
  TElement* childWithKey(std::string_view key) const;
  TElement* newElementOfClass() const;
  // Names an element just made through the element class NameForKey(key);
  // a forest element's name is written in place, without a string between.
  void nameNew(TElement& e, std::string_view key) const;
  // NameForKey(key) written over `out` (no part of key).
  void writeNameForKey(std::string& out, std::string_view key) const;
  // The same with the whole name already made, which the element takes over.
  void nameNewAs(TElement& e, std::string&& name) const;
  // The key of an element just named by nameNew or nameNewAs with key, as
  // keyView reads it from its name (scratch for a name not kept as text).
  std::string_view keyOfNew(const TElement& e, std::string_view key, std::string& scratch) const;
  // Whether the name begins with the prefix and its blank. Inline, letter
  // by letter: every selection reads the key of a name (prefixes are short).
  bool hasPrefix(std::string_view name) const {
    const std::size_t n = predpona_.size();
    if (name.size() <= n || name[n] != ' ') return false;
    for (std::size_t i = 0; i < n; ++i)
      if (name[i] != predpona_[i]) return false;
    return true;
  }
  // KeyOfName in place: the name without the prefix and its blank.
  std::string_view keyView(std::string_view name) const {
    return hasPrefix(name) ? name.substr(predpona_.size() + 1) : name;
  }
  // Whether keyView(name) is key, without a call: the first-current walk
  // asks it of every set it passes.
  [[gnu::always_inline]] bool keyIs(std::string_view name, std::string_view key) const {
    if (isNameOfKey(name, key)) return true;
    // Without the prefix and its blank the name is its own key.
    return name == key && !hasPrefix(name);
  }
  // What the walk of NastavPrvniAktualniRekurz does in each set: the first
  // element becomes current, as SetAktualniPrvek makes it, unless it is
  // current and its key is the remembered one (a set of one element, as
  // loaded). The current element is read once.
  void selectFirst();
  // The element's own name with the set's prefix, unless it has it.
  void givePrefix(TElement& e) const;
  // The one-element rule: every other element of the class is freed.
  void freeOthersOfClass(const TElement* keep);
  // Adds a fresh element of the element class, already named with the
  // prefix, and makes it current; key is the key of its name, remembered.
  void addNew(TElement* e, std::string_view key);
  // What SetNextElement does with an element just made through the element
  // class: it holds nothing yet, so nothing needs checking before it is named
  // and added.
  void addMadeNow(TElement* e);
  // Makes e current; child says whether it is in the child list. A listed
  // owner-keeping child is held plainly (see currentListed_), anything else
  // through the weak link.
  void holdCurrent(TElement* e, bool child);
  // JmenoAktualnihoPrvku as a view (into scratch or the element's name).
  std::string_view currentKey(std::string& scratch) const;

  void beforeChildLeaves() override;

  // The current element: a listed child that keeps its owners is held
  // plainly until a child leaves the list (it cannot die or leave unseen);
  // any other current element through a weak link, which costs it a handle.
  mutable TElement* currentListed_ = nullptr;
  mutable WeakRef<TElement> current_;
  // Whether the current element was a child when last seen, and the child
  // list's change count then: a current child that has left is dropped.
  mutable bool currentWasChild_ = false;
  mutable std::uint32_t currentStamp_ = 0;
  std::string adresa_;
  bool kontrolovat_ = false;
  bool pouzeCteni_ = false;
  std::string predpona_;
  std::string jmenoStareho_;
  bool jenJeden_ = false;
  const ClassInfo* elementClass_;
  // What the element class is, asked for every element made: a forest
  // element (its name kept in place) and an element that keeps its owners.
  bool elementForest_ = true;
  bool elementOwners_ = true;
  // The set class that replaces neither step, named by InitForestSet: a set
  // of exactly that class selects through vyberNeboVytvor. A class derived
  // from it is another class, so its overrides keep the steps.
  const std::type_info* zakladniKroky_ = nullptr;

  template <class E, class S, std::size_t N>
  friend void InitForestSet(S& set, const char (&prefix)[N]);
};

// A set class of element class E and a fixed prefix, for the one-line set
// declarations of the model (TPorostMN, TDrevinaMN, ...).
// S, the set's own class, selects in one pass unless it replaces a step.
template <class E, class S, std::size_t N>
void InitForestSet(S& set, const char (&prefix)[N]) {
  // What SetElementClass and SetPredponaName store, the kinds of E known
  // here: every child set of a new element is made through this.
  set.elementClass_ = &E::staticClass();
  set.elementForest_ = std::is_base_of_v<TObecnyLesniPrvek, E>;
  set.elementOwners_ = std::is_base_of_v<TOwnerEntity, E>;
  writeLiteral(set.predpona_, prefix);
  using Select = void (TLesniMnozina::*)(std::string);
  constexpr bool ownSteps = std::is_same_v<decltype(&S::SetNovyPrvek), Select> &&
                            std::is_same_v<decltype(&S::SetJmenoAktualnihoPrvku), Select>;
  set.zakladniKroky_ = ownSteps ? &typeid(S) : nullptr;
}

}  // namespace lhp
