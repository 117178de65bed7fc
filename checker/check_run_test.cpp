// The check run over the bundled sample plan: its status texts, the error
// table it leaves, the form given back, and an error that ends it.
#include "checker/check_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/ini_file.h"
#include "checker/error_table.h"
#include "engine/session.h"
#include "engine/table_files.h"
#include "engine/table.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "sources/forest_unit.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"

namespace lhp::checker {
namespace {

using sources::TOvr98;

// Runs ProvedKontroly from end to end on a copy of the sample plan and looks at what it leaves
// behind. SetUp points the copy's settings at the source data and opens the data form. A test then
// makes an engine, mostly from a small table of lambdas, and a new unit, and passes them to the
// run with the form and the error table. Outcomes are read from the returned counts, the hooks,
// what the lambdas noted and the rows of the table. The CheckRunFixture test does its own setup,
// because it must change the plan before the form opens.
class CheckRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterForestClasses();
    {
      // The source plan of the sample has three compartments.
      IniFile zrk(sample.zrkIni());
      zrk.WriteString("DATABASE", "DATA", "PATH=" + sample.sourceData().string());
      // Must be saved before the form is made: the form is given only the file's path, not this
      // object.
      zrk.Save();
    }
    sources::NeptatSeNaAdresar = true;
    sources::Ovr98Options o;
    o.zrkIni = sample.zrkIni();
    o.programDirectory = sample.root() / "program";
    o.program = sources::Ovr98Program::CheckerOrTransfer;
    form = std::make_unique<TOvr98>(o);
    ASSERT_EQ(form->Status(), sources::Ovr98Status::Open);
  }
  // The flag is global, so it is put back for later tests; gtest calls TearDown even when the
  // ASSERT in SetUp fails.
  void TearDown() override { sources::NeptatSeNaAdresar = false; }

  // Counts the compartments straight from the plan's table, read-only and independent of the run,
  // as the expected value for its result.
  std::int64_t compartmentRows() {
    engine::Table t(&form->Session());
    t.setDatabaseName("DB_QK98");
    t.setTableName("ODDELENI.DB");
    t.setReadOnly(true);
    t.open();
    return t.recordCount();
  }

  ScopedRecordingUi ui;
  ScopedForestMessages messages;
  // Declared before the form and the error table, so it is destroyed after both have let go of the
  // plan's files.
  sources::testing::SampleCopy sample;
  std::unique_ptr<TOvr98> form;
  engine::Table errors;
};

TEST_F(CheckRunTest, ChecksEveryCompartmentAndReportsItsProgress) {
  std::vector<std::string> status;
  std::vector<std::string> checkedOdd;
  CheckTable t;
  // The level is tested so that a compartment is noted once, even when the check is called at
  // other levels too.
  t[72] = [&](CheckContext& c) {
    if (c.level() == CheckLevel::Compartment) checkedOdd.push_back(std::to_string(c.oddeleni().ODD()));
  };
  t[1] = [&](CheckContext& c) { c.ZapisChybu(1, "dílec " + c.dilec().DIL(), 1); };
  CheckEngine engine(t);
  // Starts as the opposite of what the run must set, so the expectation below proves that the run
  // set it.
  engine.PrvniHledaniP0110 = false;
  sources::TLesniCelek unit;
  const CheckRunResult r =
      ProvedKontroly(unit, *form, errors, TMnozinaKontrol::All(), engine,
                     {[&](const std::string& s) { status.push_back(s); }, nullptr, nullptr, nullptr});

  EXPECT_GT(r.compartments, 0);
  EXPECT_EQ(r.compartments, compartmentRows());
  ASSERT_EQ(static_cast<int>(checkedOdd.size()), r.compartments);
  EXPECT_TRUE(engine.PrvniHledaniP0110);
  EXPECT_FALSE(engine.PrvniHledaniP0135);
  ASSERT_GE(status.size(), 5u);
  EXPECT_THAT(std::vector<std::string>(status.begin(), status.begin() + 4),
              ::testing::ElementsAre(kStatusPreparing, kStatusUnit, kStatusCodeLists, kStatusManagementSets));
  // After the four preparing texts each compartment adds three: loading, checking and an empty
  // one. With three compartments that makes 4 + 3 * 3 + 1 = 14 texts, the last being kStatusDone.
  EXPECT_EQ(status[4], kStatusLoading + checkedOdd[0]);
  EXPECT_EQ(status[5], kStatusChecking + checkedOdd[0]);
  EXPECT_EQ(status[6], "");
  EXPECT_EQ(status.back(), kStatusDone);
  EXPECT_EQ(unit.Ovr98KdyzJe(), nullptr);  // the form went back

  // One row per sub-compartment, compartment by compartment in table order.
  const auto rows = readErrorTable(form->PlanDirectory());
  ASSERT_FALSE(rows.empty());
  std::vector<std::string> oddOfRows;
  for (const auto& row : rows) {
    EXPECT_EQ(row.CisKont, 1);
    // Joins neighbouring rows of one compartment: 2, 2, 3 becomes 2, 3. A compartment whose rows
    // were split by another's would be listed twice and fail the comparison.
    if (oddOfRows.empty() || oddOfRows.back() != std::to_string(*row.Odd)) oddOfRows.push_back(std::to_string(*row.Odd));
  }
  EXPECT_EQ(oddOfRows, checkedOdd);
}

// The rows themselves are compared with the sample's expected findings
// elsewhere; here the run leaves its table and finds every definition file.
TEST_F(CheckRunTest, WithTheBuiltChecksTheRunLeavesItsTableAndFindsTheDefinitions) {
  CheckEngine engine;
  sources::TLesniCelek unit;
  ProvedKontroly(unit, *form, errors, TMnozinaKontrol::All(), engine);
  errors.close();
  EXPECT_TRUE(engine::findTableFile(form->PlanDirectory(), kErrorTableName).has_value());
  // The plan's management-set definition files are all there.
  for (const std::string& m : ui.ui.messages) EXPECT_EQ(m.find("neexistuje"), std::string::npos) << m;
}

// A species twice in one layer, the first row its own 100 %: the loader
// keeps both, the first under another name than its code's.
TEST(CheckRunFixture, ASpeciesLoadedTwiceInALayerIsOneAnomalyRow) {
  RegisterForestClasses();
  ScopedRecordingUi ui;
  ScopedForestMessages messages;
  sources::testing::SampleCopy sample;
  {
    // The session and table live in this block only, so they are gone before the form opens the
    // same plan.
    engine::Session session;
    engine::Table t(&session);
    t.setDatabaseName(sample.targetData().string());
    t.setTableName("DREVINA.DB");
    t.open();
    ASSERT_TRUE(t.locate("Id", {engine::Value{std::int64_t{60}}}));
    t.edit();
    t.setInteger("PROC_SOUS", 100);
    t.post();
    t.append();
    t.setInteger("Id", 9000);
    t.setInteger("Vazba", 50);
    t.setString("DR_ZKR", "SM");
    t.setInteger("ZAST", 10);
    t.post();
    t.close();
  }
  sources::NeptatSeNaAdresar = true;
  sources::Ovr98Options o;
  o.zrkIni = sample.zrkIni();
  o.programDirectory = sample.root() / "program";
  o.program = sources::Ovr98Program::CheckerOrTransfer;
  TOvr98 form(o);
  // Reset before the ASSERT, so that a failed opening cannot leave the flag set for other tests.
  sources::NeptatSeNaAdresar = false;
  ASSERT_EQ(form.Status(), sources::Ovr98Status::Open);
  engine::Table errors;
  CheckEngine engine;
  sources::TLesniCelek unit;
  // With an empty set no selected check can be the source of a row; the anomaly is reported
  // regardless of the selection.
  ProvedKontroly(unit, form, errors, TMnozinaKontrol::None(), engine);
  const auto rows = readErrorRows(errors);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].CisKont, kStructuralAnomaly);
  EXPECT_EQ(rows[0].Odd, 2);
  EXPECT_TRUE(rows[0].Dil && rows[0].Por && rows[0].Skup && rows[0].Etaz);
  EXPECT_EQ(rows[0].Poznamka, " Dřevina \"SM \" je v množině podruhé (duplicitní klíč).");
}

TEST_F(CheckRunTest, AnErrorEndsTheRunKeepsItsRowsAndGivesTheFormBack) {
  CheckTable t;
  int compartments = 0;
  t[72] = [&](CheckContext& c) {
    if (c.level() != CheckLevel::Compartment) return;
    // The row is written before the throw, so the failing compartment leaves one as well.
    c.ZapisChybu(72, "před chybou", 0);
    if (++compartments == 2) throw CheckError("chyba kontroly");
  };
  CheckEngine engine(t);
  sources::TLesniCelek unit;
  std::string last;
  EXPECT_THROW(ProvedKontroly(unit, *form, errors, TMnozinaKontrol::All(), engine,
                              {[&](const std::string& s) { last = s; }, nullptr, nullptr, nullptr}),
               CheckError);
  EXPECT_EQ(unit.Ovr98KdyzJe(), nullptr);
  // The error leaves the loop before the status is cleared, so the checking text of the second
  // compartment stays the last one.
  EXPECT_THAT(last, ::testing::StartsWith(kStatusChecking));
  // An error skips the run's own flushBuffers, so the table is closed before its files are read.
  // The two rows were still waiting when the check threw and were posted while the run unwound.
  errors.close();
  EXPECT_EQ(readErrorTable(form->PlanDirectory()).size(), 2u);
}

TEST_F(CheckRunTest, RowsOfSeveralCompartmentsAreAllPostedWhenTheRunIsStopped) {
  // The first compartment gives more rows than wait for one post, the second one row.
  CheckTable t;
  int compartments = 0;
  t[72] = [&](CheckContext& c) {
    if (c.level() != CheckLevel::Compartment) return;
    const std::size_t n = ++compartments == 1 ? CheckEngine::kRowsPerPost + 1 : 1;
    for (std::size_t i = 0; i < n; ++i) c.ZapisChybu(72, "řádek " + std::to_string(i), 0);
  };
  CheckEngine engine(t);
  sources::TLesniCelek unit;
  CheckRunHooks hooks;
  // Turns true while the second compartment is checked, and is next asked before the third is
  // loaded. The plan needs that third compartment: without it the loop would simply end and
  // stopped would stay false.
  hooks.stopRequested = [&] { return compartments == 2; };
  const CheckRunResult result = ProvedKontroly(unit, *form, errors, TMnozinaKontrol::All(), engine, hooks);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.compartments, 2);
  // kRowsPerPost + 1 rows from the first compartment and one from the second.
  EXPECT_EQ(readErrorRows(errors).size(), CheckEngine::kRowsPerPost + 2);
  // Outside a run a compartment's rows are in the table when its walk ends.
  TLHC lhc;
  lhc.OddeleniMN()->SetNovyPrvekVzdy("9");
  auto* odd = As<TOddeleni>(lhc.OddeleniMN()->AktualniPrvek());
  ASSERT_NE(odd, nullptr);
  // The run switched joint posting off when it ended, so the same engine now posts at once. The
  // counter goes to 3, which gives one more row.
  engine.KontrolujOddeleni(*odd, errors, TMnozinaKontrol::All());
  EXPECT_EQ(readErrorRows(errors).size(), CheckEngine::kRowsPerPost + 3);
}

TEST_F(CheckRunTest, TheSetIsTakenAgainForEachCompartment) {
  std::vector<bool> on;
  CheckTable t;
  // The check is called even when its number is not in the set, which is why it can record false
  // here.
  t[72] = [&](CheckContext& c) {
    if (c.level() == CheckLevel::Compartment) on.push_back(c.enabled(72));
  };
  CheckEngine engine(t);
  sources::TLesniCelek unit;
  int calls = 0;
  CheckRunHooks hooks;
  hooks.checkSet = [&] {
    TMnozinaKontrol s;
    // Calls 0, 1, 2 give a set with 72, without it, and with it again. The empty set passed to the
    // run would give false for the first compartment, so a true there shows that the hook takes
    // precedence.
    if (calls++ % 2 == 0) s.include(72);
    return s;
  };
  ProvedKontroly(unit, *form, errors, TMnozinaKontrol::None(), engine, hooks);
  ASSERT_GE(on.size(), 2u);
  EXPECT_TRUE(on[0]);
  EXPECT_FALSE(on[1]);
}

}  // namespace
}  // namespace lhp::checker
