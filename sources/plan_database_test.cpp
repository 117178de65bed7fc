// The plan database on SQLite and on the PostgreSQL server of the tests: login, unit list, loader.

#include "sources/plan_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <sstream>

#include "base/ini_file.h"
#include "engine/engine_error.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/plan_database_loader.h"
#include "sources/plan_database_test_support.h"

namespace lhp::sources {
namespace {

using engine::Params;
using testing_plandb::Backend;
using testing_plandb::BackendTest;

// Checks the plan database layer from the login and unit list down to the loaded compartment tree,
// its transactions and its alias strings. PlanDatabaseTest attaches db_ to the fixture's
// connection and fills a small plan, and UnitListTest closes that connection again so that the
// list under test has to log in itself. Scripted prompts and recorded texts replace the user.
// Changes are checked through a separate connection, because that one sees only what was
// committed.
class RecordingStatus : public StatusLine {
 public:
  void SetText(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// Answers the dialog from a script; "Storno" once the script is used up.
class ScriptedPrompt : public LoginPrompt {
 public:
  struct Answer {
    std::string alias, user, password;
  };
  std::deque<Answer> script;
  int shown = 0;
  // What the password field held each time the dialog opened, taken before the script overwrites
  // it. It shows whether a refused password is offered again.
  std::vector<std::string> passwordFieldAtStart;
  bool Ask(std::string& alias, std::string& user, std::string& password) override {
    ++shown;
    passwordFieldAtStart.push_back(password);
    // A used-up script counts as a cancel, so a retry loop always ends, after one prompt more than
    // there are answers.
    if (script.empty()) return false;
    alias = script.front().alias;
    user = script.front().user;
    password = script.front().password;
    script.pop_front();
    return true;
  }
};

// The Part's fixture: units 123456/1 and /2, compartment 1 with stand 1a of
// two groups, and compartment 2 whose rows are stored between those of 1.
void fillPlan(PlanDatabase& db) {
  auto& c = db.connection();
  auto ins = [&](const std::string& sql, const Params& p) { c.execute(sql, p); };
  // Unit 2 is stored before unit 1, so a list in key order cannot come from the insertion order by
  // chance.
  for (std::int64_t id : {2, 1})
    ins("INSERT INTO LHC (LHC_KOD, LHC_KOD_ID, LHC_NAZ, LHP_OD, LHP_DO, ETAT_TO, ETAT_TC) VALUES (:k, :i, :n, 2020, 2029, :to, :tc)",
        {{"k", std::int64_t{123456}}, {"i", id}, {"n", std::string("Křtiny O'Neil")}, {"to", std::int64_t{700}},
         {"tc", std::int64_t{500}}});
  const std::string por =
      "INSERT INTO POROST (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, MAJ_KOD, OLH, OR_UR1_KOD, POR_TEXT) "
      "VALUES (123456, 1, :odd, :oddid, :dil, :por, 7, 'A1', 12, :txt)";
  ins(por, {{"odd", std::int64_t{1}}, {"oddid", std::int64_t{11}}, {"dil", std::string("a")}, {"por", std::string("1")},
            {"txt", std::string("poznámka")}});
  ins(por, {{"odd", std::int64_t{2}}, {"oddid", std::int64_t{12}}, {"dil", std::string("a")}, {"por", std::string("1")},
            {"txt", std::string()}});
  // The same stand twice, and a second stand, after compartment 2's row.
  ins(por, {{"odd", std::int64_t{1}}, {"oddid", std::int64_t{11}}, {"dil", std::string("a")}, {"por", std::string("1")},
            {"txt", std::string("poznámka")}});
  ins(por, {{"odd", std::int64_t{1}}, {"oddid", std::int64_t{11}}, {"dil", std::string("b")}, {"por", std::string("2")},
            {"txt", std::string()}});
  // The values shared by all rows below stand 1a, in the order of the key columns: unit, unit id,
  // compartment, its id, sub-compartment and stand. The columns named in each statement must begin
  // in this same order.
  const std::string key = "123456, 1, 1, 11, 'a', '1'";
  c.execute("INSERT INTO POROST_SKUP (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK, PSK_P0, PSK_V, SLT) VALUES (" + key +
            ", ' 1a', 2.5, 2.4, '3S')");
  // The second group has no SLT and no layers, so the load also meets empty values and an empty
  // level.
  c.execute("INSERT INTO POROST_SKUP (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK, PSK_P0, PSK_V) VALUES (" + key +
            ", ' 1b', 1.0, 1.0)");
  c.execute("INSERT INTO ETAZ (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK, ETAZ, VEK, ZAKM) VALUES (" + key +
            ", ' 1a', ' 1 ', 85, 9)");
  c.execute("INSERT INTO DREVINA (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK, ETAZ, DR_ZKR, ZAST, OBJ_SOUSI) VALUES (" +
            key + ", ' 1a', ' 1 ', 'SM', 80, 35)");
  c.execute("INSERT INTO SKODY (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK, ETAZ, DR_ZKR, POSKOZ_D, POSKOZ_R) VALUES (" +
            key + ", ' 1a', ' 1 ', 'SM', 3, 20)");
  c.execute("INSERT INTO DREV_ZALES (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK, ETAZ, ZAL_DR, ZAL_DR_P) VALUES (" +
            key + ", ' 1a', ' 1 ', 'BK', 100)");
  c.execute("INSERT INTO PREKRYV (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, KATEGORIE) VALUES (" + key + ", '32a')");
  c.execute("INSERT INTO BEZLESI (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, BZL, BZL_ID, BZL_P0, BZL_DRUH) VALUES (" + key +
            ", 1, 1, 0.3, 'BO')");
  c.execute("INSERT INTO JINE_POZ (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, JP, JP_ID, JP_P0) VALUES (" + key + ", 1, 1, 0.2)");
}

class PlanDatabaseTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // Without a connection the schema and the rows cannot be written; a return from the base
    // set-up does not end this one.
    if (IsSkipped() || HasFatalFailure()) return;
    CreatePlanDatabase(*conn_);
    // db_ and conn_ share one connection, so what a test runs on conn_ is seen by db_ at once,
    // without a commit.
    db_.Attach(conn_);
    fillPlan(db_);
  }
  PlanDatabase db_{"LHP_ORAC"};
};

TEST_P(PlanDatabaseTest, SchemaRunsTwiceAndKeepsPaddedDesignations) {
  CreatePlanDatabase(*conn_);  // IF NOT EXISTS: a second run changes nothing
  // The blank in front is part of the key: ' 1a' is found with its blank and not without it, so
  // neither the column nor the binding may trim.
  Rows r = db_.Query("SELECT PSK FROM POROST_SKUP WHERE PSK = :psk", {{"psk", std::string(" 1a")}});
  ASSERT_EQ(r.count(), 1);
  EXPECT_EQ(r.text(0, "PSK"), " 1a");
  EXPECT_EQ(db_.Query("SELECT PSK FROM POROST_SKUP WHERE PSK = :psk", {{"psk", std::string("1a")}}).count(), 0);
}

TEST_P(PlanDatabaseTest, HeaderAndFirstCompartmentLoadWhole) {
  TLHC lhc;
  NactiLHCOracleLHP(lhc, db_, 123456, 1);
  EXPECT_EQ(lhc.LHC_NAZ(), "Křtiny O'Neil");
  // 500 - 700 = -200: the difference is kept with its sign and not raised to zero.
  EXPECT_EQ(lhc.ReadPropertyAsInteger("ETAT_TV"), -200);  // ETAT_TC below ETAT_TO
  EXPECT_EQ(lhc.ReadPropertyAsInteger("LHC_KOD_ID"), 1);

  RecordingStatus status;
  std::unique_ptr<TOddeleni> o = NactiOddeleniOracleLHP(db_, &status, 123456, 1);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->ReadPropertyAsInteger("ODD"), 1);
  EXPECT_EQ(o->ReadPropertyAsInteger("RId"), 11);
  // The stand rows stored after compartment 2's row still belong to compartment 1.
  ASSERT_EQ(o->DilecMN()->Count(), 2);
  auto* d = As<TDilec>(o->DilecMN()->GetElement(0));
  ASSERT_TRUE(d);
  ASSERT_EQ(d->PorostMN()->Count(), 1);
  auto* p = As<TPorost>(d->PorostMN()->GetElement(0));
  ASSERT_TRUE(p);
  // The repeated POROST row loads nothing twice.
  EXPECT_EQ(p->POR_TEXT().size(), 1u);
  // The column OLH arrives in the property OLH_98, and below OBJ_SOUSI arrives in PROC_SOUS as 35.
  EXPECT_EQ(p->ReadPropertyAsText("OLH_98"), "A1");
  // Groups 1a and 1b; the layer, species, damage and planting rows all belong to the first, which
  // is element 0.
  ASSERT_EQ(p->PorostniSkupinaMN()->Count(), 2);
  auto* g = As<TPorostniSkupina>(p->PorostniSkupinaMN()->GetElement(0));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->ReadPropertyAsText("PSK"), " 1a");
  EXPECT_DOUBLE_EQ(g->Plocha0(), 2.5);
  ASSERT_EQ(g->EtazMN()->Count(), 1);
  auto* e = As<TEtaz>(g->EtazMN()->GetElement(0));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->ReadPropertyAsText("ETAZ"), " 1 ");
  EXPECT_EQ(e->ReadPropertyAsInteger("VEK"), 85);
  ASSERT_EQ(e->DrevinaMN()->Count(), 1);
  auto* dr = As<TDrevina>(e->DrevinaMN()->GetElement(0));
  ASSERT_TRUE(dr);
  EXPECT_EQ(dr->ReadPropertyAsText("DR_ZKR"), "SM");
  EXPECT_EQ(dr->ReadPropertyAsInteger("PROC_SOUS"), 35);
  ASSERT_EQ(dr->PoskozeniMN()->Count(), 1);
  EXPECT_EQ(dr->PoskozeniMN()->GetElement(0)->ReadPropertyAsInteger("POSKOZ_D"), 3);
  ASSERT_EQ(e->ZalesneniMN()->Count(), 1);
  EXPECT_EQ(e->ZalesneniMN()->GetElement(0)->ReadPropertyAsText("ZAL_DR"), "BK");
  EXPECT_EQ(p->Kategorie1MN()->Count(), 1);
  EXPECT_EQ(p->BezlesiMN()->Count(), 1);
  EXPECT_EQ(p->JinyPozemekMN()->Count(), 1);
  // The loader reports each layer by its full designation, so the expected text is built from the
  // loaded layer itself.
  EXPECT_NE(std::find(status.texts.begin(), status.texts.end(), "načtena etáž " + e->ReadPropertyAsText("CeleOznaceni")),
            status.texts.end());
}

TEST_P(PlanDatabaseTest, CompartmentsInKeyOrderAndUnknownUnitFails) {
  auto keys = OddeleniOracleLHP(db_, 123456, 1);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], (OddKey{1, 11}));
  EXPECT_EQ(keys[1], (OddKey{2, 12}));
  // The fifth argument names the compartment to load; without it the load takes the first one in
  // key order.
  auto second = NactiOddeleniOracleLHP(db_, nullptr, 123456, 1, keys[1]);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->ReadPropertyAsInteger("ODD"), 2);
  // An unknown unit differs by level: the compartment load returns null, while the header load
  // throws, since a plan without its header row cannot be shown.
  EXPECT_FALSE(NactiOddeleniOracleLHP(db_, nullptr, 123456, 3));
  TLHC lhc;
  EXPECT_THROW(NactiLHCOracleLHP(lhc, db_, 123456, 3), engine::EngineError);
}

TEST_P(PlanDatabaseTest, PerLevelStatementsArePreparedOnceAndReboundForEveryCompartment) {
  // Compartment 1 has rows on every level, so this load needs each of the statements once and the
  // count is complete before it is compared.
  auto first = NactiOddeleniOracleLHP(db_, nullptr, 123456, 1, OddKey{1, 11});
  ASSERT_TRUE(first);
  const std::int64_t prepared = db_.PreparedCount();
  const std::int64_t sent = db_.StatementCount();
  // POROST and the eight tables below a stand.
  EXPECT_EQ(prepared, 9);
  auto second = NactiOddeleniOracleLHP(db_, nullptr, 123456, 1, OddKey{2, 12});
  auto again = NactiOddeleniOracleLHP(db_, nullptr, 123456, 1, OddKey{1, 11});
  ASSERT_TRUE(second && again);
  EXPECT_EQ(db_.PreparedCount(), prepared);
  // More statements were sent although none was prepared, which means the existing ones ran again
  // with new values.
  EXPECT_GT(db_.StatementCount(), sent);
  // Re-bound values select the rows of the new compartment, not the old.
  EXPECT_EQ(second->ReadPropertyAsInteger("ODD"), 2);
  auto* p = As<TPorost>(As<TDilec>(second->DilecMN()->GetElement(0))->PorostMN()->GetElement(0));
  ASSERT_TRUE(p);
  // Compartment 2 has a stand but no groups. Had the values of compartment 1 stayed bound, its two
  // groups would appear here.
  EXPECT_EQ(p->PorostniSkupinaMN()->Count(), 0);
  auto* d = As<TDilec>(again->DilecMN()->GetElement(0));
  EXPECT_EQ(As<TPorost>(d->PorostMN()->GetElement(0))->PorostniSkupinaMN()->Count(), 2);
  // A new connection prepares anew.
  db_.Disconnect();
  db_.Attach(connect());
  ASSERT_TRUE(NactiOddeleniOracleLHP(db_, nullptr, 123456, 1));
  // The counter runs on across connections: 9 from the first and 9 from the second make 18.
  // Prepared statements belong to their connection and cannot be carried over.
  EXPECT_EQ(db_.PreparedCount(), 2 * prepared);
}

// Each level takes exactly the rows of its own element's key: the same
// group designation in another stand, and an unpadded designation, are
// other elements' rows.
TEST_P(PlanDatabaseTest, LevelRowsFollowTheWholeKeyExactly) {
  const std::string b2 = "123456, 1, 1, 11, 'b', '2'";
  // The same group designation as in stand 1a, under stand 2 of sub-compartment b, so PSK alone
  // cannot tell the two groups apart.
  conn_->execute("INSERT INTO POROST_SKUP (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK) VALUES (" + b2 + ", ' 1a')");
  conn_->execute("INSERT INTO ETAZ (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK, ETAZ, VEK) VALUES (" + b2 + ", ' 1a', ' 2 ', 30)");
  // Two decoys: layer 3 names its group without the blank, and layer 4 has compartment 2 with the
  // compartment id 11. Each differs from the key of stand 1a in one part only.
  conn_->execute("INSERT INTO ETAZ (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK, ETAZ, VEK) VALUES "
                 "(123456, 1, 1, 11, 'a', '1', '1a', ' 3 ', 50)");
  conn_->execute("INSERT INTO ETAZ (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK, ETAZ, VEK) VALUES "
                 "(123456, 1, 2, 11, 'a', '1', ' 1a', ' 4 ', 60)");
  auto o = NactiOddeleniOracleLHP(db_, nullptr, 123456, 1, OddKey{1, 11});
  ASSERT_TRUE(o);
  // Lists the layers of the first group of the first stand in the given sub-compartment; 0 is a
  // and 1 is b. The elements are expected to exist, so there are no null checks.
  auto layers = [&](int dil) {
    auto* p = As<TPorost>(As<TDilec>(o->DilecMN()->GetElement(dil))->PorostMN()->GetElement(0));
    auto* g = As<TPorostniSkupina>(p->PorostniSkupinaMN()->GetElement(0));
    std::vector<std::string> out;
    for (int e = 0; e < g->EtazMN()->Count(); ++e) out.push_back(g->EtazMN()->GetElement(e)->ReadPropertyAsText("ETAZ"));
    return out;
  };
  // Layers 3 and 4 must show up in neither list: a comparison that trimmed, or that left out a key
  // column, would add them here.
  EXPECT_EQ(layers(0), (std::vector<std::string>{" 1 "}));
  EXPECT_EQ(layers(1), (std::vector<std::string>{" 2 "}));
}

// A load reads in one snapshot of its own, which it ends; inside an open
// write it takes none and leaves the write to its operation.
TEST_P(PlanDatabaseTest, LoadEndsItsOwnSnapshotAndKeepsAnOpenWrite) {
  ASSERT_TRUE(NactiOddeleniOracleLHP(db_, nullptr, 123456, 1));
  EXPECT_FALSE(db_.InTransaction());
  // A write opens the transaction by itself, so the next load runs inside it. Had that load ended
  // the transaction, the check after it would fail.
  db_.Execute("UPDATE LHC SET LHC_NAZ = :n WHERE LHC_KOD_ID = :i", {{"n", std::string("přejmenováno")}, {"i", std::int64_t{2}}});
  ASSERT_TRUE(NactiOddeleniOracleLHP(db_, nullptr, 123456, 1));
  ASSERT_TRUE(db_.InTransaction());
  db_.OperationCompleted();
  db_.Commit();
  // The new name seen from a second connection shows that the commit covered the write made before
  // the load.
  auto check = connect();
  EXPECT_EQ(Rows(check->query("SELECT LHC_NAZ FROM LHC WHERE LHC_KOD_ID = 2")).text(0, "LHC_NAZ"), "přejmenováno");
}

TEST_P(PlanDatabaseTest, MissingTableEndsTheLoadWithNoHalfCompartment) {
  // Species lie below the layers, so the load fails only after the upper levels have been read,
  // when part of the tree may already exist.
  conn_->execute("DROP TABLE DREVINA");
  std::unique_ptr<TOddeleni> o;
  // The exception leaves before the assignment takes place, so the pointer stays null and the
  // caller has no partial tree to use by mistake.
  EXPECT_THROW(o = NactiOddeleniOracleLHP(db_, nullptr, 123456, 1), engine::EngineError);
  EXPECT_FALSE(o);
}

TEST_P(PlanDatabaseTest, StatementsCarryNoValues) {
  std::vector<std::string> sent;
  // The hook is set after the fixture has written its rows, so only the statements of the two
  // loads below are collected.
  db_.StatementLog = [&](const std::string& s) { sent.push_back(s); };
  TLHC lhc;
  NactiLHCOracleLHP(lhc, db_, 123456, 1);
  auto o = NactiOddeleniOracleLHP(db_, nullptr, 123456, 1);
  ASSERT_TRUE(o);
  ASSERT_FALSE(sent.empty());
  for (const std::string& s : sent) {
    // Short values are looked for with their quotes: a bare a or 1 would also match column names
    // and other parts of the statement text.
    for (const char* literal : {"123456", "'a'", "' 1a'", "' 1 '", "'SM'", "O'Neil"})
      EXPECT_EQ(s.find(literal), std::string::npos) << s;
  }
}

TEST_P(PlanDatabaseTest, DesignationsStoredAndReadBack) {
  // An empty or blank designation is stored as a dash and read back as empty; others keep their
  // blanks, as 'a ' does. Two blanks therefore do not come back as two blanks but as an empty
  // text.
  const std::vector<std::pair<std::string, std::string>> cases = {{"", "-"}, {"  ", "-"}, {"a ", "a "}, {"O'B", "O'B"}};
  for (const auto& [given, stored] : cases) {
    EXPECT_EQ(StoredDesignation(given), stored);
    EXPECT_EQ(DesignationFromStore(stored), engine::trimBlanks(given).empty() ? "" : given);
  }
  // An empty sub-compartment letter round-trips through the database.
  conn_->execute("INSERT INTO POROST (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR) VALUES (9, 1, 4, 1, :dil, :por)",
                 {{"dil", StoredDesignation("")}, {"por", std::string("O'B")}});
  auto o = NactiOddeleniOracleLHP(db_, nullptr, 9, 1);
  ASSERT_TRUE(o);
  auto* d = As<TDilec>(o->DilecMN()->GetElement(0));
  ASSERT_TRUE(d);
  EXPECT_EQ(engine::trimBlanks(d->ReadPropertyAsText("DIL")), "");
}

TEST_P(PlanDatabaseTest, CloseCommitsOnlyCompletedOperations) {
  db_.Execute("DELETE FROM LHC WHERE LHC_KOD_ID = :id", {{"id", std::int64_t{2}}});
  EXPECT_TRUE(db_.InTransaction());
  // The return value tells whether the work was committed. Without OperationCompleted the deletion
  // is undone, and the row is still there for the second connection.
  EXPECT_FALSE(db_.Disconnect());  // not completed: rolled back
  auto check = connect();
  // Queries anew on each call, so that the count after the second deletion is not the result read
  // earlier.
  auto count = [&] { return Rows(check->query("SELECT LHC_KOD FROM LHC WHERE LHC_KOD_ID = 2")).count(); };
  EXPECT_EQ(count(), 1);
  PlanDatabase again("LHP_ORAC");
  again.Attach(connect());
  again.Execute("DELETE FROM LHC WHERE LHC_KOD_ID = :id", {{"id", std::int64_t{2}}});
  // Marking the work as complete is enough: Disconnect then commits by itself, without a call to
  // Commit.
  again.OperationCompleted();
  EXPECT_TRUE(again.Disconnect());
  EXPECT_EQ(count(), 0);
}

// The server ends the session in the middle of a load.
using DroppedConnectionTest = PlanDatabaseTest;

TEST_P(DroppedConnectionTest, LostServerEndsTheLoadWithAMessageAndNoCompartment) {
  // The process id of the session that db_ uses, asked for while it is still alive. The statement
  // goes through conn_, which is the same connection.
  const std::int64_t pid = Rows(conn_->query("SELECT pg_backend_pid() AS PID")).integer(0, "PID");
  // A session of its own, because the one being ended could not be relied on to send the command
  // and read its answer.
  engine::ServerConnection admin("postgresql", std::getenv("LHP_TEST_PG"), "admin");
  int sent = 0;
  db_.StatementLog = [&](const std::string&) {
    // The first five statements pass and the session ends as the sixth is logged, so the loss
    // falls inside the load and not at its start.
    if (++sent == 6) admin.query("SELECT pg_terminate_backend(:pid) AS T", {{"pid", pid}});
  };
  std::unique_ptr<TOddeleni> o;
  try {
    o = NactiOddeleniOracleLHP(db_, nullptr, 123456, 1);
    ADD_FAILURE() << "the load went on without its server";
  } catch (const engine::EngineError& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
    // The text of a lost connection can quote the connection details, and the password must not be
    // among them.
    EXPECT_EQ(std::string(e.what()).find(loginPassword()), std::string::npos);
  }
  EXPECT_FALSE(o);
}

class UnitListTest : public PlanDatabaseTest {
 protected:
  void SetUp() override {
    PlanDatabaseTest::SetUp();
    // The rows are already in the database; only the login is undone, so the list under test opens
    // a connection of its own.
    db_.Disconnect();
  }
  // LHP leads to the test database and CHYBA to a file that does not exist. Any other name is
  // unknown and gives no alias.
  std::optional<PlanAlias> resolve(const std::string& name) {
    if (name == "LHP") return alias();
    if (name == "CHYBA") return PlanAlias{"CHYBA", "sqlite3", (dir_ / "none.sqlite").string()};
    return std::nullopt;
  }
  ScriptedPrompt::Answer good() const { return {"LHP", loginUser(), loginPassword()}; }
  // On the server a wrong password; on SQLite a database file that is not there.
  ScriptedPrompt::Answer bad() const {
    return GetParam().name == "postgresql" ? ScriptedPrompt::Answer{"LHP", loginUser(), "wrong-" + loginPassword()}
                                           : ScriptedPrompt::Answer{"CHYBA", "LHP", "x"};
  }
  ScopedRecordingUi ui_;
};

TEST_P(UnitListTest, WrongLoginRetriesThenStornoLeavesListClosed) {
  ScriptedPrompt prompt;
  prompt.script = {bad(), bad()};
  RecordingStatus status;
  {
    // The scope ends the list's life before the checks, so messages from its closing would be
    // counted too.
    TFU_DTB_LES w([this](const std::string& n) { return resolve(n); }, &prompt, &status);
    w.ObnovSeznamLHC();
    EXPECT_FALSE(w.Open());
    EXPECT_FALSE(w.LHP_DATABASE().Connected());
  }
  // Two refused answers and one cancel: the script is empty at the third prompt, and that ends the
  // loop.
  EXPECT_EQ(prompt.shown, 3);
  for (const std::string& p : prompt.passwordFieldAtStart) EXPECT_EQ(p, "");
  const auto& m = ui_.ui.messages;
  // Each refused login gives two messages, the error and the offer to retry, so the retry texts
  // stand at 1 and 3. The cancel adds the last one at 4.
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m[1], kLoginRetryMessage);
  EXPECT_EQ(m[3], kLoginRetryMessage);
  EXPECT_EQ(m[4], kNotOpenedMessage);
  for (const std::string& s : m) EXPECT_EQ(s.find("wrong-"), std::string::npos) << s;
}

TEST_P(UnitListTest, ListInKeyOrderAndExactLocate) {
  ScriptedPrompt prompt;
  prompt.script = {good()};
  RecordingStatus status;
  {
    TFU_DTB_LES w([this](const std::string& n) { return resolve(n); }, &prompt, &status);
    w.ObnovSeznamLHC();
    ASSERT_TRUE(w.Open());
    ASSERT_EQ(w.Seznam().size(), 2u);
    EXPECT_EQ(w.Seznam()[0], (LHCKey{123456, 1}));
    EXPECT_EQ(w.Seznam()[1], (LHCKey{123456, 2}));
    EXPECT_TRUE(w.NastavNaLHC(123456, 2));
    // Current() counts from 0, so unit 2 stands at index 1 of the sorted list.
    EXPECT_EQ(w.Current(), 1);
    // No unit 3: the list stays on the unit it stood on, never a neighbour.
    EXPECT_FALSE(w.NastavNaLHC(123456, 3));
    EXPECT_EQ(w.CurrentKey(), (LHCKey{123456, 2}));
    w.LHP_DATABASE().Execute("UPDATE LHC SET LHC_NAZ = :n WHERE LHC_KOD_ID = :i", {{"n", std::string("nový")}, {"i", std::int64_t{1}}});
    // The list goes out of scope with this work marked as complete, and its closing commits it.
    // Without the mark the new name would be rolled back.
    w.LHP_DATABASE().OperationCompleted();
  }
  EXPECT_EQ(prompt.shown, 1);
  const std::vector<std::string> opening = {"Přihašení do databáze", "Otvírám tabulku QuLHC", "Tabulka LHC nastavena."};
  // The fatal check comes before the iterator arithmetic below, which would run past the end of a
  // shorter list.
  ASSERT_GE(status.texts.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(status.texts.begin(), status.texts.begin() + 3), opening);
  ASSERT_GE(status.texts.size(), 2u);
  // The closing texts are counted from the end, since locating a unit may add texts in between.
  EXPECT_EQ(status.texts[status.texts.size() - 2], "Zavíráni tabulky commit");
  EXPECT_EQ(status.texts.back(), "Tabulky zavřeny");
  if (!loginPassword().empty()) {
    for (const std::string& s : status.texts) EXPECT_EQ(s.find(loginPassword()), std::string::npos);
  }
  auto check = connect();
  Rows r(check->query("SELECT LHC_NAZ FROM LHC WHERE LHC_KOD_ID = 1"));
  ASSERT_EQ(r.count(), 1);
  EXPECT_EQ(r.text(0, "LHC_NAZ"), "nový");
}

TEST(PlanAliasTest, AliasesKeepNoLogin) {
  testing_plandb::TempDirectory dir;
  IniFile ini(dir.path() / "zrk.ini");
  WriteAlias(ini, {"LHP", "postgresql", "host=127.0.0.1 port=5432 dbname=lhp"});
  // A connect string with a password is refused when it is written, in the key spelling of either
  // backend, so the secret does not reach the file.
  EXPECT_THROW(WriteAlias(ini, {"X", "postgresql", "host=h password=tajne"}), std::invalid_argument);
  EXPECT_THROW(WriteAlias(ini, {"Y", "odbc", "DSN=LHP;PWD=tajne"}), std::invalid_argument);
  ini.Save();
  IniFile back(dir.path() / "zrk.ini");
  // The alias was written as LHP and is asked for as lhp: names are matched without regard to
  // case.
  auto a = ReadAlias(back, "lhp");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->backend, "postgresql");
  // The refused alias left no entry behind, not even one without its connect string.
  EXPECT_EQ(ReadAlias(back, "X"), std::nullopt);
  EXPECT_EQ(back.Text().find("tajne"), std::string::npos);
  // A quote in a login value stays inside its quotes.
  EXPECT_EQ(ConnectStringWithLogin(*a, "O'Neil", "a b\\"),
            "host=127.0.0.1 port=5432 dbname=lhp user='O\\'Neil' password='a b\\\\'");
  // Inside braces a closing brace is doubled: x}y becomes {x}}y}. Undoubled, it would end the
  // value early and leave the rest to be read as further keys.
  EXPECT_EQ(ConnectStringWithLogin({"V", "odbc", "DSN=VZQ"}, "LHP", "x}y"), "DSN=VZQ;UID={LHP};PWD={x}}y};");
  // A file database has no login, so its path comes back unchanged and user and password are
  // dropped.
  EXPECT_EQ(ConnectStringWithLogin({"S", "sqlite3", "/p/plan.sqlite"}, "LHP", "x"), "/p/plan.sqlite");
}

INSTANTIATE_TEST_SUITE_P(Backends, PlanDatabaseTest, testing_plandb::Backends(), testing_plandb::BackendName);
// Server only: the test ends a session by its process id, and SQLite has no server process to end.
INSTANTIATE_TEST_SUITE_P(Server, DroppedConnectionTest, ::testing::Values(Backend{"postgresql"}), testing_plandb::BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, UnitListTest, testing_plandb::Backends(), testing_plandb::BackendName);

}  // namespace
}  // namespace lhp::sources
