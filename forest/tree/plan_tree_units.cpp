// The unit record, compartments, sub-compartments and stands: child sets, chains, keys and designations.

#include "forest/tree/plan_tree.h"

#include <exception>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "forest/tree/areas.h"
#include "forest/tree/code_list_names.h"
#include "forest/tree/exchange_forms.h"
#include "framework/core/class_registry.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

// ---- TLHC ------------------------------------------------------------------------------

LHP_DEFINE_CLASS(TLHC, [](ClassBuilder<TLHC>& b) {
  using C = TLHC;
  b.field("LHC_KOD", &C::lhcKod_);
  b.field("LHC_KOD_ID", &C::lhcKodId_);
  b.field("LHC_NAZ", &C::lhcNaz_);
  b.field("LHP_OD", &C::lhpOd_);
  b.field("LHP_DO", &C::lhpDo_);
  // The LHO names share fields with the LHP names: LHO_OD and LHP_OD both lead to lhpOd_, and the
  // same holds for the DO, Z, TAX, LIC and NEZDAR pairs. A write under either name changes the one
  // value, so when both names are written the later write wins.
  b.field("LHO_OD", &C::lhpOd_);
  b.field("LHO_DO", &C::lhpDo_);
  b.field("PUVOD_DAT", &C::puvodDat_);
  b.field("ETAT_TO", &C::etatTo_);
  b.field("ETAT_TV", &C::etatTv_);
  b.field("ETAT", &C::etat_);
  b.field("ETAT_TVYB", &C::etatTvyb_);
  b.field("LHP_Z_OD", &C::lhpZOd_);
  b.field("LHP_Z_DO", &C::lhpZDo_);
  b.field("LHP_Z_TAX", &C::lhpZTax_);
  b.field("LHP_TAX", &C::lhpTax_);
  b.field("LHP_LIC", &C::lhpLic_);
  b.field("LHP_Z_LIC", &C::lhpZLic_);
  b.field("LHO_Z_OD", &C::lhpZOd_);
  b.field("LHO_Z_DO", &C::lhpZDo_);
  b.field("LHO_Z_TAX", &C::lhpZTax_);
  b.field("LHO_TAX", &C::lhpTax_);
  b.field("LHO_LIC", &C::lhpLic_);
  b.field("LHO_Z_LIC", &C::lhpZLic_);
  b.field("MVYCH_DO40", &C::mvychDo40_);
  b.field("VYCH_DO40", &C::vychDo40_);
  b.field("TEZ_PROC", &C::tezProc_);
  b.field("NOR_PAS", &C::norPas_);
  b.field("LHC_PN_PRO", &C::lhcPnPro_);
  b.field("LHC_IND", &C::lhcInd_);
  b.field("LHC_IND_TV", &C::lhcIndTv_);
  b.field("LHC_IND_TO", &C::lhcIndTo_);
  b.field("LHC_MAX", &C::lhcMax_);
  b.field("LHP_NEZDAR", &C::lhpNezdar_);
  b.field("LHO_NEZDAR", &C::lhpNezdar_);
  b.field("VVerzeProPark", &C::vVerzeProPark_);
  b.field("VypMzdDleMirtek", &C::vypMzdDleMirtek_);
  b.field("VerzeProSLPMalvin", &C::verzeProSLPMalvin_);
  b.field("VerzeProPalvo", &C::verzeProPalvo_);
  b.prop("URZA_KOD", &C::URZA_KOD, &C::SetURZA_KOD);
  b.prop("LHO", &C::LHO, &C::SetLHO);
  b.field("KU_DATUM", &C::kuDatum_);
  b.readOnly("OddeleniMN", &C::OddeleniMN).neverStored();
  PublishExchangeForms(b);
})

TLHC::TLHC() = default;

// The flag is set on each call and not once at creation, so a set obtained here has it whatever
// was done to it before. Code that reaches for odd_ directly would miss this step.
TOddeleniMN* TLHC::OddeleniMN() const {
  TOddeleniMN* s = childSet(odd_, "OddeleniMN");
  s->SetNechavatJenJedenPrvek(true);
  return s;
}

TOddeleni* TLHC::Oddeleni() const { return OddeleniMN()->Oddeleni(); }

// The value is reduced to two states. Blanks and letter case do not matter, so " a " gives "A";
// whatever else comes in, including an empty text or a longer word such as "ANO", gives "N".
void TLHC::SetLHO(std::string v) { lho_ = UpperCaseCz(RemoveSpaces(v)) == "A" ? "A" : "N"; }

// Start of the Vzdy chain. Each method below asks its parent level with its own Vzdy method and
// then takes AktualniPrvekVzdy of the child set, so one call at the bottom runs through all the
// levels above it. A null at one level ends the walk and comes back as null.
TOddeleni* TLHC::AktualniOddeleniVzdy() { return As<TOddeleni>(OddeleniMN()->AktualniPrvekVzdy()); }

TDilec* TLHC::AktualniDilecVzdy() {
  TOddeleni* o = AktualniOddeleniVzdy();
  // The set itself is tested here, while the deeper levels go straight on, because
  // TOddeleni::DilecMN turns an exception into a null set.
  TDilecMN* s = o ? o->DilecMN() : nullptr;
  return s ? As<TDilec>(s->AktualniPrvekVzdy()) : nullptr;
}

TPorost* TLHC::AktualniPorostVzdy() {
  TDilec* d = AktualniDilecVzdy();
  return d ? As<TPorost>(d->PorostMN()->AktualniPrvekVzdy()) : nullptr;
}

TZvlSt* TLHC::AktualniZvlStVzdy() {
  TPorost* p = AktualniPorostVzdy();
  return p ? As<TZvlSt>(p->ZvlStMN()->AktualniPrvekVzdy()) : nullptr;
}

TPorostniSkupina* TLHC::AktualniPorostniSkupinaVzdy() {
  TPorost* p = AktualniPorostVzdy();
  return p ? As<TPorostniSkupina>(p->PorostniSkupinaMN()->AktualniPrvekVzdy()) : nullptr;
}

TBezlesi* TLHC::AktualniBezlesiVzdy() {
  TPorost* p = AktualniPorostVzdy();
  return p ? As<TBezlesi>(p->BezlesiMN()->AktualniPrvekVzdy()) : nullptr;
}

TJinyPozemek* TLHC::AktualniJinyPozemekVzdy() {
  TPorost* p = AktualniPorostVzdy();
  return p ? As<TJinyPozemek>(p->JinyPozemekMN()->AktualniPrvekVzdy()) : nullptr;
}

TOstatni* TLHC::AktualniOstatniVzdy() {
  TPorost* p = AktualniPorostVzdy();
  return p ? As<TOstatni>(p->OstatniMN()->AktualniPrvekVzdy()) : nullptr;
}

TEtaz* TLHC::AktualniEtazVzdy() {
  TPorostniSkupina* s = AktualniPorostniSkupinaVzdy();
  return s ? As<TEtaz>(s->EtazMN()->AktualniPrvekVzdy()) : nullptr;
}

TDrevina* TLHC::AktualniDrevinaVzdy() {
  TEtaz* e = AktualniEtazVzdy();
  return e ? As<TDrevina>(e->DrevinaMN()->AktualniPrvekVzdy()) : nullptr;
}

// Only the last step differs from AktualniDrevinaVzdy: the way down to the layer is the ordinary
// Vzdy chain, and the N form of the call is used on the species set alone. AktualniZalesneniVzdyN
// is built the same way.
TDrevina* TLHC::AktualniDrevinaVzdyN() {
  TEtaz* e = AktualniEtazVzdy();
  return e ? As<TDrevina>(e->DrevinaMN()->AktualniPrvekVzdyN()) : nullptr;
}

TZalesneni* TLHC::AktualniZalesneniVzdy() {
  TEtaz* e = AktualniEtazVzdy();
  return e ? As<TZalesneni>(e->ZalesneniMN()->AktualniPrvekVzdy()) : nullptr;
}

TZalesneni* TLHC::AktualniZalesneniVzdyN() {
  TEtaz* e = AktualniEtazVzdy();
  return e ? As<TZalesneni>(e->ZalesneniMN()->AktualniPrvekVzdyN()) : nullptr;
}

// The deepest walk of the chain: damage hangs under a species row, so compartment,
// sub-compartment, stand, group, layer and species are passed first, each by its own method.
TPoskozeni* TLHC::AktualniPoskozeniVzdy() {
  TDrevina* d = AktualniDrevinaVzdy();
  return d ? As<TPoskozeni>(d->PoskozeniMN()->AktualniPrvekVzdy()) : nullptr;
}

// Start of the KdyzJe chain, the counterpart of the Vzdy chain. Each method here calls only KdyzJe
// methods on its way down; a Vzdy call put in at one level would change how all the levels below
// it are reached.
TOddeleni* TLHC::AktualniOddeleniKdyzJe() { return As<TOddeleni>(OddeleniMN()->AktualniPrvekKdyzJe()); }

TDilec* TLHC::AktualniDilecKdyzJe() {
  TOddeleni* o = AktualniOddeleniKdyzJe();
  TDilecMN* s = o ? o->DilecMN() : nullptr;
  return s ? As<TDilec>(s->AktualniPrvekKdyzJe()) : nullptr;
}

TPorost* TLHC::AktualniPorostKdyzJe() {
  TDilec* d = AktualniDilecKdyzJe();
  return d ? As<TPorost>(d->PorostMN()->AktualniPrvekKdyzJe()) : nullptr;
}

TPorostniSkupina* TLHC::AktualniPorostniSkupinaKdyzJe() {
  TPorost* p = AktualniPorostKdyzJe();
  return p ? As<TPorostniSkupina>(p->PorostniSkupinaMN()->AktualniPrvekKdyzJe()) : nullptr;
}

TEtaz* TLHC::AktualniEtazKdyzJe() {
  TPorostniSkupina* s = AktualniPorostniSkupinaKdyzJe();
  return s ? As<TEtaz>(s->EtazMN()->AktualniPrvekKdyzJe()) : nullptr;
}

TDrevina* TLHC::AktualniDrevinaKdyzJe() {
  TEtaz* e = AktualniEtazKdyzJe();
  return e ? As<TDrevina>(e->DrevinaMN()->AktualniPrvekKdyzJe()) : nullptr;
}

TZalesneni* TLHC::AktualniZalesneniKdyzJe() {
  TEtaz* e = AktualniEtazKdyzJe();
  return e ? As<TZalesneni>(e->ZalesneniMN()->AktualniPrvekKdyzJe()) : nullptr;
}

TPoskozeni* TLHC::AktualniPoskozeniKdyzJe() {
  TDrevina* d = AktualniDrevinaKdyzJe();
  return d ? As<TPoskozeni>(d->PoskozeniMN()->AktualniPrvekKdyzJe()) : nullptr;
}

// ---- TOddeleni -------------------------------------------------------------------------

LHP_DEFINE_CLASS(TOddeleni, [](ClassBuilder<TOddeleni>& b) {
  using C = TOddeleni;
  // One field with RId.
  PublishAlias<std::int32_t>(b, "ODD_ID", &TObecnyLesniPrvek::RId, &TObecnyLesniPrvek::SetRId);
  b.field("Ulozeno", &C::ulozeno_);
  // ODD is published through its setter and not as a field, so a write by property name also
  // renames the compartment.
  b.prop("ODD", &C::ODD, &C::SetODD);
  b.readOnly("Dilec", &C::Dilec).neverStored();
  b.readOnly("OwnerLHC_KOD", &C::OwnerLHC_KOD).neverStored();
  b.readOnly("OwnerLHC_NAZ", &C::OwnerLHC_NAZ).neverStored();
  b.readOnly("DilecMN", &C::DilecMN).neverStored();
  b.readOnly("SmazanyDilecMN", &C::SmazanyDilecMN).neverStored();
})

TOddeleni::TOddeleni() { SetPuvodni_oznaceni("-1"); }

// The number is kept twice, in odd_ and in the element's name. TDilec::CeleOznaceniKratce reads
// the number and TDilec::CeleOznaceni reads the name, so writing odd_ without the rename would let
// the two designations drift apart.
void TOddeleni::SetODD(std::int32_t v) {
  odd_ = v;
  prejmenujNaCislo(v, nullptr);
}

// A standard exception raised while getting the set is shown to the user and becomes a null
// result. Callers must therefore test the pointer, as the other methods of this class and the
// chains of TLHC do.
TDilecMN* TOddeleni::DilecMN() const {
  try {
    return childSet(dil_, "DilecMN");
  } catch (const std::exception&) {
    ShowMessage("Chyba v dílecMN");
    return nullptr;
  }
}

TDilecMN* TOddeleni::SmazanyDilecMN() const { return childSet(smazDil_, "SmazanyDilecMN"); }

TDilec* TOddeleni::Dilec() const {
  TDilecMN* s = DilecMN();
  return s ? s->Dilec() : nullptr;
}

// Without an owning unit the code reads as 0, and the name below reads as an empty text, so a
// detached compartment can still be displayed.
std::int32_t TOddeleni::OwnerLHC_KOD() const {
  TLHC* u = OwnerLHC();
  return u ? u->LHC_KOD() : 0;
}

std::string TOddeleni::OwnerLHC_NAZ() const {
  TLHC* u = OwnerLHC();
  return u ? u->LHC_NAZ() : std::string();
}

bool TOddeleni::MaSmazany() const {
  // The inherited answer comes first and is enough when it is true. Otherwise smazDil_ is looked
  // at directly and not through SmazanyDilecMN, so that a mere question does not go through
  // childSet; a null pointer counts as no deleted sub-compartments.
  if (TLesniPrvek::MaSmazany()) return true;
  TDilecMN* s = smazDil_.get();
  return s && s->Count() > 0;
}

// The search works by selection: the key is made current, the current sub-compartment is read and
// the earlier selection is put back. Although the method is const, the set's current element moves
// for a moment, so nothing that depends on it may run in between.
TDilec* TOddeleni::DilecJmenem(const std::string& key) const {
  TDilecMN* s = DilecMN();
  if (!s) return nullptr;
  // The current element itself is kept, not its key: no sentinel key can
  // stand for "none".
  TElement* before = s->AktualniPrvek();
  s->SetJmenoAktualnihoPrvku(key);
  TDilec* found = s->Dilec();
  // This must follow the read above, since Dilec() returns the current element; restored earlier,
  // the selection would give the old sub-compartment instead of the one looked for.
  s->SetAktualniPrvek(before);
  return found;
}

TDilec* TOddeleni::DilecPodlePoradi(int index) const {
  TDilecMN* s = DilecMN();
  return s ? As<TDilec>(s->GetElement(index)) : nullptr;
}

// Leaves the compartment with at least one sub-compartment and with at least one stand in each
// sub-compartment. Missing ones are created under the designation "-", and existing sets get their
// first element as the current one. An empty compartment thus ends with one sub-compartment "-"
// holding one stand "-".
void TOddeleni::PripravDilceAPorosty() {
  TDilecMN* dm = DilecMN();
  if (!dm) return;
  // The new stand is picked up through d.Porost(), which reads the current element, so the step
  // relies on SetNovyPrvek leaving the new element current. SetPOR then writes the designation
  // itself; "-" is not blank, so SetPOR accepts it.
  auto newStand = [](TDilec& d) {
    d.PorostMN()->SetNovyPrvek("-");
    if (TPorost* p = d.Porost()) p->SetPOR("-");
  };
  if (dm->Count() == 0) {
    dm->SetNovyPrvek("-");
    if (TDilec* d = dm->Dilec()) {
      d->SetDIL("-");
      newStand(*d);
    }
    // The pair just created is complete, so the walk over existing children is not needed.
    return;
  }
  // The first sub-compartment is selected once, before the loop. The loop reads elements by
  // position and does not move this selection.
  dm->SetAktualniPrvek(dm->GetElement(0));
  for (int i = 0; i < dm->Count(); ++i) {
    auto* d = As<TDilec>(dm->GetElement(i));
    if (!d) continue;
    TPorostMN* pm = d->PorostMN();
    if (pm->Count() == 0) {
      newStand(*d);
      continue;
    }
    pm->SetAktualniPrvek(pm->GetElement(0));
    for (int j = 0; j < pm->Count(); ++j) {
      auto* p = As<TPorost>(pm->GetElement(j));
      if (!p) continue;
      TPorostniSkupinaMN* gm = p->PorostniSkupinaMN();
      // This is done for each stand and not only for the selected one, so that whichever stand is
      // chosen later already has a current group. Empty group sets are left as they are; no group
      // is created here.
      if (gm->Count() > 0) gm->SetAktualniPrvek(gm->GetElement(0));
    }
  }
}

// Builds an identifier from the organisational levels of the first stand in the first
// sub-compartment; other stands are not consulted. Levels 12, 34 and 5 give 12 * 1000000 + 34 *
// 1000 + 5 = 12034005. Without a sub-compartment or a stand the result is 0.
std::int32_t TOddeleni::Id_z_Orgur() const {
  TDilecMN* dm = DilecMN();
  auto* d = dm && dm->Count() > 0 ? As<TDilec>(dm->GetElement(0)) : nullptr;
  if (!d) return 0;
  TPorostMN* pm = d->PorostMN();
  auto* p = pm->Count() > 0 ? As<TPorost>(pm->GetElement(0)) : nullptr;
  if (!p) return 0;
  // The KdyzJe form may give no set at all, which is why the helper below tests the pointer before
  // counting.
  TOrg_UrovenMN* levels = p->Org_UrovenMNKdyzJe();
  // A missing level counts as 0 and keeps its place in the number: a stand with the single level
  // 12 gives 12000000, not 12.
  auto level = [levels](int i) -> std::int32_t {
    auto* o = levels && levels->Count() > i ? As<TOrg_Uroven>(levels->GetElement(i)) : nullptr;
    return o ? o->ORG_UROVEN() : 0;
  };
  TLHC* u = OwnerLHC();
  // For this origin text the first level alone is the identifier. The comparison is exact, and a
  // compartment without an owning unit takes the composed form below.
  if (u && u->PUVOD_DAT() == "LHP 160") return level(0);
  // Levels 2 and 3 of 1000 or more run into the next level's digits; the
  // identifiers are stored in that form, so the coding stays.
  std::int64_t id = std::int64_t{level(0)} * 1000000 + std::int64_t{level(1)} * 1000 + level(2);
  // The sum is formed in 64 bits because the product with 1000000 passes the 32-bit range from a
  // first level of 2148 on. With a first level up to 2146 and lower levels under 1000 the value
  // fits the returned type.
  return static_cast<std::int32_t>(id);
}

// ---- TDilec ----------------------------------------------------------------------------

TDilec::TDilec() = default;

LHP_DEFINE_CLASS(TDilec, [](ClassBuilder<TDilec>& b) {
  using C = TDilec;
  b.prop("DIL", &C::DIL, &C::SetDIL);
  b.readOnly("CeleOznaceni", &C::CeleOznaceni).neverStored();
  b.readOnly("CeleOznaceniKratce", &C::CeleOznaceniKratce).neverStored();
  b.readOnly("PorostMN", &C::PorostMN).neverStored();
})

void TDilec::SetDIL(const std::string& v) {
  // The value is stored before the rename, which is given the stored text together with the
  // property name it belongs to. Unlike TPorost::SetPOR, a blank text is accepted here.
  dil_ = v;
  prejmenujNaKlic(dil_, "DIL");
}

TPorostMN* TDilec::PorostMN() const { return childSet(por_, "PorostMN"); }
TPorost* TDilec::Porost() const { return PorostMN()->Porost(); }
// The cast is unchecked; it rests on OwnerTridy having been asked for exactly this class. Callers
// test the result for null.
TOddeleni* TDilec::OwnerOddeleni() const { return static_cast<TOddeleni*>(OwnerTridy(TOddeleni::staticClass())); }

// Uses the compartment's name, while the short form below uses its number: sub-compartment "B" in
// a compartment with ODD 12 gives "12B" in the short form. Without an owner both give the
// sub-compartment's designation alone.
std::string TDilec::CeleOznaceni() const {
  TOddeleni* o = OwnerOddeleni();
  return (o ? o->Name() : std::string()) + dil_;
}

std::string TDilec::CeleOznaceniKratce() const {
  TOddeleni* o = OwnerOddeleni();
  return o ? std::to_string(o->ODD()) + dil_ : dil_;
}

// Works as TOddeleni::DilecJmenem does: select by key, read, restore. The set is used untested
// because PorostMN has no path of its own that returns null.
TPorost* TDilec::PorostJmenem(const std::string& key) const {
  TPorostMN* s = PorostMN();
  TElement* before = s->AktualniPrvek();
  s->SetJmenoAktualnihoPrvku(key);
  TPorost* found = s->Porost();
  s->SetAktualniPrvek(before);
  return found;
}

TPorost* TDilec::PorostPodlePoradi(int index) const { return As<TPorost>(PorostMN()->GetElement(index)); }
void TDilec::VytvorVlastnosti() { vytvorVlastnostiZeSeznamu({"DIL"}); }

// ---- TPorost ---------------------------------------------------------------------------

TPorost::TPorost() = default;

LHP_DEFINE_CLASS(TPorost, [](ClassBuilder<TPorost>& b) {
  using C = TPorost;
  b.field("KAT_SPEC", &C::katSpec_);
  b.field("Cil_HS", &C::cilHs_);
  b.field("MAJ_KOD", &C::majKod_);
  b.field("MAJ_DRUH", &C::majDruh_);
  b.field("SDR_POR", &C::sdrPor_);
  b.field("DRUH_POZ", &C::druhPoz_);
  b.field("HIST_ROZD", &C::histRozd_);
  b.field("HIST_LHC", &C::histLhc_);
  b.field("HIST_LHPOD", &C::histLhpod_);
  b.field("KATEG_ST", &C::kategSt_);
  b.field("DRUH_UZIV_ST", &C::druhUzivSt_);
  b.field("TER_SK_POR_ST", &C::terSkPorSt_);
  b.field("PoradiAktualnihoKatastruZeSkupin", &C::poradiKatastru_);
  b.prop("POR", &C::POR, &C::SetPOR);
  b.readOnly("CeleOznaceni", &C::CeleOznaceni).neverStored();
  b.readOnly("CeleOznaceniKratce", &C::CeleOznaceniKratce).neverStored();
  b.field("PAS_OHR", &C::pasOhr_);
  // Stored as written; read through the owner list and the steward table.
  b.prop("OLH_98", &C::OLH_98, &C::olh98_);
  b.prop("OLH_LIC", &C::OLH_LIC, &C::olhLic_);
  // The statuses and levels are children; these are views of them.
  b.prop("ZVL_STATUT", &C::ZVL_STATUT, &C::SetZVL_STATUT).neverStored();
  b.prop("ZVL_STATUT_XML", &C::ZVL_STATUT_XML, &C::SetZVL_STATUT_XML).neverStored();
  b.prop("ZVL_STATUT2", &C::ZVL_STATUT2, &C::SetZVL_STATUT2).neverStored();
  b.prop("ZVL_STATUT3", &C::ZVL_STATUT3, &C::SetZVL_STATUT3).neverStored();
  // A property that can only be written; the statuses are read back through the ZVL_STATUT views
  // above.
  b.writeOnly("ZVL_ST_Pridej", &C::SetZVL_ST_Pridej).neverStored();
  b.readOnly("HlavniKATEGORIE", &C::HlavniKATEGORIE).neverStored();
  b.readOnly("HlavniZVL_STATUT", &C::HlavniZVL_STATUT).neverStored();
  b.readOnly("CisHlKATEG", &C::CisHlKATEG).neverStored();
  b.prop("ORG_UROVEN1", &C::ORG_UROVEN1, &C::SetORG_UROVEN1).neverStored();
  b.prop("ORG_UROVEN2", &C::ORG_UROVEN2, &C::SetORG_UROVEN2).neverStored();
  b.prop("ORG_UROVEN3", &C::ORG_UROVEN3, &C::SetORG_UROVEN3).neverStored();
  b.readOnly("POR_TEXT_1Radek", &C::POR_TEXT_1Radek).neverStored();
  b.readOnly("POR_TEXT_Vse", &C::POR_TEXT_Vse).neverStored();
  // The Xml name reads the same joined text as POR_TEXT_Vse, separators included, so a change to
  // that method shows under both names.
  b.readOnly("POR_TEXT_Xml", &C::POR_TEXT_Vse).neverStored();
  b.readOnly("POR_TEXT_Vse_BezZavin", &C::POR_TEXT_Vse_BezZavin).neverStored();
  b.readOnly("PocetSkupinBezlaJP", &C::PocetSkupinBezlaJP).neverStored();
  b.readOnly("PorostniSkupinaMN", &C::PorostniSkupinaMN).neverStored();
  b.readOnly("BezlesiMN", &C::BezlesiMN).neverStored();
  b.readOnly("JinyPozemekMN", &C::JinyPozemekMN).neverStored();
  b.readOnly("OstatniMN", &C::OstatniMN).neverStored();
  b.readOnly("PoleKatastru", &C::PoleKatastru).neverStored();
  PublishAreas(b);
  PublishCodeListNames(b);
  PublishExchangeForms(b);
})

void TPorost::SetPOR(const std::string& v) {
  // A blank designation is ignored as a whole: the old one stays and no rename happens. A text
  // with some content is stored as given, with its outer blanks, since only the test trims.
  if (TrimBlanksView(v).empty()) return;
  por_ = v;
  prejmenujNaKlic(por_, "POR");
}

TPorostniSkupinaMN* TPorost::PorostniSkupinaMN() const { return childSet(psk_, "PorostniSkupinaMN"); }
TBezlesiMN* TPorost::BezlesiMN() const { return childSet(bzl_, "BezlesiMN"); }
TJinyPozemekMN* TPorost::JinyPozemekMN() const { return childSet(jp_, "JinyPozemekMN"); }
TOstatniMN* TPorost::OstatniMN() const { return childSet(ost_, "OstatniMN"); }

TFPole* TPorost::PoleKatastru() const { return childSet(pole_, "PoleKatastru"); }

TPorostniSkupina* TPorost::PorostniSkupinaPodlePoradi(int index) const {
  return As<TPorostniSkupina>(PorostniSkupinaMN()->GetElement(index));
}
TBezlesi* TPorost::BezlesiPodlePoradi(int index) const { return As<TBezlesi>(BezlesiMN()->GetElement(index)); }
TJinyPozemek* TPorost::JinyPozemekPodlePoradi(int index) const {
  return As<TJinyPozemek>(JinyPozemekMN()->GetElement(index));
}

TPorostniSkupina* TPorost::PorostniSkupina() const { return PorostniSkupinaMN()->PorostniSkupina(); }
TBezlesi* TPorost::Bezlesi() const { return BezlesiMN()->Bezlesi(); }
TJinyPozemek* TPorost::JinyPozemek() const { return JinyPozemekMN()->JinyPozemek(); }
TOstatni* TPorost::Ostatni() const { return OstatniMN()->Ostatni(); }
TDilec* TPorost::OwnerDilec() const { return static_cast<TDilec*>(OwnerTridy(TDilec::staticClass())); }

// The designations nest: the stand asks its sub-compartment, which asks its compartment. This form
// carries the leading word "Porost: ", the short one does not; compartment 12, sub-compartment "B"
// and stand "c" give "12Bc" in the short form.
std::string TPorost::CeleOznaceni() const {
  TDilec* d = OwnerDilec();
  return "Porost: " + (d ? d->CeleOznaceni() : std::string()) + por_;
}

std::string TPorost::CeleOznaceniKratce() const {
  TDilec* d = OwnerDilec();
  return (d ? d->CeleOznaceniKratce() : std::string()) + por_;
}

std::string TPorost::POR_TEXT_Vse() const {
  std::string all;
  for (std::size_t i = 0; i < porText_.size(); ++i) {
    // The separator depends on the position of the piece that follows, not on its content. Seven
    // pieces a to g come out as a b c@$&d@$&e f@$&g. Empty pieces still add their separator, so
    // the marks stay countable.
    if (i > 0) all += (i == 3 || i == 4 || i == 6) ? "@$&" : " ";
    all += TrimBlanks(porText_[i]);
  }
  return all;
}

std::string TPorost::POR_TEXT_Vse_BezZavin() const {
  std::string all;
  for (std::size_t i = 0; i < porText_.size(); ++i) {
    // The same pieces with two blanks between them throughout and no marks. Empty pieces leave
    // longer runs of blanks.
    if (i > 0) all += "  ";
    all += TrimBlanks(porText_[i]);
  }
  return all;
}

// Adds up three of the four child sets of the stand; the elements of OstatniMN are not counted.
std::int32_t TPorost::PocetSkupinBezlaJP() const {
  return PorostniSkupinaMN()->Count() + BezlesiMN()->Count() + JinyPozemekMN()->Count();
}

void TPorost::VytvorVlastnosti() {
  // The properties are named as text, so the compiler does not notice when a published name
  // changes; such a change must be carried over to this list by hand.
  vytvorVlastnostiZeSeznamu({"POR", "POR_P", "ORG_UROVEN2", "ORG_UROVEN1", "PAS_OHR", "ZVL_STATUT", "KAT_SPEC",
                             "Cil_HS", "MAJ_DRUH", "MAJ_KOD", "POR_V", "ORG_UROVEN3", "DRUH_POZ", "SDR_POR",
                             "OLH_98", "LES_OBL", "CisHlKATEG", "POR_TEXT_Vse"});
}

// ---- the sets --------------------------------------------------------------------------

LHP_DEFINE_CLASS_NOPROPS(TOddeleniMN)
TOddeleni* TOddeleniMN::Oddeleni() const { return As<TOddeleni>(AktualniPrvek()); }

LHP_DEFINE_CLASS_NOPROPS(TDilecMN)
TDilec* TDilecMN::Dilec() const { return As<TDilec>(AktualniPrvek()); }

LHP_DEFINE_CLASS_NOPROPS(TPorostMN)
TPorost* TPorostMN::Porost() const { return As<TPorost>(AktualniPrvek()); }

// ---- registration ----------------------------------------------------------------------

void RegisterPlanTreeClasses() {
  // Parents before children, then the sets, in a fixed order.
  for (const ClassInfo* c : {
           &TLesniPrvek::staticClass(),         &TLesniSlozenyPrvek::staticClass(),
           &TLesniPlosnyPrvek::staticClass(),   &TLesniPlosnyNeporostniPrvek::staticClass(),
           &TLHC::staticClass(),                &TOddeleni::staticClass(),
           &TDilec::staticClass(),              &TPorost::staticClass(),
           &TPorostniSkupina::staticClass(),    &TEtaz::staticClass(),
           &TDrevina::staticClass(),            &TZalesneni::staticClass(),
           &TPoskozeni::staticClass(),          &TBezlesi::staticClass(),
           &TJinyPozemek::staticClass(),        &TOstatni::staticClass(),
           &TKategorie1::staticClass(),         &TZvlSt::staticClass(),
           &TOrg_Uroven::staticClass(),         &TOddeleniMN::staticClass(),
           &TDilecMN::staticClass(),            &TPorostMN::staticClass(),
           &TPorostniSkupinaMN::staticClass(),  &TEtazMN::staticClass(),
           &TDrevinaMN::staticClass(),          &TZalesneniMN::staticClass(),
           &TPoskozeniMN::staticClass(),        &TBezlesiMN::staticClass(),
           &TJinyPozemekMN::staticClass(),      &TOstatniMN::staticClass(),
           &TKategorie1MN::staticClass(),       &TZvlStMN::staticClass(),
           &TOrg_UrovenMN::staticClass(),       &TRadekPole::staticClass(),
           &TFPole::staticClass(),
       }) {
    // Registration covers exactly the classes listed above, so a new element class needs its own
    // entry there, placed after its parent.
    RegisterElementClass(*c);
  }
}

}  // namespace lhp
