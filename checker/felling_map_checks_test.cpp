// Check 103: the tolerance of the comparison with partial percentages, the
// reading of the felling map, and a map that is missing or damaged.
#include "checker/felling_map_checks.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/ini_file.h"
#include "checker/built_checks.h"
#include "checker/gis_fixture_test.h"
#include "checker/gis_tables.h"
#include "checker/plan_fixture_test.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/questions.h"
#include "sources/chooser.h"

namespace lhp::checker {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Calls the comparison directly, without a map or a plan. The area is first scaled by its
// percentage and rounded to hundredths; a difference is then reported only when it exceeds both
// limits, 0.03 ha and 15 % of the plan's area.
TEST(FinalFellingFinding, ToleranceOfThreeHundredthsOrFifteenPercent) {
  struct Case {
    double map, percentage, plan;
    const char* text;
  };
  // 0.47 against 0.40 differs by 0.07 ha and 17.5 %, so it is reported; 0.55 against 0.50 is over
  // 0.03 ha but only 10 %, so it passes. An area missing on one side gets its own text before the
  // tolerance is tried, which also keeps a zero plan area out of the division. Of the partial
  // ones, 1.20 at 40 % gives 0.48, within 0.03 of 0.50, while 0.80 at 25 % gives only 0.20.
  const Case cases[] = {
      {0.52, 100, 0.50, ""},
      {0.60, 100, 0.50, "V P0135 je těžba 0,600 ha , ale v zápisníku je 0,500 ha."},
      {0.55, 100, 0.50, ""},  // 0.05 ha, but 10 %
      {0.55, 100, 0.40, "V P0135 je těžba 0,550 ha , ale v zápisníku je 0,400 ha."},
      {0.53, 100, 0.50, ""},  // exactly 0.03 ha
      {0.46, 100, 0.40, ""},  // exactly 15 %
      {0.47, 100, 0.40, "V P0135 je těžba 0,470 ha , ale v zápisníku je 0,400 ha."},
      {0.00, 100, 0.50, "V zápisníku je těžba 0,500, ale v P0135 chybí."},
      {0.40, 100, 0.00, "V P0135 je těžba 0,400 , ale v zápisníku chybí."},
      {0.004, 100, 0.00, ""},  // rounds to no felling
      {0.00, 100, 0.00, ""},
      // Partial interventions: the map's area at its percentage.
      {1.00, 50, 0.50, ""},
      {1.00, 100, 0.50, "V P0135 je těžba 1,000 ha , ale v zápisníku je 0,500 ha."},
      {1.20, 40, 0.50, ""},
      {0.80, 25, 0.50, "V P0135 je těžba 0,200 ha , ale v zápisníku je 0,500 ha."},
      {0.70, 30, 0.00, "V P0135 je těžba 0,210 , ale v zápisníku chybí."},
      {0.90, 70, 0.60, ""},  // 0.63 vs 0.60
  };
  for (const Case& c : cases)
    EXPECT_EQ(FinalFellingFinding(c.map, c.percentage, c.plan), c.text) << c.map << " " << c.percentage << " " << c.plan;
}

TEST(FinalFellingShares, PercentagesOfAGroupAreWeightedByArea) {
  // The shares use a group only as a key, by its address, so bare groups outside any plan are
  // enough.
  TPorostniSkupina a, b;
  FinalFellingShares shares;
  // Group a: (0.6 * 50 + 0.4 * 100) / (0.6 + 0.4) = 70. A plain average of the two percentages
  // would give 75.
  shares.add(&a, 0.6, 50);
  shares.add(&a, 0.4, 100);
  shares.add(&b, 0.3, 0);  // no percentage given: the whole area
  EXPECT_DOUBLE_EQ(shares.percentage(&a), 70);
  EXPECT_DOUBLE_EQ(shares.percentage(&b), 100);
  TPorostniSkupina none;
  EXPECT_DOUBLE_EQ(shares.percentage(&none), 100);
}

// Flattens rows to text so that a mismatch prints readably. Order is kept, so comparisons also
// check the order of writing; Odd and Etaz are left out and are not checked through this helper.
std::vector<std::string> lines(const std::vector<ErrorRow>& rows) {
  std::vector<std::string> out;
  for (const ErrorRow& r : rows)
    out.push_back(std::to_string(r.CisKont.value_or(-1)) + " " + r.Dil.value_or("-") + r.Por.value_or("-") +
                  r.Skup.value_or("-") + " " + r.Poznamka);
  return out;
}

// Compartment 7, group A/a/1 with a final felling of 0.50 ha in its layer,
// and a felling map in its own directory named by HARVO.
class FellingMapTest : public PlanFixture {
 protected:
  void SetUp() override {
    PlanFixture::SetUp();
    // The layer's felling is what the group's Skup_TO_P returns in these tests, hence the 0,500 in
    // the expected texts.
    etaz->SetTO_P(0.50);
    fs::create_directories(gis());
    IniFile zrk(dir / "zrk.ini");
    // HARVO names P0110, which is not created here; only its directory matters, as P0135 is looked
    // for beside it.
    zrk.WriteString("DATABASE", "HARVO", (gis() / "P0110.dbf").string());
    zrk.Save();
    previousChooser_ = sources::SetChooser(&chooser);
  }
  // The chooser is a member of the fixture, so the global pointer has to be put back before the
  // fixture is destroyed.
  void TearDown() override { sources::SetChooser(previousChooser_); }

  fs::path gis() const { return dir.path() / "gis"; }

  // Each row needs one value per column in this order: seven, or eight when withPercent adds
  // PROCENTO at the end.
  void writeMap(const std::vector<std::vector<std::string>>& rows, bool withPercent = false) {
    std::vector<GisCol> cols = {kOddeleni, kDilec, kPorost, kSkupina, kCislo, kPlocha, kKodSrf};
    if (withPercent) cols.push_back(kProcento);
    writeDbf(gis() / "P0135.DBF", cols, rows);
  }

  // Runs check 103 alone over the compartment, the map found without the chooser.
  std::vector<ErrorRow> run() {
    // The engine gets a table with check 103 alone, so no other check can add rows to the result.
    CheckTable t;
    addFellingMapChecks(t);
    CheckEngine engine(t);
    engine.zrkIni = dir / "zrk.ini";
    // The flag is passed on to the lookup, which shows the chooser only while it is true; the
    // first-lookup test below covers that path.
    engine.PrvniHledaniP0135 = false;
    TMnozinaKontrol set;
    // Registering the check is not enough: it returns at once unless the set enables it too.
    set.include(kFellingMapCheck);
    engine.KontrolujOddeleni(*odd, table, set);
    firstLookupAfter = engine.PrvniHledaniP0135;
    return rows();
  }

  static ErrorRow row(std::optional<std::string> dil, std::optional<std::string> por, std::optional<std::string> skup,
                      std::string text) {
    // Etaz is always null, since check 103 reports at depth 3, the group, at the deepest.
    return ErrorRow{7, std::move(dil), std::move(por), std::move(skup), std::nullopt, kFellingMapCheck, std::move(text)};
  }

  sources::ScriptedChooser chooser;
  ScopedScriptedQuestions questions;
  bool firstLookupAfter = false;

 private:
  sources::DirectoryChooser* previousChooser_ = nullptr;
};

TEST_F(FellingMapTest, MapAreasAgainstThePlannedFinalFelling) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> rows;
    bool withPercent;
    std::vector<std::string> texts;
  };
  // Two rows of 0.30 and 0.25 share the final-felling slot and give 0.55, 10 % over the plan. In
  // the weighted case the first two rows give (0.40 * 50 + 0.30 * 100) / 0.70, about 71.4 %, and
  // 0.70 ha at that is 0.50. The 2.00 ha row belongs to another slot, so it must enter neither the
  // area nor the percentage.
  const Case cases[] = {
      {"close enough", {{"7", "A", "a", "1", "17", "0.52", "31002"}}, false, {}},
      {"too large", {{"7", "A", "a", "1", "17", "0.60", "31002"}}, false,
       {"V P0135 je těžba 0,600 ha , ale v zápisníku je 0,500 ha."}},
      {"two rows add up", {{"7", "A", "a", "1", "17", "0.30", "31002"}, {"7", "A", "a", "1", "18", "0.25", "31105"}},
       false, {}},
      {"another slot only", {{"7", "A", "a", "1", "17", "0.50", "31006"}}, false,
       {"V zápisníku je těžba 0,500, ale v P0135 chybí."}},
      {"unknown hatch code dropped", {{"7", "A", "a", "1", "17", "0.50", "99999"}}, false,
       {"V zápisníku je těžba 0,500, ale v P0135 chybí."}},
      {"partial felling at its percentage", {{"7", "A", "a", "1", "17", "1.00", "31002", "50"}}, true, {}},
      {"percentages weighted by area",
       {{"7", "A", "a", "1", "17", "0.40", "31002", "50"}, {"7", "A", "a", "1", "18", "0.30", "31003", "100"},
        {"7", "A", "a", "1", "19", "2.00", "31006", "10"}},
       true, {}},
      {"whole area when PROCENTO is blank", {{"7", "A", "a", "1", "17", "1.00", "31002", ""}}, true,
       {"V P0135 je těžba 1,000 ha , ale v zápisníku je 0,500 ha."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Findings are appended, so each case starts from an empty table.
    VytvorTabulkuChyb(table, session);
    writeMap(c.rows, c.withPercent);
    std::vector<ErrorRow> expected;
    for (const std::string& t : c.texts) expected.push_back(row("A", "a", psk->PSK(), t));
    EXPECT_EQ(lines(run()), lines(expected));
    EXPECT_TRUE(questions.script.asked.empty());
  }
}

TEST_F(FellingMapTest, RowsOfElementsNotInThePlan) {
  // The first row matches the plan and gives nothing. The others miss the group, the stand and the
  // part in turn, so each finding is written one level higher than the one before, while its text
  // repeats the labels of the map row. These rows' areas are added to no group.
  writeMap({{"7", "A", "a", "1", "17", "0.50", "31002"},
            {"7", "A", "a", "7", "88", "0.10", "31002"},
            {"7", "A", "z", "1", "89", "0.10", "31002"},
            {"7", "X", "a", "1", "90", "0.10", "31002"}});
  const std::vector<ErrorRow> expected = {
      row("A", "a", std::nullopt, "Skupina \"7Aa7\" je v P0135 ale není v zápisníku. Číslo plochy v P0110 je 88"),
      row("A", std::nullopt, std::nullopt,
          "Skupina \"7Az1\" je v P0135 ale není v zápisníku. Číslo plochy v P0110 je 89"),
      row(std::nullopt, std::nullopt, std::nullopt,
          "Skupina \"7Xa1\" je v P0135 ale není v zápisníku. Číslo plochy v P0110 je 90"),
  };
  EXPECT_EQ(lines(run()), lines(expected));
}

TEST_F(FellingMapTest, AMapThatIsNotReadGivesOneRow) {
  struct Case {
    std::string name;
    std::function<void()> make;
    int code;
  };
  const fs::path corrupt = fs::path(LHP_SOURCE_DIR) / "tests/data/dbase/corrupt";
  std::vector<Case> cases = {
      {"missing", [] {}, kGisCannotOpen},
      {"no KOD_SRF",
       [&] { writeDbf(gis() / "P0135.DBF", {kOddeleni, kDilec, kPorost, kSkupina, kCislo, kPlocha}, {{"7", "A", "a", "1", "1", "0.5"}}); },
       kGisNoHatchCode},
      {"no PLOCHA",
       [&] { writeDbf(gis() / "P0135.DBF", {kOddeleni, kDilec, kPorost, kSkupina, kCislo, kKodSrf}, {{"7", "A", "a", "1", "1", "31002"}}); },
       kGisNoArea},
  };
  // Every file in the directory becomes a case and is expected not to open, so a readable table
  // must not be put there. The path is captured by value because the lambda runs after the loop
  // has ended.
  for (const auto& e : fs::directory_iterator(corrupt))
    cases.push_back({e.path().filename().string(), [this, p = e.path()] { fs::copy_file(p, gis() / "P0135.DBF"); },
                     kGisCannotOpen});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VytvorTabulkuChyb(table, session);
    // Removes the map of the previous case; otherwise "missing" would hold only while it comes
    // first.
    fs::remove_all(gis());
    fs::create_directories(gis());
    c.make();
    questions.script.asked.clear();
    // Each run uses up one answer, after which the lookup ends without a map. Script and list of
    // asked questions are therefore reset for each case.
    questions.script.answers = {Answer{false, false}};
    // A single row for the whole compartment, and none about the planned 0.50 ha: without a map
    // the comparison is skipped.
    EXPECT_EQ(lines(run()), lines({row(std::nullopt, std::nullopt, std::nullopt, kP0135NotRead)}));
    ASSERT_EQ(questions.script.asked.size(), 1u);
    // The question names the path with a lower-case extension, although the cases write P0135.DBF.
    EXPECT_EQ(questions.script.asked[0].line1, GisQuestionLine(c.code, (gis() / "P0135.dbf").string(), 7));
  }
}

TEST_F(FellingMapTest, AMapWithoutTheCompartmentIsAnEmptyMap) {
  // The map is readable but holds only compartment 8. The group's slots are cleared and the
  // comparison still runs, with 0 against 0.50, unlike a map that could not be read.
  writeMap({{"8", "A", "a", "1", "17", "0.50", "31002"}});
  EXPECT_EQ(lines(run()), lines({row("A", "a", psk->PSK(), "V zápisníku je těžba 0,500, ale v P0135 chybí.")}));
  // No hatch in the compartment means no mapped felling there: nothing is asked.
  EXPECT_TRUE(questions.script.asked.empty());
}

TEST_F(FellingMapTest, TheFirstLookupShowsTheChooserAndIsThenCleared) {
  writeMap({{"7", "A", "a", "1", "17", "0.50", "31002"}});
  {
    // HARVO names no table, so the first lookup cannot take one without asking.
    IniFile zrk(dir / "zrk.ini");
    zrk.WriteString("DATABASE", "HARVO", "");
    zrk.Save();
  }
  // There is one answer for two runs, so the second run has to manage without the chooser.
  chooser.answers = {gis().string()};
  CheckTable t;
  addFellingMapChecks(t);
  CheckEngine engine(t);
  engine.zrkIni = dir / "zrk.ini";
  TMnozinaKontrol set;
  set.include(kFellingMapCheck);
  engine.KontrolujOddeleni(*odd, table, set);
  // The check clears the flag only after a lookup that found the compartment; after a failed one
  // the next compartment would show the chooser again.
  EXPECT_FALSE(engine.PrvniHledaniP0135);
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].caption, "Vyhledej P0135.DBF ve které je oddělení 7 .");
  EXPECT_TRUE(rows().empty());
  // The same engine is used again on purpose, as it holds both the flag and the reader.
  engine.KontrolujOddeleni(*odd, table, set);
  EXPECT_EQ(chooser.asked.size(), 1u) << "later compartments open the map silently";
}

TEST_F(FellingMapTest, OffWhenItsBoxIsNot) {
  CheckTable t;
  addFellingMapChecks(t);
  CheckEngine engine(t);
  engine.zrkIni = dir / "zrk.ini";
  // No map was written and the first-lookup flag is untouched, so a check that ran in spite of the
  // empty set would leave a trace in the rows, the chooser or the questions.
  engine.KontrolujOddeleni(*odd, table, TMnozinaKontrol::None());
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(chooser.asked.empty());
  EXPECT_TRUE(questions.script.asked.empty());
}

}  // namespace
}  // namespace lhp::checker
