// The forest unit's loading of source kinds 5 (plan database) and 9 (enterprise database) on both backends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/engine_error.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/enterprise_loader.h"
#include "sources/forest_unit.h"
#include "sources/plan_database.h"
#include "sources/plan_database_test_support.h"

namespace lhp::sources {
namespace {

namespace fs = std::filesystem;
using testing_plandb::BackendTest;

// Drives TLesniCelek through source kinds 5 and 9, on each backend, with hooks in place of the
// user's dialogs. The fixture creates both schemas in one database and fills them, and the hooks
// supply the login, the chosen unit and the connection. Each test sets the hooks, then the source
// kind, and then calls NactiLesniCelek. The outcome is read from the loaded tree, the recorded
// status texts and messages, and the counters in the hooks.
class StatusTexts : public StatusLine {
 public:
  void SetText(const std::string& text) override { texts.push_back(text); }
  bool Shown(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
  std::vector<std::string> texts;
};

// Answers every login with the given account, or "Storno" when it has none.
class AccountPrompt : public LoginPrompt {
 public:
  std::optional<std::array<std::string, 2>> account;
  int shown = 0;
  // The alias is left as it came in, so the resolver gets the caller's own choice. Without an
  // account the call returns false, which stands for a cancelled dialog.
  bool Ask(std::string& alias, std::string& user, std::string& password) override {
    ++shown;
    if (!account) return false;
    user = (*account)[0];
    password = (*account)[1];
    return true;
  }
};

class SourceKindTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A skip or fatal failure in the base set-up does not stop this method by itself, and conn_
    // could not be relied on below.
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterForestClasses();
    CreatePlanDatabase(*conn_);
    CreateEnterpriseDatabase(*conn_);
    auto x = [this](const std::string& s) { conn_->execute(s); };
    // ETAT_TC less ETAT_TO is 40 - 10 = 30, the ETAT_TV that the header must show after loading.
    x("INSERT INTO LHC (LHC_KOD, LHC_KOD_ID, LHC_NAZ, ETAT_TO, ETAT_TC) VALUES (555, 3, 'Plán', 10, 40)");
    x("INSERT INTO POROST (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR) VALUES (555, 3, 4, 1, 'a', '1')");
    x("INSERT INTO T_LHC (LHC_KOD, LHC_ID, LHC_NAZ) VALUES (100, 5, 'Jiný')");
    x("INSERT INTO T_LHC (LHC_KOD, LHC_ID, LHC_NAZ) VALUES (123456, 77, 'Podnik')");
    // Stored out of order and with a 0 among them: the load must pass over 0 and take 2 before 9,
    // whatever the row order.
    for (int odd : {0, 9, 2}) x("INSERT INTO T_ODD (LHC_ID, ODD) VALUES (77, " + std::to_string(odd) + ")");
    x("INSERT INTO T_DIL (LHC_ID, ODD, DIL) VALUES (77, 2, 'b')");
    x("INSERT INTO T_POR (LHC_ID, ODD, DIL, POR, MAJ_KOD) VALUES (77, 2, 'b', '3', '1')");
    unit_.SetProgressEdit(&progress_);
    // Each call attaches a connection of its own to the same database, so the unit under test does
    // not share conn_.
    unit_.PripojeniVZQ = [this](PlanDatabase& db) { db.Attach(connect()); };
    prompt_.account = std::array<std::string, 2>{loginUser(), loginPassword()};
    // Counting the lists made shows whether a load got as far as the second login. The lists hold
    // a pointer to prompt_, which must outlive them.
    unit_.SeznamLHCOracleLHP = [this](StatusLine* s) {
      ++listsMade_;
      return std::make_unique<TFU_DTB_LES>([this](const std::string&) { return alias(); }, &prompt_, s);
    };
  }
  // Gives -1 when no compartment is loaded, a value that differs from each number stored in the
  // set-up.
  std::int64_t loadedOdd() {
    TOddeleni* o = unit_.LHC()->Oddeleni();
    return o ? o->ReadPropertyAsInteger("ODD") : -1;
  }
  ScopedRecordingUi ui_;
  StatusTexts progress_;
  AccountPrompt prompt_;
  int listsMade_ = 0;
  // Declared last and so destroyed first: it holds pointers to progress_ and, through its list, to
  // prompt_.
  TLesniCelek unit_;
};

TEST_P(SourceKindTest, PlanDatabaseLoadsTheChosenUnitAfterASecondLogin) {
  unit_.VyberLHCOracleLHP = [](StatusLine*) { return std::optional<LHCKey>(LHCKey{555, 3}); };
  unit_.SetOwnDruhZdroje(kSourceOraclePlan);
  unit_.NactiLesniCelek();
  // The choosing hook returns its key without logging in, so the one prompt counted is that of the
  // list made after the choice.
  EXPECT_EQ(prompt_.shown, 1);
  EXPECT_EQ(unit_.LHC()->LHC_KOD(), 555);
  EXPECT_EQ(unit_.LHC()->ReadPropertyAsInteger("ETAT_TV"), 30);
  EXPECT_EQ(loadedOdd(), 4);
  for (const char* t : {"Před nastavením vazeb", "Z XQD načteny polozky LHC ", "Z morviku 98 načteno oddělení 4"})
    EXPECT_TRUE(progress_.Shown(t)) << t;
  ASSERT_TRUE(unit_.SeznamLHCLoaded());
  EXPECT_TRUE(unit_.SeznamLHCLoaded()->LHP_DATABASE().Connected());
}

// The user leaves the list, or cancels the second login: nothing is loaded,
// and no empty compartment passes for a loaded plan.
TEST_P(SourceKindTest, PlanDatabaseLoadsNothingWhenTheUserLeaves) {
  for (bool leavesList : {true, false}) {
    SCOPED_TRACE(leavesList);
    TLesniCelek unit;
    // The copied hook still refers to the fixture, so this unit's lists count in listsMade_ and
    // ask through prompt_.
    unit.SeznamLHCOracleLHP = unit_.SeznamLHCOracleLHP;
    unit.VyberLHCOracleLHP = [&](StatusLine*) {
      return leavesList ? std::nullopt : std::optional<LHCKey>(LHCKey{555, 3});
    };
    // With no account each prompt is answered by a cancel. This decides the second pass; the first
    // returns before a list is made.
    prompt_.account.reset();
    listsMade_ = 0;
    unit.SetOwnDruhZdroje(kSourceOraclePlan);
    EXPECT_FALSE(unit.NactiLesniCelek());
    EXPECT_EQ(listsMade_, leavesList ? 0 : 1);
    EXPECT_EQ(unit.LHC()->LHC_KOD(), 0);
    EXPECT_EQ(unit.LHC()->OddeleniMN()->Count(), 0);
  }
}

TEST_P(SourceKindTest, EnterpriseLoadsTheUnitPickedFromItsList) {
  std::vector<EnterpriseUnit> offered;
  unit_.VyberLHCVZQ = [&](const std::vector<EnterpriseUnit>& units) {
    offered = units;
    // The units are expected in key order, 100 before 123456, so back() is the one inserted
    // second, with id 77.
    return std::optional<EnterpriseUnit>(units.back());
  };
  unit_.SetOwnDruhZdroje(kSourceEnterpriseOracle);
  unit_.NactiLesniCelek();
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0].kod, 100);
  EXPECT_EQ(unit_.LHC()->LHC_KOD(), 123456);
  EXPECT_EQ(unit_.LHC()->ReadPropertyAsInteger("LHC_KOD_ID"), 77);
  // Compartment 0 never counts; the first by number is loaded.
  EXPECT_EQ(loadedOdd(), 2);
  EXPECT_TRUE(progress_.Shown("Z morviku 98 načteno oddělení 2"));
  // Read only: no transaction was opened.
  ASSERT_TRUE(unit_.DatabazeVZQ());
  EXPECT_FALSE(unit_.DatabazeVZQ()->InTransaction());
}

TEST_P(SourceKindTest, EnterpriseWithoutAPickerLoadsTheUnitRecordsKeyAndNothingWhenNoneIsPicked) {
  // No picker is set, so the load falls back on the key written into the header here.
  unit_.LHC()->SetLHC_KOD(123456);
  unit_.LHC()->WritePropertyAsInteger("LHC_KOD_ID", 77);
  unit_.SetOwnDruhZdroje(kSourceEnterpriseOracle);
  unit_.NactiLesniCelek();
  EXPECT_EQ(unit_.LHC()->LHC_NAZ(), "Podnik");
  EXPECT_EQ(loadedOdd(), 2);

  TLesniCelek none;
  none.PripojeniVZQ = unit_.PripojeniVZQ;
  // A picker that returns no unit ends the load before the header is touched, which is why the
  // name stays empty.
  none.VyberLHCVZQ = [](const std::vector<EnterpriseUnit>&) { return std::optional<EnterpriseUnit>(); };
  none.SetOwnDruhZdroje(kSourceEnterpriseOracle);
  EXPECT_FALSE(none.NactiLesniCelek());
  EXPECT_EQ(none.LHC()->LHC_NAZ(), "");
  EXPECT_EQ(none.LHC()->OddeleniMN()->Count(), 0);
}

// The enterprise source is never loaded for a unit nobody chose, nor shown
// loaded after a failed connection: each is reported and loads nothing.
TEST_P(SourceKindTest, EnterpriseFailuresAreReportedAndLoadNothing) {
  struct Case {
    const char* what;
    bool connects;
    bool picker;
    bool emptyDatabase;
    const char* message;
  } cases[] = {
      {"no unit chosen", true, false, false, kVzqNoUnitChosenMessage},
      {"not connected", false, true, false, kVzqNotConnectedMessage},
      {"no unit in the database", true, true, true, kVzqNoUnitMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The deletion lasts for the rest of the test, so this case must stay the last one that needs
    // a unit in T_LHC.
    if (c.emptyDatabase) conn_->execute("DELETE FROM T_LHC");
    ui_.ui.messages.clear();
    TLesniCelek unit;
    unit.PripojeniVZQ = [&](PlanDatabase& db) {
      // When the hook does nothing the database stays unconnected, and the load must notice that
      // by itself.
      if (c.connects) unit_.PripojeniVZQ(db);
    };
    int offered = 0;
    if (c.picker)
      unit.VyberLHCVZQ = [&](const std::vector<EnterpriseUnit>& units) {
        ++offered;
        return std::optional<EnterpriseUnit>(units.front());
      };
    unit.SetOwnDruhZdroje(kSourceEnterpriseOracle);
    EXPECT_FALSE(unit.NactiLesniCelek());
    // The picker is not reached in any case: the first has none, the second stops at the
    // connection, and the third has no units to offer.
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(unit.LHC()->OddeleniMN()->Count(), 0);
    ASSERT_EQ(ui_.ui.messages.size(), 1u);
    EXPECT_EQ(ui_.ui.messages[0], c.message);
  }
}

// A failed login to the enterprise database is the engine's error: it
// reaches the caller (the editor shows it) and nothing is loaded.
TEST_P(SourceKindTest, AFailedEnterpriseLoginReachesTheCaller) {
  TLesniCelek unit;
  unit.PripojeniVZQ = [this](PlanDatabase& db) {
    PlanAlias wrong = alias();
    // SQLite takes no password, so there the login is made to fail by a path to a file that does
    // not exist.
    if (wrong.backend == "sqlite3") wrong.connect = (dir_ / "chybí.sqlite").string();
    PripojVZQ(db, wrong, loginUser(), loginPassword() + "-špatně");
  };
  unit.VyberLHCVZQ = [](const std::vector<EnterpriseUnit>& units) { return std::optional<EnterpriseUnit>(units.front()); };
  unit.SetOwnDruhZdroje(kSourceEnterpriseOracle);
  // Any exception type is accepted; what counts is that it is not swallowed and that no
  // compartment was added.
  EXPECT_ANY_THROW(unit.NactiLesniCelek());
  EXPECT_EQ(unit.LHC()->OddeleniMN()->Count(), 0);
}

// Without a hook the enterprise database is the alias VZQ of zrk.ini, with
// the user of the settings and the password from its owner-only file.
TEST_P(SourceKindTest, EnterpriseConnectsWithTheAliasAndTheAccountOfTheSettings) {
  const fs::path program = dir_ / "program";
  fs::create_directories(program);
  // An alias is written as backend, semicolon and connect string; the user has a key in another
  // section.
  std::ofstream(program / "zrk.ini") << "[DATABASE]\nVZQ_UZIVATEL=" << loginUser() << "\n[ALIASY]\nVZQ=" << alias().backend
                                      << ";" << alias().connect << "\n";
  {
    std::ofstream(program / "vzq.pwd") << loginPassword() << "\n";
  }
  // The password file is narrowed to its owner before the load reads it.
  fs::permissions(program / "vzq.pwd", fs::perms::owner_read | fs::perms::owner_write);
  TLesniCelek unit;
  unit.SetAdresarProgramu(program);
  unit.LHC()->SetLHC_KOD(123456);
  unit.LHC()->WritePropertyAsInteger("LHC_KOD_ID", 77);
  unit.SetOwnDruhZdroje(kSourceEnterpriseOracle);
  unit.NactiLesniCelek();
  EXPECT_EQ(unit.LHC()->LHC_NAZ(), "Podnik");
  // zrk.ini never gets the password.
  std::ifstream in(program / "zrk.ini");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty password would be found at position 0 of any text, so the check makes sense only for
  // a real one.
  if (!loginPassword().empty()) {
    EXPECT_EQ(text.find(loginPassword()), std::string::npos);
  }

  TLesniCelek noAlias;
  // This directory is not created, so no alias VZQ can be found there and the load throws before
  // it tries to connect.
  noAlias.SetAdresarProgramu(dir_ / "nowhere");
  noAlias.SetOwnDruhZdroje(kSourceEnterpriseOracle);
  EXPECT_THROW(noAlias.NactiLesniCelek(), engine::EngineError);
}

INSTANTIATE_TEST_SUITE_P(Backends, SourceKindTest, testing_plandb::Backends(), testing_plandb::BackendName);

}  // namespace
}  // namespace lhp::sources
