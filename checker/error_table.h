#pragma once
// The error table TB_CHyby.DB: one row per finding of a check run, in the
// plan-data directory (database DB_QK98), re-created at the start of every
// run and read back in the order the rows were appended by the error grid
// and the printed report.
//
// The layout is fixed (other programs read the table): Odd long, Dil A1,
// Por A1, Skup A12, Etaz A3, CisKont long, Poznamka A250, no key. A label
// wider than its field is cut to what the field holds and the row's message
// then begins with the full labels, so the finding still names its element.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value.h"

namespace lhp {
class TOddeleni;
namespace engine {
class Session;
class Table;
}
}  // namespace lhp

namespace lhp::checker {

inline constexpr const char* kErrorTableName = "TB_CHyby.DB";
inline constexpr const char* kErrorTableDatabase = "DB_QK98";
inline constexpr int kMessageWidth = 250;

// The markers of a designation path that ends early; the row's message follows them.
inline constexpr const char* kNoCompartment = "Oddeleni=NIL";
inline constexpr const char* kNoSubCompartment = "Dilec=NIL";
inline constexpr const char* kNoStand = "Porost=NIL";
inline constexpr const char* kNoStandGroup = "porostniSkupina=NIL";
inline constexpr const char* kNoLayer = "Etaz =NIL";

// The seven fields in their order.
const std::vector<engine::FieldDef>& errorTableFields();

// One row as read back; designation fields the row's depth does not cover are empty.
struct ErrorRow {
  std::optional<std::int32_t> Odd;
  std::optional<std::string> Dil;
  std::optional<std::string> Por;
  std::optional<std::string> Skup;
  std::optional<std::string> Etaz;
  std::optional<std::int32_t> CisKont;
  std::string Poznamka;
  friend bool operator==(const ErrorRow&, const ErrorRow&) = default;
};

// A check run's claim on its plan's error table, from the table's
// re-creation to the run's end: while it lives, a second run on the plan
// (another program's or this one's) is told the table is busy instead of
// replacing the table under this run's writes. It is an exclusive flock of
// the plan-data directory, the lock VytvorTabulkuChyb takes while it
// replaces the table.
class ErrorTableClaim {
 public:
  // Throws engine::EngineError "Table is busy" when another run holds the
  // directory (an unreadable directory gives no claim and the re-creation
  // reports it).
  explicit ErrorTableClaim(const std::filesystem::path& directory);
  ~ErrorTableClaim();
  ErrorTableClaim(const ErrorTableClaim&) = delete;
  ErrorTableClaim& operator=(const ErrorTableClaim&) = delete;

  const std::filesystem::path& directory() const { return directory_; }

 private:
  std::filesystem::path directory_;
  int fd_ = -1;
};

// VytvorTabulkuChyb: replaces the table in the directory of the
// component's database (its database name set by the caller) by an empty
// one and opens the component on it, in the session given. The new table is written beside
// the old one and renamed over it, so a kill at any step leaves either the
// old table or the new one, whole. Engine errors (directory not writable)
// reach the caller.
void VytvorTabulkuChyb(engine::Table& table, engine::Session& session);
// The same under a claim of the run, which must be of the table's directory.
void VytvorTabulkuChyb(engine::Table& table, engine::Session& session, const ErrorTableClaim& claim);

// ZapisChybu: appends one finding. The designation is read from the
// compartment's chain of current elements down to the depth (0 compartment,
// 1 sub-compartment, 2 stand, 3 stand group, 4 layer). A missing element on
// the way gives its marker before the message and the fields filled so far;
// a nil compartment gives kNoCompartment and no designation. The message is
// cut to 250 characters.
void ZapisChybu(const TOddeleni* compartment, engine::Table& table, int number, std::string_view message,
                int depth);

// The values of the row ZapisChybu would append, in the table's field order,
// the designation read now; ZapisChyby posts such rows later.
std::vector<engine::Value> RadekChyby(const TOddeleni* compartment, int number, std::string_view message, int depth);
// Appends rows made by RadekChyby in one bulk post: another reader sees all
// of them when it returns, and a kill part way leaves the table whole.
void ZapisChyby(engine::Table& table, const std::vector<std::vector<engine::Value>>& rows);

// Every row of the open component in physical order (its cursor ends on the last row).
std::vector<ErrorRow> readErrorRows(engine::Table& table);
// Every row of TB_CHyby.DB in a plan-data directory; empty when it has none.
std::vector<ErrorRow> readErrorTable(const std::filesystem::path& planDirectory);

}  // namespace lhp::checker
