// Colour marks of property values: the codes, the two colour tests and access by property name.

#include "forest/base/field_states.h"

#include "base/codepage.h"
#include "framework/core/ui_services.h"

namespace lhp {

namespace {

bool isKnown(TColor c) {
  return c == clInfoBk || c == clWhite || c == clYellow || c == clAqua || c == cl3DLight;
}

void reportOddColour() { ShowMessage("To je ale divná barva políčka."); }

// The entry of the property in the element's list, made current there; nil without one.
TVlastnosti* entryOf(const TObecnyLesniPrvek* e, std::string_view property) {
  if (!e) return nullptr;
  TVlastnostiMN* list = e->Vlastnosti();
  if (!list) return nullptr;
  list->SetJmenoAktualnihoPrvku(UpperCaseCz(property));
  return As<TVlastnosti>(list->AktualniPrvek());
}

}  // namespace

std::int32_t KodZBarvy(TColor colour) {
  switch (colour) {
    case clYellow: return 2;
    case clAqua: return 5;
    case clWhite: return 1;
    case clInfoBk: return 0;
    default: return -1;
  }
}

TColor BarvaZKodu(std::int32_t code, TColor defaultColour) {
  switch (code) {
    case 0: return clInfoBk;
    case 1: return clWhite;
    case 2: return clYellow;
    case 5: return clAqua;
    case -1: return cl3DLight;
    default: return defaultColour;
  }
}

TColor NormalizedColour(TColor colour) { return isKnown(colour) ? colour : cl3DLight; }

bool BarvaNaAN(TColor colour) {
  if (!isKnown(colour)) {
    reportOddColour();
    return false;
  }
  return colour == clAqua;
}

bool BarvaNaANProPrepocet(TColor colour) {
  if (!isKnown(colour)) {
    reportOddColour();
    return false;
  }
  return colour == clYellow || colour == clWhite || colour == clInfoBk;
}

LHP_DEFINE_CLASS(TVlastnosti, [](ClassBuilder<TVlastnosti>& b) {
  b.readOnly("barva_cis", &TVlastnosti::barva_cis).neverStored();
})

LHP_DEFINE_CLASS_NOPROPS(TVlastnostiMN)

TColor BarvaProperty(const TObecnyLesniPrvek* e, std::string_view property) {
  TVlastnosti* entry = entryOf(e, property);
  return entry ? entry->Barva() : cl3DLight;
}

std::int32_t ZnackaProperty(const TObecnyLesniPrvek* e, std::string_view property) {
  TVlastnosti* entry = entryOf(e, property);
  return entry ? entry->Znacka() : 0;
}

void NastavBarvuProperty(TObecnyLesniPrvek* e, std::string_view property, TColor colour) {
  // Kept as the code stores it, so an odd colour never reaches the tests.
  if (TVlastnosti* entry = entryOf(e, property)) entry->SetBarva(NormalizedColour(colour));
}

void NastavZnackuProperty(TObecnyLesniPrvek* e, std::string_view property, std::int32_t marker) {
  if (TVlastnosti* entry = entryOf(e, property)) entry->SetZnacka(marker);
}

}  // namespace lhp
