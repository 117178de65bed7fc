// Identifier counters of ID.DB: the next identifier under the table's write lock.
#include "sources/id_counter.h"

#include <cmath>

#include "base/exceptions.h"
#include "engine/table.h"
#include "framework/core/ui_services.h"

namespace lhp::sources {

std::int64_t DalsiID(engine::Table& counter, std::string_view name) { return DalsiIDy(counter, name, 1); }

namespace {

// One draw; the counter's write lock is held and the table refreshed.
std::int64_t drawLocked(engine::Table& counter, std::string_view name, std::int64_t count) {
  engine::Value key{std::string(name)};
  counter.setRange({key}, {key});
  if (counter.isEmpty()) {
    counter.append();
    counter.setString("TABULKA", name);
    counter.setFloat("ID", 0);
    counter.post();
  }
  counter.first();
  // The float of the file is read as the integer it stands for.
  auto last = static_cast<std::int64_t>(std::llround(counter.asFloat("ID")));
  counter.edit();
  counter.setFloat("ID", static_cast<double>(last + count));
  counter.post();
  return last + 1;
}

}  // namespace

std::int64_t DalsiIDy(engine::Table& counter, std::string_view name, std::int64_t count) {
  return DalsiIDyVice(counter, {{name, count}}).front();
}

std::vector<std::int64_t> DalsiIDyVice(engine::Table& counter, const std::vector<IdDraw>& draws) {
  std::vector<std::int64_t> first;
  for (const IdDraw& d : draws) {
    if (d.count < 1) throw Exception("Počet identifikátorů musí být kladný.");
  }
  if (draws.empty()) return first;
  if (!counter.active()) counter.open();
  PostujKdyzSeEdituje(counter);
  // Held until the incremented values are on disk: another program's draw
  // waits here instead of reading the same value.
  auto lock = counter.lockForUpdate();
  counter.refresh();
  if (counter.indexFieldNames().empty() && counter.indexName().empty()) counter.setIndexFieldNames("TABULKA");
  try {
    // One sync for all the draws (a write-through post syncs each): none of
    // them is answered before it, and the lock keeps other draws out.
    const auto deferred = counter.deferSyncs();
    for (const IdDraw& d : draws) first.push_back(drawLocked(counter, d.name, d.count));
  } catch (...) {
    // The draws made before the failure still reach the disk.
    try {
      counter.flushBuffers();
    } catch (...) {
    }
    throw;
  }
  counter.flushBuffers();
  return first;
}

std::int64_t PridelDalsiID(engine::Table& counter, engine::Table& data, std::string_view name,
                           std::string_view componentName) {
  std::int64_t n = DalsiID(counter, name);
  if (data.state() != engine::TableState::Insert && data.state() != engine::TableState::Edit) data.edit();
  data.setInteger("ID", n);
  data.post();
  data.flushBuffers();
  if (data.isEmpty()) {
    ShowMessage("Po přidání ID nejsou v tabulce \"" + std::string(componentName) + " žádné řádky.");
  } else {
    data.edit();
  }
  return n;
}

void PostujKdyzSeEdituje(engine::Table& table) {
  if (table.state() == engine::TableState::Edit || table.state() == engine::TableState::Insert) table.post();
}

}  // namespace lhp::sources
