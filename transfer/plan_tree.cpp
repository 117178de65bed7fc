// The plan tree of a 1998 data set: levels, links and the transfer's own cursors.
#include "transfer/plan_tree.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "sources/ovr98.h"

namespace lhp::transfer {

namespace {

using L = PlanLevel;

// The rows must stand in the order of the PlanLevel enumerators, because Info() uses the
// enumerator's value as the index. A row out of place would give one level another level's table
// and counter.
const std::array<PlanLevelInfo, kPlanLevelCount> kInfo = {{
    {L::Oddeleni, "TB_ODD", "ODDELENI", std::nullopt, "ODD", "ODDELENI"},
    {L::Dilec, "TB_DL", "DILEC", L::Oddeleni, "DIL", "DILEC"},
    {L::Porost, "TB_Porost", "POROST", L::Dilec, "POR", "POROST"},
    {L::PorPozn, "TB_POR_POZN", "POR_POZN", L::Porost, "", "POR_POZN"},
    {L::Skupina, "TB_SK", "PS", L::Porost, "PSK", "PS"},
    {L::PsPozn, "TB_PS_POZN", "PS_POZN", L::Skupina, "", "PS_POZN"},
    {L::Etaz, "TB_ETAZ", "ETAZ", L::Skupina, "", "ETAZ"},
    {L::Drevina, "TB_DR", "DREVINA", L::Etaz, "", "DREVINA"},
    {L::Poskoz, "Tb_Poskoz", "POSKOZ", L::Drevina, "", "POSKOZ"},
    {L::Navrh, "Tb_navrh1", "NAVRH", L::Etaz, "", "NAVRH"},
    {L::Bezlesi, "Tb_BZL", "BEZLESI", L::Porost, "BZL", "BEZLESI"},
    {L::Ostatni, "Tb_OST", "OST_POZ", L::Porost, "OST", "OST_POZ"},
    {L::JinyPozemek, "Tb_jine", "JINE_POZ", L::Porost, "JP", "JINE_POZ"},
    {L::Prekryv, "TB_PREKRYV1", "PREKRYV", L::Porost, "", "PREKRYV"},
    {L::ZvlSt, "Tb_ZvlSt", "ZvlSt", L::Porost, "", "ZvlSt"},
}};

}  // namespace

const PlanLevelInfo& Info(PlanLevel level) { return kInfo[static_cast<std::size_t>(level)]; }

// Built once, on the first call. Levels not assigned here keep an empty list, which marks them as
// leaves. The lists must agree with the parent column of kInfo: a level left out here would keep
// its rows when a cascade delete removes their parent.
const std::vector<PlanLevel>& Children(PlanLevel level) {
  static const std::array<std::vector<PlanLevel>, kPlanLevelCount> children = [] {
    std::array<std::vector<PlanLevel>, kPlanLevelCount> c;
    c[static_cast<std::size_t>(L::Oddeleni)] = {L::Dilec};
    c[static_cast<std::size_t>(L::Dilec)] = {L::Porost};
    c[static_cast<std::size_t>(L::Porost)] = {L::Skupina, L::JinyPozemek, L::Ostatni, L::Bezlesi,
                                              L::PorPozn,  L::Prekryv,     L::ZvlSt};
    c[static_cast<std::size_t>(L::Skupina)] = {L::Etaz, L::PsPozn};
    c[static_cast<std::size_t>(L::Etaz)] = {L::Navrh, L::Drevina};
    c[static_cast<std::size_t>(L::Drevina)] = {L::Poskoz};
    return c;
  }();
  return children[static_cast<std::size_t>(level)];
}

// Upper and lower case ASCII letters count as equal, so "zvlst" finds ZvlSt.
std::optional<PlanLevel> LevelOfStem(const std::string& stem) {
  for (const PlanLevelInfo& i : kInfo) {
    if (SameTextAscii(i.stem, stem)) return i.level;
  }
  return std::nullopt;
}

engine::Table& Component(sources::TOvr98& form, PlanLevel level) {
  engine::Table* t = form.Component(Info(level).component);
  if (!t) throw Exception(std::string("Datový formulář nemá komponentu ") + Info(level).component + ".");
  return *t;
}

// A compartment number goes through an integer, so 5.0 reads "5". A null number takes the text
// path below, as do the columns of the other levels, with surrounding blanks trimmed.
std::string DesignationText(engine::Table& row, PlanLevel level) {
  const char* field = Info(level).designation;
  if (!*field) return {};
  if (level == PlanLevel::Oddeleni && !row.isNull(field)) return std::to_string(row.asInteger(field));
  return TrimBlanks(row.asString(field));
}

PlanCursors::PlanCursors(sources::TOvr98& form, bool readOnly) : form_(form), readOnly_(readOnly) {}

PlanCursors::~PlanCursors() = default;

// Takes the database and table names from the form's component but opens a separate table object
// on the same session, so moving it leaves the component on its row. An empty index name keeps the
// table's own order.
std::unique_ptr<engine::Table> PlanCursors::openCursor(PlanLevel level, const char* index) {
  engine::Table& c = Component(form_, level);
  auto t = std::make_unique<engine::Table>(&form_.Session());
  t->setDatabaseName(c.databaseName());
  t->setTableName(c.tableName());
  t->setReadOnly(readOnly_);
  t->open();
  if (*index) t->setIndexFieldNames(index);
  return t;
}

// Looks at the component only once per level and keeps the answer, so a component opened later
// still counts as absent for this PlanCursors. Compartments are the root and have no VAZBA to be
// ordered by.
PlanCursors::Slot& PlanCursors::slot(PlanLevel level) {
  Slot& s = slots_[static_cast<std::size_t>(level)];
  if (!s.tried) {
    s.tried = true;
    if (Component(form_, level).active()) {
      s.byParent = openCursor(level, level == PlanLevel::Oddeleni ? "" : "VAZBA");
      s.hasId = s.byParent->hasField("ID");
      s.ok = true;
    }
  }
  return s;
}

bool PlanCursors::available(PlanLevel level) { return slot(level).ok; }

// The returned cursor is shared by every caller for this level: the next children(), childrenIn()
// or hasChildIn() may range it anew. A caller that needs the rows across such calls must copy them
// first, as childIds does. For compartments parentId is ignored.
engine::Table& PlanCursors::children(PlanLevel level, std::int64_t parentId) {
  Slot& s = slot(level);
  if (!s.ok) throw Exception("Tabulka " + Component(form_, level).tableName() + " není otevřena.");
  engine::Table& t = *s.byParent;
  // Rows another program wrote since this session read the table count too.
  if (!readOnly_) t.refresh();
  if (level != PlanLevel::Oddeleni) {
    rangeKey_[0] = engine::Value{parentId};
    t.setRange(rangeKey_, rangeKey_);
  } else {
    t.first();
  }
  return t;
}

// Both ends are included here, unlike in hasIdIn and hasChildIn, whose upper end is excluded.
engine::Table& PlanCursors::childrenIn(PlanLevel level, std::int64_t from, std::int64_t to) {
  Slot& s = slot(level);
  if (!s.ok) throw Exception("Tabulka " + Component(form_, level).tableName() + " není otevřena.");
  if (level == PlanLevel::Oddeleni) throw Exception("Oddělení nemají pořadí podle VAZBA.");
  engine::Table& t = *s.byParent;
  if (!readOnly_) t.refresh();
  rangeKey_[0] = engine::Value{from};
  rangeEnd_[0] = engine::Value{to};
  t.setRange(rangeKey_, rangeEnd_);
  return t;
}

// Returns a copy that stays valid while rows are deleted or the cursor is ranged again. Rows with
// a null ID are left out, so the list can be shorter than childCount().
std::vector<std::int64_t> PlanCursors::childIds(PlanLevel level, std::int64_t parentId) {
  std::vector<std::int64_t> ids;
  if (!available(level) || !hasIdColumn(level)) return ids;
  engine::Table& t = children(level, parentId);
  const int id = t.fieldIndex("ID");
  for (t.first(); !t.eof(); t.next()) {
    if (engine::isNull(t.value(id))) continue;
    ids.push_back(t.asInteger("ID"));
  }
  return ids;
}

std::int64_t PlanCursors::childCount(PlanLevel level, std::int64_t parentId) {
  if (!available(level)) return 0;
  return children(level, parentId).recordCount();
}

bool PlanCursors::hasIdColumn(PlanLevel level) { return available(level) && slot(level).hasId; }

const std::vector<engine::FieldDef>& PlanCursors::fields(PlanLevel level) {
  Slot& s = slot(level);
  if (!s.ok) throw Exception("Tabulka " + Component(form_, level).tableName() + " není otevřena.");
  return s.byParent->fields();
}

// Uses a cursor of its own in ID order, so the range of the children() cursor stays as it is. When
// the level has an ID column, `cursor` is set even if the row is not found, so callers must go by
// the result.
bool PlanCursors::findId(PlanLevel level, std::int64_t id, engine::Table*& cursor) {
  Slot& s = slot(level);
  if (!s.ok || !s.hasId) return false;
  if (!s.byId) s.byId = openCursor(level, "ID");
  cursor = s.byId.get();
  return s.byId->findKey({engine::Value{id}});
}

bool PlanCursors::hasIdIn(PlanLevel level, std::int64_t from, std::int64_t to) {
  Slot& s = slot(level);
  if (!s.ok || !s.hasId || from >= to) return false;
  if (!s.byId) s.byId = openCursor(level, "ID");
  engine::Table& t = *s.byId;
  // The first row at or after `from` (the last row when all lie before it).
  t.findNearest({engine::Value{from}});
  if (t.eof()) return false;
  if (s.idField < 0) s.idField = t.fieldIndex("ID");
  const engine::Value v = t.value(s.idField);
  if (engine::isNull(v)) return false;
  const auto* n = std::get_if<std::int64_t>(&v);
  const double id = n ? static_cast<double>(*n) : t.asFloat("ID");
  // Needed because the cursor may stand on a row outside the span. With IDs 10 and 20, a search
  // from 12 lands on 20, which is outside [12, 20); a search from 25 falls back to 20, which lies
  // before it. Comparing as double covers integer and floating ID columns alike.
  return id >= static_cast<double>(from) && id < static_cast<double>(to);
}

bool PlanCursors::hasChildIn(PlanLevel level, std::int64_t from, std::int64_t to) {
  if (level == PlanLevel::Oddeleni || !available(level) || from >= to) return false;
  Slot& s = slot(level);
  engine::Table& t = *s.byParent;
  if (readOnly_) {
    // setRange includes both ends, so the excluded upper end becomes to - 1.
    t.setRange({engine::Value{from}}, {engine::Value{to - 1}});
    return !t.isEmpty();
  }
  // A copy adds rows linking to the identifiers it has just drawn, above
  // the rows that were there: while the table's only changes are those
  // appends, the rows that were there still link below the floor and the
  // appended ones where they were noted, and the VAZBA order need not
  // follow every unit. The refresh of the unordered writer sees another
  // program's writes as a change too.
  engine::Table& probe = writer(level);
  probe.refresh();
  Slot::LinkProof& p = s.links;
  // Say a search at generation 7 set the floor to 100, and five appends then linked to 100 through
  // 104. At generation 12, the span [105, 110) is answered without a search, as it starts above
  // the highest noted link. Any other generation means a change besides those appends, and the
  // search below runs.
  if (p.valid && p.known && probe.generation() == p.gen + static_cast<std::uint64_t>(p.appends) && from >= p.floor &&
      (p.appends == 0 || to <= p.lo || from > p.hi)) {
    return false;
  }
  // Cleared before searching, so a search that finds a row leaves no old proof behind.
  p = {};
  t.refresh();
  t.setRange({engine::Value{from}}, {engine::Value{to - 1}});
  if (!t.isEmpty()) return true;
  // None in the span: see whether none links above it either.
  t.cancelRange();
  // The range had to be cancelled first, or the search would see only the empty span. It lands on
  // the first row at or after `from`, or on the last row when all lie before it.
  t.findNearest({engine::Value{from}});
  const int field = probe.fieldIndex("VAZBA");
  // With links 3 and 7 and `from` 10, the cursor stands on 7, so nothing links at 10 or above and
  // the floor becomes 10. Had it landed on a link of 40, no proof would be kept and the next call
  // would search again.
  if (field >= 0 && (t.eof() || (!t.isNull("VAZBA") && t.asFloat("VAZBA") < static_cast<double>(from)))) {
    p.valid = true;
    p.field = field;
    p.gen = probe.generation();
    p.floor = from;
  }
  return false;
}

// Reads the link before the record is moved into the table, since the record must not be relied on
// afterwards. The proof is updated only once the append has succeeded.
void PlanCursors::append(PlanLevel level, std::vector<engine::Value>&& record) {
  engine::Table& w = writer(level);
  Slot::LinkProof& p = slots_[static_cast<std::size_t>(level)].links;
  std::optional<std::int64_t> link;
  if (p.valid && static_cast<std::size_t>(p.field) < record.size()) {
    const engine::Value& v = record[static_cast<std::size_t>(p.field)];
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
      link = *i;
    } else if (const auto* d = std::get_if<double>(&v)) {
      // Only a whole number can be noted as a link; within this bound the conversion to an integer
      // is exact.
      if (std::trunc(*d) == *d && std::fabs(*d) < 9.0e15) link = static_cast<std::int64_t>(*d);
    }
  }
  try {
    w.appendRecord(std::move(record));
  } catch (...) {
    // After a failed append the count may no longer match the table's generation, so the proof is
    // dropped and the next hasChildIn searches.
    p = {};
    throw;
  }
  if (!p.valid) return;
  if (!link) {
    // A row whose link is null or not a whole number cannot be placed in [lo, hi]. The proof stays
    // unusable until a search starts a new one.
    p.known = false;
    return;
  }
  ++p.appends;
  // Only the outer bounds are kept. Links to 100 and 200 make [100, 200], so a span inside it is
  // searched even if nothing links there.
  p.lo = std::min(p.lo, *link);
  p.hi = std::max(p.hi, *link);
}

engine::Table& PlanCursors::writer(PlanLevel level) {
  Slot& s = slot(level);
  if (!s.ok) throw Exception("Tabulka " + Component(form_, level).tableName() + " není otevřena.");
  if (!s.plain) {
    s.plain = openCursor(level, "");
    // Its owner writes one table's rows whole before the next table's.
    s.plain->setHoldAppends(true);
  }
  return *s.plain;
}

// Gives the first match in cursor order, comparing case-sensitively after trimming both sides. On
// a level without a designation each row reads "", so only a blank text matches, and it gives the
// first child.
std::optional<std::int64_t> PlanCursors::findChild(PlanLevel level, std::int64_t parentId,
                                                   const std::string& designation) {
  if (!available(level)) return std::nullopt;
  const std::string wanted = TrimBlanks(designation);
  if (level == PlanLevel::Oddeleni) {
    // Compartments are found by number ("5" finds ODD 5.0).
    if (!IsFloat(wanted)) return std::nullopt;
    const double number = StrToFloatAny(wanted);
    // An engaged outer result is final, even when it holds no ID. Only an outer nullopt leads to
    // the walk below.
    if (auto found = findCompartment(number)) return *found;
    engine::Table& t = children(level, parentId);
    const int f = t.fieldIndex("ODD");
    for (t.first(); !t.eof(); t.next()) {
      if (!engine::isNull(t.value(f)) && t.asFloat("ODD") == number) return t.asInteger("ID");
    }
    return std::nullopt;
  }
  engine::Table& t = children(level, parentId);
  for (t.first(); !t.eof(); t.next()) {
    if (DesignationText(t, level) == wanted) return t.asInteger("ID");
  }
  return std::nullopt;
}

std::optional<std::optional<std::int64_t>> PlanCursors::findCompartment(double number) {
  // A search in number order finds what a walk in table order finds first:
  // ties keep table order. Only whole numbers in a column of numbers; the
  // rest is walked.
  Slot& s = slot(PlanLevel::Oddeleni);
  // A number such as 5.5 is left to the walk, as is one too large for the search key.
  if (!s.ok || !s.hasId || std::trunc(number) != number || std::fabs(number) >= 2147483647.0) return std::nullopt;
  const int f = s.byParent->fieldIndex("ODD");
  if (f < 0) return std::nullopt;
  const engine::FieldType type = s.byParent->fieldDef(f).type;
  // A Short column is searched only for numbers it can hold: 40000 goes to the walk instead.
  const bool fits = type == engine::FieldType::Long || type == engine::FieldType::Number ||
                    (type == engine::FieldType::Short && std::fabs(number) <= 32767.0);
  if (!fits) return std::nullopt;
  if (!s.byNumber) s.byNumber = openCursor(PlanLevel::Oddeleni, "ODD");
  engine::Table& t = *s.byNumber;
  // Rows another program wrote since this session read the table count too.
  if (!readOnly_) t.refresh();
  // This is an engaged outer optional around an empty inner one: searched, and no such
  // compartment. Returning std::nullopt here would make findChild walk the whole table as well.
  if (!t.findKey({engine::Value{static_cast<std::int64_t>(number)}})) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(t.asInteger("ID"));
}

void PlanCursors::flush() {
  for (Slot& s : slots_) {
    if (s.byParent) s.byParent->flushBuffers();
  }
}

}  // namespace lhp::transfer
