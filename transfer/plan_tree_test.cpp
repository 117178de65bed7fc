// Tests of the transfer's cursors over a plan: finding compartments by number,
// the link check while rows go in.
#include "transfer/plan_tree.h"

#include <gtest/gtest.h>

#include "base/string_helpers.h"
#include "engine/local_sql.h"
#include "engine/session.h"
#include "transfer/transfer_test_support.h"

namespace lhp::transfer {
namespace {

using namespace testing;
using L = PlanLevel;

// The first compartment in table order whose number equals the text's.
std::optional<std::int64_t> compartmentByWalk(sources::TOvr98& form, const std::string& text) {
  const std::string wanted = TrimBlanks(text);
  if (!IsFloat(wanted)) return std::nullopt;
  const double number = StrToFloatAny(wanted);
  for (const Row& r : Rows(form, PlanLevel::Oddeleni)) {
    if (!r.at("ODD").empty() && StrToFloatAny(r.at("ODD")) == number) return std::stoll(r.at("ID"));
  }
  return std::nullopt;
}

TEST(PlanCursorsTest, ACompartmentFoundByNumberIsTheFirstInTableOrder) {
  SampleCopy sample;
  {
    // Before compartment 2 (ID 10) in key order: another 2, and one without a number.
    engine::Session session;
    engine::Database& db = session.database(sample.targetData().string());
    engine::runLocalSql(session, db, "INSERT INTO ODDELENI (ID, VAZBA, ODD) VALUES (5, 1, 2)");
    engine::runLocalSql(session, db, "INSERT INTO ODDELENI (ID, VAZBA) VALUES (3, 1)");
    engine::runLocalSql(session, db, "INSERT INTO ODDELENI (ID, VAZBA, ODD) VALUES (40, 1, 7)");
  }
  Forms forms(sample);
  ASSERT_EQ(forms.target->Status(), sources::Ovr98Status::Open);
  PlanCursors cursors(*forms.target, false);
  for (const std::string text : {"2", "2.0", " 02 ", "7", "1", "-0", "0", "2.5", "abc", "", "99999999999"}) {
    EXPECT_EQ(cursors.findChild(PlanLevel::Oddeleni, 0, text), compartmentByWalk(*forms.target, text)) << text;
  }
  EXPECT_EQ(cursors.findChild(PlanLevel::Oddeleni, 0, "2"), std::optional<std::int64_t>(5));
  // A compartment written after the first search is found by the next.
  {
    engine::Session session;
    engine::Database& db = session.database(sample.targetData().string());
    engine::runLocalSql(session, db, "INSERT INTO ODDELENI (ID, VAZBA, ODD) VALUES (50, 1, 8)");
  }
  EXPECT_EQ(cursors.findChild(PlanLevel::Oddeleni, 0, "8"), std::optional<std::int64_t>(50));
}

// Each step writes a species row (through the cursors, or by another
// program) linking to `link`, then asks whether a row links into
// [from, to): the answer without a search, once rows went in through the
// cursors, is the one a search gives.
TEST(PlanCursorsTest, TheLinkCheckSeesEveryRowWrittenSince) {
  SampleCopy sample;
  Forms forms(sample);
  ASSERT_EQ(forms.target->Status(), sources::Ovr98Status::Open);
  PlanCursors cursors(*forms.target, false);
  const L level = L::Drevina;
  const auto& defs = cursors.fields(level);
  auto column = [&](const char* name) {
    for (std::size_t i = 0; i < defs.size(); ++i)
      if (SameTextAscii(defs[i].name, name)) return i;
    ADD_FAILURE() << name;
    return std::size_t{0};
  };
  std::int64_t nextId = 9000000;
  auto ours = [&](std::int64_t link) {
    std::vector<engine::Value> record(defs.size());
    record[column("ID")] = engine::Value{nextId++};
    record[column("VAZBA")] = engine::Value{link};
    record[column("DR_ZKR")] = engine::Value{std::string("SM")};
    cursors.append(level, std::move(record));
    cursors.writer(level).writeHeldAppends();
    cursors.flush();
  };
  auto theirs = [&](std::int64_t link) {
    engine::Session session;
    engine::Database& db = session.database(sample.targetData().string());
    engine::runLocalSql(session, db,
                        "INSERT INTO DREVINA (ID, VAZBA, DR_ZKR) VALUES (" + std::to_string(nextId++) + ", " +
                            std::to_string(link) + ", 'BK')");
  };
  enum class Writer { None, Ours, Theirs };
  struct Step {
    Writer writer;
    std::int64_t link, from, to;
    bool found;
  };
  const std::vector<Step> steps = {
      {Writer::None, 0, 1000000, 1000010, false},
      {Writer::Ours, 1000000, 1000010, 1000020, false},  // ours below the span
      {Writer::Ours, 1000015, 1000010, 1000020, true},   // ours inside it
      {Writer::None, 0, 1000020, 1000030, false},
      {Writer::Ours, 1000020, 1000030, 1000040, false},
      {Writer::Ours, 1000030, 1000030, 1000031, true},  // the span's first identifier
      {Writer::Ours, 1000049, 1000040, 1000050, true},  // its last
      {Writer::None, 0, 1000050, 1000060, false},
      {Writer::Theirs, 1000065, 1000060, 1000070, true},  // another program's row
      {Writer::None, 0, 1000070, 1000080, false},
      {Writer::Theirs, 1000070, 1000080, 1000090, false},
      {Writer::Theirs, 1000085, 1000080, 1000090, true},
      {Writer::Ours, 1000090, 1000100, 1000110, false},
      {Writer::Theirs, 5000000, 1000110, 1000120, false},  // above every span
      {Writer::None, 0, 1000120, 1000130, false},
      {Writer::Ours, 1000130, 1000130, 1000140, true},
      {Writer::None, 0, 4999990, 5000001, true},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    if (s.writer == Writer::Ours) ours(s.link);
    if (s.writer == Writer::Theirs) theirs(s.link);
    EXPECT_EQ(cursors.hasChildIn(level, s.from, s.to), s.found) << "step " << i;
    // A second question on the same rows gives the same answer.
    EXPECT_EQ(cursors.hasChildIn(level, s.from, s.to), s.found) << "step " << i;
  }
}

}  // namespace
}  // namespace lhp::transfer
