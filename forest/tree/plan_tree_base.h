#pragma once
// The common classes of the plan tree: every plan element (TLesniPrvek) with
// its categories, special statuses and organisation levels; the composite,
// area and non-stand area elements; the per-stand area table.
//
// Child sets are created on first use, named after their accessor, added as
// children (so freeing the parent frees them) and held plainly while listed,
// through a weak link once not (ChildSetLink).
// A set read back from a stream is found again by that name. The sets that
// collect removed children (Smazany...) tell a writer what to delete from
// the source.
//
// The forestry-office mode decides how LES_URAD stores a code below 200000
// (the codes of municipalities with extended powers are kept + 200000).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "forest/base/forest_set.h"
#include "forest/base/plan_data_sources.h"

namespace lhp {

class TKategorie1;
class TKategorie1MN;
class TZvlSt;
class TZvlStMN;
class TOrg_Uroven;
class TOrg_UrovenMN;
class TLHC;
class TPorost;

// ---- the forestry-office mode ---------------------------------------------------

// The mode text of rsl.ini Katastr6mist9Mist, set by the 1998 data form;
// empty until then and after ClearForestryOfficeMode. While it is empty
// LES_URAD asks the plan data sources of its forest unit; an empty or
// unknown mode acts as "dleDat" (ParseCadastreCodeMode).
const std::string& ForestryOfficeMode();
// Shows a warning once per unknown non-empty text.
void SetForestryOfficeMode(std::string mode);
void ClearForestryOfficeMode();

// Publishes a further name over accessors of a base class (one stored field
// under several column names).
template <class V, class C, class G, class S>
PropBuilder PublishAlias(ClassBuilder<C>& b, std::string name, G getter, S setter) {
  return b.template computed<V>(
      std::move(name), [getter](const C& c) -> V { return (c.*getter)(); },
      [setter](C& c, V v) { (c.*setter)(std::move(v)); });
}

// ---- every plan element -----------------------------------------------------------

// An element's link to one of its child sets. While the set is listed among
// the element's children it is held plainly (a listed set cannot die or
// leave the list unseen); when any child leaves, the element turns its
// plain links into weak ones first (beforeChildLeaves). So the accessors
// that every row of a load calls neither look the set up nor take a handle.
class ChildSetLinkBase {
 public:
  ChildSetLinkBase() = default;
  ChildSetLinkBase(const ChildSetLinkBase&) = delete;
  ChildSetLinkBase& operator=(const ChildSetLinkBase&) = delete;

 private:
  friend class TLesniPrvek;
  TEntity* listed_ = nullptr;                // listed now; then this link is in the element's chain
  ChildSetLinkBase* nextListed_ = nullptr;   // the chain of plain links
  WeakRef<TEntity> weak_;                    // when not listed_
};

template <class S>
class ChildSetLink : public ChildSetLinkBase {
 public:
  S* get() const;
};

class TLesniPrvek : public TObecnyLesniPrvek {
  LHP_CLASS(TLesniPrvek, TObecnyLesniPrvek)
 public:
  // RId -1, created in this run, JeNactenCely.
  TLesniPrvek();

  std::int32_t KontrolaP0110() const { return kontrolaP0110_; }
  void SetKontrolaP0110(std::int32_t v) { kontrolaP0110_ = v; }
  bool JeNactenCely() const { return jeNactenCely_; }
  void SetJeNactenCely(bool v) { jeNactenCely_ = v; }
  // The code-list container (its class comes with the container).
  TOwnerEntity* ciselGremo() const { return ciselGremoOwnEnt(); }

  // ---- child sets: created when missing ----
  TKategorie1MN* Kategorie1MN() const;
  TKategorie1MN* SmazanyKategorie1MN() const;
  TZvlStMN* ZvlStMN() const;
  TZvlStMN* SmazanyZvlStMN() const;
  TOrg_UrovenMN* Org_UrovenMN() const;
  // The same without creating: nil when missing.
  TKategorie1MN* Kategorie1MNKdyzJe() const { return ktg_.get(); }
  TZvlStMN* ZvlStMNKdyzJe() const { return zvl_.get(); }
  TOrg_UrovenMN* Org_UrovenMNKdyzJe() const { return orgu_.get(); }

  // A deleted category or status set holds an element.
  bool MaSmazany() const override;

  TLHC* OwnerLHC() const;
  // The child at index (from 0) of the set; the set is created when missing.
  TKategorie1* Kategorie1PodlePoradi(int index) const;
  TZvlSt* ZvlStPodlePoradi(int index) const;

  // Removal into the deleted sets: an element created in this run frees the
  // child; a loaded one moves it to its deleted set, where it becomes current.
  void OdeberKategorii(TKategorie1* k);
  void OdeberZvlSt(TZvlSt* z);

  // Sums of the layers' stocks and fellings over the subtree (species_stocks.cpp).
  std::int32_t ZasobaCelkem() const;
  std::int32_t HektarovaZasobaCelkem() const;
  std::int32_t SouseCelkem() const;
  std::int32_t TezbyCelkem() const;
  std::int32_t TezbyVychovne() const;

 protected:
  // A child set of class S named name, held in field.
  template <class S, std::size_t N>
  S* childSet(ChildSetLink<S>& field, const char (&name)[N]) const;
  // The lookup behind childSet: the listed set of the weak link, else the
  // child of that name, else a new one.
  template <class S, std::size_t N>
  S* childSetFound(ChildSetLink<S>& field, const char (&name)[N]) const;
  // Moves a loaded child from its set to the deleted set; frees it when this
  // element was created in this run.
  void odeber(TLesniMnozina* from, TLesniMnozina* deleted, TElement* child);
  // The fixed field-state list of a class.
  void vytvorVlastnostiZeSeznamu(std::initializer_list<const char*> names);
  // Renames the element to its set's prefix + " " + key; outside a set to
  // outsidePrefix + " " + key, or not at all when outsidePrefix is null.
  void prejmenujNaKlic(std::string_view key, const char* outsidePrefix);
  // The same for a whole-number key in decimal.
  void prejmenujNaCislo(std::int32_t key, const char* outsidePrefix);

  void beforeChildLeaves() override;

 private:
  template <class S>
  friend class ChildSetLink;
  // The link's set, listed or not (nil once dead).
  static TEntity* heldBy(const ChildSetLinkBase& field) {
    return field.listed_ ? field.listed_ : field.weak_.get();
  }
  // Holds the listed set s plainly (nil: nothing).
  void holdListed(ChildSetLinkBase& field, TEntity* s) const;
  void forgetLink(ChildSetLinkBase& field) const;

  mutable ChildSetLinkBase* listedLinks_ = nullptr;
  std::int32_t kontrolaP0110_ = 0;
  bool jeNactenCely_ = true;
  mutable ChildSetLink<TKategorie1MN> ktg_;
  mutable ChildSetLink<TKategorie1MN> smazKtg_;
  mutable ChildSetLink<TZvlStMN> zvl_;
  mutable ChildSetLink<TZvlStMN> smazZvl_;
  mutable ChildSetLink<TOrg_UrovenMN> orgu_;
};

template <class S>
S* ChildSetLink<S>::get() const {
  return static_cast<S*>(TLesniPrvek::heldBy(*this));
}

template <class S, std::size_t N>
S* TLesniPrvek::childSet(ChildSetLink<S>& field, const char (&name)[N]) const {
  if constexpr (std::is_same_v<decltype(&S::Count), std::int32_t (TEntity::*)() const>) {
    // A set counting its own list holds elements when that list does: read
    // in place (every row asks). Count's mark on the list changes nothing
    // once the list is made, and a made list stays made.
    if (field.listed_) {
      const auto* children = field.listed_->Children();
      if (children && !children->empty()) return static_cast<S*>(field.listed_);
    }
  } else {
    if (field.listed_ && field.listed_->Count() > 0) return static_cast<S*>(field.listed_);
  }
  return childSetFound(field, name);
}

template <class S, std::size_t N>
S* TLesniPrvek::childSetFound(ChildSetLink<S>& field, const char (&name)[N]) const {
  S* held = static_cast<S*>(field.listed_);
  if (!held) {
    held = field.get();
    if (held && IndexOf(held) < 0) held = nullptr;
    if (held) holdListed(field, held);
  }
  if (held && held->Count() > 0) return held;
  // A set read back from a file arrives beside the empty one the constructor
  // made: the one holding elements wins, the empty one goes.
  S* found = nullptr;
  if (const auto* children = Children()) {
    std::string scratch;
    for (TElement* c : *children) {
      auto* s = As<S>(c);
      if (!s || s == held || s->nameView(scratch) != std::string_view(name, N - 1)) continue;
      if (!found || (found->Count() == 0 && s->Count() > 0)) found = s;
    }
  }
  auto* self = const_cast<TLesniPrvek*>(this);
  if (held) {
    if (!found || found->Count() == 0) return held;
    forgetLink(field);
    self->FreeElement(held);
  }
  if (found) {
    holdListed(field, found);
    return found;
  }
  auto* s = new S();
  if constexpr (std::is_base_of_v<TObecnyLesniPrvek, S>) {
    // Its SetName only keeps the name (final there): written in place.
    writeLiteral(s->nameInPlace(), name);
  } else {
    s->SetName(name);
  }
  self->appendOwnerKeepingMadeNow(s);
  holdListed(field, s);
  return s;
}

// Composite elements: the unit, compartments, sub-compartments, stands.
class TLesniSlozenyPrvek : public TLesniPrvek {
  LHP_CLASS(TLesniSlozenyPrvek, TLesniPrvek)
 public:
  // ---- areas (areas.cpp) ----
  // Plocha / Vymera of the stand groups, unstocked land and other land of
  // the subtree (other areas do not count), summed without rounding.
  double PlochaPUPFL() const;
  double VymeraPUPFL() const;
};

// Elements with an area, a cadastral unit and a forestry office.
class TLesniPlosnyPrvek : public TLesniPrvek {
  LHP_CLASS(TLesniPlosnyPrvek, TLesniPrvek)
 public:
  bool PouzivatPlochuJakoVymeru() const { return pouzivatPlochu_; }
  void SetPouzivatPlochuJakoVymeru(bool v) { pouzivatPlochu_ = v; }
  // Vymera when PouzivatPlochuJakoVymeru, else the stored area (ha).
  double Plocha() const { return pouzivatPlochu_ ? vymera_ : plocha_; }
  void SetPlocha(double v) { plocha_ = v; }
  double Plocha0() const { return plocha0_; }
  void SetPlocha0(double v) { plocha0_ = v; }
  double Vymera() const { return vymera_; }
  void SetVymera(double v) { vymera_ = v; }
  std::int32_t KVAL_P() const { return kvalP_; }
  void SetKVAL_P(std::int32_t v) { kvalP_ = v; }
  std::int32_t POT_VLAST() const { return potVlast_; }
  void SetPOT_VLAST(std::int32_t v) { potVlast_ = v; }
  const std::string& SKUPPARC() const { return skupParc_; }
  void SetSKUPPARC(std::string v) { skupParc_ = std::move(v); }

  // The stored forestry office: an ORP code is kept + 200000.
  std::int32_t LLES_URAD() const { return lesUrad_; }
  void SetLLES_URAD(std::int32_t v) { lesUrad_ = v; }
  std::int32_t LES_URAD() const;
  // By the forestry-office mode for a value below 200000 (see the .cpp).
  void SetLES_URAD(std::int32_t v);
  std::int32_t ORP() const { return LES_URAD(); }
  void SetORP(std::int32_t v) { lesUrad_ = v < kOrpOffset ? v + kOrpOffset : v; }
  std::int32_t KU_KOD() const { return kuKod_; }
  void SetKU_KOD(std::int32_t v) { kuKod_ = v; }
  // Sums of PLOCHA / VYMERA of the GIS plot rows matched to the element in this run (ha).
  double PlochaDleP0110() const { return plochaDleP0110_; }
  void SetPlochaDleP0110(double v) { plochaDleP0110_ = v; }
  double VymeraDleP0110() const { return vymeraDleP0110_; }
  void SetVymeraDleP0110(double v) { vymeraDleP0110_ = v; }

  // ---- areas (areas.cpp) ----
  // The area before the last change.
  double StaraPlocha() const { return staraPlocha_; }
  void SetStaraPlocha(double v) { staraPlocha_ = v; }
  // StaraPlocha := Plocha; the stored area := Plocha0 when KVAL_P is above
  // 1, else Vymera, to hundredths.
  void NovaPlochaZKvality();
  // KVAL_P and the new area of that quality (BZL_, JP_, OST_KVAL_Vypocet).
  void SetKVAL_Vypocet(std::int32_t k);

 private:
  bool pouzivatPlochu_ = false;
  double plochaDleP0110_ = 0;
  double vymeraDleP0110_ = 0;
  double plocha_ = 0;
  double plocha0_ = 0;
  double staraPlocha_ = 0;
  double vymera_ = 0;
  std::int32_t kvalP_ = 0;
  std::int32_t potVlast_ = 0;
  std::string skupParc_;
  std::int32_t lesUrad_ = 0;
  std::int32_t kuKod_ = 0;
  std::string zona_;
};

// Area elements that are not stand groups: unstocked land, other land, other areas.
class TLesniPlosnyNeporostniPrvek : public TLesniPlosnyPrvek {
  LHP_CLASS(TLesniPlosnyNeporostniPrvek, TLesniPlosnyPrvek)
 public:
  const std::string& VYUZITI() const { return vyuziti_; }
  void SetVYUZITI(std::string v) { vyuziti_ = std::move(v); }
  std::int32_t MAJ_KOD() const { return majKod_; }
  void SetMAJ_KOD(std::int32_t v) { majKod_ = v; }
  std::int32_t MAJ_DRUH() const { return majDruh_; }
  void SetMAJ_DRUH(std::int32_t v) { majDruh_ = v; }
  const std::string& INV_CIS() const { return invCis_; }
  void SetINV_CIS(std::string v) { invCis_ = std::move(v); }
  TPorost* OwnerPorost() const;

 protected:
  // Owning stand's designation + label + key in decimal.
  std::string oznaceniSKlicem(const char* label, std::int32_t key) const;

 private:
  std::string vyuziti_;
  std::int32_t majKod_ = 0;
  std::int32_t majDruh_ = 0;
  std::string invCis_;
};

// ---- categories, special statuses, organisation levels ---------------------------

class TKategorie1 : public TLesniPrvek {
  LHP_CLASS(TKategorie1, TLesniPrvek)
 public:
  // Defined apart (not defaulted here): made through its class as new T(),
  // a defaulted constructor would have the whole object zeroed first.
  TKategorie1();
  const std::string& KATEGORIE() const { return kategorie_; }
  void SetKATEGORIE(std::string v) { kategorie_ = std::move(v); }
  // The owning stand's KAT_SPEC; 0 without a stand.
  std::int32_t KAT_SPEC() const;
  std::string CeleOznaceni() const;
  TPorost* OwnerPorost() const;
  void VytvorVlastnosti() override;

 private:
  std::string kategorie_;
};

class TZvlSt : public TLesniPrvek {
  LHP_CLASS(TZvlSt, TLesniPrvek)
 public:
  // Defined apart (not defaulted here): made through its class as new T(),
  // a defaulted constructor would have the whole object zeroed first.
  TZvlSt();
  const std::string& ZVL_STATUT() const { return zvlStatut_; }
  // The key: renames the element.
  void SetZVL_STATUT(std::string v);
  bool Z_Porostu() const { return zPorostu_; }
  void SetZ_Porostu(bool v) { zPorostu_ = v; }
  std::string CeleOznaceni() const;
  TPorost* OwnerPorost() const;
  void VytvorVlastnosti() override;

 private:
  std::string zvlStatut_;
  bool zPorostu_ = false;
};

class TOrg_Uroven : public TLesniPrvek {
  LHP_CLASS(TOrg_Uroven, TLesniPrvek)
 public:
  // Defined apart (not defaulted here): made through its class as new T(),
  // a defaulted constructor would have the whole object zeroed first.
  TOrg_Uroven();
  std::int32_t ORG_UROVEN() const { return orgUroven_; }
  void SetORG_UROVEN(std::int32_t v) { orgUroven_ = v; }
  std::string CeleOznaceni() const;
  TPorost* OwnerPorost() const;

 private:
  std::int32_t orgUroven_ = 0;
};

class TKategorie1MN : public TLesniMnozina {
  LHP_CLASS(TKategorie1MN, TLesniMnozina)
 public:
  TKategorie1MN() { InitForestSet<TKategorie1>(*this, "KTG"); }
  TKategorie1* Kategorie1() const;
  // The KATEGORIE values joined with "/".
  std::string KategorieVcetnePrekryvu() const;
  // Replaces the categories by the "/"-separated pieces of the text.
  void SetNovaKategorieVcetnePrekryvu(std::string text);
  // 0 for an empty set, else KategorieNaCislo of the first category (afforestation.cpp).
  std::int32_t KATEGORIEint() const;
};

class TZvlStMN : public TLesniMnozina {
  LHP_CLASS(TZvlStMN, TLesniMnozina)
 public:
  TZvlStMN() { InitForestSet<TZvlSt>(*this, "ZVLST"); }
  TZvlSt* ZvlSt() const;
  std::string ZvlStVcetnePrekryvu() const;
  void SetNovaZvlStVcetnePrekryvu(std::string text);
  // The pieces first, then the statuses held before in their order; nothing is freed.
  void SetZvlStVcetnePrekryvuBezMazani(std::string text);
  // Takes every status out: loaded ones of the owning element go to its
  // deleted set, the others are freed.
  void OdeberVsechny();
};

class TOrg_UrovenMN : public TLesniMnozina {
  LHP_CLASS(TOrg_UrovenMN, TLesniMnozina)
 public:
  TOrg_UrovenMN() { InitForestSet<TOrg_Uroven>(*this, "ORGU"); }
  TOrg_Uroven* Org_Uroven() const;
  // Always creates a level of the key, even when one exists.
  void SetNovyPrvek(std::string key) override;
};

// ---- the per-stand area table ------------------------------------------------------

class TRadekPole : public TElement {
  LHP_CLASS(TRadekPole, TElement)
 public:
  static constexpr int kMaxKlasifikator = 30;
  const std::string& Klasifikator() const { return klasifikator_; }
  // Longer texts are cut to 30 characters after a warning.
  void SetKlasifikator(std::string v);
  double ProPlocha() const { return proPlocha_; }
  void SetProPlocha(double v) { proPlocha_ = v; }
  std::int32_t Soucet() const { return soucet_; }
  void SetSoucet(std::int32_t v) { soucet_ = v; }

 private:
  std::string klasifikator_;
  double proPlocha_ = 0;
  std::int32_t soucet_ = 0;
};

class TFPole : public TOwnerEntity {
  LHP_CLASS(TFPole, TOwnerEntity)
 public:
  static constexpr int kRows = 40;
  TFPole();
  // Row 1..40; nil outside.
  TRadekPole* Radek(int row) const;
};

}  // namespace lhp
