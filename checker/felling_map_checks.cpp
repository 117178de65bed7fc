// The checks of planned final fellings against the GIS felling map.
#include "checker/felling_map_checks.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "base/number_format.h"
#include "checker/built_checks.h"
#include "checker/gis_tables.h"
#include "checker/model_additions.h"
#include "engine/engine_error.h"
#include "engine/table.h"
#include "engine/value_util.h"
#include "forest/base/forest_rounding.h"
#include "forest/tree/plan_tree.h"
#include "framework/tools/general_helpers.h"

namespace lhp::checker {

namespace {

// A number column of the current row; `fallback` when the column is
// missing, blank or holds no number (a damaged map must not end the run).
double numberOf(engine::Table& rows, std::string_view column, double fallback) {
  if (!rows.hasField(column) || rows.isNull(column)) return fallback;
  try {
    return rows.asFloat(column);
  } catch (const engine::EngineError&) {
    return fallback;
  }
}

std::int32_t hatchCodeOf(engine::Table& rows) {
  const double v = numberOf(rows, "KOD_SRF", 0);
  if (!std::isfinite(v) || v != std::nearbyint(v) || std::fabs(v) > 2147483647.0) return 0;  // selects no slot
  return static_cast<std::int32_t>(v);
}

std::string area(double v) { return FloatToStrFFixed(v, 6, 3); }

// Reading the map: the slots of every group of the compartment cleared,
// then each row's area added to the slot of its hatch code. The final
// fellings' areas are also summed weighted by the row's PROCENTO.
void readMap(CheckContext& ctx, engine::Table& rows, FinalFellingShares& shares) {
  TOddeleni& odd = ctx.oddeleni();
  VynulujPlochyP0135(odd);
  TDilecMN* dilMn = odd.DilecMN();
  for (rows.first(); !rows.eof(); rows.next()) {
    const std::string dil = rows.asString("DILEC");
    const std::string por = rows.asString("POROST");
    const std::string skup = rows.asString("SKUPINA");
    const std::string cislo = rows.hasField("CISLO") ? rows.asString("CISLO") : std::string();
    const double plocha = numberOf(rows, "PLOCHA", 0);
    const std::int32_t srafa = hatchCodeOf(rows);
    const double procento = numberOf(rows, "PROCENTO", 100);
    const std::string missing = "Skupina \"" + std::to_string(odd.ODD()) + dil + por + skup +
                                "\" je v P0135 ale není v zápisníku. Číslo plochy v P0110 je " + cislo;
    TDilec* dilec = nullptr;
    if (dilMn) {
      dilMn->SetJmenoAktualnihoPrvku(dil);
      dilec = As<TDilec>(dilMn->AktualniPrvek());
    }
    if (!dilec) {
      ctx.ZapisChybu(kFellingMapCheck, missing, 0);
      continue;
    }
    TPorostMN* porMn = dilec->PorostMN();
    porMn->SetJmenoAktualnihoPrvku(por);
    TPorost* porost = As<TPorost>(porMn->AktualniPrvek());
    if (!porost) {
      ctx.ZapisChybu(kFellingMapCheck, missing, 1);
      continue;
    }
    TPorostniSkupinaMN* pskMn = porost->PorostniSkupinaMN();
    pskMn->SetJmenoAktualnihoPrvku(skup);
    TPorostniSkupina* group = As<TPorostniSkupina>(pskMn->AktualniPrvek());
    if (!group) {
      ctx.ZapisChybu(kFellingMapCheck, missing, 2);
      continue;
    }
    group->SetSRAFA(srafa);
    group->SetPl_Zasahu_P0135(group->Pl_Zasahu_P0135() + plocha);
    if (TPorostniSkupina::SlotZasahuP0135(srafa) == 1) shares.add(group, plocha, procento);
  }
}

void compareFellings(CheckContext& ctx, const FinalFellingShares& shares) {
  TDilecMN* dilMn = ctx.oddeleni().DilecMN();
  if (!dilMn) return;
  for (int i = 0; i < dilMn->Count(); ++i) {
    TDilec* dilec = ctx.oddeleni().DilecPodlePoradi(i);
    if (!dilec) continue;
    dilMn->SetAktualniPrvek(dilec);
    TPorostMN* porMn = dilec->PorostMN();
    for (int j = 0; j < porMn->Count(); ++j) {
      TPorost* porost = dilec->PorostPodlePoradi(j);
      if (!porost) continue;
      porMn->SetAktualniPrvek(porost);
      TPorostniSkupinaMN* pskMn = porost->PorostniSkupinaMN();
      for (int k = 0; k < pskMn->Count(); ++k) {
        TPorostniSkupina* group = porost->PorostniSkupinaPodlePoradi(k);
        if (!group) continue;
        pskMn->SetAktualniPrvek(group);
        const std::int32_t srafa = group->SRAFA();
        group->SetSRAFA(1);  // the final-felling slot
        const double toP0135 = group->Pl_Zasahu_P0135();
        group->SetSRAFA(srafa);
        const std::string text = FinalFellingFinding(toP0135, shares.percentage(group), group->Skup_TO_P());
        if (!text.empty()) ctx.ZapisChybu(kFellingMapCheck, text, 3);
      }
    }
  }
}

void KontrolaTezebP0135(CheckContext& ctx) {
  if (!ctx.enabled(kFellingMapCheck)) return;
  CheckEngine& engine = ctx.engine();
  tHarvoNacti& reader = engine.HarvoNacti();
  TOddeleni& odd = ctx.oddeleni();
  struct FreeQuery {
    tHarvoNacti& reader;
    ~FreeQuery() { reader.UvolniP0135(); }
  } freeQuery{reader};

  FinalFellingShares shares;
  if (reader.VyhledejP0135(odd.ODD(), engine.PrvniHledaniP0135)) {
    engine.PrvniHledaniP0135 = false;
    readMap(ctx, *reader.Q_P0135(), shares);
  } else if (reader.Vysledek() == kGisNoCompartment) {
    // The map was read and has no hatch in this compartment: every planned
    // final felling is missing from it.
    VynulujPlochyP0135(odd);
  } else {
    // No map at all is not a finding about the plan's fellings.
    ctx.ZapisChybu(kFellingMapCheck, kP0135NotRead, 0);
    return;
  }
  compareFellings(ctx, shares);
}

}  // namespace

void FinalFellingShares::add(const TPorostniSkupina* group, double plocha, double procento) {
  if (procento < 0.001) procento = 100;
  Share& s = shares_[group];
  s.area += plocha;
  s.weighted += plocha * procento;
}

double FinalFellingShares::percentage(const TPorostniSkupina* group) const {
  auto it = shares_.find(group);
  if (it == shares_.end() || std::fabs(it->second.area) < 1e-9) return 100;
  return it->second.weighted / it->second.area;
}

std::string FinalFellingFinding(double mapArea, double percentage, double planArea) {
  const double m = RoundHalfEvenInt(mapArea * percentage) / 100.0;
  const double s = planArea;
  if (SameRounded(3, m, s)) return {};
  if (s < 0.001) return "V P0135 je těžba " + area(m) + " , ale v zápisníku chybí.";
  if (m < 0.001) return "V zápisníku je těžba " + area(s) + ", ale v P0135 chybí.";
  // "At most 0.03 ha or 15 %" is accepted: the limits themselves must not
  // fire through the binary representation of 0.53 - 0.50 or 0.46 / 0.40.
  constexpr double kEps = 1e-9;
  if (std::fabs(m - s) > 0.03 + kEps && std::fabs(1 - m / s) > 0.15 + kEps)
    return "V P0135 je těžba " + area(m) + " ha , ale v zápisníku je " + area(s) + " ha.";
  return {};
}

void addFellingMapChecks(CheckTable& table) { table[kFellingMapCheck] = KontrolaTezebP0135; }

}  // namespace lhp::checker
