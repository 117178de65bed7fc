// The facade's editing commands: designations and codes normalised, values
// filled from others, rows added and removed, interventions cancelled.
//
// Commands reach their elements through the creating chain unless they need
// an existing layer or row, which they take from the present-only chain.
// The marks of "edited" are the ones the data-entry rules have always set;
// the plan's writers write whole compartments, not only edited elements.

#include "forest/facade/presentation_facade.h"

#include <memory>
#include <string>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "forest/facade/facade_rules.h"
#include "forest/base/field_states.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/class_builder.h"
#include "framework/core/questions.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

using C = TLHCPrezCele;

// Key of the rows the Pridej commands add.
constexpr const char* kBlankKey = "   ";

// Comparison form of a letter: outer blanks go and case is levelled with the Czech alphabet, so "b
// " and "B" count as the same designation when duplicates are counted.
std::string letterKey(const std::string& s) { return UpperCaseCz(TrimBlanks(s)); }

// Only line1, line2 and the caption are set; the other fields of the question keep their defaults.
// Callers take false as "leave the data alone".
bool askYesNo(const char* line1, const char* line2) {
  Question q;
  q.caption = "Dotaz";
  q.line1 = line1;
  q.line2 = line2;
  return AskQuestion(q).yes;
}

// ---- designations ----

// The first character of the designation without blanks, in the case given;
// nothing for a designation that is only blanks.
std::string firstCharacter(const std::string& designation, bool upper) {
  // Blanks go first, so a leading blank cannot be taken for the designation.
  const std::string bare = RemoveSpaces(designation);
  if (bare.empty()) return std::string();
  // One whole character, also when it takes more than one byte.
  std::size_t n = 1;
  // Plain char may be signed, and a lead byte would then read as negative and fail the comparisons
  // with 0xC0 and above.
  const auto lead = static_cast<unsigned char>(bare[0]);
  // In UTF-8 the lead byte tells the length: from 0xC0 two bytes, from 0xE0 three, from 0xF0 four.
  // "Č" is C4 8C, so n becomes 2; cutting after one byte would leave half a character.
  if (lead >= 0xC0) n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  const std::string first = bare.substr(0, n);
  return upper ? UpperCaseCz(first) : LowerCaseCz(first);
}

// Cuts the designation to one upper-case character, "b " to "B". A blank designation, or one
// already in that form, is left alone and the element is not marked as edited.
void UpravDIL(C& f) {
  TDilec* d = f.AktualniDilecVzdy();
  const std::string first = firstCharacter(d->DIL(), true);
  if (first.empty() || first == d->DIL()) return;
  d->SetDIL(first);
  d->SetBylEditovan(true);
}

// The lower-case counterpart for stands: "A2" becomes "a", and what follows the first character is
// dropped.
void UpravPOR(C& f) {
  TPorost* p = f.AktualniPorostVzdy();
  const std::string first = firstCharacter(p->POR(), false);
  if (first.empty() || first == p->POR()) return;
  p->SetPOR(first);
  p->SetBylEditovan(true);
}

// The next letter to try: Z wraps to A (z to a), any other character takes
// the next character code. Only a one-byte character has a next one here.
bool advance(std::string& candidate, char last, char first) {
  // On false the candidate is unchanged, and the caller's search ends there.
  if (candidate.empty()) return false;
  const auto c = static_cast<unsigned char>(candidate[0]);
  if (c >= 0x80) return false;
  // Only the first character moves on. From 'Y' comes 'Z', from 'Z' comes 'A'; '-' simply goes to
  // '.', the next code.
  candidate[0] = candidate[0] == last ? first : static_cast<char>(c + 1);
  return true;
}

// The letter of a duplicate element among its siblings. The search tries at
// most as many letters as the alphabet has: a letter outside A-Z that never
// comes back to itself ends as "all taken" instead of searching for ever.
template <class E, class Get>
void resolveDuplicate(TLesniMnozina& siblings, E& self, Get letterOf, char first, char last,
                      const char* existsText, const char* renameText, const char* allTakenText,
                      void (E::*rename)(const std::string&)) {
  // A copy taken before the rename; the messages and the check for a full circle both need the
  // letter as it was.
  const std::string own = letterOf(self);
  // Counts the siblings bearing the letter, self included when it is in the set. Elements that are
  // not of type E are skipped.
  auto countOf = [&](const std::string& letter) {
    int n = 0;
    for (int i = 0; i < siblings.Count(); ++i) {
      if (auto* e = As<E>(siblings.GetElement(i)); e && letterKey(letterOf(*e)) == letterKey(letter)) ++n;
    }
    return n;
  };
  // One hit is the element itself, so only two or more make a duplicate.
  if (countOf(own) <= 1) return;
  std::string candidate = own;
  bool free = false;
  // A repeated empty letter fails in advance at once and goes straight to the "-" branch. With A,
  // B, B and C taken, a search from "B" tries C, then finds D free.
  for (int tries = 0; tries < 26 && advance(candidate, last, first); ++tries) {
    // Back at the start after a full circle: from "q" the 26th step gives "q" again, so the 25
    // other letters have been seen taken.
    if (candidate == own) break;
    if (countOf(candidate) == 0) {
      free = true;
      break;
    }
  }
  if (free) {
    // The user sees both the old and the new letter before the rename. Only the setter is called
    // here; unlike UpravDIL, no edited mark is set by this code.
    BeepAndShowMessage(std::string(existsText) + "\"" + own + "\"" + renameText + "\"" + candidate + "\"");
    (self.*rename)(candidate);
  } else {
    BeepAndShowMessage(std::string(allTakenText) + "\"-\".");
    (self.*rename)("-");
  }
}

// Compares the current dílec with the others of its oddělení. Only the current one is ever
// renamed, so the caller must first make the intended duplicate current.
void DuplicitaDIL(C& f) {
  TDilec* d = f.AktualniDilecVzdy();
  TOddeleni* odd = f.AktualniOddeleniVzdy();
  TDilecMN* set = odd ? odd->DilecMN() : nullptr;
  if (!set) return;
  resolveDuplicate<TDilec>(*set, *d, [](const TDilec& e) { return e.DIL(); }, 'A', 'Z', "Dilec ",
                           " existuje. Přejmenuji stávající dílec na ",
                           "Oddělení už obsahuje celou abecedu dílců. Přejmenovávám dílec na ", &TDilec::SetDIL);
}

// Works like DuplicitaDIL, but with a to z and only among the stands of the current dílec; equal
// letters in two different dílce do not clash.
void DuplicitaPOR(C& f) {
  TPorost* p = f.AktualniPorostVzdy();
  TDilec* d = f.AktualniDilecVzdy();
  resolveDuplicate<TPorost>(*d->PorostMN(), *p, [](const TPorost& e) { return e.POR(); }, 'a', 'z', "Porost ",
                            " existuje. Přejmenuji stávající porost na ",
                            "Oddělení už obsahuje celou abecedu porostů. Přejmenovávám porost na ", &TPorost::SetPOR);
}

// The normalised form is compared with the text exactly as read, so a difference in padding alone
// also counts as a change and marks the group.
void UpravPSK(C& f) {
  TPorostniSkupina* g = f.AktualniPorostniSkupinaVzdy();
  const std::string normal = NormalizeCodePath(g->PSK());
  if (normal == g->PSK()) return;
  g->SetPSK(normal);
  g->SetBylEditovan(true);
}

// Same rule for the layer's code; " 2 " is already normal and stays unmarked.
void UpravETAZ(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  const std::string normal = NormalizeCodePath(l->ETAZ());
  if (normal == l->ETAZ()) return;
  l->SetETAZ(normal);
  l->SetBylEditovan(true);
}

// Drops all blanks and raises ASCII letters: "3 b 1" becomes "3B1". DoplnSLT cuts by position, so
// it gives the intended result only once this form is in place.
void UpravLT(C& f) {
  TPorostniSkupina* g = f.AktualniPorostniSkupinaVzdy();
  const std::string normal = UpperCaseAscii(RemoveSpaces(g->LT()));
  if (normal == g->LT()) return;
  g->SetLT(normal);
  g->SetBylEditovan(true);
}

// SLT is the first two characters of LT, "3B1" giving "3B". A shorter LT is taken whole, and an
// empty one empties SLT, because substr from position 0 accepts any length.
void DoplnSLT(C& f) {
  TPorostniSkupina* g = f.AktualniPorostniSkupinaVzdy();
  const std::string slt = g->LT().substr(0, 2);
  if (slt == g->ReadPropertyAsText("SLT")) return;
  g->WritePropertyAsText("SLT", slt);
  g->SetBylEditovan(true);
}

// The old value goes into the rule as well, since the result can depend on it: for type "14" in
// the Malvin edition the group keeps what it had, while the standard edition answers "B".
void DoplnTerenniSkupinu(C& f) {
  TPorostniSkupina* g = f.AktualniPorostniSkupinaVzdy();
  const std::string old = g->ReadPropertyAsText("Terenni_skupina");
  const std::string now = TerenniSkupinaZTypu(g->ReadPropertyAsText("TER_TYP"),
                                              f.PrezentovanyLHC().ReadPropertyAsBoolean("VerzeProSLPMalvin"), old);
  if (now == old) return;
  g->WritePropertyAsText("Terenni_skupina", now);
  g->SetBylEditovan(true);
}

// Derives the group's code from its layers; DoplnEtazZPSK goes the opposite way, from group to
// layer.
void DoplnOznPSKdleEtazi(C& f) {
  TPorostniSkupina* g = f.AktualniPorostniSkupinaVzdy();
  const std::string psk = g->PSKzEtazi3();
  if (psk == g->PSK()) return;
  g->SetPSK(psk);
  g->SetBylEditovan(true);
}

void DoplnEtazZPSK(C& f) {
  TPorostniSkupina* g = f.AktualniPorostniSkupinaVzdy();
  // A compound such as " 1 / 2 " names no single layer and is not copied. The test stands before
  // the layer is fetched, because that fetch may create one.
  if (!IsNumberLetterCode(g->PSK())) return;
  TEtaz* l = f.AktualniEtazVzdy();
  if (l->ETAZ() == g->PSK()) return;
  l->SetETAZ(g->PSK());
  l->SetBylEditovan(true);
}

// Copies the group's PSK_P into the layer's ETAZ_PS. The comparison is exact, so even a tiny
// difference rewrites the value and marks the layer.
void DoplnEtaz_PS(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  TPorostniSkupina* g = f.AktualniPorostniSkupinaVzdy();
  if (l->ETAZ_PS() == g->PSK_P()) return;
  l->SetETAZ_PS(g->PSK_P());
  l->SetBylEditovan(true);
}

// ---- categories and special statuses ----

void DoplnKategorii(C& f) {
  TPorost* p = f.AktualniPorostVzdy();
  TKategorie1MN* set = p->Kategorie1MN();
  const std::string table = p->ReadPropertyAsText("KategorieVcetnePrekryvu_zTabulkyPorostu");
  // Text already equal to the table's leaves the existing elements in place instead of replacing
  // them with equal ones.
  if (set->KategorieVcetnePrekryvu() == table) return;
  // Runs from the end because each removal shifts the later indices. The stand removes the
  // elements, not the set, so its own handling of removed categories applies.
  for (int i = set->Count() - 1; i >= 0; --i) p->OdeberKategorii(As<TKategorie1>(set->GetElement(i)));
  set->SetNovaKategorieVcetnePrekryvu(table);
}

void DoplnZvlSt(C& f) {
  TPorost* p = f.AktualniPorostVzdy();
  TZvlStMN* set = p->ZvlStMN();
  TZvlSt* remembered = nullptr;
  if (set->Count() > 0) {
    auto* current = As<TZvlSt>(set->AktualniPrvek());
    // Only a current row whose code is still blank counts as being entered; a filled one is
    // rebuilt from the table like the rest.
    if (current && RemoveSpaces(current->ZVL_STATUT()).empty()) remembered = current;
  }
  const std::string table = p->ReadPropertyAsText("ZvlStVcetnePrekryvu_zTabulkyPorostu");
  // Compared without blanks, so padding alone causes no rebuild. This return comes before the row
  // is detached, leaving the set untouched.
  if (RemoveSpaces(set->ZvlStVcetnePrekryvu()) == RemoveSpaces(table)) return;
  // The row being entered is taken out of the set before the rebuild, so
  // that removing the statuses (which frees them on a new stand) leaves it
  // whole; it goes back afterwards.
  std::unique_ptr<TZvlSt> entering;
  if (remembered) {
    set->SetElementToRemove(remembered);
    // From here the pointer owns the detached row, so it is freed rather than leaked if the
    // rebuild throws.
    entering.reset(remembered);
  }
  for (int i = set->Count() - 1; i >= 0; --i) p->OdeberZvlSt(As<TZvlSt>(set->GetElement(i)));
  set->SetNovaZvlStVcetnePrekryvu(table);
  if (entering) {
    // Ownership is given up before the set takes the row back; otherwise both would hold it. It is
    // then made current again, as it was before the rebuild.
    TZvlSt* row = entering.release();
    set->SetNextElement(row);
    set->SetAktualniPrvek(row);
  }
}

// ---- rows ----

void PridejDrevinu(C& f) {
  // Taken from the present-only chain, so a missing layer ends in a message and nothing is created
  // on the way.
  TEtaz* l = f.AktualniEtazKdyzJe();
  if (!l) {
    BeepAndShowMessage("Napřed přidej etáž");
    return;
  }
  TDrevinaMN* set = l->DrevinaMN();
  const int before = set->Count();
  // Either adds a row or makes the existing blank one current. The call does not say which, so the
  // counts before and after are compared.
  set->SetNovyNeboAktualniPrvek(kBlankKey);
  auto* row = As<TDrevina>(set->AktualniPrvek());
  if (set->Count() == before || !row) {
    BeepAndShowMessage("Prázdný dřevinný řádek existuje. Zobrazuji existujicí dřevinný řádek.");
    return;
  }
  row->SetDR_ZKR(kBlankKey);
  // Ties the row to its layer through the layer's row id.
  row->SetVazba(l->RId());
  if (f.NabizetZast100() == 1) {
    // Offers what is missing to 100: species with 40 and 30 leave 30 for the new row.
    row->SetZAST(100 - l->ZastoupeniDrevin());
    // The properties object has to exist before the colour mark is set on the row.
    if (!row->Vlastnosti()) row->VytvorVlastnosti();
    NastavBarvuProperty(row, "ZAST", clAqua);
  }
}

// Asks first; whether there is a layer is checked only after a yes, inside PridejDrevinu.
void ZeptejSeAPridejDrevinu(C& f) {
  if (askYesNo("Mám přidat další dřevinu ?", "")) PridejDrevinu(f);
}

void PridejPoskozeni(C& f) {
  TDrevina* d = f.AktualniDrevinaKdyzJe();
  if (!d) {
    BeepAndShowMessage("Napřed přidej dřevinu");
    return;
  }
  TPoskozeniMN* set = d->PoskozeniMN();
  const int before = set->Count();
  set->SetNovyNeboAktualniPrvek(kBlankKey);
  // A blank damage row was already there and is now current. Unlike the species command, this one
  // says nothing.
  if (set->Count() == before) return;
  if (auto* row = As<TPoskozeni>(set->AktualniPrvek())) row->SetVazba(d->RId());
}

// Frees the damage rows with code 0 directly, so they do not turn up among the deleted rows. The
// backward loop keeps the indices valid while rows disappear.
void SmazPoskozeni0(C& f) {
  TDrevina* d = f.AktualniDrevinaKdyzJe();
  if (!d) return;
  TPoskozeniMN* set = d->PoskozeniMN();
  for (int i = set->Count() - 1; i >= 0; --i) {
    auto* p = As<TPoskozeni>(set->GetElement(i));
    if (p && p->POSKOZ_D() == 0) set->FreeElement(p);
  }
}

bool blank(const std::string& s) { return RemoveSpaces(s).empty(); }

void zrusZasahy(TEtaz& l) {
  l.ZrusProbirkuEtaze();
  l.ZrusTezbuEtaze();
  l.ZrusZalesneniEtaze();
}

void ZeptejZrusZasahy(C& f) {
  TEtaz* l = f.AktualniEtazKdyzJe();
  if (!l) return;
  // Shares below 0.001 count as zero, which absorbs rounding left over in floating-point values.
  // Every field and the afforestation rows must be empty for the question to be skipped.
  const bool none = l->TV_P() < 0.001 && l->Etaz_TV() == 0 && l->TO_P() < 0.001 && blank(l->TO_NAL()) &&
                    blank(l->TO_ZPUSOB()) && blank(l->TO_DUVOD()) && l->Etaz_TO() == 0 && l->ZAL_P_TAX() < 0.001 &&
                    l->ZalesneniMN()->Count() == 0;
  // The question comes only when there is something to lose. With nothing there the cancelling
  // still runs, since it also sets derived values such as ZAL_DRUH to "-".
  if (!none && !askYesNo("V etáži už je hospodářský zásah.", "Mám jej zrušit a navrhnout dle RSL?")) return;
  zrusZasahy(*l);
}

// Cancels the afforestation without asking and leaves the other interventions as they are.
void ZrusZalesneni(C& f) {
  if (TEtaz* l = f.AktualniEtazKdyzJe()) l->ZrusZalesneniEtaze();
}

// ---- codes of the rows ----

void UpravDR_ZKR(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  // Checked before the current species is fetched, because that accessor may create a row just to
  // normalise it.
  if (l->DrevinaMN()->Count() == 0) return;
  TDrevina* d = f.AktualniDrevinaVzdyN();
  // The property answers the trimmed text, so a padded form always differs.
  const std::string shown = d->ReadPropertyAsText("DR_ZKR");
  const std::string normal = NormalizeCodeUpper(shown);
  if (normal == shown) return;
  d->SetDR_ZKR(normal);
  d->SetBylEditovan(true);
}

// The same steps for the species code of an afforestation row, with the same guard against
// creating one.
void UpravZAL_DR(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  if (l->ZalesneniMN()->Count() == 0) return;
  TZalesneni* z = f.AktualniZalesneniVzdyN();
  const std::string shown = z->ReadPropertyAsText("ZAL_DR");
  const std::string normal = NormalizeCodeUpper(shown);
  if (normal == shown) return;
  z->SetZAL_DR(normal);
  z->SetBylEditovan(true);
}

// Only case is levelled here, without padding, so text that already reads in upper case is neither
// written nor marked.
void UpravGEN_KLAS(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  if (l->DrevinaMN()->Count() == 0) return;
  TDrevina* d = f.AktualniDrevinaVzdyN();
  const std::string shown = d->ReadPropertyAsText("GEN_KLAS");
  const std::string upper = UpperCaseAscii(shown);
  if (upper == shown) return;
  d->WritePropertyAsText("GEN_KLAS", upper);
  d->SetBylEditovan(true);
}

// ---- small defaults ----

void M_Z_ZASOBYVypln4(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  // Zero stands for "not filled in", but a zero marked as entered by hand is respected.
  if (!ZadanoRucne(l, "M_Z_ZASOBY") && l->M_Z_ZASOBY() == 0) l->SetM_Z_ZASOBY(4);
}

void HOSP_TVnaV(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  // "V" goes only into a blank field that is not marked as entered by hand; "P" stays.
  if (!ZadanoRucne(l, "HOSP_TV") && blank(l->ReadPropertyAsText("HOSP_TV"))) l->WritePropertyAsText("HOSP_TV", "V");
}

void DoplnMZD(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  if (ZadanoRucne(l, "MZDs")) {
    if (!askYesNo("V etáži už je MZD zadáno ručně.", "Mám jej zrušit a navrhnout dle RSL?")) return;
    // White takes the place of the manual mark, so a later run no longer asks about this value.
    NastavBarvuProperty(l, "MZDs", clWhite);
  }
  if (l->MusiBytMZD()) {
    const std::int32_t proposed = l->MZDDleHS();
    // The numeric form is compared, so an equal proposal neither rewrites the value nor marks the
    // layer.
    if (l->ReadPropertyAsInteger("MZDi") != proposed) {
      l->SetMZD(proposed);
      l->SetBylEditovan(true);
    }
  } else {
    // A layer that need not carry MZD loses whatever was there, without an edited mark being set
    // here.
    l->SetMZDs("");
  }
}

// Only switches the flag on for the whole plan; nothing is computed here and no command in the
// table switches it off.
void PocitatMzdDleMirtek(C& f) { f.PrezentovanyLHC().WritePropertyAsBoolean("VypMzdDleMirtek", true); }

void DoplnRok_zjisteni_zasoby(C& f) {
  f.AktualniEtazVzdy()->WritePropertyAsInteger("Rok_zjisteni_zasoby", FacadeYear());
}

struct CommandRow {
  const char* name;
  void (*run)(C&);
};

// Maps the published names to the functions; DoplnSLT and DoplnSLT1 run the same one. A new
// command needs its row here to be reachable by name.
constexpr CommandRow kCommands[] = {
    {"UpravDIL", &UpravDIL},
    {"UpravPOR", &UpravPOR},
    {"DuplicitaDIL", &DuplicitaDIL},
    {"DuplicitaPOR", &DuplicitaPOR},
    {"UpravPSK", &UpravPSK},
    {"UpravETAZ", &UpravETAZ},
    {"UpravLT", &UpravLT},
    {"DoplnSLT", &DoplnSLT},
    {"DoplnSLT1", &DoplnSLT},
    {"DoplnTerenniSkupinu", &DoplnTerenniSkupinu},
    {"DoplnOznPSKdleEtazi", &DoplnOznPSKdleEtazi},
    {"DoplnEtazZPSK", &DoplnEtazZPSK},
    {"DoplnEtaz_PS", &DoplnEtaz_PS},
    {"DoplnKategorii", &DoplnKategorii},
    {"DoplnZvlSt", &DoplnZvlSt},
    {"PridejDrevinu", &PridejDrevinu},
    {"ZeptejSeAPridejDrevinu", &ZeptejSeAPridejDrevinu},
    {"PridejZalesneni", &PridejZalesneniNaPozici},
    {"PridejPoskozeni", &PridejPoskozeni},
    {"SmazPoskozeni0", &SmazPoskozeni0},
    {"ZeptejZrusZasahy", &ZeptejZrusZasahy},
    {"ZrusZalesneni", &ZrusZalesneni},
    {"UpravDR_ZKR", &UpravDR_ZKR},
    {"UpravZAL_DR", &UpravZAL_DR},
    {"UpravGEN_KLAS", &UpravGEN_KLAS},
    {"M_Z_ZASOBYVypln4", &M_Z_ZASOBYVypln4},
    {"HOSP_TVnaV", &HOSP_TVnaV},
    {"DoplnMZD", &DoplnMZD},
    {"PocitatMzdDleMirtek", &PocitatMzdDleMirtek},
    {"DoplnRok_zjisteni_zasoby", &DoplnRok_zjisteni_zasoby},
};

}  // namespace

// Adds a blank afforestation row to the current layer, or shows the blank one already there. It
// sits outside the unnamed namespace, so other source files can call it too.
void PridejZalesneniNaPozici(TLHCPrezCele& f) {
  TEtaz* l = f.AktualniEtazKdyzJe();
  if (!l) {
    BeepAndShowMessage("Napřed přidej etáž");
    return;
  }
  // The layer's kind as it reads before the blank row joins its rows.
  const std::string kind = l->ZAL_DRUHPravidlo();
  TZalesneniMN* set = l->ZalesneniMN();
  const int before = set->Count();
  set->SetNovyNeboAktualniPrvek(kBlankKey);
  auto* row = As<TZalesneni>(set->AktualniPrvek());
  // An unchanged count means that the blank row was found, not added; its values are then left as
  // they are.
  if (set->Count() == before || !row) {
    BeepAndShowMessage("Prázdný řádek dřeviny zalesnění existuje. Zobrazuji existujicí dřevinný řádek.");
    return;
  }
  row->SetZAL_DR(kBlankKey);
  row->SetZAL_DRUH(kind);
  row->SetVazba(l->RId());
}

// Publishes each command as a boolean property that is run by writing to it. The lambda ignores
// the written value, so false runs the command just as true does. The function pointer is captured
// by copy, and neverStored keeps these properties out of the saved data.
void PublishFacadeEditingCommands(ClassBuilder<TLHCPrezCele>& b) {
  for (const CommandRow& row : kCommands) {
    b.computed<bool>(row.name, nullptr, [run = row.run](C& f, bool) { run(f); }).neverStored();
  }
}

}  // namespace lhp
