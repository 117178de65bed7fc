// The species and site-index values of species and afforestation rows.

#include <exception>
#include <optional>
#include <string>

#include "base/string_helpers.h"
#include "forest/code_lists/code_list.h"
#include "forest/growth/code_list_tables.h"
#include "forest/base/forest_rounding.h"
#include "forest/tree/plan_tree.h"
#include "forest/growth/species_tables.h"

namespace lhp {

namespace {

// Whether the abbreviation is in the species code list: nothing when the
// element reaches no code-list object or the list cannot be read.
std::optional<bool> speciesInList(const TObecnyLesniPrvek& e, const std::string& abbreviation) {
  tciselnik* cis = e.Ciselnik();
  engine::Table* list = cis ? cis->Table(CodeList::tb_DrevCis) : nullptr;
  if (!list) return std::nullopt;
  if (TrimBlanks(abbreviation).empty()) return false;
  try {
    if (tciselnik::JeKodVTabulce(list, "CKOD", abbreviation, true, false)) return true;
    // The lists keep two-letter codes without the blank the rows pad them with.
    std::string bare = abbreviation;
    while (!bare.empty() && bare.back() == ' ') bare.pop_back();
    return bare != abbreviation && tciselnik::JeKodVTabulce(list, "CKOD", bare, true, false);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// ---- TDrevina ---------------------------------------------------------------------------

std::int32_t TDrevina::vekEtaze() const {
  TEtaz* e = OwnerEtaz();
  return e ? e->VEK() : 0;
}

std::int32_t TDrevina::DR_KOD() const {
  tciselnik* cis = Ciselnik();
  return CiselnyKodDreviny(cis ? cis->Table(CodeList::tb_DrevCis) : nullptr, drZkr_);
}

bool TDrevina::Jehlicnaty() const { return JeJehlicnatyModel(RustovaSkupinaDreviny(TrimBlanks(drZkr_))); }

std::optional<bool> TDrevina::DR_ZKROvereni() const { return speciesInList(*this, drZkr_); }

bool TDrevina::DR_ZKRvPoradku() const { return DR_ZKROvereni().value_or(false); }

void TDrevina::SetBON_A(std::int32_t v) {
  if (v >= 1 && v <= 9)
    SetBON_RVyhl(v);
  else
    bonA_ = v;
}

std::int32_t TDrevina::BON_RVyhl() const {
  const int model = RustovaSkupinaDreviny(drZkr_);
  if (model >= kModelShrubs || bonA_ > 50 || bonA_ < 10 || drZkr_.size() >= 5) return 0;
  std::optional<double> r = RelativniBonitaZAbsolutni(model, bonA_);
  return r ? RoundHalfEvenInt(*r) : 0;
}

void TDrevina::SetBON_RVyhl(std::int32_t v) {
  if (v < 0 || v > 9 || drZkr_.size() >= 5) {
    bonA_ = 0;
    return;
  }
  // Shrubs and species without a growth model have no top value: 0.
  std::optional<double> s = AbsolutniBonitaZRelativni(RustovaSkupinaDreviny(drZkr_), v);
  bonA_ = s ? RoundHalfEvenInt(*s) : 0;
}

std::int32_t TDrevina::BON_R() const {
  if (RustovaSkupinaDreviny(drZkr_) >= kModelShrubs) return 0;
  if (bonR_ != 0) return bonR_;
  return RelativniBonitaZTabulky(drZkr_, vekEtaze(), bonA_);
}

std::int32_t TDrevina::BON_AVypoctena() const {
  std::optional<double> deviation;
  return BonitaZVysky(drZkr_, vekEtaze(), vyska_, deviation);
}

bool TDrevina::VyskaAVekVPoradku() const {
  std::optional<double> deviation;
  BonitaZVysky(drZkr_, vekEtaze(), vyska_, deviation);
  return deviation && *deviation < 2;
}

bool TDrevina::BON_AvPoradku() const {
  if (bonA_ % 2 != 0) return false;
  std::optional<SiteIndexRange> range = RozsahBonit(RustovaSkupinaDreviny(drZkr_));
  if (!range) return bonA_ == 0;
  return bonA_ >= range->lowest && bonA_ <= range->highest;
}

// ---- TZalesneni -------------------------------------------------------------------------

bool TZalesneni::Jehlicnaty() const { return JeJehlicnatyModel(RustovaSkupinaDreviny(TrimBlanks(zalDr_))); }

std::optional<bool> TZalesneni::ZAL_DROvereni() const { return speciesInList(*this, zalDr_); }

bool TZalesneni::ZAL_DRvPoradku() const { return ZAL_DROvereni().value_or(false); }

}  // namespace lhp
