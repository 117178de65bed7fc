// The forest-unit list: its items and set with the zrk.ini sections, raster directories and map rectangles.

#include "forest/facade/forest_unit_list.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <system_error>

#include "base/ini_file.h"

#include "forest/base/forest_lists.h"
#include "framework/core/class_registry.h"
#include "framework/geometry/rect_entities.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

// ---- the items ----------------------------------------------------------------------

namespace {

using P = TpolozkaSeznamuCelku;

// The text form of one of the three print options.
void optionText(ClassBuilder<P>& b, const char* name, TAnoNeRozhodniSeSam P::*option) {
  // The member pointer is captured by value, so one function serves three properties and each
  // closure works on its own option. Nothing extra is stored: the text is made from the
  // enumeration on a read and turned back into it on a write. Writing "TISKNOUT" therefore stores
  // Ano and reads back as "tisknout".
  b.computed<std::string>(
      name, [option](const P& p) { return AnoNeRozhodniNaText(p.*option); },
      [option](P& p, std::string text) { p.*option = AnoNeRozhodniZTextu(text); });
}

}  // namespace

// The order of these calls is the order in which the properties are published, and the test
// compares that whole sequence. A new property moves the index of those after it.
LHP_DEFINE_CLASS(TpolozkaSeznamuCelku, [](ClassBuilder<P>& b) {
  b.field("LHC_KOD_Sc", &P::LHC_KOD_Sc);
  b.field("LHC_NAZ_Sc", &P::LHC_NAZ_Sc);
  b.field("TypDatLHP_St_SC", &P::TypDatLHP_St_SC);
  b.field("TypMapyLHP_St_SC", &P::TypMapyLHP_St_SC);
  b.field("adresarObecnychDat_Sc", &P::adresarObecnychDat_Sc);
  b.field("AdresarMapy_SC", &P::AdresarMapy_SC);
  b.field("AdresarRastru_SC", &P::AdresarRastru_SC);
  b.field("AdresarVrstevnic_SC", &P::AdresarVrstevnic_SC);
  b.field("AdresarPomDat_SC", &P::AdresarPomDat_SC);
  b.field("AdresarSpolecnychPomDat_SC", &P::AdresarSpolecnychPomDat_SC);
  b.field("LHP_OD_Sc", &P::LHP_OD_Sc);
  b.field("LHP_DO_Sc", &P::LHP_DO_Sc);
  b.field("LHC_KOD_ID_Sc", &P::LHC_KOD_ID_Sc);
  b.field("ZobrazovatRastry_SC", &P::ZobrazovatRastry_SC);
  b.field("ZobrazovatRastryNahore_SC", &P::ZobrazovatRastryNahore_SC);
  b.field("ZobrazovatVrstevnice_SC", &P::ZobrazovatVrstevnice_SC);
  b.field("NacitatMapuCelLHC_SC", &P::NacitatMapuCelLHC_SC);
  b.field("NacitatVrstevnice_SC", &P::NacitatVrstevnice_SC);
  b.field("SouvisleZobrazeni_SC", &P::SouvisleZobrazeni_SC);
  b.field("VirtualScale_SC", &P::VirtualScale_SC);
  b.field("Viditelny", &P::Viditelny);
  b.field("VychDo40_SC", &P::VychDo40_SC);
  b.field("RamcSmern_SC", &P::RamcSmern_SC);
  b.field("AdresaNeniSoucastiJmena_SC", &P::AdresaNeniSoucastiJmena_SC);
  // Each option is published twice over the same member, as an enumeration above and as words
  // here, so a write through either form changes what the other reads.
  optionText(b, "VychDo40Str_SC", &P::VychDo40_SC);
  optionText(b, "RamcSmerStr_SC", &P::RamcSmern_SC);
  optionText(b, "AdresaNeniSoucastiJmenaStr_SC", &P::AdresaNeniSoucastiJmena_SC);
  // The numeric colour has no property of its own and reaches a saved file only as this word. Grey
  // goes out as "šedá" and comes back as 0xC0C0C0.
  b.prop("ColorStr_SC", &P::ColorStr_SC, &P::SetColorStr_SC);
  b.field("Osnovy_SC", &P::Osnovy_SC);
  b.field("LHC_KOD_P0110_SC", &P::LHC_KOD_P0110_SC);
  // Derived from two stored fields, so it is left out of a save and worked out anew after loading.
  b.readOnly("LHC_KOD_nebo_P0110_KOD_SC", &P::LHC_KOD_nebo_P0110_KOD_SC).neverStored();
  b.field("Odkornene_SC1", &P::Odkornene_SC1);
  b.field("LHEvidence_SC", &P::LHEvidence_SC);
  b.field("NasobneRastry_SC", &P::NasobneRastry_SC);
})

std::string TpolozkaSeznamuCelku::ColorStr_SC() const {
  switch (barva_) {
    case kBarvaZelena: return "zelená";
    case kBarvaZluta: return "žlutá";
    case kBarvaSeda: return "šedá";
    case kBarvaBila: return "bílá";
    default: return "neznam";
  }
}

void TpolozkaSeznamuCelku::SetColorStr_SC(std::string text) {
  // White goes in first, so an unknown word replaces the former colour instead of leaving it. The
  // comparisons are exact, accents and letter case included: "zelena" on a green item gives white.
  barva_ = kBarvaBila;
  if (text == "žlutá") barva_ = kBarvaZluta;
  if (text == "zelená") barva_ = kBarvaZelena;
  if (text == "bílá") barva_ = kBarvaBila;
  if (text == "šedá") barva_ = kBarvaSeda;
}

// ---- the list -----------------------------------------------------------------------

LHP_DEFINE_CLASS(TpolozkaSeznamuCelkuMN, [](ClassBuilder<TpolozkaSeznamuCelkuMN>& b) {
  using M = TpolozkaSeznamuCelkuMN;
  // Both lists belong to the settings file and are not stored with the set. Reading either
  // property can open that file and show a message.
  b.readOnly("ProhledavaneDisky", &M::ProhledavaneDisky).neverStored();
  b.readOnly("NacitaneFormaty", &M::NacitaneFormaty).neverStored();
  b.field("AdresarPomDatu", &M::AdresarPomDatu);
  // KontrolovatSdileni is every set's own (the sharing lock of its file).
  b.field("MistoRozhodnutiDokumenty", &M::MistoRozhodnutiDokumenty);
  b.field("TriditLHC", &M::TriditLHC);
  b.field("AdresaMojeMapSQL", &M::AdresaMojeMapSQL);
})

TpolozkaSeznamuCelkuMN::TpolozkaSeznamuCelkuMN() { InitForestSet<TpolozkaSeznamuCelku>(*this, "POL_LHC"); }

// The header only declares TLesniStringListElement, and unique_ptr needs the full type to delete
// one, so the destructor is defined here.
TpolozkaSeznamuCelkuMN::~TpolozkaSeznamuCelkuMN() = default;

TLesniStringListElement* TpolozkaSeznamuCelkuMN::ProhledavaneDisky() const {
  return sekce(disky_, "ProhledavaneDisky");
}

TLesniStringListElement* TpolozkaSeznamuCelkuMN::NacitaneFormaty() const {
  return sekce(formaty_, "NacitaneFormaty");
}

TLesniStringListElement* TpolozkaSeznamuCelkuMN::sekce(std::unique_ptr<TLesniStringListElement>& held,
                                                       const char* section) const {
  // Each section has its own holder, so using one list does not load the other. The file is chosen
  // at this moment: a later SetSouborNastaveni affects only a section that has not been read yet.
  if (!held) {
    const std::filesystem::path file = soubor_.empty() ? ZrkIniSeznamuCelku(section) : soubor_;
    held.reset(NactiSeznamZIni(file.string(), section));
  }
  // The set keeps ownership. Nothing replaces a filled holder, so the pointer stays good for as
  // long as the set lives.
  return held.get();
}

namespace {

bool writableDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  // The error_code form answers false for a path that does not exist instead of throwing, and
  // access is then not asked.
  return std::filesystem::is_directory(dir, ec) && ::access(dir.c_str(), W_OK) == 0;
}

// The user's zrk.ini of an installed program (the settings of the plan sources keep it there too).
std::filesystem::path userZrkIni() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A variable that is set but empty counts as unset. With neither variable usable the result is
  // "/.config/lhp/zrk.ini".
  if (xdg && *xdg) return std::filesystem::path(xdg) / "lhp" / "zrk.ini";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/") / ".config" / "lhp" / "zrk.ini";
}

bool hasSection(const std::filesystem::path& file, const std::string& section) {
  std::error_code ec;
  // Tested first, so that a missing file or a directory of that name is answered without
  // constructing an IniFile.
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  try {
    return IniFile(file).SectionExists(section);
  } catch (const std::exception&) {
    // A file that fails to open or parse with a standard exception counts as one without the
    // section, and the caller falls back to the file beside the program.
    return false;
  }
}

}  // namespace

std::filesystem::path ZrkIniSeznamuCelku(const std::string& section) {
  // The named path is returned as it is, without a look at whether it exists or holds the section.
  if (const char* named = std::getenv("LHP_ZRK_INI"); named && *named) return named;
  const std::filesystem::path dir = ProgramDirectory();
  std::filesystem::path beside = FindEntryIgnoringCase(dir, "zrk.ini");
  // With no entry in any spelling, the plain name still gives a full path that a message can show.
  if (beside.empty()) beside = dir / "zrk.ini";
  if (writableDirectory(dir)) return beside;
  const std::filesystem::path user = userZrkIni();
  // The choice is made for each section separately. If the program directory is read-only and the
  // user's file holds only "NacitaneFormaty", that section comes from the user's file and
  // "ProhledavaneDisky" from the one beside the program.
  return hasSection(user, section) ? user : beside;
}

// ---- raster directories and rectangles ----------------------------------------------

LHP_DEFINE_CLASS(TAdresarRastru, [](ClassBuilder<TAdresarRastru>& b) {
  b.field("adresarRastru", &TAdresarRastru::adresarRastru);
  b.prop("BarvaRastru", &TAdresarRastru::BarvaRastru, &TAdresarRastru::SetBarvaRastru);
  b.field("VrstvaRastru", &TAdresarRastru::VrstvaRastru);
})

std::string TAdresarRastru::BarvaRastru() const {
  // The empty test keeps "no colour" as an empty text; without it "" would read as "$". A second
  // read finds the sign in place and adds nothing.
  if (!barva_.empty() && barva_[0] != '$') barva_ = "$" + barva_;
  return barva_;
}

LHP_DEFINE_CLASS_NOPROPS(TAdresarRastruMN)

LHP_DEFINE_CLASS(TObdelniky, [](ClassBuilder<TObdelniky>& b) {
  b.field("AdresarMapy1", &TObdelniky::AdresarMapy1);
  // The rectangle is a child and travels with the children; reading the
  // reference while saving would create one.
  b.prop("RecEnti", &TObdelniky::RecEnti, &TObdelniky::SetRecEnti).neverStored();
})

TRectEntity* TObdelniky::RecEnti() const {
  // The reference is weak: once the rectangle is destroyed it gives null, and the search below
  // runs again.
  if (TRectEntity* r = rec_.get()) return r;
  auto* r = As<TRectEntity>(FindElementByClass(TRectEntity::staticClass()));
  if (!r) {
    r = new TRectEntity();
    // The getter is const but has to add a child here, hence the cast. A first read can thus raise
    // Count from 0 to 1.
    const_cast<TObdelniky*>(this)->SetNextElement(r);
  }
  rec_ = r;
  return r;
}

// The rectangle is not added as a child, so its lifetime stays with the caller. After a null, the
// next read searches the children again.
void TObdelniky::SetRecEnti(TRectEntity* r) { rec_ = r; }

LHP_DEFINE_CLASS_NOPROPS(TObdelnikyMN)

void RegisterForestUnitListClasses() {
  // The classes get consecutive IDs in this order, so inserting or moving a line changes the IDs
  // of those that follow.
  RegisterElementClass(TObdelniky::staticClass());
  RegisterElementClass(TObdelnikyMN::staticClass());
  RegisterElementClass(TpolozkaSeznamuCelkuMN::staticClass());
  RegisterElementClass(TpolozkaSeznamuCelku::staticClass());
  RegisterElementClass(TAdresarRastru::staticClass());
  RegisterElementClass(TAdresarRastruMN::staticClass());
}

}  // namespace lhp
