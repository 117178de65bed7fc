// The facade's validity tests (Integer 1/0) and its warnings (beep and message).
//
// Tests read through the present-only chain and create nothing: a position
// without the element answers what the test answers for an element whose
// values are empty where its rule names that case (no species rows, no
// statuses, no damage rows), and 0 otherwise.

#include "forest/facade/presentation_facade.h"

#include <exception>
#include <string>

#include "forest/facade/facade_rules.h"
#include "forest/base/field_states.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/class_builder.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

using C = TLHCPrezCele;

// A code-list name: present and not marked missing with "*".
std::int32_t nameInOrder(const std::string& name) { return !name.empty() && name[0] != '*' ? 1 : 0; }

// A null element answers 0, which lets callers pass the result of a KdyzJe lookup unchecked.
std::int32_t nameTest(const TElement* e, const char* nameProperty) {
  return e ? nameInOrder(e->ReadPropertyAsText(nameProperty)) : 0;
}

bool blankAfterRemovingSpaces(const std::string& text) { return RemoveSpaces(text).empty(); }

// The current layer's species row with first-row preference, without
// creating anything: nil when there is no layer or it has no rows.
TDrevina* speciesRowN(const C& f) {
  TEtaz* l = f.AktualniEtazKdyzJe();
  // The count is tested before AktualniDrevinaVzdyN is asked, so that call is made only when a row
  // is there to be returned.
  if (!l || l->DrevinaMN()->Count() == 0) return nullptr;
  return f.AktualniDrevinaVzdyN();
}

// Same guard as speciesRowN, over the layer's afforestation rows.
TZalesneni* afforestationRowN(const C& f) {
  TEtaz* l = f.AktualniEtazKdyzJe();
  if (!l || l->ZalesneniMN()->Count() == 0) return nullptr;
  return f.AktualniZalesneniVzdyN();
}

// ---- code-list tests ----

enum class Level { Stand, Group, Layer };

struct NameTestRow {
  const char* test;
  Level level;
  const char* nameProperty;
};

// The property names are looked up as text when a test is read, so the compiler does not check
// them. Their endings vary (_nazev, _Nazev, _NAZ); a new row must use the name its element
// publishes.
constexpr NameTestRow kNameTests[] = {
    {"CisMAJ_KODvPoradku", Level::Stand, "MAJ_NAZ"},
    {"CisMAJ_DRUHvPoradku", Level::Stand, "MAJ_DR_NAZ"},
    {"CisPAS_OHRvPoradku", Level::Stand, "PAS_OHR_nazev"},
    {"CisOLHvPoradku", Level::Stand, "OLH_nazev"},
    {"CisLES_OBLvPoradku", Level::Stand, "LES_OBL_nazev"},
    {"CisSDR_PORvPoradku", Level::Stand, "SDR_POR_nazev"},
    {"CisDRUH_POZvPoradku", Level::Stand, "DRUH_POZ_nazev"},
    {"CisORG_UROVEN1vPoradku", Level::Stand, "ORG_UROVEN1_nazev"},
    {"CisORG_UROVEN2vPoradku", Level::Stand, "ORG_UROVEN2_nazev"},
    {"CisLES_URADvPoradku", Level::Group, "LES_URAD_Nazev"},
    {"CisKU_KODvPoradku", Level::Group, "KU_NAZ"},
    {"CisKVAL_PvPoradku", Level::Group, "KVAL_P_nazev"},
    {"CisTER_TYPvPoradku", Level::Group, "TER_TYP_Nazev"},
    {"CisHOSP_ZPvPoradku", Level::Group, "HOSP_ZP_Nazev"},
    {"CisDANvPoradku", Level::Group, "DAN_Nazev"},
    {"CisPOT_VLASTvPoradku", Level::Group, "POT_VLAST_Nazev"},
    {"CisM_Z_ZASOBYvPoradku", Level::Layer, "M_Z_ZASOBY_nazev"},
    {"CisPRO_NALvPoradku", Level::Layer, "PRO_NAL_nazev"},
    {"CisTV_NALvPoradku", Level::Layer, "TV_NAL_nazev"},
    {"CisTO_NALvPoradku", Level::Layer, "TO_NAL_nazev"},
    {"CisZAL_DRUHvPoradku", Level::Layer, "ZAL_DRUH_nazev"},
    {"CisTO_ZPUSOBvPoradku", Level::Layer, "TO_ZPUSOB_nazev"},
    {"CisTO_DUVOD_nazevvPoradku", Level::Layer, "TO_DUVOD_nazev"},
    {"CisHOSP_TVvPoradku", Level::Layer, "HOSP_TV_nazev"},
};

// Null when the position has no such element; nameTest turns that into 0.
const TElement* elementOf(const C& f, Level level) {
  switch (level) {
    case Level::Stand: return f.AktualniPorostKdyzJe();
    case Level::Group: return f.AktualniPorostniSkupinaKdyzJe();
    case Level::Layer: return f.AktualniEtazKdyzJe();
  }
  return nullptr;
}

std::int32_t CisHSvPoradku(const C& f) {
  const TEtaz* l = f.AktualniEtazKdyzJe();
  if (!l) return 0;
  // An empty name is in order too: only a code marked missing fails.
  const std::string name = l->ReadPropertyAsText("HS_nazev");
  // "" gives 1, "*41" gives 0 and an ordinary name gives 1. This is why nameInOrder, which refuses
  // an empty name, is not used here.
  return name.empty() || name[0] != '*' ? 1 : 0;
}

// A missing row or a blank code passes, since there is nothing to look up. It reads the current
// row as it is, without the first-row preference of speciesRowN.
std::int32_t CisIMISEvPoradku(const C& f) {
  const TDrevina* d = f.AktualniDrevinaKdyzJe();
  if (!d || blankAfterRemovingSpaces(d->ReadPropertyAsText("IMISE"))) return 1;
  return nameTest(d, "IMISE_nazev");
}

// Passes without a set, with an empty set, without a current status and with a blank code. Only a
// filled-in code is judged by its name.
std::int32_t CisZVL_STATUTvPoradku(const C& f) {
  const TPorost* p = f.AktualniPorostKdyzJe();
  TZvlStMN* set = p ? p->ZvlStMNKdyzJe() : nullptr;
  if (!set || set->Count() == 0) return 1;
  const auto* z = As<TZvlSt>(set->AktualniPrvekKdyzJe());
  if (!z || blankAfterRemovingSpaces(z->ZVL_STATUT())) return 1;
  return nameTest(z, "ZVL_STATUT_nazev");
}

// Code 0 counts as not filled in and passes, as do a missing species row, an empty damage set and
// a missing current damage row.
std::int32_t CisPOSKOZ_DvPoradku(const C& f) {
  const TDrevina* d = f.AktualniDrevinaKdyzJe();
  if (!d || d->PoskozeniMN()->Count() == 0) return 1;
  const TPoskozeni* p = f.AktualniPoskozeniKdyzJe();
  if (!p || p->POSKOZ_D() == 0) return 1;
  return nameTest(p, "POSKOZ_D_nazev");
}

// Unlike the row tests above, a position without the land answers 0. The verdict itself is the
// element's own property, read by name.
std::int32_t CisBZL_DRUHvPoradku(const C& f) {
  const TBezlesi* b = f.AktualniBezlesiKdyzJe();
  return b && b->ReadPropertyAsBoolean("BZL_DRUHVPoradku") ? 1 : 0;
}

std::int32_t CisJP_DRUHvPoradku(const C& f) {
  const TJinyPozemek* j = f.AktualniJinyPozemekKdyzJe();
  return j && j->ReadPropertyAsBoolean("JP_DRUHVPoradku") ? 1 : 0;
}

// ---- designation and value tests ----

std::int32_t OznSkupinyvPoradku(const C& f) {
  const TPorostniSkupina* g = f.AktualniPorostniSkupinaKdyzJe();
  return g && AreNumberLetterCodes(g->PSK()) ? 1 : 0;
}

std::int32_t OznEtazevPoradku(const C& f) {
  const TEtaz* l = f.AktualniEtazKdyzJe();
  return l && IsNumberLetterCode(l->ETAZ()) ? 1 : 0;
}

std::int32_t LTvPoradku(const C& f) {
  const TPorostniSkupina* g = f.AktualniPorostniSkupinaKdyzJe();
  return g && IsDigitLetterDigit(g->LT()) ? 1 : 0;
}

// An ETAZ that begins with a space and "0" stands for a clear-felled layer and must have age 0;
// any other must have an age above 0. So " 0a" with age 0 gives 1 and " 1 " with age 0 gives 0.
std::int32_t HolinaAVek0vPoradku(const C& f) {
  try {
    const TEtaz* l = f.AktualniEtazKdyzJe();
    if (!l) return 0;
    // compare takes at most two characters, so a shorter or empty text is simply unequal and falls
    // to the age-above-0 rule.
    if (l->ETAZ().compare(0, 2, " 0") == 0) return l->VEK() == 0 ? 1 : 0;
    return l->VEK() > 0 ? 1 : 0;
  } catch (const std::exception&) {
    // A value that cannot be read fails the test instead of stopping whoever reads it.
    return 0;
  }
}

// Stocking and age must be both zero or both above it: ZAKM 7 with age 30 gives 1, ZAKM 0 with age
// 30 gives 0.
std::int32_t Vek0aZakmvPoradku(const C& f) {
  const TEtaz* l = f.AktualniEtazKdyzJe();
  if (!l) return 0;
  if (l->ZAKM() != 0) return l->VEK() > 0 ? 1 : 0;
  return l->VEK() == 0 ? 1 : 0;
}

std::int32_t BON_AvPoradku(const C& f) {
  const TDrevina* d = f.AktualniDrevinaKdyzJe();
  return d && d->BON_AvPoradku() ? 1 : 0;
}

// Cases without an abbreviation to judge pass first: no layer, no rows, or one blank row. What
// remains is left to the row's own test.
std::int32_t DR_ZKRvPoradku(const C& f) {
  const TEtaz* l = f.AktualniEtazKdyzJe();
  if (!l) return 1;
  TDrevinaMN* set = l->DrevinaMN();
  if (set->Count() == 0) return 1;
  // The blank row is excused only while it is the layer's single row; with two or more rows the
  // row speciesRowN picks is judged even when blank.
  if (set->Count() == 1) {
    const auto* only = As<TDrevina>(set->GetElement(0));
    if (only && blankAfterRemovingSpaces(only->DR_ZKR())) return 1;
  }
  const TDrevina* d = speciesRowN(f);
  return d && d->DR_ZKRvPoradku() ? 1 : 0;
}

// Follows DR_ZKRvPoradku step by step, with the afforestation rows and ZAL_DR in place of the
// species rows.
std::int32_t ZAL_DRvPoradku(const C& f) {
  const TEtaz* l = f.AktualniEtazKdyzJe();
  if (!l) return 1;
  TZalesneniMN* set = l->ZalesneniMN();
  if (set->Count() == 0) return 1;
  if (set->Count() == 1) {
    const auto* only = As<TZalesneni>(set->GetElement(0));
    if (only && blankAfterRemovingSpaces(only->ZAL_DR())) return 1;
  }
  const TZalesneni* z = afforestationRowN(f);
  return z && z->ZAL_DRvPoradku() ? 1 : 0;
}

// No layer or no species row passes here, whereas BON_AvPoradku answers 0 for a missing row.
std::int32_t VyskaAVekVPoradku(const C& f) {
  const TDrevina* d = speciesRowN(f);
  if (!d) return 1;
  return d->VyskaAVekVPoradku() ? 1 : 0;
}

std::int32_t MusiBytMZDi(const C& f) {
  const TEtaz* l = f.AktualniEtazKdyzJe();
  return l && l->MusiBytMZD() ? 1 : 0;
}

std::int32_t MusiBytDTOi(const C& f) {
  const TEtaz* l = f.AktualniEtazKdyzJe();
  return l && l->MusiBytDTO() ? 1 : 0;
}

// ---- stock-entry tests ----

// The stock-entry fields of a species row.
constexpr const char* kStockFields[] = {"ZAST", "DR_ZAS_HA", "DR_ZAS_CEL", "POCET_KMENU", "VYCETNI_ZAKLADNA"};

// Checks that the field belonging to the layer's M_Z_ZASOBY was entered by hand in all species
// rows. With method 1 and two rows, DR_ZAS_CEL marked aqua in one of them gives 0; marked in both
// it gives 1.
std::int32_t SediBarvaZasob_a_M_Z_ZASOBY(const C& f) {
  TEtaz* l = f.AktualniEtazKdyzJe();
  if (!l || l->DrevinaMN()->Count() == 0) return 1;
  const char* field = nullptr;
  switch (l->M_Z_ZASOBY()) {
    case 1: field = "DR_ZAS_CEL"; break;
    case 2:
    case 6: field = "DR_ZAS_HA"; break;
    case 3: field = "VYCETNI_ZAKLADNA"; break;
    case 4: field = "ZAST"; break;
    case 5: field = "POCET_KMENU"; break;
    // Other method numbers name no field, so there is nothing to compare and the test passes.
    default: return 1;
  }
  for (TElement* e : *l->DrevinaMN()->Children()) {
    const auto* d = As<TDrevina>(e);
    if (d && !ZadanoRucne(d, field)) return 0;
  }
  return 1;
}

// The field a stock-entry method names as the one entered.
const char* methodField(TZpZadZas m) {
  // There is no default, so a compiler that warns about unhandled enum values can point here when
  // a method is added. The null result means that no field is named, and KonfliktBarevRadku then
  // reports no conflict.
  switch (m) {
    case TZpZadZas::dleZast:
    case TZpZadZas::dleZastVolne: return "ZAST";
    case TZpZadZas::dleVsHA: return "DR_ZAS_HA";
    case TZpZadZas::dleVsCel: return "DR_ZAS_CEL";
    case TZpZadZas::DleKmenu: return "POCET_KMENU";
    case TZpZadZas::DleKrZak: return "VYCETNI_ZAKLADNA";
    case TZpZadZas::dleNevim: break;
  }
  return nullptr;
}

std::int32_t KonfliktBarevVZasobach(const C& f) {
  const TDrevina* d = speciesRowN(f);
  return d && KonfliktBarevRadku(*d) ? 1 : 0;
}

// Answers which stock field was entered in the row before the current one: 1 to 4 for the measured
// values. 0 covers the share, nothing entered and no previous row alike.
std::int32_t PredchZadZasob(const C& f) {
  const TDrevina* d = speciesRowN(f);
  if (!d) return 0;
  TDrevinaMN* set = d->OwnerEtaz()->DrevinaMN();
  const int at = set->IndexOf(d);
  // Index 0 is the first row and a negative index means the row was not found; both have no
  // predecessor, and at - 1 would lie outside the set.
  if (at <= 0) return 0;
  const auto* before = As<TDrevina>(set->GetElement(at - 1));
  if (!before) return 0;
  // Tested in this order: the share first, then the measured values.
  if (ZadanoRucne(before, "ZAST")) return 0;
  // The first match wins: a previous row with DR_ZAS_HA and POCET_KMENU both entered answers 1,
  // not 3.
  if (ZadanoRucne(before, "DR_ZAS_HA")) return 1;
  if (ZadanoRucne(before, "DR_ZAS_CEL")) return 2;
  if (ZadanoRucne(before, "POCET_KMENU")) return 3;
  if (ZadanoRucne(before, "VYCETNI_ZAKLADNA")) return 4;
  return 0;
}

// ---- warnings ----

std::string konfliktBarevText(const std::string& zkr) {
  return "Zásoba u dřeviny " + zkr +
         " je zadána dvěma konfliktními způsoby. Změn tlačítkem $ modrou barvu jednoho z políček.";
}

struct WarningRow {
  const char* warning;
  const char* message;
};

// These messages are shown without testing anything; whoever writes the property has already
// decided that the warning applies. Warnings that look at the data first are in
// kConditionalWarnings.
constexpr WarningRow kWarnings[] = {
    {"OzviSeNaCiselnik", "Hodnota není v číselníku!"},
    {"OzviSeNaOznSkupiny", "Označení porostní skupiny není správné!"},
    {"OzviSeNaOznEtaze", "Označení etáže není správné!"},
    {"OzviSeNaLT", "Lesní typ není vyplněn správně!"},
    {"OzviSeHolinaAVek0",
     "Věk je roven 0 a etáž neni označena jako holina, nebo věk není roven 0 a etáž je označena jako holina."},
    {"OzviSeZakmAVek0", "Pokud je věk je roven 0 a musí být zakmenění rovno 0, a naopak."},
    {"OzviSeZakmVetsi", "Zakmenění příliš vysoké."},
    {"OzviSeNaDR_ZKR", "Zkratka dřeviny je chybně."},
    {"OzviSeNaZnovuDR_ZKR", "Zkratka dřeviny je chybně. Zadej ji znovu."},
    {"OzviSeNaProcentaZalesneni", "Plocha zalesnění není rovna součtu plochy dřevin zalesnění."},
    {"OzviSeNaStihlKoef", "Výška neodpovídá tloušťce."},
    {"OzviSeNaVyskaAVek", "Výška neodpovídá věku."},
    {"OzviSeEtazVyplnena", "Etáž vyplněna."},
    {"OzviSeMZDNesmiByt", "MZD nesmí být vyplněno."},
    {"OzviSeNaMZDzeZales", "Navržené dřeviny k zalesnění nedosahují procenta MZD."},
};

// BON_AvPoradku also answers 0 without a current species row, so the message appears then too.
void OzviSeNaBON_AvPoradku(C& f) {
  if (BON_AvPoradku(f) == 0) BeepAndShowMessage("Absolutni bonita je chybně.");
}

// Does not test for a conflict itself: the message is shown whatever the marks say. The current
// row only supplies the abbreviation, which is left empty when there is no row.
void OzviSeNaKonfliktBarev(C& f) {
  const TDrevina* d = f.AktualniDrevinaKdyzJe();
  if (d) {
    OzviSeNaKonfliktBarevRadku(*d);
  } else {
    BeepAndShowMessage(konfliktBarevText(std::string()));
  }
}

void OzviSeNaStejnouDR_ZKR(C& f) {
  const TDrevina* d = speciesRowN(f);
  if (!d) return;
  int same = 0;
  for (TElement* e : *d->OwnerEtaz()->DrevinaMN()->Children()) {
    const auto* other = As<TDrevina>(e);
    // The current row is met in this loop as well and counts itself, hence the limit of more than
    // 1 below. Rows "SM", "BK", "SM" with "SM" current give same = 2 and a message; with "BK"
    // current they give 1 and none.
    if (other && other->DR_ZKR() == d->DR_ZKR()) ++same;
  }
  if (same > 1) {
    BeepAndShowMessage("Etáž obsahuje dvakrát dřevinu \"" + d->ReadPropertyAsText("DR_ZKR") + "\".");
  }
}

struct TestRow {
  const char* name;
  std::int32_t (*test)(const C&);
};

// Tests that need more than one name lookup. A function pointer suffices because they take their
// whole input from the facade.
constexpr TestRow kTests[] = {
    {"CisHSvPoradku", &CisHSvPoradku},
    {"CisIMISEvPoradku", &CisIMISEvPoradku},
    {"CisZVL_STATUTvPoradku", &CisZVL_STATUTvPoradku},
    {"CisPOSKOZ_DvPoradku", &CisPOSKOZ_DvPoradku},
    {"CisBZL_DRUHvPoradku", &CisBZL_DRUHvPoradku},
    {"CisJP_DRUHvPoradku", &CisJP_DRUHvPoradku},
    {"OznSkupinyvPoradku", &OznSkupinyvPoradku},
    {"OznEtazevPoradku", &OznEtazevPoradku},
    {"LTvPoradku", &LTvPoradku},
    {"HolinaAVek0vPoradku", &HolinaAVek0vPoradku},
    {"Vek0aZakmvPoradku", &Vek0aZakmvPoradku},
    {"BON_AvPoradku", &BON_AvPoradku},
    {"DR_ZKRvPoradku", &DR_ZKRvPoradku},
    {"ZAL_DRvPoradku", &ZAL_DRvPoradku},
    {"VyskaAVekVPoradku", &VyskaAVekVPoradku},
    {"MusiBytMZDi", &MusiBytMZDi},
    {"MusiBytDTOi", &MusiBytDTOi},
    {"SediBarvaZasob_a_M_Z_ZASOBY", &SediBarvaZasob_a_M_Z_ZASOBY},
    {"KonfliktBarevVZasobach", &KonfliktBarevVZasobach},
    {"PredchZadZasob", &PredchZadZasob},
};

struct CommandRow {
  const char* name;
  void (*run)(C&);
};

constexpr CommandRow kConditionalWarnings[] = {
    {"OzviSeNaBON_AvPoradku", &OzviSeNaBON_AvPoradku},
    {"OzviSeNaKonfliktBarev", &OzviSeNaKonfliktBarev},
    {"OzviSeNaStejnouDR_ZKR", &OzviSeNaStejnouDR_ZKR},
};

}  // namespace

// The method follows the colour marks; a row without marks counts as
// entered by share, as the stored method text would read once cleared. The
// stored text itself is left alone: a test must not change the data it tests.
bool KonfliktBarevRadku(const TDrevina& row) {
  // ZpZadZasT is asked only when the row has colour marks; otherwise the method is fixed to the
  // share.
  const TZpZadZas method = row.Vlastnosti() ? row.ZpZadZasT() : TZpZadZas::dleZast;
  const char* own = methodField(method);
  if (!own) return false;
  for (const char* field : kStockFields) {
    // The method's own field is skipped, so one entered field is no conflict; a second one is.
    // Comparing through string_view compares the characters, where two plain pointers would
    // compare addresses.
    if (std::string_view(field) != own && ZadanoRucne(&row, field)) return true;
  }
  return false;
}

void OzviSeNaKonfliktBarevRadku(const TDrevina& row) {
  BeepAndShowMessage(konfliktBarevText(row.ReadPropertyAsText("DR_ZKR")));
}

// Tests get a getter and no setter, warnings a setter and no getter. That split is how a reader of
// the published properties can tell which of them may be read without showing a message.
void PublishFacadeTests(ClassBuilder<TLHCPrezCele>& b) {
  for (const NameTestRow& row : kNameTests) {
    b.computed<std::int32_t>(
         row.test, [row](const C& f) { return nameTest(elementOf(f, row.level), row.nameProperty); }, nullptr)
        .neverStored();
  }
  for (const TestRow& row : kTests) {
    b.computed<std::int32_t>(row.name, row.test, nullptr).neverStored();
  }
  for (const WarningRow& row : kWarnings) {
    const std::string message = row.message;
    // The setter ignores the value, so writing false shows the message too. The text is captured
    // by value and does not depend on the loop variable.
    b.computed<bool>(row.warning, nullptr, [message](C&, bool) { BeepAndShowMessage(message); }).neverStored();
  }
  for (const CommandRow& row : kConditionalWarnings) {
    // Copies the function pointer out of the row, so the setter holds no reference to the loop
    // variable.
    b.computed<bool>(row.name, nullptr, [run = row.run](C& f, bool) { run(f); }).neverStored();
  }
}

}  // namespace lhp
