#pragma once
// The check engine: one walk over a fully loaded compartment that makes each
// element current in its set and runs the checks of its level in a fixed
// order, recording the elements that cannot be made current (and keys that
// two elements share) as structural anomalies, check 999.
//
// Checks are entries of a table, number -> routine over a CheckContext; the
// walk calls every entry of each level's list that the table holds, and each
// check tests its own bit in the set first. The table of this build holds
// the checks it performs (isCheckBuilt); tests put recording entries in.
//
// The chain of current elements is read through the context's getters,
// which throw CheckError where an element is missing, never hand out nil.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/exceptions.h"
#include "checker/check_set.h"
#include "engine/value.h"

namespace lhp {
class TOddeleni;
class TDilec;
class TPorost;
class TPorostniSkupina;
class TEtaz;
class TDrevina;
class TPoskozeni;
class TZalesneni;
class TOstatni;
class TJinyPozemek;
class TBezlesi;
class TKategorie1;
class PametHS;
namespace engine {
class Table;
}
}  // namespace lhp

namespace lhp::checker {

class tHarvoNacti;
class GisRowIndex;
struct GisRunAnswers;

// A missing element where a check needs one, or a check that failed.
class CheckError : public Exception {
 public:
  using Exception::Exception;
};

// Where in the walk a check is called.
enum class CheckLevel {
  Compartment,
  SubCompartment,
  Stand,
  OtherArea,    // TOstatni
  OtherLand,    // TJinyPozemek
  Unstocked,    // TBezlesi
  Category,
  StandGroup,
  Layer,
  Species,
  Damage,
  Afforestation,
};

// The table entry of the area-quality group (one routine per kind of
// element, recording under 68, 69 or 98).
inline constexpr int kAreaQualityGroup = 6898;

// The texts of the structural anomalies.
inline constexpr const char* kNilSubCompartment = " Dilec=nil.";
inline constexpr const char* kNilStand = " Porost=nil.";
inline constexpr const char* kNilOtherArea = " Ostatni pozemek=nil.";
inline constexpr const char* kNilOtherLand = "Jiný pozemek=nil.";
inline constexpr const char* kNilUnstocked = " Bezlesi=nil.";
inline constexpr const char* kNilCategory = " Kategorie=nil.";
inline constexpr const char* kNilStandGroup = " PorostniSkupina=nil.";
inline constexpr const char* kNilLayer = " Etáž=nil.";
inline constexpr const char* kNilSpecies = " Dřevina=nil.";  // + "\"" + DR_ZKR + "\"" + Name + "\""
inline constexpr const char* kNilDamage = " Poskozeni=nil.";
inline constexpr const char* kNilAfforestation = " Zalesneni=nil.";

class CheckEngine;

// What a check sees: the compartment, the error table, the set, the level
// it is called at and the current elements.
class CheckContext {
 public:
  CheckContext(CheckEngine& engine, TOddeleni& compartment, engine::Table& errors, const TMnozinaKontrol& set);

  TOddeleni& oddeleni() const { return compartment_; }
  engine::Table& chyby() const { return errors_; }
  const TMnozinaKontrol& kontroly() const { return set_; }
  bool enabled(int number) const { return set_.contains(number); }
  CheckLevel level() const { return level_; }
  CheckEngine& engine() const { return engine_; }

  // The current element of each level; CheckError naming the level when missing.
  TDilec& dilec() const;
  TPorost& porost() const;
  TPorostniSkupina& porostniSkupina() const;
  TEtaz& etaz() const;
  TDrevina& drevina() const;
  TPoskozeni& poskozeni() const;
  TZalesneni& zalesneni() const;
  TOstatni& ostatni() const;
  TJinyPozemek& jinyPozemek() const;
  TBezlesi& bezlesi() const;
  TKategorie1& kategorie() const;
  // The stand group that owns the current layer (TEtaz::OwnerPorostniSkupina,
  // nil when none), found once for each layer the walk makes current.
  const TPorostniSkupina* skupinaEtaze() const;

  // Appends a finding, the designation read from the current chain (ZapisChybu).
  void ZapisChybu(int number, std::string_view message, int depth) const;
  // A modal message of a check; goes to the engine's message sink.
  void zprava(const std::string& text) const;

  void setLevel(CheckLevel level) { level_ = level; }

 private:
  friend class CheckEngine;

  // The elements the walk has made current, so that the getters need not
  // climb the chain for every check; nil where the walk has set none (a
  // context outside a walk, a level not reached), and the getter reads the
  // chain. A check that moves a current element puts it back.
  struct Walked {
    TDilec* dilec = nullptr;
    TPorost* porost = nullptr;
    TPorostniSkupina* skupina = nullptr;
    TEtaz* etaz = nullptr;
    TDrevina* drevina = nullptr;
    TPoskozeni* poskozeni = nullptr;
    TZalesneni* zalesneni = nullptr;
    // The owner group of `etaz` once asked for (ownerOf is the layer it is of).
    mutable const TEtaz* ownerOf = nullptr;
    mutable const TPorostniSkupina* owner = nullptr;
  };

  CheckEngine& engine_;
  TOddeleni& compartment_;
  engine::Table& errors_;
  const TMnozinaKontrol& set_;
  CheckLevel level_ = CheckLevel::Compartment;
  Walked walked_;
};

using CheckRoutine = std::function<void(CheckContext&)>;
// number (or kAreaQualityGroup) -> routine.
using CheckTable = std::map<int, CheckRoutine>;

// The checks this build performs.
const CheckTable& builtChecks();

// Which numbers an entry of the table records: every entry its own number,
// and these entries more (check 72's pass over the P0110 rows makes the
// attribute comparisons with the plan; the area-quality group records 68,
// 69 and 98 and not its own number). A check is built when an entry of the
// built table records it.
struct EntryRecords {
  int entry;
  std::vector<int> numbers;
};
const std::vector<EntryRecords>& entryRecords();
// The numbers the entry records.
std::vector<int> recordedBy(int entry);

// The order of the walk: the entries called at each level, as data.
const std::vector<int>& checksOfLevel(CheckLevel level);
// The protected checks of a species row, in order (step marks "1".."4").
const std::vector<int>& protectedSpeciesChecks();

class CheckEngine {
 public:
  explicit CheckEngine(CheckTable table = builtChecks());

  // Where the messages of the walk and of checks go (a message box in the
  // program); without one they are dropped.
  void setMessageSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
  void zprava(const std::string& text) const;

  const CheckTable& table() const { return table_; }

  // KontrolujOddeleni: walks the compartment and appends the findings to the
  // open error table. A protected check (65, 66, 94, 95) that fails is
  // reported (message and one 999 row naming the check and the species) and
  // the block goes on with its next check; any other error leaves the walk
  // (rows written so far stay).
  void KontrolujOddeleni(TOddeleni& compartment, engine::Table& errors, const TMnozinaKontrol& set);

  // Inside a check run the rows of several compartments are posted
  // together (each bulk post opens a journal and rewrites the table's
  // header), at the latest when kRowsPerPost are waiting; ZapisCekajiciChyby
  // posts what waits. The run posts the rest when it ends, however it ends.
  static constexpr std::size_t kRowsPerPost = 4096;
  void SetSpolecneZapisy(bool on) { spolecneZapisy_ = on; }
  void ZapisCekajiciChyby(engine::Table& errors);

  // Inside a check run the code lists are read once when it starts and
  // nothing changes them until it ends: what the code-list checks learnt of
  // them (the lists found, the codes of each) holds from one compartment to
  // the next. Outside a run it is dropped for every compartment.
  // The management-set lookups of the rules (PametHS) are kept the same way.
  void SetCiselnikyStaleVBehu(bool on) {
    ciselnikyStale_ = on;
    codeListMemo.reset();
    pametHS_.reset();
  }

  // Set while the next lookup in P0110 / P0135 is the first of the run.
  bool PrvniHledaniP0110 = true;
  bool PrvniHledaniP0135 = true;

  // True the first time a key is asked for in this engine's run: what a
  // check says once per run (a code list it cannot read) is keyed here.
  bool PoprveVBehu(const std::string& key) { return jednouVBehu_.insert(key).second; }
  // A new run: what was said once is said again.
  void ZacniBeh();
  // The GIS reader of the compartment being walked: made when the walk of
  // a compartment starts and freed when it ends (CheckError outside a walk).
  tHarvoNacti& HarvoNacti() const;
  // The settings file whose HARVO the GIS reader reads and writes; empty:
  // the file in force for the program.
  std::filesystem::path zrkIni;

 private:
  friend class CheckContext;

  void walkCompartment(CheckContext& ctx, TOddeleni& compartment);
  void run(CheckContext& ctx, CheckLevel level);
  void walkStand(CheckContext& ctx, TPorost& stand);
  void walkGroup(CheckContext& ctx, TPorostniSkupina& group);
  void walkLayer(CheckContext& ctx, TEtaz& layer);
  void walkSpecies(CheckContext& ctx, TDrevina& species);

  CheckTable table_;
  // The entries of each level's list that the table holds, in the list's
  // order, and those of the protected species block with their numbers:
  // found once, not per element.
  std::vector<std::vector<CheckRoutine>> levelRoutines_;
  std::vector<std::pair<int, CheckRoutine>> protectedRoutines_;
  std::function<void(const std::string&)> sink_;
 public:
  // What the code-list checks keep while one compartment is walked (the
  // lists they found and the codes each holds); made by them, dropped when
  // the walk of a compartment starts (of a run, when SetCiselnikyStaleVBehu).
  struct CodeListMemo;
  std::shared_ptr<CodeListMemo> codeListMemo;

 private:
  // The rows of the compartment being walked, posted together when its walk
  // ends (also when it fails); outside a walk a row is posted at once.
  std::vector<std::vector<engine::Value>>* rows_ = nullptr;
  std::vector<std::vector<engine::Value>> waiting_;
  bool spolecneZapisy_ = false;
  bool ciselnikyStale_ = false;
  std::set<std::string> jednouVBehu_;
  std::shared_ptr<PametHS> pametHS_;
  std::shared_ptr<tHarvoNacti> harvo_;
  std::shared_ptr<GisRowIndex> gisIndex_;  // the GIS tables' records by compartment, for the engine's life
  std::shared_ptr<GisRunAnswers> gisAnswers_;  // what the user answered about the GIS tables in this run
};

// KontrolujOddeleni with the built checks and no message sink.
void KontrolujOddeleni(TOddeleni& compartment, engine::Table& errors, const TMnozinaKontrol& set);

}  // namespace lhp::checker
