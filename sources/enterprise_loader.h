#pragma once
// The read-only loader of the enterprise database (T_ tables keyed by
// LHC_ID and designations, stands also by the owner MAJ_KOD): the list of
// its forest units to choose from, the unit header and one compartment.
//
// It only reads: no transaction is opened, nothing is written. Stands of
// one designation with different owners stay different stands. Conditions
// below a stand group and a layer use the designations as read from the
// database, whatever the tree makes of them; damage rows are matched by the
// species' PROC_SOUS as a whole number.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sources/plan_database.h"

namespace lhp {
class TLHC;
class TOddeleni;
}  // namespace lhp

namespace lhp::sources {

// The enterprise database's form: its database component (alias VZQ,
// database name VZQ_ORAC), unconnected until the load connects it.
class TFOraVZQ {
 public:
  TFOraVZQ() : VZQ_ORAC("VZQ_ORAC") {}
  virtual ~TFOraVZQ() = default;
  TFOraVZQ(const TFOraVZQ&) = delete;
  TFOraVZQ& operator=(const TFOraVZQ&) = delete;
  PlanDatabase VZQ_ORAC;
};

struct EnterpriseUnit {
  std::int64_t kod = 0;
  std::int64_t lhcId = 0;
  std::string nazev;
};

// Connects the enterprise database of the alias with the account of the
// settings (user; password from its owner-only file, never from zrk.ini).
void PripojVZQ(PlanDatabase& db, const PlanAlias& alias, const std::string& user, const std::string& password);

// Every unit of T_LHC in key order (LHC_KOD, LHC_ID).
std::vector<EnterpriseUnit> SeznamLHCVZQ(PlanDatabase& db);

// LHC_KOD, LHC_KOD_ID (= LHC_ID) and LHC_NAZ of the unit; EngineError when
// T_LHC has no such row.
void NactiLHCOracleVZQ(TLHC& lhc, PlanDatabase& db, std::int64_t kod, std::int64_t lhcId);

// The compartments of the unit (ODD other than 0) in order.
std::vector<std::int64_t> OddeleniOracleVZQ(PlanDatabase& db, std::int64_t lhcId);

// Builds one compartment with its whole tree: the given one, or the first
// by number. Nothing when the unit has none (compartment 0 never counts).
std::unique_ptr<TOddeleni> NactiOddeleniOracleVZQ(PlanDatabase& db, std::int64_t lhcId,
                                                  std::optional<std::int64_t> odd = std::nullopt);

}  // namespace lhp::sources
