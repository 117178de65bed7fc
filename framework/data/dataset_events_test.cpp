// Dataset events of a table component: what fires when, a refused post,
// and the receiver given back when the rules go.
#include "framework/data/dataset_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/memory_table.h"

namespace lhp {
namespace {

using engine::FieldDef;
using engine::FieldType;
using engine::TableEvent;
using engine::Value;

// Each call builds a new in-memory table, so the rows one test stores are not there for another.
std::shared_ptr<engine::SharedTable> keyedTable() {
  return std::make_shared<engine::SharedTable>(std::make_unique<engine::MemoryTable>(
      "T.DB", std::vector<FieldDef>{{"ID", FieldType::Long, 0}, {"NAME", FieldType::Alpha, 10}}, 1));
}

TEST(DatasetEvents, FireAroundOpenEditInsertAndPostInOrder) {
  engine::Table t;
  std::vector<std::string> seen;
  DatasetEvents ev(t);
  const std::vector<std::pair<TableEvent, std::string>> names{
      {TableEvent::AfterOpen, "open"},     {TableEvent::BeforeEdit, "edit<"},  {TableEvent::AfterEdit, "edit>"},
      {TableEvent::BeforeInsert, "ins<"},  {TableEvent::AfterInsert, "ins>"}, {TableEvent::BeforePost, "post<"},
      {TableEvent::AfterPost, "post>"}};
  // Each rule holds its own copy of the name but only a reference to seen, so seen is declared
  // before ev and outlives the rules.
  for (const auto& [e, name] : names) ev.on(e, [&seen, n = name](engine::Table&) { seen.push_back(n); });
  t.open(keyedTable());
  t.insert();
  t.setInteger("ID", 1);
  t.post();
  t.edit();
  t.setString("NAME", "a");
  t.next();  // a move posts the open change
  // The insert and its post give the first ins and post pairs; the edit gives its own pair, and
  // next() adds the second post pair without a call to post().
  EXPECT_EQ(seen, (std::vector<std::string>{"open", "ins<", "ins>", "post<", "post>", "edit<", "edit>", "post<",
                                            "post>"}));
}

TEST(DatasetEvents, AbortBeforePostStoresNothingAndReachesThePoster) {
  engine::Table t;
  DatasetEvents ev(t);
  ev.on(TableEvent::BeforePost, [](engine::Table& tb) {
    // ID 1 passes and is stored; ID 2 is refused.
    if (tb.asInteger("ID") > 1) AbortPost(tb);
  });
  int after = 0;
  ev.on(TableEvent::AfterPost, [&after](engine::Table&) { ++after; });
  t.open(keyedTable());
  t.insert();
  t.setInteger("ID", 1);
  t.post();
  t.insert();
  t.setInteger("ID", 2);
  EXPECT_THROW(t.post(), EAbort);
  // AbortPost() cancels before it throws, so the table is already out of its insert when the
  // exception arrives.
  EXPECT_EQ(t.state(), engine::TableState::Browse);
  EXPECT_EQ(t.recordCount(), 1);
  // The one count comes from the row with ID 1; the refused post never gets as far as AfterPost.
  EXPECT_EQ(after, 1);
}

TEST(DatasetEvents, AnErrorOfARuleStopsTheInsertBeforeABufferOpens) {
  engine::Table t;
  DatasetEvents ev(t);
  // A plain exception, not AbortPost(): nothing calls cancel() here, so the Browse state below
  // shows that the insert had not begun.
  ev.on(TableEvent::BeforeInsert, [](engine::Table&) { throw std::runtime_error("refused"); });
  t.open(keyedTable());
  EXPECT_THROW(t.insert(), std::runtime_error);
  EXPECT_EQ(t.state(), engine::TableState::Browse);
}

TEST(DatasetEvents, GoingGivesTheTableItsEarlierReceiverBack) {
  engine::Table t;
  int outer = 0;
  DatasetEvents first(t);
  first.on(TableEvent::AfterOpen, [&outer](engine::Table&) { ++outer; });
  {
    // The second object remembers the first as the earlier receiver and puts it back at the end of
    // this block.
    DatasetEvents second(t);
    EXPECT_EQ(t.eventSink(), &second);
  }
  EXPECT_EQ(t.eventSink(), &first);
  t.open(keyedTable());
  // Being displaced for a while did not cost the first object its rules.
  EXPECT_EQ(outer, 1);
}

}  // namespace
}  // namespace lhp
