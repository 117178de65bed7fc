#pragma once
// The row importer of the exchange standard: a walker over a data reader's
// "NosicHlavicka" that puts the values of the current row into the plan
// tree of a unit record. Each row is walked twice: with Nastavuj on, the
// key columns select or create the path from the compartment down to the
// species row, other land or unstocked land (and the header columns fill
// the unit record); with Nastavuj off every other known column is written
// to the element of its level that the first walk made current.
//
// What each column does is one row of a table (exchange_import.cpp):
// the column, the walk, the level, the property, the conversion and the
// files it is taken from. A value that its conversion cannot read (an
// integer column holding "4x") fails that column only: the walker reports
// it and goes on with the next column.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/conditions/recursor.h"
#include "sources/exchange_readers.h"

namespace lhp {
class ClassInfo;
struct PropInfo;
class TLHC;
class TLesniMnozina;
class TPorostniSkupina;
class TStringElement;
class TStringListElement;
}  // namespace lhp

namespace lhp::sources {

// The files an importer serves.
enum class SouborStandarduKind : std::uint8_t { PP, JP, BZL, LHC };
// "PP.FST" (and "PSK.FST") -> PP, "JP.FST", "BZL.FST", "LHC.FST"; letter case ignored.
SouborStandarduKind SouborStandarduPodleJmena(const std::string& fileName);

// Where a column's value goes.
enum class UrovenKind : std::uint8_t {
  Hlavicka,        // the unit record (H)
  Porost,          // the current stand (S)
  Skupina,         // the current stand group (G)
  Etaz,            // the current layer (L)
  Drevina,         // the current species row of the layer, when it has one (D)
  JinyPozemek,     // the current other land (J)
  Bezlesi,         // the current unstocked land (B)
};

// How a value is read.
enum class PrevodKind : std::uint8_t {
  Text,    // as it stands (the property's setter may normalise it)
  Cp852,   // converted from code page 852
  Int,     // blanks removed ("0" for none), a whole number or an error
  Digits,  // only the digits ("0" for none)
  DInt,    // the number the digits of the blank-free value form
  Real,    // blanks removed, a decimal point or comma, 0 when no number
  Special, // a handler of its own (keys, splits, notes)
};

// One row of the column table.
struct PravidloSloupce {
  const char* sloupec;    // the column name (upper case)
  bool nastavovaci;       // true: the placing walk; false: the filling walk
  UrovenKind uroven;
  const char* vlastnost;  // the property written; for Special the handler's name
  PrevodKind prevod;
  std::uint8_t soubory;   // the files it is taken from (bits of SouborBit)
};
enum SouborBit : std::uint8_t {
  kBitPP = 1,
  kBitJP = 2,
  kBitBZL = 4,
  kBitLHC = 8,
  kBitJP97 = 16,  // JP.FST of a 1997 directory (source kind 3)
  kBitVse = kBitPP | kBitJP | kBitBZL | kBitLHC | kBitJP97,
};
// The whole table, in the order the rules of one column are applied.
const std::vector<PravidloSloupce>& PravidlaSloupcu();

class TImportStandardPP_FST : public TRecursor {
  LHP_CLASS(TImportStandardPP_FST, TRecursor)
 public:
  TImportStandardPP_FST();

  bool Nastavuj = true;
  bool NevytvaretNoveOddeleni = false;
  const std::string& Oddelovac() const { return oddelovac_; }
  void SetOddelovac(std::string v) { oddelovac_ = std::move(v); }
  const std::string& JmenoTextFile() const { return jmeno_; }
  void SetJmenoTextFile(std::string v);
  std::string PUVOD_DAT_PP;

  // The unit record it fills and the unit's source kind (3: a 1997 directory).
  void SetLHC(TLHC* lhc);
  TLHC* LHC() const { return lhc_; }
  void SetDruhZdroje(std::uint8_t kind);

  // Both walks over the reader's current row (placing, then filling).
  void ImportujRadek(TPrenasecZeStandarduData& reader);
  // One walk (placing or filling, as Nastavuj says) over the reader's
  // current row. The row's columns are taken straight from the reader's
  // carrier, by the rules resolved once per header; a failing value is
  // reported as the walker reports it (one box for the walk, one line per
  // failing column). A reader that holds anything but its carrier of plain
  // items is walked by Execute.
  void ImportujPruchod(TPrenasecZeStandarduData& reader);

  bool WantBefore(TElement*) override { return true; }
  // A row's items are plain values: only the reader and its header are entered.
  bool WantInside(TElement* e) override;
  // The header's items are visited straight from its list.
  void Recurse(TElement* e) override;
  void Visit(TElement* e) override;

 private:
  // The plan of the carrier's columns; kept while the carrier (handle, its
  // handle) and its column count stay.
  void pripravPlan(const TElement& nosic, std::uint32_t handle);
  // Whether the reader holds its carrier alone and the carrier plain items only.
  bool primyPruchod(const TPrenasecZeStandarduData& reader, const TStringListElement* nosic);
  void navstivPolozku(TStringElement& item);
  void proved(const PravidloSloupce& p, std::string_view value);
  void special(const PravidloSloupce& p, std::string_view value);
  // The filling walk's handlers of POR_TEXT and KATEGORIE, taken straight.
  void textPorostu(std::string_view value);
  void kategorie(const PravidloSloupce& p, std::string_view value);
  TElement* cil(UrovenKind u);
  const PropInfo* vlastnost(const PravidloSloupce& p, const TElement& e);
  // The filling walk's rule of a plain conversion or a handler: its
  // element is found once a row (cilRadku) and its property once per class.
  void vypln(const PravidloSloupce& p, std::pair<const ClassInfo*, const PropInfo*>& vlastnost, std::string_view value);
  TElement* cilRadku(UrovenKind u) {
    const auto level = static_cast<std::size_t>(u);
    return cileZnamy_[level] ? cile_[level] : najdiCilRadku(u);
  }
  TElement* najdiCil(UrovenKind u);
  [[gnu::noinline]] TElement* najdiCilRadku(UrovenKind u);  // cilRadku's search, remembered for the row
  void poznamkaSkupiny(TPorostniSkupina& g);

  // The path of current elements from the compartment (level 0) through the
  // sub-compartment, stand and stand group down to the layer (level 4):
  // what the unit record's accessors (AktualniPorostVzdy, ...) answer,
  // remembered with what shows that it still holds, so that the rows of one
  // stand do not walk it down again. A level holds while its parent is the
  // same one (the level above was not found anew), the parent's and the
  // set's child lists have not changed and the set's current element is the
  // remembered one; the element was a child of the set when remembered, so
  // it is still alive.
  struct Krok {
    bool platny = false;
    std::uint32_t verze = 0;        // this level's version: new with every element found anew
    std::uint32_t verzeRodice = 0;  // the level above's version when remembered
    TEntity* rodic = nullptr;
    std::uint32_t zmenyRodice = 0;
    TLesniMnozina* mnozina = nullptr;
    std::uint32_t handleMnoziny = 0;  // proves a set met again is the same one
    std::uint32_t zmenyMnoziny = 0;
    TElement* aktualni = nullptr;  // the set's current element
    TElement* prvek = nullptr;     // it as the level's class, or nil
    // The key the placing walk last selected the element by, its normalised
    // form and the element's name afterwards.
    bool maKlic = false;
    std::string klic, normalizovany, jmeno;
  };
  // The element of level k (0..4), or nil; urovenPod under a parent that
  // level k - 1 answered in this row.
  TElement* uroven(int k);
  TElement* urovenPod(int k, TElement* parent);
  TElement* urovenPodZnovu(int k, TElement* parent);  // urovenPod when the level does not hold as remembered
  // The level's set under its parent, as the parent's accessor gives it.
  TLesniMnozina* mnozinaUrovne(int k, TElement* parent);
  TLesniMnozina* mnozinaPod(int k, TElement* parent);
  // Whether the level's set, unchanged, would select the element it last
  // selected by this key: the search is then skipped.
  bool stejnyKlic(int k, TElement* parent, TLesniMnozina* set, std::string_view value) const;
  // Remembers level k after its set answered its current element; `znovu`
  // says the element may be another one than before.
  void zapamatuj(int k, TElement* parent, TLesniMnozina* set, TElement* current, bool znovu);
  std::uint32_t verzeRodice(int k) const { return k == 0 ? verzeLhc_ : cesta_[k - 1].verze; }
  // The element of level k, taken from the rule just before when that rule
  // placed level k: nothing ran between them, so the path it left holds.
  TElement* urovenPoKroku(int k) { return predchozi_ == k ? prvekKroku_ : uroven(k); }
  void zapamatujKrok(int k) {
    if (cesta_[k].platny) {
      kroku_ = k;
      prvekKroku_ = cesta_[k].prvek;
    }
  }
  int kroku_ = -1;       // the level the last rule placed, or -1
  int predchozi_ = -1;   // that of the rule before the running one
  TElement* prvekKroku_ = nullptr;

  Krok cesta_[5];
  std::uint32_t pocitadloVerzi_ = 0;
  std::uint32_t verzeLhc_ = 0;
  const ClassInfo* tridaPolozky_;  // TStringElement, the class of a row's items

  TLHC* lhc_ = nullptr;
  std::string oddelovac_ = ",";
  std::string jmeno_ = "PP.FST";
  std::uint8_t bity_ = kBitPP;
  std::uint8_t druh_ = 4;
  // The rules of each column of the walked header, for either walk.
  std::uint32_t planPro_ = 0;  // the handle of the header the plan is for
  std::size_t planSloupcu_ = 0;
  std::vector<std::vector<const PravidloSloupce*>> plan_[2];
  // The same rules as one list per walk in column order, for the walk
  // straight over the carrier: the columns without a rule are not met.
  struct KrokPlanu {
    std::size_t sloupec;
    const PravidloSloupce* pravidlo;
    std::pair<const ClassInfo*, const PropInfo*>* vlastnost;  // the rule's entry of vlastnosti_
  };
  std::vector<KrokPlanu> kroky_[2];
  // The placing walk's rules of levels 1 .. blokUrovni_ (DIL, POR, PSK,
  // ETAZ) from kroky_[0][blokOd_] on, right after the rule of ODD; none
  // when blokUrovni_ is 0.
  std::size_t blokOd_ = 0;
  std::size_t blokUrovni_ = 0;
  // How many of the key block's levels, from level 1 on, the row selects
  // again as they are: their rules would change nothing. Leaves the last
  // of them as the level placed.
  std::size_t stejneKlice(const TPrenasecZeStandarduData::PohledRadku& radek, const KrokPlanu* krok);
  std::size_t sloupec_ = 0;  // the column of the next item
  // The header list whose items were last seen to be plain TStringElements,
  // and its change count then.
  std::uint32_t polozkyPro_ = 0;
  std::uint32_t polozkyZmeny_ = 0;
  // The reader (its handle; 0: none) and the carrier of the last walk
  // straight over the carrier, with their change counts then.
  std::uint32_t primaCtecka_ = 0;
  std::uint32_t primaCteckaZmeny_ = 0;
  std::uint32_t primyNosic_ = 0;
  TStringListElement* primyNosicPrvek_ = nullptr;
  std::uint32_t primyNosicZmeny_ = 0;
  // The element of each level in the filling walk of the current row.
  TElement* cile_[7] = {};
  bool cileZnamy_[7] = {};
  const ClassInfo* tridyCilu_[7] = {};  // their classes
  // The note of the stand group being read: its own text and one text per
  // layer, so that every layer is named once whatever the column order.
  std::uint32_t skupina_ = 0;
  // The value of a rule that takes a string, copied from the row's view
  // (its capacity kept from row to row).
  std::string hodnota_;
  std::string textSkupiny_;
  std::vector<std::pair<std::uint32_t, std::string>> textyEtazi_;
  // The unit's code as the last row wrote it, and its number: every row of a
  // file repeats the one code.
  std::string kodLhcBajty_;
  std::int32_t kodLhc_ = 0;
  bool kodLhcZnam_ = false;
  // The compartment number's digits, the key of its name: every row of a
  // compartment asks for the same number's.
  std::int32_t cisloKlice_ = 0;
  std::uint8_t delkaKlice_ = 1;
  char klicCisla_[16] = {'0'};
  // The property of each rule of the table for the class last written.
  std::vector<std::pair<const ClassInfo*, const PropInfo*>> vlastnosti_;
};

}  // namespace lhp::sources
