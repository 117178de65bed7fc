// The forest unit's source forms: made only by their accessors, prepared
// for a source, and freed in their order.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/server_connection.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/chooser.h"
#include "sources/enterprise_loader.h"
#include "sources/forest_unit.h"
#include "sources/ovr97_test_support.h"
#include "sources/plan_database.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

namespace fs = std::filesystem;

// Names pushed by the destructors of the logged forms below, so the order of the entries is the
// order of freeing. Each form keeps a reference, so the log has to be declared before the unit
// that owns the forms.
struct FreeLog {
  std::vector<std::string> freed;
};

struct LoggedOvr : TOvr {
  LoggedOvr(OvrOptions o, FreeLog& log) : TOvr(std::move(o)), log_(log) {}
  // The unit holds the form through a pointer to the base class, so this entry appears only
  // because the base destructor is virtual. The body runs before the base part is torn down.
  ~LoggedOvr() override { log_.freed.push_back("1997"); }
  FreeLog& log_;
};
struct LoggedOvr98 : TOvr98 {
  LoggedOvr98(Ovr98Options o, FreeLog& log) : TOvr98(std::move(o)), log_(log) {}
  ~LoggedOvr98() override { log_.freed.push_back("1998"); }
  FreeLog& log_;
};
// A plan list whose alias lookup answers nothing. That is enough here, because the tests free the
// list without ever opening it.
struct LoggedList : TFU_DTB_LES {
  LoggedList(StatusLine* status, FreeLog& log)
      : TFU_DTB_LES([](const std::string&) { return std::optional<PlanAlias>(); }, nullptr, status), log_(log) {}
  ~LoggedList() override { log_.freed.push_back("list"); }
  FreeLog& log_;
};
// Records whether its session was still open when the form went.
struct LoggedVzq : TFOraVZQ {
  explicit LoggedVzq(FreeLog& log) : log_(log) {}
  // VZQ_ORAC belongs to the base part and is still alive in this body. "VZQ connected" would mean
  // that the unit freed the form without disconnecting its database first.
  ~LoggedVzq() override { log_.freed.push_back(VZQ_ORAC.Connected() ? "VZQ connected" : "VZQ closed"); }
  FreeLog& log_;
};

class Status : public StatusLine {
 public:
  void SetText(const std::string&) override {}
};

// Fixture with a private copy of the 1997 sample and a scripted chooser that records each question
// asked.
struct ForestUnitFormsTest : ::testing::Test {
  ScopedRecordingUi ui;
  ScriptedChooser chooser;
  DirectoryChooser* previous = nullptr;
  void SetUp() override {
    RegisterForestClasses();
    // These switches are globals that keep their value from one test to the next, so each test
    // starts by setting both.
    NeptatSeNaAdresar = false;
    CtiZdrojovaData = false;
    previous = SetChooser(&chooser);
  }
  // The chooser is a member of the fixture. The previous one is put back here, before the member
  // is destroyed, so the global never points to a dead object.
  void TearDown() override { SetChooser(previous); }
  OvrOptions options97() const {
    OvrOptions o;
    o.zrkIni = s97.zrkIni();
    o.programDirectory = s97.root() / "program";
    return o;
  }
  testing::Sample97Copy s97;
};

// The tag names the 1997 data set from the start, yet with no form made the directories stay empty
// and the factory counter stays at 0.
TEST_F(ForestUnitFormsTest, GettersMakeNoFormAndAskNothing) {
  TLesniCelek unit;
  unit.SetJakBylNacten(kTagParadox1997);
  int made = 0;
  unit.OvrFactory = [&] {
    ++made;
    return std::make_unique<TOvr>(options97());
  };
  EXPECT_EQ(unit.ZdrojNazev(), "");
  EXPECT_EQ(unit.RSLNazev(), "");
  EXPECT_EQ(unit.OvrKdyzJe(), nullptr);
  EXPECT_EQ(unit.FOraVZQKdyzJe(), nullptr);
  EXPECT_EQ(unit.DatabazeVZQ(), nullptr);
  EXPECT_EQ(unit.FU_DTB_LES(), nullptr);  // no factory: no list
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(chooser.asked.empty());

  // The accessor makes the form once; then the directories are the form's.
  unit.SetJakBylNacten("");
  // The tag was overwritten just before, so finding the 1997 tag afterwards shows that Ovr()
  // itself writes it.
  TOvr* form = unit.Ovr();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(unit.Ovr(), form);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(unit.JakBylNacten(), kTagParadox1997);
  EXPECT_EQ(unit.ZdrojNazev(), s97.data().string());
}

TEST_F(ForestUnitFormsTest, TheListFormIsMadeOnceWithTheProgressEdit) {
  TLesniCelek unit;
  Status status;
  unit.SetProgressEdit(&status);
  std::vector<StatusLine*> handed;
  unit.SeznamLHCOracleLHP = [&](StatusLine* s) {
    handed.push_back(s);
    return std::make_unique<TFU_DTB_LES>([](const std::string&) { return std::optional<PlanAlias>(); }, nullptr, s);
  };
  TFU_DTB_LES* list = unit.FU_DTB_LES();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(unit.FU_DTB_LES(), list);
  // One entry proves two things: the factory ran once for two calls, and it was given the unit's
  // progress edit.
  EXPECT_EQ(handed, std::vector<StatusLine*>{&status});
  EXPECT_FALSE(list->LHP_DATABASE().Connected());  // it logs in only when opened

  // No FOraVZQFactory is set, so this goes through the default way of making the form, which
  // leaves it unconnected.
  TFOraVZQ* vzq = unit.FOraVZQ();
  ASSERT_NE(vzq, nullptr);
  EXPECT_EQ(unit.FOraVZQ(), vzq);
  EXPECT_EQ(unit.DatabazeVZQ(), &vzq->VZQ_ORAC);
  EXPECT_EQ(vzq->VZQ_ORAC.name(), "VZQ_ORAC");
  EXPECT_FALSE(vzq->VZQ_ORAC.Connected());
}

TEST_F(ForestUnitFormsTest, PreparingA1997DataSetAndOldRecords) {
  TLesniCelek unit;
  unit.OvrFactory = [this] { return std::make_unique<TOvr>(options97()); };
  // The flags start as true, so a preparation that merely left them alone would fail the check
  // below.
  for (const char* flag : {"VVerzeProPark", "VerzeProSLPMalvin", "VerzeProPalvo"})
    unit.LHC()->WritePropertyAsBoolean(flag, true);
  unit.PripravMorvik97();
  EXPECT_EQ(unit.JakBylNacten(), kTagParadox1997);
  EXPECT_EQ(unit.LHC()->LHC_KOD(), 601001);
  EXPECT_EQ(unit.AdresarStandardu(), s97.data().string());
  for (const char* flag : {"VVerzeProPark", "VerzeProSLPMalvin", "VerzeProPalvo"})
    EXPECT_FALSE(unit.LHC()->ReadPropertyAsBoolean(flag)) << flag;

  TLesniCelek old;
  old.SetAdresarStandardu("/standard");
  for (const char* flag : {"VVerzeProPark", "VerzeProSLPMalvin", "VerzeProPalvo"})
    old.LHC()->WritePropertyAsBoolean(flag, true);
  old.PripravLHP160();
  EXPECT_EQ(old.JakBylNacten(), kTagOldRecords);
  // Unlike the 1997 preparation, the one for old records leaves the directory of the standard as
  // it was set.
  EXPECT_EQ(old.AdresarStandardu(), "/standard");
  for (const char* flag : {"VVerzeProPark", "VerzeProSLPMalvin", "VerzeProPalvo"})
    EXPECT_FALSE(old.LHC()->ReadPropertyAsBoolean(flag)) << flag;
}

TEST_F(ForestUnitFormsTest, FormsAreFreedInTheirOrderTheEnterpriseSessionFirstClosed) {
  testing::SampleCopy s98;
  testing::TempDir dbDir;
  FreeLog log;
  // Held outside the block so that the reference count can be read after the unit is gone.
  std::shared_ptr<engine::ServerConnection> session;
  {
    TLesniCelek unit;
    unit.OvrFactory = [&] { return std::make_unique<LoggedOvr>(options97(), log); };
    unit.Ovr98Factory = [&] {
      Ovr98Options o;
      o.zrkIni = s98.zrkIni();
      o.programDirectory = s98.root() / "program";
      return std::make_unique<LoggedOvr98>(o, log);
    };
    unit.SeznamLHCOracleLHP = [&](StatusLine* s) { return std::make_unique<LoggedList>(s, log); };
    unit.FOraVZQFactory = [&] { return std::make_unique<LoggedVzq>(log); };
    // Made in another order than they are freed.
    unit.FOraVZQ();
    unit.FU_DTB_LES();
    unit.Ovr98();
    unit.Ovr();
    const PlanAlias alias{"VZQ", "sqlite3", (dbDir.path() / "vzq.sqlite").string()};
    session = std::make_shared<engine::ServerConnection>(alias.backend, ConnectStringWithLogin(alias, "", ""), "VZQ_ORAC");
    // The test and the form now share the session. Once the form has let go, only the test's
    // reference remains, hence the count of 1 below.
    unit.FOraVZQ()->VZQ_ORAC.Attach(session);
    ASSERT_TRUE(unit.DatabazeVZQ()->Connected());
  }
  EXPECT_EQ(log.freed, (std::vector<std::string>{"1997", "1998", "list", "VZQ closed"}));
  EXPECT_EQ(session.use_count(), 1);  // the form let its session go

  // A unit holding only an enterprise form frees just that one.
  log.freed.clear();
  {
    TLesniCelek unit;
    unit.FOraVZQFactory = [&] { return std::make_unique<LoggedVzq>(log); };
    // Here the three other forms were never made, so the destructor has to pass over them and must
    // not make one: the log may hold a single entry.
    unit.FOraVZQ()->VZQ_ORAC.Attach(session);
  }
  EXPECT_EQ(log.freed, std::vector<std::string>{"VZQ closed"});
}

}  // namespace
}  // namespace lhp::sources
