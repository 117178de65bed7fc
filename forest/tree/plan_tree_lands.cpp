// Unstocked land, other land and other areas: their column names over the shared area fields, keys and designations.

#include "forest/tree/plan_tree.h"

#include "forest/tree/areas.h"
#include "forest/tree/code_list_names.h"
#include "forest/tree/exchange_forms.h"

namespace lhp {

namespace {

// The column names each land kind gives the shared fields: suffix "_BZL",
// "_JP" or "_OST" on the owner, quality, parcel and inventory columns, and
// the cadastral unit and forestry office through their accessors.
template <class C>
void publishLandColumns(ClassBuilder<C>& b, const std::string& sfx) {
  using P = TLesniPlosnyPrvek;
  using N = TLesniPlosnyNeporostniPrvek;
  // The suffix is appended to the plain name, so "_BZL" gives MAJ_KOD_BZL. The alias has no
  // storage of its own: it reads and writes the base field through the accessors.
  PublishAlias<std::int32_t>(b, "MAJ_KOD" + sfx, &N::MAJ_KOD, &N::SetMAJ_KOD);
  PublishAlias<std::int32_t>(b, "MAJ_DRUH" + sfx, &N::MAJ_DRUH, &N::SetMAJ_DRUH);
  PublishAlias<std::int32_t>(b, "KVAL_P" + sfx, &P::KVAL_P, &P::SetKVAL_P);
  PublishAlias<std::int32_t>(b, "POT_VLAST" + sfx, &P::POT_VLAST, &P::SetPOT_VLAST);
  // KAT_PAR_KOD and POT_VLAST are two names for one value, so a write through either shows in
  // both.
  PublishAlias<std::int32_t>(b, "KAT_PAR_KOD" + sfx, &P::POT_VLAST, &P::SetPOT_VLAST);
  PublishAlias<std::string>(b, "SKUPPARC" + sfx, &P::SKUPPARC, &P::SetSKUPPARC);
  PublishAlias<std::string>(b, "INV_CIS" + sfx, &N::INV_CIS, &N::SetINV_CIS);
}

// These two names can be read and written but stay out of streams, unlike the columns of
// publishLandColumns.
template <class C>
void publishOfficeColumns(ClassBuilder<C>& b, const std::string& sfx) {
  using P = TLesniPlosnyPrvek;
  PublishAlias<std::int32_t>(b, "KU_KOD" + sfx, &P::KU_KOD, &P::SetKU_KOD).neverStored();
  PublishAlias<std::int32_t>(b, "LES_URAD" + sfx, &P::LES_URAD, &P::SetLES_URAD).neverStored();
}

}  // namespace

// ---- TBezlesi --------------------------------------------------------------------------

TBezlesi::TBezlesi() = default;

// The lambda lists the columns this class adds; those of its bases, such as KU_KOD, are inherited
// under their plain names. Pointers through P and N reach base fields, those through C the members
// of TBezlesi.
LHP_DEFINE_CLASS(TBezlesi, [](ClassBuilder<TBezlesi>& b) {
  using C = TBezlesi;
  using P = TLesniPlosnyPrvek;
  using N = TLesniPlosnyNeporostniPrvek;
  PublishAlias<double>(b, "BZL_P0", &P::Plocha0, &P::SetPlocha0);
  PublishAlias<double>(b, "BZL_V", &P::Vymera, &P::SetVymera);
  b.field("BZL_VYUZ", &C::bzlVyuz_);
  // BZL_DRUH, not BZL_VYUZ, is the name over the shared VYUZITI; BZL_VYUZ has its own member
  // bzlVyuz_. The other two land kinds split the pair the same way.
  PublishAlias<std::string>(b, "BZL_DRUH", &N::VYUZITI, &N::SetVYUZITI);
  publishLandColumns(b, "_BZL");
  // Published through the setter rather than as a field, because a new number must also rename the
  // element.
  b.prop("BZL", &C::BZL, &C::SetBZL);
  b.readOnly("CeleOznaceni", &C::CeleOznaceni).neverStored();
  PublishAlias<double>(b, "BZL_P", &P::Plocha, &P::SetPlocha);
  publishOfficeColumns(b, "_BZL");
  // These calls add further columns to the same class. BZL_P_st and BZL_V_st, which
  // VytvorVlastnosti lists, come from here and not from the lines above.
  PublishAreas(b);
  PublishCodeListNames(b);
  PublishExchangeForms(b);
})

void TBezlesi::SetBZL(std::int32_t v) {
  bzl_ = v;
  // The key has to follow the number; assigning bzl_ directly would leave the element under its
  // old name.
  prejmenujNaCislo(v, nullptr);
}
std::string TBezlesi::CeleOznaceni() const { return oznaceniSKlicem(" Bezlesí: ", bzl_); }

void TBezlesi::VytvorVlastnosti() {
  // The names are plain strings that the compiler cannot check, so a renamed column must be
  // changed here too. Area and extent appear in their text forms, and a value with two names, such
  // as POT_VLAST_BZL and KAT_PAR_KOD_BZL, is listed once.
  vytvorVlastnostiZeSeznamu({"BZL", "MAJ_KOD_BZL", "MAJ_DRUH_BZL", "KU_KOD_BZL", "LES_URAD_BZL", "BZL_P_st",
                             "BZL_V_st", "KVAL_P_BZL", "BZL_VYUZ", "BZL_DRUH", "POT_VLAST_BZL", "SKUPPARC_BZL",
                             "INV_CIS_BZL"});
}

// ---- TJinyPozemek ----------------------------------------------------------------------

TJinyPozemek::TJinyPozemek() = default;

LHP_DEFINE_CLASS(TJinyPozemek, [](ClassBuilder<TJinyPozemek>& b) {
  using C = TJinyPozemek;
  using P = TLesniPlosnyPrvek;
  using N = TLesniPlosnyNeporostniPrvek;
  b.field("JP_PUPFL", &C::jpPupfl_);
  PublishAlias<double>(b, "JP_P0", &P::Plocha0, &P::SetPlocha0);
  PublishAlias<double>(b, "JP_V", &P::Vymera, &P::SetVymera);
  b.field("JP_VYUZ", &C::jpVyuz_);
  PublishAlias<std::string>(b, "JP_DRUH", &N::VYUZITI, &N::SetVYUZITI);
  // Both names share druhPoz_: the plain one and the one with the suffix give the same value.
  b.field("DRUH_POZ", &C::druhPoz_);
  b.field("DRUH_POZ_JP", &C::druhPoz_);
  publishLandColumns(b, "_JP");
  b.prop("JP", &C::JP, &C::SetJP);
  b.readOnly("CeleOznaceni", &C::CeleOznaceni).neverStored();
  PublishAlias<double>(b, "JP_P", &P::Plocha, &P::SetPlocha);
  publishOfficeColumns(b, "_JP");
  PublishAreas(b);
  PublishCodeListNames(b);
  PublishExchangeForms(b);
})

void TJinyPozemek::SetJP(std::int32_t v) {
  jp_ = v;
  // As for TBezlesi, the number is stored first and the element then renamed to match it.
  prejmenujNaCislo(v, nullptr);
}
std::string TJinyPozemek::CeleOznaceni() const { return oznaceniSKlicem(" JinPoz: ", jp_); }

void TJinyPozemek::VytvorVlastnosti() {
  // DRUH_POZ_JP is listed and its twin DRUH_POZ is not, so the shared value appears once.
  vytvorVlastnostiZeSeznamu({"JP", "MAJ_KOD_JP", "MAJ_DRUH_JP", "KU_KOD_JP", "LES_URAD_JP", "JP_P_st", "JP_V_st",
                             "KVAL_P_JP", "JP_VYUZ", "JP_DRUH", "POT_VLAST_JP", "SKUPPARC_JP", "DRUH_POZ_JP",
                             "INV_CIS_JP"});
}

// ---- TOstatni --------------------------------------------------------------------------

TOstatni::TOstatni() = default;

// This class answers to two prefixes, OST and OP. Both lead to the same data, so writing OP_V
// changes OST_V as well.
LHP_DEFINE_CLASS(TOstatni, [](ClassBuilder<TOstatni>& b) {
  using C = TOstatni;
  using P = TLesniPlosnyPrvek;
  using N = TLesniPlosnyNeporostniPrvek;
  PublishAlias<double>(b, "OST_P0", &P::Plocha0, &P::SetPlocha0);
  PublishAlias<double>(b, "OST_V", &P::Vymera, &P::SetVymera);
  b.field("OST_VYUZ", &C::ostVyuz_);
  PublishAlias<std::string>(b, "OP_DRUH", &N::VYUZITI, &N::SetVYUZITI);
  b.field("DRUH_POZ", &C::druhPoz_);
  b.field("DRUH_POZ_OST", &C::druhPoz_);
  publishLandColumns(b, "_OST");
  // Shares ostVyuz_ with OST_VYUZ, whereas OP_DRUH goes to VYUZITI.
  b.field("OP_VYUZ", &C::ostVyuz_);
  PublishAlias<double>(b, "OP_V", &P::Vymera, &P::SetVymera);
  PublishAlias<double>(b, "OP_P0", &P::Plocha0, &P::SetPlocha0);
  b.prop("OST", &C::OST, &C::SetOST);
  b.readOnly("CeleOznaceni", &C::CeleOznaceni).neverStored();
  // Uses the accessors of OST, so a number written as OP renames the element too.
  b.prop("OP", &C::OST, &C::SetOST);
  PublishAlias<double>(b, "OST_P", &P::Plocha, &P::SetPlocha);
  PublishAlias<double>(b, "OP_P", &P::Plocha, &P::SetPlocha);
  publishOfficeColumns(b, "_OST");
  // The nullptr stands where a setter would be, which makes the owner readable but not writable.
  b.template computed<TPorost*>("OwnerPorost", [](const C& c) { return c.OwnerPorost(); }, nullptr).neverStored();
  PublishAreas(b);
  PublishCodeListNames(b);
  PublishExchangeForms(b);
})

void TOstatni::SetOST(std::int32_t v) {
  ost_ = v;
  prejmenujNaCislo(v, nullptr);
}
std::string TOstatni::CeleOznaceni() const { return oznaceniSKlicem(" Ostatni: ", ost_); }

void TOstatni::VytvorVlastnosti() {
  // OP_DRUH stands among the OST names because the shared use has no name with the OST prefix.
  vytvorVlastnostiZeSeznamu({"OST", "MAJ_KOD_OST", "MAJ_DRUH_OST", "KU_KOD_OST", "LES_URAD_OST", "OST_P_st",
                             "OST_V_st", "KVAL_P_OST", "OST_VYUZ", "POT_VLAST_OST", "SKUPPARC_OST",
                             "DRUH_POZ_OST", "OP_DRUH", "INV_CIS_OST"});
}

// ---- the sets --------------------------------------------------------------------------

LHP_DEFINE_CLASS_NOPROPS(TBezlesiMN)
TBezlesi* TBezlesiMN::Bezlesi() const { return As<TBezlesi>(AktualniPrvek()); }

LHP_DEFINE_CLASS_NOPROPS(TJinyPozemekMN)
TJinyPozemek* TJinyPozemekMN::JinyPozemek() const { return As<TJinyPozemek>(AktualniPrvek()); }

// The set adds no properties of its own; the accessor gives the current element its concrete type.
LHP_DEFINE_CLASS_NOPROPS(TOstatniMN)
TOstatni* TOstatniMN::Ostatni() const { return As<TOstatni>(AktualniPrvek()); }

}  // namespace lhp
