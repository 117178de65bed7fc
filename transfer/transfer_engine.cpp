// The transfer engine: copying plan units between two 1998 data sets.
#include "transfer/transfer_engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "engine/engine_error.h"
#include "engine/kept_values.h"
#include "engine/value_util.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "sources/id_counter.h"
#include "sources/ovr98.h"
#include "sources/ovr98_rules.h"
#include "transfer/cascade_delete.h"
#include "transfer/plan_tree.h"
#include "transfer/transfer_journal.h"
#include "transfer/write_hook.h"

namespace lhp::transfer {

std::function<void()>& WriteHook() {
  static std::function<void()> hook;
  return hook;
}

void TransferEngine::SetWriteHook(std::function<void()> hook) { WriteHook() = std::move(hook); }

bool& RowByRowOnly() {
  static bool on = false;
  return on;
}

bool& ParentByParentReads() {
  static bool on = false;
  return on;
}

namespace {

using L = PlanLevel;
using engine::Value;

// A source row read off its cursor, so that walking its children cannot
// move it.
struct SourceRow {
  L level;
  std::int64_t id = 0;
  std::vector<Value> values;
};

// What the conflict dialog says about a level.
struct ConflictLevel {
  L level;
  const char* opening;
  bool merge;
  std::size_t minLength, maxLength;
  const char* lengthMessage;
  const char* existsMessage;
};

const std::array<ConflictLevel, 7> kConflicts = {{
    {L::Oddeleni, " Oddelení ", true, 1, 3, "Oddělení se označuje maximáně třemi znaky.",
     "Oddělení s tímto označením již existuje."},
    {L::Dilec, " Dílec ", true, 1, 1, "Dílec se označuje jedním znakem.", "Dilec s tímto označením již existuje."},
    {L::Porost, " Porost ", true, 1, 1, "Porost se označuje jedním znakem.", "Porost s tímto označením již existuje."},
    {L::Skupina, " Skupina ", false, 1, 3, "Skupina se označuje jedním až třemi znaky.",
     "Skupina s tímto označením již existuje."},
    {L::Bezlesi, " Bezlesi ", false, 1, 3, "Bezlesi se označuje jedním až třemi znaky.",
     "Bezlesi s tímto označením již existuje."},
    {L::Ostatni, " Ostatní ", false, 1, 3, "Ostatni půda se označuje jedním až třemi znaky.",
     "Ostatni půda s tímto označením již existuje."},
    {L::JinyPozemek, " Jiný pozemek ", false, 1, 3, "Jiný pozemek se označuje jedním až třemi znaky.",
     "Pozemek s tímto označením již existuje."},
}};

const ConflictLevel& conflictOf(L level) {
  for (const ConflictLevel& c : kConflicts) {
    if (c.level == level) return c;
  }
  throw Exception("Úroveň bez dotazu na shodu.");
}

std::size_t charCount(const std::string& s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += Utf8CharLength(s, i)) ++n;
  return n;
}

bool allDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string valueText(const Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    if (std::floor(*d) == *d && std::fabs(*d) < 1e15) return std::to_string(static_cast<std::int64_t>(*d));
    return FormatFloatWidth(0, 2, *d);
  }
  if (const auto* s = std::get_if<std::string>(&v)) return TrimBlanks(*s);
  return {};
}

}  // namespace

struct TransferEngine::Impl {
  Impl(sources::TOvr98& source, sources::TOvr98& target, ConflictDialog& dialog)
      : sourceForm(source), targetForm(target), dialog(dialog), src(source, true), tgt(target, false),
        journal(target.PlanDirectory()) {}

  enum class Decision { Copy, Declined, Merge };
  struct Resolution {
    Decision decision = Decision::Copy;
    std::optional<std::string> designation;
  };

  sources::TOvr98& sourceForm;
  sources::TOvr98& targetForm;
  ConflictDialog& dialog;
  PlanCursors src, tgt;
  TransferJournal journal;
  // Per level: the target field each source field goes to (-1: none).
  std::array<std::optional<std::vector<int>>, kPlanLevelCount> fieldMaps;
  std::set<std::string> reportedFields;

  // ---- reading the source ------------------------------------------------

  // idField: the cursor's ID column (-1 none), looked up once a walk.
  SourceRow read(L level, engine::Table& t, int idField) {
    SourceRow r{level, 0, {}};
    readInto(r, t, idField);
    return r;
  }

  // The cursor's row decoded into the row's own list of values.
  void readInto(SourceRow& r, engine::Table& t, int idField) {
    // A list of the level's own records: its values (texts emptied by the
    // post) are mostly of the kinds this row's are, and are written over.
    auto& spare = spareLists[static_cast<std::size_t>(r.level)];
    if (r.values.capacity() == 0 && !spare.empty()) {
      r.values = std::move(spare.back());
      spare.pop_back();
      --spareCount;
    }
    t.record(r.values);
    if (idField < 0 || static_cast<std::size_t>(idField) >= r.values.size()) return;
    const std::optional<std::int64_t> plain = engine::plainInteger(r.values[static_cast<std::size_t>(idField)]);
    r.id = plain ? *plain : t.asInteger("ID");
  }

  // The source rows of one parent: those read ahead, or a list of their own.
  class ChildRows {
   public:
    ChildRows(SourceRow* first, SourceRow* last) : first_(first), last_(last) {}
    explicit ChildRows(std::vector<SourceRow>&& rows) : own_(std::move(rows)), owned_(true) {}
    SourceRow* begin() { return owned_ ? own_.data() : first_; }
    SourceRow* end() { return owned_ ? own_.data() + own_.size() : last_; }

   private:
    SourceRow *first_ = nullptr, *last_ = nullptr;
    std::vector<SourceRow> own_;
    bool owned_ = false;
  };

  // The rows read ahead for the parent go to their first taker; a second
  // one (a parent ID held by two rows) reads them again.
  ChildRows sourceChildren(L level, std::int64_t parentId) {
    Ahead& a = ahead[static_cast<std::size_t>(level)];
    if (Ahead::Run* run = a.find(parentId); run && !run->taken) {
      run->taken = true;
      return ChildRows(a.rows.data() + run->begin, a.rows.data() + run->end);
    }
    return ChildRows(readChildren(level, parentId));
  }

  std::vector<SourceRow> readChildren(L level, std::int64_t parentId) {
    std::vector<SourceRow> rows;
    if (!src.available(level)) return rows;
    engine::Table& t = src.children(level, parentId);
    auto& idField = sourceIdFields[static_cast<std::size_t>(level)];
    if (!idField) idField = t.fieldIndex("ID");
    for (t.first(); !t.eof(); t.next()) rows.push_back(read(level, t, *idField));
    return rows;
  }

  // Per level: the source's ID column (-1 none), looked up once a command.
  std::array<std::optional<int>, kPlanLevelCount> sourceIdFields;

  std::optional<SourceRow> sourceRow(L level, std::int64_t id) {
    engine::Table* t = nullptr;
    if (!src.findId(level, id, t)) return std::nullopt;
    return read(level, *t, t->fieldIndex("ID"));
  }

  // Per level: the source's designation column (-1 none), looked up once a command.
  std::array<std::optional<int>, kPlanLevelCount> designationFields;

  std::string designation(const SourceRow& r) {
    const char* field = Info(r.level).designation;
    if (!*field) return {};
    auto& f = designationFields[static_cast<std::size_t>(r.level)];
    if (!f) f = src.children(r.level, 0).fieldIndex(field);
    return *f < 0 ? std::string() : valueText(r.values[static_cast<std::size_t>(*f)]);
  }

  std::optional<SourceRow> sourceChild(L level, std::int64_t parentId, const std::string& text) {
    if (!src.available(level)) return std::nullopt;
    auto id = src.findChild(level, parentId, text);
    if (!id) return std::nullopt;
    return sourceRow(level, *id);
  }

  // ---- writing the target ------------------------------------------------

  const std::vector<int>& fieldMap(L level, engine::Table& target) {
    auto& m = fieldMaps[static_cast<std::size_t>(level)];
    if (!m) {
      const auto& from = src.fields(level);
      const auto& to = target.fields();
      std::vector<int> map;
      for (std::size_t i = 0; i < from.size(); ++i) {
        if (i < to.size() && SameTextAscii(to[i].name, from[i].name)) {
          map.push_back(static_cast<int>(i));
        } else {
          map.push_back(target.fieldIndex(from[i].name));
        }
      }
      m = std::move(map);
    }
    return *m;
  }

  // Whether each of the level's n source columns goes to the target
  // column of its own place, and the target has no others; found once per
  // level and number of columns (the columns stay while the tables are open).
  struct SameOrder {
    std::size_t n = 0;
    bool same = false;
  };
  std::array<std::optional<SameOrder>, kPlanLevelCount> sameOrders;
  bool sameOrder(L level, engine::Table& target, std::size_t n) {
    auto& known = sameOrders[static_cast<std::size_t>(level)];
    if (known && known->n == n) return known->same;
    const std::vector<int>& map = fieldMap(level, target);
    bool same = map.size() == n && target.fields().size() == n;
    for (std::size_t i = 0; same && i < n; ++i)
      if (map[i] != static_cast<int>(i)) same = false;
    known = SameOrder{n, same};
    return same;
  }

  void fieldFailure(L level, const std::string& field) {
    const std::string table = Component(sourceForm, level).tableName();
    // Once per column and command: a column the target lacks fails on every row.
    if (!reportedFields.insert(table + "\n" + field).second) return;
    ShowMessage("Chyba při kopírování řádku tabulky " + table + " ve sloupci" + field);
  }

  // Puts the target form's component of the level on the row of that ID,
  // its masters first. A detail standing on the row has its masters on the
  // row's ancestors already.
  void position(L level, std::int64_t id) {
    engine::Table& c = targetComponent(level);
    if (!c.isEmpty() && currentId(level, c) == id) return;
    if (auto parent = Info(level).parent) {
      engine::Table* row = nullptr;
      if (tgt.findId(level, id, row)) position(*parent, row->asInteger("VAZBA"));
    }
    if (!c.locate("ID", {Value{id}})) {
      throw Exception("Řádek " + std::to_string(id) + " tabulky " + c.tableName() + " cílových dat nebyl nalezen.");
    }
    if (level == L::Etaz) targetForm.NastavRozsahyNavrhu();
  }

  // The target form's component of each level, looked up once: the form
  // keeps its components for its life.
  std::array<engine::Table*, kPlanLevelCount> targetComponents{};
  engine::Table& targetComponent(L level) {
    engine::Table*& c = targetComponents[static_cast<std::size_t>(level)];
    if (!c) c = &Component(targetForm, level);
    return *c;
  }

  // The ID of the component's current row, as asInteger("ID") reads it.
  std::int64_t currentId(L level, engine::Table& c) {
    const int f = linksOf(level, c).id;
    if (f >= 0)
      if (const std::optional<std::int64_t> plain = engine::plainInteger(c.value(f))) return *plain;
    return c.asInteger("ID");
  }

  std::int64_t lhcId(const SourceRow& compartment) {
    engine::Table& lhc = targetForm.TB_LHC;
    if (lhc.active() && !lhc.isEmpty()) return lhc.asInteger("ID");
    engine::Table& t = src.children(L::Oddeleni, 0);
    const int f = t.fieldIndex("VAZBA");
    return f < 0 ? 0 : StrToIntLenient(valueText(compartment.values[static_cast<std::size_t>(f)]));
  }

  // Identifiers drawn ahead for the rows of a subtree being copied whole,
  // per level: the next one and the end of the block.
  struct Reserved {
    std::int64_t next = 0, end = 0;
    // The locking round (lockRound) in which the rest of the block was
    // found free of the table's rows (clear), 0 for none yet.
    std::uint64_t checkedIn = 0;
    bool clear = false;
  };
  std::array<Reserved, kPlanLevelCount> reserved;
  bool reserving = false;  // inside a subtree whose identifiers are drawn

  // The target component's ID and VAZBA columns per level (-1 none), looked
  // up once.
  struct LinkFields {
    int id = -1, vazba = -1;
  };
  std::array<std::optional<LinkFields>, kPlanLevelCount> linkFields;

  const LinkFields& linksOf(L level, engine::Table& comp) {
    auto& f = linkFields[static_cast<std::size_t>(level)];
    if (!f) f = LinkFields{comp.fieldIndex("ID"), comp.fieldIndex("VAZBA")};
    return *f;
  }

  std::optional<std::int64_t> newId(L level, engine::Table& comp) {
    if (linksOf(level, comp).id < 0) return std::nullopt;
    Reserved& r = reserved[static_cast<std::size_t>(level)];
    // A counter behind the table's rows would give an identifier twice.
    for (;;) {
      bool free = false;
      std::int64_t id = 0;
      if (r.next < r.end) {
        // One search for the rest of the block while no other writer can
        // reach the table, instead of one at every row.
        if (lockRound != 0 && r.checkedIn != lockRound) {
          r.clear = !tgt.hasIdIn(level, r.next, r.end);
          r.checkedIn = lockRound;
        }
        free = r.checkedIn == lockRound && r.clear;
        id = r.next++;
      } else {
        id = sources::DalsiID(targetForm.TB_ID, Info(level).counter);
      }
      engine::Table* used = nullptr;
      if (free || !tgt.findId(level, id, used)) return id;
    }
  }

  // The lists of the records written directly, kept for the source rows
  // read next, so that a unit's rows cost no list of their own (no more
  // are kept than a few units' rows).
  std::array<std::vector<std::vector<Value>>, kPlanLevelCount> spareLists;
  std::size_t spareCount = 0;
  static constexpr std::size_t kSpareLists = 4096;

  // The source rows of a subtree being copied whole, read once ahead, per
  // level: parent after parent in the order of their IDs, each parent's
  // run of them in the order its own range gives. The copy takes them
  // from here.
  struct Ahead {
    struct Run {
      std::int64_t parent = 0;
      std::size_t begin = 0, end = 0;
      bool taken = false;
    };
    std::vector<SourceRow> rows;
    std::vector<Run> runs;  // by parent, one for each parent read
    Run* find(std::int64_t parent) {
      const auto run = std::lower_bound(runs.begin(), runs.end(), parent,
                                        [](const Run& r, std::int64_t p) { return r.parent < p; });
      return run != runs.end() && run->parent == parent ? &*run : nullptr;
    }
    void clear() {
      rows.clear();
      runs.clear();
    }
  };
  std::array<Ahead, kPlanLevelCount> ahead;

  // Reads the source subtree below the row that a whole copy writes into
  // readAhead, counting its rows per level as the copy will write them.
  void readBelow(const SourceRow& s, std::array<std::int64_t, kPlanLevelCount>& n) {
    readBelow(s.level, {s.id}, n);
  }

  // Level by level: the rows of one level below all the parents at once.
  // parents: one ID per parent row (an ID held by two rows twice, whose
  // children then count twice, as they are written twice).
  void readBelow(L parentLevel, const std::vector<std::int64_t>& parents,
                 std::array<std::int64_t, kPlanLevelCount>& n) {
    for (L level : Children(parentLevel)) {
      if (!src.available(level)) continue;
      // A new stand has no overlays or statuses: the source's all go, where the target keeps them.
      if ((level == L::Prekryv || level == L::ZvlSt) && !tgt.available(level)) continue;
      readAheadOf(level, parents);
      Ahead& a = ahead[static_cast<std::size_t>(level)];
      std::vector<std::int64_t> below;
      for (std::int64_t p : parents) {
        const Ahead::Run* run = a.find(p);
        if (!run) continue;
        n[static_cast<std::size_t>(level)] += static_cast<std::int64_t>(run->end - run->begin);
        for (std::size_t i = run->begin; i < run->end; ++i) below.push_back(a.rows[i].id);
      }
      if (!below.empty()) readBelow(level, below, n);
    }
  }

  // Fills the level's rows read ahead with those of every parent: one walk
  // over the parents' span of VAZBA where it can, else one range per parent.
  void readAheadOf(L level, std::vector<std::int64_t> parents) {
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    Ahead& a = ahead[static_cast<std::size_t>(level)];
    a.clear();
    if (!ParentByParentReads() && parents.size() > 1 && readSpan(level, parents)) return;
    a.clear();
    for (std::int64_t p : parents) {
      std::vector<SourceRow> rows = readChildren(level, p);
      a.runs.push_back({p, a.rows.size(), a.rows.size() + rows.size()});
      for (SourceRow& r : rows) a.rows.push_back(std::move(r));
    }
  }

  // Per level: the source's VAZBA column when its integers are the keys
  // of the VAZBA order as they read (-1: read parent by parent).
  std::array<std::optional<int>, kPlanLevelCount> spanFields;

  // The rows whose VAZBA is one of the parents (sorted, distinct), by one
  // range over them all: the VAZBA order holds each parent's rows together
  // and in the order its own range gives. Rows of other parents inside the
  // span (a plan whose IDs interleave) are passed over; once they outnumber
  // the parents' own, the walk gives up, so that it costs at most about as
  // much again as the ranges one by one. False when nothing was read.
  bool readSpan(L level, const std::vector<std::int64_t>& parents) {
    if (level == L::Oddeleni) return false;
    auto& vazba = spanFields[static_cast<std::size_t>(level)];
    if (!vazba) {
      const auto& f = src.fields(level);
      int at = -1;
      for (std::size_t i = 0; i < f.size() && at < 0; ++i)
        if (SameTextAscii(f[i].name, "VAZBA")) at = static_cast<int>(i);
      const bool integers =
          at >= 0 && (f[static_cast<std::size_t>(at)].type == engine::FieldType::Long ||
                      f[static_cast<std::size_t>(at)].type == engine::FieldType::AutoInc);
      vazba = integers ? at : -1;
    }
    // Keys beyond a Long are converted (or refused) by a range of their own.
    if (*vazba < 0 || parents.front() < -2147483647LL || parents.back() > 2147483647LL) return false;
    const auto f = static_cast<std::size_t>(*vazba);
    engine::Table& t = src.childrenIn(level, parents.front(), parents.back());
    auto& idField = sourceIdFields[static_cast<std::size_t>(level)];
    if (!idField) idField = t.fieldIndex("ID");
    Ahead& a = ahead[static_cast<std::size_t>(level)];
    // Each row's parent (its place in parents), kept while they are read.
    std::vector<std::size_t> of;
    std::size_t own = 0, foreign = 0;
    auto at = parents.begin();
    for (t.first(); !t.eof(); t.next()) {
      // Decoded where it stays; a row of no parent's gives its room to the next.
      if (a.rows.size() == own) a.rows.emplace_back();
      SourceRow& r = a.rows[own];
      r.level = level;
      r.id = 0;
      readInto(r, t, *idField);
      const auto* key = f < r.values.size() ? std::get_if<std::int64_t>(&r.values[f]) : nullptr;
      // The rows come in VAZBA order: their parent is where the last one's was, or after it.
      if (key && (at == parents.end() || *at != *key)) {
        at = std::lower_bound(parents.begin(), parents.end(), *key);
      }
      if (!key || at == parents.end() || *at != *key) {
        if (++foreign > own + parents.size()) return false;
        continue;
      }
      const auto i = static_cast<std::size_t>(at - parents.begin());
      // An order that is not the parents' own: read them one by one.
      if (!of.empty() && i < of.back()) return false;
      of.push_back(i);
      ++own;
    }
    a.rows.resize(own);
    std::size_t k = 0;
    for (std::size_t i = 0; i < parents.size(); ++i) {
      const std::size_t begin = k;
      while (k < own && of[k] == i) ++k;
      a.runs.push_back({parents[i], begin, k});
    }
    return true;
  }

  // Before the row and everything below it are copied without a question:
  // the identifiers of all their rows, one draw per level, so that the
  // copy does not lock and sync ID.DB at every row. What the copy leaves
  // unused is a gap. Inside such a subtree nothing more is drawn ahead.
  class Reservation {
   public:
    Reservation(Impl& m, const SourceRow& s) : m_(m), active_(!m.reserving) {
      if (!active_) return;
      std::array<std::int64_t, kPlanLevelCount> n{};
      n[static_cast<std::size_t>(s.level)] = 1;
      m.readBelow(s, n);
      m.reserving = true;
      try {
        std::vector<sources::IdDraw> draws;
        std::vector<std::size_t> levels;
        for (int i = 0; i < kPlanLevelCount; ++i) {
          const L level = static_cast<L>(i);
          // A lone row below draws when it is written, as before (it may
          // not be); the unit's own row goes in next and draws with the rest.
          const std::int64_t count = n[static_cast<std::size_t>(i)];
          if (count < 1 || (count < 2 && level != s.level)) continue;
          if (m.linksOf(level, Component(m.targetForm, level)).id < 0) continue;
          draws.push_back({Info(level).counter, n[static_cast<std::size_t>(i)]});
          levels.push_back(static_cast<std::size_t>(i));
        }
        // Every level's block under one lock of ID.DB.
        const std::vector<std::int64_t> first = sources::DalsiIDyVice(m.targetForm.TB_ID, draws);
        for (std::size_t k = 0; k < levels.size(); ++k) {
          m.reserved[levels[k]] = {first[k], first[k] + draws[k].count};
        }
      } catch (...) {
        release();
        throw;
      }
    }
    ~Reservation() {
      if (active_) release();
    }
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;

   private:
    void release() {
      m_.reserved = {};
      for (Ahead& a : m_.ahead) a.clear();
      m_.reserving = false;
    }
    Impl& m_;
    bool active_;
  };

  // Per level: the ID of the row this unit inserted last. The copy writes
  // depth first, so a parent the unit inserted is the last of its level
  // while its children go in.
  std::array<std::optional<std::int64_t>, kPlanLevelCount> lastInserted;

  // Each value of the source row with the target column it goes to; a
  // value without a column, or one its column refuses, is told.
  template <class F>
  void eachMapped(const SourceRow& row, engine::Table& comp, F&& put) {
    const std::vector<int>& map = fieldMap(row.level, comp);
    const auto& from = src.fields(row.level);
    for (std::size_t i = 0; i < row.values.size() && i < map.size(); ++i) {
      if (map[i] < 0) {
        fieldFailure(row.level, from[i].name);
        continue;
      }
      try {
        put(map[i], row.values[i]);
      } catch (const std::exception&) {
        fieldFailure(row.level, from[i].name);
      }
    }
  }

  // Inserts a copy of the source row below the target parent: its own ID,
  // VAZBA the parent's, the designation replaced when given. Journalled
  // before it is written, unless its parent is a row of this unit: taking
  // that row back deletes everything below it.
  std::optional<std::int64_t> insertRow(const SourceRow& row, std::int64_t parent,
                                         const std::optional<std::string>& newDesignation = std::nullopt) {
    if (planning) return planRow(row, parent, newDesignation);
    return writeRow(row, parent, newDesignation);
  }

  // As insertRow, for a source row whose values are not read again: a
  // planned record takes them instead of copying. Its level and ID stay.
  std::optional<std::int64_t> insertRowTaking(SourceRow& row, std::int64_t parent,
                                              const std::optional<std::string>& newDesignation = std::nullopt) {
    if (planning) return planRow(row, parent, newDesignation);
    return writeRow(row, parent, newDesignation);
  }

  // The row through the target form: its ID drawn and journalled here.
  std::optional<std::int64_t> writeRow(const SourceRow& row, std::int64_t parent,
                                       const std::optional<std::string>& newDesignation) {
    const L level = row.level;
    engine::Table& comp = targetComponent(level);
    const std::optional<L> parentLevel = Info(level).parent;
    if (parentLevel) position(*parentLevel, parent);
    sources::PostujKdyzSeEdituje(comp);
    journal.begin();
    const std::optional<std::int64_t> id = newId(level, comp);
    const bool belowOwnRow = parentLevel && lastInserted[static_cast<std::size_t>(*parentLevel)] == parent;
    if (!belowOwnRow) journal.inserted(level, id, parent);
    try {
      comp.append();
      eachMapped(row, comp, [&](int to, const Value& v) { comp.setValue(to, v); });
      const LinkFields& links = linksOf(level, comp);
      if (links.vazba >= 0) comp.setValue(links.vazba, Value{parent});
      if (newDesignation) {
        const char* field = Info(level).designation;
        if (level == L::Oddeleni) {
          comp.setInteger(field, std::stoll(*newDesignation));
        } else {
          comp.setString(field, *newDesignation);
        }
      }
      if (id) comp.setValue(links.id, Value{*id});
      comp.post();
    } catch (...) {
      if (comp.state() == engine::TableState::Insert || comp.state() == engine::TableState::Edit) comp.cancel();
      throw;
    }
    lastInserted[static_cast<std::size_t>(level)] = id;
    NoteWrite();
    return id;
  }

  // ---- a subtree copied whole, written table by table ----------------------

  // A row of a subtree that a copy writes whole: planned first (its ID
  // drawn, its record made as the form's buffer holds it before the post),
  // then written with the rest of its table's rows.
  struct PlannedRow {
    L level;
    std::int64_t parent = 0;
    std::optional<std::int64_t> id;
    std::vector<Value> record;  // in the target table's field order
  };
  bool planning = false;
  std::vector<PlannedRow> planned;
  // Something of the plan the form's rules would treat in a way the direct
  // writes do not: its rows go through the form one by one instead.
  bool rowByRow = false;

  // A unit merged into the target's own goes in row by row; a new one has
  // the identifiers of its subtree reserved and is copied whole.
  template <class F>
  void copyUnit(bool merge, const SourceRow& s, F&& copy) {
    if (merge) {
      copy();
      return;
    }
    Reservation ids(*this, s);
    copyWhole(copy);
  }

  // Runs the copy of a whole subtree (no question inside it can come up):
  // its rows are planned in the order the copy meets them and then
  // written parent table before child table, so that after a kill every
  // row on disk has its parent there too, and taking the unit back from
  // its journalled root removes all of them.
  template <class F>
  void copyWhole(F&& copy) {
    if (planning || RowByRowOnly() || !formAtRest() || formActsOnSource()) {
      copy();
      return;
    }
    planning = true;
    rowByRow = false;
    planned.clear();
    try {
      copy();
    } catch (...) {
      planning = false;
      planned.clear();
      throw;
    }
    planning = false;
    std::vector<PlannedRow> rows;
    rows.swap(planned);
    std::array<std::vector<std::vector<Value>>, kPlanLevelCount> byLevel;
    if (!rowByRow && directRecords(rows, byLevel)) {
      writeDirect(std::move(byLevel));
    } else {
      for (const PlannedRow& r : rows) writeThroughForm(r);
    }
    // Its room serves the next unit's plan.
    rows.clear();
    if (planned.empty()) planned.swap(rows);
  }

  // No component of the target holds a change of its own: a row written
  // through it would post that first.
  bool formAtRest() {
    auto rest = [](engine::Table& t) { return t.state() == engine::TableState::Browse || !t.active(); };
    if (!rest(targetForm.TB_ID)) return false;
    for (int i = 0; i < kPlanLevelCount; ++i)
      if (!rest(Component(targetForm, static_cast<L>(i)))) return false;
    for (engine::Table* view : {&targetForm.TB_NAVRH, &targetForm.TB_TEZOB, &targetForm.TB_ZAL, &targetForm.TB_Pror})
      if (!rest(*view)) return false;
    return true;
  }

  // The subtree read ahead holds a species row without its species or a
  // species with two damage rows of one kind, on which the form's rules act
  // (dropping or refusing rows): the copy then goes row by row from the
  // start, drawing its identifiers as it goes.
  bool formActsOnSource() {
    engine::Table& dr = targetComponent(L::Drevina);
    engine::Table& damage = targetComponent(L::Poskoz);
    // The source column that reaches the target's column of the name; -1 none.
    auto sourceOf = [&](L level, engine::Table& comp, std::string_view name) {
      const int to = comp.fieldIndex(name);
      const std::vector<int>& map = fieldMap(level, comp);
      int found = -1;
      for (std::size_t i = 0; to >= 0 && i < map.size(); ++i)
        if (map[i] == to) found = static_cast<int>(i);
      return std::pair{found, to};
    };
    const auto [drFrom, drTo] = sourceOf(L::Drevina, dr, "DR_ZKR");
    const auto [kindFrom, kindTo] = sourceOf(L::Poskoz, damage, "DRUH_POSKOZENI");
    auto text = [](const SourceRow& r, int from, engine::Table& comp, int to) {
      if (from < 0 || static_cast<std::size_t>(from) >= r.values.size()) return std::string();
      try {
        const Value v = engine::coerceValue(r.values[static_cast<std::size_t>(from)], comp.fieldDef(to));
        return engine::isNull(v) ? std::string() : UpperCaseAscii(TrimBlanks(valueText(v)));
      } catch (const std::exception&) {
        return std::string();
      }
    };
    // Whether the species column would read blank: a text the column keeps
    // is looked at where it is.
    auto blankSpecies = [&](const SourceRow& r, int from, int to) {
      if (from >= 0 && static_cast<std::size_t>(from) < r.values.size()) {
        const Value& v = r.values[static_cast<std::size_t>(from)];
        const auto* s = std::get_if<std::string>(&v);
        if (s && engine::KeptValues(dr.fieldDef(to).type).keeps(v)) return TrimBlanksView(*s).empty();
      }
      return text(r, from, dr, to).empty();
    };
    const Ahead& species = ahead[static_cast<std::size_t>(L::Drevina)];
    for (const Ahead::Run& run : species.runs) {
      if (run.taken) continue;
      for (std::size_t i = run.begin; i < run.end; ++i)
        if (drTo < 0 || blankSpecies(species.rows[i], drFrom, drTo)) return true;
    }
    const Ahead& damages = ahead[static_cast<std::size_t>(L::Poskoz)];
    for (const Ahead::Run& run : damages.runs) {
      if (run.taken || run.end - run.begin < 2) continue;
      if (kindTo < 0) return true;
      std::set<std::string> kinds;
      for (std::size_t i = run.begin; i < run.end; ++i)
        if (!kinds.insert(text(damages.rows[i], kindFrom, damage, kindTo)).second) return true;
    }
    return false;
  }

  // Per level: what each target column keeps as it is, found once.
  std::array<std::vector<engine::KeptValues>, kPlanLevelCount> keptValues;
  const std::vector<engine::KeptValues>& keptOf(L level, const std::vector<engine::FieldDef>& defs) {
    std::vector<engine::KeptValues>& k = keptValues[static_cast<std::size_t>(level)];
    if (k.size() != defs.size()) {
      k.clear();
      for (const engine::FieldDef& d : defs) k.emplace_back(d.type);
    }
    return k;
  }

  // Row: const SourceRow to copy its values, SourceRow to take them.
  template <class Row>
  std::optional<std::int64_t> planRow(Row& row, std::int64_t parent,
                                      const std::optional<std::string>& newDesignation) {
    const L level = row.level;
    engine::Table& comp = targetComponent(level);
    const std::optional<L> parentLevel = Info(level).parent;
    // The root's parent is a row of the target: it must still be there.
    if (planned.empty() && parentLevel) position(*parentLevel, parent);
    journal.begin();
    const std::optional<std::int64_t> id = newId(level, comp);
    const bool belowOwnRow = parentLevel && lastInserted[static_cast<std::size_t>(*parentLevel)] == parent;
    if (!belowOwnRow) journal.inserted(level, id, parent);
    PlannedRow& p = planned.emplace_back();
    p.level = level;
    p.parent = parent;
    p.id = id;
    const auto& defs = comp.fields();
    bool take = false;
    if constexpr (!std::is_const_v<Row>) take = sameOrder(level, comp, row.values.size());
    // As setValue converts each value; a value that does not convert is
    // told and left blank.
    if (!take) {
      p.record.assign(defs.size(), Value{});
      eachMapped(std::as_const(row), comp, [&](int to, const Value& value) {
        Value v = value;
        engine::coerceInPlace(v, defs[static_cast<std::size_t>(to)]);
        p.record[static_cast<std::size_t>(to)] = std::move(v);
      });
    } else {
      // Source and target columns alike: the row's values become the
      // record and are converted where they lie.
      p.record = std::move(row.values);
      const engine::KeptValues* kept = keptOf(level, defs).data();
      Value* values = p.record.data();
      const std::size_t n = p.record.size();
      for (std::size_t i = 0; i < n; ++i) {
        if (kept[i].keeps(values[i])) continue;
        try {
          engine::coerceInPlace(values[i], defs[i]);
        } catch (const std::exception&) {
          values[i] = Value{};
          fieldFailure(level, src.fields(level)[i].name);
        }
      }
    }
    const LinkFields& links = linksOf(level, comp);
    // The damage rows' rule sets VAZBA on insert, which needs the column.
    if (links.vazba < 0) rowByRow = true;
    auto put = [&](int f, Value v) {
      engine::coerceInPlace(v, defs[static_cast<std::size_t>(f)]);
      p.record[static_cast<std::size_t>(f)] = std::move(v);
    };
    try {
      if (links.vazba >= 0) put(links.vazba, Value{parent});
      if (newDesignation) {
        const char* field = Info(level).designation;
        const int f = comp.fieldNo(field);
        if (level == L::Oddeleni) {
          put(f, Value{static_cast<std::int64_t>(std::stoll(*newDesignation))});
        } else {
          put(f, Value{*newDesignation});
        }
      }
      if (id) put(links.id, Value{*id});
    } catch (const engine::EngineError& e) {
      // As the cursor reports it, naming the table.
      if (!e.table().empty()) throw;
      throw engine::EngineError(e.message(), comp.tableName());
    }
    lastInserted[static_cast<std::size_t>(level)] = id;
    return id;
  }

  // A planned row through the target form, as the copy row by row writes
  // it: its rules run on it, its cursors follow it.
  void writeThroughForm(const PlannedRow& r) {
    engine::Table& comp = targetComponent(r.level);
    if (const std::optional<L> parentLevel = Info(r.level).parent) position(*parentLevel, r.parent);
    sources::PostujKdyzSeEdituje(comp);
    try {
      comp.append();
      for (std::size_t f = 0; f < r.record.size(); ++f)
        if (!engine::isNull(r.record[f])) comp.setValue(static_cast<int>(f), r.record[f]);
      comp.post();
    } catch (...) {
      if (comp.state() == engine::TableState::Insert || comp.state() == engine::TableState::Edit) comp.cancel();
      throw;
    }
    lastInserted[static_cast<std::size_t>(r.level)] = r.id;
    NoteWrite();
  }

  // The records as the form's rules before a post leave them, by level;
  // false when a rule would act otherwise on a row written directly. The
  // rules that look at other rows -- a new species row drops the blank
  // species row the cursor stood on, a species row plans tending where its
  // layer's other species have it, a second damage row of one kind for a
  // species is refused -- act on none of a subtree whose species rows name
  // their species and have one damage row of each kind, while no row of the
  // target links to its new layers and species already.
  bool directRecords(std::vector<PlannedRow>& rows, std::array<std::vector<std::vector<Value>>, kPlanLevelCount>& byLevel) {
    struct Span {
      std::int64_t from = std::numeric_limits<std::int64_t>::max(), to = std::numeric_limits<std::int64_t>::min();
      void add(std::int64_t id) {
        from = std::min(from, id);
        to = std::max(to, id + 1);
      }
    } layers, species;
    const engine::Table& dr = targetComponent(L::Drevina);
    const engine::Table& damage = targetComponent(L::Poskoz);
    const int drZkr = dr.fieldIndex("DR_ZKR");
    const int kind = damage.fieldIndex("DRUH_POSKOZENI");
    // The rules change the records where they lie; what they changed goes
    // back when the rows go through the form instead.
    struct Changed {
      std::size_t row;
      int field;
      Value before;
    };
    std::vector<Changed> changed;
    auto refuse = [&] {
      for (auto c = changed.rbegin(); c != changed.rend(); ++c)
        rows[c->row].record[static_cast<std::size_t>(c->field)] = std::move(c->before);
      return false;
    };
    // The damage rows (row, parent): only a species with two or more needs their kinds.
    std::vector<std::pair<std::int64_t, std::size_t>> damages;
    std::array<std::size_t, kPlanLevelCount> counts{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
      PlannedRow& r = rows[i];
      ++counts[static_cast<std::size_t>(r.level)];
      switch (r.level) {
        case L::Skupina:
        case L::Etaz: {
          if (r.level == L::Etaz && !r.id) return refuse();
          const sources::BeforePostRule& rule = beforePostRule(r.level);
          for (int f : rule.changes()) {
            const auto at = static_cast<std::size_t>(f);
            if (at < r.record.size()) changed.push_back({i, f, r.record[at]});
          }
          if (!rule.apply(r.record)) return refuse();
          if (r.level == L::Etaz) layers.add(*r.id);
          break;
        }
        case L::Drevina: {
          if (!r.id || drZkr < 0) return refuse();
          const auto* text = std::get_if<std::string>(&r.record[static_cast<std::size_t>(drZkr)]);
          if (!text || TrimBlanksView(*text).empty()) return refuse();
          species.add(*r.id);
          break;
        }
        case L::Poskoz: {
          if (kind < 0) return refuse();
          damages.emplace_back(r.parent, i);
          break;
        }
        default: break;
      }
    }
    // Two damage rows of one kind for a species.
    std::sort(damages.begin(), damages.end());
    std::set<std::string> kinds;
    for (std::size_t a = 0; a < damages.size();) {
      std::size_t b = a + 1;
      while (b < damages.size() && damages[b].first == damages[a].first) ++b;
      if (b - a > 1) {
        kinds.clear();
        for (std::size_t k = a; k < b; ++k) {
          const Value& v = rows[damages[k].second].record[static_cast<std::size_t>(kind)];
          if (!kinds.insert(engine::isNull(v) ? std::string() : UpperCaseAscii(TrimBlanks(valueText(v)))).second)
            return refuse();
        }
      }
      a = b;
    }
    if (tgt.hasChildIn(L::Drevina, layers.from, layers.to) || tgt.hasChildIn(L::Navrh, layers.from, layers.to) ||
        tgt.hasChildIn(L::Poskoz, species.from, species.to)) {
      return refuse();
    }
    for (std::size_t l = 0; l < counts.size(); ++l) byLevel[l].reserve(byLevel[l].size() + counts[l]);
    for (PlannedRow& r : rows) byLevel[static_cast<std::size_t>(r.level)].push_back(std::move(r.record));
    return true;
  }

  // The target's rules before a post of stand groups and layers, their
  // columns looked up once a command.
  std::optional<sources::BeforePostRule> groupRule, layerRule;
  const sources::BeforePostRule& beforePostRule(L level) {
    auto& rule = level == L::Skupina ? groupRule : layerRule;
    if (!rule) {
      const auto& defs = targetComponent(level).fields();
      rule = level == L::Skupina ? sources::BeforePostRule::StandGroup(defs) : sources::BeforePostRule::Layer(defs);
    }
    return *rule;
  }

  // The tables in the order of the levels (every parent's before its
  // children's), through cursors of their own: the form's cursors follow
  // the new rows when next read, and its rules have been applied to the
  // records already. One post per row (a bulk post's own rollback journal
  // costs more than the few dozen rows a unit gives a table), the rows a
  // block takes held and written together, each table's before the next
  // table's rows begin.
  void writeDirect(std::array<std::vector<std::vector<Value>>, kPlanLevelCount>&& byLevel) {
    for (int i = 0; i < kPlanLevelCount; ++i) {
      auto& records = byLevel[static_cast<std::size_t>(i)];
      if (records.empty()) continue;
      const L level = static_cast<L>(i);
      for (std::vector<Value>& record : records) {
        try {
          tgt.append(level, std::move(record));
        } catch (...) {
          tgt.writer(level).cancel();
          throw;
        }
        // What it holds now (values converted in place, or moved out) is
        // written over by the row read into it next: its room serves again.
        if (spareCount < kSpareLists) {
          spareLists[static_cast<std::size_t>(i)].push_back(std::move(record));
          ++spareCount;
        }
        NoteWrite();
      }
      tgt.writer(level).writeHeldAppends();
    }
  }

  std::int64_t insertUnitRow(const SourceRow& row, std::int64_t parent,
                             const std::optional<std::string>& newDesignation = std::nullopt) {
    auto id = insertRow(row, parent, newDesignation);
    if (!id) throw Exception("Tabulka " + Component(targetForm, row.level).tableName() + " nemá sloupec ID.");
    return *id;
  }

  std::int64_t insertUnitRowTaking(SourceRow& row, std::int64_t parent,
                                   const std::optional<std::string>& newDesignation = std::nullopt) {
    auto id = insertRowTaking(row, parent, newDesignation);
    if (!id) throw Exception("Tabulka " + Component(targetForm, row.level).tableName() + " nemá sloupec ID.");
    return *id;
  }

  // ---- the unit's write locks -------------------------------------------------

  // While a unit is written the target's plan tables stay locked, so that
  // its rows go in without a lock and a re-read check each; another
  // program's writes to them wait for the unit's end. Taken in the order of
  // the files' names, so that two transfers cannot deadlock; ID.DB, locked
  // for each draw, comes after them. Let go while the user is asked or told
  // something: no table stays locked behind a dialog.
  std::vector<engine::Table*> lockOrder;  // one cursor per file, in name order
  std::vector<std::shared_ptr<void>> unitLocks;
  bool inUnit = false;  // the locks are meant to be held
  // Counts the times the unit's locks were taken, each of every table;
  // 0 while they are not all held.
  std::uint64_t lockRound = 0;
  std::uint64_t lockRounds = 0;

  void takeUnitLocks() {
    if (lockOrder.empty()) {
      std::vector<std::pair<std::string, engine::Table*>> files;
      for (int i = 0; i < kPlanLevelCount; ++i) {
        engine::Table& c = Component(targetForm, static_cast<L>(i));
        // By the file's name: another transfer into the same directory may
        // reach it by another path, never under another name.
        if (c.active()) files.emplace_back(c.filePath().filename().string(), &c);
      }
      std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (std::size_t i = 0; i < files.size(); ++i) {
        if (i == 0 || files[i].first != files[i - 1].first) lockOrder.push_back(files[i].second);
      }
    }
    try {
      for (engine::Table* t : lockOrder) unitLocks.push_back(t->holdWriteLock());
    } catch (...) {
      releaseUnitLocks();
      throw;
    }
    // A driver that does not lock itself lets other writers in between.
    const bool all = std::all_of(unitLocks.begin(), unitLocks.end(), [](const auto& l) { return l != nullptr; });
    lockRound = all ? ++lockRounds : 0;
  }

  void releaseUnitLocks() {
    lockRound = 0;
    while (!unitLocks.empty()) unitLocks.pop_back();  // the last taken first
  }

  // The unit's locks let go for as long as it lives (a dialog, a message).
  class LocksPaused {
   public:
    explicit LocksPaused(Impl& m) : m_(m), held_(!m.unitLocks.empty()) { m_.releaseUnitLocks(); }
    ~LocksPaused() noexcept(false) {
      if (held_ && m_.inUnit && std::uncaught_exceptions() == 0) m_.takeUnitLocks();
    }
    LocksPaused(const LocksPaused&) = delete;
    LocksPaused& operator=(const LocksPaused&) = delete;

   private:
    Impl& m_;
    bool held_;
  };

  // The messages of a unit (the copy's own and the data-entry rules') are
  // shown with the locks let go.
  class UnitUi : public UiServices {
   public:
    explicit UnitUi(Impl& m) : m_(m), previous_(SetUi(this)) {}
    ~UnitUi() override { SetUi(previous_); }
    UnitUi(const UnitUi&) = delete;
    UnitUi& operator=(const UnitUi&) = delete;
    void ShowMessage(const std::string& text) override {
      LocksPaused paused(m_);
      previous_->ShowMessage(text);
    }
    void Beep() override { previous_->Beep(); }
    void SetBusyCursor(bool busy) override { previous_->SetBusyCursor(busy); }
    void ProcessEvents() override {
      LocksPaused paused(m_);
      previous_->ProcessEvents();
    }

   private:
    Impl& m_;
    UiServices* previous_;
  };

  bool ask(const ConflictQuestion& q) {
    LocksPaused paused(*this);
    return dialog.Ask(q);
  }

  // ---- units ---------------------------------------------------------------

  void flushTarget() {
    for (int i = 0; i < kPlanLevelCount; ++i) {
      engine::Table& c = Component(targetForm, static_cast<L>(i));
      if (c.active()) c.flushBuffers();
    }
    if (targetForm.TB_ID.active()) targetForm.TB_ID.flushBuffers();
    tgt.flush();
  }

  void cancelTargetEdits() {
    for (int i = 0; i < kPlanLevelCount; ++i) {
      engine::Table& c = Component(targetForm, static_cast<L>(i));
      if (c.state() == engine::TableState::Insert || c.state() == engine::TableState::Edit) c.cancel();
    }
  }

  // The unit is whole: the old units it replaces go, then the journal.
  void commitUnit() {
    if (!journal.open()) return;
    flushTarget();
    if (!journal.contents().replaced.empty()) {
      journal.copied();
      for (const auto& r : journal.contents().replaced) SmazJednotku(tgt, r.level, r.id);
      flushTarget();
    }
    journal.end();
  }

  void undo(const TransferJournal::Contents& c) {
    for (auto it = c.inserted.rbegin(); it != c.inserted.rend(); ++it) {
      if (!tgt.available(it->level)) continue;
      if (it->id) {
        engine::Table* row = nullptr;
        // Only our row: another writer's row never has our parent and ID both.
        if (tgt.findId(it->level, *it->id, row) && (!row->hasField("VAZBA") || row->asInteger("VAZBA") == it->parent)) {
          SmazJednotku(tgt, it->level, *it->id);
        }
      } else {
        engine::Table& rows = tgt.children(it->level, it->parent);
        while (!rows.isEmpty()) {
          rows.first();
          rows.remove();
          NoteWrite();
        }
      }
    }
    flushTarget();
  }

  void rollbackUnit() {
    if (!journal.open()) return;
    cancelTargetEdits();
    undo(journal.contents());
    journal.end();
  }

  // While a unit is written its rows reach the target's files at once, but
  // the plan tables are made durable (synced, their indexes rewritten) once,
  // when the unit is whole: the journal takes the unit back after a kill
  // until then. ID.DB keeps its sync at every draw.
  std::vector<std::shared_ptr<void>> deferTargetSyncs() {
    std::vector<std::shared_ptr<void>> held;
    for (int i = 0; i < kPlanLevelCount; ++i) {
      engine::Table& c = Component(targetForm, static_cast<L>(i));
      if (c.active()) held.push_back(c.deferSyncs());
    }
    return held;
  }

  template <class F>
  void asUnit(F&& work) {
    try {
      UnitUi ui(*this);
      struct Locked {
        Impl& m;
        explicit Locked(Impl& i) : m(i) {
          m.inUnit = true;
          try {
            m.takeUnitLocks();
          } catch (...) {
            m.inUnit = false;
            throw;
          }
        }
        ~Locked() {
          m.inUnit = false;
          m.releaseUnitLocks();
        }
      } locked(*this);
      lastInserted = {};
      {
        const auto deferred = deferTargetSyncs();
        work();
      }
      commitUnit();
    } catch (...) {
      try {
        rollbackUnit();
      } catch (...) {
        // The journal stays; the next start takes the unit back.
      }
      throw;
    }
  }

  bool finishJournal() {
    auto c = TransferJournal::Read(targetForm.PlanDirectory());
    if (!c) return false;
    if (c->copied) {
      for (const auto& r : c->replaced) SmazJednotku(tgt, r.level, r.id);
      flushTarget();
    } else {
      undo(*c);
    }
    std::error_code ec;
    std::filesystem::remove(TransferJournal::FileIn(targetForm.PlanDirectory()), ec);
    return true;
  }

  // ---- checks before anything is written ----------------------------------

  [[noreturn]] void refuse(const std::string& why) {
    throw ETransferRefused("Přenos nelze provést, nic nebylo zapsáno. " + why);
  }

  void checkSide(sources::TOvr98& form, PlanCursors& cursors, bool isTarget) {
    const std::string side = isTarget ? "cílových" : "zdrojových";
    if (form.Status() == sources::Ovr98Status::Cancelled) refuse("Adresář " + side + " dat nebyl vybrán.");
    std::vector<engine::Table*> tables;
    for (int i = 0; i < kPlanLevelCount; ++i) {
      const L level = static_cast<L>(i);
      engine::Table& c = Component(form, level);
      if (!c.active()) {
        // Special statuses are optional: a source without them has none to
        // give, a target without them may take none.
        if (level == L::ZvlSt && (!isTarget || !Component(sourceForm, L::ZvlSt).active() ||
                                  Component(sourceForm, L::ZvlSt).isEmpty())) {
          continue;
        }
        try {
          form.Require({Info(level).component});
        } catch (const std::exception& e) {
          refuse(std::string("V ") + side + " datech: " + e.what());
        }
        refuse("Tabulka " + c.tableName() + " " + side + " dat není otevřena.");
      }
      tables.push_back(&c);
    }
    if (isTarget) {
      for (const char* name : {"TB_ID", "TB_LHC"}) {
        try {
          form.Require({name});
        } catch (const std::exception& e) {
          refuse(std::string("V cílových datech: ") + e.what());
        }
      }
      tables.push_back(&form.TB_ID);
    }
    for (int i = 0; i < kPlanLevelCount; ++i) {
      const L level = static_cast<L>(i);
      try {
        cursors.available(level);
      } catch (const std::exception& e) {
        refuse("Tabulku " + Component(form, level).tableName() + " " + side + " dat nelze číst: " + e.what());
      }
    }
    if (!isTarget) return;
    if (::access(form.PlanDirectory().c_str(), W_OK) != 0) {
      refuse("Do adresáře cílových dat " + form.PlanDirectory().string() + " nelze zapisovat.");
    }
    for (engine::Table* t : tables) {
      struct stat st{};
      const bool noWriteBits = ::stat(t->filePath().c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
      if (!t->openWarning().empty() || noWriteBits || ::access(t->filePath().c_str(), W_OK) != 0) {
        refuse("Tabulka " + t->tableName() + " cílových dat je jen pro čtení.");
      }
      try {
        auto lock = t->lockForUpdate();
      } catch (const std::exception& e) {
        refuse("Tabulka " + t->tableName() + " cílových dat je zamčena jiným programem: " + e.what());
      }
    }
  }

  void prepare(bool needsSource) {
    journal.findFileAgain();
    reportedFields.clear();
    lockOrder.clear();
    linkFields = {};
    designationFields = {};
    groupRule.reset();
    layerRule.reset();
    sourceIdFields = {};
    if (needsSource) checkSide(sourceForm, src, false);
    checkSide(targetForm, tgt, true);
    try {
      finishJournal();
    } catch (const std::exception& e) {
      refuse(std::string("Nedokončený předchozí přenos nelze dokončit: ") + e.what());
    }
  }

  // ---- the conflict loop -------------------------------------------------

  Resolution conflict(L level, const std::string& values, std::int64_t targetParent, std::int64_t existing) {
    const ConflictLevel& c = conflictOf(level);
    ConflictQuestion q;
    q.Label1 = c.opening + std::string("\"") + values + "\" již existuje.";
    q.ShowMerge = c.merge;
    dialog.Odpoved = "Z";
    for (;;) {
      if (!ask(q)) throw ETransferCancelled("Přenos byl přerušen.");
      const std::string a = dialog.Odpoved;
      if (a == "N") return {Decision::Declined, std::nullopt};
      if (a == "P") {
        journal.begin();
        journal.replaces(level, existing);
        return {Decision::Copy, std::nullopt};
      }
      if (a == "S" && c.merge) return {Decision::Merge, std::nullopt};
      if (a == "D") {
        const std::string text = TrimBlanks(dialog.Designation());
        const std::size_t n = charCount(text);
        bool ok = true;
        if (n < c.minLength || n > c.maxLength) {
          ShowMessage(c.lengthMessage);
          ok = false;
        } else if (level == L::Oddeleni && !allDigits(text)) {
          // ODD is a number: a text would fail when the row is written.
          ShowMessage("Oddělení se označuje číslem.");
          ok = false;
        }
        if (!text.empty() && tgt.findChild(level, targetParent, text)) {
          ShowMessage(c.existsMessage);
          ok = false;
        }
        if (ok) {
          dialog.Odpoved = "Z";
          return {Decision::Copy, text};
        }
        dialog.Odpoved = "ZD";
        continue;
      }
      if (a.empty() || a[0] != 'Z') dialog.Odpoved = "Z";
    }
  }

  // ---- the levels ----------------------------------------------------------

  std::string oddText, dilText, porText;  // the values of the unit's ancestors, for the questions

  void kopirujOddeleni(SourceRow& s, bool check) {
    const std::string odd = designation(s);
    oddText = odd;
    auto existing = tgt.findChild(L::Oddeleni, 0, odd);
    Resolution r;
    if (existing) r = check ? conflict(L::Oddeleni, odd, 0, *existing) : Resolution{Decision::Merge, std::nullopt};
    if (r.decision == Decision::Declined) return;
    const bool merge = r.decision == Decision::Merge;
    auto copy = [&] {
      const std::int64_t id = merge ? *existing : insertUnitRowTaking(s, lhcId(s), r.designation);
      for (SourceRow& d : sourceChildren(L::Dilec, s.id)) {
        oddText = odd;
        kopirujDilec(d, id, merge);
      }
    };
    copyUnit(merge, s, copy);
  }

  void kopirujDilec(SourceRow& s, std::int64_t parent, bool check) {
    const std::string dil = designation(s);
    dilText = dil;
    std::optional<std::int64_t> existing;
    if (check) existing = tgt.findChild(L::Dilec, parent, dil);
    Resolution r;
    if (existing) r = conflict(L::Dilec, oddText + dil, parent, *existing);
    if (r.decision == Decision::Declined) return;
    const bool merge = r.decision == Decision::Merge;
    auto copy = [&] {
      const std::int64_t id = merge ? *existing : insertUnitRowTaking(s, parent, r.designation);
      for (SourceRow& p : sourceChildren(L::Porost, s.id)) {
        dilText = dil;
        kopirujPorost(p, id, merge);
      }
    };
    copyUnit(merge, s, copy);
  }

  // The stand's own rows: notes, then (when the target stand has none of
  // them) overlays and special statuses.
  void copyStandRows(const SourceRow& s, std::int64_t id, bool notes) {
    if (notes) {
      for (const SourceRow& n : sourceChildren(L::PorPozn, s.id)) insertRow(n, id);
    }
    for (L level : {L::Prekryv, L::ZvlSt}) {
      if (!src.available(level) || !tgt.available(level)) continue;
      if (tgt.childCount(level, id) > 0) continue;
      for (const SourceRow& o : sourceChildren(level, s.id)) insertRow(o, id);
    }
  }

  void kopirujPorost(SourceRow& s, std::int64_t parent, bool check) {
    const std::string por = designation(s);
    porText = por;
    std::optional<std::int64_t> existing;
    if (check) existing = tgt.findChild(L::Porost, parent, por);
    Resolution r;
    if (existing) r = conflict(L::Porost, oddText + dilText + por, parent, *existing);
    if (r.decision == Decision::Declined) return;
    const bool merge = r.decision == Decision::Merge;
    auto copy = [&] {
      std::int64_t id = 0;
      if (merge) {
        id = *existing;
      } else {
        id = insertUnitRowTaking(s, parent, r.designation);
        for (SourceRow& n : sourceChildren(L::PorPozn, s.id)) insertRowTaking(n, id);
      }
      // Whether the target stand had overlays and statuses before anything
      // of this copy reached it.
      const bool hadOverlays = tgt.available(L::Prekryv) && tgt.childCount(L::Prekryv, id) > 0;
      const bool hadStatuses = tgt.available(L::ZvlSt) && tgt.childCount(L::ZvlSt, id) > 0;
      for (SourceRow& g : sourceChildren(L::Skupina, s.id)) kopirujSkupinu(g, id, merge);
      for (L land : {L::Bezlesi, L::JinyPozemek, L::Ostatni}) {
        for (SourceRow& b : sourceChildren(land, s.id)) kopirujPozemek(b, id, merge);
      }
      if (!hadOverlays && tgt.available(L::Prekryv)) {
        for (SourceRow& o : sourceChildren(L::Prekryv, s.id)) insertRowTaking(o, id);
      }
      if (!hadStatuses && tgt.available(L::ZvlSt)) {
        for (SourceRow& o : sourceChildren(L::ZvlSt, s.id)) insertRowTaking(o, id);
      }
    };
    copyUnit(merge, s, copy);
  }

  void kopirujSkupinu(SourceRow& s, std::int64_t parent, bool check) {
    const std::string psk = designation(s);
    std::optional<std::int64_t> existing;
    if (check) existing = tgt.findChild(L::Skupina, parent, psk);
    Resolution r;
    if (existing) r = conflict(L::Skupina, oddText + dilText + porText + "  " + psk, parent, *existing);
    if (r.decision == Decision::Declined) return;
    Reservation ids(*this, s);
    copyWhole([&] {
      const std::int64_t id = insertUnitRowTaking(s, parent, r.designation);
      for (SourceRow& n : sourceChildren(L::PsPozn, s.id)) insertRowTaking(n, id);
      for (SourceRow& layer : sourceChildren(L::Etaz, s.id)) {
        const std::int64_t layerId = insertUnitRowTaking(layer, id);
        for (SourceRow& species : sourceChildren(L::Drevina, layer.id)) {
          const std::int64_t speciesId = insertUnitRowTaking(species, layerId);
          for (SourceRow& damage : sourceChildren(L::Poskoz, species.id)) insertRowTaking(damage, speciesId);
        }
        for (SourceRow& n : sourceChildren(L::Navrh, layer.id)) insertRowTaking(n, layerId);
      }
    });
  }

  void kopirujPozemek(SourceRow& s, std::int64_t parent, bool check) {
    const std::string key = designation(s);
    std::optional<std::int64_t> existing;
    if (check) existing = tgt.findChild(s.level, parent, key);
    Resolution r;
    if (existing) {
      const std::string values = s.level == L::Bezlesi       ? oddText + dilText + porText + "  " + key
                                 : s.level == L::Ostatni     ? oddText + key
                                                             : "  " + key;
      r = conflict(s.level, values, parent, *existing);
    }
    if (r.decision == Decision::Declined) return;
    insertRowTaking(s, parent, r.designation);
  }

  std::int64_t zajistiOddeleni(const SourceRow& odd) {
    oddText = designation(odd);
    if (auto id = tgt.findChild(L::Oddeleni, 0, oddText)) return *id;
    return insertUnitRow(odd, lhcId(odd));
  }

  std::int64_t zajistiDilec(const SourceRow& odd, const SourceRow& dil) {
    const std::int64_t o = zajistiOddeleni(odd);
    dilText = designation(dil);
    if (auto id = tgt.findChild(L::Dilec, o, dilText)) return *id;
    return insertUnitRow(dil, o);
  }

  std::int64_t zajistiPorost(const SourceRow& odd, const SourceRow& dil, const SourceRow& por) {
    const std::int64_t d = zajistiDilec(odd, dil);
    porText = designation(por);
    if (auto id = tgt.findChild(L::Porost, d, porText)) return *id;
    const std::int64_t id = insertUnitRow(por, d);
    copyStandRows(por, id, true);
    return id;
  }

  // ---- deleting ------------------------------------------------------------

  // A row that holds data besides its links, designation and colours, or
  // that still has rows below it.
  bool hasOwnData(L level, std::int64_t id) {
    for (L child : Children(level)) {
      if (tgt.childCount(child, id) > 0) return true;
    }
    engine::Table* row = nullptr;
    if (!tgt.findId(level, id, row)) return false;
    const auto& fields = row->fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::string& name = fields[i].name;
      if (SameTextAscii(name, "ID") || SameTextAscii(name, "VAZBA") || SameTextAscii(name, Info(level).designation)) {
        continue;
      }
      if (name.size() > 3 && SameTextAscii(name.substr(name.size() - 3), "_br")) continue;
      if (!valueText(row->value(static_cast<int>(i))).empty()) return true;
    }
    return false;
  }

  void deleteNow(L level, std::int64_t id) {
    // Journalled as a replacement already whole, so a kill part way is
    // finished by the next start.
    journal.begin();
    journal.replaces(level, id);
    journal.copied();
    SmazJednotku(tgt, level, id);
    flushTarget();
    journal.end();
  }
};

TransferEngine::TransferEngine(sources::TOvr98& source, sources::TOvr98& target, ConflictDialog& dialog)
    : source_(source), target_(target), dialog_(dialog), impl_(std::make_unique<Impl>(source, target, dialog)) {
  try {
    if (target_.Status() == sources::Ovr98Status::Open) impl_->finishJournal();
  } catch (const std::exception& e) {
    ShowMessage(std::string("Nedokončený předchozí přenos nelze dokončit: ") + e.what());
  }
}

TransferEngine::~TransferEngine() = default;

bool TransferEngine::DokonciPrerusenyPrenos() { return impl_->finishJournal(); }

int TransferEngine::NactiRadek(DataCursor& row, bool check) {
  Impl& m = *impl_;
  const int fOdd = row.FieldIndex("ODD");
  if (fOdd < 0) {
    ShowMessage("Z tabulky nelze načítat, chybí sloupec ODD ");
    return 1;
  }
  m.prepare(true);
  const std::string odd = TrimBlanks(row.FieldText(fOdd));
  auto oddRow = m.sourceChild(L::Oddeleni, 0, odd);
  if (!oddRow) {
    ShowMessage("Oddělní " + odd + " není v načítané databázi.");
    return 2;
  }
  const int fDil = row.FieldIndex("DIL");
  if (fDil < 0) {
    m.asUnit([&] { m.kopirujOddeleni(*oddRow, check); });
    return 0;
  }
  const std::string dil = TrimBlanks(row.FieldText(fDil));
  auto dilRow = m.sourceChild(L::Dilec, oddRow->id, dil);
  if (!dilRow) {
    ShowMessage("Dílec " + odd + dil + " není v načítané databázi.");
    return 3;
  }
  const int fPor = row.FieldIndex("POR");
  if (fPor < 0) {
    m.asUnit([&] {
      const std::int64_t o = m.zajistiOddeleni(*oddRow);
      m.kopirujDilec(*dilRow, o, check);
    });
    return 0;
  }
  const std::string por = TrimBlanks(row.FieldText(fPor));
  auto porRow = m.sourceChild(L::Porost, dilRow->id, por);
  if (!porRow) {
    ShowMessage("Porost  " + odd + dil + por + " není v načítané databázi.");
    return 4;
  }
  const int fPsk = row.FieldIndex("PSK");
  if (fPsk < 0) {
    m.asUnit([&] {
      const std::int64_t d = m.zajistiDilec(*oddRow, *dilRow);
      m.kopirujPorost(*porRow, d, check);
    });
    return 0;
  }
  const std::string psk = TrimBlanks(row.FieldText(fPsk));
  for (L level : {L::Skupina, L::Bezlesi, L::Ostatni, L::JinyPozemek}) {
    auto unit = m.sourceChild(level, porRow->id, psk);
    if (!unit) continue;
    m.asUnit([&] {
      const std::int64_t p = m.zajistiPorost(*oddRow, *dilRow, *porRow);
      if (level == L::Skupina) {
        m.kopirujSkupinu(*unit, p, check);
      } else {
        m.kopirujPozemek(*unit, p, check);
      }
    });
    return 0;
  }
  ShowMessage("Skupina  " + odd + dil + por + psk + " není v načítané databázi.");
  return 5;
}

void TransferEngine::KopirujVse() {
  Impl& m = *impl_;
  m.prepare(true);
  // Identifiers only, so that memory does not grow with the plan.
  for (std::int64_t id : m.src.childIds(L::Oddeleni, 0)) {
    auto row = m.sourceRow(L::Oddeleni, id);
    if (!row) continue;
    m.asUnit([&] { m.kopirujOddeleni(*row, false); });
    Ui().ProcessEvents();
  }
}

bool TransferEngine::SmazRadek(DataCursor& row) {
  Impl& m = *impl_;
  const int fOdd = row.FieldIndex("ODD");
  if (fOdd < 0) return false;
  m.prepare(false);
  const std::string odd = TrimBlanks(row.FieldText(fOdd));
  struct Step {
    L level;
    std::int64_t id;
  };
  std::vector<Step> found;
  auto oddId = m.tgt.findChild(L::Oddeleni, 0, odd);
  if (!oddId) return false;
  found.push_back({L::Oddeleni, *oddId});
  std::string question = "Mám opravdu smazat oddělení " + odd;
  const char* names[] = {"DIL", "POR", "PSK"};
  const L levels[] = {L::Dilec, L::Porost, L::Skupina};
  std::string values[3];
  for (int i = 0; i < 3; ++i) {
    const int f = row.FieldIndex(names[i]);
    if (f < 0) break;
    values[i] = TrimBlanks(row.FieldText(f));
    auto id = m.tgt.findChild(levels[i], found.back().id, values[i]);
    if (!id) return false;
    found.push_back({levels[i], *id});
  }
  switch (found.size()) {
    case 2: question = "Mám opravdu smazat dílec " + odd + values[0]; break;
    case 3: question = "Mám opravdu smazat porost " + odd + values[0] + values[1]; break;
    case 4: question = "Mám opravdu smazat skupinu " + odd + " " + values[0] + " " + values[1] + " " + values[2]; break;
    default: break;
  }
  Question q;
  q.line1 = question;
  q.yesFocused = false;
  if (!AskQuestion(q).yes) return false;
  m.deleteNow(found.back().level, found.back().id);
  // Ancestors left without the rows they held go too; one that still has
  // data of its own goes only when the user says so.
  const char* kinds[] = {"oddělení", "dílec", "porost"};
  for (std::size_t i = found.size() - 1; i-- > 0;) {
    const Step& a = found[i];
    const L child = levels[i];
    if (m.tgt.childCount(child, a.id) > 0) break;
    if (m.hasOwnData(a.level, a.id)) {
      std::string name = odd;
      for (std::size_t k = 0; k < i; ++k) name += values[k];
      Question own;
      own.line1 = std::string("Mám smazat i ") + kinds[i] + " " + name + "?";
      own.line2 = "Nezbyly v něm žádné podřízené řádky, obsahuje ale vlastní údaje.";
      own.yesFocused = false;
      if (!AskQuestion(own).yes) break;
    }
    m.deleteNow(a.level, a.id);
  }
  return true;
}

}  // namespace lhp::transfer
