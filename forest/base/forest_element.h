#pragma once
// The base forest element: every object of the forest model (plan tree,
// element sets, code-list rows, records, the whole forest unit) is one.
//
// On top of TOwnerEntity it keeps
//  - the field-state list (a TVlastnostiMN child: a colour mark and a marker
//    per tracked property, field_states.h), absent until VytvorVlastnosti;
//  - the data-source kind, inherited from the owners while it is unknown;
//  - edit bookkeeping: BylEditovan, Puvodni_oznaceni ("+-=+-=" marks an
//    element created in this run), RId and Vazba of the source row, a history;
//  - searches up the owner graph for the code-list object, the code-list
//    container, the forest unit record TLHC and the exchange-standard item list.
//
// Element files (load, save with numbered backups) are in element_files.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/element.h"

namespace lhp {

class TVlastnostiMN;
class TLesniMnozina;
class TLesniStringListElement;
class PlanDataSources;
class tciselnik;

// The data-source kind byte. Detection never produces 6.
enum DataSourceKind : std::uint8_t {
  kSourceOldRecords = 0,        // old plan records of 160 columns
  kSourceParadox1997 = 1,       // plan-header table without LHC_PN_PRO
  kSourceParadox1998 = 2,       // plan-header table with LHC_PN_PRO
  kSourceStandardOlder = 3,     // exchange standard, JP.FST without POR
  kSourceStandard = 4,          // exchange standard
  kSourceOraclePlan = 5,        // Oracle plan database by engine alias
  kSourceUnknown = 7,           // the kind of every new element
  kSourceStandard2000 = 8,      // exchange standard, KATALOG.FST "2000"
  kSourceEnterpriseOracle = 9,  // enterprise Oracle database
};

// Replaces the text by a literal. One that fits the string's own room is
// made anew in place: the library's assign and append are calls, and every
// set and element of a load writes such texts (names, prefixes, histories).
template <std::size_t N>
inline void writeLiteral(std::string& s, const char (&text)[N]) {
  if constexpr (N - 1 <= 15) {
    // No allocation: the new string cannot throw after the old one is gone.
    std::destroy_at(&s);
    std::construct_at(&s, text, N - 1);
  } else {
    s.assign(text, N - 1);
  }
}

// Puvodni_oznaceni of an element created in this run and not yet stored.
inline constexpr const char* kNewlyCreatedMark = "+-=+-=";

// The code-list object an element reaches, as an entity, and its class: the
// published property "Ciselnik". Both are defined beside the code list.
class TObecnyLesniPrvek;
TOwnerEntity* CiselnikEntity(const TObecnyLesniPrvek& e);
const ClassInfo& CiselnikClass();

class TObecnyLesniPrvek : public TOwnerEntity {
  LHP_CLASS(TObecnyLesniPrvek, TOwnerEntity)
 public:
  TObecnyLesniPrvek() = default;
  ~TObecnyLesniPrvek() override;

  // The stored name, else the class name. Final: the name is read in place
  // (nameView) by the searches of sets over their elements.
  std::string Name() const final { return TOwnerEntity::Name(); }
  std::string_view nameView(std::string&) const final { return keptName(); }
  // Final: the name is only kept, so a set names the elements it makes in
  // place (nameInPlace).
  void SetName(const std::string& name) final { TOwnerEntity::SetName(name); }
  // The stored name to write in place; what SetName keeps.
  std::string& nameInPlace() { return keptNameText(); }

  // ---- stored fields ----
  const std::string& Puvodni_oznaceni() const { return puvodniOznaceni_; }
  void SetPuvodni_oznaceni(std::string v) { puvodniOznaceni_ = std::move(v); }
  std::int32_t RId() const { return rid_; }
  void SetRId(std::int32_t v) { rid_ = v; }
  std::int32_t Vazba() const { return vazba_; }
  void SetVazba(std::int32_t v) { vazba_ = v; }
  bool BylEditovan() const { return bylEditovan_; }
  void SetBylEditovan(bool v) { bylEditovan_ = v; }
  // The shown flag counted by the set's PocetZobrazovanych.
  bool Zobrazeny() const { return shown_; }
  void SetZobrazeny(bool v) { shown_ = v; }
  // A free text; sets start it as "h", the lock error report shows it.
  const std::string& Historie() const { return history_; }
  void SetHistorie(std::string v) { history_ = std::move(v); }
  // A literal is written in place (every set starts its history so).
  template <std::size_t N>
  void SetHistorie(const char (&v)[N]) {
    writeLiteral(history_, v);
  }

  bool BylNoveVytvoren() const { return puvodniOznaceni_ == kNewlyCreatedMark; }
  // BylEditovan or BylNoveVytvoren here or in any forest-element child, depth first.
  bool BylEditovanNeboNoveVytvorenRekurz() const;

  // ---- virtual operations, in slot order ----
  // Whether removed children await deletion in the source (plan tree sets override).
  virtual bool MaSmazany() const { return false; }
  // False for an element created in this run; else MaSmazany here or below.
  virtual bool MaSmazanyRekurz() const;
  // The code-list object: the last child of the class tciselnik, else the
  // first non-nil answer of the forest-element owners. Defined beside the
  // code list (code_list.cpp), which the base element does not know.
  virtual tciselnik* Ciselnik() const;
  // The code-list container: the last child named exactly "CiselGremo", else
  // the first non-nil answer of the forest-element owners.
  virtual TOwnerEntity* ciselGremoOwnEnt() const;
  // The forest unit record: the last child named exactly "TLHC", else the
  // first non-nil answer of the forest-element owners.
  virtual TOwnerEntity* LHCOwnEnt() const;
  // The exchange-standard item list: the first child named
  // "SeznamExportStandard" (case ignored), else the first non-nil answer of
  // the forest-element owners.
  virtual TLesniStringListElement* SeznamExportStandard() const;
  // The data-source kind: the own one unless unknown, else the owners'
  // (first their own stored kinds, then theirs recursively). A kind found is
  // kept; 7 is never kept, so a later answer of an owner still counts.
  virtual std::uint8_t DruhZdroje();
  // Creates the field-state list with one entry per published property after
  // LastIndex. An element that has a list keeps it.
  virtual void VytvorVlastnosti();
  // A new element of the same class with the stored published properties
  // and the colour marks copied, RId = Vazba = -1, marked as new, no
  // children. The caller owns it.
  virtual TObecnyLesniPrvek* NovaKopie() const;

  // ---- other operations ----
  // The element's own stored kind (the forest unit's detection sets it).
  std::uint8_t OwnDruhZdroje() const { return kind_; }
  void SetOwnDruhZdroje(std::uint8_t kind) {
    kind_ = kind;
    ZmenenDruhZdroje();
  }
  // Ends what every DruhZdrojeVeStalemStromu has learnt: a kind was set.
  static void ZmenenDruhZdroje();

  // LHC_KOD of LHCOwnEnt read by name; -1 without one.
  std::int32_t LHC_KODOwnEnt() const;
  // The nearest owner of the class: the direct owners first, then the
  // forest-element owners searched the same way, in owner order.
  TElement* OwnerTridy(const ClassInfo& cls) const;
  // The set holding the element.
  TLesniMnozina* MojeMnozina() const;
  // The field-state list; nil without one. A list read back from a file
  // (a TVlastnostiMN child) is taken as the element's own.
  TVlastnostiMN* Vlastnosti() const;
  void ZajistiVlastnosti();
  // Frees every child of the class, last first.
  void UvolniPrvkyTridy(const ClassInfo& cls);
  // The sum of a numeric property over the subtree, rounded (halves to even).
  std::int32_t SumaPodleProperty(const std::string& property);
  // The services of the plan data source this element came from: the first
  // forest-element owner (or the element itself) that offers them; nil in a
  // tree that is not below a forest unit.
  PlanDataSources* PlanSources();
  // The services this element offers itself (the forest unit does); nil here.
  virtual PlanDataSources* OwnPlanSources() { return nullptr; }

 protected:
  // Adds the field-state list as a child through the plain entity add (sets
  // refuse elements of other classes).
  void adoptFieldStates(TVlastnostiMN* list);
  // The last child of the class, else the first non-nil answer of ask over
  // the forest-element owners; nil past the owner-depth limit.
  TElement* childOrOwnerAnswer(const ClassInfo& cls, TElement* (*ask)(const TObecnyLesniPrvek&)) const;

 private:
  TElement* ownerTridy(const ClassInfo& cls, int depth) const;
  std::uint8_t druhZdroje(int depth);
  PlanDataSources* planSources(int depth);

  mutable WeakRef<TVlastnostiMN> vlastnosti_;
  std::uint8_t kind_ = kSourceUnknown;
  // The DruhZdrojeVeStalemStromu round in which no owner had a kind; 0: none.
  std::uint64_t bezDruhuVKole_ = 0;
  bool shown_ = true;
  bool bylEditovan_ = false;
  std::string puvodniOznaceni_;
  std::int32_t rid_ = 0;
  std::int32_t vazba_ = 0;
  std::string history_;
};

// While one lives on a thread, an element whose owners had no source kind
// keeps that answer until a kind is set on any element, instead of climbing
// its owners on every read. For a walk that reads the kind of many rows and
// adds, moves or frees no element meanwhile.
class DruhZdrojeVeStalemStromu {
 public:
  DruhZdrojeVeStalemStromu();
  ~DruhZdrojeVeStalemStromu();
  DruhZdrojeVeStalemStromu(const DruhZdrojeVeStalemStromu&) = delete;
  DruhZdrojeVeStalemStromu& operator=(const DruhZdrojeVeStalemStromu&) = delete;
};

}  // namespace lhp
