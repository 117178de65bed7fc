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
  rules_[static_cast<std::size_t>(event)].push_back(std::make_unique<Rule>(std::move(rule)));
}

void DatasetEvents::tableEvent(engine::Table& table, engine::TableEvent event) {
  const auto& rules = rules_[static_cast<std::size_t>(event)];
  // A rule attached while the list runs waits for the next event.
  const std::size_t n = rules.size();
  for (std::size_t i = 0; i < n; ++i) (*rules[i])(table);
}

}  // namespace lhp
