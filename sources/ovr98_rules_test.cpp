// The data-entry rules of the 1998 data form, exercised by posting through
// the form's components as a program does, with a second session reading
// what reached the files while the form keeps its tables open.
#include "sources/ovr98_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/string_helpers.h"
#include "engine/session.h"
#include "engine/value_util.h"
#include "framework/core/ui_services.h"
#include "sources/chooser.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using engine::Table;
using engine::Value;
using testing::SampleCopy;

// Another program on the same plan directory.
class Reader {
 public:
  // A session of its own with one database bound to the directory, so rows come through this
  // session's tables and not through the form's components.
  explicit Reader(const std::filesystem::path& dir) {
    auto& db = session_.addDatabase("R");
    db.setParams({"PATH=" + dir.string()});
    db.open();
  }
  // The file's rows, freshly opened, as trimmed texts of the named fields.
  std::vector<std::vector<std::string>> rows(const std::string& table, const std::vector<std::string>& fields) {
    // A new component is opened for each call, so the result includes rows posted since an earlier
    // call. Callers therefore read again after a post instead of keeping the vector.
    Table t(&session_);
    t.setDatabaseName("R");
    t.setTableName(table);
    t.setReadOnly(true);
    t.open();
    std::vector<std::vector<std::string>> out;
    for (t.first(); !t.eof(); t.next()) {
      auto& row = out.emplace_back();
      for (const std::string& f : fields) row.push_back(TrimBlanks(t.asString(f)));
    }
    return out;
  }
  // The identifier stored for one table name in ID.DB, as text. A name without a row gives an
  // empty string, which fails a comparison with a number instead of throwing.
  std::string counter(const std::string& name) {
    for (const auto& r : rows("ID.DB", {"TABULKA", "ID"}))
      if (r[0] == name) return r[1];
    return "";
  }

 private:
  engine::Session session_;
};

// Compares whole rows, so the expected texts must stand in the same order and number as the fields
// passed to rows().
bool hasRow(const std::vector<std::vector<std::string>>& rows, const std::vector<std::string>& row) {
  for (const auto& r : rows)
    if (r == row) return true;
  return false;
}

// The source plan of the sample: compartment 1 with 1Aa (layers 1 and 2)
// and 1Bb (layer 3).
struct RulesTest : ::testing::Test {
  ScopedRecordingUi ui;
  ScriptedChooser chooser;
  DirectoryChooser* previous = nullptr;
  SampleCopy sample;
  // Declared after the sample, so members destroyed in reverse order release the form and the
  // reader while the sample still exists.
  std::unique_ptr<TOvr98> form;
  std::unique_ptr<Reader> reader;
  void SetUp() override {
    previous = SetChooser(&chooser);
    // Both switches are read while the form is created and must be set before it. The first makes
    // the form work on the source data that the reader opens below; the second, being false, lets
    // the directory question reach the scripted chooser.
    CtiZdrojovaData = true;
    NeptatSeNaAdresar = false;
    Ovr98Options o;
    o.zrkIni = sample.zrkIni();
    o.programDirectory = sample.root() / "program";
    form = std::make_unique<TOvr98>(o);
    // A fatal failure in SetUp keeps the test body from running, so no test works on a form whose
    // tables are not open. TearDown still runs.
    ASSERT_EQ(form->Status(), Ovr98Status::Open);
    reader = std::make_unique<Reader>(sample.sourceData());
    form->NastavRozsahyNavrhu();  // the views on layer 1, where the form stands
    ui.ui.messages.clear();
  }
  void TearDown() override {
    // The form goes first: its destructor posts pending edits and closes the tables while the
    // chooser and the switch are still those it was created with.
    form.reset();
    SetChooser(previous);
    CtiZdrojovaData = false;
  }
  // Moves to the second sub-compartment, whose layer follows through the master-detail links. The
  // rules reset the intervention views when a layer is edited or posted, not on a mere move, so
  // the call is made here.
  void toLayer3() {
    form->TB_DL.next();
    form->NastavRozsahyNavrhu();
    ASSERT_EQ(form->TB_ETAZ.asInteger("ID"), 3);
  }
  void toSpecies(const std::string& drZkr) {
    for (form->TB_DR.first(); !form->TB_DR.eof(); form->TB_DR.next())
      if (TrimBlanks(form->TB_DR.asString("DR_ZKR")) == drZkr) return;
    // FAIL returns from this helper, which is why it is void; the calling test goes on after it.
    FAIL() << drZkr;
  }
};

// 0.125, 0.375 and -0.625 are exact in binary, so multiplied by 100 they are true ties: 12.5 goes
// to 12, 37.5 to 38 and -62.5 to -62. 4.526 gives 452.6, no tie, and rounds up to 453.
TEST(RoundTo2, HalvesGoToTheEvenHundredth) {
  const struct {
    double in, out;
  } cases[] = {{1.234, 1.23}, {0.125, 0.12}, {0.375, 0.38}, {2.5, 2.5}, {-0.625, -0.62}, {4.526, 4.53}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundTo2(c.in), c.out) << c.in;
}

TEST_F(RulesTest, AStandGroupIsStoredWithVvAndAreasInHundredthsAtOnce) {
  form->TB_SK.edit();
  form->TB_SK.setString("PSK", "");
  form->TB_SK.setFloat("PSK_P", 1.234);
  form->TB_SK.setFloat("PSK_P0", 0.125);
  form->TB_SK.setFloat("PSK_V", 4.526);
  form->TB_SK.post();
  // The engine's texts of numbers carry the decimal comma.
  EXPECT_TRUE(hasRow(reader->rows("PS.DB", {"ID", "PSK", "PSK_P", "PSK_P0", "PSK_V"}),
                     {"1", "vv", "1,23", "0,12", "4,53"}));
}

// The stand groups' and layers' rules on a record give what a post through
// the form stores.
TEST_F(RulesTest, RulesOnARecordGiveWhatThePostThroughTheFormStores) {
  struct Case {
    Table* table;
    std::vector<std::pair<std::string, Value>> values;
  };
  // No expected results are listed: what the form stores is the measure. The empty lists cover
  // null fields, where a null designation becomes "vv" and null areas stay null; the blank text of
  // two spaces counts as no designation too.
  const std::vector<Case> cases = {
      {&form->TB_SK, {{"PSK", Value{std::string("")}}, {"PSK_P", Value{1.234}}, {"PSK_P0", Value{0.125}}, {"PSK_V", Value{4.526}}}},
      {&form->TB_SK, {{"PSK", Value{std::string("  ")}}, {"PSK_P", Value{2.675}}}},
      {&form->TB_SK, {{"PSK", Value{std::string("7")}}, {"PSK_P0", Value{-0.625}}, {"PSK_V", Value{1e6 + 0.005}}}},
      {&form->TB_SK, {}},
      {&form->TB_ETAZ, {{"ETAZ_PP", Value{4.515}}, {"ETAZ_PS", Value{0.125}}}},
      {&form->TB_ETAZ, {{"ETAZ_PS", Value{std::int64_t{3}}}}},
      {&form->TB_ETAZ, {}},
  };
  std::int64_t id = 900;
  for (const Case& c : cases) {
    Table& t = *c.table;
    const auto& fields = t.fields();
    std::vector<Value> record(fields.size());
    // Brings the value to the field's own type first, as the rule on a record accepts an area only
    // as a double. The integer 3 for ETAZ_PS would otherwise make it return false.
    auto put = [&](const std::string& name, const Value& v) {
      record[static_cast<std::size_t>(t.fieldNo(name))] = engine::coerceValue(v, t.fieldDef(name));
    };
    t.append();
    t.setInteger("ID", ++id);
    put("ID", Value{id});
    for (const auto& [name, v] : c.values) {
      t.setValue(name, v);
      put(name, v);
    }
    // The form's row passes the rules here, while the record still holds the values as entered; it
    // is changed further down, by the record version of the same rule.
    t.post();
    // The row as stored (outside the form's detail range: it has no link).
    Table stored(&form->Session());
    stored.setDatabaseName(t.databaseName());
    stored.setTableName(t.tableName());
    stored.open();
    ASSERT_TRUE(stored.locate("ID", {Value{id}})) << id;
    const bool applied = &t == &form->TB_SK ? StandGroupBeforePost(fields, record) : LayerBeforePost(fields, record);
    // False would mean that the row has to go through the form and that the record may be half
    // changed, so comparing it would prove nothing.
    ASSERT_TRUE(applied) << id;
    EXPECT_EQ(record, stored.record()) << id;
  }
}

TEST_F(RulesTest, ALayerIsStoredWithItsAreasInHundredths) {
  form->TB_ETAZ.edit();
  form->TB_ETAZ.setFloat("ETAZ_PP", 4.515);
  form->TB_ETAZ.setFloat("ETAZ_PS", 0.125);
  form->TB_ETAZ.post();
  Table& t = form->TB_ETAZ;
  // The expected value is computed because 4.515 has no exact binary form, so whether it is a tie
  // cannot be read from its decimals. 0.125 is exact and can be written out as 0.12.
  EXPECT_DOUBLE_EQ(t.asFloat("ETAZ_PP"), RoundTo2(4.515));
  EXPECT_DOUBLE_EQ(t.asFloat("ETAZ_PS"), 0.12);
  const auto rows = reader->rows("ETAZ.DB", {"ID", "ETAZ_PS"});
  EXPECT_TRUE(hasRow(rows, {"1", "0,12"}));
}

TEST_F(RulesTest, EditingALayerPutsTheInterventionViewsOnIt) {
  form->TB_DL.next();  // sub-compartment B: layer 3, tended, not felled
  ASSERT_EQ(form->TB_ETAZ.asInteger("ID"), 3);
  // The views are deliberately not reset after the move above: beginning the edit must do it,
  // through the layer's BeforeEdit and AfterEdit rules.
  form->TB_ETAZ.edit();
  EXPECT_EQ(form->TB_NAVRH.recordCount(), 1);
  EXPECT_EQ(form->TB_TEZOB.recordCount(), 0);
  EXPECT_EQ(form->TB_ZAL.recordCount(), 0);
  form->TB_ETAZ.cancel();
}

TEST_F(RulesTest, ANewTendingFellingRowTakesTheDefaultsOfItsLayerAndTheNextIdentifier) {
  const struct {
    int age;
    const char* urgency;
  } cases[] = {{40, "1"}, {41, "2"}, {95, "2"}};
  // Raised before each check, so the first inserted row is expected to get 7.
  std::int64_t id = 6;  // the sample's counter
  for (const auto& c : cases) {
    form->TB_ETAZ.edit();
    // Urgency is "1" below 41 years and "2" from 41 on, so 40 and 41 stand on both sides of the
    // limit.
    form->TB_ETAZ.setInteger("VEK", c.age);
    form->TB_ETAZ.post();
    // The defaults and the identifier are filled in when the row is inserted, hence the checks
    // before the post. The third pass adds a third row to a layer of two species, which the row
    // limit of the older form would refuse.
    form->TB_NAVRH.insert();
    ++id;
    Table& n = form->TB_NAVRH;
    EXPECT_EQ(n.asInteger("ID"), id);
    EXPECT_EQ(TrimBlanks(n.asString("N_NALEHAVOST")), c.urgency) << c.age;
    n.post();
    // The row and the counter are on disk while the form holds both open.
    EXPECT_TRUE(hasRow(reader->rows("NAVRH.DB", {"ID", "Vazba", "N_Druh_vykonu", "N_Zkratka_Dreviny", "N_Nalehavost",
                                                 "Pocet_Zasahu", "N_Objem", "Duvod"}),
                       {std::to_string(id), "1", "11", "SM", c.urgency, "1", "0", "0"}))
        << c.age;
    // The drawn counter may still be an unposted edit of TB_ID; the rule after the row's post
    // posts it before flushing.
    EXPECT_EQ(reader->counter("NAVRH"), std::to_string(id));
  }
}

TEST_F(RulesTest, ANewRegenerationFellingRowIsUrgentTwoWithItsWayOfMarking) {
  toLayer3();
  // Takes its species from the current row of TB_DR. Urgency is "2" whatever the age, since the
  // age limit applies to kind 11 alone.
  form->TB_TEZOB.insert();
  form->TB_TEZOB.post();
  EXPECT_TRUE(hasRow(reader->rows("NAVRH.DB", {"ID", "Vazba", "N_Druh_vykonu", "N_Zkratka_Dreviny", "N_Nalehavost",
                                               "ZpZadTV"}),
                     {"7", "3", "10", "SM", "2", "1"}));
}

TEST_F(RulesTest, ASpeciesPostPlansTendingOnlyForASpeciesWithoutIt) {
  toLayer3();  // spruce and beech; beech alone has tending felling
  auto tendingOf = [&](const std::string& species) {
    int n = 0;
    for (const auto& r : reader->rows("NAVRH.DB", {"Vazba", "N_Druh_vykonu", "N_Zkratka_Dreviny"}))
      n += r == std::vector<std::string>{"3", "11", species};
    return n;
  };
  toSpecies("BK");
  form->TB_DR.edit();
  form->TB_DR.setInteger("ZAST", 41);
  // One tending row against two species rows lets the rule go on, but beech already has its own,
  // so nothing is inserted.
  form->TB_DR.post();
  EXPECT_EQ(tendingOf("BK"), 1);  // never a second row for the species
  EXPECT_EQ(tendingOf("SM"), 0);
  toSpecies("SM");
  form->TB_DR.edit();
  form->TB_DR.setInteger("ZAST", 59);
  form->TB_DR.post();
  // The species post only begins the spruce row and leaves it in insert state; it reaches the file
  // with this post.
  form->TB_NAVRH.post();
  EXPECT_EQ(tendingOf("SM"), 1);
  EXPECT_EQ(form->TB_NAVRH.recordCount(), 2);
  // Layer 1 has no tending felling: its species posts plan none.
  form->TB_DL.first();
  form->NastavRozsahyNavrhu();
  ASSERT_EQ(form->TB_ETAZ.asInteger("ID"), 1);
  toSpecies("BK");
  form->TB_DR.edit();
  // Neither view qualifies: tending has 0 rows, so there is no plan to extend, and regeneration
  // has 2 rows for 2 species, so none is lacking.
  form->TB_DR.post();
  EXPECT_EQ(form->TB_NAVRH.recordCount(), 0);
  EXPECT_EQ(form->TB_TEZOB.recordCount(), 2);  // both species have theirs
}

TEST_F(RulesTest, APartlyFilledSpeciesRowIsKeptWhenTheNextIsBegun) {
  const std::size_t stored = reader->rows("DREVINA.DB", {"ID"}).size();
  form->TB_DR.insert();
  form->TB_DR.setInteger("ID", 50);
  form->TB_DR.setValue("VAZBA", Value{std::int64_t{1}});
  form->TB_DR.setInteger("ZAST", 10);
  form->TB_DR.post();
  // Beginning a new row runs the check on the current one. It has no abbreviation, but ZAST holds
  // 10, so it is not blank and stays.
  form->TB_DR.insert();
  form->TB_DR.cancel();
  EXPECT_EQ(form->TB_DR.recordCount(), 3);
  // A row holding nothing is dropped.
  form->TB_DR.insert();
  form->TB_DR.setInteger("ID", 51);
  form->TB_DR.setValue("VAZBA", Value{std::int64_t{1}});
  form->TB_DR.post();
  // The check looks at the current row alone, so the cursor must stand on row 51. Its identifier
  // and link do not count as content, and the next insert removes it.
  form->TB_DR.locate("ID", {Value{std::int64_t{51}}});
  form->TB_DR.insert();
  form->TB_DR.cancel();
  EXPECT_EQ(form->TB_DR.recordCount(), 3);
  EXPECT_EQ(reader->rows("DREVINA.DB", {"ID"}).size(), stored + 1);
}

TEST_F(RulesTest, AfforestationRowsAreStoredOnlyForKindsOneToFiveWithAKnownOrNoSpecies) {
  const struct {
    int kind;
    const char* species;
    bool stored;
    const char* message;
  } cases[] = {
      {3, "XYZ", false, "Chybně zales.dřevina 1Aa 10 \"XYZ\""},
      {3, "", true, nullptr},
      {5, "BK", true, nullptr},
      {0, "SM", false, "Druh zalesnění \"0\" nelze uložit, povolené druhy jsou 1 až 5."},
      {6, "SM", false, "Druh zalesnění \"6\" nelze uložit, povolené druhy jsou 1 až 5."},
      {7, "SM", false, "Druh zalesnění \"7\" nelze uložit, povolené druhy jsou 1 až 5."},
  };
  int id = 100;
  ASSERT_EQ(form->TB_ZAL.recordCount(), 1);
  for (const auto& c : cases) {
    ui.ui.messages.clear();
    Table& z = form->TB_ZAL;
    z.insert();
    // The rules draw no identifier for an afforestation row on insert, so the test gives one and
    // later finds the row by it.
    z.setInteger("ID", ++id);
    z.setInteger("VAZBA", 1);
    z.setInteger("N_DRUH_VYKONU", c.kind);
    z.setString("N_ZKRATKA_DREVINY", c.species);
    // 0.504 becomes 50.4 hundredths and rounds to 50, read back as "0,5". The final check thus
    // covers both the storing and the rounding.
    z.setFloat("N_PLOCHA", 0.504);
    if (c.stored) {
      z.post();
      EXPECT_TRUE(ui.ui.messages.empty()) << c.kind;
    } else {
      EXPECT_THROW(z.post(), EAbort) << c.kind;
      ASSERT_EQ(ui.ui.messages.size(), 1u) << c.kind;
      EXPECT_EQ(ui.ui.messages[0], c.message);
      EXPECT_EQ(z.state(), engine::TableState::Edit);  // back on its current row
      // A refusal cancels the new row and puts the remaining current row into edit. That edit is
      // left here, so the next case inserts from browsing.
      z.cancel();
    }
    const auto rows = reader->rows("NAVRH.DB", {"ID", "N_Plocha"});
    const std::string idText = std::to_string(id);
    EXPECT_EQ(hasRow(rows, {idText, "0,5"}), c.stored) << c.kind;
  }
}

TEST_F(RulesTest, ASecondDamageOfOneKindForASpeciesIsRefusedAndItsRowGone) {
  Table& d = form->Tb_Poskoz;
  ASSERT_EQ(d.recordCount(), 2);
  d.insert();
  EXPECT_EQ(d.asInteger("VAZBA"), 1);  // the current species
  d.setInteger("DRUH_POSKOZENI", 26);
  d.setInteger("STUPEN_POSKOZENI", 3);
  EXPECT_THROW(d.post(), EAbort);
  EXPECT_EQ(ui.ui.messages,
            std::vector<std::string>{
                "U jedné dřeviny se nemůže vyskytovat dvakrát stejny druh poškozeni. Ruším poslední řádek."});
  d.cancel();
  EXPECT_EQ(d.recordCount(), 2);
  EXPECT_EQ(reader->rows("POSKOZ.DB", {"Vazba"}).size(), 2u);
  // Another kind is stored, and a stored row edited keeping its kind is
  // no duplicate of itself.
  ui.ui.messages.clear();
  d.insert();
  d.setInteger("DRUH_POSKOZENI", 27);
  d.setInteger("STUPEN_POSKOZENI", 1);
  d.post();
  d.locate("DRUH_POSKOZENI", {Value{std::int64_t{26}}});
  // Beginning the edit remembers the key 1 and 26. As the post finds it unchanged, it skips the
  // look-up, which would find this very row.
  d.edit();
  d.setInteger("STUPEN_POSKOZENI", 4);
  d.post();
  EXPECT_TRUE(ui.ui.messages.empty());
  const auto rows = reader->rows("POSKOZ.DB", {"Vazba", "Druh_poskozeni", "Stupen_poskozeni"});
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_TRUE(hasRow(rows, {"1", "27", "1"}));
  EXPECT_TRUE(hasRow(rows, {"1", "26", "4"}));
}

// The rule finds a stored kind by the species and the kind together, also
// among rows another program wrote since the rule last looked.
TEST_F(RulesTest, ADamageKindAnotherProgramStoredIsRefusedForItsSpeciesOnly) {
  Table& d = form->Tb_Poskoz;
  // Tells whether the row was stored. Only the rules' refusal counts as "no"; another error, such
  // as a lock, escapes and fails the test.
  auto post = [&](std::int64_t kind) {
    d.insert();
    d.setInteger("DRUH_POSKOZENI", kind);
    d.setInteger("STUPEN_POSKOZENI", 1);
    try {
      d.post();
    } catch (const EAbort&) {
      d.cancel();
      return false;
    }
    return true;
  };
  ASSERT_TRUE(post(27));  // the rule's look-up is open from here on
  {
    engine::Session other;
    auto& db = other.addDatabase("W");
    db.setParams({"PATH=" + sample.sourceData().string()});
    db.open();
    Table w(&other);
    w.setDatabaseName("W");
    w.setTableName("POSKOZ.DB");
    w.open();
    for (const auto& [vazba, kind] : {std::pair{1, 28}, std::pair{999, 29}, std::pair{999, 27}}) {
      w.append();
      w.setInteger("VAZBA", vazba);
      w.setInteger("DRUH_POSKOZENI", kind);
      w.setInteger("STUPEN_POSKOZENI", 2);
      w.post();
    }
    // Sent to the file before the form posts again, since the rule's open look-up refreshes itself
    // from there.
    w.flushBuffers();
  }
  // 28 is refused because the other session stored it for species 1, and 27 because this test did.
  // 29 exists for species 999 alone, so species 1 may have it; 30 is new.
  const struct {
    std::int64_t kind;
    bool stored;
  } cases[] = {{28, false}, {29, true}, {27, false}, {30, true}};
  for (const auto& c : cases) {
    ui.ui.messages.clear();
    EXPECT_EQ(post(c.kind), c.stored) << c.kind;
    EXPECT_EQ(ui.ui.messages.size(), c.stored ? 0u : 1u) << c.kind;
  }
  const auto rows = reader->rows("POSKOZ.DB", {"Vazba", "Druh_poskozeni"});
  // Two rows of the sample, the first 27, three from the other session, then 29 and 30: eight in
  // all.
  EXPECT_EQ(rows.size(), 2u + 1 + 3 + 2);
  EXPECT_TRUE(hasRow(rows, {"1", "29"}));
  EXPECT_TRUE(hasRow(rows, {"1", "30"}));
}

}  // namespace
}  // namespace lhp::sources
