// The code-list checks: coded values of the plan against the plan's code lists.
#include "checker/built_checks.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/table.h"
#include "engine/value_util.h"
#include "forest/code_lists/code_list.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/class_info.h"
#include "framework/core/property_access.h"
#include "framework/tools/general_helpers.h"

namespace lhp::checker {

namespace {

// What an empty text value gives.
enum class EmptyKind {
  Accepted,  // no row
  Reported,  // a row with "" for the value
};

// How the value is read from the element and shown in the message.
enum class ValueKind {
  AsPublished,     // the published property as text
  NoBlanks,        // the same with every blank removed
  Immission,       // looked up normalised, shown as stored
  StoredGenetic,   // the stored classification, not the age rule of the property
  OfficeAsOrp,     // LES_URAD shown, LES_URAD + 200000 looked up
};

// One check of the lookup family. The message is `text` with "{v}" replaced
// by the value and "{dr}" by the current species row's abbreviation.
struct LookupCheck {
  int number;
  CheckLevel level;
  int depth;
  const char* property;
  CodeList list;
  const char* key;
  EmptyKind empty;
  ValueKind value;
  const char* text;
};

using L = CodeList;
using C = CheckLevel;
constexpr EmptyKind kAcc = EmptyKind::Accepted;
constexpr EmptyKind kRep = EmptyKind::Reported;
// Integer values are never empty.
constexpr EmptyKind kInt = EmptyKind::Reported;
constexpr ValueKind kPub = ValueKind::AsPublished;

// The texts are the program's own; their odd blanks and spellings are kept
// because the error lists of earlier runs are compared with new ones.
constexpr LookupCheck kLookups[] = {
    {7, C::Category, 2, "KATEGORIE", L::Tb_Ktg, "Kod", kRep, kPub, "Označení kategorie \"{v}\" neni v číselníku."},
    {9, C::Layer, 4, "HS", L::Tb_HS, "CISLO_HS", kInt, kPub, "Hospodářský soubor \"{v}\" neni v číselníku."},
    {11, C::Stand, 2, "PAS_OHR", L::Tb_PaOh, "Kod", kAcc, kPub, "Označení pasmo ohrožení\"{v}\" neni v číselníku."},
    {12, C::Layer, 4, "PRO_NAL", L::tb_nal, "Kod", kAcc, kPub, "Naléhavost prořezávky \"{v}\" neni v číselníku."},
    {13, C::Layer, 4, "TV_NAL", L::tb_nal, "Kod", kAcc, kPub, "Naléhavost těžby výchovné \"{v}\" neni v číselníku."},
    {14, C::Layer, 4, "TO_NAL", L::tb_nal, "Kod", kAcc, ValueKind::NoBlanks,
     "Naléhavost těžby obnovní \"{v}\" neni v číselníku."},
    {15, C::Layer, 4, "HOSP_TV", L::tb_tvar, "Kod", kAcc, kPub, "Hospodářský tvar \"{v}\" neni v číselníku."},
    {16, C::StandGroup, 3, "HOSP_ZP", L::tb_HZ, "Kod", kInt, kPub, "Hospodářský způsob \"{v}\" neni v číselníku."},
    {17, C::Layer, 4, "M_Z_ZASOBY", L::tb_ZJZ, "Kod", kInt, kPub, "Metoda zjištení zásoby \"{v}\" neni v číselníku."},
    {18, C::Stand, 2, "MAJ_DRUH", L::tb_Druh_vla, "Kod", kInt, kPub, "Označení druhu majitele\"{v}\" neni v číselníku."},
    {19, C::Stand, 2, "ZVL_STATUT", L::tb_ZVL_Stat, "Kod", kAcc, kPub,
     "Označení zvlaštního statusu \"{v}\" neni v číselníku."},
    {20, C::Stand, 2, "LES_OBL", L::tb_LeOb98, "Kod", kRep, kPub, "Označení lesní oblasti\"{v}\" neni v číselníku."},
    {21, C::Stand, 2, "SDR_POR", L::tb_sdr_por, "Kod", kRep, kPub,
     "Označení v kolonce sdružený porost\"{v}\" neni v číselníku."},
    {22, C::Stand, 2, "DRUH_POZ", L::tb_Druh_poz, "Kod", kAcc, kPub, "Označení druhu pozemku\"{v}\" není v číselníku."},
    {23, C::StandGroup, 3, "POT_VLAST", L::tb_Pot_vla, "Kod", kInt, kPub,
     "Označení potencionálního vlastníka \"{v}\" neni v číselníku."},
    {24, C::StandGroup, 3, "TER_TYP", L::tb_TeTy1, "Kod", kAcc, kPub, "Označení teréního typu \"{v}\" není v číselníku."},
    {26, C::StandGroup, 3, "KVAL_P", L::tb_Kval_P, "Kod", kInt, kPub, "Označení kvality plochy \"{v}\" není v číselníku."},
    {27, C::Layer, 4, "TO_DUVOD", L::tb_Duv_tezb, "Kod", kAcc, kPub, "Důvod těžby \"{v}\" neni v číselníku."},
    {28, C::Afforestation, 4, "ZAL_DRUH", L::tb_Druh_Zal, "Kod", kAcc, kPub, "Druh zalesnění \"{v}\" neni v číselníku."},
    {29, C::StandGroup, 3, "DAN", L::tb_Dan, "Kod", kRep, kPub, "Označení osvobození od daně \"{v}\" není v číselníku."},
    {30, C::Stand, 2, "MAJ_KOD", L::tb_Majetky, "MAJ_KOD", kInt, kPub, "Číslo majitele \"{v}\" neni v číselníku."},
    {31, C::StandGroup, 3, "KU_KOD", L::tb_Katastry, "Kod", kInt, kPub, "Číslo katastru  \"{v}\" není v číselníku."},
    {32, C::Stand, 2, "OLH", L::tb_OLH, "Kod", kRep, kPub, "Číslo odb.les.hospodáře \"{v}\" neni v číselníku."},
    {33, C::Species, 4, "GEN_KLAS", L::tb_genKl, "Kod", kAcc, ValueKind::StoredGenetic,
     "U dřeviny \"{dr}\" není genetická klasifikace \"{v}\" v číselníku."},
    {34, C::Species, 4, "IMISE", L::tb_imise98, "Kod", kAcc, ValueKind::Immission,
     "U dřeviny \"{dr}\" nejsou imise \"{v}\" v číselníku."},
    {35, C::Species, 4, "DR_PUVOD", L::Tb_puvod, "Kod", kAcc, kPub, "U dřeviny \"{dr}\" není původ \"{v}\" v číselníku."},
    {36, C::Species, 4, "DR_ZKR", L::tb_DrevCis, "CKOD", kRep, kPub, "Označení dřeviny \"{v}\"není v číselníku."},
    {37, C::Damage, 4, "POSKOZ_D", L::tb_posk, "KOD", kInt, kPub,
     "U dřeviny \"{dr}\" není druh poškození \"{v}\" v číselníku."},
    {38, C::Afforestation, 4, "ZAL_DR", L::tb_DrevCis, "CKOD", kRep, kPub,
     "Označení dřeviny zalesnění \"{v}\" není v číselníku."},
    {105, C::StandGroup, 3, "LES_URAD", L::tb_ORP, "Kod", kInt, ValueKind::OfficeAsOrp,
     "Označení obce s rozšířenou působností \"{v}\" není v číselníku."},
    {106, C::StandGroup, 3, "KU_KOD", L::tb_KU6, "Kod", kInt, kPub,
     "Označení 6-ti místného katastru \"{v}\" není v číselníku."},
};

std::string fill(std::string_view text, std::string_view value, std::string_view species) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 3, "{v}") == 0) {
      out += value;
      i += 3;
    } else if (text.compare(i, 4, "{dr}") == 0) {
      out += species;
      i += 4;
    } else {
      out += text[i++];
    }
  }
  return out;
}

const TElement& elementOf(const CheckContext& c, CheckLevel level) {
  switch (level) {
    case C::Stand: return c.porost();
    case C::Category: return c.kategorie();
    case C::StandGroup: return c.porostniSkupina();
    case C::Layer: return c.etaz();
    case C::Species: return c.drevina();
    case C::Damage: return c.poskozeni();
    case C::Afforestation: return c.zalesneni();
    case C::Compartment:
    case C::SubCompartment:
    case C::OtherArea:
    case C::OtherLand:
    case C::Unstocked: break;
  }
  throw CheckError("Kontrola číselníku na nečekané úrovni.");
}

// Immission zone "0/1" (blanks aside) is kept as "01" in the code list.
std::string NormalizujImise(std::string_view code) {
  // RemoveSpaces(code) == "0/1", compared in place.
  static constexpr std::string_view kZone = "0/1";
  std::size_t matched = 0;
  for (const char ch : code) {
    if (ch == ' ') continue;
    if (matched == kZone.size() || ch != kZone[matched]) return std::string(code);
    ++matched;
  }
  return matched == kZone.size() ? std::string("01") : std::string(code);
}

// The table of a code list, open and searchable by its key column; nil when
// the list cannot be read. The first check of a run that finds a list
// missing records one row naming it; from then on every check that needs
// it passes over silently, so a missing list is said once, never taken for
// a clean plan and never the end of the run.
}  // namespace

// The lists found open with their key column, and the codes of each key
// column as text: a lookup answers from them instead of scanning its list.
// A walk uses a few dozen lists, so they are searched in order.
struct CheckEngine::CodeListMemo {
  struct Found {
    CodeList list;
    std::string key;
    engine::Table* table;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct Codes {
    const engine::Table* table;
    std::string key;
    std::unordered_set<std::string, Hash, std::equal_to<>> codes;
  };
  std::vector<Found> found;
  std::vector<std::unique_ptr<Codes>> codes;
  // Per row of the lookup family: its list and codes once found, the last
  // code it looked up there with the answer (rows of a layer mostly repeat
  // their neighbours' codes), and its property as the element class
  // publishes it (a row's level holds elements of one class).
  struct Row {
    engine::Table* table = nullptr;
    const Codes* codes = nullptr;
    std::string lastCode;
    bool lastFound = false;
    bool hasLast = false;
    const ClassInfo* cls = nullptr;
    const PropInfo* prop = nullptr;
  };
  std::vector<Row> byRow = std::vector<Row>(std::size(kLookups));
  // 25: whether the name of an office (by the list it is named from and its
  // stored code) begins with "*"; the name is a scan of that list.
  std::map<std::pair<const engine::Table*, std::int32_t>, bool> officeUnnamed;
  // NazevDleKodu: the names read, by property and code.
  std::map<std::pair<const PropInfo*, std::string>, std::string> names;
  // 41: the compared columns of a management set's first row in its list
  // (nothing when no row has the code; a column the list lacks is empty).
  using HsRow = std::array<std::optional<std::int64_t>, 3>;
  std::map<std::pair<const engine::Table*, std::string>, std::optional<HsRow>> hsRows;
};

namespace {

CheckEngine::CodeListMemo& memoOf(CheckContext& c) {
  std::shared_ptr<CheckEngine::CodeListMemo>& memo = c.engine().codeListMemo;
  if (!memo) memo = std::make_shared<CheckEngine::CodeListMemo>();
  return *memo;
}

engine::Table* findCodeListTable(CheckContext& c, CodeList list, std::string_view key, int number, int depth);

engine::Table* codeListTable(CheckContext& c, CodeList list, std::string_view key, int number, int depth) {
  CheckEngine::CodeListMemo& memo = memoOf(c);
  for (const auto& f : memo.found)
    if (f.list == list && f.key == key && f.table->active()) return f.table;
  engine::Table* t = findCodeListTable(c, list, key, number, depth);
  if (t) memo.found.push_back({list, std::string(key), t});
  return t;
}

engine::Table* findCodeListTable(CheckContext& c, CodeList list, std::string_view key, int number, int depth) {
  const CodeListDesc& desc = CodeListDescription(list);
  const std::string memo = std::string("ciselnik:") + desc.property;
  tciselnik* cis = CiselnikOf(&c.oddeleni());
  engine::Table* t = cis ? cis->Table(list) : nullptr;
  std::string why;
  if (!cis) {
    why = "plán nemá číselníky";
  } else if (!t) {
    why = "nelze otevřít";
  } else {
    try {
      if (!t->active()) t->open();
      if (t->fieldIndex(key) < 0) why = "nemá sloupec \"" + std::string(key) + "\"";
    } catch (const std::exception& e) {
      why = std::string("nelze otevřít: ") + e.what();
    }
  }
  if (why.empty()) return t;
  if (c.engine().PoprveVBehu(memo)) {
    const char* file = desc.file98 ? desc.file98 : desc.file;
    std::string name = file ? file : desc.property;
    if (t) name = std::filesystem::path(t->tableName()).filename().string();
    c.ZapisChybu(number,
                 "Číselník \"" + name + "\" " + why + ", kontrola " +
                     std::to_string(number) + " a další kontroly tohoto číselníku se neprovádějí.",
                 depth);
  }
  return nullptr;
}

// JeKodVTabulce as the checks use it: scanned from the first record,
// compared exactly with the key as text; the found record stays current.
bool JeKodVTabulce(engine::Table& t, std::string_view key, std::string_view code, bool emptyAnswer) {
  if (code.empty()) return emptyAnswer;
  const int f = t.fieldIndex(key);
  const engine::FieldType type = t.fieldDef(f).type;
  for (t.first(); !t.eof(); t.next())
    if (engine::valueToText(t.value(f), type) == code) return true;
  return false;
}

// JeKodVTabulce's answer from the codes of the key column, read once per
// compartment's walk.
const CheckEngine::CodeListMemo::Codes& codesOf(CheckContext& c, engine::Table& t, std::string_view key) {
  CheckEngine::CodeListMemo& memo = memoOf(c);
  CheckEngine::CodeListMemo::Codes* codes = nullptr;
  for (const auto& k : memo.codes)
    if (k->table == &t && k->key == key) codes = k.get();
  if (!codes) {
    auto read = std::make_unique<CheckEngine::CodeListMemo::Codes>();
    read->table = &t;
    read->key = std::string(key);
    const int f = t.fieldIndex(key);
    const engine::FieldType type = t.fieldDef(f).type;
    for (t.first(); !t.eof(); t.next()) read->codes.insert(engine::valueToText(t.value(f), type));
    codes = read.get();
    memo.codes.push_back(std::move(read));
  }
  return *codes;
}

bool JeKodVCiselniku(CheckContext& c, engine::Table& t, std::string_view key, std::string_view code,
                     bool emptyAnswer) {
  if (code.empty()) return emptyAnswer;
  const auto& codes = codesOf(c, t, key).codes;
  return codes.find(code) != codes.end();
}

std::string species(const CheckContext& c) { return ReadPropAsText(&c.drevina(), "DR_ZKR"); }

// The row's property of the element as text.
std::string readProperty(const TElement& e, CheckEngine::CodeListMemo::Row& r, const LookupCheck& row) {
  const ClassInfo& cls = e.classInfo();
  if (r.cls != &cls) {
    r.cls = &cls;
    r.prop = cls.find(row.property);
  }
  return ReadPropInfoAsText(&e, r.prop);
}

// Whether the code is in the row's list: the row's last code answers
// without the lookup (rows of a layer mostly repeat their neighbours' codes).
bool knownCode(CheckEngine::CodeListMemo::Row& r, const LookupCheck& row, const std::string& code) {
  if (code.empty()) return row.empty == EmptyKind::Accepted;
  if (r.hasLast && r.lastCode == code) return r.lastFound;
  const bool known = r.codes->codes.find(code) != r.codes->codes.end();
  r.lastCode = code;
  r.lastFound = known;
  r.hasLast = true;
  return known;
}

// The list and codes of the row, found once while its table stays open;
// false when the list cannot be read.
bool rowList(CheckContext& c, CheckEngine::CodeListMemo::Row& r, const LookupCheck& row) {
  if (r.table && r.table->active()) return true;
  r.table = codeListTable(c, row.list, row.key, row.number, row.depth);
  if (!r.table) return false;
  const CheckEngine::CodeListMemo::Codes* read = &codesOf(c, *r.table, row.key);
  if (read != r.codes) r.hasLast = false;
  r.codes = read;
  return true;
}

void reportLookup(CheckContext& c, const LookupCheck& row, const std::string& shown) {
  const bool needsSpecies = std::string_view(row.text).find("{dr}") != std::string_view::npos;
  c.ZapisChybu(row.number, fill(row.text, shown, needsSpecies ? species(c) : std::string()), row.depth);
}

void runLookup(CheckContext& c, const LookupCheck& row) {
  if (!c.enabled(row.number)) return;
  const TElement& e = elementOf(c, row.level);
  CheckEngine::CodeListMemo::Row& r = memoOf(c).byRow[static_cast<std::size_t>(&row - kLookups)];
  // The value shown in the message is the code looked up, unless the row
  // looks up another form of it.
  switch (row.value) {
    case ValueKind::AsPublished: {
      const std::string code = readProperty(e, r, row);
      if (rowList(c, r, row) && !knownCode(r, row, code)) reportLookup(c, row, code);
      return;
    }
    case ValueKind::NoBlanks: {
      const std::string code = RemoveSpaces(readProperty(e, r, row));
      if (rowList(c, r, row) && !knownCode(r, row, code)) reportLookup(c, row, code);
      return;
    }
    case ValueKind::Immission: {
      const std::string shown = readProperty(e, r, row);
      const std::string code = NormalizujImise(shown);
      if (rowList(c, r, row) && !knownCode(r, row, code)) reportLookup(c, row, shown);
      return;
    }
    case ValueKind::StoredGenetic: {
      const std::string& code = c.drevina().GEN_KLAS();
      if (rowList(c, r, row) && !knownCode(r, row, code)) reportLookup(c, row, code);
      return;
    }
    case ValueKind::OfficeAsOrp: {
      const std::int32_t office = c.porostniSkupina().LES_URAD();
      const std::string code = std::to_string(static_cast<std::int64_t>(office) + kOrpOffset);
      if (rowList(c, r, row) && !knownCode(r, row, code)) reportLookup(c, row, std::to_string(office));
      return;
    }
  }
}

const LookupCheck& lookupOf(int number) {
  for (const LookupCheck& row : kLookups)
    if (row.number == number) return row;
  throw CheckError("Kontrola " + std::to_string(number) + " není v tabulce číselníků.");
}

// 7 runs twice: per category element, and per stand for a stand without one.
void check7(CheckContext& c) {
  if (!c.enabled(7)) return;
  if (c.level() == C::Category) {
    runLookup(c, lookupOf(7));
    return;
  }
  if (c.level() != C::Stand) return;
  TKategorie1MN* set = c.porost().Kategorie1MN();
  const int count = set ? set->Count() : 0;
  for (int i = 0; i < count; ++i)
    if (As<TKategorie1>(set->GetElement(i))) return;
  c.ZapisChybu(7, "Není vyplněna kategorie", 2);
}

// 25: the office's name as the code lists give it; a name that the lookup
// did not find is the code behind "*".
void check25(CheckContext& c) {
  if (!c.enabled(25)) return;
  const TPorostniSkupina& g = c.porostniSkupina();
  // The name comes from the ORP list or the old offices' list by the stored
  // code; a list that cannot be read would name every office as missing.
  const CodeList list = g.LLES_URAD() >= kOrpOffset ? L::tb_ORP : L::tb_LDU;
  const engine::Table* t = codeListTable(c, list, "Kod", 25, 3);
  if (!t) return;
  // The published name depends on the stored code and the list alone, so
  // its answer is kept with what the code-list checks learnt of the lists;
  // a class that publishes another name is asked each time.
  static const PropInfo* const published = TLesniPlosnyPrvek::staticClass().find("LES_URAD_Nazev");
  const PropInfo* prop = g.classInfo().find("LES_URAD_Nazev");
  auto unnamed = [&] {
    const std::string name = ReadPropInfoAsText(&g, prop);
    return !name.empty() && name[0] == '*';
  };
  bool missing = false;
  if (prop == published) {
    auto& memo = memoOf(c).officeUnnamed;
    const auto key = std::make_pair(t, g.LLES_URAD());
    auto it = memo.find(key);
    if (it == memo.end()) it = memo.emplace(key, unnamed()).first;
    missing = it->second;
  } else {
    missing = unnamed();
  }
  if (!missing) return;
  c.ZapisChybu(25, "Označení okresního úřadu \"" + std::to_string(g.LES_URAD()) + "\" není v číselníku.", 3);
}

TOrg_Uroven* orgLevel(const TPorost& stand, int index, int& count) {
  TOrg_UrovenMN* set = stand.Org_UrovenMN();
  count = set ? set->Count() : 0;
  return index < count ? As<TOrg_Uroven>(set->GetElement(index)) : nullptr;
}

void checkOrgLevel(CheckContext& c, int number, int index, CodeList list) {
  if (!c.enabled(number)) return;
  int count = 0;
  TOrg_Uroven* level = orgLevel(c.porost(), index, count);
  const std::string ordinal = std::to_string(index + 1);
  if (count <= index) {
    c.ZapisChybu(number, "Neexistuje " + ordinal + ".organizační úroveň.", 2);
    return;
  }
  const std::string code = level ? std::to_string(level->ORG_UROVEN()) : std::string();
  engine::Table* t = codeListTable(c, list, "KOD", number, 2);
  if (!t || JeKodVCiselniku(c, *t, "KOD", code, false)) return;
  c.ZapisChybu(number, "Číslo " + ordinal + ".organizační úrovně \"" + code + "\" neni v číselníku.", 2);
}

// A field of the current record as an integer (floats to the nearest, halves to even).
std::int64_t integerField(engine::Table& t, int field) {
  const engine::Value v = t.value(field);
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(std::nearbyint(*d));
  return 0;
}

// 41: the management set's row of the code list against the layer's values.
void check41(CheckContext& c) {
  if (!c.enabled(41)) return;
  const TEtaz& layer = c.etaz();
  const std::string hs = ReadPropByLiteral(layer, "HS");
  engine::Table* t = codeListTable(c, L::Tb_HS, "CISLO_HS", 41, 4);
  if (!t) return;
  struct Compared {
    const char* field;
    const char* words;
  };
  static constexpr Compared kCompared[] = {
      {"OBMYTI", "obmýtí"},
      {"OBN_DOBA", "obnovní dobu"},
      {"POC_OBNOVY", "počátek obnovy"},
  };
  // The set's row is scanned for once per code while the lists stay as they are.
  auto& rows = memoOf(c).hsRows;
  auto key = std::make_pair(static_cast<const engine::Table*>(t), hs);
  auto found = rows.find(key);
  if (found == rows.end()) {
    std::optional<CheckEngine::CodeListMemo::HsRow> row;
    if (JeKodVTabulce(*t, "CISLO_HS", hs, false)) {
      row.emplace();
      for (std::size_t k = 0; k < std::size(kCompared); ++k) {
        const int i = t->fieldIndex(kCompared[k].field);
        if (i >= 0) (*row)[k] = integerField(*t, i);
      }
    }
    found = rows.emplace(std::move(key), row).first;
  }
  if (!found->second) return;
  for (std::size_t k = 0; k < std::size(kCompared); ++k) {
    const Compared& f = kCompared[k];
    if (!(*found->second)[k]) continue;
    const std::int64_t inTable = *(*found->second)[k];
    const std::int64_t inLayer = ReadPropByLiteralAsInteger(layer, f.field);
    if (inTable == inLayer) continue;
    c.ZapisChybu(41,
                 "Hospodářský soubor \"" + hs + "\" má v RSL " + f.words + " " + std::to_string(inTable) +
                     " ,ale v zápisníku je " + std::to_string(inLayer),
                 4);
  }
}

// 107: the forest-type group is the first two characters of the forest type.
void check107(CheckContext& c) {
  if (!c.enabled(107)) return;
  const TPorostniSkupina& g = c.porostniSkupina();
  const std::string slt = ReadPropByLiteral(g, "SLT");
  const std::string lt = ReadPropByLiteral(g, "LT");
  if (UpperCaseAscii(slt) == UpperCaseAscii(lt.substr(0, std::min<std::size_t>(2, lt.size())))) return;
  c.ZapisChybu(107, "Sopubor lesních typů \"" + slt + "\" se liší od lesního typu \"" + lt + "\".", 3);
}

}  // namespace

const std::string& NazevDleKodu(CheckContext& c, const PropInfo* property, const std::string& code,
                                const std::function<std::string()>& read) {
  auto& names = memoOf(c).names;
  auto key = std::make_pair(property, code);
  auto it = names.find(key);
  if (it == names.end()) it = names.emplace(std::move(key), read()).first;
  return it->second;
}

void addCodeListChecks(CheckTable& table) {
  for (const LookupCheck& row : kLookups) {
    if (row.number == 7) continue;
    table[row.number] = [&row](CheckContext& c) { runLookup(c, row); };
  }
  table[7] = check7;
  table[25] = check25;
  table[39] = [](CheckContext& c) { checkOrgLevel(c, 39, 0, L::Tb_OrgUr1); };
  table[40] = [](CheckContext& c) { checkOrgLevel(c, 40, 1, L::Tb_OrgUr2); };
  table[41] = check41;
  table[107] = check107;
}

}  // namespace lhp::checker
