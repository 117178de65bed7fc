// The presentation facade's owner values and bark-beetle balance.
#include "forest/facade/presentation_facade.h"

#include <string>

#include "forest/management/code_list_container.h"
#include "forest/management/management_records.h"
#include "forest/management/owners.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/class_builder.h"

namespace lhp {

namespace {

using F = TLHCPrezCele;

// Facade names, in published order; each reads the owner's property of the same name.
const char* const kOwnerValues[] = {
    "LV_C",        "PARCIS_C",     "PARPOD_C",     "PARDIL_C",      "PARVYM_C",    "DRUH_POZ_C",
    "PUPFL_C",     "TEZB_VYP_C",   "TEZB_MAX_C",   "LesniPoz_C",    "JinePoz_C",   "RodneCis_C",
    "JmePrijm_C",  "ICO_C",        "ObchodJm_C",   "Zastupce_C",    "PSC_C",       "AdrObec_C",
    "AdrUlice_C",  "AdrCDomu_C",   "Obec_C",       "OSTATNI_C",     "KOD_C",       "DOPLKOD_C",
    "CISJEDN_C",   "DATVYDANI_C",  "UZIVATEL_C",   "ZADATEL_C",     "CISORG_C",    "ODB_SPR_C",
    "NAJDATE_C",   "NAJPLAT_C",    "CJ_ROZHOD_C",  "NAHRADA_C",     "POZN_C",      "UZIV_C",
    "DOHODA_C",    "CjOU_C",       "LES_URAD_nazev_C", "JmePrijmZpln_C", "PSCZpln_C", "EMailZpln_C",
    "ObecZpln_C",  "TelefonZpln_C", "UliceZpln_C", "CDomuZpln_C",   "FaxZpln_C",   "VPred_C",
    "DnePred_C",   "PrilohyPred_C", "ZastOU_C",    "TEZB_VYCH_C",   "ZAS_CEL_C",   "PSC_txt_C"};

// The owner's property a facade name reads where the two differ.
std::string ownerProperty(const std::string& facadeName) {
  return facadeName == "LES_URAD_nazev_C" ? "LES_URAD_nazev_C1" : facadeName;
}

// The owner record of the current stand; nil without a stand, a container or a match.
const TObecnyLesniPrvek* ownerOfStand(const F& f) {
  const TPorost* p = f.AktualniPorostKdyzJe();
  if (!p) return nullptr;
  const auto* container = As<TCiselGremo>(f.PrezentovanyLHC().ciselGremoOwnEnt());
  const TmajetkyMN* owners = container ? container->majetkyMN() : nullptr;
  if (!owners) return nullptr;
  return owners->NajdiMajetek(std::to_string(p->MAJ_DRUH()), std::to_string(p->MAJ_KOD()));
}

enum class BalanceValueKind : std::uint8_t { Prirustek, Ubytek, KonecnyStav };

// One value of element month (0..12) of the balance of the balance year.
std::int32_t balanceValue(const F& f, int month, BalanceValueKind kind) {
  TRadekLHEvidenceMN* records = f.PrezentovanyLHC().RadekLHEvidenceMN();
  if (!records) return 0;
  TMesicKurovceMN* balance = records->BilanceKurovce(f.RokBilanceKurovce());
  const auto* m = balance ? As<TMesicKurovce>(balance->GetElement(month)) : nullptr;
  if (!m) return 0;
  switch (kind) {
    case BalanceValueKind::Prirustek: return m->Prirustek;
    case BalanceValueKind::Ubytek: return m->Ubytek;
    case BalanceValueKind::KonecnyStav: return m->KonecnyStav;
  }
  return 0;
}

void publishBalance(ClassBuilder<F>& b, const std::string& name, int month, BalanceValueKind kind) {
  b.computed<std::int32_t>(
      name, [month, kind](const F& f) { return balanceValue(f, month, kind); }, nullptr);
}

}  // namespace

void PublishFacadeOwnerValues(ClassBuilder<TLHCPrezCele>& b) {
  BeginFacadeFamily(b, "owner values");
  const ClassInfo& owner = Tmajetky::staticClass();
  for (const char* name : kOwnerValues) {
    const PropInfo* target = owner.find(ownerProperty(name));
    LHP_ASSERT(target != nullptr && target->readable(), "an owner value names a property owners do not publish");
    PublishFacadeValueOf(b, name, &ownerOfStand, *target, "");
  }

  BeginFacadeFamily(b, "bark-beetle balance");
  publishBalance(b, "KonStavKurovce0", 0, BalanceValueKind::KonecnyStav);
  for (int m = 1; m <= 12; ++m) {
    const std::string n = std::to_string(m);
    publishBalance(b, "PrirustekKurovce" + n, m, BalanceValueKind::Prirustek);
    publishBalance(b, "UbytekKurovce" + n, m, BalanceValueKind::Ubytek);
    publishBalance(b, "KonStavKurovce" + n, m, BalanceValueKind::KonecnyStav);
  }

  // Not one of the balance values: the year they are of, process-wide.
  BeginFacadeFamily(b, "balance year");
  b.prop("RokBilanceKurovce", &F::RokBilanceKurovce, &F::SetRokBilanceKurovce).neverStored();
}

}  // namespace lhp
