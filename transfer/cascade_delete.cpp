// Cascade deletes of plan units by VAZBA, bottom up.
#include "transfer/cascade_delete.h"

#include <vector>

#include "base/codepage.h"
#include "sources/id_counter.h"
#include "sources/ovr98.h"
#include "transfer/write_hook.h"

namespace lhp::transfer {

std::string VelkaPismenaAscii(std::string_view text) { return UpperCaseAscii(text); }

// Opens a closed table and leaves it open afterwards.
void SmazVse(engine::Table& table) {
  if (!table.active()) table.open();
  sources::PostujKdyzSeEdituje(table);
  // Loops while rows are left, whatever the cursor reports at its ends.
  while (!table.isEmpty()) {
    table.first();
    table.remove();
  }
}

namespace {

// Calls SmazJednotku for each child with an ID, which calls back here one level down. childIds
// returns a finished list, so deleting rows does not disturb the loop over it.
void deleteChildren(PlanCursors& c, PlanLevel level, std::int64_t id) {
  for (PlanLevel child : Children(level)) {
    if (!c.available(child)) continue;
    if (!Children(child).empty() && c.hasIdColumn(child)) {
      for (std::int64_t childId : c.childIds(child, id)) SmazJednotku(c, child, childId);
    }
    // Rows without an ID (or with an empty one) go by their link alone.
    engine::Table& rest = c.children(child, id);
    // For a level without children, such as Poskoz, this loop deletes all linked rows, since the
    // recursion above is skipped. Each removal shrinks the range until it is empty.
    while (!rest.isEmpty()) {
      rest.first();
      rest.remove();
      NoteWrite();
    }
  }
}

// The pending change is posted before the ID is read, because the delete runs through separate
// cursors.
void deleteCurrent(sources::TOvr98& form, PlanLevel level) {
  engine::Table& comp = Component(form, level);
  if (!comp.active() || comp.isEmpty()) return;
  sources::PostujKdyzSeEdituje(comp);
  SmazJednotku(form, level, comp.asInteger("ID"));
}

}  // namespace

// For layer 1, interventions go first, then each species after its damage rows, and the layer's
// row last.
void SmazJednotku(PlanCursors& cursors, PlanLevel level, std::int64_t id) {
  deleteChildren(cursors, level, id);
  engine::Table* row = nullptr;
  if (cursors.findId(level, id, row)) {
    row->remove();
    NoteWrite();
  }
}

void SmazJednotku(sources::TOvr98& form, PlanLevel level, std::int64_t id) {
  PlanCursors cursors(form, false);
  SmazJednotku(cursors, level, id);
  cursors.flush();
}

void SmazOddeleni(sources::TOvr98& form) { deleteCurrent(form, PlanLevel::Oddeleni); }
void SmazDilec(sources::TOvr98& form) { deleteCurrent(form, PlanLevel::Dilec); }
void SmazPorost(sources::TOvr98& form) { deleteCurrent(form, PlanLevel::Porost); }
void SmazSkupinu(sources::TOvr98& form) { deleteCurrent(form, PlanLevel::Skupina); }
void SmazEtaz(sources::TOvr98& form) { deleteCurrent(form, PlanLevel::Etaz); }

void SmazDreviny(sources::TOvr98& form) {
  engine::Table& layer = Component(form, PlanLevel::Etaz);
  if (!layer.active() || layer.isEmpty()) return;
  // One set of cursors serves all species rows, flushed once at the end.
  PlanCursors cursors(form, false);
  const std::int64_t layerId = layer.asInteger("ID");
  for (std::int64_t id : cursors.childIds(PlanLevel::Drevina, layerId)) SmazJednotku(cursors, PlanLevel::Drevina, id);
  cursors.flush();
}

}  // namespace lhp::transfer
