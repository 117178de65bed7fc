#pragma once
// One interface over every source a plan is read from: open it, read the
// unit header and the code lists, list the compartments, load one
// compartment with its whole tree, end. Each source of the suite answers it
// through a thin adapter over its own loader: the 1998 and 1997 Paradox
// data sets, the exchange standard, the old 160-column records, the plan
// database and the enterprise database.
//
// Call order: Open first (nothing else before it succeeds), then the rest
// in any order and as often as needed, End last. A compartment is handed
// over whole: a loader error frees what was built and reaches the caller.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lhp {
class TLHC;
class TOddeleni;
class tciselnik;
namespace engine {
class ServerConnection;
}
}  // namespace lhp

namespace lhp::sources {

struct Ovr98Options;
struct OvrOptions;

class PlanSource {
 public:
  virtual ~PlanSource() = default;
  // Opens the source; false when it cannot be opened (what is missing has
  // been reported by the source's own loader).
  virtual bool Open() = 0;
  // The unit header into the record.
  virtual void ReadHeader(TLHC& lhc) = 0;
  // The code-list object the source fills or hands its tables to; nil for a
  // source that carries no code lists (old records, the plan database: the
  // program's own code lists serve them).
  virtual tciselnik* CodeLists() = 0;
  // The numbers of the compartments, ascending, each once.
  virtual std::vector<std::int32_t> Compartments() = 0;
  // The compartment of that number with its whole tree, detached; nil when
  // the source holds none of it.
  virtual std::unique_ptr<TOddeleni> LoadCompartment(std::int32_t number) = 0;
  // Closes the source and frees what it holds.
  virtual void End() = 0;
};

// The 1998 data set its settings name (the form asks nothing).
std::unique_ptr<PlanSource> MakeParadox98Source(const Ovr98Options& options);
// The 1997 data set its settings name.
std::unique_ptr<PlanSource> MakeParadox97Source(const OvrOptions& options);
// An exchange-standard directory in the 1998 layout; the code lists of the
// program directory's "ciselnik" complete what the directory lacks.
std::unique_ptr<PlanSource> MakeExchangeSource(const std::filesystem::path& dir,
                                               const std::filesystem::path& programDir);
// A directory of old 160-column records (the unit of the first valid file).
std::unique_ptr<PlanSource> MakeOldRecordsSource(const std::filesystem::path& dir,
                                                 const std::filesystem::path& programDir);
// Unit (kod, id) of the plan database on an open connection.
std::unique_ptr<PlanSource> MakePlanDatabaseSource(std::shared_ptr<engine::ServerConnection> connection,
                                                   std::int64_t kod, std::int64_t id);
// Unit (LHC_KOD, LHC_ID) of the enterprise database on an open connection;
// read only.
std::unique_ptr<PlanSource> MakeEnterpriseSource(std::shared_ptr<engine::ServerConnection> connection,
                                                 std::int64_t kod, std::int64_t lhcId);

}  // namespace lhp::sources
