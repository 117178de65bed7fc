#pragma once
// The forest-unit list of a workstation: which forest units can be opened,
// where each one's plan data, map, rasters and contour lines lie and how it
// is shown and printed; with the raster directories and map rectangles, and
// the drives and data formats to search, read from two sections of zrk.ini.
// The programs that use the list keep its values; the model only stores them.
//
// zrk.ini, sections "ProhledavaneDisky" and "NacitaneFormaty": each value is
// one name=value item, "1=C=ANO"; a name counts as chosen when its value is
// "ANO" exactly (names compared in capitals).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "forest/base/forest_set.h"
#include "forest/base/print_options.h"

namespace lhp {

class TLesniStringListElement;
class TRectEntity;

// Windows colour values (blue-green-red) the list's item colours take.
inline constexpr std::int32_t kBarvaZelena = 0x008000;
inline constexpr std::int32_t kBarvaZluta = 0x00FFFF;
inline constexpr std::int32_t kBarvaSeda = 0xC0C0C0;
inline constexpr std::int32_t kBarvaBila = 0xFFFFFF;

class TpolozkaSeznamuCelku : public TObecnyLesniPrvek {
  LHP_CLASS(TpolozkaSeznamuCelku, TObecnyLesniPrvek)
 public:
  std::int32_t LHC_KOD_Sc = 0;
  std::string LHC_NAZ_Sc;
  std::string TypDatLHP_St_SC, TypMapyLHP_St_SC;
  std::string adresarObecnychDat_Sc, AdresarMapy_SC, AdresarRastru_SC, AdresarVrstevnic_SC, AdresarPomDat_SC,
      AdresarSpolecnychPomDat_SC;
  std::string LHP_OD_Sc, LHP_DO_Sc;
  std::int32_t LHC_KOD_ID_Sc = 0;
  bool ZobrazovatRastry_SC = false, ZobrazovatRastryNahore_SC = false, ZobrazovatVrstevnice_SC = false;
  bool NacitatMapuCelLHC_SC = false, NacitatVrstevnice_SC = false;
  bool SouvisleZobrazeni_SC = false;
  std::int32_t VirtualScale_SC = 0;
  bool Viditelny = false;
  TAnoNeRozhodniSeSam VychDo40_SC = Ano, RamcSmern_SC = Ano, AdresaNeniSoucastiJmena_SC = Ano;
  bool Osnovy_SC = false;
  std::int32_t LHC_KOD_P0110_SC = 0;
  std::string Odkornene_SC1;
  bool LHEvidence_SC = false;
  bool NasobneRastry_SC = false;

  // The item's colour as a Windows colour value; 0 for a new item.
  std::int32_t Barva() const { return barva_; }
  void SetBarva(std::int32_t v) { barva_ = v; }
  // "zelená", "žlutá", "šedá", "bílá", "neznam" for any other colour. A
  // write sets white unless the text is one of the four words exactly.
  std::string ColorStr_SC() const;
  void SetColorStr_SC(std::string text);

  // LHC_KOD_P0110_SC unless it is 0, else LHC_KOD_Sc.
  std::int32_t LHC_KOD_nebo_P0110_KOD_SC() const { return LHC_KOD_P0110_SC != 0 ? LHC_KOD_P0110_SC : LHC_KOD_Sc; }

 private:
  std::int32_t barva_ = 0;
};

class TpolozkaSeznamuCelkuMN : public TLesniMnozina {
  LHP_CLASS(TpolozkaSeznamuCelkuMN, TLesniMnozina)
 public:
  TpolozkaSeznamuCelkuMN();
  ~TpolozkaSeznamuCelkuMN() override;

  // The sections "ProhledavaneDisky" and "NacitaneFormaty" of the settings
  // file, read on the first use and kept; owned by this set. A missing file
  // or section is shown once and gives a list in which nothing is chosen.
  TLesniStringListElement* ProhledavaneDisky() const;
  TLesniStringListElement* NacitaneFormaty() const;

  // The settings file the sections come from; empty: ZrkIniSeznamuCelku.
  const std::filesystem::path& SouborNastaveni() const { return soubor_; }
  void SetSouborNastaveni(std::filesystem::path file) { soubor_ = std::move(file); }

  std::string AdresarPomDatu;
  bool MistoRozhodnutiDokumenty = false;
  std::string TriditLHC;
  std::string AdresaMojeMapSQL;

 private:
  TLesniStringListElement* sekce(std::unique_ptr<TLesniStringListElement>& held, const char* section) const;

  std::filesystem::path soubor_;
  mutable std::unique_ptr<TLesniStringListElement> disky_, formaty_;
};

// One raster directory with its colour and layer.
class TAdresarRastru : public TObecnyLesniPrvek {
  LHP_CLASS(TAdresarRastru, TObecnyLesniPrvek)
 public:
  std::string adresarRastru;
  // Hexadecimal notation: a read puts "$" before a stored text that lacks
  // it and keeps the text so changed.
  std::string BarvaRastru() const;
  void SetBarvaRastru(std::string v) { barva_ = std::move(v); }
  std::string VrstvaRastru;

 private:
  mutable std::string barva_;
};

class TAdresarRastruMN : public TLesniMnozina {
  LHP_CLASS(TAdresarRastruMN, TLesniMnozina)
 public:
  TAdresarRastruMN() { InitForestSet<TAdresarRastru>(*this, "AdrRastr"); }
};

// A map directory and the rectangle it covers.
class TObdelniky : public TObecnyLesniPrvek {
  LHP_CLASS(TObdelniky, TObecnyLesniPrvek)
 public:
  std::string AdresarMapy1;
  // The remembered rectangle, else the first TRectEntity child, else a new
  // one added as a child; remembered from then on.
  TRectEntity* RecEnti() const;
  // Replaces only the remembered reference.
  void SetRecEnti(TRectEntity* r);

 private:
  mutable WeakRef<TRectEntity> rec_;
};

class TObdelnikyMN : public TLesniMnozina {
  LHP_CLASS(TObdelnikyMN, TLesniMnozina)
 public:
  TObdelnikyMN() { InitForestSet<TObdelniky>(*this, "OBDEL"); }
};

// The settings file a section of the list is read from: the file named by
// the environment variable LHP_ZRK_INI; else zrk.ini beside the program
// (its name's letter case ignored) while that directory can be written;
// else the user's zrk.ini ($XDG_CONFIG_HOME/lhp, ~/.config/lhp) when it
// holds the section, and the one beside the program when it does not.
std::filesystem::path ZrkIniSeznamuCelku(const std::string& section);

// Registers the list's classes in their fixed order.
void RegisterForestUnitListClasses();

}  // namespace lhp
