// The management-set definitions of the 1998 tables: the forest-type lists,
// their expansion per species and type, and a load over the sample.
#include "checker/management_sets98.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "forest/management/code_list_container.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/management/management_sets.h"
#include "framework/core/ui_services.h"
#include "engine/session.h"
#include "engine/table.h"
#include "engine/table_files.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"

namespace lhp::checker {
namespace {

// Each separator becomes one "$" after runs of blanks are collapsed, so "3B, 4B" keeps an empty
// entry between the comma's "$" and the blank's. A trailing X is dropped beside real types but
// stays when it is the whole list.
TEST(ManagementSets98, ForestTypeLists) {
  const std::pair<const char*, const char*> cases[] = {
      {"3B 4B", "3B$4B"}, {"  3B   4B ", "3B$4B"}, {"3B, 4B", "3B$$4B"}, {"3B 4B X", "3B$4B"}, {"X", "X"}, {"", ""}};
  for (auto [lt, list] : cases) EXPECT_EQ(forestTypeList(lt), list) << lt;
  // NahradMezery folds runs of blanks and drops the outer ones, while NahradZnak replaces one for
  // one. That difference is why a doubled comma survives as "$$" here and a doubled blank does
  // not.
  EXPECT_EQ(NahradMezery(" a  b c ", "$"), "a$b$c");
  EXPECT_EQ(NahradZnak(",", "a,b,,c", "$"), "a$b$$c");
}

// Runs the expansion on a set holding a single definition and returns the results as
// "name|species|forest type". A std::set makes the comparison independent of the expansion's
// order, but it also folds identical definitions, so a duplicate would not show.
std::set<std::string> expanded(const std::string& lt) {
  RegisterForestClasses();
  TMZDHospSoubMN set;
  auto* e = new TMZDHospSoub();
  e->CISLO_HS = 21;
  e->MZD = 20;
  // Two species in the "$" form that forestTypeList gives for types, so two forest types must
  // yield 2 × 2 = 4 definitions.
  e->DR_ZKR = "BK$JD";
  e->LT_SLT = forestTypeList(lt);
  e->SetName("21 - 20");
  set.SetNextElement(e);
  // The expansion works on the set in place, so the loop reads the same set and takes its count
  // only after this call.
  RozvinSeznamy(set);
  std::set<std::string> names;
  for (int i = 0; i < set.Count(); ++i) {
    auto* m = As<TMZDHospSoub>(set.GetElement(i));
    // The fields that are not lists must reach every expanded definition unchanged.
    EXPECT_EQ(m->CISLO_HS, 21);
    EXPECT_EQ(m->MZD, 20);
    names.insert(m->Name() + "|" + m->DR_ZKR + "|" + m->LT_SLT);
  }
  return names;
}

TEST(ManagementSets98, ExpansionGivesOneDefinitionPerSpeciesAndForestType) {
  const std::set<std::string> four = {"MzdHS 21 - 20_BK_3B|BK|3B", "MzdHS 21 - 20_BK_4B|BK|4B",
                                      "MzdHS 21 - 20_JD_3B|JD|3B", "MzdHS 21 - 20_JD_4B|JD|4B"};
  EXPECT_EQ(expanded("3B 4B"), four);
  EXPECT_EQ(expanded("3B 4B X"), four);
  // A comma and a blank between two types name no empty type.
  EXPECT_EQ(expanded("3B, 4B"), four);
  // Without forest types there is still one definition per species, its type empty and its name
  // ending in the underscore that would precede the type.
  EXPECT_EQ(expanded(""), (std::set<std::string>{"MzdHS 21 - 20_BK_|BK|", "MzdHS 21 - 20_JD_|JD|"}));
}

class SampleForm : public ::testing::Test {
 protected:
  void SetUp() override { RegisterForestClasses(); }
  // Opens the sample copy the way the checker does. The flag is a global of the sources module, so
  // it is raised only around the construction and lowered again before other tests can see it.
  std::unique_ptr<sources::TOvr98> open() {
    sources::NeptatSeNaAdresar = true;
    sources::Ovr98Options o;
    o.zrkIni = sample.zrkIni();
    o.programDirectory = sample.root() / "program";
    o.program = sources::Ovr98Program::CheckerOrTransfer;
    auto form = std::make_unique<sources::TOvr98>(o);
    sources::NeptatSeNaAdresar = false;
    // EXPECT rather than ASSERT, because the ASSERT macros need a function returning void and this
    // one returns the form.
    EXPECT_EQ(form->Status(), sources::Ovr98Status::Open);
    return form;
  }
  // Probir.DB of the plan replaced by one of these columns and one SM row.
  void thinningTable(const std::vector<std::string>& percentColumns) {
    std::vector<engine::FieldDef> fields = {{"DREVINA", engine::FieldType::Alpha, 3},
                                            {"PODMINKA", engine::FieldType::Alpha, 80}};
    for (const auto& c : percentColumns) fields.push_back({c, engine::FieldType::Short, 0});
    // The sample must contain Probir.DB, as the result is dereferenced unchecked. Reusing the
    // found path keeps the file name as it is spelled on disk.
    const auto file = *engine::findTableFile(sample.targetRsl(), "Probir.DB");
    engine::createTableFile(file, fields, 0);
    engine::Session session;
    engine::Table t(&session);
    t.setDatabaseName(sample.targetRsl().string());
    t.setTableName(file.filename().string());
    t.open();
    t.append();
    t.setString("DREVINA", "SM");
    // Column i holds i + 1, so Proc06_10 gets 1 and the next column 2; a shifted or swapped column
    // then shows as a wrong value.
    for (std::size_t i = 0; i < percentColumns.size(); ++i) t.setInteger(percentColumns[i], static_cast<int>(i) + 1);
    t.post();
    t.close();
  }

  // Members are built in this order and destroyed in reverse, so messages are being recorded while
  // the sample copy is made and removed.
  ScopedRecordingUi ui;
  ScopedForestMessages messages;
  sources::testing::SampleCopy sample;
};

TEST_F(SampleForm, ThinningRulesOfTheOlderLayout) {
  thinningTable({"Proc06_10", "Proc11_15", "Proc16_20", "Proc21_25", "Proc26_30", "Proc31_35", "Proc36_40",
                 "Proc41_45", "Proc46_50", "Proc51_55", "Proc56_60", "Proc61_65", "Proc66_70", "Proc71_75",
                 "Proc76_80", "Proc81_85", "Proc86_90", "Proc91_95", "Proc96_100"});
  auto form = open();
  TCiselGremo gremo;
  NactiTabulkyHS98(gremo, *form);
  ASSERT_EQ(gremo.ProbirkaRslMN()->Count(), 1);
  auto* rule = As<TProbirkaRsl>(gremo.ProbirkaRslMN()->GetElement(0));
  // Class k must come from the k-th column, whose value thinningTable set to k + 1.
  for (int k = 0; k < kProbirkaClasses; ++k) EXPECT_EQ(rule->ProcTV[static_cast<std::size_t>(k)], k + 1) << k;
}

TEST_F(SampleForm, AThinningTableOfNeitherLayoutIsReportedAndGivesNoRules) {
  thinningTable({"Proc06_10", "Proc11_15"});
  auto form = open();
  TCiselGremo gremo;
  NactiTabulkyHS98(gremo, *form);
  EXPECT_EQ(gremo.ProbirkaRslMN()->Count(), 0);
  // ASSERT, because the next line indexes the first message.
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_THAT(ui.ui.messages[0], ::testing::StartsWith("Pravidla probírek (Probir.DB) nelze načíst"));
}

TEST_F(SampleForm, LoadsTheSamplesTables) {
  auto form = open();
  TCiselGremo gremo;
  NactiTabulkyHS98(gremo, *form);
  ASSERT_EQ(gremo.OLHMN()->Count(), 1);
  auto* olh = As<TOLH>(gremo.OLHMN()->GetElement(0));
  EXPECT_EQ(olh->JMENO, "Ing. Miroslav Šťastný");
  EXPECT_EQ(olh->CIS_LIC, "L-0452/97");
  EXPECT_EQ(gremo.CisHsMN()->Count(), 3);
  EXPECT_EQ(gremo.OrgUr1MN()->Count(), 1);
  EXPECT_EQ(gremo.OrgUr1MN()->GetElement(0)->Name(), "OrgUr 1 - LZ Nové Město");
  EXPECT_EQ(gremo.OrgUr3MN()->Count(), 0);  // the sample has no ORGUR3.DB
  // 21: BK and JD by 5S1 and 5K1.
  EXPECT_EQ(gremo.MZDHospSoubMN()->Count(), 4);
  ASSERT_EQ(gremo.ProbirkaRslMN()->Count(), 1);
  auto* rule = As<TProbirkaRsl>(gremo.ProbirkaRslMN()->GetElement(0));
  EXPECT_EQ(rule->ProcTV[0], 12);
  EXPECT_EQ(rule->ProcTV[4], 7);
  EXPECT_EQ(rule->ProcTV[5], 0);
  // The missing ORGUR3.DB must pass silently: an absent table gives an empty list and no message.
  EXPECT_TRUE(ui.ui.messages.empty());
}

// The definition files' management-set list and foresters stand: the
// plan's TAB_HS.DB and OLH.DB are not read over them.
TEST_F(SampleForm, TheListsTheDefinitionFilesGaveAreNotReadFromTheTables) {
  auto form = open();
  TCiselGremo gremo;
  // The list may be absent on a fresh object, so one is supplied before an element is added.
  if (!gremo.CisHsMN()) gremo.SetCisHsMN(new TCisHsMN());
  auto* hs = new TCisHs();
  // 77 here and "9" below mark the preset entries. A count still at 1 shows that no table rows
  // were appended, and the markers show that the entries were not replaced.
  hs->CISLO_HS = 77;
  hs->SetName("77");
  gremo.CisHsMN()->SetNextElement(hs);
  auto* olh = new TOLH();
  olh->KOD = "9";
  gremo.OLHMN()->SetNextElement(olh);
  NactiTabulkyHS98(gremo, *form);
  ASSERT_EQ(gremo.CisHsMN()->Count(), 1);
  EXPECT_EQ(As<TCisHs>(gremo.CisHsMN()->GetElement(0))->CISLO_HS, 77);
  ASSERT_EQ(gremo.OLHMN()->Count(), 1);
  EXPECT_EQ(As<TOLH>(gremo.OLHMN()->GetElement(0))->KOD, "9");
  // The tables the files do not cover are still read.
  EXPECT_EQ(gremo.OrgUr1MN()->Count(), 1);
}

}  // namespace
}  // namespace lhp::checker
