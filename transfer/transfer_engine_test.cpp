// Tests of the transfer engine on copies of the bundled sample.
#include "transfer/transfer_engine.h"

#include <gtest/gtest.h>

#include <set>

#include "base/string_helpers.h"
#include "engine/local_sql.h"
#include "engine/session.h"
#include "framework/data/data_cursor.h"
#include "transfer/transfer_journal.h"
#include "transfer/transfer_test_support.h"
#include "transfer/write_hook.h"

namespace lhp::transfer {
namespace {

using namespace testing;
using L = PlanLevel;
namespace fs = std::filesystem;

MemoryCursor UnitRow(std::vector<std::string> columns, std::vector<std::string> values) {
  std::vector<MemoryCursor::Field> fields;
  for (auto& c : columns) fields.push_back({c, 10});
  return MemoryCursor(fields, {values});
}

struct EngineTest : ::testing::Test {
  ScopedRecordingUi ui;
  ScopedScriptedQuestions questions;
  std::unique_ptr<SampleCopy> sample = std::make_unique<SampleCopy>();
  std::unique_ptr<Forms> forms;
  ScriptedDialog dialog;
  std::unique_ptr<TransferEngine> engine;

  void SetUp() override { reopen(); }
  // A new copy of the sample, opened.
  void fresh() {
    engine.reset();
    forms.reset();
    sample = std::make_unique<SampleCopy>();
    reopen();
  }
  void reopen() {
    engine.reset();
    forms.reset();
    forms = std::make_unique<Forms>(*sample);
    ASSERT_EQ(forms->target->Status(), sources::Ovr98Status::Open);
    ASSERT_EQ(forms->source->Status(), sources::Ovr98Status::Open);
    engine = std::make_unique<TransferEngine>(*forms->source, *forms->target, dialog);
    ui.ui.messages.clear();
  }
  sources::TOvr98& target() { return *forms->target; }
  sources::TOvr98& source() { return *forms->source; }
  int load(std::vector<std::string> columns, std::vector<std::string> values, bool check = true) {
    MemoryCursor row = UnitRow(std::move(columns), std::move(values));
    return engine->NactiRadek(row, check);
  }
  std::string counter(const std::string& name) {
    engine::Table t(&target().Session());
    t.setDatabaseName(target().TB_ID.databaseName());
    t.setTableName(target().TB_ID.tableName());
    t.open();
    for (t.first(); !t.eof(); t.next()) {
      if (TrimBlanks(t.asString("TABULKA")) == name) return t.asString("ID");
    }
    return "-";
  }
  // The rows of the level below the parent's ID, by their designation.
  std::vector<std::string> designations(L level, const std::string& parent) {
    std::vector<std::string> out;
    for (const Row& r : Rows(target(), level)) {
      if (r.at("VAZBA") == parent) out.push_back(r.at(Info(level).designation));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string idOf(L level, const std::string& parent, const std::string& designation) {
    for (const Row& r : Rows(target(), level)) {
      if ((parent.empty() || r.at("VAZBA") == parent) && r.at(Info(level).designation) == designation) return r.at("ID");
    }
    return "";
  }
};

TEST_F(EngineTest, NactiRadekAnswersWhatTheRowNamesThatTheSourceLacks) {
  struct Case {
    std::vector<std::string> columns, values;
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"X"}, {"1"}, 1, "Z tabulky nelze načítat, chybí sloupec ODD "},
      {{"ODD"}, {"7"}, 2, "Oddělní 7 není v načítané databázi."},
      {{"ODD", "DIL"}, {"1", "Z"}, 3, "Dílec 1Z není v načítané databázi."},
      {{"ODD", "DIL", "POR"}, {"1", "A", "z"}, 4, "Porost  1Az není v načítané databázi."},
      {{"ODD", "DIL", "POR", "PSK"}, {"1", "A", "a", "99"}, 5, "Skupina  1Aa99 není v načítané databázi."},
  };
  const auto before = DumpPlan(target());
  for (const Case& c : cases) {
    ui.ui.messages.clear();
    EXPECT_EQ(load(c.columns, c.values), c.code) << c.message;
    ASSERT_EQ(ui.ui.messages.size(), 1u) << c.message;
    EXPECT_EQ(ui.ui.messages[0], c.message);
  }
  EXPECT_EQ(DumpPlan(target()), before);
  EXPECT_TRUE(dialog.asked.empty());
}

TEST_F(EngineTest, AStandGroupBringsItsMissingAncestorsAsBareRowsAndItsWholeSubtree) {
  const auto before = Counts(target());
  ASSERT_EQ(load({"ODD", "DIL", "POR", "PSK"}, {"1", "A", "a", "10"}), 0);
  EXPECT_TRUE(dialog.asked.empty());
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
  const auto after = Counts(target());
  // Stand 1Aa: two note lines and one overlay; group 10: its note, one
  // layer, two species, two damage rows of the spruce and three interventions.
  const std::map<L, std::size_t> gained = {
      {L::Oddeleni, 1}, {L::Dilec, 1},   {L::Porost, 1},  {L::PorPozn, 2}, {L::Prekryv, 1},
      {L::Skupina, 1},  {L::PsPozn, 1},  {L::Etaz, 1},    {L::Drevina, 2}, {L::Poskoz, 2},
      {L::Navrh, 3},    {L::Bezlesi, 0}, {L::Ostatni, 0}, {L::ZvlSt, 0},   {L::JinyPozemek, 0}};
  for (const auto& [level, n] : gained) EXPECT_EQ(after.at(level) - before.at(level), n) << Info(level).stem;
  EXPECT_TRUE(Orphans(target()).empty());
  EXPECT_TRUE(DuplicateIds(target()).empty());
  // Each counter advanced by the rows it numbered.
  const std::map<std::string, std::string> counters = {{"ODDELENI", "11"}, {"DILEC", "21"}, {"POROST", "31"},
                                                       {"PS", "41"},       {"ETAZ", "51"},  {"DREVINA", "63"},
                                                       {"NAVRH", "3"},     {"PREKRYV", "71"}};
  for (const auto& [name, value] : counters) EXPECT_EQ(counter(name), value) << name;
  // The group's subtree equals the source's, whatever the identifiers.
  std::map<L, std::vector<Row>> a, b;
  const std::string group = idOf(L::Skupina, idOf(L::Porost, idOf(L::Dilec, idOf(L::Oddeleni, "", "1"), "A"), "a"), "10");
  ASSERT_FALSE(group.empty());
  EXPECT_EQ(DumpUnit(target(), L::Skupina, group, a), DumpUnit(source(), L::Skupina, "1", b));
  EXPECT_FALSE(fs::exists(TransferJournal::FileIn(target().PlanDirectory())));
}

TEST_F(EngineTest, MergingAStandKeepsItAndAsksForEachGroupThatExists) {
  // Stand 2Aa is in both; the source adds unstocked land 5.
  dialog.script = {{"S", ""}, {"N", ""}};
  const auto before = Counts(target());
  ASSERT_EQ(load({"ODD", "DIL", "POR"}, {"2", "A", "a"}), 0);
  EXPECT_EQ(dialog.labels(), (std::vector<std::string>{" Porost \"2Aa\" již existuje.", " Skupina \"2Aa  6\" již existuje."}));
  EXPECT_TRUE(dialog.asked[0].ShowMerge);
  EXPECT_FALSE(dialog.asked[1].ShowMerge);
  const auto after = Counts(target());
  EXPECT_EQ(after.at(L::Porost), before.at(L::Porost));
  EXPECT_EQ(after.at(L::Skupina), before.at(L::Skupina));
  EXPECT_EQ(after.at(L::Bezlesi), before.at(L::Bezlesi) + 1);
  // The target stand had an overlay: none added.
  EXPECT_EQ(after.at(L::Prekryv), before.at(L::Prekryv));
  EXPECT_TRUE(Orphans(target()).empty());
}

TEST_F(EngineTest, ARejectedDesignationAsksAgainWithTheBoxUntilAFreeOneIsGiven) {
  struct Case {
    std::vector<std::string> columns, values;
    std::vector<ScriptedDialog::Step> script;
    std::vector<std::string> messages;
    L level;
    std::string newDesignation;
  };
  const std::vector<Case> cases = {
      {{"ODD", "DIL", "POR"},
       {"2", "A", "a"},
       {{"D", ""}, {"D", "a"}, {"D", "c"}},
       {"Porost se označuje jedním znakem.", "Porost s tímto označením již existuje."},
       L::Porost,
       "c"},
      {{"ODD"},
       {"2"},
       {{"D", "X"}, {"D", "2"}, {"D", "1234"}, {"D", "12"}},
       {"Oddělení se označuje číslem.", "Oddělení s tímto označením již existuje.",
        "Oddělení se označuje maximáně třemi znaky."},
       L::Oddeleni,
       "12"},
      {{"ODD", "DIL", "POR", "PSK"},
       {"2", "A", "a", "6"},
       {{"D", ""}, {"D", "6"}, {"D", "9"}},
       {"Skupina se označuje jedním až třemi znaky.", "Skupina s tímto označením již existuje."},
       L::Skupina,
       "9"},
  };
  for (const Case& c : cases) {
    reopen();
    dialog.script.assign(c.script.begin(), c.script.end());
    dialog.asked.clear();
    const auto before = Counts(target());
    ASSERT_EQ(load(c.columns, c.values), 0) << c.newDesignation;
    EXPECT_EQ(ui.ui.messages, c.messages);
    EXPECT_EQ(dialog.asked.size(), c.script.size());
    EXPECT_EQ(dialog.Odpoved, "Z");  // "D" is spent once used
    EXPECT_EQ(Counts(target()).at(c.level), before.at(c.level) + 1);
    bool found = false;
    for (const Row& r : Rows(target(), c.level)) found |= r.at(Info(c.level).designation) == c.newDesignation;
    EXPECT_TRUE(found) << c.newDesignation;
    EXPECT_TRUE(Orphans(target()).empty());
  }
}

TEST_F(EngineTest, ReplacingACompartmentLeavesTheSourcesSubtreeAndNothingOfTheOld) {
  dialog.script = {{"P", ""}};
  const auto oldIds = Rows(target(), L::Etaz);
  ASSERT_EQ(load({"ODD"}, {"2"}), 0);
  const auto plan = DumpPlan(target());
  const auto sourcePlan = DumpPlan(source());
  EXPECT_EQ(plan.at("2"), sourcePlan.at("2"));
  EXPECT_EQ(Rows(target(), L::Oddeleni).size(), 1u);
  for (const Row& r : Rows(target(), L::Etaz)) EXPECT_NE(r.at("ID"), oldIds.at(0).at("ID"));
  EXPECT_TRUE(Orphans(target()).empty());
}

TEST_F(EngineTest, AllDataAsksOnlyForSubCompartmentsThatExist) {
  dialog.script = {{"N", ""}};
  engine->KopirujVse();
  EXPECT_EQ(dialog.labels(), std::vector<std::string>{" Dílec \"2A\" již existuje."});
  auto plan = DumpPlan(target());
  auto sourcePlan = DumpPlan(source());
  EXPECT_EQ(plan.at("1"), sourcePlan.at("1"));
  EXPECT_EQ(plan.at("3"), sourcePlan.at("3"));
  // Again, over a target holding every compartment: one question per
  // existing sub-compartment, none per compartment.
  dialog.asked.clear();
  dialog.script = {{"N", ""}, {"N", ""}, {"N", ""}};
  engine->KopirujVse();
  EXPECT_EQ(dialog.labels(), (std::vector<std::string>{" Dílec \"1A\" již existuje.", " Dílec \"1B\" již existuje.",
                                                       " Dílec \"2A\" již existuje."}));
  EXPECT_EQ(DumpPlan(target()), plan);
  EXPECT_TRUE(DuplicateIds(target()).empty());
}

TEST_F(EngineTest, ClosingTheDialogCancelsAndLeavesTheUnitAsItWas) {
  // Compartment 1 goes in whole; inside compartment 2 the existing 2A asks
  // and the dialog is closed: compartment 2 keeps what it had, 3 is not reached.
  const auto before = DumpPlan(target());
  EXPECT_THROW(engine->KopirujVse(), ETransferCancelled);
  const auto plan = DumpPlan(target());
  EXPECT_EQ(plan.at("1"), DumpPlan(source()).at("1"));
  EXPECT_EQ(plan.at("2"), before.at("2"));
  EXPECT_EQ(plan.count("3"), 0u);
  EXPECT_EQ(dialog.asked.size(), 1u);
  EXPECT_FALSE(fs::exists(TransferJournal::FileIn(target().PlanDirectory())));
}

TEST_F(EngineTest, AFailurePartWayTakesTheUnitBackAndAReplacedUnitSurvives) {
  // The third write of the unit fails: the new rows go, the old compartment 2 stays.
  for (const std::string answer : {"P", "S"}) {
    reopen();
    const auto before = DumpPlan(target());
    const auto beforeCounts = Counts(target());
    int writes = 0;
    TransferEngine::SetWriteHook([&] {
      if (++writes == 3) throw Exception("disk full");
    });
    // Merging down to stand 2Aa, its group 6 loaded again as 9.
    dialog.script = {{answer, ""}, {"S", ""}, {"S", ""}, {"D", "9"}};
    EXPECT_THROW(load({"ODD"}, {"2"}), Exception);
    TransferEngine::SetWriteHook(nullptr);
    EXPECT_EQ(DumpPlan(target()), before) << answer;
    EXPECT_EQ(Counts(target()), beforeCounts) << answer;
    EXPECT_FALSE(fs::exists(TransferJournal::FileIn(target().PlanDirectory())));
  }
}

TEST_F(EngineTest, ATableThatCannotBeWrittenOrReadRefusesBeforeAnythingIsWritten) {
  struct Case {
    std::string what;
    std::function<void()> spoil;
    std::string mention;
  };
  const std::vector<Case> cases = {
      {"read-only target", [&] { fs::permissions(sample->targetData() / "POROST.DB", fs::perms::owner_read | fs::perms::group_read); },
       "POROST.DB cílových dat je jen pro čtení"},
      {"missing source", [&] { fs::remove(sample->sourceData() / "POR_POZN.DB"); }, "POR_POZN"},
      {"damaged target",
       [&] {
         std::ofstream f(sample->targetData() / "PS.DB", std::ios::binary | std::ios::trunc);
         f << "not a table";
       },
       "PS"},
  };
  for (const Case& c : cases) {
    engine.reset();
    forms.reset();
    sample = std::make_unique<SampleCopy>();
    c.spoil();
    const auto targetBytes = sources::testing::treeBytes(sample->targetData());
    engine.reset();
    forms.reset();
    forms = std::make_unique<Forms>(*sample);
    engine = std::make_unique<TransferEngine>(*forms->source, *forms->target, dialog);
    try {
      engine->KopirujVse();
      ADD_FAILURE() << c.what << ": no refusal";
    } catch (const ETransferRefused& e) {
      EXPECT_NE(std::string(e.what()).find(c.mention), std::string::npos) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("nic nebylo zapsáno"), std::string::npos);
    }
    EXPECT_EQ(sources::testing::treeBytes(sample->targetData()), targetBytes) << c.what;
    fs::permissions(sample->targetData() / "POROST.DB", fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(EngineTest, SmazRadekAsksAndAsksAgainForAnAncestorWithDataOfItsOwn) {
  struct Case {
    std::vector<std::string> columns, values;
    std::vector<bool> answers;
    std::vector<std::string> asked;
    bool deleted;
    std::size_t compartments, stands, groups;
  };
  const std::string group = "Mám opravdu smazat skupinu 2 A a 6";
  const std::string stand = "Mám smazat i porost 2Aa?";
  const std::vector<Case> cases = {
      {{"ODD", "DIL", "POR", "PSK"}, {"2", "A", "a", "6"}, {false}, {group}, false, 1, 1, 1},
      // The stand keeps its overlay and its own columns: it goes only when told.
      {{"ODD", "DIL", "POR", "PSK"}, {"2", "A", "a", "6"}, {true, false}, {group, stand}, true, 1, 1, 0},
      // Then the sub-compartment and the compartment, holding nothing else, go with it.
      {{"ODD", "DIL", "POR", "PSK"}, {"2", "A", "a", "6"}, {true, true}, {group, stand}, true, 0, 0, 0},
      {{"ODD", "DIL", "POR"}, {"2", "A", "a"}, {true}, {"Mám opravdu smazat porost 2Aa"}, true, 0, 0, 0},
      {{"ODD", "DIL"}, {"2", "B"}, {}, {}, false, 1, 1, 1},
      {{"ODD"}, {"2"}, {true}, {"Mám opravdu smazat oddělení 2"}, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    fresh();
    questions.script.asked.clear();
    questions.script.answers.clear();
    for (bool yes : c.answers) questions.script.answers.push_back({yes, false});
    MemoryCursor row = UnitRow(c.columns, c.values);
    EXPECT_EQ(engine->SmazRadek(row), c.deleted) << c.values.size();
    std::vector<std::string> asked;
    for (const Question& q : questions.script.asked) {
      asked.push_back(q.line1);
      EXPECT_FALSE(q.yesFocused);
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(Rows(target(), L::Oddeleni).size(), c.compartments);
    EXPECT_EQ(Rows(target(), L::Porost).size(), c.stands);
    EXPECT_EQ(Rows(target(), L::Skupina).size(), c.groups);
    EXPECT_TRUE(Orphans(target()).empty());
  }
}

TEST_F(EngineTest, SpecialStatusesAndOverlaysCountUnderTheirOwnNames) {
  // Stand 1Bb holds one overlay and one special status.
  ASSERT_EQ(load({"ODD", "DIL", "POR"}, {"1", "B", "b"}), 0);
  EXPECT_EQ(counter("PREKRYV"), "71");
  EXPECT_EQ(counter("ZvlSt"), "1");
  EXPECT_EQ(Rows(target(), L::ZvlSt).size(), 1u);
  EXPECT_TRUE(DuplicateIds(target()).empty());
}

TEST_F(EngineTest, TheTwoFormsWriteOnlyTheirOwnDirectories) {
  // Each form binds its databases in a session of its own: the same names,
  // different directories.
  EXPECT_NE(&target().Session(), &source().Session());
  EXPECT_EQ(target().TB_ODD.databaseName(), source().TB_ODD.databaseName());
  const auto sourceBytes = sources::testing::treeBytes(sample->sourceData());
  const std::size_t sourceCount = Rows(source(), L::Oddeleni).size();
  engine::Table& odd = target().TB_ODD;
  odd.append();
  odd.setInteger("ID", 900);
  odd.setInteger("VAZBA", 1);
  odd.setInteger("ODD", 77);
  odd.post();
  odd.flushBuffers();
  EXPECT_EQ(Rows(source(), L::Oddeleni).size(), sourceCount);
  EXPECT_EQ(source().TB_ODD.recordCount(), static_cast<std::int64_t>(sourceCount));
  EXPECT_EQ(sources::testing::treeBytes(sample->sourceData()), sourceBytes);
  EXPECT_EQ(idOf(L::Oddeleni, "", "77"), "900");
}

TEST_F(EngineTest, DamageRowsWithAnIdColumnGetNewIdentifiers) {
  // Damage tables that carry an ID: every copy draws its own from "POSKOZ".
  engine.reset();
  forms.reset();
  for (const fs::path& data : {sample->sourceData(), sample->targetData()}) {
    engine::Session session;
    engine::Database& db = session.database(data.string());
    engine::runLocalSql(session, db, "ALTER TABLE POSKOZ ADD ID INTEGER");
    engine::runLocalSql(session, db, "UPDATE POSKOZ SET ID = Druh_poskozeni + 1");
  }
  reopen();
  ASSERT_EQ(load({"ODD", "DIL", "POR", "PSK"}, {"1", "A", "a", "10"}), 0);
  dialog.script = {{"D", "11"}};
  ASSERT_EQ(load({"ODD", "DIL", "POR", "PSK"}, {"1", "A", "a", "10"}), 0);
  EXPECT_EQ(Rows(target(), L::Poskoz).size(), 4u);
  EXPECT_TRUE(DuplicateIds(target()).empty());
  EXPECT_EQ(counter("POSKOZ"), "4");
}

TEST_F(EngineTest, IdentifiersDrawnAheadSkipThoseTheTargetsRowsAlreadyHold) {
  // The target's species rows hold 60 and 61; a counter left behind them
  // must not give either again. Group 1Aa10 brings two species.
  struct Case {
    double counter;
    std::set<std::string> ids;
    std::string after;
  };
  const std::vector<Case> cases = {
      {50, {"51", "52"}, "52"},  // the block is free
      {58, {"59", "62"}, "62"},  // 60 in the block, 61 after it
      {59, {"62", "63"}, "63"},  // the whole block taken
      {61, {"62", "63"}, "63"},  // the counter as it is
  };
  for (const Case& c : cases) {
    fresh();
    engine.reset();
    forms.reset();
    {
      engine::Session session;
      engine::Table id(&session);
      id.setDatabaseName(sample->targetData().string());
      id.setTableName("ID.DB");
      id.open();
      ASSERT_TRUE(id.locate("TABULKA", {engine::Value{std::string("DREVINA")}}));
      id.edit();
      id.setFloat("ID", c.counter);
      id.post();
      id.flushBuffers();
    }
    reopen();
    ASSERT_EQ(load({"ODD", "DIL", "POR", "PSK"}, {"1", "A", "a", "10"}), 0) << c.counter;
    std::set<std::string> added;
    for (const Row& r : Rows(target(), L::Drevina)) {
      if (r.at("ID") != "60" && r.at("ID") != "61") added.insert(r.at("ID"));
    }
    EXPECT_EQ(added, c.ids) << c.counter;
    EXPECT_EQ(counter("DREVINA"), c.after) << c.counter;
    EXPECT_TRUE(DuplicateIds(target()).empty()) << c.counter;
    EXPECT_TRUE(Orphans(target()).empty()) << c.counter;
  }
}

// A generated pair copied into dir, its zrk.ini naming the copy's tables.
struct PairCopy {
  fs::path r;
  const fs::path& root() const { return r; }
  fs::path zrkIni() const { return r / "zrk.ini"; }
  fs::path targetData() const { return r / "target" / "DATA"; }
};
PairCopy CopyOfPair(const fs::path& pair, const fs::path& dir) {
  fs::copy(pair, dir, fs::copy_options::recursive);
  PairCopy copy{dir};
  std::ofstream(copy.zrkIni()) << "[DATABASE]\nDATA=PATH=" << copy.targetData().string() << "\nDataNacist=PATH="
                               << (copy.root() / "source" / "DATA").string() << "\nSORVEL=NE\nCISELNIK="
                               << (copy.root() / "CISELNIK").string() << "\n";
  return copy;
}

// What a "Všechna data" leaves: every row of every plan table and of ID.DB
// in table order, the messages, and how the command ended.
struct Outcome {
  std::vector<std::vector<Row>> tables;
  std::vector<std::string> messages;
  std::string ended;
};

template <class Copy>
Outcome CopyAll(const Copy& copy, bool rowByRow) {
  ScopedRecordingUi ui;
  Outcome o;
  {
    Forms forms(copy);
    ScriptedDialog dialog;
    for (int i = 0; i < 8; ++i) dialog.script.push_back({"P", ""});
    TransferEngine engine(*forms.source, *forms.target, dialog);
    RowByRowOnly() = rowByRow;
    try {
      engine.KopirujVse();
      o.ended = "done";
    } catch (const std::exception& e) {
      o.ended = e.what();
    }
    RowByRowOnly() = false;
    for (int i = 0; i < kPlanLevelCount; ++i) o.tables.push_back(Rows(*forms.target, static_cast<L>(i)));
  }
  o.messages = ui.ui.messages;
  engine::Session session;
  engine::Table ids(&session);
  ids.setDatabaseName(copy.targetData().string());
  ids.setTableName("ID.DB");
  ids.open();
  std::vector<Row>& counters = o.tables.emplace_back();
  for (ids.first(); !ids.eof(); ids.next()) counters.push_back({{ids.asString("TABULKA"), ids.asString("ID")}});
  return o;
}

// A subtree copied whole is written directly, its rows planned; the form's
// path row by row writes the same rows with the same identifiers and
// counters, and tells the same. Where the form's rules act on other rows (a
// blank species row the next one drops, a second damage of one kind it
// refuses) the subtree goes through the form, so the two still agree.
TEST(TransferPaths, WritingSubtreesDirectlyEqualsTheFormsRowByRow) {
  struct Case {
    std::string what;
    std::vector<std::string> sql;        // run on the source first
    std::vector<std::string> targetSql;  // and these on the target
    std::string told;                    // a message the copy gives; "" none asked
  };
  // The first layer a copy adds takes the identifier after the target's counter.
  std::int64_t nextLayer = 0;
  {
    SampleCopy copy;
    engine::Session session;
    engine::Table ids(&session);
    ids.setDatabaseName(copy.targetData().string());
    ids.setTableName("ID.DB");
    ids.open();
    for (ids.first(); !ids.eof(); ids.next())
      if (TrimBlanks(ids.asString("TABULKA")) == "ETAZ") nextLayer = ids.asInteger("ID") + 1;
  }
  ASSERT_GT(nextLayer, 0);
  const std::vector<Case> cases = {
      {"the sample", {}, {}, ""},
      // The rules of the stand groups and layers have changed the planned
      // records when the target's row turns the subtree to the form.
      {"a target species row linking to a layer the copy adds",
       {},
       {"INSERT INTO DREVINA (ID, VAZBA, DR_ZKR) VALUES (999999, " + std::to_string(nextLayer) + ", 'SM')"},
       ""},
      {"a blank species row before another", {"INSERT INTO DREVINA (Id, Vazba) VALUES (0, 1)"}, {}, ""},
      {"a second damage of one kind",
       {"INSERT INTO POSKOZ (Vazba, Druh_poskozeni, Stupen_poskozeni) VALUES (1, 26, 1)"},
       {},
       ""},
      // Columns alike in name and place, one of them refusing the source's
      // text: told, and left blank.
      {"a value its column refuses",
       {"ALTER TABLE DREVINA ADD POZN_X CHAR(10)", "UPDATE DREVINA SET POZN_X = 'abc'"},
       {"ALTER TABLE DREVINA ADD POZN_X INTEGER"},
       "ve sloupciPOZN_X"},
      {"a source column the target lacks", {"ALTER TABLE ETAZ ADD NAVIC INTEGER"}, {}, "ve sloupciNAVIC"},
  };
  for (const Case& c : cases) {
    Outcome ways[2];
    for (const bool rowByRow : {false, true}) {
      SampleCopy copy;
      for (const auto& [dir, statements] : {std::pair{copy.sourceData(), c.sql}, std::pair{copy.targetData(), c.targetSql}}) {
        engine::Session session;
        for (const std::string& sql : statements) engine::runLocalSql(session, session.database(dir.string()), sql);
      }
      ways[rowByRow] = CopyAll(copy, rowByRow);
    }
    EXPECT_EQ(ways[0].ended, ways[1].ended) << c.what;
    EXPECT_EQ(ways[0].messages, ways[1].messages) << c.what;
    if (!c.told.empty()) {
      EXPECT_TRUE(std::any_of(ways[0].messages.begin(), ways[0].messages.end(),
                              [&](const std::string& m) { return m.find(c.told) != std::string::npos; }))
          << c.what;
    }
    EXPECT_TRUE(ways[0].tables == ways[1].tables) << c.what;
    if (ways[0].ended == "done") {
      EXPECT_GT(ways[0].tables[static_cast<std::size_t>(L::Drevina)].size(), 4u) << c.what;
    }
  }
  // A generated plan into its emptied target.
  GeneratedPair pair(3);
  Outcome ways[2];
  for (const bool rowByRow : {false, true}) {
    sources::testing::TempDir dir;
    const PairCopy copy = CopyOfPair(pair.root(), dir.path());
    ways[rowByRow] = CopyAll(copy, rowByRow);
  }
  EXPECT_EQ(ways[0].ended, "done");
  EXPECT_TRUE(ways[0].tables == ways[1].tables);
  EXPECT_EQ(ways[0].messages, ways[1].messages);
  EXPECT_GT(ways[0].tables[static_cast<std::size_t>(L::Poskoz)].size(), 100u);
}

// The rows below a compartment are read a level at a time for all its
// parents in one walk of their span of VAZBA; read one parent at a time
// they are the same rows in the same order, also where another
// compartment's rows lie inside the span (a few of them passed over, many
// of them giving up the walk) and where rows were written out of VAZBA order.
TEST(TransferPaths, ReadingAllParentsAtOnceEqualsReadingThemOneByOne) {
  GeneratedPair pair(3);
  struct Link {
    std::int64_t id, vazba;
  };
  auto links = [&](const fs::path& data, const char* table) {
    engine::Session session;
    engine::Table t(&session);
    t.setDatabaseName(data.string());
    t.setTableName(table);
    t.open();
    std::vector<Link> rows;
    for (t.first(); !t.eof(); t.next()) rows.push_back({t.asInteger("ID"), t.asInteger("VAZBA")});
    return rows;
  };
  const std::vector<Link> dilce = links(pair.sourceData(), "DILEC.DB");
  const std::vector<Link> porosty = links(pair.sourceData(), "POROST.DB");
  const std::vector<Link> skupiny = links(pair.sourceData(), "PS.DB");
  // The compartment of a stand, and the last stand (by ID) of a compartment.
  auto compartmentOf = [&](std::int64_t porost) {
    for (const Link& p : porosty)
      if (p.id == porost)
        for (const Link& d : dilce)
          if (d.id == p.vazba) return d.vazba;
    return std::int64_t{-1};
  };
  std::vector<std::int64_t> compartments;
  for (const Link& d : dilce)
    if (std::find(compartments.begin(), compartments.end(), d.vazba) == compartments.end()) compartments.push_back(d.vazba);
  ASSERT_EQ(compartments.size(), 3u);
  auto lastStand = [&](std::int64_t compartment) {
    std::int64_t last = -1;
    for (const Link& p : porosty)
      if (compartmentOf(p.id) == compartment) last = std::max(last, p.id);
    return last;
  };
  const std::int64_t firstDilec = dilce.front().id;
  const std::int64_t firstCompartment = dilce.front().vazba;
  std::int64_t firstGroup = skupiny.front().id;
  for (const Link& k : skupiny) firstGroup = std::min(firstGroup, k.id);
  struct Case {
    std::string what;
    std::string sql;  // run on the source first
  };
  auto moveStand = [&](std::int64_t compartment) {
    return "UPDATE POROST SET VAZBA = " + std::to_string(firstDilec) +
           " WHERE ID = " + std::to_string(lastStand(compartment));
  };
  const std::vector<Case> cases = {
      {"the plan as generated", ""},
      {"a stand of the next compartment moved in", moveStand(compartments[1])},
      {"a stand of the compartment after it moved in", moveStand(compartments[2])},
      // A group posted last into the first stand: its rows stand at the end
      // of the table, ahead of the stand's others in VAZBA order.
      {"a group added to the first stand",
       "INSERT INTO PS (ID, VAZBA, PSK) VALUES (" + std::to_string(firstGroup - 1) + ", " +
           std::to_string(porosty.front().id) + ", '9')"},
  };
  ASSERT_NE(compartmentOf(lastStand(compartments[1])), firstCompartment);
  for (const Case& c : cases) {
    Outcome ways[2];
    for (const bool oneByOne : {false, true}) {
      sources::testing::TempDir dir;
      const PairCopy copy = CopyOfPair(pair.root(), dir.path());
      if (!c.sql.empty()) {
        engine::Session session;
        engine::runLocalSql(session, session.database((copy.root() / "source" / "DATA").string()), c.sql);
      }
      ParentByParentReads() = oneByOne;
      ways[oneByOne] = CopyAll(copy, false);
      ParentByParentReads() = false;
    }
    EXPECT_EQ(ways[0].ended, "done") << c.what;
    EXPECT_TRUE(ways[0].tables == ways[1].tables) << c.what;
    EXPECT_EQ(ways[0].messages, ways[1].messages) << c.what;
    EXPECT_GT(ways[0].tables[static_cast<std::size_t>(L::Skupina)].size(), 30u) << c.what;
  }
}

}  // namespace
}  // namespace lhp::transfer
