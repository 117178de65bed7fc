// Tests of the transfer's SQL texts: a file stem stays one quoted name.
#include "transfer/sql_text.h"

#include <gtest/gtest.h>

#include "engine/local_sql.h"
#include "engine/session.h"
#include "sources/test_support.h"

namespace lhp::transfer {
namespace {

TEST(SqlText, AFileStemIsOneQuotedIdentifier) {
  EXPECT_EQ(QuotedIdentifier("ODDELENI"), "\"ODDELENI\"");
  // The three characters a"b become six: one quote opens, the inner one is doubled, one closes.
  EXPECT_EQ(QuotedIdentifier("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(SelectAllFrom("P0110"), "select * from \"P0110\"");
}

TEST(SqlText, AStemThatTriesToAddSqlNamesNoTable) {
  sources::testing::SampleCopy sample;
  engine::Session session;
  engine::Database& db = session.database(sample.targetData().string());
  // The lower-case stem must still find the table, and its single row is the baseline for the last
  // check.
  EXPECT_EQ(engine::runLocalSql(session, db, SelectAllFrom("oddeleni")).rows->recordCount(), 1);
  // Without the doubling, the first stem would end the name early and run as a select followed by
  // a delete.
  for (const char* stem : {"ODDELENI\"; delete from \"ODDELENI", "x\" union select * from \"ODDELENI",
                           "ODDELENI\" where 1=0 or \"1"}) {
    EXPECT_ANY_THROW(engine::runLocalSql(session, db, SelectAllFrom(stem))) << stem;
  }
  // Still one row, so the delete inside the first stem never ran.
  EXPECT_EQ(engine::runLocalSql(session, db, SelectAllFrom("ODDELENI")).rows->recordCount(), 1);
}

}  // namespace
}  // namespace lhp::transfer
