#pragma once
// Record classes beside the plan tree: the rows of the management records
// with the monthly bark-beetle balance computed from them, the rows of
// administrative decisions, and the link of a stand group to the directories
// of its map block.
//
// The plan's management records live in one set under the unit record TLHC;
// each layer reads its own rows from it (plan_tree_records.cpp). No source
// loads records or the activity code list: the sets are filled through their
// properties.

#include <cstdint>
#include <memory>
#include <string>

#include "forest/base/forest_set.h"
#include "framework/core/reflected_values.h"

namespace lhp::engine {
class Table;
}  // namespace lhp::engine

namespace lhp {

class TMesicKurovceMN;

// The order a records set is kept in: by stand group or by date.
enum TtrideniEvidence : std::uint8_t { EvDlePSK = 0, EvDleDatumu = 1 };

}  // namespace lhp

LHP_ENUM(lhp::TtrideniEvidence, "EvDlePSK", "EvDleDatumu")

namespace lhp {

// ---- management records ------------------------------------------------------------

// One executed or recorded activity on a stand group or layer.
class TRadekLHEvidence : public TObecnyLesniPrvek {
  LHP_CLASS(TRadekLHEvidence, TObecnyLesniPrvek)
 public:
  std::int32_t ODD = 0;
  std::string DIL, POR, PSK;
  // The stored layer, else the part of PSK before its first "/" (all of PSK without one).
  std::string ETAZ() const;
  void SetETAZ(std::string v) { etaz_ = std::move(v); }
  std::int32_t MAJ_KOD = 0, MAJ_DRUH = 0;
  std::int32_t CisloDokladu = 0;
  std::string DruhUkonu;
  std::int32_t DruhPohybu = 0;
  std::int32_t Vykon = 0, PodVykon = 0;
  // Date of the activity; Mesic 1..12 (0: the year as a whole).
  std::int32_t Rok = 0, Mesic = 0, Den = 0;
  std::string Drevina;
  std::string JeMZD;
  double Plocha = 0;
  double Mnozstvi = 0;
  std::string Poznamka;
  std::int32_t PrirustekHoliny = 0;

  // ODD padded on the left with blanks to 4, then DIL, POR, PSK and ETAZ.
  std::string OddDilPorPskEt() const;
  // The same with "-" as the fill: the key a layer finds its rows by.
  std::string OddDilPorPskEtMinus() const;
  // Sort keys: Vykon/PodVykon/Rok/Mesic/Den zero-padded to 4/3/5/3/3, and
  // Rok/Mesic/Vykon to 5/3/4. A longer value is never cut.
  std::string VykPodvykDat() const;
  std::string RokMesicVykon() const;
  // Vykon × 1000 + PodVykon.
  std::int32_t Kod() const;
  // The activity's text and hatching from the records set's activity list;
  // "" outside a records set, "*" + Kod when the list is missing or has no
  // such code. Never raises and never asks the user.
  std::string NazevCinnosti() const;
  std::string Srafa() const;

 private:
  std::string cinnost(const char* column) const;

  std::string etaz_;
};

class TRadekLHEvidenceMN : public TLesniMnozina {
  LHP_CLASS(TRadekLHEvidenceMN, TLesniMnozina)
 public:
  TRadekLHEvidenceMN();
  ~TRadekLHEvidenceMN() override;

  TtrideniEvidence Druhtrideni = EvDlePSK;

  // The activity code list (columns "Kod", "POPIS", "SRAFA"); not owned,
  // nil until a caller hands one over.
  engine::Table* CiselVykonPodVykon() const { return ciselVykonPodVykon_; }
  void SetCiselVykonPodVykon(engine::Table* t) { ciselVykonPodVykon_ = t; }

  // The bark-beetle balance of the year: created on first use (year 0, all
  // zero), recomputed when the year differs from the one it holds. Owned by
  // this set; not one of its children.
  TMesicKurovceMN* BilanceKurovce(std::int32_t rok);
  // Recomputes the 13 elements from the rows of this set. A row of the year
  // whose month lies outside 0..12 has no element: it is left out and
  // reported (each such row once per run).
  void PrepocitejKurovce(std::int32_t rok);

 private:
  engine::Table* ciselVykonPodVykon_ = nullptr;
  std::unique_ptr<TMesicKurovceMN> kurovce_;
};

// One month of the bark-beetle balance (m³).
class TMesicKurovce : public TObecnyLesniPrvek {
  LHP_CLASS(TMesicKurovce, TObecnyLesniPrvek)
 public:
  std::int32_t Ubytek = 0;
  std::int32_t Prirustek = 0;
  std::int32_t KonecnyStav = 0;
};

// Element 0 holds the state brought forward from earlier years, elements 1
// to 12 the months; element 12's KonecnyStav is the state at the year's end.
class TMesicKurovceMN : public TLesniMnozina {
  LHP_CLASS(TMesicKurovceMN, TLesniMnozina)
 public:
  static constexpr int kPocetMesicu = 13;
  // Exactly 13 elements, keyed "0" to "12".
  TMesicKurovceMN();
  TMesicKurovce* Mesic(int index) const;
  // The year last computed; 0 at creation.
  std::int32_t Rok() const { return rok_; }
  void SetRok(std::int32_t rok) { rok_ = rok; }

 private:
  std::int32_t rok_ = 0;
};

// ---- decisions ----------------------------------------------------------------------

class TRadekRozhodnuti : public TObecnyLesniPrvek {
  LHP_CLASS(TRadekRozhodnuti, TObecnyLesniPrvek)
 public:
  std::int32_t ODD = 0;
  std::string DIL, POR, PSK;
  std::int32_t MAJ_KOD = 0, MAJ_DRUH = 0;
  std::string CisJedn;
  // "S" while the stored kind is empty.
  std::string DruhRozh() const { return druhRozh_.empty() ? "S" : druhRozh_; }
  void SetDruhRozh(std::string v) { druhRozh_ = std::move(v); }
  std::int32_t TypRozh = 0;
  // The decision type's Popis from the container's list: "nil" without a
  // container, "*" when no type matches, "*0" for an empty list.
  std::string TypRozh_nazev() const;
  std::string Vec, Zadatel;
  std::string Datum_Podani, Datum_vydani, Datum_Doruceni, Datum_Odvolani, Datum_Vyrizeni_Odvolani,
      Datum_Pravni_moc, Platnost_OD, Platnost_DO;
  std::string Poznamka;
  // ODD padded on the left with blanks (or "-") to 4, then DIL, POR, PSK.
  std::string OddDilPorPsk() const;
  std::string OddDilPorPskMinus() const;
  // DruhRozh as read, then TypRozh, every blank removed ("S3").
  std::string JedinecnyTyp() const;

 private:
  std::string druhRozh_;
};

class TRadekRozhodnutiMN : public TLesniMnozina {
  LHP_CLASS(TRadekRozhodnutiMN, TLesniMnozina)
 public:
  TRadekRozhodnutiMN() { InitForestSet<TRadekRozhodnuti>(*this, "R_ROZHOD"); }
};

// ---- map blocks ---------------------------------------------------------------------

// A stand group and the directories of its map block.
class TOddDilPorSkABlokMapy : public TObecnyLesniPrvek {
  LHP_CLASS(TOddDilPorSkABlokMapy, TObecnyLesniPrvek)
 public:
  std::int32_t SOdd = 0;
  std::string SDil, SPor, SPsk;
  std::string SDirHarvu;  // the block's GIS export
  std::string SDirGremu;  // the block's framework files
};

class TOddDilPorSkABlokMapyMN : public TLesniMnozina {
  LHP_CLASS(TOddDilPorSkABlokMapyMN, TLesniMnozina)
 public:
  TOddDilPorSkABlokMapyMN() { InitForestSet<TOddDilPorSkABlokMapy>(*this, "OddSkBlMap"); }
};

// Registers the records, decisions and map blocks with their sets, in that
// order (the balance classes are not registered).
void RegisterRecordClasses();

}  // namespace lhp
