// The names the code lists and the code-list container give the codes of the plan tree.

#include "forest/tree/code_list_names.h"

#include <exception>
#include <optional>
#include <span>

#include "base/codepage.h"
#include "base/number_format.h"
#include "base/string_helpers.h"
#include "forest/management/code_list_container.h"
#include "forest/growth/code_list_tables.h"
#include "forest/code_lists/enterprise_lookups.h"
#include "forest/base/forest_messages.h"
#include "forest/management/management_sets.h"
#include "forest/management/owners.h"
#include "framework/core/property_access.h"

namespace lhp {

namespace {

// The test in NazevKatastru is strict, so 10000000 itself still counts as a short code.
// Eight-digit codes above it, such as 12345678, go the same way as nine-digit ones.
constexpr std::int32_t kDeveticiferne = 10000000;  // codes above it are the plan's cadastral codes

// The leading "*" is the mark that other functions here act on: lookUpSpecies tries again when it
// sees it, DruhVPoradku answers false, and CisloSLHP finds no number. Changing the mark means
// changing all of them. An empty code gives a bare "*".
std::string missing(std::string_view code) { return "*" + std::string(code); }

// KodNaText of the list, case-insensitive. A handed-over table that cannot
// be opened is reported (once per text) and answers as a missing code: a
// name is read by grids and conditions and must not fail.
std::string lookUp(tciselnik& cis, CodeList list, std::string_view key, std::string_view code,
                   std::string_view result) {
  try {
    return cis.KodNaText(list, key, code, false, result);
  } catch (const std::exception& ex) {
    // The text names the list and the failure but not the element or the code. A grid that reads
    // the same broken list for a thousand rows therefore produces the same text each time, which
    // is what lets it be reported once.
    ReportForestMessage(std::string("Číselník \"") + CodeListDescription(list).property + "\" nelze otevřít: " +
                        ex.what());
    return missing(code);
  }
}

// The species lists keep two-letter codes without the blank that the rows
// pad them with: a padded code that is not found is tried once more bare.
std::string lookUpSpecies(tciselnik& cis, std::string_view key, std::string_view code,
                          std::string_view result) {
  // The code goes in first exactly as it was passed, and this answer is kept as the fallback for
  // the case that the bare code is not found either.
  std::string text = lookUp(cis, CodeList::tb_DrevCis, key, code, result);
  std::string_view bare = code;
  while (!bare.empty() && bare.back() == ' ') bare.remove_suffix(1);
  // A second look-up needs a miss, at least one trailing blank, and something left after
  // stripping. "B " is tried again as "B", while "SM" has nothing to strip and "  " strips to
  // nothing, so both keep the first answer. Leading blanks are not touched.
  if (text.starts_with('*') && bare.size() != code.size() && !bare.empty()) {
    std::string second = lookUp(cis, CodeList::tb_DrevCis, key, bare, result);
    // When both look-ups miss, the first text is returned, so the answer shows the code as the
    // caller gave it and not the shortened one.
    if (!second.starts_with('*')) return second;
  }
  return text;
}

// The result is also what a failed look-up shows after its "*". A code "zz" prepared as Upper
// therefore comes back as "*ZZ".
std::string prepared(std::string code, CodeFormKind form) {
  switch (form) {
    case CodeFormKind::AsRead: return code;
    case CodeFormKind::Trimmed: return TrimBlanks(code);
    case CodeFormKind::Upper: return UpperCaseAscii(code);
    case CodeFormKind::ImiseZone: {
      std::string t = TrimBlanks(code);
      // The comparison comes after trimming, so " 0/1 " becomes "01" as well. Other zones are only
      // trimmed: " B " becomes "B".
      return t == "0/1" ? std::string("01") : t;
    }
  }
  return code;
}

// This serves elements that reach no code-list object at all. A list that exists but fails is
// answered by lookUp, with "*" and the code whatever the rule's kind is.
std::string noCodeList(NoCodeListKind none, std::string_view code) {
  switch (none) {
    case NoCodeListKind::Empty: return std::string();
    case NoCodeListKind::Code: return std::string(code);
    // Missing leaves the switch and shares the final return, so a value outside the enumeration
    // would also answer "*" and the code.
    case NoCodeListKind::Missing: break;
  }
  return missing(code);
}

// ---- the container's lists ----

// A list of the container that has elements; nil otherwise.
template <class S>
const S* withElements(const S* list) {
  // An existing but empty list is treated like an absent one, which sends the callers on to the
  // table. The null test comes first, so a list pointer can be passed here straight from the
  // container.
  return list && list->Count() > 0 ? list : nullptr;
}

// The look-up of a list that was found to have elements (or, for the levels
// 2 and 3 of the organisation, may be empty and then answers "*0").
std::string fromList(const TLesniMnozina* list, std::string_view key, std::string_view code,
                     std::string_view result) {
  // There is no test for an empty list here, since most callers pass what withElements returned.
  // NazevOrgUrovne passes its level 2 and 3 lists directly, so this null test is needed for them.
  if (!list) return "*0";
  return list->HodnotaPodleHodnoty(key, code, result);
}

// ---- the enterprise database ----

// The enterprise database answers these names first when the container
// holds its form (TFOraVZQ). The form raises when the database fails; a
// name must not, so the failure is reported (once per text) and the next
// source answers.
enum class EnterpriseQuery : std::uint8_t { JmenoOLH, NazevMajitele, NazevOrgUrovne, NazevKU };

// An empty optional means "ask the next source"; a text ends the search in the callers, whatever
// it says. The meaning of the two arguments depends on the query: for an owner they are the owner
// code and its kind, for an organisation level they are the level number and the code. The other
// two queries use only the first.
std::optional<std::string> enterpriseName(const TCiselGremo* gremo, EnterpriseQuery query, std::string_view first,
                                          std::string_view second = {}) {
  TFOraVZQ* form = gremo ? gremo->FOraVZQ() : nullptr;
  if (!form) return std::nullopt;
  try {
    switch (query) {
      case EnterpriseQuery::JmenoOLH: return form->JmenoOLH(first);
      case EnterpriseQuery::NazevMajitele: return form->NazevMajitele(first, second);
      case EnterpriseQuery::NazevOrgUrovne: return form->NazevOrgUrovne(first, second);
      case EnterpriseQuery::NazevKU: return form->NazevKU(first);
    }
  } catch (const std::exception& ex) {
    ReportForestMessage(std::string("Podnikovou databázi \"VZQ_ORAC\" nelze číst: ") + ex.what());
  }
  // After a reported failure control arrives here, so callers treat a failing database just like a
  // container without the form and go on to their own lists.
  return std::nullopt;
}

// ---- publishing ----

template <class C>
void publishRules(ClassBuilder<C>& b, std::span<const NameRule> rules) {
  for (const NameRule& r : rules) {
    // The getter keeps a pointer into the rule array, not a copy of the rule. The array must
    // therefore live as long as the published class. The constant tables below do, and slices of
    // them made with first or subspan still point at the same rows; a rule built in a local
    // variable would leave the pointer dangling.
    const NameRule* rule = &r;
    b.template computed<std::string>(
         r.property, [rule](const C& c) { return NameByRule(c, *rule); }, nullptr)
        .neverStored();
  }
}

// B may be a base class of C. That is how one function written for TLesniPlosnyPrvek is published
// on TBezlesi and TJinyPozemek as well: the element converts to the base reference when the getter
// is called.
template <class V, class C, class B>
void publishName(ClassBuilder<C>& b, const char* name, V (*getter)(const B&)) {
  b.template computed<V>(
       name, [getter](const C& c) { return getter(c); }, nullptr)
      .neverStored();
}

using L = CodeList;
using F = CodeFormKind;
using N = NoCodeListKind;

// This rule stands alone instead of in a table because it is used three times: as it is for the
// area element, and as renamed copies for the two land kinds.
constexpr NameRule kKvalP = {"KVAL_P_nazev", "KVAL_P", F::AsRead, false, L::tb_Kval_P, "Kod", "POPIS", N::Missing};

// bzlDruhVPoradku reads this table by index 0, so the BZL_DRUH rule has to stay first.
constexpr NameRule kBezlesi[] = {
    {"BZL_DRUH_nazev", "BZL_DRUH", F::Trimmed, false, L::TB_Cis_Bezl, "Kod", "POPIS", N::Missing},
};
// jpDruhVPoradku uses index 0 here, so the JP_DRUH rule must keep the first place; further rules
// go after it.
constexpr NameRule kJinyPozemek[] = {
    {"JP_DRUH_nazev", "JP_DRUH", F::Trimmed, false, L::TB_Cis_Jine, "Kod", "POPIS", N::Missing},
    {"DRUH_POZ_JP_nazev", "DRUH_POZ", F::AsRead, false, L::tb_Druh_poz, "Kod", "POPIS", N::Missing},
};
// The last row is special: the stand's publishing function leaves it out and TPorost::OLH_LIC
// reads it by position. New rules belong above it. A rule appended at the end would go
// unpublished, and OLH_LIC would answer with that rule's name instead.
constexpr NameRule kPorost[] = {
    {"ZVL_STATUT_nazev", "ZVL_STATUT", F::AsRead, false, L::tb_ZVL_Stat, "Kod", "POPIS", N::Empty},
    {"SDR_POR_nazev", "SDR_POR", F::AsRead, false, L::tb_sdr_por, "Kod", "POPIS", N::Empty},
    {"PAS_OHR_nazev", "PAS_OHR", F::Upper, false, L::Tb_PaOh, "Kod", "POPIS", N::Empty},
    {"DRUH_POZ_nazev", "DRUH_POZ", F::AsRead, false, L::tb_Druh_poz, "Kod", "POPIS", N::Missing},
    {"LES_OBL_nazev", "LES_OBL", F::AsRead, false, L::tb_LeOb98, "Kod", "POPIS", N::Missing},
    {"MAJ_DR_NAZ", "MAJ_DRUH", F::AsRead, false, L::tb_Druh_vla, "KOD", "POPIS", N::Empty},
    {"OlH_DleTb_Majetky", "MAJ_KOD", F::AsRead, false, L::tb_Majetky, "MAJ_KOD", "OLH", N::Empty},
    {"OLH_LIC", "OLH_98", F::AsRead, false, L::tb_OLH, "Kod", "OLH_LIC", N::Empty},
};
constexpr NameRule kZvlSt[] = {
    {"ZVL_STATUT_nazev", "ZVL_STATUT", F::AsRead, false, L::tb_ZVL_Stat, "Kod", "POPIS", N::Empty},
};
constexpr NameRule kPorostniSkupina[] = {
    {"HOSP_ZP_Nazev", "HOSP_ZP", F::AsRead, false, L::tb_HZ, "Kod", "POPIS", N::Missing},
    {"TER_TYP_Nazev", "TER_TYP", F::AsRead, false, L::tb_TeTy1, "Kod", "POPIS", N::Missing},
    {"DAN_Nazev", "DAN", F::Trimmed, false, L::tb_Dan, "Kod", "POPIS", N::Missing},
    {"POT_VLAST_Nazev", "POT_VLAST", F::AsRead, false, L::tb_Pot_vla, "Kod", "POPIS", N::Missing},
};
// The four urgency codes PRO_NAL, TV_NAL, TVYB_NAL and TO_NAL share the list tb_nal, so one row of
// that list names the code for all of them.
constexpr NameRule kEtaz[] = {
    {"HOSP_TV_nazev", "HOSP_TV", F::Trimmed, false, L::tb_tvar, "Kod", "POPIS", N::Missing},
    {"M_Z_ZASOBY_nazev", "M_Z_ZASOBY", F::AsRead, false, L::tb_ZJZ, "Kod", "POPIS", N::Missing},
    {"PRO_NAL_nazev", "PRO_NAL", F::Trimmed, false, L::tb_nal, "Kod", "POPIS", N::Missing},
    {"TV_NAL_nazev", "TV_NAL", F::Trimmed, false, L::tb_nal, "Kod", "POPIS", N::Missing},
    {"TVYB_NAL_nazev", "TVYB_NAL", F::Trimmed, false, L::tb_nal, "Kod", "POPIS", N::Missing},
    {"TO_NAL_nazev", "TO_NAL", F::Trimmed, false, L::tb_nal, "Kod", "POPIS", N::Missing},
    {"TO_DUVOD_nazev", "TO_DUVOD", F::Trimmed, false, L::tb_Duv_tezb, "Kod", "POPIS", N::Missing},
    {"TO_ZPUSOB_nazev", "TO_ZPUSOB", F::Trimmed, false, L::TB_Zp_TEZBY, "Kod", "POPIS", N::Missing},
    {"ZAL_DRUH_nazev", "ZAL_DRUH", F::Trimmed, false, L::tb_Druh_Zal, "Kod", "POPIS", N::Missing},
};
constexpr NameRule kPoskozeni[] = {
    {"POSKOZ_D_nazev", "POSKOZ_D", F::AsRead, false, L::tb_posk, "Kod", "POPIS", N::Missing},
};
// The order matters because publishing cuts this table after the third row and puts two other
// names in between. The first two rows are the same look-up under two property names; without a
// code-list object they answer the abbreviation itself, while the German name answers "*" and the
// code.
constexpr NameRule kDrevina[] = {
    {"DR_NAZ", "DR_ZKR", F::AsRead, true, L::tb_DrevCis, "CKOD", "POPIS_CS", N::Code},
    {"DR_ZKR_nazev", "DR_ZKR", F::AsRead, true, L::tb_DrevCis, "CKOD", "POPIS_CS", N::Code},
    {"Nazev_nemecky", "DR_ZKR", F::AsRead, true, L::tb_DrevCis, "CKOD", "POP_NEMEC", N::Missing},
    {"DR_PUVOD_nazev", "DR_PUVOD", F::AsRead, true, L::Tb_puvod, "Kod", "POPIS", N::Missing},
    {"IMISE_nazev", "IMISE", F::ImiseZone, false, L::tb_imise98, "Kod", "POPIS", N::Missing},
    {"GEN_KLAS_nazev", "GEN_KLAS", F::Trimmed, true, L::tb_genKl, "Kod", "POPIS", N::Missing},
};

// The name of the rule with another property name (a name published again
// on a subclass).
constexpr NameRule renamed(const NameRule& r, const char* property) {
  NameRule copy = r;
  copy.property = property;
  return copy;
}

constexpr NameRule kKvalPBzl[] = {renamed(kKvalP, "KVAL_P_BZL_nazev")};
constexpr NameRule kKvalPJp[] = {renamed(kKvalP, "KVAL_P_JP_nazev")};

// Zkratka_nebo_Nazev_nemecky: the German abbreviation, trimmed; when that is
// empty the German name. A code that is not in the list answers "*" and the
// code from the first look-up, so the German name is not tried.
std::string zkratkaNeboNazevNemecky(const TObecnyLesniPrvek& e, const std::string& code) {
  // A blank abbreviation is answered before the code-list object is looked for, so it reads as
  // empty with or without one.
  if (TrimBlanks(code).empty()) return std::string();
  tciselnik* cis = e.Ciselnik();
  if (!cis) return missing(code);
  // Trimming decides the next step as well as the look of the text: a KOD_NEM made only of blanks
  // counts as empty and leads to the German name. A stored " Fi " is returned as "Fi".
  std::string text = TrimBlanks(lookUpSpecies(*cis, "CKOD", code, "KOD_NEM"));
  if (!text.empty()) return text;
  return lookUpSpecies(*cis, "CKOD", code, "POP_NEMEC");
}

// A stand that is not attached to a sub-compartment or compartment gets 0, so callers can pass the
// number on without testing the chain of owners themselves.
std::int32_t porostODD(const TPorost& p) {
  TDilec* d = p.OwnerDilec();
  TOddeleni* o = d ? d->OwnerOddeleni() : nullptr;
  return o ? o->ODD() : 0;
}

// The stand-category table's list of the stand (categories or levels 2).
template <std::string (*List)(std::string_view, std::string_view, std::string_view, engine::Table*)>
std::string zTabulkyPorostu(const TPorost& p) {
  tciselnik* cis = p.Ciselnik();
  if (!cis) return std::string();
  TDilec* d = p.OwnerDilec();
  try {
    // Fetching the table and searching it both sit inside the try block, because either may raise.
    // The compartment is handed over as text, so number 12 is searched as "12", and a stand
    // without a sub-compartment is searched with an empty one.
    return List(std::to_string(porostODD(p)), d ? d->DIL() : std::string(), p.POR(), cis->Table(L::Tb_PorKtg1));
  } catch (const std::exception& ex) {
    ReportForestMessage(std::string("Číselník \"") + CodeListDescription(L::Tb_PorKtg1).property +
                        "\" nelze otevřít: " + ex.what());
    // The answer is empty and not "*" with a code, because this name is built from the stand's
    // position and has no single code to show.
    return std::string();
  }
}

}  // namespace

// ---- the single rule -------------------------------------------------------------------

std::string NameByRule(const TObecnyLesniPrvek& e, const NameRule& rule) {
  // The code is read through its published name, so the rule sees what the property answers and
  // not necessarily the stored field. For OLH_98, for example, that is the steward the stand's
  // owner supplies.
  const std::string code = prepared(ReadPropAsText(&e, rule.code), rule.form);
  // This test must come before the one for the code-list object. Otherwise a blank species without
  // such an object would answer its blanks, or "*" and blanks, instead of an empty text.
  if (rule.blankIsEmpty && TrimBlanks(code).empty()) return std::string();
  tciselnik* cis = e.Ciselnik();
  if (!cis) return noCodeList(rule.none, code);
  // Species codes may arrive padded, so their list goes through the second try with the bare code;
  // the other lists take the prepared code as it is.
  if (rule.list == L::tb_DrevCis) return lookUpSpecies(*cis, rule.key, code, rule.result);
  return lookUp(*cis, rule.list, rule.key, code, rule.result);
}

// ---- forestry offices and cadastral areas ----------------------------------------------

std::string NazevLesnihoUradu(const TLesniPlosnyPrvek& e) {
  const std::int32_t office = e.LLES_URAD();
  const std::string code = std::to_string(office);
  tciselnik* cis = e.Ciselnik();
  if (!cis) return missing(code);
  // The offset only chooses the list and is not subtracted. Office 200123 is searched in tb_ORP as
  // "200123", office 1234 in tb_LDU as "1234".
  return lookUp(*cis, office >= kOrpOffset ? L::tb_ORP : L::tb_LDU, "Kod", code, "POPIS");
}

std::string NazevLesnihoUraduBezCisla(const TLesniPlosnyPrvek& e) {
  const std::string name = NazevLesnihoUradu(e);
  const std::size_t dash = name.rfind('-');
  // "2123-Praha-Západ" gives "Západ", because the search runs from the end. An unknown office such
  // as "*200999" has no dash and passes through whole, with its mark.
  return dash == std::string::npos ? name : name.substr(dash + 1);
}

std::string KrajLesnihoUradu(const TLesniPlosnyPrvek& e) {
  const std::int32_t office = e.LLES_URAD();
  tciselnik* cis = e.Ciselnik();
  if (office < kOrpOffset || !cis) return "*++";
  try {
    // This calls KodNaText directly and not lookUp, so a failure is not reported and ends as
    // "*++". An office of 200000 or more that is simply not in the list is no failure: it answers
    // what KodNaText gives, for example "*200999".
    return cis->KodNaText(L::tb_ORP, "Kod", std::to_string(office), false, "KN");
  } catch (...) {
    return "*++";
  }
}

std::string NazevKatastru(const TLesniPlosnyPrvek& e) {
  const std::int32_t ku = e.KU_KOD();
  const std::string code = std::to_string(ku);
  tciselnik* cis = e.Ciselnik();
  // Long codes pass through three sources: the enterprise database, the container's list, then the
  // plan's table. Short ones go straight to the six-digit list, even when the container holds the
  // same code.
  if (ku > kDeveticiferne) {
    const TCiselGremo* gremo = CiselGremoOf(&e);
    if (auto name = enterpriseName(gremo, EnterpriseQuery::NazevKU, code)) return *name;
    if (gremo) {
      // A container list with elements has the last word. A code it does not hold answers the
      // list's own miss, and the table is not asked.
      if (const auto* list = withElements(gremo->katastryMN())) return fromList(list, "KOD", code, "POPIS");
    }
    return cis ? lookUp(*cis, L::tb_Katastry, "Kod", code, "POPIS") : std::string();
  }
  return cis ? lookUp(*cis, L::tb_KU6, "Kod", code, "POPIS") : std::string();
}

// ---- owners and stewards ---------------------------------------------------------------

std::string NazevMajitele(const TObecnyLesniPrvek& e, std::int32_t majKod, std::int32_t majDruh,
                          NoCodeListKind none) {
  const std::string code = std::to_string(majKod);
  const TCiselGremo* gremo = CiselGremoOf(&e);
  // The owner kind is used only by the enterprise database. The container's list and the table are
  // searched by the owner code alone.
  if (auto name = enterpriseName(gremo, EnterpriseQuery::NazevMajitele, code, std::to_string(majDruh)))
    return *name;
  if (gremo) {
    if (const auto* list = withElements(gremo->majetkyMN())) return fromList(list, "MAJ_KOD_C", code, "MAJ_NAZ_C");
  }
  tciselnik* cis = e.Ciselnik();
  if (!cis) return noCodeList(none, code);
  return lookUp(*cis, L::tb_Majetky, "MAJ_KOD", code, "MAJ_NAZ");
}

bool DruhVPoradku(const std::string& name) { return name.empty() || name[0] != '*'; }

std::string TPorost::OLH_98() const {
  const TCiselGremo* gremo = CiselGremoOf(this);
  if (const auto* owners = gremo ? withElements(gremo->majetkyMN()) : nullptr) {
    TDilec* d = OwnerDilec();
    // The owners' list is asked for the steward of this particular stand, found by owner kind and
    // code plus compartment, sub-compartment and stand letter. The result may thus differ between
    // two stands of one owner.
    std::string steward =
        owners->OLHPorostu(majDruh_, majKod_, porostODD(*this), d ? d->DIL() : std::string(), por_, "");
    // A blank answer counts as no steward, and the code stored with the stand is used instead. The
    // stored field itself is never changed here.
    if (!TrimBlanks(steward).empty()) return steward;
  }
  return olh98_;
}

std::string NazevOLH(const TPorost& p) {
  // The code comes from the method and not the stored field, so a steward supplied by the owner is
  // the one whose name is looked up.
  const std::string code = p.OLH_98();
  const TCiselGremo* gremo = CiselGremoOf(&p);
  if (auto name = enterpriseName(gremo, EnterpriseQuery::JmenoOLH, code)) return *name;
  if (gremo) {
    if (const auto* list = withElements(gremo->OLHMN())) return fromList(list, "KOD", code, "JMENO");
  }
  tciselnik* cis = p.Ciselnik();
  return cis ? lookUp(*cis, L::tb_OLH, "Kod", code, "POPIS") : std::string();
}

std::string NazevOLH99(const TPorost& p) {
  const std::string code = p.OLH_98();
  tciselnik* cis = p.Ciselnik();
  // Kind 6 passes over the container's steward list and goes to the table. The code was already
  // read above, so for kind 6 too it may come from the container's owners.
  if (const_cast<TPorost&>(p).DruhZdroje() != 6) {
    const TCiselGremo* gremo = CiselGremoOf(&p);
    if (const auto* list = gremo ? withElements(gremo->OLHMN()) : nullptr)
      return fromList(list, "KOD", code, "JMENO");
  }
  return cis ? lookUp(*cis, L::tb_OLH, "Kod", code, "POPIS") : std::string();
}

// ---- organisation levels and management sets -------------------------------------------

std::string NazevOrgUrovne(const TPorost& p, int level) {
  static constexpr CodeList kTables[] = {L::Tb_OrgUr1, L::Tb_OrgUr2, L::Tb_OrgUr3};
  // This range test also protects the index level - 1 into kTables further down.
  if (level < 1 || level > 3) return std::string();
  const std::string code = level == 1 ? p.ORG_UROVEN1() : level == 2 ? p.ORG_UROVEN2() : p.ORG_UROVEN3();
  const TCiselGremo* gremo = CiselGremoOf(&p);
  if (gremo && gremo->FOraVZQ()) {
    if (level == 3) return "ORG_UROVEN3 neumím";
    if (auto name = enterpriseName(gremo, EnterpriseQuery::NazevOrgUrovne, std::to_string(level), code))
      return *name;
  }
  if (gremo && withElements(gremo->OrgUr1MN())) {
    // Levels 2 and 3 come from the container once level 1 does (level 3
    // only with level 2 as well), even when their own lists are empty.
    if (level == 1) return fromList(gremo->OrgUr1MN(), "KOD", code, "POPIS");
    if (level == 2) return fromList(gremo->OrgUr2MN(), "KOD", code, "POPIS");
    // When level 2 has no elements, level 3 leaves this block and reads its table. With level 1
    // filled and level 2 empty, level 2 thus answers from the container while level 3 answers from
    // Tb_OrgUr3.
    if (withElements(gremo->OrgUr2MN())) return fromList(gremo->OrgUr3MN(), "KOD", code, "POPIS");
  }
  tciselnik* cis = p.Ciselnik();
  return cis ? lookUp(*cis, kTables[level - 1], "Kod", code, "POPIS") : std::string();
}

std::string NazevHS(const TEtaz& e) {
  const std::string code = e.ReadPropertyAsText("HS");
  const TCiselGremo* gremo = CiselGremoOf(&e);
  if (gremo) {
    if (const auto* list = withElements(gremo->CisHsMN())) return fromList(list, "CISLO_HS", code, "NAZEV_HS");
  }
  tciselnik* cis = e.Ciselnik();
  // Without a code-list object this name answers "*" and the code, unlike the organisation levels
  // and stewards, which answer an empty text.
  return cis ? lookUp(*cis, L::Tb_HS, "CISLO_HS", code, "NAZEV_HS") : missing(code);
}

// ---- species ---------------------------------------------------------------------------

std::int32_t CisloSLHP(const TDrevina& d) {
  if (TrimBlanks(d.DR_ZKR()).empty()) return 0;
  tciselnik* cis = d.Ciselnik();
  if (!cis) return 0;
  // A species that is not in the list answers "*" and its code: no number.
  std::int32_t n = 0;
  // The one comparison covers three cases: "12" gives 12, while an empty column and a miss such as
  // "*XX" are not numbers and give 0. A caller cannot tell those apart from a stored 0.
  return TryStrToInt(TrimBlanks(lookUpSpecies(*cis, "CKOD", d.DR_ZKR(), "Cislo_SLHP")), n) ? n : 0;
}

// ---- publishing ------------------------------------------------------------------------

void PublishCodeListNames(ClassBuilder<TLesniPlosnyPrvek>& b) {
  publishName(b, "LES_URAD_Nazev", &NazevLesnihoUradu);
  publishName(b, "LES_URAD_NazevBezCisla", &NazevLesnihoUraduBezCisla);
  publishName(b, "KRAJ", &KrajLesnihoUradu);
  // publishRules takes a span, so the single rule is wrapped as an array of one. The pointer kept
  // by the getter then refers to kKvalP itself.
  publishRules(b, std::span(&kKvalP, 1));
  publishName(b, "NazevKatastru", &NazevKatastru);
  publishName(b, "KU_NAZ", &NazevKatastru);
}

namespace {
// publishName accepts only functions that take the element alone. This and the small functions
// below fix the remaining arguments, so that the shared look-ups can be published.
std::string nazevMajiteleNeporostu(const TLesniPlosnyNeporostniPrvek& e) {
  return NazevMajitele(e, e.MAJ_KOD(), e.MAJ_DRUH(), NoCodeListKind::Missing);
}
// The name is looked up afresh at each read, so the answer follows the land kind as soon as it
// changes.
bool bzlDruhVPoradku(const TBezlesi& e) { return DruhVPoradku(NameByRule(e, kBezlesi[0])); }
bool jpDruhVPoradku(const TJinyPozemek& e) { return DruhVPoradku(NameByRule(e, kJinyPozemek[0])); }

// A stand without a code-list object (and no container list) has no owner
// name: an empty one.
std::string nazevMajitelePorostu(const TPorost& p) {
  return NazevMajitele(p, p.MAJ_KOD(), p.MAJ_DRUH(), NoCodeListKind::Empty);
}
std::string orgUroven1(const TPorost& p) { return NazevOrgUrovne(p, 1); }
std::string orgUroven2(const TPorost& p) { return NazevOrgUrovne(p, 2); }
std::string orgUroven3(const TPorost& p) { return NazevOrgUrovne(p, 3); }
std::string zahrnuteKategorie(const TPorost& p) { return zTabulkyPorostu<&KategoriePorostu>(p); }
std::string zahrnuteZvlSt(const TPorost& p) { return zTabulkyPorostu<&OrgUroven2Porostu>(p); }
std::string zkratkaDreviny(const TDrevina& d) { return zkratkaNeboNazevNemecky(d, d.DR_ZKR()); }
std::string zkratkaZalesneni(const TZalesneni& z) { return zkratkaNeboNazevNemecky(z, z.ZAL_DR()); }

// The land kinds publish the area element's names again under their suffix.
template <class C>
void publishLandNames(ClassBuilder<C>& b, const char* office, const char* cadastre, const char* cadastreShort,
                      const char* owner) {
  publishName(b, office, &NazevLesnihoUradu);
  publishName(b, cadastre, &NazevKatastru);
  publishName(b, cadastreShort, &NazevKatastru);
  publishName(b, owner, &nazevMajiteleNeporostu);
}
}  // namespace

void PublishCodeListNames(ClassBuilder<TLesniPlosnyNeporostniPrvek>& b) {
  publishName(b, "MAJ_NAZ", &nazevMajiteleNeporostu);
}

void PublishCodeListNames(ClassBuilder<TBezlesi>& b) {
  publishLandNames(b, "LES_URAD_BZL_nazev", "NazevKatastru_BZL", "KU_NAZ_BZL", "MAJ_NAZ_BZL");
  publishRules(b, kKvalPBzl);
  publishRules(b, kBezlesi);
  publishName(b, "BZL_DRUHVPoradku", &bzlDruhVPoradku);
}

void PublishCodeListNames(ClassBuilder<TJinyPozemek>& b) {
  publishLandNames(b, "LES_URAD_JP_nazev", "NazevKatastru_JP", "KU_NAZ_JP", "MAJ_NAZ_JP");
  publishRules(b, kKvalPJp);
  publishRules(b, kJinyPozemek);
  publishName(b, "JP_DRUHVPoradku", &jpDruhVPoradku);
}

void PublishCodeListNames(ClassBuilder<TOstatni>& b) { publishName(b, "MAJ_NAZ_OST", &nazevMajiteleNeporostu); }

void PublishCodeListNames(ClassBuilder<TPorost>& b) {
  // The slice stops before the final OLH_LIC rule; see the table for why the position counts.
  publishRules(b, std::span(kPorost).first(std::size(kPorost) - 1));
  publishName(b, "MAJ_NAZ", &nazevMajitelePorostu);
  publishName(b, "OLH_nazev", &NazevOLH);
  publishName(b, "OLH_99", &NazevOLH99);
  publishName(b, "ORG_UROVEN1_nazev", &orgUroven1);
  publishName(b, "ORG_UROVEN2_nazev", &orgUroven2);
  publishName(b, "ORG_UROVEN3_nazev", &orgUroven3);
  publishName(b, "KategorieVcetnePrekryvu_zTabulkyPorostu", &zahrnuteKategorie);
  publishName(b, "ZvlStVcetnePrekryvu_zTabulkyPorostu", &zahrnuteZvlSt);
}

// Being the last row, the rule is found through the table's size. It searches the steward table by
// the OLH_98 property.
std::string TPorost::OLH_LIC() const { return NameByRule(*this, kPorost[std::size(kPorost) - 1]); }

void PublishCodeListNames(ClassBuilder<TZvlSt>& b) { publishRules(b, kZvlSt); }
void PublishCodeListNames(ClassBuilder<TPorostniSkupina>& b) { publishRules(b, kPorostniSkupina); }

void PublishCodeListNames(ClassBuilder<TEtaz>& b) {
  publishName(b, "HS_nazev", &NazevHS);
  publishRules(b, kEtaz);
}

void PublishCodeListNames(ClassBuilder<TPoskozeni>& b) { publishRules(b, kPoskozeni); }

void PublishCodeListNames(ClassBuilder<TDrevina>& b) {
  // The two halves of the table surround the two names that need their own functions, which keeps
  // DR_NAZ, DR_ZKR_nazev and Nazev_nemecky first. Moving a row across the cut changes the order of
  // publishing.
  publishRules(b, std::span(kDrevina).first(3));
  publishName(b, "Zkratka_nebo_Nazev_nemecky", &zkratkaDreviny);
  publishName(b, "Cislo_SLHP", &CisloSLHP);
  publishRules(b, std::span(kDrevina).subspan(3));
}

void PublishCodeListNames(ClassBuilder<TZalesneni>& b) {
  publishName(b, "ZAL_DR_zkratka_nebo_nazev_nemecky", &zkratkaZalesneni);
}

}  // namespace lhp
