// The row importer of the exchange standard: the column table and the two
// walks over a row.

#include "sources/exchange_import.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "base/codepage.h"
#include "base/exceptions.h"
#include "base/number_format.h"
#include "base/string_helpers.h"
#include "forest/tree/plan_tree.h"
#include "forest/tree/plan_tree_base.h"
#include "framework/core/class_builder.h"
#include "framework/core/object_handles.h"
#include "framework/core/property_access.h"
#include "framework/core/string_list_element.h"
#include "framework/core/typed_values.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/exchange_readers.h"

namespace lhp::sources {

namespace {

using namespace std::string_view_literals;
using U = UrovenKind;
using P = PrevodKind;
constexpr bool kNast = true;   // the placing walk
constexpr bool kPln = false;   // the filling walk
constexpr std::uint8_t kPPaBZL = kBitPP | kBitBZL;

// Columns that a file may hold but that nothing takes (ETAT, KU_NAZ,
// MAJ_NAZ, HMOT, DR_KOD, ...) have no row.
const std::vector<PravidloSloupce> kPravidla = {
    // ---- the placing walk: the unit record ----
    {"LHC_KOD", kNast, U::Hlavicka, "LHC_KOD", P::Special, kBitVse},
    {"LHC_NAZ", kNast, U::Hlavicka, "LHC_NAZ", P::Cp852, kBitVse},
    {"LHP_OD", kNast, U::Hlavicka, "LHP_OD", P::Text, kBitVse},
    {"LHP_DO", kNast, U::Hlavicka, "LHP_DO", P::Text, kBitVse},
    {"LHP_Z_OD", kNast, U::Hlavicka, "LHP_Z_OD", P::Text, kBitVse},
    {"LHP_Z_DO", kNast, U::Hlavicka, "LHP_Z_DO", P::Text, kBitVse},
    {"LHP_Z_TAX", kNast, U::Hlavicka, "LHP_Z_TAX", P::Text, kBitVse},
    {"LHP_TAX", kNast, U::Hlavicka, "LHP_TAX", P::Text, kBitVse},
    {"LHP_LIC", kNast, U::Hlavicka, "LHP_LIC", P::Text, kBitVse},
    {"LHP_Z_LIC", kNast, U::Hlavicka, "LHP_Z_LIC", P::Text, kBitVse},
    {"ETAT_TV", kNast, U::Hlavicka, "ETAT_TV", P::DInt, kBitVse},
    {"ETAT_TO", kNast, U::Hlavicka, "ETAT_TO", P::DInt, kBitVse},
    {"ETAT_TVYB", kNast, U::Hlavicka, "ETAT_TVYB", P::DInt, kBitVse},
    {"TEZ_PROC", kNast, U::Hlavicka, "TEZ_PROC", P::Int, kBitVse},
    {"NOR_PAS", kNast, U::Hlavicka, "NOR_PAS", P::Int, kBitVse},
    {"LHC_PN_PRO", kNast, U::Hlavicka, "LHC_PN_PRO", P::Int, kBitVse},
    {"LHC_IND", kNast, U::Hlavicka, "LHC_IND", P::Int, kBitVse},
    {"LHC_MAX", kNast, U::Hlavicka, "LHC_MAX", P::Int, kBitVse},
    {"MVYCH_DO40", kNast, U::Hlavicka, "MVYCH_DO40", P::Real, kBitVse},
    // ---- the placing walk: the keys, in the order the file lists them ----
    {"ODD", kNast, U::Hlavicka, "ODD", P::Special, kBitVse},
    {"DIL", kNast, U::Hlavicka, "DIL", P::Special, kBitVse},
    {"POR", kNast, U::Hlavicka, "POR", P::Special, kBitVse},
    {"PSK", kNast, U::Hlavicka, "PSK", P::Special, kBitVse},
    {"ETAZ", kNast, U::Hlavicka, "ETAZ", P::Special, kBitVse},
    {"DR_ZKR", kNast, U::Hlavicka, "DR_ZKR", P::Special, kBitVse},
    {"BZL", kNast, U::Hlavicka, "BZL", P::Special, kBitVse},
    {"JP", kNast, U::Hlavicka, "JP", P::Special, kBitVse},
    // ---- the filling walk: the stand ----
    {"SDR_POR", kPln, U::Porost, "SDR_POR", P::Text, kBitVse},
    {"PAS_OHR", kPln, U::Porost, "PAS_OHR", P::Text, kBitVse},
    {"OLH", kPln, U::Porost, "OLH_98", P::Text, kBitVse},
    {"KAT_SPEC", kPln, U::Porost, "KAT_SPEC", P::Int, kBitVse},
    {"LES_OBL", kPln, U::Porost, "LES_OBL", P::Text, kBitVse},
    {"ZVL_STATUT", kPln, U::Porost, "ZVL_STATUT", P::Text, kBitVse},
    {"POR_TEXT", kPln, U::Porost, "POR_TEXT", P::Special, kBitVse},
    {"MAJ_KOD", kPln, U::JinyPozemek, "MAJ_KOD_JP", P::Int, kBitJP},
    {"MAJ_DRUH", kPln, U::JinyPozemek, "MAJ_DRUH_JP", P::Int, kBitJP},
    {"MAJ_KOD", kPln, U::Porost, "MAJ_KOD", P::Int, kPPaBZL | kBitJP97},
    {"MAJ_DRUH", kPln, U::Porost, "MAJ_DRUH", P::Int, kPPaBZL | kBitJP97},
    {"MAJ_KOD", kPln, U::Bezlesi, "MAJ_KOD_BZL", P::Int, kBitBZL},
    {"MAJ_DRUH", kPln, U::Bezlesi, "MAJ_DRUH_BZL", P::Int, kBitBZL},
    {"KATEGORIE", kPln, U::Porost, "KATEGORIE", P::Special, kBitVse},
    {"ORG_UROVEN", kPln, U::Porost, "ORG_UROVEN", P::Special, kBitVse},
    // ---- the stand group ----
    {"PSK_P0", kPln, U::Skupina, "PSK_P0", P::Real, kBitVse},
    {"PSK_V", kPln, U::Skupina, "PSK_V", P::Real, kBitVse},
    {"PSK_P", kPln, U::Skupina, "PSK_P", P::Real, kBitVse},
    {"SLT", kPln, U::Skupina, "SLT", P::Text, kBitVse},
    {"TER_TYP", kPln, U::Skupina, "TER_TYP", P::Text, kBitVse},
    {"LT", kPln, U::Skupina, "LT", P::Text, kBitVse},
    {"DAN", kPln, U::Skupina, "DAN", P::Text, kBitVse},
    {"PRIB_VZD", kPln, U::Skupina, "PRIB_VZD", P::Int, kBitVse},
    {"HOSP_ZP", kPln, U::Skupina, "HOSP_ZP", P::Int, kBitVse},
    {"PSK_TEXT", kPln, U::Skupina, "PSK_TEXT", P::Special, kBitVse},
    {"ETAZ_TEXT", kPln, U::Skupina, "ETAZ_TEXT", P::Special, kBitVse},
    // ---- the areas' codes, by file ----
    {"KVAL_P", kPln, U::JinyPozemek, "KVAL_P_JP", P::Digits, kBitJP | kBitJP97},
    {"KVAL_P", kPln, U::Skupina, "KVAL_P", P::Digits, kBitPP},
    {"KVAL_P", kPln, U::Bezlesi, "KVAL_P_BZL", P::Digits, kBitBZL},
    {"KAT_PAR_KOD", kPln, U::JinyPozemek, "KAT_PAR_KOD_JP", P::Int, kBitJP | kBitJP97},
    {"KAT_PAR_KOD", kPln, U::Skupina, "KAT_PAR_KOD", P::Int, kBitPP},
    {"KAT_PAR_KOD", kPln, U::Bezlesi, "KAT_PAR_KOD_BZL", P::Int, kBitBZL},
    {"KU_KOD", kPln, U::JinyPozemek, "KU_KOD_JP", P::Int, kBitJP | kBitJP97},
    {"KU_KOD", kPln, U::Skupina, "KU_KOD", P::Int, kBitPP},
    {"KU_KOD", kPln, U::Bezlesi, "KU_KOD_BZL", P::Int, kBitBZL},
    {"LES_URAD", kPln, U::JinyPozemek, "LES_URAD_JP", P::Int, kBitJP | kBitJP97},
    {"LES_URAD", kPln, U::Skupina, "LES_URAD", P::Int, kBitPP},
    {"LES_URAD", kPln, U::Bezlesi, "LES_URAD_BZL", P::Int, kBitBZL},
    // ---- other land and unstocked land ----
    {"DRUH_POZ", kPln, U::JinyPozemek, "DRUH_POZ", P::Text, kBitJP | kBitJP97},
    {"JP_PUPFL", kPln, U::JinyPozemek, "JP_PUPFL", P::Text, kBitVse},
    {"JP_P0", kPln, U::JinyPozemek, "JP_P0", P::Real, kBitVse},
    {"JP_P", kPln, U::JinyPozemek, "JP_P", P::Real, kBitVse},
    {"JP_V", kPln, U::JinyPozemek, "JP_V", P::Real, kBitVse},
    {"JP_VYUZ", kPln, U::JinyPozemek, "JP_VYUZ", P::Cp852, kBitVse},
    {"JP_DRUH", kPln, U::JinyPozemek, "JP_DRUH", P::Cp852, kBitVse},
    {"BZL_P0", kPln, U::Bezlesi, "BZL_P0", P::Real, kBitVse},
    {"BZL_P", kPln, U::Bezlesi, "BZL_P", P::Real, kBitVse},
    {"BZL_V", kPln, U::Bezlesi, "BZL_V", P::Real, kBitVse},
    {"BZL_VYUZ", kPln, U::Bezlesi, "BZL_VYUZ", P::Cp852, kBitVse},
    {"BZL_DRUH", kPln, U::Bezlesi, "BZL_DRUH", P::Cp852, kBitVse},
    // ---- the layer ----
    {"ETAZ_PS", kPln, U::Etaz, "ETAZ_PS", P::Real, kBitVse},
    {"ETAZ_PP", kPln, U::Etaz, "ETAZ_PP", P::Real, kBitVse},
    {"HS", kPln, U::Etaz, "HS", P::Int, kBitVse},
    {"OBMYTI", kPln, U::Etaz, "OBMYTI", P::Int, kBitVse},
    {"OBN_DOBA", kPln, U::Etaz, "OBN_DOBA", P::Int, kBitVse},
    {"POC_OBNOVY", kPln, U::Etaz, "POC_OBNOVY", P::Int, kBitVse},
    {"VEK", kPln, U::Etaz, "VEK", P::Int, kBitVse},
    {"ZAKM", kPln, U::Etaz, "ZAKM", P::Int, kBitVse},
    {"M_Z_ZASOBY", kPln, U::Etaz, "M_Z_ZASOBY", P::Int, kBitVse},
    {"M_TEZ_PROC", kPln, U::Etaz, "M_TEZ_PROC", P::Int, kBitVse},
    {"MZD", kPln, U::Etaz, "MZDs", P::Special, kBitVse},
    {"ODVOZ_TEZ", kPln, U::Etaz, "ODVOZ_TEZ", P::Text, kBitVse},
    {"HOSP_TV", kPln, U::Etaz, "HOSP_TV", P::Text, kBitVse},
    {"PRO_NAL", kPln, U::Etaz, "PRO_NAL", P::Text, kBitVse},
    {"TV_NAL", kPln, U::Etaz, "TV_NAL", P::Text, kBitVse},
    {"TO_NAL", kPln, U::Etaz, "TO_NAL", P::Text, kBitVse},
    {"TO_DUVOD", kPln, U::Etaz, "TO_DUVOD", P::Text, kBitVse},
    {"TO_ZPUSOB", kPln, U::Etaz, "TO_ZPUSOB", P::Text, kBitVse},
    {"TVYB_NAL", kPln, U::Etaz, "TVYB_NAL", P::Text, kBitVse},
    {"PRO_P", kPln, U::Etaz, "PRO_P", P::Real, kBitVse},
    {"TV_P", kPln, U::Etaz, "TV_P", P::Real, kBitVse},
    {"TO_P", kPln, U::Etaz, "TO_P", P::Real, kBitVse},
    {"TVYB_P", kPln, U::Etaz, "TVYB_P", P::Real, kBitVse},
    {"PRO_POC", kPln, U::Etaz, "PRO_POC", P::Digits, kBitVse},
    {"TV_POC", kPln, U::Etaz, "TV_POC", P::Digits, kBitVse},
    {"ZAL_DR", kPln, U::Etaz, "ZAL_DR", P::Special, kBitVse},
    {"ZAL_DRUH", kPln, U::Etaz, "ZAL_DRUH", P::Special, kBitVse},
    {"ZAL_P", kPln, U::Etaz, "ZAL_P", P::Special, kBitVse},
    {"ZAL_DR_P", kPln, U::Etaz, "ZAL_DR_P", P::Special, kBitVse},
    // ---- the species row ----
    {"DR_PUVOD", kPln, U::Drevina, "DR_PUVOD", P::Text, kBitVse},
    {"GEN_KLAS", kPln, U::Drevina, "GEN_KLAS", P::Text, kBitVse},
    {"VYB_STR", kPln, U::Drevina, "VYB_STR", P::Text, kBitVse},
    {"DR_KVAL", kPln, U::Drevina, "DR_KVAL", P::Text, kBitVse},
    {"ZAST", kPln, U::Drevina, "ZAST", P::Digits, kBitVse},
    {"VYSKA", kPln, U::Drevina, "VYSKA", P::Digits, kBitVse},
    {"TLOUSTKA", kPln, U::Drevina, "TLOUSTKA", P::Digits, kBitVse},
    {"PROC_SOUS", kPln, U::Drevina, "PROC_SOUS", P::Digits, kBitVse},
    {"BON_A", kPln, U::Drevina, "BON_A", P::Int, kBitVse},
    {"BON_R", kPln, U::Drevina, "BON_R", P::Int, kBitVse},
    {"DR_TVYB", kPln, U::Drevina, "DR_TVYB", P::Int, kBitVse},
    {"DR_ZAS_TAB", kPln, U::Drevina, "ZAS_TAB_HA", P::Int, kBitVse},
    {"DR_ZAS_HA", kPln, U::Drevina, "DR_ZAS_HA", P::Int, kBitVse},
    {"DR_ZAS_CEL", kPln, U::Drevina, "DR_ZAS_CEL", P::Int, kBitVse},
    {"IMISE", kPln, U::Drevina, "IMISE", P::Text, kBitVse},
    {"DR_TV", kPln, U::Drevina, "DR_TV", P::Digits, kBitVse},
    {"DR_TO", kPln, U::Drevina, "DR_TO", P::Digits, kBitVse},
    {"POSKOZ_D", kPln, U::Drevina, "POSKOZ_D", P::Special, kBitVse},
    {"POSKOZ_R", kPln, U::Drevina, "POSKOZ_R10", P::Special, kBitVse},
};

// What the handler of a Special rule does, found once per rule instead of
// by comparing its column name on every value.
enum class Obsluha : std::uint8_t {
  Zadna, LhcKod, Odd, Dil, Por, Psk, Etaz, DrZkr, Bzl, Jp, PorText, Kategorie, OrgUroven, PskText, EtazText, Mzd,
  ZalDr, ZalDruh, ZalP, ZalDrP, PoskozD, PoskozR,
};

Obsluha obsluhaSloupce(std::string_view column) {
  static constexpr std::pair<std::string_view, Obsluha> kObsluhy[] = {
      {"LHC_KOD", Obsluha::LhcKod},     {"ODD", Obsluha::Odd},           {"DIL", Obsluha::Dil},
      {"POR", Obsluha::Por},            {"PSK", Obsluha::Psk},           {"ETAZ", Obsluha::Etaz},
      {"DR_ZKR", Obsluha::DrZkr},       {"BZL", Obsluha::Bzl},           {"JP", Obsluha::Jp},
      {"POR_TEXT", Obsluha::PorText},   {"KATEGORIE", Obsluha::Kategorie}, {"ORG_UROVEN", Obsluha::OrgUroven},
      {"PSK_TEXT", Obsluha::PskText},   {"ETAZ_TEXT", Obsluha::EtazText}, {"MZD", Obsluha::Mzd},
      {"ZAL_DR", Obsluha::ZalDr},       {"ZAL_DRUH", Obsluha::ZalDruh},  {"ZAL_P", Obsluha::ZalP},
      {"ZAL_DR_P", Obsluha::ZalDrP},    {"POSKOZ_D", Obsluha::PoskozD},  {"POSKOZ_R", Obsluha::PoskozR},
  };
  for (const auto& [name, o] : kObsluhy)
    if (name == column) return o;
  return Obsluha::Zadna;
}

// The handler of each rule of the table, in table order.
const std::vector<Obsluha> kObsluhyPravidel = [] {
  std::vector<Obsluha> out;
  for (const PravidloSloupce& p : kPravidla) out.push_back(obsluhaSloupce(p.sloupec));
  return out;
}();

Obsluha obsluhaPravidla(const PravidloSloupce& p) {
  return kObsluhyPravidel[static_cast<std::size_t>(&p - kPravidla.data())];
}

std::int32_t celeCisloObecne(std::string_view value, const char* column);

// The usual value, one to nine digits and nothing else: its own number,
// below 2^31, read in the walk's loop.
[[gnu::always_inline]] inline bool kratkeCislo(std::string_view value, std::int32_t& out) {
  const std::size_t n = value.size();
  if (n == 0 || n > 9) return false;
  std::int32_t quick = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned d = static_cast<unsigned char>(value[i]) - unsigned{'0'};
    if (d > 9) return false;
    quick = quick * 10 + static_cast<std::int32_t>(d);
  }
  out = quick;
  return true;
}

// The integer of a blank-free value, "0" for nothing; anything but an
// optional sign and digits is an error for that column only. The usual
// value, up to nine digits and nothing else, is read in its caller.
[[gnu::always_inline]] inline std::int32_t celeCislo(std::string_view value, const char* column) {
  std::int32_t quick;
  return kratkeCislo(value, quick) ? quick : celeCisloObecne(value, column);
}

[[gnu::noinline]] std::int32_t celeCisloObecne(std::string_view value, const char* column) {
  // Read in place: blanks are passed over, as if removed first.
  bool any = false, sign = false, negative = false, ok = true;
  int digits = 0;
  long long v = 0;
  for (char c : value) {
    if (c == ' ') continue;
    if (!any) {
      any = true;
      if (c == '-' || c == '+') {
        sign = true;
        negative = c == '-';
        continue;
      }
    }
    if (c < '0' || c > '9' || ++digits > 10) {
      ok = false;
      break;
    }
    v = v * 10 + (c - '0');
  }
  if (!any) return 0;  // nothing but blanks reads as "0"
  if (sign && digits == 0) ok = false;
  if (negative) v = -v;
  if (!ok || v < INT32_MIN || v > INT32_MAX)
    throw Exception("\"" + Cp852ToUtf8(value) + "\" ve sloupci " + column + " není celé číslo");
  return static_cast<std::int32_t>(v);
}

void zapisText(TElement& e, const PropInfo* p, const std::string& text) {
  if (p) WritePropFromString(&e, p, text);
}

void zapisText(TElement& e, const char* property, const std::string& text) {
  zapisText(e, e.classInfo().find(property), text);
}

void zapisCislo(TElement& e, const PropInfo* p, std::int32_t v) {
  if (p) WritePropFromInteger(&e, p, v);
}

void zapisReal(TElement& e, const PropInfo* p, double v) {
  if (!p) return;
  if (p->setFloat)
    p->setFloat(e, v);
  else
    WritePropFromText(&e, p, FloatToStr(v));
}

// The set's isNameOfKey, its bytes compared as words: the name is the
// set's prefix, a blank and the key.
[[gnu::always_inline]] inline bool jmenoKlice(const TLesniMnozina& set, std::string_view name, std::string_view key) {
  const std::string_view prefix = set.PredponaName();
  const std::size_t n = prefix.size();
  return name.size() == n + 1 + key.size() && name[n] == ' ' && StejneBajty({name.data(), n}, prefix) &&
         StejneBajty({name.data() + n + 1, key.size()}, key);
}

// Whether the key begins with the set's prefix and a blank: the set then
// names a new element by the key alone.
inline bool maPredponu(const TLesniMnozina& set, std::string_view key) {
  const std::string_view prefix = set.PredponaName();
  return key.size() > prefix.size() && key[prefix.size()] == ' ' && StejneBajty(key.substr(0, prefix.size()), prefix);
}

// Whether SetODD(v) would leave the compartment as it is: it holds the
// number already and, in a set, a stored name of the number's key (outside
// a set SetODD renames nothing). Every row of a compartment writes its
// number again.
// The number's digits are given with it.
bool oddeleniDrziCislo(const TOddeleni& o, std::int32_t v, std::string_view key) {
  if (o.ODD() != v) return false;
  const TLesniMnozina* set = o.MojeMnozina();
  if (!set) return true;
  if (!o.IsNameStored()) return false;
  std::string scratch;
  return jmenoKlice(*set, o.nameView(scratch), key);
}

// The value split at the multi-value separator, for the set writers.
std::string bezMezer(std::string_view v) { return RemoveSpaces(v); }

// Whether the category set's first element holds the one category of the
// key under its name already (the stand's earlier rows wrote it): splitting
// the key into names and values again would write what is there.
bool kategorieUzJe(const TLesniMnozina& set, std::string_view key, const std::string& separator) {
  // The usual separator is one byte and the key a few: looked for byte by byte.
  if (separator.size() == 1) {
    for (const char c : key)
      if (c == separator[0]) return false;
  } else if (!separator.empty() && key.find(separator) != std::string_view::npos) {
    return false;
  }
  if (set.Count() < 1) return false;
  const TElement* e = set.GetElement(0);
  if (!e || &e->classInfo() != &TKategorie1::staticClass()) return false;
  const auto* k = static_cast<const TKategorie1*>(e);
  if (!StejneBajty(k->KATEGORIE(), key)) return false;
  std::string scratch;
  return jmenoKlice(set, k->nameView(scratch), key);
}

// Whether the set reads the key from the name (KeyOfName(name) == key),
// without building it: a name of the set's prefix and a blank is the
// name of its key, any other is its own key.
[[gnu::always_inline]] inline bool jeKlicJmena(const TLesniMnozina& set, std::string_view name, std::string_view key) {
  const std::string_view prefix = set.PredponaName();
  const std::size_t n = prefix.size();
  // The parts are taken in place (the sizes are known to fit).
  if (name.size() > n && name[n] == ' ' && StejneBajty({name.data(), n}, prefix))
    return StejneBajty({name.data() + n + 1, name.size() - n - 1}, key);
  return StejneBajty(name, key);
}

// What s.assign(v) leaves, for the keys and names the path remembers,
// where a text mostly replaces one of its own length (the next stand's
// key, "DIL a" after "DIL b"): copied over in place. v is no part of s.
[[gnu::always_inline]] inline void prepis(std::string& s, std::string_view v) {
  if (s.size() == v.size()) {
    char* const d = s.data();
    for (std::size_t i = 0; i < v.size(); ++i) d[i] = v[i];
    return;
  }
  s.assign(v);
}

// A plain decimal: digits, then optionally '.' or ',' and at least one digit.
struct Desetinne {
  std::uint64_t cislice = 0;  // all of its digits, as one number
  std::size_t pred = 0, za = 0;
  bool proste = false;
};
constexpr std::size_t kNejdelsiDesetinne = 24;
// Up to 15 digits are an exact double and so is the power of ten of up to
// 14 decimals: their quotient is the decimal correctly rounded.
constexpr double kMocniny[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};

[[gnu::always_inline]] inline Desetinne ctiDesetinne(std::string_view value) {
  Desetinne r;
  const std::size_t n = value.size();
  const char* const d = value.data();
  std::size_t i = 0;
  while (i < n && static_cast<unsigned char>(d[i] - '0') <= 9) r.cislice = r.cislice * 10 + static_cast<unsigned>(d[i++] - '0');
  r.pred = i;
  if (i < n && (d[i] == '.' || d[i] == ',')) {
    const std::size_t from = ++i;
    while (i < n && static_cast<unsigned char>(d[i] - '0') <= 9) r.cislice = r.cislice * 10 + static_cast<unsigned>(d[i++] - '0');
    r.za = i - from;
    if (r.za == 0) return r;  // "1." is no plain decimal
  }
  r.proste = i == n && r.pred > 0;
  return r;
}

double realneCisloObecne(std::string_view value, const Desetinne& d);

// StrToFloatAny of the blank-free value. A plain decimal ("12", "2.5",
// "2,5") is read straight: whichever the decimal separator, StrToFloatAny
// reads it as that decimal number, correctly rounded. Met for every real
// value: the usual short decimal is read in its caller.
[[gnu::always_inline]] inline double realneCislo(std::string_view value) {
  if (value.size() > kNejdelsiDesetinne) return realneCisloObecne(value, Desetinne{});
  const Desetinne d = ctiDesetinne(value);
  if (d.proste && d.pred + d.za <= 15) return static_cast<double>(d.cislice) / kMocniny[d.za];
  return realneCisloObecne(value, d);
}

[[gnu::noinline]] double realneCisloObecne(std::string_view value, const Desetinne& d) {
  if (d.proste) {
    // More digits than a double holds exactly: read as a decimal with a point.
    char buf[kNejdelsiDesetinne];
    std::copy(value.begin(), value.end(), buf);
    if (d.za > 0) buf[d.pred] = '.';
    double v = 0;
    const char* const end = buf + value.size();
    const auto res = std::from_chars(buf, end, v, std::chars_format::general);
    if (res.ec == std::errc() && res.ptr == end) return v;
  }
  return StrToFloatAny(RemoveSpaces(std::string(value)));
}

// DigitsToInt of a value; the usual one, up to nine digits and nothing
// else, is read in its caller (it is its own number, below 2^31).
[[gnu::always_inline]] inline std::int32_t cislice(std::string_view value) {
  std::int32_t quick;
  return kratkeCislo(value, quick) ? quick : DigitsToInt(value);
}

}  // namespace

const std::vector<PravidloSloupce>& PravidlaSloupcu() { return kPravidla; }

SouborStandarduKind SouborStandarduPodleJmena(const std::string& fileName) {
  std::string n = UpperCaseAscii(TextAfterLastChar(TextAfterLastChar(fileName, '/'), '\\'));
  if (n == "JP.FST") return SouborStandarduKind::JP;
  if (n == "BZL.FST") return SouborStandarduKind::BZL;
  if (n == "LHC.FST") return SouborStandarduKind::LHC;
  return SouborStandarduKind::PP;
}

LHP_DEFINE_CLASS(TImportStandardPP_FST, [](ClassBuilder<TImportStandardPP_FST>& b) {
  using C = TImportStandardPP_FST;
  b.field("Nastavuj", &C::Nastavuj);
  b.field("NevytvaretNoveOddeleni", &C::NevytvaretNoveOddeleni);
  b.prop("Oddelovac", &C::Oddelovac, &C::SetOddelovac);
  b.prop("JmenoTextFile", &C::JmenoTextFile, &C::SetJmenoTextFile);
  b.field("PUVOD_DAT_PP", &C::PUVOD_DAT_PP);
})

TImportStandardPP_FST::TImportStandardPP_FST()
    : tridaPolozky_(&TStringElement::staticClass()), vlastnosti_(kPravidla.size()) {}

void TImportStandardPP_FST::SetLHC(TLHC* lhc) {
  lhc_ = lhc;
  verzeLhc_ = ++pocitadloVerzi_;
  for (Krok& c : cesta_) c.platny = false;
}

void TImportStandardPP_FST::SetJmenoTextFile(std::string v) {
  jmeno_ = std::move(v);
  SetDruhZdroje(druh_);
}

void TImportStandardPP_FST::SetDruhZdroje(std::uint8_t kind) {
  druh_ = kind;
  switch (SouborStandarduPodleJmena(jmeno_)) {
    case SouborStandarduKind::PP: bity_ = kBitPP; break;
    case SouborStandarduKind::JP: bity_ = kind == 3 ? (kBitJP97 | kBitJP) : kBitJP; break;
    case SouborStandarduKind::BZL: bity_ = kBitBZL; break;
    case SouborStandarduKind::LHC: bity_ = kBitLHC; break;
  }
  // JP.FST of a 1997 directory takes MAJ_KOD to the stand as well as to the
  // other land; the rows marked kBitJP97 only.
  planPro_ = 0;
}

void TImportStandardPP_FST::ImportujRadek(TPrenasecZeStandarduData& reader) {
  Nastavuj = true;
  ImportujPruchod(reader);
  Nastavuj = false;
  ImportujPruchod(reader);
}

bool TImportStandardPP_FST::primyPruchod(const TPrenasecZeStandarduData& reader, const TStringListElement* nosic) {
  if (!lhc_ || NotInside || !nosic || &classInfo() != &staticClass()) return false;
  const auto* children = reader.Children();
  if (!children || children->size() != 1 || (*children)[0] != nosic) return false;
  if (&nosic->classInfo() != &TStringListElement::staticClass()) return false;
  const auto* items = nosic->Children();
  // The values of the row are read in place of the items.
  if (!items || items->size() != reader.PocetHodnotRadku()) return false;
  // The items' classes are looked at again only when the list has changed.
  const std::uint32_t handle = ObjectHandles::handleOf(nosic);
  if (handle == polozkyPro_ && nosic->ChangeCount() == polozkyZmeny_) return true;
  if (!std::all_of(items->begin(), items->end(), [this](const TElement* c) { return c && &c->classInfo() == tridaPolozky_; }))
    return false;
  polozkyPro_ = handle;
  polozkyZmeny_ = nosic->ChangeCount();
  return true;
}

void TImportStandardPP_FST::ImportujPruchod(TPrenasecZeStandarduData& reader) {
  SetInput(&reader);
  // The reader and carrier of the last walk straight over the carrier, met
  // again with both lists unchanged, are what primyPruchod and pripravPlan
  // found then: the carrier is still the reader's child, so still alive.
  const bool known = lhc_ && !NotInside && &classInfo() == &staticClass() && primaCtecka_ != 0 &&
                     ObjectHandles::handleOf(&reader) == primaCtecka_ && reader.ChangeCount() == primaCteckaZmeny_ &&
                     reader.HandleNosice() == primyNosic_ && primyNosicPrvek_->ChangeCount() == primyNosicZmeny_ &&
                     planPro_ == primyNosic_;
  TStringListElement* nosic = known ? primyNosicPrvek_ : reader.NosicHlavicka();
  if (!known) {
    primaCtecka_ = 0;
    if (!primyPruchod(reader, nosic)) {
      Execute();
      return;
    }
  }
  // The values are read from the reader, the items only for their names:
  // the reader writes them when someone else asks for them.
  reader.OdkladejNosic();
  // What the walk does with the reader, its carrier and the carrier's
  // items, without the walk: the carrier's visit resolves the header's
  // rules, each item's visit runs the rules of its column, and a failing
  // item is noted and skipped.
  Level = 1;
  ForgetFailures();
  Level = 2;
  bool prepared = true;
  try {
    if (!known) {
      // primyPruchod left the carrier's handle in polozkyPro_.
      pripravPlan(*nosic, polozkyPro_);
      primaCtecka_ = ObjectHandles::handleOf(&reader);
      primaCteckaZmeny_ = reader.ChangeCount();
      primyNosic_ = polozkyPro_;
      primyNosicPrvek_ = nosic;
      primyNosicZmeny_ = nosic->ChangeCount();
    }
    sloupec_ = 0;
    kroku_ = -1;
    std::fill(std::begin(cileZnamy_), std::end(cileZnamy_), false);
  } catch (const EStopWalk&) {
    Level = 1;
    ReportFailures();
    throw;
  } catch (...) {
    NoteFailure(nosic->Name());
    prepared = false;
  }
  if (prepared) {
    // Only the columns that have rules in this walk; a failing rule ends
    // its column's visit, as a failing item's visit ends.
    const std::vector<TElement*>& items = *nosic->Children();
    const TPrenasecZeStandarduData::PohledRadku radek = reader.Radek();
    const std::vector<KrokPlanu>& kroky = kroky_[Nastavuj ? 0 : 1];
    Level = 3;
    const KrokPlanu* krok = kroky.data();
    const KrokPlanu* const konec = krok + kroky.size();
    const KrokPlanu* const blok = Nastavuj && blokUrovni_ > 0 ? kroky.data() + blokOd_ : nullptr;
    // The filling walk places nothing: its rules need no record of the
    // level placed, nor the key block. The walk is the one Nastavuj named
    // when it began (its rules were chosen then).
    if (!Nastavuj) {
      while (krok != konec) {
        const std::size_t column = krok->sloupec;
        try {
          const std::string_view value = radek[column];
          do {
            vypln(*krok->pravidlo, *krok->vlastnost, value);
            ++krok;
          } while (krok != konec && krok->sloupec == column);
        } catch (const EStopWalk&) {
          Level = 1;
          ReportFailures();
          throw;
        } catch (...) {
          Level = 3;
          NoteFailure(items[column]->Name());
          while (krok != konec && krok->sloupec == column) ++krok;
        }
      }
    }
    while (krok != konec) {
      if (krok == blok && kroku_ == 0) {
        // The compartment's rule placed level 0: the levels below whose
        // rules would change nothing are passed over at once.
        if (const std::size_t same = stejneKlice(radek, krok)) {
          krok += same;
          continue;
        }
      }
      const std::size_t column = krok->sloupec;
      try {
        const std::string_view value = radek[column];
        do {
          proved(*krok->pravidlo, value);
          ++krok;
        } while (krok != konec && krok->sloupec == column);
      } catch (const EStopWalk&) {
        Level = 1;
        ReportFailures();
        throw;
      } catch (...) {
        Level = 3;
        NoteFailure(items[column]->Name());
        while (krok != konec && krok->sloupec == column) ++krok;
      }
    }
    sloupec_ = items.size();
  }
  Level = 1;
  ReportFailures();
}

void TImportStandardPP_FST::pripravPlan(const TElement& nosic, std::uint32_t handle) {
  const auto* list = As<TStringListElement>(&nosic);
  const auto* items = list ? list->Children() : nullptr;
  std::size_t n = items ? items->size() : 0;
  if (planPro_ == handle && planSloupcu_ == n) return;
  for (auto& pass : plan_) pass.assign(n, {});
  for (auto& pass : kroky_) pass.clear();
  for (std::size_t i = 0; i < n; ++i) {
    std::string name = UpperCaseAscii((*items)[i]->Name());
    for (const PravidloSloupce& p : kPravidla) {
      if (name != p.sloupec || !(p.soubory & bity_)) continue;
      plan_[p.nastavovaci ? 0 : 1][i].push_back(&p);
      kroky_[p.nastavovaci ? 0 : 1].push_back({i, &p, &vlastnosti_[static_cast<std::size_t>(&p - kPravidla.data())]});
    }
  }
  // The key block: the rules of DIL, POR, PSK and ETAZ (as many as follow
  // in this order) right after the rule of ODD.
  blokOd_ = 0;
  blokUrovni_ = 0;
  const std::vector<KrokPlanu>& placing = kroky_[0];
  for (std::size_t i = 1; i < placing.size(); ++i) {
    if (obsluhaPravidla(*placing[i - 1].pravidlo) != Obsluha::Odd) continue;
    std::size_t m = 0;
    while (m < 4 && i + m < placing.size() &&
           obsluhaPravidla(*placing[i + m].pravidlo) ==
               static_cast<Obsluha>(static_cast<int>(Obsluha::Dil) + static_cast<int>(m)))
      ++m;
    if (m > 0) {
      blokOd_ = i;
      blokUrovni_ = m;
    }
    break;
  }
  planPro_ = handle;
  planSloupcu_ = n;
}

std::size_t TImportStandardPP_FST::stejneKlice(const TPrenasecZeStandarduData::PohledRadku& radek,
                                               const KrokPlanu* krok) {
  // What the rule of level k does when the row repeats the key that last
  // selected the element (special): it finds that the set, unchanged under
  // an unchanged parent, still has the element current under its name, and
  // that the element holds the key already; then it only passes the element
  // on to the next rule. The same tests, without the rules.
  TElement* parent = prvekKroku_;
  std::size_t k = 1;
  for (; k <= blokUrovni_; ++k, ++krok) {
    Krok& c = cesta_[k];
    const std::string_view value = radek[krok->sloupec];
    if (!parent || !c.platny || !c.maKlic || !c.prvek || c.verzeRodice != verzeRodice(k) || c.rodic != parent ||
        c.rodic->ChangeCount() != c.zmenyRodice)
      break;
    // A set that may hold a current element outside its list is asked for
    // its count too.
    TLesniMnozina* set = c.mnozina;
    if (set->ChangeCount() != c.zmenyMnoziny || set->Count() <= 0 || !StejneBajty(c.klic, value)) break;
    std::string scratch;
    if (!StejneBajty(c.aktualni->nameView(scratch), c.jmeno)) break;
    if (set->AktualniPrvek() != c.aktualni || !jeKlicJmena(*set, c.jmeno, set->JmenoStarehoPrvku())) break;
    bool held = false;
    switch (k) {
      case 1: held = StejneBajty(static_cast<const TDilec*>(c.prvek)->DIL(), value); break;
      case 2: held = StejneBajty(static_cast<const TPorost*>(c.prvek)->POR(), value); break;
      case 3: held = StejneBajty(static_cast<const TPorostniSkupina*>(c.prvek)->PSK(), c.normalizovany); break;
      default: held = StejneBajty(static_cast<const TEtaz*>(c.prvek)->ETAZ(), c.normalizovany); break;
    }
    if (!held) break;
    kroku_ = static_cast<int>(k);
    prvekKroku_ = c.prvek;
    parent = c.prvek;
  }
  return k - 1;
}

void TImportStandardPP_FST::Visit(TElement* e) {
  if (!e || !lhc_) return;
  // The items are plain TStringElements: the exact class is the quick test.
  TStringElement* item = &e->classInfo() == tridaPolozky_ ? static_cast<TStringElement*>(e) : nullptr;
  if (!item) {
    if (As<TStringListElement>(e)) {
      pripravPlan(*e, ObjectHandles::handleOf(e));
      sloupec_ = 0;
      kroku_ = -1;
      std::fill(std::begin(cileZnamy_), std::end(cileZnamy_), false);
    }
    return;
  }
  navstivPolozku(*item);
}

void TImportStandardPP_FST::navstivPolozku(TStringElement& item) {
  std::size_t i = sloupec_++;
  const auto& pass = plan_[Nastavuj ? 0 : 1];
  if (i >= pass.size() || pass[i].empty()) return;
  // Nothing a rule does writes the row's items: the text is read in place.
  const std::string& value = item.Text();
  for (const PravidloSloupce* p : pass[i]) proved(*p, value);
}

void TImportStandardPP_FST::Recurse(TElement* e) {
  // A row's items are plain TStringElements that a visit neither frees,
  // moves nor enters, each met once: they need none of the walker's
  // guards, only its handling of a failing item.
  const auto* list =
      e && &e->classInfo() == &TStringListElement::staticClass() ? static_cast<TStringListElement*>(e) : nullptr;
  const std::vector<TElement*>* items = list ? list->Children() : nullptr;
  const auto plain = [this](const TElement* c) { return c && &c->classInfo() == tridaPolozky_; };
  // The items' classes are looked at again only when the list has changed.
  const std::uint32_t handle = list ? ObjectHandles::handleOf(list) : 0;
  const bool known = items && handle == polozkyPro_ && list->ChangeCount() == polozkyZmeny_;
  if (NotInside || !items || (!known && !std::all_of(items->begin(), items->end(), plain))) {
    // A reader's carrier may lag behind its row (OdkladejNosic).
    if (auto* reader = As<TPrenasecZeStandarduData>(e)) reader->NosicHlavicka();
    TRecursor::Recurse(e);
    return;
  }
  polozkyPro_ = handle;
  polozkyZmeny_ = list->ChangeCount();
  ++Level;
  const std::int32_t level = Level;
  for (std::size_t i = 0; i < items->size(); ++i) {
    TElement* item = (*items)[i];
    try {
      // What Visit does with an item.
      if (lhc_) navstivPolozku(*static_cast<TStringElement*>(item));
    } catch (const EStopWalk&) {
      Level = level - 1;
      throw;
    } catch (...) {
      Level = level;
      NoteFailure(item->Name());
    }
  }
  Level = level - 1;
}

bool TImportStandardPP_FST::WantInside(TElement* e) {
  // The exact class is the quick test; anything else asks the walker.
  if (e && &e->classInfo() == tridaPolozky_) return false;
  return TRecursor::WantInside(e);
}

TElement* TImportStandardPP_FST::cil(UrovenKind u) {
  // The filling walk changes no path: each level's element is found once a row.
  const auto level = static_cast<std::size_t>(u);
  if (!Nastavuj && level < std::size(cile_)) return cilRadku(u);
  return najdiCil(u);
}

TElement* TImportStandardPP_FST::najdiCil(UrovenKind u) {
  switch (u) {
    case U::Hlavicka: return lhc_;
    // Each level is reached from the one above it (found once a row in the
    // filling walk), not walked down again from the unit record.
    case U::Porost: return uroven(2);
    case U::Skupina: {
      TElement* s = cil(U::Porost);
      return s ? urovenPod(3, s) : nullptr;
    }
    case U::Etaz: {
      TElement* g = cil(U::Skupina);
      return g ? urovenPod(4, g) : nullptr;
    }
    case U::Drevina: {
      auto* l = As<TEtaz>(cil(U::Etaz));
      return l ? l->Drevina() : nullptr;
    }
    case U::JinyPozemek: {
      auto* s = As<TPorost>(cil(U::Porost));
      return s ? As<TJinyPozemek>(s->JinyPozemekMN()->AktualniPrvekVzdy()) : nullptr;
    }
    case U::Bezlesi: {
      auto* s = As<TPorost>(cil(U::Porost));
      return s ? As<TBezlesi>(s->BezlesiMN()->AktualniPrvekVzdy()) : nullptr;
    }
  }
  return nullptr;
}

TElement* TImportStandardPP_FST::najdiCilRadku(UrovenKind u) {
  // What najdiCil answers, each level from the row's element of the level
  // above it, and the path's levels tested in one loop.
  TElement* e = nullptr;
  switch (u) {
    case U::Hlavicka: e = lhc_; break;
    case U::Porost:
      e = lhc_;
      for (int i = 0; i <= 2 && e; ++i) e = urovenPod(i, e);
      break;
    case U::Skupina:
      if (TElement* s = cilRadku(U::Porost)) e = urovenPod(3, s);
      break;
    case U::Etaz:
      if (TElement* g = cilRadku(U::Skupina)) e = urovenPod(4, g);
      break;
    // The path's levels hold their elements as their classes (Krok::prvek):
    // a stand and a layer found here are one already.
    case U::Drevina:
      if (auto* l = static_cast<TEtaz*>(cilRadku(U::Etaz))) e = l->Drevina();
      break;
    case U::JinyPozemek:
      if (auto* s = static_cast<TPorost*>(cilRadku(U::Porost)))
        e = As<TJinyPozemek>(s->JinyPozemekMN()->AktualniPrvekVzdy());
      break;
    case U::Bezlesi:
      if (auto* s = static_cast<TPorost*>(cilRadku(U::Porost))) e = As<TBezlesi>(s->BezlesiMN()->AktualniPrvekVzdy());
      break;
  }
  const auto level = static_cast<std::size_t>(u);
  if (level >= std::size(cile_)) return e;
  cile_[level] = e;
  tridyCilu_[level] = e ? &e->classInfo() : nullptr;
  cileZnamy_[level] = true;
  return e;
}

// ---- the remembered path ----------------------------------------------------------

TLesniMnozina* TImportStandardPP_FST::mnozinaUrovne(int k, TElement* parent) {
  switch (k) {
    case 0: return static_cast<TLHC*>(parent)->OddeleniMN();
    case 1: return static_cast<TOddeleni*>(parent)->DilecMN();
    case 2: return static_cast<TDilec*>(parent)->PorostMN();
    case 3: return static_cast<TPorost*>(parent)->PorostniSkupinaMN();
    default: return static_cast<TPorostniSkupina*>(parent)->EtazMN();
  }
}

TLesniMnozina* TImportStandardPP_FST::mnozinaPod(int k, TElement* parent) {
  const Krok& c = cesta_[k];
  // The parent's accessor answers the set it holds while that set, a child
  // of the unchanged parent, has elements.
  if (c.platny && c.verzeRodice == verzeRodice(k) && c.rodic == parent && c.rodic->ChangeCount() == c.zmenyRodice &&
      c.mnozina->Count() > 0) {
    if (k == 0) c.mnozina->SetNechavatJenJedenPrvek(true);  // as TLHC::OddeleniMN does
    return c.mnozina;
  }
  return mnozinaUrovne(k, parent);
}

void TImportStandardPP_FST::zapamatuj(int k, TElement* parent, TLesniMnozina* set, TElement* current, bool znovu) {
  Krok& c = cesta_[k];
  if (znovu) c.verze = ++pocitadloVerzi_;
  c.verzeRodice = verzeRodice(k);
  c.rodic = static_cast<TEntity*>(parent);
  c.zmenyRodice = c.rodic->ChangeCount();
  c.mnozina = set;
  c.handleMnoziny = ObjectHandles::handleOf(set);
  c.zmenyMnoziny = set->ChangeCount();
  c.aktualni = current;
  switch (k) {
    case 0: c.prvek = As<TOddeleni>(current); break;
    case 1: c.prvek = As<TDilec>(current); break;
    case 2: c.prvek = As<TPorost>(current); break;
    case 3: c.prvek = As<TPorostniSkupina>(current); break;
    default: c.prvek = As<TEtaz>(current); break;
  }
  c.platny = current && set->IndexOf(current) >= 0;
  c.maKlic = false;
}

// Met for every level of every row: the test that the level holds is made
// part of its callers, the rest is not.
[[gnu::always_inline]] inline TElement* TImportStandardPP_FST::urovenPod(int k, TElement* parent) {
  Krok& c = cesta_[k];
  if (c.platny && c.verzeRodice == verzeRodice(k) && c.rodic == parent && c.rodic->ChangeCount() == c.zmenyRodice &&
      c.mnozina->ChangeCount() == c.zmenyMnoziny && c.mnozina->AktualniPrvek() == c.aktualni) {
    if (k == 0) c.mnozina->SetNechavatJenJedenPrvek(true);
    return c.prvek;
  }
  return urovenPodZnovu(k, parent);
}

[[gnu::noinline]] TElement* TImportStandardPP_FST::urovenPodZnovu(int k, TElement* parent) {
  Krok& c = cesta_[k];
  TLesniMnozina* set = mnozinaUrovne(k, parent);
  if (!set) {
    c.platny = false;
    c.verze = ++pocitadloVerzi_;
    return nullptr;
  }
  if (c.platny && c.verzeRodice == verzeRodice(k) && c.rodic == parent && set == c.mnozina &&
      ObjectHandles::handleOf(set) == c.handleMnoziny && set->ChangeCount() == c.zmenyMnoziny &&
      set->AktualniPrvek() == c.aktualni) {
    // Only the parent's list changed (a filled column gave it a set of
    // another kind): the level's set is the same one, unchanged, with the
    // same current element, so the path and its key still hold.
    c.zmenyRodice = c.rodic->ChangeCount();
    return c.prvek;
  }
  zapamatuj(k, parent, set, set->AktualniPrvekVzdy(), true);
  return c.prvek;
}

TElement* TImportStandardPP_FST::uroven(int k) {
  // Down from the unit record, each level under the one above it.
  TElement* e = lhc_;
  for (int i = 0; i <= k && e; ++i) e = urovenPod(i, e);
  return e;
}

bool TImportStandardPP_FST::stejnyKlic(int k, TElement* parent, TLesniMnozina* set, std::string_view value) const {
  // The set's search by key finds the first child of the key's name. Its
  // children are the same and the element keeps the name it had after the
  // last selection by this key (only the path's own elements are written,
  // never their siblings), so the search would find it again.
  const Krok& c = cesta_[k];
  std::string scratch;
  return c.platny && c.maKlic && c.klic == value && c.verzeRodice == verzeRodice(k) && c.rodic == parent &&
         c.rodic->ChangeCount() == c.zmenyRodice && c.mnozina == set && set->ChangeCount() == c.zmenyMnoziny &&
         c.aktualni->nameView(scratch) == c.jmeno;
}

// Met for every value written: made part of its callers.
[[gnu::always_inline]] inline const PropInfo* TImportStandardPP_FST::vlastnost(const PravidloSloupce& p,
                                                                              const TElement& e) {
  // Each rule's property is looked up once per class it meets, not per row.
  auto& [cls, prop] = vlastnosti_[static_cast<std::size_t>(&p - kPravidla.data())];
  // The element cil answered just now: in the filling walk its class is known for the row.
  const auto level = static_cast<std::size_t>(p.uroven);
  const ClassInfo* c = !Nastavuj && level < std::size(cile_) ? tridyCilu_[level] : &e.classInfo();
  if (cls != c) {
    cls = c;
    prop = c->find(p.vlastnost);
  }
  return prop;
}

// Met for every value: made part of the walk's loop.
[[gnu::always_inline]] inline void TImportStandardPP_FST::proved(const PravidloSloupce& p, std::string_view value) {
  predchozi_ = kroku_;
  kroku_ = -1;
  if (p.prevod == P::Special) {
    special(p, value);
    return;
  }
  // The value is read before its element is reached: a value that cannot be
  // read creates nothing.
  switch (p.prevod) {
    case P::Text: {
      if (TElement* e = cil(p.uroven)) {
        hodnota_.assign(value);
        zapisText(*e, vlastnost(p, *e), hodnota_);
      }
      break;
    }
    case P::Cp852: {
      std::string text = Cp852ToUtf8(value);
      if (TElement* e = cil(p.uroven)) zapisText(*e, vlastnost(p, *e), text);
      break;
    }
    case P::Int: {
      std::int32_t v = celeCislo(value, p.sloupec);
      if (TElement* e = cil(p.uroven)) zapisCislo(*e, vlastnost(p, *e), v);
      break;
    }
    case P::Digits:
    case P::DInt: {
      std::int32_t v = cislice(value);  // blanks are no digits: the same either way
      if (TElement* e = cil(p.uroven)) zapisCislo(*e, vlastnost(p, *e), v);
      break;
    }
    case P::Real: {
      double v = realneCislo(value);
      if (TElement* e = cil(p.uroven)) zapisReal(*e, vlastnost(p, *e), v);
      break;
    }
    case P::Special: break;
  }
}

// What proved does in the filling walk, met for every value of it.
[[gnu::always_inline]] inline void TImportStandardPP_FST::vypln(const PravidloSloupce& p,
                                                                std::pair<const ClassInfo*, const PropInfo*>& vlastnost,
                                                                std::string_view value) {
  // The class of the row's element of each level is known once cilRadku answered it.
  const auto prop = [&](const TElement&) {
    auto& [cls, found] = vlastnost;
    const ClassInfo* c = tridyCilu_[static_cast<std::size_t>(p.uroven)];
    if (cls != c) {
      cls = c;
      found = c->find(p.vlastnost);
    }
    return found;
  };
  switch (p.prevod) {
    case P::Text: {
      if (TElement* e = cilRadku(p.uroven)) {
        hodnota_.assign(value);
        zapisText(*e, prop(*e), hodnota_);
      }
      return;
    }
    case P::Cp852: {
      std::string text = Cp852ToUtf8(value);
      if (TElement* e = cilRadku(p.uroven)) zapisText(*e, prop(*e), text);
      return;
    }
    case P::Int: {
      std::int32_t v = celeCislo(value, p.sloupec);
      if (TElement* e = cilRadku(p.uroven)) zapisCislo(*e, prop(*e), v);
      return;
    }
    case P::Digits:
    case P::DInt: {
      std::int32_t v = cislice(value);
      if (TElement* e = cilRadku(p.uroven)) zapisCislo(*e, prop(*e), v);
      return;
    }
    case P::Real: {
      double v = realneCislo(value);
      if (TElement* e = cilRadku(p.uroven)) zapisReal(*e, prop(*e), v);
      return;
    }
    case P::Special:
      predchozi_ = kroku_;
      kroku_ = -1;
      switch (obsluhaPravidla(p)) {
        case Obsluha::PorText: textPorostu(value); return;
        case Obsluha::Kategorie: kategorie(p, value); return;
        default: break;
      }
      special(p, value);
      return;
  }
}

// What special does with POR_TEXT, met on every row of a stand: only the
// first text of the stand is kept, so a stand holding one needs nothing more.
void TImportStandardPP_FST::textPorostu(std::string_view value) {
  TPorost* s = static_cast<TPorost*>(cil(U::Porost));
  if (!s->POR_TEXT().empty() || TrimBlanksView(value).empty()) return;
  s->POR_TEXT().push_back(Cp852ToUtf8(value));
}

// What special does with KATEGORIE, met on every row of a stand.
void TImportStandardPP_FST::kategorie(const PravidloSloupce& p, std::string_view value) {
  const std::string_view key = TrimBlanksView(value);
  if (key.empty()) return;
  TPorost* s = static_cast<TPorost*>(cil(U::Porost));
  TLesniMnozina* set = s->Kategorie1MN();
  if (kategorieUzJe(*set, key, oddelovac_)) return;
  set->RozlozDoJmen(key, oddelovac_);
  set->RozlozDoProperty(p.sloupec, key, oddelovac_);
}

void TImportStandardPP_FST::poznamkaSkupiny(TPorostniSkupina& g) {
  std::string text = textSkupiny_;
  for (const auto& [layer, t] : textyEtazi_) text += " ETÁŽ: " + t;
  zapisText(g, "PSK_TEXT", text);
}

void TImportStandardPP_FST::special(const PravidloSloupce& p, std::string_view value) {
  const Obsluha o = obsluhaPravidla(p);
  // The trimmed value, for the handlers that read it (not those of the unit's and the path's keys).
  const bool trimmed = o != Obsluha::LhcKod && !(o >= Obsluha::Odd && o <= Obsluha::Etaz);
  const std::string_view key = trimmed ? TrimBlanksView(value) : std::string_view();
  TLHC& h = *lhc_;
  if (o == Obsluha::LhcKod) {
    if (!kodLhcZnam_ || !StejneBajty(kodLhcBajty_, value)) {
      kodLhc_ = DigitsToInt(value);
      kodLhcBajty_.assign(value);
      kodLhcZnam_ = true;
    }
    h.SetLHC_KOD(kodLhc_);
    if (h.PUVOD_DAT() != PUVOD_DAT_PP) h.SetPUVOD_DAT(PUVOD_DAT_PP);  // a plain store: every row writes the same
  } else if (o == Obsluha::Odd) {
    std::int32_t odd = celeCislo(value, "ODD");
    if (!NevytvaretNoveOddeleni) {
      TOddeleniMN* set = h.OddeleniMN();
      // An existing compartment of the key is selected, never left without
      // a current one.
      const std::string_view oddKey = TrimBlanksView(value);
      if (set->JmenoAktualnihoPrvku() != oddKey) set->SetNovyNeboAktualniPrvek(std::string(oddKey));
    }
    // Level 0 alone, without the walk down (uroven).
    auto* o = static_cast<TOddeleni*>(urovenPod(0, &h));
    if (odd != cisloKlice_) {
      cisloKlice_ = odd;
      const char* end = std::to_chars(klicCisla_, klicCisla_ + sizeof klicCisla_, odd).ptr;
      delkaKlice_ = static_cast<std::uint8_t>(end - klicCisla_);
    }
    if (!oddeleniDrziCislo(*o, odd, std::string_view(klicCisla_, delkaKlice_))) o->SetODD(odd);
    zapamatujKrok(0);
  } else if (o >= Obsluha::Dil && o <= Obsluha::Etaz) {
    // The level's element is selected by the key, or created; a row that
    // repeats the previous row's key selects the same element without the
    // search, and a setter that would write what the element holds is not
    // called again.
    const int k = static_cast<int>(o) - static_cast<int>(Obsluha::Dil) + 1;
    TElement* parent = urovenPoKroku(k - 1);
    TLesniMnozina* set = mnozinaPod(k, parent);
    const bool same = stejnyKlic(k, parent, set, value);
    Krok& c = cesta_[k];
    std::string normalized = k == 3 ? (same ? c.normalizovany : NormalizeCodePath(value))
                             : k == 4 ? (same ? c.normalizovany : NormalizeNumberLetterCode(value))
                                      : std::string();
    if (same) {
      // What selecting it does: it becomes current and the key of the one
      // current before is remembered. Nothing to do when both hold already.
      if (set->AktualniPrvek() != c.aktualni || !jeKlicJmena(*set, c.jmeno, set->JmenoStarehoPrvku()))
        set->SetAktualniPrvek(c.aktualni);
    } else
      set->SetNovyNeboAktualniPrvek(k >= 3 ? normalized : std::string(value));
    TElement* current = set->AktualniPrvekVzdy();
    if (k == 1) {
      auto* d = As<TDilec>(current);
      if (!same || d->DIL() != value) d->SetDIL(std::string(value));
    } else if (k == 2) {
      auto* s = As<TPorost>(current);
      if (!same || s->POR() != value) s->SetPOR(std::string(value));
    } else if (k == 3) {
      auto* g = As<TPorostniSkupina>(current);
      if (g->PSK() != normalized) g->SetPSK(normalized);
    } else {
      auto* l = As<TEtaz>(current);
      // A normal key is stored as it is: SetETAZ makes the value normal first.
      if (!same || l->ETAZ() != normalized) l->SetETAZ(IsNormalNumberLetterCode(normalized) ? normalized : std::string(value));
    }
    std::string scratch;
    const std::string_view name = current->nameView(scratch);
    if (same && set->ChangeCount() == c.zmenyMnoziny && c.rodic->ChangeCount() == c.zmenyRodice) {
      // The same element under unchanged lists: only a setter may have renamed it.
      if (name != c.jmeno) prepis(c.jmeno, name);
      zapamatujKrok(k);
      return;
    }
    zapamatuj(k, parent, set, current, !same);
    c.maKlic = true;
    prepis(c.klic, value);
    c.normalizovany = std::move(normalized);
    prepis(c.jmeno, name);
    zapamatujKrok(k);
  } else if (o == Obsluha::DrZkr) {
    TEtaz* l = static_cast<TEtaz*>(urovenPoKroku(4));
    if (key.empty()) {
      // No species row: this row's species columns are passed over.
      l->DrevinaMN()->SetAktualniPrvek(nullptr);
    } else {
      // The layer's species set, asked for once (Drevina asks it again).
      TDrevinaMN* set = l->DrevinaMN();
      std::string code = NormalizeCodeUpper(value);
      const TElement* before = set->AktualniPrvek();
      // A code without the prefix names the new species prefix, blank, code.
      const bool named = !maPredponu(*set, code);
      set->SetNovyPrvekVzdy(std::move(code));
      if (auto* d = set->Drevina()) {
        // The species just made under the code's name: SetDR_ZKR would
        // normalise the same code again and find nothing to rename. The
        // code is read back from the name.
        std::string scratch;
        if (d != before && named)
          d->SetDR_ZKRNormalni(d->nameView(scratch).substr(set->PredponaName().size() + 1));
        else
          d->SetDR_ZKR(std::string(value));
      }
    }
  } else if (o == Obsluha::Bzl) {
    std::int32_t bzl = celeCislo(value, "BZL");
    TPorost* s = static_cast<TPorost*>(urovenPoKroku(2));
    s->BezlesiMN()->SetNovyPrvekVzdy(std::to_string(bzl));
    As<TBezlesi>(s->BezlesiMN()->AktualniPrvekVzdy())->SetBZL(bzl);
  } else if (o == Obsluha::Jp) {
    std::int32_t jp = celeCislo(value, "JP");
    TPorost* s = static_cast<TPorost*>(urovenPoKroku(2));
    if (TrimBlanks(s->POR()).empty()) s->SetPOR("-");
    if (TDilec* d = s->OwnerDilec(); d && TrimBlanks(d->DIL()).empty()) d->SetDIL("-");
    s->JinyPozemekMN()->SetNovyPrvekVzdy(std::to_string(jp));
    As<TJinyPozemek>(s->JinyPozemekMN()->AktualniPrvekVzdy())->SetJP(jp);
  } else if (o == Obsluha::PorText) {
    textPorostu(value);
  } else if (o == Obsluha::Kategorie) {
    kategorie(p, value);
  } else if (o == Obsluha::OrgUroven) {
    if (key.empty()) return;
    TLesniMnozina* set = static_cast<TPorost*>(cil(U::Porost))->Org_UrovenMN();
    set->RozlozDoJmen(key, oddelovac_);
    set->RozlozDoProperty(p.sloupec, key, oddelovac_);
  } else if (o == Obsluha::PskText || o == Obsluha::EtazText) {
    TPorostniSkupina* g = static_cast<TPorostniSkupina*>(cil(U::Skupina));
    std::uint32_t gh = ObjectHandles::handleOf(g);
    if (gh != skupina_) {
      skupina_ = gh;
      textSkupiny_ = g->ReadPropertyAsText("PSK_TEXT");
      textyEtazi_.clear();
    }
    if (o == Obsluha::PskText) {
      textSkupiny_ = Cp852ToUtf8(value);
    } else if (!key.empty()) {
      std::uint32_t lh = ObjectHandles::handleOf(cil(U::Etaz));
      auto it = std::find_if(textyEtazi_.begin(), textyEtazi_.end(), [&](const auto& t) { return t.first == lh; });
      if (it == textyEtazi_.end())
        textyEtazi_.emplace_back(lh, Cp852ToUtf8(value));
      else
        it->second = Cp852ToUtf8(value);
    }
    poznamkaSkupiny(*g);
  } else if (o == Obsluha::Mzd) {
    static_cast<TEtaz*>(cil(U::Etaz))->SetMZDs(RemoveSpaces(value));
  } else if (o == Obsluha::ZalDr) {
    if (key.empty()) return;
    TEtaz* l = static_cast<TEtaz*>(cil(U::Etaz));
    TZalesneniMN* z = l->ZalesneniMN();
    z->RozlozDoJmen(key, oddelovac_);
    z->RozlozDoProperty("ZAL_DR", key, oddelovac_);
    if (z->PocetPrvku() > 0) {
      std::string first = TrimBlanks(z->GetElement(0)->ReadPropertyAsText("ZAL_DRUH"));
      std::string druh = first.empty() ? l->ZAL_DRUH() : first;
      z->NastavPropertuVsem("ZAL_DRUH", druh);
    }
  } else if (o == Obsluha::ZalDruh) {
    if (key.empty()) return;
    TEtaz* l = static_cast<TEtaz*>(cil(U::Etaz));
    TZalesneniMN* z = l->ZalesneniMN();
    if (z->PocetPrvku() == 0)
      zapisText(*l, "ZAL_DRUH", std::string(key));
    else
      z->RozlozDoProperty("ZAL_DRUH", key, oddelovac_);
  } else if (o == Obsluha::ZalP) {
    double area = StrToFloatAny(bezMezer(value));
    TZalesneniMN* z = static_cast<TEtaz*>(cil(U::Etaz))->ZalesneniMN();
    if (area > 0.001) z->RozlozDoProperty("ZAL_P", key, oddelovac_);
    if (!key.empty() && key.find(oddelovac_) == std::string::npos && z->PocetPrvku() > 1 && area > 0.001)
      z->SetPlochaZalesneni(area);
  } else if (o == Obsluha::ZalDrP) {
    if (RemoveSpaces(value) == "0" || key.empty()) return;
    TZalesneniMN* z = static_cast<TEtaz*>(cil(U::Etaz))->ZalesneniMN();
    z->RozlozDoProperty("ZAL_DR_P", key, oddelovac_);
    z->SetPlochaZalesneni(z->PlochaZalesneni());
  } else if (o == Obsluha::PoskozD || o == Obsluha::PoskozR) {
    if (key.empty()) return;
    TDrevina* d = static_cast<TEtaz*>(cil(U::Etaz))->Drevina();
    if (!d) return;
    TPoskozeniMN* set = d->PoskozeniMN();
    if (o == Obsluha::PoskozD) {
      set->RozlozDoJmen(key, oddelovac_);
      set->RozlozDoProperty("POSKOZ_D", key, oddelovac_);
    } else {
      try {
        set->RozlozDoProperty("POSKOZ_R10", key, oddelovac_);
      } catch (const std::exception&) {
        ShowMessage("Chyba při načítání POSKOZ_R10.=\"" + std::string(key) + "\"");
      }
    }
  }
}

}  // namespace lhp::sources
