// Tests of the enterprise name look-ups: one body on the embedded SQLite
// backend and, when LHP_TEST_PG names a server, on PostgreSQL.

#include "forest/code_lists/enterprise_lookups.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_error.h"
#include "engine/query.h"
#include "engine/server_connection.h"
#include "engine/session.h"
#include "engine/test_support.h"
#include "forest/management/code_list_container.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/property_access.h"

namespace lhp {
namespace {

// The parameter of the suite; its name picks the branch in SetUp and becomes the suffix of the
// test names.
struct Backend {
  std::string name;
};
void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }

// An LHP_TEST_PG that is set but empty counts as unset, so the suite then runs on SQLite alone.
std::vector<Backend> backends() {
  std::vector<Backend> all{{"sqlite3"}};
  const char* pg = std::getenv("LHP_TEST_PG");
  if (pg && *pg) all.push_back({"postgresql"});
  return all;
}

// The value of key=value in a libpq connection string; "" when absent.
std::string pgValue(const std::string& conn, const std::string& key) {
  auto p = conn.find(key + "=");
  if (p == std::string::npos) return {};
  p += key.size() + 1;
  // For the last key no blank follows: find gives npos, and substr cuts the oversized length at
  // the end of the text. From "host=h user=u password=x", the key user gives "u" and password
  // gives "x".
  return conn.substr(p, conn.find(' ', p) - p);
}

// The enterprise code lists of two units (LHC_ID 5 and 6) in a database of
// their own: a file for SQLite, a schema of this process for PostgreSQL.
class EnterpriseLookupsTest : public ::testing::TestWithParam<Backend> {
 protected:
  // Builds the lists over a connection of its own and then points the alias VZQ at them. The form
  // is left to form(), so a test can still change the tables before the form connects.
  void SetUp() override {
    engine::AliasProfile profile;
    if (GetParam().name == "postgresql") {
      const std::string pg = std::getenv("LHP_TEST_PG");
      schema_ = "lhp_vzq_" + std::to_string(::getpid());
      admin_ = std::make_unique<engine::ServerConnection>("postgresql", pg, "VZQ_ORAC");
      // A process number can come round again, so a schema left by an earlier run is dropped
      // before the new one is made.
      admin_->execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
      admin_->execute("CREATE SCHEMA " + schema_);
      // The CREATE and INSERT statements below name no schema; this sends them to the one just
      // made.
      admin_->execute("SET search_path TO " + schema_);
      // The account goes in through the form, as the settings give it.
      const std::string base = pg.substr(0, pg.find(" user="));
      // Everything from " user=" on is cut off, so host and database name have to stand before it
      // in LHP_TEST_PG. The search_path option makes the form's own connection see the schema that
      // admin_ fills.
      profile = {"postgresql", base + " options='-c search_path=" + schema_ + "'", "", ""};
      account_ = {pgValue(pg, "user"), pgValue(pg, "password")};
    } else {
      const std::string file = (dir_ / "vzq.sqlite").string();
      admin_ = std::make_unique<engine::ServerConnection>("sqlite3", file, "VZQ_ORAC");
      profile = {"sqlite3", file, "", ""};
    }
    admin_->execute("CREATE TABLE C_054 (LHC_ID NUMERIC(10), KOD NUMERIC(10), JMENO VARCHAR(40))");
    admin_->execute("CREATE TABLE C_MAJ (LHC_ID NUMERIC(10), MAJ_KOD NUMERIC(10), MAJ_DRUH NUMERIC(3), MAJ_NAZ VARCHAR(60))");
    admin_->execute("CREATE TABLE C_ORG_UR (KOD NUMERIC(10), LHC_ID NUMERIC(10), PORADI NUMERIC(3), POPIS VARCHAR(40))");
    admin_->execute("CREATE TABLE C_KU (KOD NUMERIC(10), POPIS VARCHAR(40))");
    // Code 3 of C_ORG_UR stands under two levels of unit 5 and again under unit 6, so a look-up
    // that dropped the level or the unit could answer with the wrong name.
    const char* rows[] = {
        "INSERT INTO C_054 VALUES (5, 17, 'Jan Novák'), (6, 18, 'Petr Malý')",
        "INSERT INTO C_MAJ VALUES (5, 234, 1, 'Obec Lhota'), (5, 300, 2, 'Lesy kraje')",
        "INSERT INTO C_ORG_UR VALUES (3, 5, 1, 'Polesí Lhota'), (3, 5, 2, 'Úsek horní'), (3, 6, 1, 'Polesí jiné')",
        "INSERT INTO C_KU VALUES (123456789, 'Žďár')",
    };
    for (const char* sql : rows) admin_->execute(sql);
    session_.setAlias("VZQ", profile);
  }
  void TearDown() override {
    // The form disconnects before the schema is dropped: it works without automatic commit, and a
    // transaction still open there could hold locks that DROP SCHEMA would wait for.
    form_.reset();
    if (admin_ && !schema_.empty()) admin_->execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
  }
  // Creates the form at the first call and keeps it for later ones. The unit's identifier is set
  // at every call, so a bare form() puts it back to "5".
  TFOraVZQ& form(const std::string& vlhcId = "5") {
    if (!form_) form_ = std::make_unique<TFOraVZQ>(session_, account_);
    form_->SetVLHC_ID(vlhcId);
    return *form_;
  }

  engine::testing::TempDir dir_;
  // Declared before form_, which holds a reference to it, and after dir_, so the session goes
  // before the directory with its SQLite file.
  engine::Session session_;
  EnterpriseAccount account_;
  std::unique_ptr<engine::ServerConnection> admin_;
  std::unique_ptr<TFOraVZQ> form_;
  std::string schema_;
};

TEST_P(EnterpriseLookupsTest, AnswersFromTheUnitsCodeLists) {
  TFOraVZQ& f = form();
  EXPECT_EQ(f.JmenoOLH("17"), "Jan Novák");
  EXPECT_EQ(f.JmenoOLH("18"), "-18-");  // another unit's steward
  // An empty code is no number, so nothing stands between the two dashes.
  EXPECT_EQ(f.JmenoOLH(""), "--");
  EXPECT_EQ(f.NazevMajitele("234", "1"), "Obec Lhota");
  EXPECT_EQ(f.NazevMajitele("234", "2"), "-234-");  // only under another kind
  EXPECT_EQ(f.NazevMajitele("300", "2"), "Lesy kraje");
  EXPECT_EQ(f.NazevOrgUrovne("1", "3"), "Polesí Lhota");
  EXPECT_EQ(f.NazevOrgUrovne("2", "3"), "Úsek horní");
  EXPECT_EQ(f.NazevOrgUrovne("3", "3"), "-3-");  // the code, not the level
  EXPECT_EQ(f.NazevKU("123456789"), "Žďár");
  EXPECT_EQ(f.NazevKU("1"), "-1-");
  // The same form switches units: the identifier is read anew by each look-up, and code 18 is now
  // found.
  f.SetVLHC_ID("6");
  EXPECT_EQ(f.JmenoOLH("18"), "Petr Malý");
  EXPECT_EQ(f.NazevOrgUrovne("1", "3"), "Polesí jiné");
  EXPECT_EQ(f.NazevKU("123456789"), "Žďár");  // whatever VLHC_ID holds
  // An empty identifier is no number, so the look-ups bound to a unit give the code back in
  // dashes, while NazevKU has no such condition.
  f.SetVLHC_ID("");
  EXPECT_EQ(f.JmenoOLH("17"), "-17-");
  EXPECT_EQ(f.NazevKU("123456789"), "Žďár");
}

TEST_P(EnterpriseLookupsTest, ACodeNeverBecomesSql) {
  TFOraVZQ& f = form();
  // Each text contains a valid number at its start, 1 or 17, and is refused because more text
  // follows it.
  for (const char* code : {"1' or '1'='1", "17 or 1=1", "17; DROP TABLE C_054"})
    EXPECT_EQ(f.JmenoOLH(code), "-" + std::string(code) + "-") << code;
  // Steward 18 belongs to unit 6. Had this identifier been pasted into the statement, "or 1=1"
  // would have widened the search beyond unit 5.
  f.SetVLHC_ID("5 or 1=1");
  EXPECT_EQ(f.JmenoOLH("18"), "-18-");
  f.SetVLHC_ID("5");
  EXPECT_EQ(f.JmenoOLH(" 17 "), "Jan Novák");
}

TEST_P(EnterpriseLookupsTest, DatabaseErrorsReachTheCallerAndLeaveTheFormUsable) {
  admin_->execute("DROP TABLE C_KU");
  TFOraVZQ& f = form();
  // lookUp closes the query and rolls back before it passes the error on, which is what lets the
  // next look-up succeed on the same connection.
  EXPECT_THROW(f.NazevKU("123456789"), engine::EngineError);
  // Without automatic commit the failed statement must not spoil the next one.
  EXPECT_EQ(f.JmenoOLH("17"), "Jan Novák");
}

// The backend's name serves as test suffix; googletest accepts only letters, digits and
// underscores there, and no duplicates.
INSTANTIATE_TEST_SUITE_P(Backends, EnterpriseLookupsTest, ::testing::ValuesIn(backends()),
                         [](const auto& info) { return info.param.name; });

TEST(EnterpriseFormTest, AMissingDatabaseRaises) {
  engine::Session session;  // no alias VZQ
  // Construction succeeds without the alias because it only sets the database up; the error comes
  // with the first look-up, which has to connect.
  TFOraVZQ f(session, EnterpriseAccount{});
  f.SetVLHC_ID("5");
  EXPECT_THROW(f.JmenoOLH("17"), engine::EngineError);
  engine::testing::TempDir dir;
  // The same form picks up an alias defined after its first failure. The new file has no tables,
  // so this time the statement fails and not the connection.
  session.setAlias("VZQ", {"sqlite3", (dir / "empty.sqlite").string(), "", ""});
  EXPECT_THROW(f.NazevKU("1"), engine::EngineError);  // no table
}

TEST(EnterpriseFormTest, TheDatabaseTakesTheAccountAndIsRemovedWithTheForm) {
  engine::Session session;
  {
    TFOraVZQ f(session, EnterpriseAccount{"ucet", "tajne"});
    engine::Database* db = session.findDatabase("VZQ_ORAC");
    // An ASSERT, since the following lines dereference db. It also shows that the form and the
    // session share one database object.
    ASSERT_EQ(db, &f.VZQ_Database());
    EXPECT_EQ(db->aliasName(), "VZQ");
    EXPECT_EQ(db->params(), (std::vector<std::string>{"SQLPASSTHRU MODE=SHARED NOAUTOCOMMIT", "USER NAME=ucet",
                                                      "PASSWORD=tajne"}));
    EXPECT_EQ(f.Qu_ODD().databaseName(), "VZQ_ORAC");
  }
  // The session began without this database, so the form added it and its destructor took it out
  // again.
  EXPECT_EQ(session.findDatabase("VZQ_ORAC"), nullptr);
}

// The names of the plan tree ask the form first once the container holds it.
TEST(EnterpriseFormTest, PlanTreeNamesAskTheFormFirst) {
  RegisterForestClasses();
  engine::testing::TempDir dir;
  const std::string file = (dir / "vzq.sqlite").string();
  {
    // The block ends this connection before the form opens the same file.
    engine::ServerConnection admin("sqlite3", file, "VZQ_ORAC");
    admin.execute("CREATE TABLE C_054 (LHC_ID NUMERIC(10), KOD NUMERIC(10), JMENO VARCHAR(40))");
    admin.execute("INSERT INTO C_054 VALUES (5, 17, 'Jan Novák')");
    admin.execute("CREATE TABLE C_MAJ (LHC_ID NUMERIC(10), MAJ_KOD NUMERIC(10), MAJ_DRUH NUMERIC(3), MAJ_NAZ VARCHAR(60))");
    admin.execute("INSERT INTO C_MAJ VALUES (5, 234, 1, 'Obec Lhota')");
  }
  engine::Session session;
  session.setAlias("VZQ", {"sqlite3", file, "", ""});
  TFOraVZQ form(session, EnterpriseAccount{});
  form.SetVLHC_ID("5");
  TLHC lhc;
  TPorost* stand = lhc.AktualniPorostVzdy();
  auto* gremo = new TCiselGremo();
  gremo->SetName("CiselGremo");
  lhc.SetNextElement(gremo);
  // The container gets the address of a local form, which therefore has to outlive its use there;
  // the last line of the test takes it out again.
  gremo->SetFOraVZQ(&form);
  ASSERT_TRUE(WritePropByName(stand, "OLH_98", "17"));
  stand->SetMAJ_KOD(234);
  stand->SetMAJ_DRUH(1);
  ScopedForestMessages messages;
  EXPECT_EQ(ReadPropAsText(stand, "OLH_nazev"), "Jan Novák");
  EXPECT_EQ(ReadPropAsText(stand, "MAJ_NAZ"), "Obec Lhota");
  // A failing database (here: no table C_KU) is reported, and the name
  // comes from the next source.
  TPorostniSkupina* group = lhc.AktualniPorostniSkupinaVzdy();
  group->SetKU_KOD(123456789);
  EXPECT_EQ(ReadPropAsText(group, "NazevKatastru"), "");
  // Exactly one message is expected: the two names read before came from the form without an
  // error.
  ASSERT_EQ(messages.texts().size(), 1u);
  EXPECT_NE(messages.texts()[0].find("VZQ_ORAC"), std::string::npos);
  gremo->SetFOraVZQ(nullptr);
}

}  // namespace
}  // namespace lhp
