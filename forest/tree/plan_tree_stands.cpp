// Stand groups, layers, species, afforestation and damage rows: keys, designations and stored-value rules.

#include "forest/tree/plan_tree.h"

#include <cmath>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "forest/tree/afforestation.h"
#include "forest/tree/areas.h"
#include "forest/tree/code_list_names.h"
#include "forest/tree/exchange_forms.h"
#include "forest/growth/intervention_tables.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

// Halves to even (the default rounding mode).
std::int32_t roundHalfEven(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

template <class T>
T* ownerOfClass(const TObecnyLesniPrvek& e) {
  return static_cast<T*>(e.OwnerTridy(T::staticClass()));
}

}  // namespace

bool existujeSkupinaSPSK(const TLesniMnozina& set, std::string_view key) {
  // ExistujePrvekSHodnotou("PSK", key) read from the groups' own field: every
  // new group of a load asks it. An ASCII key compares as SameTextAscii
  // does there; another key, or an element of another class, asks the set.
  const std::string_view wanted = TrimBlanksView(key);
  for (char c : wanted)
    if (static_cast<unsigned char>(c) >= 0x80) return set.ExistujePrvekSHodnotou("PSK", key);
  const ClassInfo& group = TPorostniSkupina::staticClass();
  auto holds = [&](const TElement* e) {
    return SameTextAscii(TrimBlanksView(static_cast<const TPorostniSkupina*>(e)->PSK()), wanted);
  };
  bool found = false;
  if (const TElement* current = set.AktualniPrvek()) {
    if (&current->classInfo() != &group) return set.ExistujePrvekSHodnotou("PSK", key);
    found = holds(current);
  }
  if (const auto* children = set.Children()) {
    for (const TElement* c : *children) {
      if (!c) continue;
      if (&c->classInfo() != &group) return set.ExistujePrvekSHodnotou("PSK", key);
      found = found || holds(c);
    }
  }
  return found;
}

// ---- TPorostniSkupina ------------------------------------------------------------------

LHP_DEFINE_CLASS(TPorostniSkupina, [](ClassBuilder<TPorostniSkupina>& b) {
  using C = TPorostniSkupina;
  using P = TLesniPlosnyPrvek;
  b.field("PSK_Nactene", &C::pskNactene_);
  b.field("SLT", &C::slt_);
  b.field("PRIB_VZD", &C::pribVzd_);
  b.field("HOSP_TVAR", &C::hospTvar_);
  b.field("TER_TYP", &C::terTyp_);
  b.field("Terenni_skupina", &C::terenniSkupina_);
  b.field("Uzivatel", &C::uzivatel_);
  b.field("OLHi", &C::olhi_);
  b.field("HOSP_ZP", &C::hospZp_);
  PublishAlias<double>(b, "PSK_P0", &P::Plocha0, &P::SetPlocha0);
  PublishAlias<double>(b, "PSK_V", &P::Vymera, &P::SetVymera);
  b.field("PSK_TEXT", &C::pskText_);
  b.field("SRAFA", &C::srafa_);
  b.field("ZPUSOB_P0135", &C::zpusobP0135_);
  b.field("Proc_P0135", &C::procP0135_);
  b.field("ProcTO_P0135", &C::procToP0135_);
  b.field("StareOzn", &C::stareOzn_);
  b.field("Face", &C::face_);
  b.field("BotanLok", &C::botanLok_);
  b.field("SegmVyv", &C::segmVyv_);
  b.field("TO_P_P0135", &C::toPP0135_);
  b.prop("PSK", &C::PSK, &C::SetPSK);
  b.prop("PSK_XML", &C::PSK_XML, &C::SetPSK_XML).neverStored();
  b.readOnly("CeleOznaceni", &C::CeleOznaceni).neverStored();
  b.readOnly("CeleOznaceniKratce", &C::CeleOznaceniKratce).neverStored();
  // Stored here; their rules come with the code lists and management sets.
  b.field("DAN", &C::dan_);
  b.readOnly("MAJ_KOD", &C::MAJ_KOD).neverStored();
  b.readOnly("MAJ_DRUH", &C::MAJ_DRUH).neverStored();
  b.readOnly("EtazMN", &C::EtazMN).neverStored();
  b.readOnly("CelZakmZEtazi", &C::CelZakmZEtazi).neverStored();
  PublishAreas(b);
  PublishCodeListNames(b);
  PublishExchangeForms(b);
})

TPorostniSkupina::TPorostniSkupina() { SetPlocha(1.0); }

void TPorostniSkupina::SetPSK(const std::string& v) {
  // MakeNormalCodePath without a copy of a key already normal (the load
  // hands over the normal form).
  std::string made;
  const std::string& key = IsNormalCodePath(v) ? v : (made = NormalizeCodePath(v));
  TLesniMnozina* set = key != psk_ ? MojeMnozina() : nullptr;
  if (set && existujeSkupinaSPSK(*set, key)) {
    BeepAndShowMessage("Porostní skupina \"" + key + "\" už existuje. Stávající skupina nebude přejmenována.");
    return;
  }
  psk_ = key;
  prejmenujNaKlic(psk_, "SKUP");
}

std::string TPorostniSkupina::PSK_XML() const { return RemoveSpaces(psk_); }
TEtazMN* TPorostniSkupina::EtazMN() const { return childSet(etaz_, "EtazMN"); }
TEtaz* TPorostniSkupina::Etaz() const { return EtazMN()->Etaz(); }
TEtaz* TPorostniSkupina::EtazPodlePoradi(int index) const { return As<TEtaz>(EtazMN()->GetElement(index)); }
TPorost* TPorostniSkupina::OwnerPorost() const { return ownerOfClass<TPorost>(*this); }

std::string TPorostniSkupina::CeleOznaceni() const {
  TPorost* p = OwnerPorost();
  return (p ? p->CeleOznaceni() : std::string()) + " Skup: " + psk_;
}

std::string TPorostniSkupina::CeleOznaceniKratce() const {
  TPorost* p = OwnerPorost();
  return (p ? p->CeleOznaceniKratce() : std::string()) + RemoveSpaces(psk_);
}

std::int32_t TPorostniSkupina::MAJ_KOD() const {
  TPorost* p = OwnerPorost();
  return p ? p->MAJ_KOD() : 0;
}

std::int32_t TPorostniSkupina::MAJ_DRUH() const {
  TPorost* p = OwnerPorost();
  return p ? p->MAJ_DRUH() : 0;
}

void TPorostniSkupina::VytvorVlastnosti() {
  vytvorVlastnostiZeSeznamu({"PSK", "PSK_P", "PSK_P_TAX", "KU_KOD", "KVAL_P", "SKUPPARC", "LES_URAD", "HOSP_ZP",
                             "TER_TYP", "LT", "PSK_V", "PRIB_VZD", "StareOzn", "DAN", "POT_VLAST", "Uzivatel",
                             "Terenni_skupina", "SLT", "PSK_TEXT", "Face", "BotanLok", "SegmVyv"});
}

// ---- TEtaz -----------------------------------------------------------------------------

LHP_DEFINE_CLASS(TEtaz, [](ClassBuilder<TEtaz>& b) {
  using C = TEtaz;
  b.field("ETAZ_nactene", &C::etazNactene_);
  b.field("HS", &C::hs_);
  b.field("ETAZ_PP", &C::etazPp_);
  b.field("ETAZ_PS", &C::etazPs_);
  b.field("ETAZ_PSMenit", &C::etazPsMenit_);
  b.field("OBMYTI", &C::obmyti_);
  b.field("OBN_DOBA", &C::obnDoba_);
  b.field("POC_OBNOVY", &C::pocObnovy_);
  b.field("VEK", &C::vek_);
  b.field("ZAKM", &C::zakm_);
  b.field("M_Z_ZASOBY", &C::mZZasoby_);
  b.field("Rok_zjisteni_zasoby", &C::rokZjisteni_);
  // Written through MZDi, which streams it.
  b.readOnlyField("MZD", &C::mzd_).neverStored();
  b.field("HOSP_TV", &C::hospTv_);
  b.field("PRO_P", &C::proP_);
  b.field("PRO_PMenit", &C::proPMenit_);
  b.field("PRO_NAL", &C::proNal_);
  b.field("PRO_POC", &C::proPoc_);
  b.field("TV_P", &C::tvP_);
  b.field("TV_PMenit", &C::tvPMenit_);
  b.field("TV_NAL", &C::tvNal_);
  b.field("TV_POC", &C::tvPoc_);
  b.field("TO_P", &C::toP_);
  b.field("TO_PMenit", &C::toPMenit_);
  b.field("EKOL_HOD", &C::ekolHod_);
  b.field("TVYB_P", &C::tvybP_);
  b.field("TVYB_NAL", &C::tvybNal_);
  b.field("ZP_TEZ_ST", &C::zpTezSt_);
  b.field("TER_TYP_ST", &C::terTypSt_);
  b.field("NALEH_ST", &C::nalehSt_);
  b.field("PlochaZalesneniMenit", &C::plochaZalesneniMenit_);
  b.field("ChybaHSDleRsl", &C::chybaHSDleRsl_);
  b.field("Podil_TO_P", &C::podilToP_);
  b.prop("ETAZ", &C::ETAZ, &C::SetETAZ);
  b.prop("ETAZ_XML", &C::ETAZ_XML, &C::SetETAZ_XML).neverStored();
  b.readOnly("CeleOznaceni", &C::CeleOznaceni).neverStored();
  b.prop("ZAKM_XML", &C::ZAKM_XML, &C::SetZAKM_XML).neverStored();
  b.readOnly("IEtaze", &C::IEtaze).neverStored();
  b.readOnly("PROC_HS", &C::PROC_HS).neverStored();
  b.readOnly("ProcentoTODleObmObn", &C::PROC_HS).neverStored();
  // Stored here; their rules come with the exchange forms, code lists and
  // management rules.
  b.field("M_TEZ_PROC", &C::mTezProc_);
  b.field("ODVOZ_TEZ", &C::odvozTez_);
  b.field("MZDi", &C::mzd_);
  b.field("TO_NAL", &C::toNal_);
  b.field("TO_DUVOD", &C::toDuvod_);
  b.prop("TO_ZPUSOB", &C::TO_ZPUSOB, &C::SetTO_ZPUSOB);
  publishStockValues(b);
  PublishAreas(b);
  PublishAfforestation(b);
  b.readOnly("DrevinaMN", &C::DrevinaMN).neverStored();
  b.readOnly("ZalesneniMN", &C::ZalesneniMN).neverStored();
  b.readOnly("SmazanyZalesneniMN", &C::SmazanyZalesneniMN).neverStored();
  PublishCodeListNames(b);
  PublishExchangeForms(b);
})

TEtaz::TEtaz() {
  // In place: a default member initialiser of a text calls the library.
  writeLiteral(zalDruh_, "-");
  DrevinaMN();
}

void TEtaz::SetETAZ(const std::string& v) {
  // MakeNormalNumberLetterCode without a copy of a value already normal.
  if (IsNormalNumberLetterCode(v)) {
    etaz_ = v;
  } else {
    etaz_ = NormalizeNumberLetterCode(v);
  }
  prejmenujNaKlic(etaz_, nullptr);
}

std::string TEtaz::ETAZ_XML() const { return RemoveSpaces(etaz_); }
void TEtaz::SetETAZ_XML(std::string v) { SetETAZ(NormalizeShortCodePadded(v)); }

std::int32_t TEtaz::PROC_HS() const { return ProcentoObnovniTezby(vek_, obmyti_, obnDoba_); }

std::int32_t TEtaz::IEtaze() const {
  TPorostniSkupina* g = OwnerPorostniSkupina();
  return g ? g->EtazMN()->IndexOf(this) : -1;
}

TDrevinaMN* TEtaz::DrevinaMN() const { return childSet(drev_, "DrevinaMN"); }
TZalesneniMN* TEtaz::ZalesneniMN() const { return childSet(zal_, "ZalesneniMN"); }
TZalesneniMN* TEtaz::SmazanyZalesneniMN() const { return childSet(smazZal_, "SmazanyZalesneniMN"); }
TDrevina* TEtaz::Drevina() const { return DrevinaMN()->Drevina(); }
TZalesneni* TEtaz::Zalesneni() const { return ZalesneniMN()->Zalesneni(); }
TDrevina* TEtaz::DrevinaPodlePoradi(int index) const { return As<TDrevina>(DrevinaMN()->GetElement(index)); }
TZalesneni* TEtaz::ZalesneniPodlePoradi(int index) const {
  return As<TZalesneni>(ZalesneniMN()->GetElement(index));
}
TPorostniSkupina* TEtaz::OwnerPorostniSkupina() const { return ownerOfClass<TPorostniSkupina>(*this); }

std::string TEtaz::CeleOznaceni() const {
  TPorostniSkupina* g = OwnerPorostniSkupina();
  return (g ? g->CeleOznaceni() : std::string()) + " Etáž: " + etaz_;
}

std::string TEtaz::KlicRadkuEvidence() const {
  // The stored PSK and ETAZ carry the blanks of their normalisation; the
  // records name a layer without them.
  TPorostniSkupina* g = OwnerPorostniSkupina();
  TPorost* p = g ? g->OwnerPorost() : ownerOfClass<TPorost>(*this);
  TDilec* d = p ? p->OwnerDilec() : nullptr;
  TOddeleni* o = d ? d->OwnerOddeleni() : nullptr;
  std::string key = PadLeft(std::to_string(o ? o->ODD() : 0), 4, '-');
  if (d) key += d->DIL();
  if (p) key += p->POR();
  if (g) key += RemoveSpaces(g->PSK());
  key += RemoveSpaces(etaz_);
  return key;
}

bool TEtaz::MaSmazany() const {
  if (TLesniPrvek::MaSmazany()) return true;
  TZalesneniMN* s = smazZal_.get();
  return s && s->Count() > 0;
}

void TEtaz::OdeberZalesneni(TZalesneni* z) { odeber(ZalesneniMN(), SmazanyZalesneniMN(), z); }

void TEtaz::VytvorVlastnosti() {
  vytvorVlastnostiZeSeznamu({"ETAZ",          "ETAZ_PS",  "MZDi",      "ZAL_DRUH",        "TO_DUVOD",
                             "TO_ZPUSOB",     "TO_NAL",   "TV_NAL",    "TV_POC",          "PRO_NAL",
                             "PRO_POC",       "Rok_zjisteni_zasoby",   "M_Z_ZASOBY",      "ZAKM",
                             "VEK",           "HS",       "ETAZ_PP",   "OBMYTI",          "OBN_DOBA",
                             "Etaz_ZAS_HA",   "Etaz_ZAS_CELK",         "PRO_P",           "TV_P_TAX",
                             "TO_P_TAX",      "EtazN_ObjemHaTV",       "Etaz_TV",         "Etaz_TO",
                             "ZAL_P",         "HOSP_TV",  "ZAL_P_TAX", "MZDs"});
}

// ---- TDrevina --------------------------------------------------------------------------

TDrevina::TDrevina() = default;

LHP_DEFINE_CLASS(TDrevina, [](ClassBuilder<TDrevina>& b) {
  using C = TDrevina;
  b.field("ZAST", &C::zast_);
  b.field("TLOUSTKA", &C::tloustka_);
  b.field("VYSKA", &C::vyska_);
  b.field("POCET_KMENU", &C::pocetKmenu_);
  b.field("VYCETNI_ZAKLADNA", &C::vycetniZakladna_);
  b.field("VYB_STR", &C::vybStr_);
  b.field("DR_PUVOD", &C::drPuvod_);
  b.field("PROC_SOUS", &C::procSous_);
  b.field("DR_KVAL", &C::drKval_);
  b.field("Vi", &C::vi_);
  b.field("METODA_ZJISTENI_PRIRUSTU", &C::metodaPrirustu_);
  b.field("PLOCHA_DREVINY", &C::plochaDreviny_);
  b.field("POC_JEHL", &C::pocJehl_);
  b.field("ZPZADZAS", &C::zpZadZas_);
  b.field("DR_STAV_ZPRAC", &C::drStavZprac_);
  b.field("N_ProcentoTV", &C::nProcentoTV_);
  b.field("ZpZadTV", &C::zpZadTV_);
  b.field("TV_STAV_ZPRAC", &C::tvStavZprac_);
  b.field("ZpZadTO", &C::zpZadTO_);
  b.field("TO_STAV_ZPRAC", &C::toStavZprac_);
  b.field("DR_TVYB", &C::drTvyb_);
  b.field("Volny", &C::volny_);
  b.field("ZDR_REP", &C::zdrRep_);
  b.field("HK", &C::hk_);
  b.field("JedinaProTO_P", &C::jedinaProToP_);
  b.field("JedinaProTV_P", &C::jedinaProTvP_);
  // Read trimmed (a mixture row of source kind 6 as SOJ/SOL), saved as stored.
  b.computed<std::string>("DR_ZKR", DR_ZKRCteni, [](C& c, const std::string& v) { c.SetDR_ZKR(v); })
      .savedFrom(&C::drZkr_);
  b.prop("VYB_STRInt", &C::VYB_STRInt, &C::SetVYB_STRInt).neverStored();
  b.prop("VYB_STR_XML", &C::VYB_STRInt, &C::SetVYB_STRInt).neverStored();
  b.prop("OBJ_SOUS", &C::OBJ_SOUS, &C::SetOBJ_SOUS).neverStored();
  b.readOnly("PoskozeniMN", &C::PoskozeniMN).neverStored();
  b.readOnly("SmazanyPoskozeniMN", &C::SmazanyPoskozeniMN).neverStored();
  b.readOnly("Poskozeni", &C::Poskozeni).neverStored();
  b.readOnly("CeleOznaceni", &C::CeleOznaceni).neverStored();
  b.readOnly("OwnerEtaz", &C::OwnerEtaz).neverStored();
  b.prop("BON_A", &C::BON_A, &C::SetBON_A);
  b.prop("BON_R", &C::BON_R, &C::SetBON_R);
  b.computed<std::string>("GEN_KLAS", GenetickaKlasifikace, [](C& c, std::string v) { c.genKlas_ = std::move(v); })
      .savedFrom(&C::genKlas_);
  b.field("IMISE", &C::imise_);
  publishStockValues(b);
  b.readOnly("DR_KOD", &C::DR_KOD).neverStored();
  b.readOnly("Jehlicnaty", &C::Jehlicnaty).neverStored();
  b.readOnly("DR_ZKRvPoradku", &C::DR_ZKRvPoradku).neverStored();
  b.prop("BON_RVyhl", &C::BON_RVyhl, &C::SetBON_RVyhl).neverStored();
  b.readOnly("BON_AVypoctena", &C::BON_AVypoctena).neverStored();
  b.readOnly("VyskaAVekVPoradku", &C::VyskaAVekVPoradku).neverStored();
  b.readOnly("BON_AvPoradku", &C::BON_AvPoradku).neverStored();
  PublishCodeListNames(b);
  PublishExchangeForms(b);
})

void TDrevina::SetDR_ZKR(const std::string& v) {
  // Written over the stored code in place, and only when it differs.
  AssignNormalCodeUpper(drZkr_, v);
  prejmenujNaKlic(drZkr_, nullptr);
}

std::int32_t TDrevina::VYB_STRInt() const {
  if (vybStr_ == "V") return 99;
  std::string t = TrimBlanks(vybStr_);
  if (t.empty() || t.size() > 9) return 0;
  std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i == t.size()) return 0;
  for (std::size_t j = i; j < t.size(); ++j) {
    if (t[j] < '0' || t[j] > '9') return 0;
  }
  return std::stoi(t);
}

std::int32_t TDrevina::OBJ_SOUS() const { return roundHalfEven(drZasCel_ * static_cast<double>(procSous_) / 100.0); }

void TDrevina::SetOBJ_SOUS(std::int32_t v) {
  procSous_ = drZasCel_ == 0 ? 0 : roundHalfEven(v / static_cast<double>(drZasCel_) * 100.0);
}

TPoskozeniMN* TDrevina::PoskozeniMN() const { return childSet(posk_, "PoskozeniMN"); }
TPoskozeniMN* TDrevina::SmazanyPoskozeniMN() const { return childSet(smazPosk_, "SmazanyPoskozeniMN"); }
TPoskozeni* TDrevina::Poskozeni() const { return PoskozeniMN()->Poskozeni(); }
TPoskozeni* TDrevina::PoskozeniPodlePoradi(int index) const {
  return As<TPoskozeni>(PoskozeniMN()->GetElement(index));
}
TEtaz* TDrevina::OwnerEtaz() const { return ownerOfClass<TEtaz>(*this); }

std::string TDrevina::CeleOznaceni() const {
  TEtaz* e = OwnerEtaz();
  return (e ? e->CeleOznaceni() : std::string()) + " Drev: " + ReadPropertyAsText("DR_ZKR");
}

bool TDrevina::MaSmazany() const {
  if (TLesniPrvek::MaSmazany()) return true;
  TPoskozeniMN* s = smazPosk_.get();
  return s && s->Count() > 0;
}

void TDrevina::VytvorVlastnosti() {
  vytvorVlastnostiZeSeznamu({"DR_ZKR", "ZAST", "TLOUSTKA", "VYSKA", "BON_A", "ZAS_TAB_HA", "DR_ZAS_HA",
                             "DR_ZAS_CEL", "POCET_KMENU", "VYCETNI_ZAKLADNA", "GEN_KLAS", "DR_PUVOD", "IMISE",
                             "PROC_SOUS", "DR_KVAL", "VYB_STR", "N_ProcentoTV", "N_ObjemHaTV", "DR_TV", "DR_TO",
                             "Poskozeni_Ciselne_Prelamane"});
}

// ---- TZalesneni, TPoskozeni ------------------------------------------------------------

TZalesneni::TZalesneni() = default;

LHP_DEFINE_CLASS(TZalesneni, [](ClassBuilder<TZalesneni>& b) {
  using C = TZalesneni;
  b.field("ZAL_DRUH", &C::zalDruh_);
  b.field("ZAL_P", &C::zalP_);
  b.field("ZAL_DR_P", &C::zalDrP_);
  b.field("ZpZadZal", &C::zpZadZal_);
  b.computed<std::string>(
       "ZAL_DR", [](const C& c) { return TrimBlanks(c.zalDr_); },
       [](C& c, std::string v) { c.SetZAL_DR(std::move(v)); })
      .savedFrom(&C::zalDr_);
  b.readOnly("CeleOznaceni", &C::CeleOznaceni).neverStored();
  b.readOnly("Jehlicnaty", &C::Jehlicnaty).neverStored();
  b.readOnly("Jehlicnaty_ZAL", &C::Jehlicnaty).neverStored();
  b.readOnly("ZAL_DRvPoradku", &C::ZAL_DRvPoradku).neverStored();
  PublishAfforestation(b);
  PublishCodeListNames(b);
  PublishExchangeForms(b);
})

void TZalesneni::SetZAL_DR(std::string v) {
  MakeNormalCodeUpper(v);
  zalDr_ = std::move(v);
  prejmenujNaKlic(zalDr_, nullptr);
}
TEtaz* TZalesneni::OwnerEtaz() const { return ownerOfClass<TEtaz>(*this); }

std::string TZalesneni::CeleOznaceni() const {
  TEtaz* e = OwnerEtaz();
  return (e ? e->CeleOznaceni() : std::string()) + " Zales: " + ReadPropertyAsText("ZAL_DR");
}

void TZalesneni::VytvorVlastnosti() { vytvorVlastnostiZeSeznamu({"ZAL_DR", "ZAL_DR_P", "ZAL_P_st"}); }

TPoskozeni::TPoskozeni() = default;

LHP_DEFINE_CLASS(TPoskozeni, [](ClassBuilder<TPoskozeni>& b) {
  using C = TPoskozeni;
  b.field("POSKOZ_R", &C::poskozR_);
  b.field("POSKOZ_ST", &C::poskozSt_);
  b.prop("POSKOZ_D", &C::POSKOZ_D, &C::SetPOSKOZ_D);
  b.readOnly("CeleOznaceni", &C::CeleOznaceni).neverStored();
  PublishAfforestation(b);
  PublishCodeListNames(b);
  PublishExchangeForms(b);
})

void TPoskozeni::SetPOSKOZ_D(std::int32_t v) {
  poskozD_ = v;
  prejmenujNaCislo(v, nullptr);
}
TDrevina* TPoskozeni::OwnerDrevina() const { return ownerOfClass<TDrevina>(*this); }

std::string TPoskozeni::CeleOznaceni() const {
  TDrevina* d = OwnerDrevina();
  return (d ? d->CeleOznaceni() : std::string()) + " Posk: " + std::to_string(poskozD_);
}

void TPoskozeni::VytvorVlastnosti() { vytvorVlastnostiZeSeznamu({"POSKOZ_D", "POSKOZ_R"}); }

// ---- the sets --------------------------------------------------------------------------

LHP_DEFINE_CLASS_NOPROPS(TPorostniSkupinaMN)
TPorostniSkupina* TPorostniSkupinaMN::PorostniSkupina() const { return As<TPorostniSkupina>(AktualniPrvek()); }
void TPorostniSkupinaMN::SetNovyPrvek(std::string key) {
  MakeNormalCodePath(key);
  TLesniMnozina::SetNovyPrvek(std::move(key));
}
void TPorostniSkupinaMN::SetJmenoAktualnihoPrvku(std::string key) {
  MakeNormalCodePath(key);
  TLesniMnozina::SetJmenoAktualnihoPrvku(std::move(key));
}
void TPorostniSkupinaMN::SetNovyNeboAktualniPrvek(std::string key) {
  MakeNormalCodePath(key);
  vyberNeboVytvor(std::move(key));
}

LHP_DEFINE_CLASS_NOPROPS(TEtazMN)
TEtaz* TEtazMN::Etaz() const { return As<TEtaz>(AktualniPrvek()); }
void TEtazMN::SetNovyPrvek(std::string key) {
  MakeNormalNumberLetterCode(key);
  TLesniMnozina::SetNovyPrvek(std::move(key));
}
void TEtazMN::SetJmenoAktualnihoPrvku(std::string key) {
  MakeNormalNumberLetterCode(key);
  TLesniMnozina::SetJmenoAktualnihoPrvku(std::move(key));
}
void TEtazMN::SetNovyNeboAktualniPrvek(std::string key) {
  MakeNormalNumberLetterCode(key);
  vyberNeboVytvor(std::move(key));
}

LHP_DEFINE_CLASS(TDrevinaMN, [](ClassBuilder<TDrevinaMN>& b) {
  using C = TDrevinaMN;
  b.readOnly("TV_jehlicnata", &C::TV_jehlicnata).neverStored();
  b.readOnly("TO_jehlicnata", &C::TO_jehlicnata).neverStored();
  b.readOnly("TV_listnata", &C::TV_listnata).neverStored();
  b.readOnly("TO_listnata", &C::TO_listnata).neverStored();
})
TDrevina* TDrevinaMN::Drevina() const { return As<TDrevina>(AktualniPrvek()); }

LHP_DEFINE_CLASS(TZalesneniMN, [](ClassBuilder<TZalesneniMN>& b) {
  b.readOnly("Zalesneni", &TZalesneniMN::Zalesneni).neverStored();
  PublishAfforestation(b);
})
TZalesneni* TZalesneniMN::Zalesneni() const { return As<TZalesneni>(AktualniPrvek()); }

LHP_DEFINE_CLASS_NOPROPS(TPoskozeniMN)
TPoskozeni* TPoskozeniMN::Poskozeni() const { return As<TPoskozeni>(AktualniPrvek()); }

}  // namespace lhp
