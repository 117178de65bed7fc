// Owners, owners' stands, the forester lists edited as text, the stand-name parser and the transformation rows.

#include "forest/management/owners.h"

#include <cmath>
#include <set>
#include <vector>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "forest/base/forest_rounding.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

// NamePorostu still lists exactly 100 stands and switches to the fixed text at 101. NamePorostuOLH
// has no such limit, because SetNamePorostuOLH reads the current names back through it and has to
// see each of them.
constexpr int kMaxListedStands = 100;

// Rounded to 4 decimals through x 10000, halves to even.
double roundTo4(double v) { return RoundHalfEvenInt(v * 10000.0) / 10000.0; }

// The pieces of a text between blanks, empty pieces dropped.
std::vector<std::string> namesOf(std::string_view text) {
  // Only the space character separates; a tab stays inside its piece.
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    // Trailing blanks leave an empty last piece: for "2A1 " the second pass starts and stops at
    // the end of the text, so start equals i and nothing is added.
    if (i > start) out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

// Plain ASCII comparison, so the bytes of a multi-byte UTF-8 character never count as digits.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Covers "a" to "z" only; an accented small letter is not recognised here.
bool isSmallLetter(char c) { return c >= 'a' && c <= 'z'; }

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string namePrefix(std::string_view name) { return "Jmeno porostu nebo porostni skupiny " + inQuotes(name); }

// The ODD_DIL_POR values of a list, each after a blank.
std::string listText(const TMajPoPorostechMN& list) {
  // The blank is written before the first name too, so an existing but empty list gives " ".
  std::string text = " ";
  bool first = true;
  if (const auto* children = list.Children()) {
    for (TElement* e : *children) {
      auto* s = As<TMajPoPorostech>(e);
      // Children of another class are passed over and leave no extra blank, since first changes
      // only after a name was written.
      if (!s) continue;
      if (!first) text += ' ';
      text += s->ODD_DIL_POR();
      first = false;
    }
  }
  return text;
}

}  // namespace

// ---- Tmajetky ------------------------------------------------------------------------

LHP_DEFINE_CLASS(Tmajetky, [](ClassBuilder<Tmajetky>& b) {
  using C = Tmajetky;
  // The order of these calls is the order in which the properties are published; the vocabulary
  // test compares it position by position.
  b.field("MAJ_KOD_C", &C::majKod_);
  // Derived from MAJ_KOD_C: a write has nothing to change.
  b.computed<std::string>(
       "MAJ_KOD_C0", [](const C& c) { return c.MAJ_KOD_C0(); }, [](C&, std::string) {})
      .neverStored();
  b.field("KU_KOD_C", &C::kuKod_);
  b.field("MAJ_NAZ_C", &C::majNaz_);
  // Not stored: loading would convert the stored name a second time.
  b.prop("MAJ_NAZ_C_DBF", &C::MAJ_NAZ_C, &C::SetMAJ_NAZ_C_DBF).neverStored();
  b.field("MAJ_DRUH_C", &C::majDruh_);
  b.field("OLH_C", &C::olh_);
  b.field("LV_C", &C::lv_);
  b.field("PARCIS_C", &C::parcis_);
  b.field("PARPOD_C", &C::parpod_);
  b.field("PARDIL_C", &C::pardil_);
  b.field("PARVYM_C", &C::parvym_);
  b.field("DRUH_POZ_C", &C::druhPoz_);
  b.field("PUPFL_C", &C::pupfl_);
  b.field("TEZB_VYP_C", &C::tezbVyp_);
  b.field("TEZB_MAX_C", &C::tezbMax_);
  // Read through the rounding getter but written straight to the member, so the member keeps the
  // decimals it was given.
  b.prop("LesniPoz_C", &C::LesniPoz_C, &C::lesniPoz_);
  b.prop("JinePoz_C", &C::JinePoz_C, &C::jinePoz_);
  b.field("RodneCis_C", &C::rodneCis_);
  b.field("JmePrijm_C", &C::jmePrijm_);
  b.field("ICO_C", &C::ico_);
  b.field("ObchodJm_C", &C::obchodJm_);
  b.field("Zastupce_C", &C::zastupce_);
  b.field("PSC_C", &C::psc_);
  b.field("AdrObec_C", &C::adrObec_);
  b.field("AdrUlice_C", &C::adrUlice_);
  b.field("AdrCDomu_C", &C::adrCDomu_);
  b.field("Obec_C", &C::obec_);
  b.field("OSTATNI_C", &C::ostatni_);
  b.field("KOD_C", &C::kod_);
  b.field("DOPLKOD_C", &C::doplKod_);
  b.field("CISJEDN_C", &C::cisJedn_);
  b.field("DATVYDANI_C", &C::datVydani_);
  b.field("UZIVATEL_C", &C::uzivatel_);
  b.field("ZADATEL_C", &C::zadatel_);
  b.field("CISORG_C", &C::cisOrg_);
  b.field("ODB_SPR_C", &C::olh_);
  b.field("NAJDATE_C", &C::najDate_);
  b.field("NAJPLAT_C", &C::najPlat_);
  b.field("CJ_ROZHOD_C", &C::cjRozhod_);
  b.field("NAHRADA_C", &C::nahrada_);
  b.field("POZN_C", &C::pozn_);
  b.field("UZIV_C", &C::uziv_);
  b.field("DOHODA_C", &C::dohoda_);
  b.field("CjOU_C", &C::cjOu_);
  b.field("LES_URAD_nazev_C1", &C::lesUradNazev_);
  b.field("JmePrijmZpln_C", &C::jmePrijmZpln_);
  b.field("PSCZpln_C", &C::pscZpln_);
  b.field("EMailZpln_C", &C::emailZpln_);
  b.field("ObecZpln_C", &C::obecZpln_);
  b.field("TelefonZpln_C", &C::telefonZpln_);
  b.field("UliceZpln_C", &C::uliceZpln_);
  b.field("CDomuZpln_C", &C::cDomuZpln_);
  b.field("FaxZpln_C", &C::faxZpln_);
  b.field("VPred_C", &C::vPred_);
  b.field("DnePred_C", &C::dnePred_);
  b.field("PrilohyPred_C", &C::prilohyPred_);
  b.field("ZastOU_C", &C::zastOu_);
  b.field("TEZB_VYCH_C", &C::tezbVych_);
  b.field("ZAS_CEL_C", &C::zasCel_);
  // Writing this text also sets psc_. When both PSC_C and PSC_txt_C are written, the later write
  // decides PSC_C.
  b.prop("PSC_txt_C", &C::PSC_txt_C, &C::SetPSC_txt_C);
  b.field("PoznamkaDoMapy_C", &C::poznamkaDoMapy_);
  b.readOnly("NamePorostu", &C::NamePorostu).neverStored();
  // The forester texts are views of the forester lists, which are children
  // and travel as such; writing them on load would re-run the edit checks.
  for (int n = 1; n <= kForesterLists; ++n) {
    // The lambdas capture n by value, because they run long after the loop variable is gone. Each
    // pass registers the stored forester first and the unstored stand text second.
    b.computed<std::string>(
        "OLH" + std::to_string(n) + "_C", [n](const C& c) { return c.OLHn_C(n); },
        [n](C& c, std::string v) { c.SetOLHn_C(n, std::move(v)); });
    b.computed<std::string>(
         "NamePorostuOLH" + std::to_string(n), [n](const C& c) { return c.NamePorostuOLH(n); },
         [n](C& c, std::string v) { c.SetNamePorostuOLH(n, std::move(v)); })
        .neverStored();
  }
})

std::string Tmajetky::MAJ_KOD_C0() const { return PadLeft(majKod_, 10, '0'); }

void Tmajetky::SetMAJ_NAZ_C_DBF(std::string bytes) { majNaz_ = DbfTextToUtf8(bytes); }

std::string Tmajetky::OLHn_C(int n) const {
  // n counts from 1 and the array from 0: n = 3 reads olhN_[2].
  return n >= 1 && n <= kForesterLists ? olhN_[n - 1] : std::string();
}

void Tmajetky::SetOLHn_C(int n, std::string v) {
  // A number outside 1..3 is ignored without a message.
  if (n >= 1 && n <= kForesterLists) olhN_[n - 1] = std::move(v);
}

// 1.23456 becomes 12345.6, then 12346, and reads as 1.2346; the member itself is not changed by
// reading.
double Tmajetky::LesniPoz_C() const { return roundTo4(lesniPoz_); }
double Tmajetky::JinePoz_C() const { return roundTo4(jinePoz_); }

std::string Tmajetky::PSC_txt_C() const {
  // An empty stored text means that none was given, so the number is shown instead.
  std::string text = pscTxt_.empty() ? std::to_string(psc_) : pscTxt_;
  // Blanks are removed for the comparison only. A new record with psc_ = 0 and no text therefore
  // reads "" and not "0", while "602 00" keeps its blank.
  return RemoveSpaces(text) == "0" ? std::string() : text;
}

void Tmajetky::SetPSC_txt_C(std::string text) {
  // "123 45@Brno" is cut to "123 45" and gives 12345; "@99" has nothing before the sign and gives
  // 0. This must come before the next line, which moves the text away.
  psc_ = DigitsToInt(TextBeforeChar(text, '@'));
  pscTxt_ = std::move(text);
}

std::string Tmajetky::JmenoSeznamuOLH(int n) { return "MajPoPorostechOLH" + std::to_string(n) + "MN"; }

TMajPoPorostechMN* Tmajetky::MajPoPorostechMNKdyzJe() const {
  TMajPoPorostechMN* held = hlavni_.get();
  // The remembered list counts only while it is still a child of this record; otherwise the
  // children are searched again.
  if (held && IndexOf(held) >= 0) return held;
  const auto* children = Children();
  if (!children) return nullptr;
  for (TElement* c : *children) {
    auto* s = As<TMajPoPorostechMN>(c);
    if (!s) continue;
    // A forester list is never the main list, whatever the order of the
    // children read back from a file.
    bool forester = false;
    for (int n = 1; n <= kForesterLists; ++n) forester = forester || s->Name() == JmenoSeznamuOLH(n);
    if (forester) continue;
    // Remembered for the next call; hlavni_ is mutable so that this const look-up may set it.
    hlavni_ = s;
    return s;
  }
  return nullptr;
}

TMajPoPorostechMN* Tmajetky::MajPoPorostechMN() {
  if (TMajPoPorostechMN* s = MajPoPorostechMNKdyzJe()) return s;
  auto* s = new TMajPoPorostechMN();
  // The name must differ from those of JmenoSeznamuOLH, or the search for the main list would pass
  // over this one and a further list would be created.
  s->SetName("MajPoPorostechMN");
  SetNextElement(s);
  hlavni_ = s;
  return s;
}

TMajPoPorostechMN* Tmajetky::MajPoPorostechOLHMN(int n) const {
  if (n < 1 || n > kForesterLists) return nullptr;
  const auto* children = Children();
  if (!children) return nullptr;
  // Forester lists are recognised by name alone and looked up afresh on each call, so a renamed
  // list is no longer found.
  const std::string name = JmenoSeznamuOLH(n);
  for (TElement* c : *children) {
    auto* s = As<TMajPoPorostechMN>(c);
    if (s && s->Name() == name) return s;
  }
  return nullptr;
}

TMajPoPorostechMN* Tmajetky::ZajistiMajPoPorostechOLHMN(int n) {
  if (n < 1 || n > kForesterLists) return nullptr;
  if (TMajPoPorostechMN* s = MajPoPorostechOLHMN(n)) return s;
  auto* s = new TMajPoPorostechMN();
  // Without this name the next call would not find the list and would add another one, and the
  // search for the main list could take it for that list.
  s->SetName(JmenoSeznamuOLH(n));
  SetNextElement(s);
  return s;
}

std::string Tmajetky::NamePorostu() const {
  TMajPoPorostechMN* main = MajPoPorostechMNKdyzJe();
  // An owner without a main list reads the same as one with an empty main list. Reading does not
  // create the list.
  if (!main) return " ";
  if (main->Count() > kMaxListedStands) return "příliš mnoho";
  return listText(*main);
}

std::string Tmajetky::NamePorostuOLH(int n) const {
  TMajPoPorostechMN* list = MajPoPorostechOLHMN(n);
  // Here a missing list gives "" and an empty one gives " ".
  return list ? listText(*list) : std::string();
}

// Works in three steps: refuse a text that drops a stand, parse and check the names, then add. No
// forester list is created or changed until the last step, so a refused text leaves them as they
// were.
void Tmajetky::SetNamePorostuOLH(int n, std::string text) {
  if (n < 1 || n > kForesterLists) return;
  const std::string current = NamePorostuOLH(n);
  // Writing back exactly what was read ends here, without checks or messages.
  if (text == current) return;
  const std::string trimmed = TrimBlanks(text);
  const std::vector<std::string> names = namesOf(trimmed);

  // Every stand of the list must stay: compared name by name, so that
  // dropping "2A1" is seen while "12A1" stays.
  const std::set<std::string> kept(names.begin(), names.end());
  for (const std::string& old : namesOf(current)) {
    if (!kept.count(old)) {
      ShowMessage(
          "V porostech OLH nelze mazat, pokud chcete ubrat porost, zapište jej k novému OLH. "
          "Oddělujte mezerou.");
      return;
    }
  }

  // Created when missing, so for an owner without stands each well-formed name is reported as not
  // belonging to the owner.
  TMajPoPorostechMN* main = MajPoPorostechMN();
  std::vector<JmenoPorostu> parsed;
  parsed.reserve(names.size());
  for (const std::string& name : names) {
    JmenoPorostu parts;
    std::string error;
    // A malformed name ends the whole edit. Names parsed before it are discarded too, because
    // adding waits for the loop below.
    if (!KontrolaJmenaPorostu(name, parts, error)) {
      ShowMessage("Chyba při vkládání porostu u OLH" + std::to_string(n) + ":" + inQuotes(error));
      return;
    }
    // Only a message: the name stays in parsed, and the loop below skips it when the look-up again
    // finds no stand.
    if (!NajdiPorost(main, parts.ODD, parts.DIL, parts.POR, parts.PSK)) {
      ShowMessage(" Porost " + inQuotes(name) + " nepatří majiteli.");
    }
    parsed.push_back(std::move(parts));
  }

  for (const JmenoPorostu& parts : parsed) {
    TMajPoPorostech* stand = NajdiPorost(main, parts.ODD, parts.DIL, parts.POR, parts.PSK);
    // Comes before the test for a missing stand, so a text naming only foreign stands still
    // creates list n, empty.
    TMajPoPorostechMN* list = ZajistiMajPoPorostechOLHMN(n);
    // A stand already in list n is left where it is, which also covers a name written twice. The
    // removal from the other lists below therefore runs only for a stand just added.
    if (!stand || NajdiPorost(list, parts.ODD, parts.DIL, parts.POR, parts.PSK)) continue;
    list->SetNextElement(stand);
    for (int m = 1; m <= kForesterLists; ++m) {
      if (m == n) continue;
      // Missing lists are created on the way: after the first stand is added to list 3, lists 1
      // and 2 exist and read " ".
      TMajPoPorostechMN* other = ZajistiMajPoPorostechOLHMN(m);
      // Freeing through the list only releases an element the main list
      // still holds; a copy held by that list alone goes with it.
      while (TMajPoPorostech* there = NajdiPorost(other, parts.ODD, parts.DIL, parts.POR, parts.PSK)) {
        // Repeated until the look-up finds nothing, as a list may hold matching stands more than
        // once.
        other->FreeElement(there);
      }
    }
  }
}

// ---- TmajetkyMN ----------------------------------------------------------------------

LHP_DEFINE_CLASS(TmajetkyMN, [](ClassBuilder<TmajetkyMN>& b) {
  b.field("TridenoPodle", &TmajetkyMN::tridenoPodle_);
})

Tmajetky* TmajetkyMN::NajdiMajetek(std::string_view druh, std::string_view kod) const {
  const std::string d = TrimBlanks(druh), k = TrimBlanks(kod);
  Tmajetky* found = nullptr;
  if (const auto* children = Children()) {
    for (TElement* e : *children) {
      auto* m = As<Tmajetky>(e);
      // The loop goes on after a match: with records "1"/"7" and then "1"/" 7", the second is the
      // answer for "1"/"7".
      if (m && TrimBlanks(m->MAJ_DRUH_C()) == d && TrimBlanks(m->MAJ_KOD_C()) == k) found = m;
    }
  }
  return found;
}

std::string TmajetkyMN::OLHPorostu(std::int32_t druh, std::int32_t kod, std::int32_t odd, std::string_view dil,
                                   std::string_view por, std::string_view psk) const {
  // The numbers become decimal texts without leading zeros, so code 7 does not find an owner
  // stored as "07".
  Tmajetky* owner = NajdiMajetek(std::to_string(druh), std::to_string(kod));
  if (!owner) return {};
  std::string olh = owner->OLH_C();
  for (int n = 1; n <= Tmajetky::kForesterLists; ++n) {
    // A missing list needs no test, because NajdiPorost answers null for it. A list holding the
    // stand replaces the forester even when its OLHn_C is empty.
    if (NajdiPorost(owner->MajPoPorostechOLHMN(n), odd, dil, por, psk)) olh = owner->OLHn_C(n);
  }
  return olh;
}

// ---- TMajPoPorostech -----------------------------------------------------------------

LHP_DEFINE_CLASS(TMajPoPorostech, [](ClassBuilder<TMajPoPorostech>& b) {
  using C = TMajPoPorostech;
  b.field("MAJ_DRUH", &C::majDruh_);
  b.field("MAJ_KOD", &C::majKod_);
  b.field("ODD", &C::odd_);
  b.field("DIL", &C::dil_);
  b.field("POR", &C::por_);
  b.prop("PSK", &C::PSK, &C::SetPSK);
  b.field("JP", &C::jp_);
  b.field("KU_KOD", &C::kuKod_);
  b.readOnly("ODD_DIL_POR", &C::ODD_DIL_POR).neverStored();
  b.field("OLH", &C::olh_);
})

void TMajPoPorostech::SetPSK(std::string v) { psk_ = RemoveSpaces(v); }

std::string TMajPoPorostech::ODD_DIL_POR() const {
  std::string text = std::to_string(odd_) + dil_ + por_ + psk_;
  // Added without a separator: ODD 3, DIL "B", PSK "12" and JP 4 give "3B124".
  if (jp_ != 0) text += std::to_string(jp_);
  return text;
}

LHP_DEFINE_CLASS_NOPROPS(TMajPoPorostechMN)

TMajPoPorostech* NajdiPorost(const TMajPoPorostechMN* list, std::int32_t odd, std::string_view dil,
                             std::string_view por, std::string_view psk) {
  if (!list) return nullptr;
  // The parser delivers groups in a padded form such as " 1 " while the stands hold "1"; without
  // blanks on both sides they match.
  const std::string group = RemoveSpaces(psk);
  TMajPoPorostech* found = nullptr;
  if (const auto* children = list->Children()) {
    for (TElement* e : *children) {
      auto* s = As<TMajPoPorostech>(e);
      if (s && s->ODD() == odd && s->DIL() == dil && s->POR() == por && RemoveSpaces(s->PSK()) == group) found = s;
    }
  }
  return found;
}

// ---- stand names ---------------------------------------------------------------------

JmenoPorostu RozlozJmenoPorostu(std::string_view name) {
  JmenoPorostu parts;
  std::size_t i = 0;
  while (i < name.size() && isDigit(name[i])) ++i;
  parts.oddText = std::string(name.substr(0, i));
  // "12Ab" gives oddText "12" and ODD 12. KontrolaJmenaPorostu tests the text, because a 0 here
  // does not tell missing digits from a written 0.
  parts.ODD = parts.oddText.empty() ? 0 : DigitsToInt(parts.oddText);
  if (i >= name.size()) return parts;
  // Takes a whole UTF-8 character, not a byte: in "7Č1a" the sub-compartment is the two bytes of
  // "Č".
  std::size_t n = Utf8CharLength(name, i);
  parts.DIL = std::string(name.substr(i, n));
  i += n;
  if (i >= name.size()) return parts;
  // A digit here means that no stand letter was written: "12A1" gives PSK "1" and an empty POR.
  if (isDigit(name[i])) {
    parts.PSK = std::string(name.substr(i));
  } else {
    n = Utf8CharLength(name, i);
    parts.POR = std::string(name.substr(i, n));
    // "12Ab3" fills both POR and PSK; splitting accepts that, and KontrolaJmenaPorostu rejects it.
    parts.PSK = std::string(name.substr(i + n));
  }
  return parts;
}

bool KontrolaJmenaPorostu(std::string_view name, JmenoPorostu& parts, std::string& error) {
  // parts is filled even when the check fails, so the answer has to be tested before parts is
  // used.
  parts = RozlozJmenoPorostu(name);
  error.clear();
  // The order matters: each test relies on the earlier ones having passed, and only the first
  // problem found is reported.
  if (parts.oddText.empty()) {
    error = namePrefix(name) + " musí obsahovat císlo oddělení.";
  } else if (parts.DIL.empty()) {
    error = namePrefix(name) + " musí obsahovat označení dílce.";
  } else if (parts.DIL.size() == 1 && isSmallLetter(parts.DIL[0])) {
    error = namePrefix(name) + " musí být označení dílce velkým písmenem.";
  } else if (parts.POR.empty() && parts.PSK.empty()) {
    error = "V " + inQuotes(name) + " musí být jméno porostu nebo porostni skupiny.";
  } else if (!parts.POR.empty() && !parts.PSK.empty()) {
    error = "V " + inQuotes(name) + " je jméno porostu " + inQuotes(parts.POR) + " a zaroveň jméno por.skupiny " +
            inQuotes(parts.PSK) + " Může být uvedeno buď jedno nebo druhé.";
  } else if (!parts.PSK.empty()) {
    std::string normal = NormalizeCodePath(parts.PSK);
    // Positions past the end read as '\0', which fails the pattern below, so a short result is
    // rejected without reading outside the text.
    auto at = [&normal](std::size_t k) { return k < normal.size() ? normal[k] : '\0'; };
    // The pattern is blank or digit, digit, blank or small letter. "1" arrives as " 1 " and "12"
    // as "12 ", and both pass; "123" fails on its third character.
    bool ok = (at(0) == ' ' || isDigit(at(0))) && isDigit(at(1)) && (at(2) == ' ' || isSmallLetter(at(2)));
    if (!ok) {
      error = "V " + inQuotes(name) + " je jméno porostní skupiny  " + inQuotes(parts.PSK) + " uvedeno chybně. ";
    } else {
      // Replaced only on success; after an error PSK still holds the text as written.
      parts.PSK = normal;
    }
  }
  return error.empty();
}

// ---- TTransforDleMajitele ------------------------------------------------------------

LHP_DEFINE_CLASS(TTransforDleMajitele, [](ClassBuilder<TTransforDleMajitele>& b) {
  using C = TTransforDleMajitele;
  b.field("ODD", &C::odd_);
  b.field("DIL", &C::dil_);
  b.field("POR", &C::por_);
  b.field("PSK", &C::psk_);
  b.field("MAJ_DRUH", &C::majDruh_);
  b.field("MAJ_KOD", &C::majKod_);
  b.prop("Zmena_nazev", &C::Zmena_nazev, &C::SetZmena_nazev);
})

std::string TTransforDleMajitele::Zmena_nazev() const {
  switch (zmena_) {
    case ZmenaKind::NezmenilSe: return "nezmenilse";
    case ZmenaKind::BylNoveZaveden: return "bylNoveZaveden";
    case ZmenaKind::BudeSmazan: return "BudeSmazan";
  }
  // The switch covers the three kinds; this answers for a value outside them.
  return "nezmenilse";
}

void TTransforDleMajitele::SetZmena_nazev(std::string text) {
  // The texts compared below must be in small letters, or they could never match.
  const std::string lower = LowerCaseCz(text);
  if (lower == "nezmenilse") {
    zmena_ = ZmenaKind::NezmenilSe;
  } else if (lower == "bylnovezaveden") {
    zmena_ = ZmenaKind::BylNoveZaveden;
  } else if (lower == "budesmazan") {
    zmena_ = ZmenaKind::BudeSmazan;
  } else {
    // The message shows the lowered text, so "XYZ" is reported as "xyz".
    ShowMessage("Neznám typZmeny =" + inQuotes(lower));
  }
}

LHP_DEFINE_CLASS_NOPROPS(TTransforDleMajiteleMN)

}  // namespace lhp
