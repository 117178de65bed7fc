// Checks 10 and 108: the management set and the terrain group the rules give,
// compared without changing the plan and without asking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/built_checks.h"
#include "checker/plan_fixture_test.h"
#include "forest/management/code_list_container.h"
#include "forest/base/field_states.h"
#include "forest/management/management_sets.h"
#include "framework/core/questions.h"

namespace lhp::checker {
namespace {

class RecomputedChecksTest : public testing::PlanFixture {
 protected:
  std::vector<ErrorRow> check() {
    CheckTable t;
    addRecomputedChecks(t);
    CheckEngine(t).KontrolujOddeleni(*odd, table, TMnozinaKontrol::All());
    return rows();
  }
  // A special condition that always holds, so the rules give `hs`.
  void rulesGive(const char* hs) {
    auto* gremo = new TCiselGremo();
    gremo->SetName("CiselGremo");
    unit.SetNextElement(gremo);
    gremo->SpecPodHSRslMN()->SetNovyPrvekVzdy("1");
    auto* r = As<TSpecPodHSRsl>(gremo->SpecPodHSRslMN()->AktualniPrvek());
    r->UrciHS = hs;
    r->MinZastoupHS = "0";
    dr->SetZAST(100);
  }
  void newErrorTable() {
    table.close();
    VytvorTabulkuChyb(table, session);
  }
  ScopedScriptedQuestions questions;
};

TEST_F(RecomputedChecksTest, TerrainGroupDifferingFromItsTypeIsRecordedAndKept) {
  struct Case {
    const char* terTyp;
    const char* stored;
    const char* text;  // nullptr: no row
  };
  const std::vector<Case> cases = {
      {"14", "B", nullptr},
      {"14", "A", "V datech je terenni skupina \"A\" ale vypočtená je \"B\"."},
      {"221", "2", "V datech je terenni skupina \"2\" ale vypočtená je \"\"."},
      {"", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.terTyp) + "/" + c.stored);
    newErrorTable();
    psk->WritePropertyAsText("TER_TYP", c.terTyp);
    psk->WritePropertyAsText("Terenni_skupina", c.stored);
    const std::vector<ErrorRow> found = check();
    if (!c.text) {
      EXPECT_TRUE(found.empty());
    } else {
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].CisKont, 108);
      EXPECT_EQ(found[0].Poznamka, c.text);
      EXPECT_FALSE(found[0].Etaz.has_value());  // a group row
    }
    EXPECT_EQ(psk->ReadPropertyAsText("Terenni_skupina"), c.stored);
    EXPECT_FALSE(psk->BylEditovan());
  }
}

TEST_F(RecomputedChecksTest, TheEditionTableHoldsInTheMalvinEdition) {
  unit.WritePropertyAsBoolean("VerzeProSLPMalvin", true);
  psk->WritePropertyAsText("TER_TYP", "14");  // not in that edition's table: kept
  psk->WritePropertyAsText("Terenni_skupina", "A");
  EXPECT_TRUE(check().empty());
  psk->WritePropertyAsText("TER_TYP", "22");
  newErrorTable();
  ASSERT_EQ(check().size(), 1u);
}

TEST_F(RecomputedChecksTest, ManagementSetEqualToTheRulesGivesNoRow) {
  rulesGive("23");
  etaz->SetHS(23);
  EXPECT_TRUE(check().empty());
}

// A hand-entered set that differs is recorded without a question, saying it
// was entered by hand; the layer keeps its set, unedited.
TEST_F(RecomputedChecksTest, DifferingManagementSetIsRecordedWithoutAsking) {
  rulesGive("23");
  // No rows: the tables give nothing and say nothing.
  etaz->DrevinaMN()->FreeAll();
  etaz->ZalesneniMN()->FreeAll();
  for (bool byHand : {false, true}) {
    SCOPED_TRACE(byHand ? "by hand" : "computed");
    newErrorTable();
    etaz->SetHS(21);
    if (byHand) {
      etaz->VytvorVlastnosti();
      NastavBarvuProperty(etaz, "HS", clAqua);
    }
    etaz->SetBylEditovan(false);
    const std::vector<ErrorRow> found = check();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].CisKont, 10);
    std::string text = "Hospodářský soubor zadaný \"21\" je různý od souboru vypočteného \"23\" dle RSL.";
    if (byHand) text += " Soubor byl zadán ručně.";
    EXPECT_EQ(found[0].Poznamka, text);
    EXPECT_TRUE(found[0].Etaz.has_value());
    EXPECT_TRUE(questions.script.asked.empty());
    EXPECT_EQ(etaz->HS(), 21);
    EXPECT_FALSE(etaz->BylEditovan());
  }
}

// Where the tables find no set for the rows, their explanation is the
// message; the layer's own explanation field keeps what it held.
TEST_F(RecomputedChecksTest, TheTablesExplanationIsTheMessage) {
  rulesGive("23");
  etaz->SetHS(21);
  etaz->WritePropertyAsText("ChybaHSDleRsl", "");
  const std::vector<ErrorRow> found = check();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Poznamka, "Lesni typ \"\" neni v DULMar. ");
  EXPECT_EQ(etaz->ChybaHSDleRsl(), "");
  EXPECT_EQ(etaz->HS(), 21);
  EXPECT_EQ(etaz->DrevinaMN()->AktualniPrvek(), dr);
  EXPECT_TRUE(messages.texts().empty());  // recorded, not shown
}

TEST_F(RecomputedChecksTest, ChecksOutsideTheSetDoNothing) {
  rulesGive("23");
  etaz->SetHS(21);
  psk->WritePropertyAsText("TER_TYP", "14");
  CheckTable t;
  addRecomputedChecks(t);
  CheckEngine(t).KontrolujOddeleni(*odd, table, TMnozinaKontrol::None());
  EXPECT_TRUE(rows().empty());
}

}  // namespace
}  // namespace lhp::checker
