#pragma once
// The management-set definitions of a plan: which management set (HS) a
// stand gets by its forest type, category and species (three tables read
// together), the special conditions, the plan's list of management sets, the
// thinning rules and the soil-improving species shares; the five definition
// files kept beside the plan, and the lookups over them.
//
// The definition files sit in the plan's management-set directory, one
// framework stream file per table whose root is the set and whose children
// are its rows:
//   HsRsl.Gmx     THospSoubRslMN     the management-set rows
//   LTRsl.Gmx     TLesTypRslMN       the forest-type columns
//   DrKtgRsl.Gmx  TDrKtgRslMN        the species-and-category rows
//   SpecPRsl.Gmx  TSpecPodHSRslMN    the special conditions
//   CisHsRsl.Gmx  TCisHsMN           the plan's management sets
// each with two numbered backups (HsRsl1.Gmx the previous version, HsRsl2.Gmx
// the one before). The class and property names are those of the files.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "forest/base/forest_set.h"

namespace lhp {

class TCiselGremo;

inline constexpr int kLesTypColumns = 21;   // forest-type columns 0..20
inline constexpr int kProbirkaClasses = 19;  // thinning age classes 1..19

// One row of the management-set table: per forest-type column the number of
// the management set, as text.
class THospSoubRsl : public TObecnyLesniPrvek {
  LHP_CLASS(THospSoubRsl, TObecnyLesniPrvek)
 public:
  std::int32_t CisRad1 = 0;
  std::array<std::string, kLesTypColumns> SlHospSoub;
};

class THospSoubRslMN : public TLesniMnozina {
  LHP_CLASS(THospSoubRslMN, TLesniMnozina)
 public:
  THospSoubRslMN() { InitForestSet<THospSoubRsl>(*this, "HospSoubRsl"); }
};

// One row of the forest-type columns: a column is the union of its cells
// over all rows; a cell holds a forest type or its first two characters.
class TLesTypRsl : public TObecnyLesniPrvek {
  LHP_CLASS(TLesTypRsl, TObecnyLesniPrvek)
 public:
  std::array<std::string, kLesTypColumns> SlLesTyp;
};

class TLesTypRslMN : public TLesniMnozina {
  LHP_CLASS(TLesTypRslMN, TLesniMnozina)
 public:
  TLesTypRslMN() { InitForestSet<TLesTypRsl>(*this, "LesTypRsl"); }
};

// One species-and-category row: selects the management-set row CisRadku for
// the categories and species of its comma lists.
class TDrKtgRsl : public TObecnyLesniPrvek {
  LHP_CLASS(TDrKtgRsl, TObecnyLesniPrvek)
 public:
  std::int32_t CisRadku = 0;
  std::string Ktg_ZvlSt;   // categories and special statuses
  std::string ZkrDrev;     // main species
  std::string DrevPodpur;  // supporting species
};

class TDrKtgRslMN : public TLesniMnozina {
  LHP_CLASS(TDrKtgRslMN, TLesniMnozina)
 public:
  TDrKtgRslMN() { InitForestSet<TDrKtgRsl>(*this, "DrKtgRsl"); }
};

// One special condition: under PodminHS (a condition text) the management
// set UrciHS overrides the one found by the tables.
class TSpecPodHSRsl : public TObecnyLesniPrvek {
  LHP_CLASS(TSpecPodHSRsl, TObecnyLesniPrvek)
 public:
  std::string UrciHS;
  std::string PodminHS;
  std::int32_t ZastoupHS = 0;
  std::string MinZastoupHS;  // minimum share in %, at most 100, or a blank
};

class TSpecPodHSRslMN : public TLesniMnozina {
  LHP_CLASS(TSpecPodHSRslMN, TLesniMnozina)
 public:
  TSpecPodHSRslMN() { InitForestSet<TSpecPodHSRsl>(*this, "SpecPodHSRsl"); }
};

// One management set of the plan with its rotation and intervention ages.
class TCisHs : public TObecnyLesniPrvek {
  LHP_CLASS(TCisHs, TObecnyLesniPrvek)
 public:
  // LHC_KOD of the element's plan; -1 without one.
  std::int32_t LHC_KOD() const { return LHC_KODOwnEnt(); }
  // Start of regeneration: ((OBMYTI - OBN_DOBA div 2) div 10) * 10 + 1.
  std::int32_t POC_OBNOVY() const;

  std::int32_t CISLO_HS = 0;
  std::string NAZEV_HS;
  std::int32_t HOSP_ZP = 0;
  std::int32_t OBMYTI = 0;    // rotation, years
  std::int32_t OBN_DOBA = 0;  // regeneration period, years
  std::int32_t MZD = 0;       // share of soil-improving species, %
  std::int32_t POC_PROR = 0;     // cleaning from this age; 0 or less: none
  std::int32_t POC_PROB = 0;     // thinning from this age; 0 or less: none
  std::int32_t POC_MYTKLID = 0;  // felling rest from this age; 0 or less: none
  std::string ODVOZ_TEZ;
};

class TCisHsMN : public TLesniMnozina {
  LHP_CLASS(TCisHsMN, TLesniMnozina)
 public:
  TCisHsMN() { InitForestSet<TCisHs>(*this, "CiHS"); }
};

// One thinning rule: the percentage per age class for the species of
// Drevina under the condition Podminka (empty or "VZDY": always).
class TProbirkaRsl : public TObecnyLesniPrvek {
  LHP_CLASS(TProbirkaRsl, TObecnyLesniPrvek)
 public:
  bool ObsahujeDrevinu(std::string_view species) const;

  std::string Drevina;
  std::string Podminka;
  std::array<std::int32_t, kProbirkaClasses> ProcTV{};  // ProcTV1..ProcTV19
};

class TProbirkaRslMN : public TLesniMnozina {
  LHP_CLASS(TProbirkaRslMN, TLesniMnozina)
 public:
  TProbirkaRslMN() { InitForestSet<TProbirkaRsl>(*this, "ProbirkaRsl"); }
};

// One soil-improving species definition of a management set.
class TMZDHospSoub : public TObecnyLesniPrvek {
  LHP_CLASS(TMZDHospSoub, TObecnyLesniPrvek)
 public:
  std::int32_t LHC_KOD() const { return LHC_KODOwnEnt(); }

  std::int32_t CISLO_HS = 0;
  std::int32_t MZD = 0;
  std::string DR_ZKR;
  std::string LT_SLT;
};

class TMZDHospSoubMN : public TLesniMnozina {
  LHP_CLASS(TMZDHospSoubMN, TLesniMnozina)
 public:
  TMZDHospSoubMN() { InitForestSet<TMZDHospSoub>(*this, "MzdHS"); }
};

// ---- the lookups ----

// Whether the comma list (blanks removed) has a part equal to the item,
// letter case counting; an empty list contains nothing.
bool JeVSeznamu(std::string_view list, std::string_view item);

// The management-set number for a forest type, a category and a species
// (among the main species, or the supporting ones when podpurna). 0 with a
// reason in zprava when a table has no matching row; 9999 with a reason for
// a number above 9999. A missing table is reported (each text once per run)
// and answers 0 without a reason. An empty forest type is in no column.
std::int32_t NajdiCisloHS(const TCiselGremo& gremo, std::string_view lesniTyp, std::string_view kategorie,
                          std::string_view drevina, bool podpurna, std::string& zprava);

// The forest-type column NajdiCisloHS reads for a type: -1 for none,
// kBezTabulkyLesTypu without the column table. NajdiCisloHSVeSloupci is
// NajdiCisloHS given that column, for a caller asking for many species of
// one type.
inline constexpr int kBezTabulkyLesTypu = -2;
int SloupecLesTypuHS(const TCiselGremo& gremo, std::string_view lesniTyp);
std::int32_t NajdiCisloHSVeSloupci(const TCiselGremo& gremo, std::string_view lesniTyp, int column,
                                   std::string_view kategorie, std::string_view drevina, bool podpurna,
                                   std::string& zprava);
// The same answer without the reason's text: `maZpravu` tells whether there
// is one (a caller that needs the text asks NajdiCisloHSVeSloupci again,
// which then reports nothing, as a lookup with a reason never does).
std::int32_t NajdiCisloHSVeSloupciBezZpravy(const TCiselGremo& gremo, int column, std::string_view kategorie,
                                            std::string_view drevina, bool podpurna, bool& maZpravu);

// NajdiCisloHSVeSloupciBezZpravy for the main and the supporting species
// at once (the same answers and messages, the main lookup's first), each
// table read once for both.
struct HSHlavniAPodpurne {
  std::int32_t hlavni = 0;
  bool hlavniMaZpravu = false;
  std::int32_t podpurna = 0;
  bool podpurnaMaZpravu = false;
};
HSHlavniAPodpurne NajdiCislaHSVeSloupciBezZpravy(const TCiselGremo& gremo, int column, std::string_view kategorie,
                                                 std::string_view drevina);

// While a memo is in force (one at a time, on its thread), the answers of
// NajdiCislaHSVeSloupciBezZpravy that report nothing are kept by
// management set, column, category and species and given again, and so are
// the columns of SloupecLesTypuHS by management set and type: for a
// walk over many layers during which nothing changes the definitions
// (the checker's run). A memo keeps its answers until it is dropped.
class PametHS {
 public:
  PametHS() = default;
  PametHS(const PametHS&) = delete;
  PametHS& operator=(const PametHS&) = delete;

  // Puts the memo in force for its life; the one before comes back after.
  class VPlatnosti {
   public:
    explicit VPlatnosti(PametHS& memo);
    ~VPlatnosti();
    VPlatnosti(const VPlatnosti&) = delete;
    VPlatnosti& operator=(const VPlatnosti&) = delete;

   private:
    PametHS* previous_;
  };

  std::size_t size() const { return size_; }

 private:
  friend HSHlavniAPodpurne NajdiCislaHSVeSloupciBezZpravy(const TCiselGremo&, int, std::string_view,
                                                          std::string_view);
  friend int SloupecLesTypuHS(const TCiselGremo&, std::string_view);
  // Starts anew for another management set.
  void useFor(const TCiselGremo& gremo);
  // The answers of one column and category, by species: a code of up to
  // seven bytes packed into one number with its length, a longer one as it is.
  struct BySpecies {
    std::unordered_map<std::uint64_t, HSHlavniAPodpurne> shortCodes;
    std::unordered_map<std::string, HSHlavniAPodpurne> longCodes;
  };
  // The answers of one management set (another set's lookup starts the
  // memo anew), by column and category (with its length) in one key. A
  // layer asks for its species one after another in one column and
  // category: the last one's answers are at hand without a key.
  const TCiselGremo* gremo_ = nullptr;
  std::unordered_map<std::string, BySpecies> answers_;
  BySpecies* last_ = nullptr;
  int lastColumn_ = 0;
  std::string lastKategorie_;
  std::string key_;
  std::size_t size_ = 0;
  bool allTables_ = false;  // the set has the three tables the lookups read
  // The forest-type columns by the type as asked for.
  std::unordered_map<std::string, int> columns_;
};

// The regeneration-felling percentage (the same table as ProcentoObnovniTezby).
std::int32_t ProcentoObnovyZTabulky(std::int32_t vek, std::int32_t obmyti, std::int32_t obnDoba);

// The intervention code of a management set at an age: "t" and the
// regeneration percentage when there is one, else "o" from POC_MYTKLID,
// "v10" from POC_PROB, "p1" from POC_PROR, "o" below them all.
std::string KodZasahuDleVeku(const TCisHs& hs, std::int32_t vek);

// The thinning percentage of a rule for an age: ProcTV<k> with
// k = (age - 1) div 5 - 1 limited to 1..19.
std::int32_t ProcentoProbirkyDleVeku(const TProbirkaRsl& rule, std::int32_t vek);

// ---- the definition files ----

// The file names of the five tables, in saving and loading order.
inline constexpr std::array<const char*, 5> kDefinitionFiles = {"HsRsl.Gmx", "LTRsl.Gmx", "DrKtgRsl.Gmx",
                                                                 "SpecPRsl.Gmx", "CisHsRsl.Gmx"};

// Saves the five tables into the directory, each file written whole beside
// its name before its backups are rotated and it is renamed into place, so
// a failed or killed save leaves the file and its backups whole. A container
// rotates the backups of a file at its first save only: later saves of the
// same container (the editor saves twice on closing) replace the file and
// keep the backups of the state before. A failure of one file is shown and
// the others are saved regardless; answers whether all five were saved.
bool UlozTabulkyHS(TCiselGremo& gremo, const std::string& directory);

// Replaces the five tables by the contents of the files in the directory. A
// missing file (reported when reportMissing), a damaged one, or one whose
// root is not the table's set leaves that table empty; the others are still
// loaded. Holders of the old sets must take the new members afterwards.
void NactiTabulkyHS(TCiselGremo& gremo, const std::string& directory, bool reportMissing);

}  // namespace lhp
