#pragma once
// Rules attached to the dataset events of a table component: after open,
// before and after edit, insert and post. A rule before a post refuses the
// change with AbortPost(), which leaves the row unstored and reaches the
// poster as EAbort (a silent refusal: whoever shows a message did so).
//
//   DatasetEvents ev(table);
//   ev.on(engine::TableEvent::BeforePost, [](engine::Table& t) { ... });
//
// The events object is the table's one receiver while it lives; the table
// must outlive it. Rules run in the order they were attached.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/table.h"

namespace lhp {

// A change refused by a rule; nothing was written.
class EAbort : public std::runtime_error {
 public:
  EAbort() : std::runtime_error("Operation aborted") {}
};

// Drops the open change of the table and stops the post that is running.
[[noreturn]] void AbortPost(engine::Table& table);

class DatasetEvents final : public engine::TableEventSink {
 public:
  using Rule = std::function<void(engine::Table&)>;

  explicit DatasetEvents(engine::Table& table);
  ~DatasetEvents();
  DatasetEvents(const DatasetEvents&) = delete;
  DatasetEvents& operator=(const DatasetEvents&) = delete;

  void on(engine::TableEvent event, Rule rule);
  engine::Table& table() { return table_; }

  void tableEvent(engine::Table& table, engine::TableEvent event) override;

 private:
  static constexpr std::size_t kEvents = static_cast<std::size_t>(engine::TableEvent::AfterPost) + 1;
  engine::Table& table_;
  engine::TableEventSink* previous_;
  // Each rule in its own place: one that runs stays where it is while a
  // rule attaches another.
  std::array<std::vector<std::unique_ptr<Rule>>, kEvents> rules_;
};

}  // namespace lhp
