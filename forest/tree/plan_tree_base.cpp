// Every plan element's child sets and removal, the area elements with the forestry-office coding, the area table.

#include "forest/tree/plan_tree_base.h"

#include <charconv>
#include <set>

#include "base/codepage.h"
#include "forest/tree/areas.h"
#include "forest/tree/code_list_names.h"
#include "forest/tree/exchange_forms.h"
#include "forest/base/field_states.h"
#include "forest/base/plan_data_sources.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

// ---- the forestry-office mode ---------------------------------------------------

namespace {
std::string& modeText() {
  static std::string mode;
  return mode;
}
}  // namespace

const std::string& ForestryOfficeMode() { return modeText(); }

void SetForestryOfficeMode(std::string mode) {
  static std::set<std::string> warned;
  bool known = true;
  ParseCadastreCodeMode(mode, &known);
  if (!known && !mode.empty() && warned.insert(mode).second) {
    ShowMessage("Neznámé nastavení Katastr6mist9Mist \"" + mode + "\", platí \"" + kCadastreCodeModeDefault +
                "\".");
  }
  modeText() = std::move(mode);
}

void ClearForestryOfficeMode() { modeText().clear(); }

// ---- TLesniPrvek ---------------------------------------------------------------------

LHP_DEFINE_CLASS(TLesniPrvek, [](ClassBuilder<TLesniPrvek>& b) {
  b.prop("KontrolaP0110", &TLesniPrvek::KontrolaP0110, &TLesniPrvek::SetKontrolaP0110);
  b.prop("JeNactenCely", &TLesniPrvek::JeNactenCely, &TLesniPrvek::SetJeNactenCely);
  b.readOnly("ciselGremo", &TLesniPrvek::ciselGremo).neverStored();
  b.readOnly("Kategorie1MN", &TLesniPrvek::Kategorie1MN).neverStored();
  b.readOnly("SmazanyKategorie1MN", &TLesniPrvek::SmazanyKategorie1MN).neverStored();
  b.readOnly("ZvlStMN", &TLesniPrvek::ZvlStMN).neverStored();
  b.readOnly("SmazanyZvlStMN", &TLesniPrvek::SmazanyZvlStMN).neverStored();
  b.readOnly("Org_UrovenMN", &TLesniPrvek::Org_UrovenMN).neverStored();
  b.readOnly("ZasobaCelkem", &TLesniPrvek::ZasobaCelkem).neverStored();
  b.readOnly("HektarovaZasobaCelkem", &TLesniPrvek::HektarovaZasobaCelkem).neverStored();
  b.readOnly("SouseCelkem", &TLesniPrvek::SouseCelkem).neverStored();
  b.readOnly("TezbyCelkem", &TLesniPrvek::TezbyCelkem).neverStored();
  b.readOnly("TezbyVychovne", &TLesniPrvek::TezbyVychovne).neverStored();
})

TLesniPrvek::TLesniPrvek() {
  SetRId(-1);
  SetPuvodni_oznaceni(kNewlyCreatedMark);
}

void TLesniPrvek::holdListed(ChildSetLinkBase& field, TEntity* s) const {
  if (!field.listed_) {
    field.nextListed_ = listedLinks_;
    listedLinks_ = &field;
  }
  field.listed_ = s;
  field.weak_.reset();
}

void TLesniPrvek::forgetLink(ChildSetLinkBase& field) const {
  if (field.listed_) {
    ChildSetLinkBase** at = &listedLinks_;
    while (*at != &field) at = &(*at)->nextListed_;
    *at = field.nextListed_;
    field.nextListed_ = nullptr;
    field.listed_ = nullptr;
  }
  field.weak_.reset();
}

void TLesniPrvek::beforeChildLeaves() {
  // The leaving child may be a held set: every plain link becomes weak.
  for (ChildSetLinkBase* l = listedLinks_; l;) {
    ChildSetLinkBase* next = l->nextListed_;
    l->weak_ = l->listed_;
    l->listed_ = nullptr;
    l->nextListed_ = nullptr;
    l = next;
  }
  listedLinks_ = nullptr;
  TObecnyLesniPrvek::beforeChildLeaves();
}

TKategorie1MN* TLesniPrvek::Kategorie1MN() const { return childSet(ktg_, "Kategorie1MN"); }
TKategorie1MN* TLesniPrvek::SmazanyKategorie1MN() const { return childSet(smazKtg_, "SmazanyKategorie1MN"); }
TZvlStMN* TLesniPrvek::ZvlStMN() const { return childSet(zvl_, "ZvlStMN"); }
TZvlStMN* TLesniPrvek::SmazanyZvlStMN() const { return childSet(smazZvl_, "SmazanyZvlStMN"); }
TOrg_UrovenMN* TLesniPrvek::Org_UrovenMN() const { return childSet(orgu_, "Org_UrovenMN"); }

namespace {
// A deleted set that was never made counts as empty.
template <class S>
bool holdsAny(const ChildSetLink<S>& field) {
  S* s = field.get();
  return s && s->Count() > 0;
}
}  // namespace

bool TLesniPrvek::MaSmazany() const {
  if (holdsAny(smazKtg_) || holdsAny(smazZvl_)) return true;
  // A deleted set read back from a stream counts too.
  for (const char* name : {"SmazanyKategorie1MN", "SmazanyZvlStMN"}) {
    if (auto* s = As<TLesniMnozina>(FindElementByName(name)); s && s->Count() > 0) return true;
  }
  return false;
}

TLHC* TLesniPrvek::OwnerLHC() const { return static_cast<TLHC*>(OwnerTridy(TLHC::staticClass())); }

TKategorie1* TLesniPrvek::Kategorie1PodlePoradi(int index) const {
  return As<TKategorie1>(Kategorie1MN()->GetElement(index));
}

TZvlSt* TLesniPrvek::ZvlStPodlePoradi(int index) const { return As<TZvlSt>(ZvlStMN()->GetElement(index)); }

void TLesniPrvek::odeber(TLesniMnozina* from, TLesniMnozina* deleted, TElement* child) {
  if (!child || from->IndexOf(child) < 0) return;
  if (BylNoveVytvoren()) {
    from->FreeElement(child);
    return;
  }
  // Into the deleted set first, so that the child is never without an owner.
  deleted->SetNextElement(child);
  from->SetElementToRemove(child);
}

void TLesniPrvek::OdeberKategorii(TKategorie1* k) { odeber(Kategorie1MN(), SmazanyKategorie1MN(), k); }
void TLesniPrvek::OdeberZvlSt(TZvlSt* z) { odeber(ZvlStMN(), SmazanyZvlStMN(), z); }

void TLesniPrvek::vytvorVlastnostiZeSeznamu(std::initializer_list<const char*> names) {
  if (Vlastnosti()) {
    // A second list would drop the colours of the first.
    ShowMessage("Pozor, Vlastnosti už jsou vytvořené");
    return;
  }
  auto* list = new TVlastnostiMN();
  adoptFieldStates(list);
  for (const char* n : names) list->SetNovyPrvek(n);
}

void TLesniPrvek::prejmenujNaKlic(std::string_view key, const char* outsidePrefix) {
  // MojeMnozina's usual answer, its one owner a set, taken here without the
  // call: every keyed setter of every row passes.
  TLesniMnozina* set = nullptr;
  if (TEntity* o = owners_.count() == 1 ? owners_.at(0) : nullptr; o && o->InheritsFrom(TLesniMnozina::staticClass())) {
    set = static_cast<TLesniMnozina*>(o);
  } else {
    set = MojeMnozina();
  }
  if (set) {
    // Rows of one element write its key again and again: a name that is
    // already the key's is left as it is.
    if (!IsNameStored() || !set->isNameOfKey(keptName(), key)) SetName(set->NameForKey(key));
  } else if (outsidePrefix) {
    std::string name(outsidePrefix);
    name += ' ';
    name.append(key);
    SetName(std::move(name));
  }
}

void TLesniPrvek::prejmenujNaCislo(std::int32_t key, const char* outsidePrefix) {
  // The digits in place: every row of a compartment writes its number.
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, key).ptr;
  prejmenujNaKlic(std::string_view(digits, static_cast<std::size_t>(end - digits)), outsidePrefix);
}

LHP_DEFINE_CLASS(TLesniSlozenyPrvek, [](ClassBuilder<TLesniSlozenyPrvek>& b) { PublishAreas(b); })

// ---- area elements -------------------------------------------------------------------

LHP_DEFINE_CLASS(TLesniPlosnyPrvek, [](ClassBuilder<TLesniPlosnyPrvek>& b) {
  using C = TLesniPlosnyPrvek;
  b.field("PouzivatPlochuJakoVymeru", &C::pouzivatPlochu_);
  b.field("PlochaDleP0110", &C::plochaDleP0110_);
  b.field("VymeraDleP0110", &C::vymeraDleP0110_);
  b.field("Plocha0", &C::plocha0_);
  b.field("StaraPlocha", &C::staraPlocha_);
  b.field("Vymera", &C::vymera_);
  b.field("KVAL_P", &C::kvalP_);
  b.field("POT_VLAST", &C::potVlast_);
  b.field("KAT_PAR_KOD", &C::potVlast_);
  b.field("SKUPPARC", &C::skupParc_);
  b.field("LLES_URAD", &C::lesUrad_);
  b.field("Zona", &C::zona_);
  b.prop("Plocha", &C::Plocha, &C::SetPlocha);
  // LLES_URAD streams the stored value; these are views of it.
  b.prop("LES_URAD", &C::LES_URAD, &C::SetLES_URAD).neverStored();
  b.prop("KU_KOD", &C::KU_KOD, &C::SetKU_KOD);
  b.prop("ORP", &C::ORP, &C::SetORP).neverStored();
  PublishCodeListNames(b);
  PublishExchangeForms(b);
})

std::int32_t TLesniPlosnyPrvek::LES_URAD() const { return lesUrad_ >= kOrpOffset ? lesUrad_ - kOrpOffset : lesUrad_; }

void TLesniPlosnyPrvek::SetLES_URAD(std::int32_t v) {
  if (v >= kOrpOffset) {
    lesUrad_ = v;
    return;
  }
  // The model's setting; without one the forest unit's source says; no mode
  // at all (no 1998 data form in this program) or an unknown one is the
  // default: the value keeps the kind of the stored one.
  std::string mode = ForestryOfficeMode();
  if (mode.empty()) {
    if (PlanDataSources* sources = PlanSources()) mode = sources->Katastr6mist9Mist();
  }
  switch (ParseCadastreCodeMode(mode)) {
    case CadastreCodeMode::DleDat: lesUrad_ = lesUrad_ < kOrpOffset ? v : v + kOrpOffset; break;
    case CadastreCodeMode::Ku6Mist: lesUrad_ = v + kOrpOffset; break;
    case CadastreCodeMode::Ku9Mist: lesUrad_ = v; break;
  }
}

LHP_DEFINE_CLASS(TLesniPlosnyNeporostniPrvek, [](ClassBuilder<TLesniPlosnyNeporostniPrvek>& b) {
  using C = TLesniPlosnyNeporostniPrvek;
  b.field("VYUZITI", &C::vyuziti_);
  b.field("MAJ_KOD", &C::majKod_);
  b.field("MAJ_DRUH", &C::majDruh_);
  b.field("INV_CIS", &C::invCis_);
  PublishCodeListNames(b);
  PublishExchangeForms(b);
})

TPorost* TLesniPlosnyNeporostniPrvek::OwnerPorost() const {
  return static_cast<TPorost*>(OwnerTridy(TPorost::staticClass()));
}

std::string TLesniPlosnyNeporostniPrvek::oznaceniSKlicem(const char* label, std::int32_t key) const {
  TPorost* p = OwnerPorost();
  return (p ? p->CeleOznaceni() : std::string()) + label + std::to_string(key);
}

// ---- the area table ----------------------------------------------------------------

LHP_DEFINE_CLASS(TRadekPole, [](ClassBuilder<TRadekPole>& b) {
  b.prop("Klasifikator", &TRadekPole::Klasifikator, &TRadekPole::SetKlasifikator);
  b.prop("ProPlocha", &TRadekPole::ProPlocha, &TRadekPole::SetProPlocha);
  b.prop("Soucet", &TRadekPole::Soucet, &TRadekPole::SetSoucet);
})

void TRadekPole::SetKlasifikator(std::string v) {
  // Characters, not bytes: a Czech letter is never split.
  int chars = 0;
  std::size_t cut = v.size();
  for (std::size_t i = 0; i < v.size(); ++i) {
    if ((static_cast<unsigned char>(v[i]) & 0xC0) == 0x80) continue;
    if (chars == kMaxKlasifikator) {
      cut = i;
      break;
    }
    ++chars;
  }
  if (cut < v.size()) {
    ShowMessage("Pozor uřezávám Klasifikátor");
    v.resize(cut);
  }
  klasifikator_ = std::move(v);
}

LHP_DEFINE_CLASS_NOPROPS(TFPole)

TFPole::TFPole() {
  for (int i = 0; i < kRows; ++i) SetNextElement(new TRadekPole());
}

TRadekPole* TFPole::Radek(int row) const {
  if (row < 1 || row > Count()) return nullptr;
  return As<TRadekPole>(GetElement(row - 1));
}

}  // namespace lhp
