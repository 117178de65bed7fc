// The walk of the check engine: its order, its structural anomalies, the
// protected checks and elements that share a key.
#include "checker/check_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "checker/built_checks.h"
#include "checker/check_catalog.h"
#include "checker/plan_fixture_test.h"
#include "framework/core/property_access.h"

namespace lhp::checker {
namespace {

using testing::add;
using ::testing::ElementsAreArray;

// Fixture for walking a small ready-made plan with routines that only note they were called. A
// test puts its own table into a CheckEngine, walks the compartment `odd`, then compares what its
// routines noted, and the rows in the error table, with what the walk should give. The framework
// makes a new fixture for each test, so `calls` starts empty.
class CheckEngineTest : public testing::PlanFixture {
 protected:
  // A recording entry for every number the walk can call.
  CheckTable recordingTable() {
    CheckTable t;
    // A set, because one number can stand in the lists of several levels (72, 84 and 7 do) while
    // the table holds one routine per number.
    std::set<int> numbers;
    for (auto level : {CheckLevel::Compartment, CheckLevel::SubCompartment, CheckLevel::Stand, CheckLevel::OtherArea,
                       CheckLevel::OtherLand, CheckLevel::Unstocked, CheckLevel::Category, CheckLevel::StandGroup,
                       CheckLevel::Layer, CheckLevel::Species, CheckLevel::Damage, CheckLevel::Afforestation})
      for (int n : checksOfLevel(level)) numbers.insert(n);
    for (int n : protectedSpeciesChecks()) numbers.insert(n);
    for (int n : numbers)
      t[n] = [this, n](CheckContext&) { calls.push_back(n); };
    return t;
  }

  std::vector<int> calls;
};

constexpr int G = kAreaQualityGroup;

TEST_F(CheckEngineTest, WalksTheLevelsInTheirFixedOrder) {
  CheckEngine engine(recordingTable());
  engine.KontrolujOddeleni(*odd, table, TMnozinaKontrol::All());
  // The walk is depth first, and a number comes back wherever its level comes round again: 72 is
  // called five times, for the compartment, the other area, the other land, the unstocked land and
  // the group. Moving an entry within a level's list, or moving a level, breaks this comparison.
  // The protected block 65, 66, 94, 95 closes the species row, before its damage.
  const std::vector<int> expected = {
      72, 103,                                                                              // compartment
      1, 2, 5, 84,                                                                          // sub-compartment
      3, 4, 6, 84, 8, 7, 18, 19, 11, 20, 21, 22, 30, 32, 39, 40, 97, 101, 102,              // stand
      72, 70, 71, G,                                                                        // other area
      72, 70, 71, G, 99,                                                                    // other land
      72, 70, 71, G,                                                                        // unstocked land
      7,                                                                                    // category
      83, 111, 114, 23, 24, 25, 105, 106, 107, 108, 26, 29, 31, 16, 72, 70, 71, G, 96,      // group
      10, 9, 27, 12, 13, 62, 63, 64, 14, 15, 17, 41, 42, 43, 44, 45, 46, 100, 47, 49, 50,  // layer
      51, 52, 53, 54, 56, 57, 59, 60, 58, 55, 67, 82, 104, 85, 86, 87, 89, 91, 90, 93, 92, 112,
      33, 34, 35, 36, 110, 109, 113, 65, 66, 94, 95,                                        // species
      37, 88,                                                                               // damage
      28, 38, 48,                                                                           // afforestation
  };
  EXPECT_THAT(calls, ElementsAreArray(expected));
  // The recording routines write no findings, so a row here could come only from the walk itself,
  // as an anomaly.
  EXPECT_TRUE(rows().empty());
}

TEST_F(CheckEngineTest, ChecksSeeTheElementOfTheirLevelAsCurrent) {
  // The second stand has no groups below it, so the species, damage and afforestation routines run
  // for stand "a" alone.
  add<TPorost>(dil->PorostMN(), "b")->SetPOR("b");
  std::vector<std::string> seen;
  CheckTable t;
  t[3] = [&](CheckContext& c) { seen.push_back(c.porost().POR()); };
  t[33] = [&](CheckContext& c) { seen.push_back(c.drevina().DR_ZKR()); };
  t[37] = [&](CheckContext& c) { seen.push_back(std::to_string(c.poskozeni().POSKOZ_D())); };
  t[28] = [&](CheckContext& c) { seen.push_back(c.zalesneni().ZAL_DR()); };
  CheckEngine(t).KontrolujOddeleni(*odd, table, TMnozinaKontrol::All());
  // "b" comes last because everything under stand "a" is finished before the next stand is made
  // current.
  EXPECT_THAT(seen, ElementsAreArray({"a", "SM ", "26", "BK ", "b"}));
}

TEST_F(CheckEngineTest, SpeciesRowWhoseNameIsNotItsKeyIsOneAnomalyAndItsSubtreeIsSkipped) {
  // The row's code is SM, so neither the padded key "DREV SM " nor the stored form "DREV SM"
  // matches this name, and the row cannot be made current.
  dr->SetName("DREV cizí");
  CheckEngine engine(recordingTable());
  engine.KontrolujOddeleni(*odd, table, TMnozinaKontrol::All());
  // Damage checks 37 and 88 are in the list too: they hang below the species row and are skipped
  // with it.
  for (int n : {33, 34, 35, 36, 110, 109, 113, 65, 66, 94, 95, 37, 88}) EXPECT_EQ(std::count(calls.begin(), calls.end(), n), 0) << n;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), 28), 1);  // the layer's afforestation still
  ASSERT_EQ(rows().size(), 1u);
  const ErrorRow r = rows()[0];
  EXPECT_EQ(r.CisKont, 999);
  EXPECT_EQ(r.Odd, 7);
  EXPECT_EQ(r.Dil, "A");
  EXPECT_EQ(r.Por, "a");
  // The group and the layer were current when the species lookup failed, so the anomaly carries
  // the full designation down to the layer.
  EXPECT_EQ(r.Skup, psk->PSK());
  EXPECT_EQ(r.Etaz, etaz->ETAZ());
  // The text is kNilSpecies, then the code in quotes without its padding, then the row's name and
  // a closing quote.
  EXPECT_EQ(r.Poznamka, " Dřevina=nil.\"SM\"DREV cizí\"");
}

TEST_F(CheckEngineTest, ASpeciesRowNamedByItsStoredCodeIsFound) {
  dr->SetName("DREV SM");  // as the 1998 loader names it; the key is "SM "
  CheckEngine engine(recordingTable());
  engine.KontrolujOddeleni(*odd, table, TMnozinaKontrol::All());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), 33), 1);
  EXPECT_TRUE(rows().empty());
}

// Species rows are found by their padded code, else by the code as stored;
// a row that another row's padded name answers for is recorded as a
// duplicate when it is walked, before its own checks.
TEST_F(CheckEngineTest, SpeciesRowsAreFoundByPaddedOrStoredCode) {
  struct Case {
    std::vector<std::string> names;  // of rows coded SM, BK, ... in turn unless the code repeats
    std::vector<std::string> codes;
    // A plain number is the row's ZAST, its position in the case counted from 1, so it shows which
    // row was really current when check 33 ran.
    std::vector<std::string> rows;   // the anomalies and each row's share, in order
  };
  const std::string duplicate = " Dřevina \"SM \" je v množině podruhé (duplicitní klíč).";
  // In the third case row 1 is looked up as "DREV SM " first, which is row 2's name, so row 1 is
  // the duplicate. In the fourth no name has the padding, the stored form "DREV SM" finds row 1
  // for both, and row 2 is the duplicate. In the last case one name begins with the other and they
  // still count as different keys.
  const std::vector<Case> cases = {
      {{"DREV SM ", "DREV BK"}, {"SM", "BK"}, {"1", "2"}},
      {{"DREV BK", "DREV SM "}, {"BK", "SM"}, {"1", "2"}},
      {{"DREV SM", "DREV SM "}, {"SM", "SM"}, {duplicate, "1", "2"}},
      // Names are compared in ASCII letter case: the second row is the first one's.
      {{"DREV SM", "DREV sm"}, {"SM", "SM"}, {"1", duplicate, "2"}},
      {{"DREV sm", "DREV SM"}, {"SM", "SM"}, {"1", duplicate, "2"}},
      // A long code and the row after it.
      {{"DREV SMRK", "DREV SM"}, {"SMRK", "SM"}, {"1", "2"}},
  };
  CheckTable t;
  t[33] = [](CheckContext& c) { c.ZapisChybu(33, std::to_string(c.drevina().ZAST()), 4); };
  for (const Case& c : cases) {
    // The first element is taken out until none is left, since positions shift after each removal.
    // The fixture's `dr` is among those removed and must not be used in this test.
    TDrevinaMN* set = etaz->DrevinaMN();
    while (set->Count() > 0) set->FreeElement(set->GetElement(0));
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      TDrevina* d = add<TDrevina>(set, c.codes[i]);
      d->SetDR_ZKR(c.codes[i]);
      d->SetZAST(static_cast<std::int32_t>(i + 1));
      // The name is set last, so the case's spelling stands whatever name the row was given when
      // it was added.
      d->SetName(c.names[i]);
    }
    // The error table starts afresh for each case; otherwise the rows of the earlier cases would
    // be compared again.
    VytvorTabulkuChyb(table, session);
    CheckEngine(t).KontrolujOddeleni(*odd, table, TMnozinaKontrol::All());
    std::vector<std::string> got;
    for (const ErrorRow& r : rows()) got.push_back(r.Poznamka);
    EXPECT_EQ(got, c.rows) << c.names[0] << ", " << c.names[1];
  }
}

TEST_F(CheckEngineTest, TheBuiltTableOnACleanCompartmentWritesNothing) {
  KontrolujOddeleni(*odd, table, TMnozinaKontrol::None());
  EXPECT_TRUE(rows().empty());
  dr->SetName("DREV cizí");
  // With no check switched on the broken species row is still recorded: anomaly 999 comes from the
  // walk and does not depend on a bit in the set.
  KontrolujOddeleni(*odd, table, TMnozinaKontrol::None());
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].CisKont, 999);
}

// A walk's rows reach the table together when the walk ends, in the order
// the checks wrote them, also when a check ends the walk.
TEST_F(CheckEngineTest, TheRowsOfAWalkArePostedInTheirOrderWhenItEnds) {
  // A second handle on the same table sees just what has been posted, not the rows the engine
  // still holds in memory.
  engine::Table reader{&session};
  reader.setDatabaseName(dir.path().string());
  reader.setTableName(kErrorTableName);
  reader.open();
  CheckTable t;
  t[1] = [&](CheckContext& c) {
    // The last argument is the depth of the designation: 1 fills in the sub-compartment "A", 0
    // leaves it empty, and 2 reaches the stand "a".
    c.ZapisChybu(1, "první", 1);
    c.ZapisChybu(1, "druhý", 0);
    EXPECT_EQ(readErrorRows(reader).size(), 0u);  // nothing yet while the walk goes on
  };
  t[3] = [&](CheckContext& c) {
    c.ZapisChybu(3, "třetí", 2);
    // Check 3 is not a protected one, so its error leaves the walk. The three rows waiting at that
    // moment must still be posted.
    throw CheckError("konec");
  };
  EXPECT_THROW(CheckEngine(t).KontrolujOddeleni(*odd, table, TMnozinaKontrol::All()), CheckError);
  const std::vector<ErrorRow> got = readErrorRows(reader);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Poznamka, "první");
  EXPECT_EQ(got[0].Dil, "A");
  EXPECT_EQ(got[1].Poznamka, "druhý");
  EXPECT_FALSE(got[1].Dil.has_value());
  EXPECT_EQ(got[2].Poznamka, "třetí");
  EXPECT_EQ(got[2].Por, "a");
}

TEST_F(CheckEngineTest, AFailingProtectedCheckIsRecordedOnceAndTheBlockGoesOn) {
  TDrevina* second = add<TDrevina>(etaz->DrevinaMN(), "BK");
  second->SetDR_ZKR("BK");
  std::vector<std::string> calls94;
  std::vector<std::string> damage;
  CheckTable t;
  t[65] = [&](CheckContext& c) {
    // This is not a CheckError: the protected block also has to catch other standard exceptions,
    // and put their text into the anomaly row.
    if (c.drevina().DR_ZKR() == "SM ") throw std::runtime_error("objem mimo tabulky");
  };
  t[66] = [&](CheckContext& c) { c.ZapisChybu(66, "66 " + c.drevina().DR_ZKR(), 4); };
  t[94] = [&](CheckContext& c) {
    calls94.push_back(c.drevina().DR_ZKR());
    if (c.drevina().DR_ZKR() == "BK ") throw CheckError("bez tabulky");
  };
  t[95] = [&](CheckContext& c) { c.ZapisChybu(95, "95 " + c.drevina().DR_ZKR(), 4); };
  t[37] = [&](CheckContext& c) { damage.push_back(std::to_string(c.poskozeni().POSKOZ_D())); };
  CheckEngine engine(t);
  std::vector<std::string> boxes;
  engine.setMessageSink([&](const std::string& s) { boxes.push_back(s); });
  engine.KontrolujOddeleni(*odd, table, TMnozinaKontrol::All());

  // Check 94 runs for SM although 65 failed before it, and its own failure for BK does not make it
  // run again.
  EXPECT_THAT(calls94, ElementsAreArray({"SM ", "BK "}));  // each once
  // The failure of 65 does not cut off the species row: its damage is still walked afterwards.
  EXPECT_THAT(damage, ElementsAreArray({"26"}));
  const std::string where = etaz->CeleOznaceni();
  // The number in the message is the place in the block, not the check's number: 65 is first and
  // 94 third. Both species are in one layer, so the designation is the same.
  EXPECT_THAT(boxes, ElementsAreArray({"Chyba 1 ve skupině " + where, "Chyba 3 ve skupině " + where}));
  std::vector<std::pair<int, std::string>> got;
  for (const auto& r : rows()) got.emplace_back(*r.CisKont, r.Poznamka);
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].first, 999);
  EXPECT_THAT(got[0].second, ::testing::HasSubstr("kontrola 65 dřeviny \"SM\" selhala: objem mimo tabulky"));
  EXPECT_EQ(got[1], std::make_pair(66, std::string("66 SM ")));
  EXPECT_EQ(got[2], std::make_pair(95, std::string("95 SM ")));
  EXPECT_EQ(got[3], std::make_pair(66, std::string("66 BK ")));
  EXPECT_EQ(got[4].first, 999);
  EXPECT_THAT(got[4].second, ::testing::StartsWith("Chyba 3 ve skupině"));
  EXPECT_EQ(got[5], std::make_pair(95, std::string("95 BK ")));
}

TEST_F(CheckEngineTest, TwoStandsOfOneKeyAreBothExaminedAndTheSecondIsRecorded) {
  TPorost* first = add<TPorost>(dil->PorostMN(), "c");
  first->SetPOR("c");
  first->SetKAT_SPEC(1);
  TPorost* second = add<TPorost>(dil->PorostMN(), "c");
  second->SetPOR("c");
  second->SetKAT_SPEC(2);
  std::vector<int> seen;
  CheckTable t;
  t[11] = [&](CheckContext& c) {
    seen.push_back(c.porost().KAT_SPEC());
    if (c.porost().KAT_SPEC() == 2) c.ZapisChybu(11, "jen druhý", 2);
  };
  CheckEngine(t).KontrolujOddeleni(*odd, table, TMnozinaKontrol::All());
  // The 0 is the fixture's stand "a". The 2 shows that the walk makes the second "c" itself
  // current; a lookup by key would give the first one again and the result would be 0, 1, 1.
  EXPECT_THAT(seen, ElementsAreArray({0, 1, 2}));
  const auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  // The duplicate is recorded before the second stand's own checks, so its row precedes the
  // finding of check 11.
  EXPECT_EQ(r[0].CisKont, 999);
  EXPECT_EQ(r[0].Por, "c");
  EXPECT_EQ(r[0].Poznamka, " Porost \"c\" je v množině podruhé (duplicitní klíč).");
  EXPECT_EQ(r[1].CisKont, 11);
  EXPECT_EQ(r[1].Por, "c");
  EXPECT_EQ(r[1].Poznamka, "jen druhý");
}

TEST_F(CheckEngineTest, AMissingElementOfTheChainIsACheckErrorNotACrash) {
  CheckTable t;
  t[72] = [&](CheckContext& c) {
    // Check 72 is called at several levels; the test is for the first call, where the walk has set
    // no stand yet and the getter has to read the chain.
    if (c.level() == CheckLevel::Compartment) (void)c.porost();
  };
  // With no current sub-compartment the chain breaks above the stand, and the getter must throw
  // instead of handing out a reference to nothing.
  odd->DilecMN()->SetAktualniPrvek(nullptr);
  EXPECT_THROW(CheckEngine(t).KontrolujOddeleni(*odd, table, TMnozinaKontrol::All()), CheckError);
}

// Every entry of the built table is a check box's, or the area-quality
// group, which builds the boxes 68, 69 and 98.
// The checks' reads of a named property answer what the reads by name do,
// for each class that is asked the same name in turn.
TEST_F(CheckEngineTest, PropertiesReadByLiteralAreThoseReadByName) {
  WritePropByName(etaz, "PRO_POC", "2");
  WritePropByName(etaz, "HS", "12");
  WritePropByName(psk, "SLT", "3K");
  WritePropByName(por, "OLH", "5");
  // The layer is asked again at the end, after objects of other classes were asked the same names,
  // so an answer remembered for the wrong class would show up.
  const Object* const objects[] = {etaz, psk, por, dr, etaz};
  const char* const names[] = {"PRO_POC", "TV_POC", "HS", "SLT", "LT", "OLH", "MAJ_KOD", "DR_ZKR", "NoSuchProperty",
                               ""};
  for (const Object* o : objects) {
    for (const char* name : names) {
      EXPECT_EQ(ReadPropByLiteral(*o, name), ReadPropAsText(o, name)) << o->classInfo().name() << " " << name;
      // Reading as an integer by name is a method of TElement, so that comparison is made just for
      // objects of that type.
      if (const auto* e = dynamic_cast<const TElement*>(o)) {
        EXPECT_EQ(ReadPropByLiteralAsInteger(*o, name), e->ReadPropertyAsInteger(name))
            << o->classInfo().name() << " " << name;
      }
    }
  }
}

TEST(CheckCatalog, EveryBuiltCheckHasItsBoxAndOnlyBuiltChecksCountAsBuilt) {
  for (const auto& [number, routine] : builtChecks()) {
    // The group's key is a table entry and not a check number, so no box is expected for it.
    if (number != kAreaQualityGroup) {
      EXPECT_NE(findCheckBox(number), nullptr) << number;
    }
  }
  // Gathered from the entries themselves, so that isCheckBuilt is compared in both directions: a
  // box counts as built exactly when some entry records its number.
  std::set<int> recorded;
  for (const auto& [entry, routine] : builtChecks())
    for (int n : recordedBy(entry)) recorded.insert(n);
  for (const auto& box : checkBoxes()) EXPECT_EQ(isCheckBuilt(box.number), recorded.count(box.number) == 1) << box.number;
  // The comparisons made in check 72's pass and the area-quality group's numbers.
  for (int n : {68, 69, 73, 74, 75, 76, 77, 78, 79, 80, 81, 98, 115}) EXPECT_TRUE(isCheckBuilt(n)) << n;
  EXPECT_FALSE(isCheckBuilt(kAreaQualityGroup));
}

}  // namespace
}  // namespace lhp::checker
