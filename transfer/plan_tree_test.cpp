// Tests of the transfer's cursors over a plan: finding compartments by number.
#include "transfer/plan_tree.h"

#include <gtest/gtest.h>

#include "base/string_helpers.h"
#include "engine/local_sql.h"
#include "engine/session.h"
#include "transfer/transfer_test_support.h"

namespace lhp::transfer {
namespace {

using namespace testing;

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

}  // namespace
}  // namespace lhp::transfer
