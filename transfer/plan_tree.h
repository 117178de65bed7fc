#pragma once
// The plan tree of a 1998 data set as the transfer walks it: each level's
// table component of the data form, its parent level (rows link to the
// parent's ID through VAZBA), the column that designates a unit among its
// siblings and the ID.DB counter that numbers its rows. PlanCursors opens a
// form's tables once more on the form's own session, so that the transfer
// reads and deletes by explicit parent identifiers without moving the
// form's components (their grids and rules keep their rows).

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/table.h"

namespace lhp::sources {
class TOvr98;
}  // namespace lhp::sources

namespace lhp::transfer {

enum class PlanLevel {
  Oddeleni,
  Dilec,
  Porost,
  PorPozn,
  Skupina,
  PsPozn,
  Etaz,
  Drevina,
  Poskoz,
  Navrh,
  Bezlesi,
  Ostatni,
  JinyPozemek,
  Prekryv,
  ZvlSt,
};
inline constexpr int kPlanLevelCount = 15;

struct PlanLevelInfo {
  PlanLevel level;
  const char* component;    // the data form's component
  const char* stem;         // the table's file stem, as the journal names it
  std::optional<PlanLevel> parent;
  const char* designation;  // "" when the level designates nothing
  // The ID.DB counter of the level's rows. Special statuses count under
  // their own table's name: a shared counter would hand out identifiers
  // that other writers of ZvlSt.DB give as well.
  const char* counter;
};

const PlanLevelInfo& Info(PlanLevel level);
// The levels whose rows link to a row of this level, in the order their
// rows are deleted.
const std::vector<PlanLevel>& Children(PlanLevel level);
// The level of a journal's table stem; nullopt for none.
std::optional<PlanLevel> LevelOfStem(const std::string& stem);
engine::Table& Component(sources::TOvr98& form, PlanLevel level);

// One cursor per level over a form's plan table, opened on first use (a
// table the form could not open counts as absent).
class PlanCursors {
 public:
  PlanCursors(sources::TOvr98& form, bool readOnly);
  ~PlanCursors();
  PlanCursors(const PlanCursors&) = delete;
  PlanCursors& operator=(const PlanCursors&) = delete;

  sources::TOvr98& form() { return form_; }
  bool available(PlanLevel level);
  // The cursor ranged to the rows whose VAZBA is the parent's ID (every row
  // for compartments).
  engine::Table& children(PlanLevel level, std::int64_t parentId);
  // The cursor ranged to the rows whose VAZBA lies in [from, to], in VAZBA
  // order (not for compartments, which have no VAZBA order).
  engine::Table& childrenIn(PlanLevel level, std::int64_t from, std::int64_t to);
  // The IDs of those rows, in their order (levels with an ID column).
  std::vector<std::int64_t> childIds(PlanLevel level, std::int64_t parentId);
  std::int64_t childCount(PlanLevel level, std::int64_t parentId);
  // The cursor on the row of that ID; false when there is none.
  bool findId(PlanLevel level, std::int64_t id, engine::Table*& cursor);
  // Whether a row's ID lies in [from, to); false for levels without IDs.
  bool hasIdIn(PlanLevel level, std::int64_t from, std::int64_t to);
  // The ID of the child whose designation reads exactly as the text (for
  // compartments: whose number equals the text's number).
  std::optional<std::int64_t> findChild(PlanLevel level, std::int64_t parentId, const std::string& designation);
  // Whether a row links to a parent ID in [from, to); false for compartments.
  bool hasChildIn(PlanLevel level, std::int64_t from, std::int64_t to);
  // A cursor in the table's own order for writing rows, which then cost
  // no cursor order to follow; its new rows may be held in memory until
  // writeHeldAppends() (Table::setHoldAppends).
  engine::Table& writer(PlanLevel level);
  // Appends the record through writer(); hasChildIn() then knows where
  // the new row links without a search.
  void append(PlanLevel level, std::vector<engine::Value>&& record);
  bool hasIdColumn(PlanLevel level);
  // The columns of the level's table (the cursor is not moved).
  const std::vector<engine::FieldDef>& fields(PlanLevel level);
  // Makes the writes through these cursors durable.
  void flush();

 private:
  struct Slot {
    // byNumber: compartments in the order of their number, opened on first use.
    std::unique_ptr<engine::Table> byParent, byId, byNumber, plain;
    bool tried = false, ok = false;
    bool hasId = false;  // the table has an ID column
    int idField = -1;    // its place in byId's records, looked up once
    // What hasChildIn last learnt by a search: at generation `gen` no row
    // linked at or above `floor`; since then `appends` rows went in through
    // append(), linking inside [lo, hi] (known: each link was a whole number).
    // field: VAZBA's place in the records (the columns stay while the
    // generations add up).
    struct LinkProof {
      bool valid = false, known = true;
      int field = -1;
      std::uint64_t gen = 0;
      std::int64_t floor = 0, appends = 0;
      std::int64_t lo = std::numeric_limits<std::int64_t>::max(), hi = std::numeric_limits<std::int64_t>::min();
    } links;
  };
  Slot& slot(PlanLevel level);
  std::unique_ptr<engine::Table> openCursor(PlanLevel level, const char* index);
  // The compartment of that number by a search, when a search can find it
  // (the inner answer: the ID, or none with that number); nullopt when the
  // rows must be walked.
  std::optional<std::optional<std::int64_t>> findCompartment(double number);

  sources::TOvr98& form_;
  bool readOnly_;
  std::array<Slot, kPlanLevelCount> slots_;
  std::vector<engine::Value> rangeKey_ = std::vector<engine::Value>(1);  // room kept from one range to the next
  std::vector<engine::Value> rangeEnd_ = std::vector<engine::Value>(1);
};

// The designation of the row as the level's column reads (compartment
// numbers without decimals); "" for levels without one.
std::string DesignationText(engine::Table& row, PlanLevel level);

}  // namespace lhp::transfer
