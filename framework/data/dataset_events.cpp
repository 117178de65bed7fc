// Rules on the dataset events of a table component, and the refusal of a post.
#include "framework/data/dataset_events.h"

#include <utility>

namespace lhp {

void AbortPost(engine::Table& table) {
  table.cancel();
  throw EAbort();
}

DatasetEvents::DatasetEvents(engine::Table& table) : table_(table), previous_(table.eventSink()) {
  table_.setEventSink(this);
}

DatasetEvents::~DatasetEvents() {
  if (table_.eventSink() == this) table_.setEventSink(previous_);
}

void DatasetEvents::on(engine::TableEvent event, Rule rule) {
  rules_[static_cast<std::size_t>(event)].push_back(std::move(rule));
}

void DatasetEvents::tableEvent(engine::Table& table, engine::TableEvent event) {
  // A copy: a rule may attach another while the list runs.
  const std::vector<Rule> rules = rules_[static_cast<std::size_t>(event)];
  for (const Rule& r : rules) r(table);
}

}  // namespace lhp
