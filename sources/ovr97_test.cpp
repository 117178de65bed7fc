// The 1997 data form on copies of the generated 1997 sample: the directory
// question, the upgrade of older land tables, the organisation-unit tables,
// and the rules the form adds to the shared data-entry rules, posted through
// its components with another program reading the files.
#include "sources/ovr97.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/string_helpers.h"
#include "framework/core/ui_services.h"
#include "framework/data/dataset_events.h"
#include "sources/chooser.h"
#include "sources/ovr97_test_support.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

namespace fs = std::filesystem;
using engine::FieldDef;
using engine::FieldType;
using engine::Table;
using engine::Value;
using testing::Reader97;
using testing::Sample97Copy;

// Every test runs with messages recorded instead of shown and with directory answers taken from a
// script, so a form can be created without a user. Each test makes its own copy of a sample, which
// keeps changes to its files from reaching the next test.
struct Ovr97Test : ::testing::Test {
  ScopedRecordingUi ui;
  ScriptedChooser chooser;
  DirectoryChooser* previous = nullptr;
  // SetChooser hands back the chooser it replaces. TearDown must reinstall that one, or later code
  // would be left with a pointer into a destroyed fixture.
  void SetUp() override { previous = SetChooser(&chooser); }
  void TearDown() override { SetChooser(previous); }
  // Both paths point into the copy. Left empty, they would make the form fall back on the running
  // program's directory and the settings file in force there.
  static OvrOptions options(const Sample97Copy& s) {
    OvrOptions o;
    o.zrkIni = s.zrkIni();
    o.programDirectory = s.root() / "program";
    return o;
  }
};

TEST_F(Ovr97Test, TheSampleOpensWithEveryTableItsLinksAndViews) {
  Sample97Copy s;
  TOvr form(options(s));
  ASSERT_EQ(form.Status(), OvrStatus::Open) << form.CreationError();
  EXPECT_TRUE(form.NotOpenTables().empty());
  EXPECT_TRUE(chooser.asked.empty());
  EXPECT_EQ(form.PlanDirectory(), s.data());
  EXPECT_EQ(form.ManagementSetDirectory(), s.rsl());
  EXPECT_EQ(form.CodeListDirectory(), s.codeLists());
  // Closed although the status is Open and nothing is reported missing: this component is not
  // among those creation opens, so a caller cannot take Open to mean every member is active.
  EXPECT_FALSE(form.TB_porKTG.active());
  // Compartment 1, sub-compartment A, stand a, group 10, layer 1: its two
  // species with their two regeneration fellings and one afforestation row.
  EXPECT_EQ(form.TB_DR.recordCount(), 2);
  // These three components show the same NAVRH.DB, each limited to its own kinds in the current
  // layer: 10 gives two rows, 0 to 7 give one, and 11 gives none.
  EXPECT_EQ(form.TB_TEZOB.recordCount(), 2);
  EXPECT_EQ(form.TB_ZAL.recordCount(), 1);
  EXPECT_EQ(form.TB_NAVRH.recordCount(), 0);
  // Other land and other areas of the compartment, whatever stand is current.
  EXPECT_EQ(form.Tb_jine.recordCount(), 1);
  EXPECT_EQ(form.Tb_ost.recordCount(), 1);
  // A finder works on the view itself, so a successful search leaves the view on the row found.
  // Only the two felling and tending views have one; asking for another data source yields
  // nullptr.
  ASSERT_NE(form.Finder("DTZ_TEZOB"), nullptr);
  EXPECT_TRUE(form.Finder("DTZ_TEZOB")->FindValue("BK", true));
  EXPECT_EQ(TrimBlanks(form.TB_TEZOB.asString("N_Zkratka_Dreviny")), "BK");
  EXPECT_EQ(form.Finder("DTZ_DR"), nullptr);
}

TEST_F(Ovr97Test, OnlySorvelNeExactlySuppressesTheQuestion) {
  const struct {
    const char* sorvel;
    // The comparison is case-sensitive: "NE" alone skips the question, while "ne" and "Ne" ask
    // just as "ANO" does.
    bool asks;
  } cases[] = {{"NE", false}, {"ne", true}, {"Ne", true}, {"ANO", true}};
  for (const auto& c : cases) {
    Sample97Copy s;
    {
      IniFile zrk(s.zrkIni());
      zrk.WriteString("DATABASE", "SORVEL", c.sorvel);
      // The stored path as an older installation wrote it.
      zrk.WriteString("DATABASE", "DATA", "path=" + s.data().string());
      // The settings must be on disk before the form is constructed, because its constructor reads
      // them.
      zrk.Save();
    }
    // The chooser outlives the loop's rounds. Without clearing, the "Ne" round would count two
    // questions, its own and the one from "ne".
    chooser.asked.clear();
    chooser.answers = {s.data().string()};
    TOvr form(options(s));
    EXPECT_EQ(form.Status(), OvrStatus::Open) << c.sorvel;
    ASSERT_EQ(chooser.asked.size(), c.asks ? 1u : 0u) << c.sorvel;
    if (c.asks) {
      EXPECT_EQ(chooser.asked[0].caption, "Vyhledej adresář dat morviku97.");
      // The dialog starts in the stored directory with the "path=" prefix already removed.
      EXPECT_EQ(chooser.asked[0].startDirectory, s.data().string());
    }
    EXPECT_EQ(form.PlanDirectory(), s.data()) << c.sorvel;
  }
}

TEST_F(Ovr97Test, TheManagementSetsAreBesideThePlanDirectoryHoweverItIsWritten) {
  // A trailing separator changes what a path library sees as the parent: the parent of "x/data/"
  // is "x/data", not "x". The sets would then be sought inside the plan directory instead of
  // beside it.
  for (const char* tail : {"", "/", "//"}) {
    Sample97Copy s;
    {
      IniFile zrk(s.zrkIni());
      zrk.WriteString("DATABASE", "DATA", "PATH=" + s.data().string() + tail);
      zrk.Save();
    }
    TOvr form(options(s));
    EXPECT_EQ(form.Status(), OvrStatus::Open) << tail;
    EXPECT_EQ(form.ManagementSetDirectory(), s.rsl()) << tail;
  }
}

TEST_F(Ovr97Test, LeavingTheQuestionBindsNothingAndLeavesTheSettingsAsTheyWere) {
  Sample97Copy s;
  {
    IniFile zrk(s.zrkIni());
    zrk.WriteString("DATABASE", "SORVEL", "ANO");
    zrk.Save();
  }
  // Taken after the switch to "ANO" is saved, so the comparison at the end covers only what the
  // form itself writes. No answer is scripted, which is how the question comes to be left.
  const std::string before = testing::fileBytes(s.zrkIni());
  TOvr form(options(s));
  EXPECT_EQ(form.Status(), OvrStatus::Cancelled);
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Neuspěšné otevření souboru s údaji."});
  EXPECT_EQ(form.DB_QK, nullptr);
  EXPECT_FALSE(form.TB_ODD.active());
  EXPECT_EQ(testing::fileBytes(s.zrkIni()), before);
}

TEST_F(Ovr97Test, OlderLandTablesGetTheirColumnsOnceWithTheirMessages) {
  Sample97Copy s("sample97-pre-upgrade");
  {
    // The inner scope closes the first form before a second one opens the same upgraded files.
    TOvr form(options(s));
    ASSERT_EQ(form.Status(), OvrStatus::Open) << form.CreationError();
    // The whole list is compared, so the order counts as well: bezlesí first, then the two columns
    // of jiné, then ostatní.
    EXPECT_EQ(ui.ui.messages, (std::vector<std::string>{
                                  "V tabulce bezlesí vyplňte kolonku Vyuziti. Použijte program Holmet.",
                                  "V tabulce jiné vyplňte kolonku Vyuziti.Použijte program Holmet.",
                                  "V tabulce jiné vyplňte kolonku Katgorie. Použijte program Holmet.",
                                  "V tabulce ostatní vyplňte kolonku Vyuziti. Použijte program Holmet.",
                              }));
    EXPECT_EQ(form.Tb_jine.fieldDef("Kategorie").size, 14);
    EXPECT_EQ(form.Tb_BZL.fieldDef("Vyuziti").size, 2);
    // The rows are kept.
    EXPECT_EQ(TrimBlanks(form.Tb_jine.asString("JP_VYUZ")), "Políčko pro zvěř u Křížku");
  }
  // With the earlier messages gone, an empty list afterwards proves that the second opening found
  // the columns present and added none.
  ui.ui.messages.clear();
  TOvr again(options(s));
  EXPECT_EQ(again.Status(), OvrStatus::Open);
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(Ovr97Test, ALandTableThatCannotBeReadIsReportedNeverAltered) {
  Sample97Copy s("sample97-pre-upgrade");
  const fs::path file = s.data() / "JINE_POZ.DB";
  {
    // Truncating leaves a file that exists but cannot be read as a table, which is a different
    // case from a table that merely lacks a column.
    std::ofstream damage(file, std::ios::binary | std::ios::trunc);
    damage << "not a table";
  }
  const std::string bytes = testing::fileBytes(file);
  TOvr form(options(s));
  EXPECT_EQ(form.Status(), OvrStatus::Failed);
  EXPECT_EQ(testing::fileBytes(file), bytes);
  EXPECT_EQ(form.NotOpenTables().count("Tb_jine"), 1u);
  // This word occurs in the message for an added category column. Meeting it here would mean the
  // unreadable table had been taken for an older one.
  for (const std::string& m : ui.ui.messages) EXPECT_EQ(m.find("Katgorie"), std::string::npos) << m;
}

TEST_F(Ovr97Test, APlanTableLackingADeclaredFieldDoesNotOpen) {
  Sample97Copy s;
  Reader97(s.data()).dropColumn("DREVINA.DB", "ZPZADZAS");
  TOvr form(options(s));
  EXPECT_EQ(form.Status(), OvrStatus::Failed);
  ASSERT_EQ(form.NotOpenTables().count("TB_DR"), 1u);
  // The recorded reason names the absent field, so the user can tell which column the table lacks.
  EXPECT_NE(form.NotOpenTables().at("TB_DR").find("ZPZADZAS"), std::string::npos);
  EXPECT_THROW(form.Require({"TB_DR"}), ETableNotOpen);
}

TEST_F(Ovr97Test, AMissingPlanTableIsNamedAndNoFileIsChanged) {
  Sample97Copy s;
  fs::remove(s.data() / "PS_POZN.DB");
  // The snapshot follows the removal and is compared after the form's scope ends, so writes made
  // while closing would be noticed too.
  const auto before = testing::treeBytes(s.data());
  {
    TOvr form(options(s));
    EXPECT_EQ(form.Status(), OvrStatus::Failed);
    EXPECT_EQ(form.NotOpenTables().count("TB_PS_POZN"), 1u);
    ASSERT_FALSE(ui.ui.messages.empty());
    EXPECT_NE(ui.ui.messages.back().find("PS_POZN"), std::string::npos) << ui.ui.messages.back();
  }
  EXPECT_EQ(testing::treeBytes(s.data()), before);
}

TEST_F(Ovr97Test, AMissingOrganisationUnitTableIsCreatedAndOfferedForFilling) {
  Sample97Copy s;
  for (const char* f : {"ORGUR1.DB", "ORGUR1.PX"}) fs::remove(s.rsl() / f);
  OvrOptions o = options(s);
  std::vector<std::string> labels;
  // The callback receives the new table ready for editing and posts its own row. The form is then
  // closed before the file is read back, and exactly that one row is expected.
  o.fillOrgUnits = [&](const std::string& label, Table& t) {
    labels.push_back(label);
    t.append();
    t.setInteger("KOD", 7);
    t.setString("POPIS", "LZ Telč");
    t.post();
  };
  {
    TOvr form(o);
    EXPECT_EQ(form.Status(), OvrStatus::Open);
  }
  EXPECT_EQ(labels, std::vector<std::string>{"Zapiš čiselník správ( lesních závodů )."});
  EXPECT_EQ(Reader97(s.rsl()).rows("ORGUR1.DB", {"KOD", "POPIS"}), (std::vector<std::vector<std::string>>{{"7", "LZ Telč"}}));
}

TEST_F(Ovr97Test, AnOrganisationUnitTableThatCannotBeOpenedIsReportedNeverReplaced) {
  Sample97Copy s;
  const fs::path file = s.rsl() / "ORGUR1.DB";
  {
    std::ofstream damage(file, std::ios::binary | std::ios::trunc);
    damage << "not a table";
  }
  const std::string bytes = testing::fileBytes(file);
  // Stays false only if the form does not treat a damaged table as a missing one; creating a
  // replacement would overwrite the user's file.
  bool offered = false;
  OvrOptions o = options(s);
  o.fillOrgUnits = [&](const std::string&, Table&) { offered = true; };
  TOvr form(o);
  EXPECT_EQ(form.Status(), OvrStatus::Failed);
  EXPECT_FALSE(offered);
  EXPECT_EQ(testing::fileBytes(file), bytes);
  EXPECT_EQ(form.NotOpenTables().count("TB_OrgUr1"), 1u);
}

// ---- the rules the 1997 form adds ----

struct Rules97Test : Ovr97Test {
  // Members are destroyed in reverse order, so the sample, declared first, outlasts the form and
  // the reader that work on its files.
  std::unique_ptr<Sample97Copy> sample;
  std::unique_ptr<TOvr> form;
  std::unique_ptr<Reader97> reader;
  void SetUp() override {
    Ovr97Test::SetUp();
    sample = std::make_unique<Sample97Copy>();
    // The management sets with the admixture share they bring.
    Reader97 rsl(sample->rsl());
    // The column is added before the form exists, while no component holds the table open. Set 43
    // gets the share 35 that the layer tests expect to find in MZD.
    rsl.addColumn("TAB_HS.DB", FieldDef{"POD_MEL_DR", FieldType::Number, 0});
    rsl.update("TAB_HS.DB", "CISLO_HS", Value{std::int64_t{43}}, {{"POD_MEL_DR", Value{35.0}}});
    form = std::make_unique<TOvr>(options(*sample));
    ASSERT_EQ(form->Status(), OvrStatus::Open) << form->CreationError();
    reader = std::make_unique<Reader97>(sample->data());
    ui.ui.messages.clear();
  }
  void TearDown() override {
    // The form closes before the base class puts the previous chooser back, undoing the setup in
    // reverse.
    form.reset();
    Ovr97Test::TearDown();
  }
};

TEST_F(Rules97Test, APostWrittenThroughKeepsTheRowsAnotherProgramAddedMeanwhile) {
  // The row is appended while the form already has the table open. It would be lost if the form's
  // post rewrote the file from what it had read earlier.
  reader->append("PS.DB", {{"ID", Value{50.0}}, {"VAZBA", Value{1.0}}, {"PSK", Value{std::string("12")}}});
  form->TB_SK.edit();
  form->TB_SK.setFloat("PSK_P", 4.567);
  form->TB_SK.post();
  const auto rows = reader->rows("PS.DB", {"ID", "PSK", "PSK_P"});
  bool theirs = false, ours = false;
  for (const auto& r : rows) {
    theirs = theirs || (r[0] == "50" && r[1] == "12");
    // The posted 4.567 is stored rounded to two decimals and reads back with a decimal comma as
    // "4,57".
    ours = ours || (r[0] == "1" && r[2] == "4,57");
  }
  EXPECT_TRUE(theirs);
  EXPECT_TRUE(ours);
}

TEST_F(Rules97Test, NoMoreFellingRowsThanTheLayerHasSpecies) {
  // Layer 1 has two species and a regeneration felling for each.
  ASSERT_EQ(form->TB_TEZOB.recordCount(), 2);
  // Two species allow two felling rows, and both exist, so the insert is aborted before the table
  // enters its insert state. The six rows of the file, counted across all its views, stay six.
  EXPECT_THROW(form->TB_TEZOB.insert(), EAbort);
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Nelze přidávat, chybí další dřevina."});
  EXPECT_NE(form->TB_TEZOB.state(), engine::TableState::Insert);
  form->TB_TEZOB.cancel();
  EXPECT_EQ(form->TB_TEZOB.recordCount(), 2);
  EXPECT_EQ(reader->rows("NAVRH.DB", {"ID"}).size(), 6u);
}

TEST_F(Rules97Test, ATendingRowIsStillAddedWhileASpeciesHasNone) {
  ASSERT_EQ(form->TB_NAVRH.recordCount(), 0);
  form->TB_NAVRH.insert();
  // The view fills in its own kind, so the new row belongs to the rows it shows. With no tending
  // rows for two species, the limit is not reached.
  EXPECT_EQ(TrimBlanks(form->TB_NAVRH.asString("N_Druh_vykonu")), "11");
  form->TB_NAVRH.post();
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(reader->rows("NAVRH.DB", {"ID"}).size(), 7u);
}

TEST_F(Rules97Test, ALayerTakesTheValuesOfItsNewManagementSetWhenTheTableHasIt) {
  const struct {
    std::int64_t hs;
    std::vector<std::string> stored;  // HS, OBMYTI, OBN_DOBA, POC_OBNOVY, MZD of layer 1
  } cases[] = {
      {43, {"43", "100", "30", "81", "35"}},
      {99, {"99", "100", "30", "81", "35"}},  // unknown: the values stay
  };
  // The rounds share one form, so set 99 starts from the values that 43 brought in. Only the set
  // number changes, as there is no row to copy from.
  for (const auto& c : cases) {
    form->TB_ETAZ.edit();
    form->TB_ETAZ.setInteger("HS", c.hs);
    form->TB_ETAZ.post();
    auto rows = reader->rows("ETAZ.DB", {"ID", "HS", "OBMYTI", "OBN_DOBA", "POC_OBNOVY", "MZD"});
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> layer1(rows[0].begin() + 1, rows[0].end());
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(layer1, c.stored) << c.hs;
  }
}

TEST_F(Rules97Test, AValueEnteredWithTheNewManagementSetStays) {
  form->TB_ETAZ.edit();
  form->TB_ETAZ.setInteger("HS", 43);
  // A value set in the same edit wins over the one from the set: the 120 is kept, while the
  // untouched OBN_DOBA still receives 30.
  form->TB_ETAZ.setInteger("OBMYTI", 120);
  form->TB_ETAZ.post();
  auto rows = reader->rows("ETAZ.DB", {"OBMYTI", "OBN_DOBA"});
  EXPECT_EQ(rows[0], (std::vector<std::string>{"120", "30"}));
}

TEST_F(Rules97Test, AnAfforestationRowRecordsWhetherItsPercentageOrItsAreaWasEntered) {
  const struct {
    const char* field;
    Value value;
    std::vector<std::string> stored;  // N_Procento, N_Plocha, ZpZadTV
  } cases[] = {
      {"N_Procento", Value{80.0}, {"80", "0,5", "1"}},
      {"N_Plocha", Value{0.304}, {"80", "0,3", "2"}},
  };
  // The second round builds on the first: the 80 it expects was entered there, while the area
  // 0.304 is stored as 0,3 and the marker turns from 1 to 2.
  for (const auto& c : cases) {
    ASSERT_EQ(form->TB_ZAL.recordCount(), 1);
    form->TB_ZAL.edit();
    form->TB_ZAL.setValue(c.field, c.value);
    form->TB_ZAL.post();
    // Without this flag the test would pass unnoticed if no row with ID 6 were read back.
    bool found = false;
    for (const auto& r : reader->rows("NAVRH.DB", {"ID", "N_Procento", "N_Plocha", "ZpZadTV"})) {
      if (r[0] != "6") continue;
      found = true;
      EXPECT_EQ(std::vector<std::string>(r.begin() + 1, r.end()), c.stored) << c.field;
    }
    EXPECT_TRUE(found);
  }
  // A post that changes neither keeps what was recorded.
  form->TB_ZAL.edit();
  // Only the species changes here, so the marker must still be the 2 left by the area entered
  // last.
  form->TB_ZAL.setString("N_Zkratka_dreviny", "BK");
  form->TB_ZAL.post();
  for (const auto& r : reader->rows("NAVRH.DB", {"ID", "ZpZadTV"})) {
    if (r[0] == "6") {
      EXPECT_EQ(r[1], "2");
    }
  }
}

}  // namespace
}  // namespace lhp::sources
