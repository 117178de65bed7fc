// The keyed set of forest elements: naming by prefix and key, the current element, searches and aggregates.

#include "forest/base/forest_set.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <typeinfo>
#include <unordered_set>
#include <utility>

#include "base/codepage.h"
#include "base/number_format.h"
#include "base/string_helpers.h"
#include "forest/base/element_files.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

constexpr const char* kNoElement = "PrvekNeni";

// Names up to this length are held in a string's own room.
constexpr std::size_t kShortName = 15;

std::string folded(std::string_view text) { return UpperCaseCz(TrimBlanks(text)); }

std::string valueOf(const TElement* e, std::string_view property) { return ReadPropAsText(e, property); }

// Reads one property of many children: the property is looked up once per class.
class PropertyOfEach {
 public:
  explicit PropertyOfEach(std::string_view name) : name_(name) {}
  std::string operator()(const TElement* e) {
    if (!e || name_.empty()) return std::string();
    const ClassInfo& c = e->classInfo();
    if (&c != class_) {
      class_ = &c;
      prop_ = c.find(name_);
    }
    return ReadPropInfoAsText(e, prop_);
  }

 private:
  std::string_view name_;
  const ClassInfo* class_ = nullptr;
  const PropInfo* prop_ = nullptr;
};

// A value compared as folded() compares, without folding every text when the
// value is ASCII: Czech capitals take ASCII letters only to ASCII ones and
// no other character to ASCII.
class FoldedValue {
 public:
  explicit FoldedValue(std::string_view value) : trimmed_(TrimBlanksView(value)) {
    ascii_ = std::all_of(trimmed_.begin(), trimmed_.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    if (!ascii_) folded_ = UpperCaseCz(trimmed_);
  }
  bool matches(std::string_view text) const {
    return ascii_ ? SameTextAscii(TrimBlanksView(text), trimmed_) : folded(text) == folded_;
  }

 private:
  std::string_view trimmed_;
  bool ascii_ = true;
  std::string folded_;
};

// The remembered key written over in place: a short key fits the room the
// string has, and a plain append skips the general replace (the key never
// lies inside the string written).
void writeKey(std::string& to, std::string_view key) {
  to.clear();
  to.append(key.data(), key.size());
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

LHP_DEFINE_CLASS(TLesniMnozina, [](ClassBuilder<TLesniMnozina>& b) {
  // The current element is a link into the children: it travels by key
  // (JmenoAktualnihoPrvku), never as a reference that copies would share.
  b.computed<TElement*>(
       "AktualniPrvek", [](const TLesniMnozina& s) { return s.AktualniPrvek(); },
       [](TLesniMnozina& s, TElement* e) { s.SetAktualniPrvek(e); })
      .neverStored();
  b.computed<TElement*>(
       "AktualniPrvekVzdy", [](const TLesniMnozina& s) { return const_cast<TLesniMnozina&>(s).AktualniPrvekVzdy(); },
       nullptr)
      .neverStored();
  b.computed<TElement*>(
       "AktualniPrvekVzdyN",
       [](const TLesniMnozina& s) { return const_cast<TLesniMnozina&>(s).AktualniPrvekVzdyN(); }, nullptr)
      .neverStored();
  b.computed<TElement*>(
       "AktualniPrvekKdyzJe",
       [](const TLesniMnozina& s) { return const_cast<TLesniMnozina&>(s).AktualniPrvekKdyzJe(); }, nullptr)
      .neverStored();
  b.prop("JmenoAktualnihoPrvku", &TLesniMnozina::JmenoAktualnihoPrvku, &TLesniMnozina::SetJmenoAktualnihoPrvku);
  b.prop("JmenoStarehoPrvku", &TLesniMnozina::JmenoStarehoPrvku, &TLesniMnozina::SetJmenoStarehoPrvku);
  b.writeOnly("NovyPrvek", &TLesniMnozina::SetNovyPrvek);
  b.writeOnly("NovyPrvekVzdy", &TLesniMnozina::SetNovyPrvekVzdy);
  b.writeOnly("NovyNeboAktualniPrvek", &TLesniMnozina::SetNovyNeboAktualniPrvek);
  b.readOnly("PoradiAktualnihoPrvku", &TLesniMnozina::PoradiAktualnihoPrvku).neverStored();
  b.readOnly("PocetPrvku", &TLesniMnozina::PocetPrvku).neverStored();
  b.prop("NechavatJenJedenPrvek", &TLesniMnozina::NechavatJenJedenPrvek, &TLesniMnozina::SetNechavatJenJedenPrvek);
  b.prop("PredponaName", &TLesniMnozina::PredponaName, &TLesniMnozina::SetPredponaName);
  b.prop("AdresaGremu", &TLesniMnozina::AdresaGremu, &TLesniMnozina::SetAdresaGremu);
  b.prop("KontrolovatSdileni", &TLesniMnozina::KontrolovatSdileni, &TLesniMnozina::SetKontrolovatSdileni);
  b.prop("PouzeCteni", &TLesniMnozina::PouzeCteni, &TLesniMnozina::SetPouzeCteni);
})

TLesniMnozina::TLesniMnozina() : elementClass_(&TObecnyLesniPrvek::staticClass()) { SetHistorie("h"); }

void TLesniMnozina::SetElementClass(const ClassInfo& cls) {
  elementClass_ = &cls;
  elementForest_ = cls.inheritsFrom(TObecnyLesniPrvek::staticClass());
  elementOwners_ = cls.inheritsFrom(TOwnerEntity::staticClass());
}

std::string TLesniMnozina::NameForKey(std::string_view key) const {
  std::string name;
  writeNameForKey(name, key);
  return name;
}

void TLesniMnozina::writeNameForKey(std::string& out, std::string_view key) const {
  // Written in place: every new element of a key is named by one.
  const std::size_t n = predpona_.size();
  const std::size_t total = n + 1 + key.size();
  if (total <= kShortName) {
    // Nearly every name: put together letter by letter and copied once into
    // the string's own room, without a call per piece; a plain append skips
    // the general replace (nothing overlaps).
    char buf[kShortName];
    for (std::size_t i = 0; i < n; ++i) buf[i] = predpona_[i];
    buf[n] = ' ';
    for (std::size_t i = 0; i < key.size(); ++i) buf[n + 1 + i] = key[i];
    out.clear();
    out.append(buf, total);
    return;
  }
  out.clear();
  out.reserve(total);
  out.append(predpona_);
  out.push_back(' ');
  out.append(key);
}

std::string TLesniMnozina::KeyOfName(std::string_view name) const { return std::string(keyView(name)); }

// ---- the current element -------------------------------------------------------

TElement* TLesniMnozina::aktualniSlabe() const {
  TElement* e = current_.get();
  if (!e) return nullptr;
  if (currentWasChild_ && currentStamp_ != ChangeCount()) {
    if (IndexOf(e) < 0) {
      // It left the set (freed, removed or moved elsewhere): no current element.
      current_.reset();
      currentWasChild_ = false;
      return nullptr;
    }
    currentStamp_ = ChangeCount();
  }
  return e;
}

void TLesniMnozina::SetAktualniPrvek(TElement* e) {
  // JmenoAktualnihoPrvku written over the remembered key in place: the walks
  // move the current element of every set they pass.
  std::string scratch;
  if (const std::string_view key = currentKey(scratch); key != jmenoStareho_) writeKey(jmenoStareho_, key);
  // The listed current element is a child.
  holdCurrent(e, e && (e == currentListed_ || IndexOf(e) >= 0));
}

void TLesniMnozina::holdCurrent(TElement* e, bool child) {
  if (child && e && e->HasOwner(this)) {
    currentListed_ = e;
    current_.reset();
  } else {
    currentListed_ = nullptr;
    current_ = e;
  }
  currentWasChild_ = child;
  currentStamp_ = ChangeCount();
}

TElement* TLesniMnozina::AktualniPrvekVzdy() {
  if (!AktualniPrvek()) SetNovyNeboAktualniPrvek("Vzdy");
  return AktualniPrvek();
}

TElement* TLesniMnozina::AktualniPrvekVzdyN() {
  if (AktualniPrvek()) return AktualniPrvek();
  if (Count() == 0) return AktualniPrvekVzdy();
  holdCurrent(GetElement(0), true);
  return AktualniPrvek();
}

TElement* TLesniMnozina::AktualniPrvekKdyzJe() {
  if (Count() == 0) {
    currentListed_ = nullptr;
    current_.reset();
    currentWasChild_ = false;
    return nullptr;
  }
  if (!AktualniPrvek()) holdCurrent(GetElement(Count() - 1), true);
  return AktualniPrvek();
}

std::string_view TLesniMnozina::currentKey(std::string& scratch) const {
  TElement* e = AktualniPrvek();
  // An element held plainly is a child (see currentListed_).
  if (!e || (e != currentListed_ && IndexOf(e) < 0)) return kNoElement;
  return keyView(e->nameView(scratch));
}

std::string TLesniMnozina::JmenoAktualnihoPrvku() const {
  std::string scratch;
  return std::string(currentKey(scratch));
}

namespace {
bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// The first child named NameForKey(key) ignoring letter case, for a prefix
// and key in ASCII: what FindElementByName finds for that name, without
// building it (a name in ASCII is compared by ASCII letter case alone).
TElement* childNamedKeyAscii(const TLesniMnozina& set, std::string_view key) {
  const auto* children = set.Children();
  if (!children) return nullptr;
  const std::string& prefix = set.PredponaName();
  const std::size_t n = prefix.size();
  const std::size_t total = n + 1 + key.size();
  std::string scratch;
  for (TElement* c : *children) {
    if (!c) continue;
    const std::string_view own = c->nameView(scratch);
    if (own.size() == total && own[n] == ' ' && SameTextAscii(own.substr(0, n), prefix) &&
        SameTextAscii(own.substr(n + 1), key))
      return c;
  }
  return nullptr;
}

// What the prefix case of childOfKey adds: files written before names were
// always prefixed hold elements named by a key that itself begins with the
// prefix ("PORT"), still found by it.
TElement* childNamedUnprefixed(const TLesniMnozina& set, std::string_view key) {
  const std::string& prefix = set.PredponaName();
  if (!prefix.empty() && startsWith(key, prefix)) {
    TElement* e = set.FindElementByName(key);
    // Its name without the prefix and blank: the key of its name is itself.
    if (e) {
      const std::string own = e->Name();
      if (set.KeyOfName(own).size() == own.size()) return e;
    }
  }
  return nullptr;
}

// The child of a key whose name (NameForKey) is given.
TElement* childOfKey(const TLesniMnozina& set, std::string_view key, std::string_view name) {
  if (TElement* e = set.FindElementByName(name)) return e;
  return childNamedUnprefixed(set, key);
}

// childOfKey without the name: built only when the prefix or key is not ASCII.
TElement* childOfKey(const TLesniMnozina& set, std::string_view key) {
  if (isAscii(set.PredponaName()) && isAscii(key)) {
    if (TElement* e = childNamedKeyAscii(set, key)) return e;
    return childNamedUnprefixed(set, key);
  }
  return childOfKey(set, key, set.NameForKey(key));
}

}  // namespace

TElement* TLesniMnozina::childWithKey(std::string_view key) const { return childOfKey(*this, key); }

namespace {
// While SetNovyNeboAktualniPrvek of a set selects: that set; and the set
// whose selection found no element, with the key, for its SetNovyPrvek
// right after. Between the two nothing renames or adds a child, so that
// key needs no second search.
thread_local const TLesniMnozina* vybirajici = nullptr;
thread_local const TLesniMnozina* bezPrvku = nullptr;
thread_local std::string klicBezPrvku;
}  // namespace

void TLesniMnozina::SetJmenoAktualnihoPrvku(std::string key) {
  TElement* e = childWithKey(key);
  if (!e && vybirajici == this) {
    bezPrvku = this;
    klicBezPrvku.swap(key);
  }
  SetAktualniPrvek(e);
}

std::int32_t TLesniMnozina::PoradiAktualnihoPrvku() const {
  TElement* e = AktualniPrvek();
  int i = e ? IndexOf(e) : -1;
  return i < 0 ? 0 : i;
}

std::int32_t TLesniMnozina::PocetPrvku() const { return CountOfClass(*elementClass_); }

bool TLesniMnozina::AktualniJeVMnozine() const {
  TElement* e = AktualniPrvek();
  return e && IndexOf(e) >= 0;
}

void TLesniMnozina::AktualniNaDalsi() {
  if (Count() == 0) return;
  TElement* e = AktualniPrvek();
  int i = e ? IndexOf(e) : -1;
  if (i < 0) {
    SetAktualniPrvek(GetElement(0));
  } else if (i + 1 < Count()) {
    SetAktualniPrvek(GetElement(i + 1));
  }
}

void TLesniMnozina::selectFirst() {
  // Count marks the list as asked for, as every list operation does; the
  // first child is then read in place.
  if (Count() <= 0) return;
  const auto* children = Children();
  if (!children || children->empty()) return;
  TElement* first = children->front();
  // The current element read once: what SetAktualniPrvek would read again.
  TElement* current = AktualniPrvek();
  std::string scratch;
  if (first && current == first && keyIs(first->nameView(scratch), jmenoStareho_)) return;
  // SetAktualniPrvek(first) with that reading: the key of the current
  // element (an element held plainly is a child) is remembered.
  const std::string_view key = !current || (current != currentListed_ && IndexOf(current) < 0)
                                   ? std::string_view(kNoElement)
                                   : keyView(current->nameView(scratch));
  if (key != jmenoStareho_) writeKey(jmenoStareho_, key);
  // The first child is listed: held as holdCurrent holds it, in place.
  if (first && first->HasOwner(this)) {
    currentListed_ = first;
    current_.reset();
    currentWasChild_ = true;
    currentStamp_ = ChangeCount();
    return;
  }
  holdCurrent(first, first != nullptr);
}

namespace {
// What the first-current walk needs of a class, asked once per class in a
// row of children (a set's elements are mostly of one class).
// Keyed by the dynamic type, read from the object without a call (a
// class's information is asked only when the type changes).
struct WalkClass {
  const std::type_info* type = nullptr;
  bool forest = false;
  bool set = false;
};
}  // namespace

void TLesniMnozina::NastavPrvniAktualniRekurz() {
  // Every set below, through any forest element, each once (shared children).
  // Selecting frees nothing, so the pending elements stay alive. An element
  // whose only owner is the one it was reached from is reached once (no
  // entity holds itself): only the shared ones are remembered.
  // The shared ones of a plan are few, and so are the pending elements of a
  // compartment: both sit in place until there are many (the walk runs
  // for every compartment loaded).
  constexpr std::size_t kFewShared = 32;
  std::array<const TElement*, kFewShared> sharedFew;
  std::size_t sharedCount = 0;
  std::unordered_set<const TElement*> sharedMany;
  auto firstTime = [&](const TElement* x) {
    if (!sharedMany.empty()) return sharedMany.insert(x).second;
    const auto fewEnd = sharedFew.begin() + static_cast<std::ptrdiff_t>(sharedCount);
    if (std::find(sharedFew.begin(), fewEnd, x) != fewEnd) return false;
    if (sharedCount < kFewShared) {
      sharedFew[sharedCount++] = x;
    } else {
      sharedMany.insert(sharedFew.begin(), sharedFew.end());
      sharedMany.insert(x);
    }
    return true;
  };
  // Last in, first out, each with whether it is a set (known when pushed).
  // The ones in place below those on the heap; the order of the sets does
  // not matter, as selecting one touches no other.
  struct Pending {
    TObecnyLesniPrvek* e;
    bool set;
  };
  constexpr std::size_t kFewPending = 64;
  std::array<Pending, kFewPending> pendingFew;
  std::size_t pendingCount = 0;
  std::vector<Pending> pendingMore;
  firstTime(this);
  const ClassInfo& setClass = TLesniMnozina::staticClass();
  const ClassInfo& forestClass = TObecnyLesniPrvek::staticClass();
  WalkClass last;
  Pending at{this, true};
  for (;;) {
    if (at.set) static_cast<TLesniMnozina*>(at.e)->selectFirst();
    if (const auto* children = at.e->Children()) {
      for (TElement* c : *children) {
        if (!c) continue;
        const std::type_info& type = typeid(*c);
        if (&type != last.type) {
          last.type = &type;
          const ClassInfo& cls = c->classInfo();
          last.forest = cls.inheritsFrom(forestClass);
          last.set = last.forest && cls.inheritsFrom(setClass);
        }
        if (!last.forest) continue;
        auto* f = static_cast<TObecnyLesniPrvek*>(c);
        // An element that is not a set and holds nothing has nothing to select
        // (most of a plan's elements: the species rows).
        if (!last.set && (!f->Children() || f->Children()->empty())) continue;
        const bool onlyHere = f->OwnersCount() == 1 && f->HasOwner(at.e);
        if (!onlyHere && !firstTime(f)) continue;
        if (pendingMore.empty() && pendingCount < kFewPending) {
          pendingFew[pendingCount++] = Pending{f, last.set};
        } else {
          pendingMore.push_back(Pending{f, last.set});
        }
      }
    }
    if (!pendingMore.empty()) {
      at = pendingMore.back();
      pendingMore.pop_back();
    } else if (pendingCount > 0) {
      at = pendingFew[--pendingCount];
    } else {
      return;
    }
  }
}

bool TLesniMnozina::ObsahujePrvek(const TElement* e) const { return e && IndexOf(e) >= 0; }

std::int32_t TLesniMnozina::PocetZobrazovanych() const {
  const auto* children = Children();
  if (!children) return 0;
  return static_cast<std::int32_t>(std::count_if(children->begin(), children->end(), [](TElement* c) {
    auto* f = As<TObecnyLesniPrvek>(c);
    return f && f->Zobrazeny();
  }));
}

// ---- insertion by key -----------------------------------------------------------

TElement* TLesniMnozina::newElementOfClass() const {
  Object* o = elementClass_->create();
  // Made by the element class itself: an element exactly when that class is one.
  if (o && elementClass_->isElementClass()) return static_cast<TElement*>(o);
  delete o;
  return nullptr;
}

void TLesniMnozina::nameNew(TElement& e, std::string_view key) const {
  if (elementForest_) {
    // Its SetName only keeps the name (final there).
    writeNameForKey(static_cast<TObecnyLesniPrvek&>(e).nameInPlace(), key);
    return;
  }
  e.SetName(NameForKey(key));
}

std::string_view TLesniMnozina::keyOfNew(const TElement& e, std::string_view key, std::string& scratch) const {
  // A forest element keeps the name it was given, prefix, blank and key.
  return elementForest_ ? key : keyView(e.nameView(scratch));
}

void TLesniMnozina::nameNewAs(TElement& e, std::string&& name) const {
  if (elementForest_) {
    static_cast<TObecnyLesniPrvek&>(e).nameInPlace() = std::move(name);
    return;
  }
  e.SetName(name);
}

void TLesniMnozina::SetNextElement(TElement* e) {
  if (!e) return;
  if (!e->InheritsFrom(*elementClass_)) {
    ShowMessage("Prvek \"" + e->Name() + "\" neni typem pro mnozinu \"" + Name() + "\"");
    return;
  }
  SetAktualniPrvek(e);
  givePrefix(*e);
  if (jenJeden_) freeOthersOfClass(e);
  if (IndexOf(e) < 0) TEntity::SetNextElement(e);
  SetAktualniPrvek(e);
}

void TLesniMnozina::givePrefix(TElement& e) const {
  // The prefix counts with its blank: a key that merely begins with the
  // prefix letters ("PORT" in a set of "POR") still gets it.
  std::string scratch;
  const std::string_view own = e.IsNameStored() ? e.nameView(scratch) : std::string_view();
  if (!hasPrefix(own)) e.SetName(NameForKey(own));
}

void TLesniMnozina::freeOthersOfClass(const TElement* keep) {
  for (int i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;
    TElement* c = GetElement(i);
    if (c && c != keep && c->InheritsFrom(*elementClass_)) FreeElement(c);
  }
}

void TLesniMnozina::SetNovyPrvek(std::string key) {
  std::string name = NameForKey(key);
  // Within SetNovyNeboAktualniPrvek: the search by this key has just found nothing.
  const bool nenalezen = bezPrvku == this && klicBezPrvku == key;
  if (bezPrvku == this) bezPrvku = nullptr;
  if (!nenalezen && FindElementByName(name)) {
    SetAktualniPrvek(nullptr);
    return;
  }
  TElement* e = newElementOfClass();
  if (!e) return;
  nameNewAs(*e, std::move(name));
  std::string scratch;
  addNew(e, keyOfNew(*e, key, scratch));
}

void TLesniMnozina::addNew(TElement* e, std::string_view key) {
  // What SetNextElement does for an element it cannot yet hold, whose class
  // is the element class and whose name is already prefixed: it ends
  // current, and the remembered key is its own.
  if (jenJeden_) freeOthersOfClass(e);
  try {
    if (elementOwners_) {
      appendOwnerKeepingMadeNow(static_cast<TOwnerEntity*>(e));
    } else {
      appendMadeNow(e);
    }
  } catch (...) {
    delete e;
    throw;
  }
  // Listed and, when owner-keeping, held plainly: it cannot die or leave
  // without the list telling us first (beforeChildLeaves). An element
  // that keeps its owners has just been given this set as one.
  if (elementOwners_) {
    currentListed_ = e;
    current_.reset();
    currentWasChild_ = true;
    currentStamp_ = ChangeCount();
  } else {
    holdCurrent(e, true);
  }
  writeKey(jmenoStareho_, key);
}

void TLesniMnozina::addMadeNow(TElement* e) {
  givePrefix(*e);
  std::string scratch;
  addNew(e, keyView(e->nameView(scratch)));
}

void TLesniMnozina::beforeChildLeaves() {
  if (!currentListed_) return;
  current_ = currentListed_;
  currentListed_ = nullptr;
  currentWasChild_ = true;
  currentStamp_ = ChangeCount();
}

void TLesniMnozina::SetNovyPrvekVzdy(std::string key) {
  TElement* e = newElementOfClass();
  if (!e) return;
  // The key with the prefix, unless it has it (givePrefix in one step).
  std::string scratch;
  if (hasPrefix(key)) {
    nameNewAs(*e, std::move(key));
    addNew(e, keyView(e->nameView(scratch)));
  } else {
    nameNew(*e, key);
    addNew(e, keyOfNew(*e, key, scratch));
  }
}

namespace {
// The selection tells SetNovyPrvek a key it found nothing for (vybirajici).
struct Hledani {
  const TLesniMnozina* pred;
  explicit Hledani(const TLesniMnozina* s) : pred(vybirajici) {
    vybirajici = s;
    bezPrvku = nullptr;
  }
  ~Hledani() {
    vybirajici = pred;
    bezPrvku = nullptr;
  }
  Hledani(const Hledani&) = delete;
  Hledani& operator=(const Hledani&) = delete;
};
}  // namespace

void TLesniMnozina::SetNovyNeboAktualniPrvek(std::string key) {
  if (zakladniKroky_ && typeid(*this) == *zakladniKroky_) {
    vyberNeboVytvor(std::move(key));
    return;
  }
  vyberKroky(std::move(key));
}

void TLesniMnozina::vyberKroky(std::string key) {
  Hledani hledani(this);
  SetJmenoAktualnihoPrvku(key);
  vybirajici = hledani.pred;
  if (!AktualniPrvek()) SetNovyPrvek(key);
}

void TLesniMnozina::vyberNeboVytvor(std::string key) {
  // This class's SetJmenoAktualnihoPrvku and SetNovyPrvek in one pass: the
  // name of the key is built once, and a key found missing makes its
  // element at once. The marks of the selection end as the two leave them.
  Hledani hledani(this);
  vybirajici = hledani.pred;
  if (TElement* found = childOfKey(*this, key)) {
    SetAktualniPrvek(found);
    // A child found becomes current; otherwise the general step decides.
    if (!AktualniPrvek()) TLesniMnozina::SetNovyPrvek(std::move(key));
    return;
  }
  // The element made becomes current with its own key remembered: what
  // selecting nothing first would leave matters only when none is made.
  TElement* e = newElementOfClass();
  if (!e) {
    SetAktualniPrvek(nullptr);
    return;
  }
  nameNew(*e, key);
  std::string scratch;
  addNew(e, keyOfNew(*e, key, scratch));
}

// ---- searches ---------------------------------------------------------------------

TElement* TLesniMnozina::PrvekPodleHodnotyProperty(std::string_view property, std::string_view value) const {
  const FoldedValue wanted(value);
  PropertyOfEach read(property);
  TElement* current = AktualniPrvek();
  if (current && wanted.matches(read(current))) return current;
  TElement* found = nullptr;
  if (const auto* children = Children()) {
    for (TElement* c : *children) {
      if (c && wanted.matches(read(c))) found = c;
    }
  }
  return found;
}

bool TLesniMnozina::ExistujePrvekSHodnotou(std::string_view property, std::string_view value) const {
  return PrvekPodleHodnotyProperty(property, value) != nullptr;
}

std::int32_t TLesniMnozina::PocetPrvkuSHodnotou(std::string_view property, std::string_view value) const {
  const FoldedValue wanted(value);
  PropertyOfEach read(property);
  std::int32_t n = 0;
  if (const auto* children = Children()) {
    for (TElement* c : *children) {
      if (c && wanted.matches(read(c))) ++n;
    }
  }
  return n;
}

std::string TLesniMnozina::HodnotaPodleHodnoty(std::string_view keyProperty, std::string_view keyValue,
                                               std::string_view resultProperty) const {
  if (Count() == 0) return "*0";
  const FoldedValue wanted(keyValue);
  PropertyOfEach readKey(keyProperty);
  std::string answer = "*";
  for (TElement* c : *Children()) {
    if (c && wanted.matches(readKey(c))) answer = valueOf(c, resultProperty);
  }
  return answer;
}

TElement* TLesniMnozina::PrvekSNejvetsiHodnotou(std::string_view property) const {
  TElement* best = nullptr;
  double max = -1E21;
  if (const auto* children = Children()) {
    for (TElement* c : *children) {
      if (!c) continue;
      double v = StrToFloatAny(valueOf(c, property));
      if (v > max) {
        max = v;
        best = c;
      }
    }
  }
  return best;
}

int TLesniMnozina::IndexPodleTextuBinarne(std::string_view property, std::string_view key) const {
  int n = Count();
  if (n == 0) return -1;
  std::string wanted = RemoveDiacritics(TrimBlanks(key));
  auto textAt = [&](int i) { return RemoveDiacritics(TrimBlanks(valueOf(GetElement(i), property))); };
  // The first index whose text is greater than the key, less one.
  int lo = 0, hi = n;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (textAt(mid) > wanted) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo > 0 ? lo - 1 : 0;
}

void TLesniMnozina::PrvkySTextemDoMnoziny(std::string_view property, std::string_view key,
                                          TLesniMnozina& target) const {
  int i = IndexPodleTextuBinarne(property, key);
  if (i < 0) return;
  while (i > 0 && valueOf(GetElement(i - 1), property) == key) --i;
  std::vector<WeakRef<TElement>> run;
  for (; i < Count() && valueOf(GetElement(i), property) == key; ++i) run.emplace_back(GetElement(i));
  for (auto& r : run) {
    if (TElement* e = r.get()) target.SetNextElement(e);
  }
}

TLesniMnozina::Range TLesniMnozina::RozsahPodleCislaBinarne(std::string_view property, std::int32_t value) const {
  Range r;
  int n = Count();
  auto valueAt = [&](int i) { return GetElement(i)->ReadPropertyAsInteger(property); };
  int lo = 0, hi = n;
  while (lo < hi) {  // the first element not less than value
    int mid = lo + (hi - lo) / 2;
    if (valueAt(mid) < value) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  r.first = lo;
  while (lo < n && valueAt(lo) == value) ++lo;
  r.count = lo - r.first;
  return r;
}

// ---- aggregates ----------------------------------------------------------------------

double TLesniMnozina::SoucetProperty(std::string_view property) const {
  double sum = 0;
  if (const auto* children = Children()) {
    // The property of each class once, read as the number its text gives.
    // A row whose class does not publish it reads as "" and adds nothing;
    // forest elements keep the element's own HasProperty, which asks the
    // class, so only other elements are asked one by one.
    const ClassInfo* lastClass = nullptr;
    const PropInfo* p = nullptr;
    bool askEach = false;
    for (TElement* c : *children) {
      if (!c) continue;
      if (&c->classInfo() != lastClass) {
        lastClass = &c->classInfo();
        p = lastClass->find(property);
        askEach = !lastClass->inheritsFrom(TObecnyLesniPrvek::staticClass());
      }
      if (!p || (askEach && !c->HasProperty(property))) continue;
      sum += ReadPropInfoAsNumber(c, p);
    }
  }
  return sum;
}

std::string TLesniMnozina::SpojHodnotyProperty(std::string_view property, std::string_view separator) const {
  std::string joined;
  bool any = false;
  if (const auto* children = Children()) {
    for (TElement* c : *children) {
      if (!c || !c->HasProperty(property)) continue;
      if (any) joined += separator;
      joined += valueOf(c, property);
      any = true;
    }
  }
  return joined;
}

void TLesniMnozina::NastavPropertuVsem(std::string_view property, const std::string& value) {
  std::vector<WeakRef<TElement>> all;
  if (const auto* children = Children()) {
    for (TElement* c : *children) all.emplace_back(c);
  }
  for (auto& r : all) {
    if (TElement* e = r.get()) WritePropByName(e, property, value);
  }
}

namespace {
// ClassInfo::find remembered for the last class and name asked: a load
// spreads one column into the sets of many elements of one class. Class
// information lives as long as the program and never changes once built.
const PropInfo* propertyOfClass(const ClassInfo& cls, std::string_view property) {
  struct Asked {
    const ClassInfo* cls = nullptr;
    std::string property;
    const PropInfo* prop = nullptr;
  };
  thread_local Asked last;
  if (last.cls != &cls || last.property != property) {
    last.prop = cls.find(property);
    last.cls = &cls;
    last.property.assign(property.data(), property.size());
  }
  return last.prop;
}
}  // namespace

void TLesniMnozina::RozlozDoProperty(std::string_view property, std::string_view text, std::string_view separator) {
  const bool names = SameTextAscii(property, "NAME");
  // The property of each class looked up once: the pieces go to the
  // children in order, mostly of one class.
  const ClassInfo* lastClass = nullptr;
  const PropInfo* prop = nullptr;
  std::string value;
  std::size_t start = 0;
  for (std::size_t i = 0;; ++i) {
    // The next piece: up to the next separator, or the rest of the text
    // (a separator of several characters is one separator).
    const std::size_t at = separator.empty() ? std::string_view::npos : text.find(separator, start);
    const bool last = at == std::string_view::npos;
    const std::string_view piece = last ? text.substr(start) : text.substr(start, at - start);
    if (last && piece.empty()) return;  // an empty last piece is not written
    TElement* namedNow = nullptr;
    while (Count() <= static_cast<int>(i)) {
      TElement* e = newElementOfClass();
      if (!e) return;
      const int before = Count();
      if (names && !jenJeden_ && before == static_cast<int>(i) && As<TObecnyLesniPrvek>(e)) {
        // It lands at this piece's place: named once, with the piece. The
        // key remembered is the one of a fresh element named by the prefix.
        nameNew(*e, piece);
        addNew(e, std::string_view());
        namedNow = e;
      } else {
        addMadeNow(e);
      }
      if (Count() == before) {  // merged away: nothing to write into
        delete e;
        return;
      }
    }
    TElement* c = GetElement(static_cast<int>(i));
    if (c && c != namedNow) {
      if (names) {
        c->SetName(NameForKey(piece));
      } else {
        if (&c->classInfo() != lastClass) {
          lastClass = &c->classInfo();
          prop = propertyOfClass(*lastClass, property);
        }
        value.assign(piece.data(), piece.size());
        WritePropFromText(c, prop, value);
      }
    }
    if (last) return;
    start = at + separator.size();
  }
}

void TLesniMnozina::RozlozDoJmen(std::string_view text, std::string_view separator) {
  RozlozDoProperty("NAME", text, separator);
}

void TLesniMnozina::SetridPodleProperty(std::string_view property, bool ascending) {
  if (Count() == 0) return;
  TElement* first = GetElement(0);
  if (!first || !first->HasProperty(property)) {
    ShowMessage("V prvcích množiny " + Name() + " není properta \"" + std::string(property) + "\"");
    return;
  }
  // Descending by value, equal values in their order: what repeatedly taking
  // out the first greatest element gives.
  std::vector<std::pair<std::int32_t, TElement*>> order;
  for (TElement* c : *Children()) order.emplace_back(c ? c->ReadPropertyAsInteger(property) : 0, c);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  // Empty the list without freeing (the elements still record the set as
  // their holder, so nothing frees them meanwhile), then put them back in
  // the new order, each forgetting its old record first.
  std::vector<TElement*> sorted;
  sorted.reserve(order.size());
  for (auto& o : order) sorted.push_back(o.second);
  if (ascending) std::reverse(sorted.begin(), sorted.end());
  Clear();
  for (TElement* e : sorted) {
    if (!e) continue;
    forgetHolder(e);
    if (e->InheritsFrom(*elementClass_)) {
      SetNextElement(e);
    } else {
      TEntity::SetNextElement(e);
    }
  }
}

void TLesniMnozina::SetPouzeCteni(bool readOnly) { RunSharingProtocol(*this, readOnly); }

}  // namespace lhp
