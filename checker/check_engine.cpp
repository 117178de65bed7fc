// The check engine's walk over one compartment.
#include "checker/check_engine.h"

#include <array>
#include <cstdint>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "checker/built_checks.h"
#include "checker/error_table.h"
#include "checker/gis_tables.h"
#include "checker/model_additions.h"
#include "forest/tree/exchange_forms.h"
#include "forest/base/forest_element.h"
#include "forest/management/management_sets.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/class_info.h"
#include "framework/core/property_access.h"
#include "framework/tools/general_helpers.h"

namespace lhp::checker {

namespace {

template <class T>
T& need(T* element, const char* what) {
  if (!element) throw CheckError(std::string("Chybí ") + what + ".");
  return *element;
}

std::string TrimRight(const std::string& s) {
  std::size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// The element of the set as the walk makes it current: by key (the set's
// own normalisation applies), then, when that key names an earlier element
// as well, the element itself, so that every element is examined.
enum class Made { Current, None, Duplicate };

// Padded keys can name an element only when some element's name ends in a
// blank: names are compared case-folded, and folding keeps blanks.
bool paddedKeysMayMatch(const TLesniMnozina& set) {
  std::string scratch;  // names read in place, not copied
  for (int i = 0; i < set.Count(); ++i) {
    const TElement* e = set.GetElement(i);
    if (!e) continue;
    const std::string_view name = e->nameView(scratch);
    if (!name.empty() && name.back() == ' ') return true;
  }
  return false;
}

// The search by key of a set being walked, answered without searching where
// it surely finds the element itself. SetJmenoAktualnihoPrvku of the sets
// that normalise no key makes current the first child, in child order, named
// prefix + " " + key in ASCII letter case when that name is ASCII
// (childWithKey, TEntity::FindElementByName): an element named so, with no
// earlier child of its name, is what the search finds. Whether an earlier
// child has its name is settled once per set, names of up to seven ASCII
// characters folded to one word each; other names, larger sets and sets of
// other classes take the search itself. The walk renames no element.
class KeySearch {
 public:
  template <class Set>
  static KeySearch of(const Set& set) {
    static const ClassInfo* const plain = &Set::staticClass();
    return KeySearch(set, &set.classInfo() == plain);
  }

  // True when SetJmenoAktualnihoPrvku(key) surely makes child `index`, the
  // element, current.
  bool findsItself(int index, const TElement& element, std::string_view key) const {
    if (index < 0 || index >= count_ || !first_[static_cast<std::size_t>(index)] ||
        set_.ChangeCount() != stamp_ || set_.GetElement(index) != &element)
      return false;
    const std::string& prefix = set_.PredponaName();
    if (prefix.size() + 1 + key.size() > kFoldMax) return false;
    std::uint64_t wanted = static_cast<std::uint64_t>(prefix.size() + 1 + key.size()) << 56;
    std::size_t at = 0;
    for (const char ch : prefix)
      if (!add(wanted, at, ch)) return false;
    if (!add(wanted, at, ' ')) return false;
    for (const char ch : key)
      if (!add(wanted, at, ch)) return false;
    return wanted == folded_[static_cast<std::size_t>(index)];
  }

 private:
  static constexpr int kMaxChildren = 32;
  static constexpr std::size_t kFoldMax = 7;  // characters; the top byte holds the size
  // Words no folded name makes (its size byte is at most seven).
  static constexpr std::uint64_t kNoFold = ~std::uint64_t{0};
  static constexpr std::uint64_t kNil = kNoFold - 1;

  KeySearch(const TLesniMnozina& set, bool plain) : set_(set) {
    if (!plain) return;
    const int count = set.Count();
    if (count > kMaxChildren) return;
    std::string scratch;
    for (int i = 0; i < count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const TElement* e = set.GetElement(i);
      folded_[k] = e ? fold(e->nameView(scratch)) : kNil;
      // A child whose name, or an earlier child's name, does not fold is
      // left to the search, which passes over a nil child.
      first_[k] = folded_[k] != kNoFold && folded_[k] != kNil;
      for (std::size_t j = 0; first_[k] && j < k; ++j)
        if (folded_[j] != kNil && (folded_[j] == kNoFold || folded_[j] == folded_[k])) first_[k] = false;
    }
    count_ = count;
    stamp_ = set.ChangeCount();
  }

  static bool add(std::uint64_t& word, std::size_t& at, char ch) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
    word |= static_cast<std::uint64_t>(static_cast<unsigned char>(UpperCaseAscii(ch))) << (8 * at);
    ++at;
    return true;
  }
  // SameTextAscii between two names that fold holds exactly when their words
  // are equal; a name that does not fold equals no name that does (its
  // length differs, or it holds a byte that ASCII letter case keeps).
  static std::uint64_t fold(std::string_view name) {
    if (name.size() > kFoldMax) return kNoFold;
    std::uint64_t word = static_cast<std::uint64_t>(name.size()) << 56;
    std::size_t at = 0;
    for (const char ch : name)
      if (!add(word, at, ch)) return kNoFold;
    return word;
  }

  const TLesniMnozina& set_;
  int count_ = 0;
  std::uint32_t stamp_ = 0;
  // Filled for the first count_ children only.
  std::array<std::uint64_t, kMaxChildren> folded_;
  std::array<bool, kMaxChildren> first_;
};

// SetJmenoAktualnihoPrvku(key) and the element it leaves current.
TElement* selectByKey(TLesniMnozina& set, const std::string& key, TElement& element, int index,
                      const KeySearch* search) {
  if (search && search->findsItself(index, element, key)) {
    set.SetAktualniPrvek(&element);
    return &element;
  }
  set.SetJmenoAktualnihoPrvku(key);
  return set.AktualniPrvek();
}

Made makeCurrent(TLesniMnozina& set, TElement& element, const std::string& key, bool paddedKeyMayMatch = true,
                 int index = -1, const KeySearch* search = nullptr) {
  const bool padded = !key.empty() && key.back() == ' ';
  TElement* found = nullptr;
  if (!padded || paddedKeyMayMatch) {
    found = selectByKey(set, key, element, index, search);
  } else {
    set.SetAktualniPrvek(nullptr);  // what the search that finds nothing leaves
  }
  if (!found) {
    // The 1998 loader names a species row by the code as stored ("DREV SM"),
    // while the normalised code is padded to three characters ("SM ").
    const std::string trimmed = TrimRight(key);
    if (trimmed.size() != key.size()) found = selectByKey(set, trimmed, element, index, search);
  }
  if (!found) return Made::None;
  if (found == &element) return Made::Current;
  set.SetAktualniPrvek(&element);
  return Made::Duplicate;
}

// The element itself (other land, unstocked land): it cannot fail while
// the element is in the set.
Made makeCurrentItself(TLesniMnozina& set, TElement& element) {
  set.SetAktualniPrvek(&element);
  return set.AktualniPrvek() == &element ? Made::Current : Made::None;
}

std::string duplicateText(const char* level, const std::string& key) {
  return std::string(" ") + level + " \"" + key + "\" je v množině podruhé (duplicitní klíč).";
}

}  // namespace

const CheckTable& builtChecks() {
  static const CheckTable table = [] {
    CheckTable t;
    addLabelChecks(t);
    addLayerValueChecks(t);
    addCodeListChecks(t);
    addRecomputedChecks(t);
    addEnterpriseChecks(t);
    addConsistencyChecks(t);
    addGisAreaChecks(t);
    addFellingMapChecks(t);
    return t;
  }();
  return table;
}

const std::vector<EntryRecords>& entryRecords() {
  static const std::vector<EntryRecords> records = {
      {72, {72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 115}},
      {kAreaQualityGroup, {68, 69, 98}},
  };
  return records;
}

std::vector<int> recordedBy(int entry) {
  for (const EntryRecords& r : entryRecords())
    if (r.entry == entry) return r.numbers;
  return {entry};
}

const std::vector<int>& checksOfLevel(CheckLevel level) {
  static const std::vector<int> compartment = {72, 103};
  static const std::vector<int> subCompartment = {1, 2, 5, 84};
  static const std::vector<int> stand = {3, 4, 6, 84, 8, 7, 18, 19, 11, 20, 21, 22, 30, 32, 39, 40, 97, 101, 102};
  static const std::vector<int> otherArea = {72, 70, 71, kAreaQualityGroup};
  static const std::vector<int> otherLand = {72, 70, 71, kAreaQualityGroup, 99};
  static const std::vector<int> unstocked = {72, 70, 71, kAreaQualityGroup};
  static const std::vector<int> category = {7};
  static const std::vector<int> group = {83,  111, 114, 23, 24, 25, 105, 106, 107,
                                         108, 26,  29,  31, 16, 72, 70,  71,  kAreaQualityGroup,
                                         96};
  static const std::vector<int> layer = {10, 9,  27, 12, 13, 62, 63, 64, 14, 15, 17,  41, 42, 43, 44,
                                         45, 46, 100, 47, 49, 50, 51, 52, 53, 54, 56, 57, 59, 60, 58,
                                         55, 67, 82, 104, 85, 86, 87, 89, 91, 90, 93, 92, 112};
  static const std::vector<int> species = {33, 34, 35, 36, 110, 109, 113};
  static const std::vector<int> damage = {37, 88};
  static const std::vector<int> afforestation = {28, 38, 48};
  switch (level) {
    case CheckLevel::Compartment: return compartment;
    case CheckLevel::SubCompartment: return subCompartment;
    case CheckLevel::Stand: return stand;
    case CheckLevel::OtherArea: return otherArea;
    case CheckLevel::OtherLand: return otherLand;
    case CheckLevel::Unstocked: return unstocked;
    case CheckLevel::Category: return category;
    case CheckLevel::StandGroup: return group;
    case CheckLevel::Layer: return layer;
    case CheckLevel::Species: return species;
    case CheckLevel::Damage: return damage;
    case CheckLevel::Afforestation: return afforestation;
  }
  return compartment;
}

const std::vector<int>& protectedSpeciesChecks() {
  static const std::vector<int> checks = {65, 66, 94, 95};
  return checks;
}

// ---- properties read by name ------------------------------------------------------

namespace {

const PropInfo* propertyByLiteral(const Object& o, const char* name) {
  struct Found {
    const ClassInfo* cls;
    const char* name;
    const PropInfo* prop;
  };
  // The checks read a few dozen names of a few classes.
  thread_local std::vector<Found> found;
  const ClassInfo& cls = o.classInfo();
  for (const Found& f : found)
    if (f.cls == &cls && f.name == name) return f.prop;
  const PropInfo* prop = cls.find(name);
  found.push_back({&cls, name, prop});
  return prop;
}

}  // namespace

std::string ReadPropByLiteral(const Object& o, const char* name) {
  if (!*name) return std::string();
  return ReadPropInfoAsText(&o, propertyByLiteral(o, name));
}

std::int32_t ReadPropByLiteralAsInteger(const Object& o, const char* name) {
  try {
    return StrToIntLenient(ReadPropByLiteral(o, name));
  } catch (...) {
    return 0;
  }
}

// ---- the context -----------------------------------------------------------------

CheckContext::CheckContext(CheckEngine& engine, TOddeleni& compartment, engine::Table& errors,
                           const TMnozinaKontrol& set)
    : engine_(engine), compartment_(compartment), errors_(errors), set_(set) {}

TDilec& CheckContext::dilec() const {
  if (walked_.dilec) return *walked_.dilec;
  TDilecMN* set = compartment_.DilecMN();
  return need(set ? set->Dilec() : nullptr, "aktuální dílec");
}
TPorost& CheckContext::porost() const {
  if (walked_.porost) return *walked_.porost;
  return need(dilec().Porost(), "aktuální porost");
}
TPorostniSkupina& CheckContext::porostniSkupina() const {
  if (walked_.skupina) return *walked_.skupina;
  return need(porost().PorostniSkupina(), "aktuální porostní skupina");
}
TEtaz& CheckContext::etaz() const {
  if (walked_.etaz) return *walked_.etaz;
  return need(porostniSkupina().Etaz(), "aktuální etáž");
}
TDrevina& CheckContext::drevina() const {
  if (walked_.drevina) return *walked_.drevina;
  return need(etaz().Drevina(), "aktuální dřevina");
}
TPoskozeni& CheckContext::poskozeni() const {
  if (walked_.poskozeni) return *walked_.poskozeni;
  return need(drevina().Poskozeni(), "aktuální poškození");
}
TZalesneni& CheckContext::zalesneni() const {
  if (walked_.zalesneni) return *walked_.zalesneni;
  return need(etaz().Zalesneni(), "aktuální zalesnění");
}
const TPorostniSkupina* CheckContext::skupinaEtaze() const {
  const TEtaz& layer = etaz();
  if (walked_.etaz != &layer) return layer.OwnerPorostniSkupina();
  if (walked_.ownerOf != &layer) {
    walked_.owner = layer.OwnerPorostniSkupina();
    walked_.ownerOf = &layer;
  }
  return walked_.owner;
}
TOstatni& CheckContext::ostatni() const { return need(porost().Ostatni(), "aktuální ostatní pozemek"); }
TJinyPozemek& CheckContext::jinyPozemek() const { return need(porost().JinyPozemek(), "aktuální jiný pozemek"); }
TBezlesi& CheckContext::bezlesi() const { return need(porost().Bezlesi(), "aktuální bezlesí"); }
TKategorie1& CheckContext::kategorie() const {
  TKategorie1MN* set = porost().Kategorie1MN();
  return need(set ? set->Kategorie1() : nullptr, "aktuální kategorie");
}

void CheckContext::ZapisChybu(int number, std::string_view message, int depth) const {
  if (engine_.rows_) {
    engine_.rows_->push_back(RadekChyby(&compartment_, number, message, depth));
    return;
  }
  checker::ZapisChybu(&compartment_, errors_, number, message, depth);
}

void CheckContext::zprava(const std::string& text) const { engine_.zprava(text); }

// ---- the walk ----------------------------------------------------------------------

CheckEngine::CheckEngine(CheckTable table) : table_(std::move(table)) {
  const int levels = static_cast<int>(CheckLevel::Afforestation) + 1;
  levelRoutines_.resize(static_cast<std::size_t>(levels));
  for (int l = 0; l < levels; ++l) {
    for (int number : checksOfLevel(static_cast<CheckLevel>(l))) {
      auto it = table_.find(number);
      if (it != table_.end()) levelRoutines_[static_cast<std::size_t>(l)].push_back(it->second);
    }
  }
  for (int number : protectedSpeciesChecks()) {
    auto it = table_.find(number);
    protectedRoutines_.emplace_back(number, it == table_.end() ? CheckRoutine() : it->second);
  }
}

void CheckEngine::zprava(const std::string& text) const {
  if (sink_) sink_(text);
}

void CheckEngine::ZacniBeh() {
  jednouVBehu_.clear();
  codeListMemo.reset();
  pametHS_.reset();
  gisAnswers_ = std::make_shared<GisRunAnswers>();
}

tHarvoNacti& CheckEngine::HarvoNacti() const {
  if (!harvo_) throw CheckError("Čtečka tabulek GIS je k dispozici jen při kontrole oddělení.");
  return *harvo_;
}

void CheckEngine::run(CheckContext& ctx, CheckLevel level) {
  ctx.setLevel(level);
  for (const CheckRoutine& routine : levelRoutines_[static_cast<std::size_t>(level)]) routine(ctx);
}

void CheckEngine::KontrolujOddeleni(TOddeleni& compartment, engine::Table& errors, const TMnozinaKontrol& set) {
  CheckContext ctx(*this, compartment, errors, set);
  // What the code-list checks learnt holds while nothing changes the lists.
  if (!ciselnikyStale_) codeListMemo.reset();
  if (!ciselnikyStale_ || !pametHS_) pametHS_ = std::make_shared<PametHS>();
  // Held for the walk: a reset of the engine's memo meanwhile leaves this one alive.
  const std::shared_ptr<PametHS> hs = pametHS_;
  const PametHS::VPlatnosti hsInForce(*hs);
  // The compartment's rows go to the table in one bulk post when the walk
  // ends, however it ends: a check run writes many rows, and one post each
  // costs a lock and a write of the table's block every time.
  std::vector<std::vector<engine::Value>> own;
  std::vector<std::vector<engine::Value>>& rows = spolecneZapisy_ ? waiting_ : own;
  rows_ = &rows;
  // The walk reads the source kind of every row it meets (the published
  // species code asks for it), and a plan whose kind is unknown would climb
  // to the root each time; the walk itself moves no element.
  const DruhZdrojeVeStalemStromu stableTree;
  try {
    walkCompartment(ctx, compartment);
  } catch (...) {
    rows_ = nullptr;
    try {
      ZapisChyby(errors, rows);
    } catch (const std::exception&) {
      // The walk's own error is the one the caller hears of.
    }
    rows.clear();
    throw;
  }
  rows_ = nullptr;
  if (!spolecneZapisy_ || rows.size() >= kRowsPerPost) {
    ZapisChyby(errors, rows);
    rows.clear();
  }
}

void CheckEngine::ZapisCekajiciChyby(engine::Table& errors) {
  std::vector<std::vector<engine::Value>> rows;
  rows.swap(waiting_);
  ZapisChyby(errors, rows);
}

void CheckEngine::walkCompartment(CheckContext& ctx, TOddeleni& compartment) {
  // One reader per compartment, freed however the walk ends.
  if (!gisIndex_) gisIndex_ = std::make_shared<GisRowIndex>();
  if (!gisAnswers_) gisAnswers_ = std::make_shared<GisRunAnswers>();
  harvo_ = std::make_shared<tHarvoNacti>(zrkIni, gisIndex_, gisAnswers_);
  struct FreeReader {
    std::shared_ptr<tHarvoNacti>& reader;
    ~FreeReader() { reader.reset(); }
  } freeReader{harvo_};
  run(ctx, CheckLevel::Compartment);

  TDilecMN* dilMn = compartment.DilecMN();
  if (!dilMn) throw CheckError("Oddělení " + std::to_string(compartment.ODD()) + " nemá množinu dílců.");
  const int dilCount = dilMn->Count();
  const KeySearch dilSearch = KeySearch::of(*dilMn);
  for (int i = 0; i < dilCount; ++i) {
    TDilec* dilec = As<TDilec>(dilMn->GetElement(i));
    if (!dilec) continue;
    ctx.walked_ = {};
    Made made = makeCurrent(*dilMn, *dilec, dilec->DIL(), true, i, &dilSearch);
    if (made == Made::None) {
      ctx.ZapisChybu(kStructuralAnomaly, kNilSubCompartment, 0);
      continue;
    }
    if (made == Made::Duplicate) ctx.ZapisChybu(kStructuralAnomaly, duplicateText("Dílec", dilec->DIL()), 1);
    ctx.walked_.dilec = dilec;
    run(ctx, CheckLevel::SubCompartment);

    TPorostMN* porMn = dilec->PorostMN();
    const int porCount = porMn->Count();
    const KeySearch porSearch = KeySearch::of(*porMn);
    for (int j = 0; j < porCount; ++j) {
      TPorost* porost = As<TPorost>(porMn->GetElement(j));
      if (!porost) continue;
      ctx.walked_ = {};
      ctx.walked_.dilec = dilec;
      Made m = makeCurrent(*porMn, *porost, porost->POR(), true, j, &porSearch);
      if (m == Made::None) {
        ctx.ZapisChybu(kStructuralAnomaly, kNilStand, 1);
        continue;
      }
      if (m == Made::Duplicate) ctx.ZapisChybu(kStructuralAnomaly, duplicateText("Porost", porost->POR()), 2);
      ctx.walked_.porost = porost;
      walkStand(ctx, *porost);
    }
  }
}

void CheckEngine::walkStand(CheckContext& ctx, TPorost& stand) {
  run(ctx, CheckLevel::Stand);

  TOstatniMN* ostMn = stand.OstatniMN();
  const int ostCount = ostMn->Count();
  const KeySearch ostSearch = KeySearch::of(*ostMn);
  for (int i = 0; i < ostCount; ++i) {
    TOstatni* ost = As<TOstatni>(ostMn->GetElement(i));
    if (!ost) continue;
    const std::string key = std::to_string(ost->OST());
    Made m = makeCurrent(*ostMn, *ost, key, true, i, &ostSearch);
    if (m == Made::None) {
      ctx.ZapisChybu(kStructuralAnomaly, kNilOtherArea, 2);
      continue;
    }
    if (m == Made::Duplicate) ctx.ZapisChybu(kStructuralAnomaly, duplicateText("Ostatni pozemek", key), 2);
    run(ctx, CheckLevel::OtherArea);
  }

  TJinyPozemekMN* jpMn = stand.JinyPozemekMN();
  const int jpCount = jpMn->Count();
  for (int i = 0; i < jpCount; ++i) {
    TJinyPozemek* jp = As<TJinyPozemek>(jpMn->GetElement(i));
    if (!jp) continue;
    if (makeCurrentItself(*jpMn, *jp) == Made::None) {
      ctx.ZapisChybu(kStructuralAnomaly, kNilOtherLand, 2);
      continue;
    }
    run(ctx, CheckLevel::OtherLand);
  }

  TBezlesiMN* bzlMn = stand.BezlesiMN();
  const int bzlCount = bzlMn->Count();
  for (int i = 0; i < bzlCount; ++i) {
    TBezlesi* bzl = As<TBezlesi>(bzlMn->GetElement(i));
    if (!bzl) continue;
    if (makeCurrentItself(*bzlMn, *bzl) == Made::None) {
      ctx.ZapisChybu(kStructuralAnomaly, kNilUnstocked, 2);
      continue;
    }
    run(ctx, CheckLevel::Unstocked);
  }

  TKategorie1MN* ktgMn = stand.Kategorie1MN();
  const int ktgCount = ktgMn->Count();
  const KeySearch ktgSearch = KeySearch::of(*ktgMn);
  for (int i = 0; i < ktgCount; ++i) {
    TKategorie1* ktg = As<TKategorie1>(ktgMn->GetElement(i));
    if (!ktg) continue;
    Made m = makeCurrent(*ktgMn, *ktg, ktg->KATEGORIE(), true, i, &ktgSearch);
    if (m == Made::None) {
      ctx.ZapisChybu(kStructuralAnomaly, kNilCategory, 2);
      continue;
    }
    if (m == Made::Duplicate) ctx.ZapisChybu(kStructuralAnomaly, duplicateText("Kategorie", ktg->KATEGORIE()), 2);
    run(ctx, CheckLevel::Category);
  }

  TPorostniSkupinaMN* pskMn = stand.PorostniSkupinaMN();
  const int pskCount = pskMn->Count();
  for (int i = 0; i < pskCount; ++i) {
    TPorostniSkupina* psk = As<TPorostniSkupina>(pskMn->GetElement(i));
    if (!psk) continue;
    ctx.walked_.skupina = nullptr;
    ctx.walked_.etaz = nullptr;
    ctx.walked_.drevina = nullptr;
    ctx.walked_.poskozeni = nullptr;
    ctx.walked_.zalesneni = nullptr;
    Made m = makeCurrent(*pskMn, *psk, psk->PSK());
    if (m == Made::None) {
      ctx.ZapisChybu(kStructuralAnomaly, kNilStandGroup, 2);
      continue;
    }
    if (m == Made::Duplicate) ctx.ZapisChybu(kStructuralAnomaly, duplicateText("PorostniSkupina", psk->PSK()), 3);
    ctx.walked_.skupina = psk;
    walkGroup(ctx, *psk);
  }
}

void CheckEngine::walkGroup(CheckContext& ctx, TPorostniSkupina& group) {
  run(ctx, CheckLevel::StandGroup);
  TEtazMN* etazMn = group.EtazMN();
  const int count = etazMn->Count();
  for (int i = 0; i < count; ++i) {
    TEtaz* etaz = As<TEtaz>(etazMn->GetElement(i));
    if (!etaz) continue;
    ctx.walked_.etaz = nullptr;
    ctx.walked_.drevina = nullptr;
    ctx.walked_.poskozeni = nullptr;
    ctx.walked_.zalesneni = nullptr;
    Made m = makeCurrent(*etazMn, *etaz, etaz->ETAZ());
    if (m == Made::None) {
      ctx.ZapisChybu(kStructuralAnomaly, kNilLayer, 3);
      continue;
    }
    if (m == Made::Duplicate) ctx.ZapisChybu(kStructuralAnomaly, duplicateText("Etáž", etaz->ETAZ()), 4);
    ctx.walked_.etaz = etaz;
    walkLayer(ctx, *etaz);
  }
}

void CheckEngine::walkLayer(CheckContext& ctx, TEtaz& layer) {
  run(ctx, CheckLevel::Layer);

  TDrevinaMN* drMn = layer.DrevinaMN();
  const int drCount = drMn->Count();
  // No check renames a row, so whether a padded key may match holds for the
  // whole set: asked once, not once per row.
  const bool drPadded = paddedKeysMayMatch(*drMn);
  const KeySearch drSearch = KeySearch::of(*drMn);
  for (int i = 0; i < drCount; ++i) {
    TDrevina* dr = As<TDrevina>(drMn->GetElement(i));
    if (!dr) continue;
    ctx.walked_.drevina = nullptr;
    ctx.walked_.poskozeni = nullptr;
    const std::string key = NormalizedCodeUpper(dr->DR_ZKR());
    Made m = makeCurrent(*drMn, *dr, key, drPadded, i, &drSearch);
    if (m == Made::None) {
      ctx.ZapisChybu(kStructuralAnomaly,
                     std::string(kNilSpecies) + "\"" + DR_ZKRCteni(*dr) + "\"" + dr->Name() + "\"", 4);
      continue;
    }
    if (m == Made::Duplicate) ctx.ZapisChybu(kStructuralAnomaly, duplicateText("Dřevina", key), 4);
    ctx.walked_.drevina = dr;
    walkSpecies(ctx, *dr);
  }

  TZalesneniMN* zalMn = layer.ZalesneniMN();
  const int zalCount = zalMn->Count();
  const bool zalPadded = paddedKeysMayMatch(*zalMn);
  const KeySearch zalSearch = KeySearch::of(*zalMn);
  for (int i = 0; i < zalCount; ++i) {
    TZalesneni* zal = As<TZalesneni>(zalMn->GetElement(i));
    if (!zal) continue;  // other elements of the set are passed over
    ctx.walked_.zalesneni = nullptr;
    const std::string key = NormalizedCodeUpper(zal->ZAL_DR());
    Made m = makeCurrent(*zalMn, *zal, key, zalPadded, i, &zalSearch);
    if (m == Made::None) {
      ctx.ZapisChybu(kStructuralAnomaly, kNilAfforestation, 4);
      continue;
    }
    if (m == Made::Duplicate) ctx.ZapisChybu(kStructuralAnomaly, duplicateText("Zalesneni", key), 4);
    ctx.walked_.zalesneni = zal;
    run(ctx, CheckLevel::Afforestation);
  }
}

void CheckEngine::walkSpecies(CheckContext& ctx, TDrevina& species) {
  run(ctx, CheckLevel::Species);

  // Each of these checks recomputes volumes from the growth models, which
  // may fail for one odd row: the failure is reported and recorded, and the
  // block goes on with its next check.
  int mark = 0;
  for (const auto& [number, routine] : protectedRoutines_) {
    ++mark;
    if (!routine) continue;
    try {
      routine(ctx);
    } catch (const std::exception& e) {
      TEtaz* layer = species.OwnerEtaz();
      const std::string where = layer ? layer->CeleOznaceni() : std::string();
      const std::string text = "Chyba " + std::to_string(mark) + " ve skupině " + where;
      zprava(text);
      ctx.ZapisChybu(kStructuralAnomaly,
                     text + ": kontrola " + std::to_string(number) + " dřeviny \"" + DR_ZKRCteni(species) +
                         "\" selhala: " + e.what(),
                     4);
    }
  }

  TPoskozeniMN* poskMn = species.PoskozeniMN();
  const int count = poskMn->Count();
  const KeySearch poskSearch = KeySearch::of(*poskMn);
  for (int i = 0; i < count; ++i) {
    TPoskozeni* posk = As<TPoskozeni>(poskMn->GetElement(i));
    if (!posk) continue;
    ctx.walked_.poskozeni = nullptr;
    const std::string key = std::to_string(posk->POSKOZ_D());
    Made m = makeCurrent(*poskMn, *posk, key, true, i, &poskSearch);
    if (m == Made::None) {
      ctx.ZapisChybu(kStructuralAnomaly, kNilDamage, 4);
      continue;
    }
    if (m == Made::Duplicate) ctx.ZapisChybu(kStructuralAnomaly, duplicateText("Poskozeni", key), 4);
    ctx.walked_.poskozeni = posk;
    run(ctx, CheckLevel::Damage);
  }
}

void KontrolujOddeleni(TOddeleni& compartment, engine::Table& errors, const TMnozinaKontrol& set) {
  CheckEngine engine;
  engine.KontrolujOddeleni(compartment, errors, set);
}

}  // namespace lhp::checker
