// Tests of the 1998 data form on copies of the generated sample data sets.
#include "sources/ovr98.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "engine/session.h"
#include "framework/core/ui_services.h"
#include "sources/chooser.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using engine::Table;
using engine::Value;
using testing::SampleCopy;
namespace fs = std::filesystem;

// Keeps the unit-level switches and the chooser as a test found them.
struct FormTest : ::testing::Test {
  // Messages shown by a form end up in `ui.ui.messages`. They pile up for the whole test, so a
  // test that opens several forms clears the list in between.
  ScopedRecordingUi ui;
  // Plays back `answers` and logs every question in `asked`. A test that sets no answers leaves
  // the question, which the form reports as `Cancelled`.
  ScriptedChooser chooser;
  DirectoryChooser* previous = nullptr;
  void SetUp() override {
    // Both switches are globals that outlive a test. With `CtiZdrojovaData` off a form opens the
    // target plan, so tests of the source plan turn it on before they build the form.
    CtiZdrojovaData = false;
    NeptatSeNaAdresar = false;
    previous = SetChooser(&chooser);
  }
  void TearDown() override {
    // The global chooser points into this fixture, so the former one must be back before the
    // fixture is destroyed, or the next question would go through a dangling pointer.
    SetChooser(previous);
    CtiZdrojovaData = false;
    NeptatSeNaAdresar = false;
  }
  // All paths lie inside the test's own copy, so a form may upgrade or create tables without
  // touching the shared sample. The default is the editor; tests of widened columns and unchanged
  // trees pass `CheckerOrTransfer`.
  Ovr98Options options(const SampleCopy& s, Ovr98Program program = Ovr98Program::Editor) {
    Ovr98Options o;
    o.zrkIni = s.zrkIni();
    o.programDirectory = s.root() / "program";
    o.program = program;
    return o;
  }
};

TEST_F(FormTest, TheSampleOpensWithoutAQuestionWithEveryTableAndLink) {
  SampleCopy s;
  TOvr98 form(options(s));
  EXPECT_EQ(form.Status(), Ovr98Status::Open);
  EXPECT_TRUE(form.NotOpenTables().empty());
  EXPECT_TRUE(chooser.asked.empty());
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
  EXPECT_EQ(form.PlanDirectory(), s.targetData());
  EXPECT_EQ(form.ManagementSetDirectory(), s.targetRsl());
  EXPECT_EQ(form.CodeListDirectory(), s.codeLists());
  // `Tb_OrgUr3` is not in this list, because the form counts as `Open` without it.
  for (const char* c : {"TB_LHC", "TB_ODD", "TB_DL", "TB_Porost", "TB_SK", "TB_ETAZ", "TB_DR", "Tb_Poskoz", "TB_TEZOB",
                        "TB_NAVRH", "TB_Pror", "TB_ZAL", "Tb_navrh1", "Tb_BZL", "Tb_jine", "Tb_OST", "TB_PREKRYV1",
                        "Tb_ZvlSt", "TB_POR_POZN", "TB_PS_POZN", "TB_ID", "Tb_Nal", "Tb_tety1", "Tb_SLT", "TbObce6",
                        "TB_Majetky", "TB_KATAStry", "TB_OLH", "TB_OrgUr1", "TB_OrgUr2", "TB_HS", "TB_MEL_DREV",
                        "tb_DrevCis", "Tb_RustTab"})
    EXPECT_TRUE(form.Component(c)->active()) << c;
  // The ordinary edition reads this file; the Malvin edition puts `TechnTyp.db` behind the same
  // component.
  EXPECT_EQ(form.Component("Tb_tety1")->tableName(), "CIS_TETY.DB");
  // Links: the target plan holds compartment 2 down to its species.
  EXPECT_EQ(form.TB_ODD.asInteger("ODD"), 2);
  // No cursor has been moved since opening. Each value therefore shows which row a linked table
  // settles on by following its master.
  EXPECT_EQ(form.TB_DL.asString("DIL"), "A");
  EXPECT_EQ(form.TB_SK.asInteger("Id"), 40);
  EXPECT_EQ(form.TB_DR.recordCount(), 2);
  // Compares addresses: the data source must lead to the form's own table object, not to a second
  // one opened on the same file.
  EXPECT_EQ(form.DataSource("DTZ_DR"), &form.TB_DR);
}

TEST_F(FormTest, TheSourceFormLinksTheTreeAndItsViewsShowTheirKindsOfTheLayer) {
  SampleCopy s;
  CtiZdrojovaData = true;
  TOvr98 form(options(s));
  ASSERT_EQ(form.Status(), Ovr98Status::Open);
  EXPECT_EQ(form.PlanDirectory(), s.sourceData());
  // The plan has three compartments, while the counts below cover only the rows linked to the
  // current master row. Moving a master cursor before these checks would change them.
  EXPECT_EQ(form.TB_ODD.recordCount(), 3);
  EXPECT_EQ(form.TB_DL.recordCount(), 2);       // 1a, 1b
  EXPECT_EQ(form.TB_SK.recordCount(), 2);       // groups 1 and 2 of 1a1
  EXPECT_EQ(form.TB_POR_POZN.recordCount(), 2);
  EXPECT_EQ(form.TB_ETAZ.asInteger("Id"), 1);
  EXPECT_EQ(form.TB_DR.recordCount(), 2);
  EXPECT_EQ(form.Tb_Poskoz.recordCount(), 2);
  EXPECT_EQ(form.Tb_OST.recordCount(), 1);

  // Each view holds the kinds of intervention of the current layer only:
  // layer 1 is felled and afforested, layer 2 cleaned and replenished,
  // layer 3 (stand 1Bb) thinned.
  struct View {
    // Points at a table of the form, so walking a view moves the form's own cursor.
    Table* table;
    std::set<std::int64_t> kinds[3];  // of layers 1, 2 and 3
  };
  // The steps build on each other, since each moves on from where the last one left the cursors.
  // Layer 1 is current after opening, `TB_SK.next()` leads to layer 2, and `TB_DL.next()` makes
  // the linked tables below it settle on layer 3.
  for (int layer = 1; layer <= 3; ++layer) {
    if (layer == 2) form.TB_SK.next();  // group 2, the young layer
    if (layer == 3) form.TB_DL.next();  // sub-compartment B, its group 7
    // Stops the test if the cursors have missed the layer, because `kinds[layer - 1]` and the
    // expected `Vazba` below would then belong to another one.
    ASSERT_EQ(form.TB_ETAZ.asInteger("Id"), layer);
    // Called after the cursors have moved and before any view is read, so that the four views are
    // checked against the layer that is current now.
    form.NastavRozsahyNavrhu();
    for (const View& v : {View{&form.TB_TEZOB, {{10}, {}, {}}}, View{&form.TB_NAVRH, {{}, {}, {11}}},
                          View{&form.TB_Pror, {{}, {12}, {}}}, View{&form.TB_ZAL, {{3}, {2}, {}}}}) {
      // A set drops repeated kinds, so this checks which kinds a view shows and not how many rows.
      // A view with no rows leaves the set empty, which is what `{}` expects.
      std::set<std::int64_t> seen;
      for (v.table->first(); !v.table->eof(); v.table->next()) {
        EXPECT_EQ(v.table->asInteger("Vazba"), layer);
        seen.insert(v.table->asInteger("N_Druh_vykonu"));
      }
      EXPECT_EQ(seen, v.kinds[layer - 1]) << layer;
    }
    // Counts rows over all kinds. Layer 1 has three rows although its views show just two kinds,
    // 10 and 3; layer 2 has one row each of 12 and 2; layer 3 has the single row of 11.
    const std::int64_t rows[] = {3, 2, 1};
    EXPECT_EQ(form.Tb_navrh1.recordCount(), rows[layer - 1]) << layer;
    if (layer == 1) {
      EXPECT_TRUE(form.ExistujeNavrhTO("SM"));
      EXPECT_FALSE(form.ExistujeNavrhTV("BK"));
    }
  }
  // The loop has left the form on layer 3, so the answer for BK is now yes where layer 1 gave no.
  // The trailing blank in the argument must not spoil the match.
  EXPECT_TRUE(form.ExistujeNavrhTV("BK "));
  EXPECT_EQ(form.TB_NAVRH.asInteger("ID"), 2);
  EXPECT_FALSE(form.ExistujeNavrhTV("SM"));
  EXPECT_FALSE(form.ExistujeNavrhTO("BK"));

  TKSekvenFind* odd = form.Finder("DTZ_ODD");
  ASSERT_NE(odd, nullptr);
  // Finding the value moves the cursor of `TB_ODD` itself. Compartment 3 has no sub-compartments,
  // so the linked `TB_DL` must run empty at once.
  EXPECT_TRUE(odd->FindValue("3", true));
  EXPECT_EQ(form.TB_ODD.asInteger("ID"), 3);
  EXPECT_EQ(form.TB_DL.recordCount(), 0);
}

TEST_F(FormTest, ALeftQuestionBindsNothingAndWritesNothing) {
  SampleCopy s;
  IniFile zrk(s.zrkIni());
  // With this value the form asks for the data directory, which it does not do on the untouched
  // sample.
  zrk.WriteString("DATABASE", "SORVEL", "ne");
  zrk.Save();
  // Taken after the test's own `Save`, so a difference at the end can only come from the form.
  std::string before = testing::fileBytes(s.zrkIni());
  TOvr98 form(options(s));
  EXPECT_EQ(form.Status(), Ovr98Status::Cancelled);
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].caption, "Vyhledej adresář dat morviku98.");
  // The source switch is off, so the question starts from the target plan's directory.
  EXPECT_EQ(chooser.asked[0].startDirectory, s.targetData().string());
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Neúspěšné otevření souboru s údaji."});
  // Leaving the question must stop the form before it binds a database, not merely before it opens
  // the tables.
  EXPECT_EQ(form.DB_QK98, nullptr);
  EXPECT_EQ(testing::fileBytes(s.zrkIni()), before);
}

TEST_F(FormTest, TheChosenSourceDirectoryIsWrittenToDataNacistOnly) {
  SampleCopy s;
  IniFile zrk(s.zrkIni());
  zrk.WriteString("DATABASE", "SORVEL", "ANO");
  zrk.Save();
  CtiZdrojovaData = true;
  // The single answer is used up by the one question the form asks. It names the source directory
  // because the switch above selects the source plan.
  chooser.answers = {s.sourceData().string()};
  {
    TOvr98 form(options(s));
    EXPECT_EQ(form.Status(), Ovr98Status::Open);
    EXPECT_EQ(chooser.asked.at(0).caption, "Vyhledej adresář dat morviku98 ze kterého budeš načítat.");
  }
  // Reads the file afresh once the form is gone, so the check sees what was really saved and not
  // what the form held in memory.
  ZrkSettings after(s.zrkIni());
  // The two settings are told apart by the flag: `true` reads the source path, `false` the target
  // path. The stored text carries the prefix `PATH=`, which the chooser's answer did not have.
  EXPECT_EQ(after.PlanPathValue(true), "PATH=" + s.sourceData().string());
  EXPECT_EQ(after.PlanPathValue(false), "PATH=" + s.targetData().string());
}

TEST_F(FormTest, WithoutAKeyTheCodeListsAreBesideTheProgram) {
  SampleCopy s;
  fs::create_directories(s.root() / "program");
  // The lists are moved, not copied. A form that still looked in the old place would find nothing
  // there and could not reach `Open`.
  fs::rename(s.codeLists(), s.root() / "program" / "CISELNIK");
  IniFile zrk(s.zrkIni());
  zrk.WriteString("DATABASE", "CISELNIK", "");
  zrk.Save();
  TOvr98 form(options(s));
  EXPECT_EQ(form.Status(), Ovr98Status::Open);
  EXPECT_EQ(form.CodeListDirectory(), s.root() / "program" / "CISELNIK");
}

TEST_F(FormTest, TheMalvinEditionReadsTheForestTypesFromTechnTyp) {
  SampleCopy s;
  IniFile rsl(s.targetRsl() / "rsl.ini");
  // The blanks inside the value are deliberate input: the switch must still be read as on.
  rsl.WriteString("ObecneParametry", "VerzeProSLPMalvin", "a n o");
  rsl.Save();
  TOvr98 form(options(s));
  EXPECT_TRUE(form.VerzeProSLPMalvin);
  // The two edition switches are separate, and setting one must not turn on the other.
  EXPECT_FALSE(form.VerzeProNarodniPark);
  EXPECT_EQ(form.Tb_tety1.tableName(), "TechnTyp.db");
  EXPECT_EQ(form.Tb_tety1.asString("POPIS"), "Svahy mírné (SLP)");
}

// Values of every row of a table, by column name.
std::vector<std::map<std::string, Value>> rowsOf(const fs::path& dir, const std::string& table) {
  // A session of its own, ended on return, so the rows are read from the files independently of
  // any form's tables.
  engine::Session session;
  Table t(&session);
  t.setDatabaseName(dir.string());
  t.setTableName(table);
  t.open();
  std::vector<std::map<std::string, Value>> out;
  for (t.first(); !t.eof(); t.next()) {
    std::map<std::string, Value> row;
    // Keyed by name and not by position, so rows read before and after an upgrade stay comparable
    // when columns have been added.
    for (int i = 0; i < t.fieldCount(); ++i) row[t.fieldDef(i).name] = t.value(i);
    out.push_back(row);
  }
  return out;
}

TEST_F(FormTest, ThePreUpgradeSetIsUpgradedKeepingEveryValueAndASecondRunChangesNothing) {
  SampleCopy s("sample98-pre-upgrade");
  CtiZdrojovaData = true;
  const char* tables[] = {"LHC.DB", "ETAZ.DB", "BEZLESI.DB", "JINE_POZ.DB", "OST_POZ.DB"};
  // Filled before the form exists, because building the form already upgrades the files.
  std::map<std::string, std::vector<std::map<std::string, Value>>> before;
  for (const char* t : tables) before[t] = rowsOf(s.sourceData(), t);
  auto olhBefore = rowsOf(s.root() / "source" / "RSL", "OLH.DB");
  {
    // The inner block closes the form before its files are read again through other sessions.
    TOvr98 form(options(s, Ovr98Program::CheckerOrTransfer));
    EXPECT_EQ(form.Status(), Ovr98Status::Open);
    EXPECT_TRUE(form.NotOpenTables().empty());
  }
  // The whole list is compared, so the order of the messages and their exact wording both count.
  EXPECT_EQ(ui.ui.messages,
            (std::vector<std::string>{
                "V tabulce bezlesí vyplňte kolonku Vyuziti. Použijte program Holmet.",
                "V tabulce jiné vyplňte kolonku Vyuziti.Použijte program Holmet.",
                "V tabulce jiné vyplňte kolonku Katgorie. Použijte program Holmet.",
                "V tabulce ostatní vyplňte kolonku Vyuziti. Použijte program Holmet.",
                "V tabulce OLH vyplňte kolonky ICO_RC,OKR_URAD,CIS_LIC(číslo licence).Použijte program Morvik98."}));
  engine::Session session;
  auto& db = session.database(s.sourceData().string());
  struct Added {
    const char* table;
    std::vector<const char*> columns;
  };
  for (const Added& a : {Added{"LHC.DB", {"LHC_KOD_ID", "KU_DATUM", "LHC_IND_TV", "LHC_IND_TO"}},
                         Added{"ETAZ.DB", {"PROC_HS"}}, Added{"BEZLESI.DB", {"Vyuziti", "INV_CIS", "INV_CIS_br"}},
                         Added{"JINE_POZ.DB", {"Vyuziti", "Kategorie", "INV_CIS", "INV_CIS_br"}},
                         Added{"OST_POZ.DB", {"Vyuziti", "INV_CIS", "INV_CIS_br"}}}) {
    auto fields = db.tableFields(a.table);
    // Looks for the column anywhere in the table, since its position does not matter here.
    for (const char* c : a.columns) {
      EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [&](const engine::FieldDef& f) { return f.name == c; }))
          << a.table << " " << c;
    }
  }
  for (const char* t : tables) {
    auto after = rowsOf(s.sourceData(), t);
    // The row count must agree before the rows are paired by index; with fewer rows the loop would
    // pass without having compared the lost ones.
    ASSERT_EQ(after.size(), before[t].size()) << t;
    // Walks the old columns only, so added ones do not disturb it. A dropped column makes `at`
    // throw, which fails the test as well.
    for (std::size_t r = 0; r < after.size(); ++r)
      for (const auto& [name, v] : before[t][r]) EXPECT_EQ(after[r].at(name), v) << t << " " << name;
  }
  for (const auto& [file, column] : {std::pair{"BEZLESI.DB", "BZL_VYUZ"}, {"JINE_POZ.DB", "JP_VYUZ"}, {"OST_POZ.DB", "OST_VYUZ"}}) {
    for (const auto& f : db.tableFields(file))
      if (f.name == std::string(column)) {
        // The checker widens these texts to 70. The editor leaves `BZL_VYUZ` at 50, as a test
        // further down shows.
        EXPECT_EQ(f.size, 70) << file;
      }
  }
  EXPECT_EQ(std::get<std::string>(rowsOf(s.sourceData(), "BEZLESI.DB")[0].at("BZL_VYUZ")),
            "Lesní cesta s živičným povrchem, šíře 4 m");
  auto olh = rowsOf(s.root() / "source" / "RSL", "OLH.DB");
  EXPECT_EQ(olh[0].at("JMENO"), olhBefore[0].at("JMENO"));
  // `count` asks whether the row has such a column at all, whatever its value.
  EXPECT_TRUE(olh[0].count("ICO_RC"));
  EXPECT_TRUE(rowsOf(s.root() / "source" / "RSL", "KATASTRY.DB")[0].count("ORP"));

  // The tree as the first upgrade left it. Nothing is filled in between the runs, so the second
  // run must stay silent even though the new columns were never edited.
  auto files = testing::treeBytes(s.root());
  ui.ui.messages.clear();
  {
    TOvr98 again(options(s, Ovr98Program::CheckerOrTransfer));
    EXPECT_EQ(again.Status(), Ovr98Status::Open);
  }
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_TRUE(testing::treeBytes(s.root()) == files);
}

TEST_F(FormTest, AnUpgradeOverTwoSwappedTablesIsRefusedAndChangesNoFile) {
  // Each pair's files are swapped: one upgraded table holds the other's rows.
  const std::pair<const char*, const char*> swaps[] = {{"ETAZ", "JINE_POZ"}, {"BEZLESI", "OST_POZ"}};
  for (const auto& [a, b] : swaps) {
    SCOPED_TRACE(std::string(a) + " <-> " + b);
    // Each pair gets a fresh copy, so the second swap does not start from the tables swapped by
    // the first.
    SampleCopy s("sample98-pre-upgrade");
    CtiZdrojovaData = true;
    // A table moves together with its index files, so each set still fits together and only the
    // name is wrong. `swap.tmp` is gone again after each round and does not enter the tree
    // compared below.
    for (const char* ext : {".DB", ".PX", ".X02", ".Y02"}) {
      const fs::path pa = s.sourceData() / (std::string(a) + ext), pb = s.sourceData() / (std::string(b) + ext);
      const fs::path swap = s.sourceData() / "swap.tmp";
      fs::rename(pa, swap);
      fs::rename(pb, pa);
      fs::rename(swap, pb);
    }
    // Taken after the swap, so the comparison covers only what the form does to the files.
    const auto files = testing::treeBytes(s.root());
    ui.ui.messages.clear();
    {
      TOvr98 form(options(s, Ovr98Program::CheckerOrTransfer));
      EXPECT_EQ(form.Status(), Ovr98Status::Failed);
      // A form that has refused the upgrade still exists as an object; code that needs a table
      // learns of the failure through `Require`.
      EXPECT_THROW(form.Require({"TB_ETAZ"}), ETableNotOpen);
    }
    ASSERT_EQ(ui.ui.messages.size(), 1u);
    const std::string& text = ui.ui.messages[0];
    // The message has to name the first table of the pair and the directory it lies in, which are
    // what a user needs to find the file.
    EXPECT_NE(text.find("Tabulka " + std::string(a) + ".DB"), std::string::npos) << text;
    EXPECT_NE(text.find(s.sourceData().string()), std::string::npos) << text;
    EXPECT_TRUE(testing::treeBytes(s.root()) == files);
  }
}

TEST_F(FormTest, TheEditorLeavesTheLandUseTextsAsWideAsTheyAre) {
  SampleCopy s("sample98-pre-upgrade");
  TOvr98 form(options(s));
  EXPECT_EQ(form.Status(), Ovr98Status::Open);
  EXPECT_EQ(form.Tb_BZL.fieldDef("BZL_VYUZ").size, 50);
  // The editor does add missing columns. It is only the widening of the text column that it leaves
  // out.
  EXPECT_TRUE(form.Tb_BZL.hasField("INV_CIS_br"));
}

TEST_F(FormTest, AMissingOrganisationUnitTableIsCreatedAndOfferedForFilling) {
  SampleCopy s;
  // The index file goes with the table, so no leftover index meets the newly created one.
  for (const char* f : {"ORGUR1.DB", "ORGUR1.PX"}) fs::remove(s.targetRsl() / f);
  Ovr98Options o = options(s);
  std::vector<std::string> labels;
  // The form hands over the new table ready for editing. The callback holds `labels` by reference,
  // so the list must outlive the form, which is built after it.
  o.fillOrgUnits = [&](const std::string& label, Table& t) {
    labels.push_back(label);
    t.append();
    t.setInteger("KOD", 7);
    t.setString("POPIS", "LZ Telč");
    t.post();
  };
  TOvr98 form(o);
  EXPECT_EQ(form.Status(), Ovr98Status::Open);
  // Exactly one offer: the second unit table is present, so it is neither offered nor changed.
  EXPECT_EQ(labels, std::vector<std::string>{"Zapiš čiselník správ( lesních závodů )."});
  EXPECT_EQ(form.TB_OrgUr1.recordCount(), 1);
  EXPECT_EQ(form.TB_OrgUr2.asString("POPIS"), "Revír Vlčí Důl");
}

TEST_F(FormTest, AnOrganisationUnitTableThatCannotBeOpenedIsReportedNeverReplaced) {
  SampleCopy s;
  fs::path file = s.targetRsl() / "ORGUR2.DB";
  {
    // The file exists but is no table, unlike the missing one in the test above. The block closes
    // the stream so that the damage is on disk before the form opens it.
    std::ofstream damage(file, std::ios::binary | std::ios::trunc);
    damage << "not a table";
  }
  std::string bytes = testing::fileBytes(file);
  bool offered = false;
  Ovr98Options o = options(s);
  o.fillOrgUnits = [&](const std::string&, Table&) { offered = true; };
  TOvr98 form(o);
  EXPECT_EQ(form.Status(), Ovr98Status::Failed);
  // Offering the table for filling would mean that the form had made a new one over the damaged
  // file.
  EXPECT_FALSE(offered);
  EXPECT_EQ(testing::fileBytes(file), bytes);
  EXPECT_EQ(form.NotOpenTables().count("TB_OrgUr2"), 1u);
  ASSERT_FALSE(ui.ui.messages.empty());
}

TEST_F(FormTest, OrgUr3IsLookedForWhereItIsOpenedFrom) {
  SampleCopy s;
  // A table of this name among the code lists must not count, since the form opens it from the
  // management set directory.
  fs::copy_file(s.targetRsl() / "ORGUR1.DB", s.codeLists() / "ORGUR3.DB");
  {
    TOvr98 form(options(s));
    EXPECT_FALSE(form.Tb_OrgUr3.active());
    EXPECT_EQ(form.Status(), Ovr98Status::Open);
  }
  // Now the table lies where it is opened from, together with its index, and the next form must
  // have it active.
  fs::copy_file(s.targetRsl() / "ORGUR1.DB", s.targetRsl() / "ORGUR3.DB");
  fs::copy_file(s.targetRsl() / "ORGUR1.PX", s.targetRsl() / "ORGUR3.PX");
  TOvr98 form(options(s));
  EXPECT_TRUE(form.Tb_OrgUr3.active());
}

TEST_F(FormTest, AFailedLayerTableStopsThePlanAndTheFormSaysWhatIsMissing) {
  SampleCopy s;
  {
    std::ofstream damage(s.targetData() / "ETAZ.DB", std::ios::binary | std::ios::trunc);
    damage << "poškozeno";
  }
  TOvr98 form(options(s));
  EXPECT_EQ(form.Status(), Ovr98Status::Failed);
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Nemohu otevřít k tabulku ETAZ.DB"});
  auto missing = form.NotOpenTables();
  // `TB_ETAZ` itself failed, and the others were left closed because opening stopped there.
  // `TB_SK` came earlier and stays usable.
  for (const char* c : {"TB_ETAZ", "TB_DR", "TB_LHC", "TB_ID", "Tb_BZL"}) EXPECT_EQ(missing.count(c), 1u) << c;
  EXPECT_TRUE(form.TB_SK.active());
  EXPECT_NO_THROW(form.Require({"TB_SK"}));
  try {
    // One closed table among those asked for is enough to throw, and the error names the file of
    // that one, not of the open `TB_SK`.
    form.Require({"TB_SK", "TB_DR"});
    ADD_FAILURE() << "no error";
  } catch (const ETableNotOpen& e) {
    EXPECT_NE(std::string(e.what()).find("DREVINA.DB není otevřena"), std::string::npos);
  }
}

TEST_F(FormTest, AMissingCodeListTableIsNamedWithItsDirectoryAndTheTablesLeftClosedSayWhy) {
  SampleCopy s;
  // Both spellings are tried because file names are case-sensitive on some platforms.
  for (const auto& e : fs::directory_iterator(s.codeLists()))
    if (e.path().filename().string() == "CIS_NALE.DB" || e.path().filename().string() == "Cis_nale.db")
      fs::remove(e.path());
  TOvr98 form(options(s));
  EXPECT_EQ(form.Status(), Ovr98Status::Failed);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  const std::string& said = ui.ui.messages[0];
  // Only the first line is fixed text; the engine's own reason follows after the line break and is
  // looked for separately.
  EXPECT_EQ(said.substr(0, said.find('\n')),
            "Tabulka CIS_NALE.DB v adresáři \"" + form.CodeListDirectory().string() + "\" chybí.");
  EXPECT_NE(said.find("Table does not exist"), std::string::npos);
  // A table the stopped creation never reached names that failure.
  try {
    form.Require({"Tb_katastry"});
    ADD_FAILURE() << "no error";
  } catch (const ETableNotOpen& e) {
    EXPECT_NE(std::string(e.what()).find("CIS_NALE.DB"), std::string::npos) << e.what();
  }
}

TEST_F(FormTest, AMissingDirectoryIsNamedWithItsFirstTableAndNothingIsCreated) {
  struct Case {
    const char* what;
    // A pointer to a member function, so that each case asks its own fresh copy for the directory.
    fs::path (SampleCopy::*dir)() const;
    const char* table;  // the first table the form looks for there
  };
  for (const Case& c : {Case{"management sets", &SampleCopy::targetRsl, "ORGUR1.DB"},
                        Case{"code lists", &SampleCopy::codeLists, "CIS_NALE.DB"}}) {
    SampleCopy s;
    const fs::path dir = (s.*c.dir)();
    fs::remove_all(dir);
    // Taken after the removal, so any file or directory the form creates would show as a
    // difference.
    const auto before = testing::treeBytes(s.root());
    ui.ui.messages.clear();
    {
      TOvr98 form(options(s, Ovr98Program::CheckerOrTransfer));
      EXPECT_EQ(form.Status(), Ovr98Status::Failed) << c.what;
    }
    ASSERT_EQ(ui.ui.messages.size(), 1u) << c.what;
    const std::string& said = ui.ui.messages[0];
    // The ending about the directory sets this apart from a single missing table. `ORGUR1.DB`
    // alone would be created anew, but not when its whole directory is gone.
    EXPECT_EQ(said.substr(0, said.find('\n')),
              std::string("Tabulka ") + c.table + " v adresáři \"" + dir.string() + "\" chybí: adresář neexistuje.")
        << c.what;
    EXPECT_FALSE(fs::exists(dir)) << c.what;
    EXPECT_TRUE(testing::treeBytes(s.root()) == before) << c.what;
  }
}

TEST_F(FormTest, TheEncryptedSetOpensOnlyWithThePasswordFromTheSettings) {
  SampleCopy s("sample98-encrypted");
  {
    TOvr98 form(options(s));
    EXPECT_EQ(form.Status(), Ovr98Status::Open);
    EXPECT_EQ(form.TB_LHC.asString("LHC_NAZ"), "Ukázkový LHC");
  }
  // The password is used to open the tables and must not leak into any text shown to the user.
  for (const std::string& m : ui.ui.messages) EXPECT_EQ(m.find("Lesy2001"), std::string::npos) << m;
  // The first form is already closed here, so the second has to find the password by itself and
  // cannot profit from open tables.
  fs::remove(s.root() / "paradox.pwd");
  ui.ui.messages.clear();
  TOvr98 form(options(s));
  EXPECT_EQ(form.Status(), Ovr98Status::Failed);
  EXPECT_EQ(form.NotOpenTables().count("TB_LHC"), 1u);
  EXPECT_FALSE(ui.ui.messages.empty());
}

}  // namespace
}  // namespace lhp::sources
