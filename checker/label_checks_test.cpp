// The label checks over small hand-built compartments.
#include "checker/label_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

#include "checker/plan_fixture_test.h"
#include "forest/code_lists/code_list.h"
#include "forest/code_lists/code_list_fixture_test.h"
#include "framework/core/ui_services.h"

namespace lhp::checker {
namespace {

using testing::add;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// Each label goes through both functions, so a capital must give nothing in the stand series and a
// small letter nothing in the sub-compartment series. "@" and "`" are the codes just before "A"
// and "a" and catch a range that starts one too low.
TEST(LetterSeries, PredecessorsSkipTheForbiddenLettersAndNeedOneLetterOfTheSeries) {
  struct Case {
    const char* label;
    std::optional<std::string> dilec, porost;
  };
  const Case cases[] = {
      {"B", "A", std::nullopt},           {"A", std::nullopt, std::nullopt}, {"J", "H", std::nullopt},
      {"R", "P", std::nullopt},           {"Q", "P", std::nullopt},          {"I", "H", std::nullopt},
      {"Z", "Y", std::nullopt},           {"b", std::nullopt, "a"},          {"a", std::nullopt, std::nullopt},
      {"j", std::nullopt, "h"},           {"r", std::nullopt, "p"},          {"q", std::nullopt, "p"},
      {"AB", std::nullopt, std::nullopt},  // no "@" for a label of two letters
      {"ab", std::nullopt, std::nullopt}, {"", std::nullopt, std::nullopt},  {"@", std::nullopt, std::nullopt},
      {"`", std::nullopt, std::nullopt},  {"Č", std::nullopt, std::nullopt},  // a letter with a diacritic is no letter
                                                                              // of the series
      {"č", std::nullopt, std::nullopt},  {"1", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The label is streamed into the failure text because the loop would otherwise not tell which
    // case failed.
    EXPECT_EQ(PredchoziDilec(c.label), c.dilec) << c.label;
    EXPECT_EQ(PredchoziPorost(c.label), c.porost) << c.label;
  }
}

// (check, Dil, Por, message) as stored; "\\N" for a field the row's depth leaves empty.
using Row = std::tuple<int, std::string, std::string, std::string>;
// Stands for an absent optional in the expected rows, so that a missing label can't be confused
// with an empty string.
constexpr const char* N = "\\N";

// Builds a compartment from labels, runs chosen checks through the real engine and reads the error
// table back as tuples. Tests that loop over cases call fresh() before each one, so that neither
// elements nor rows carry over.
class LabelChecksTest : public testing::PlanFixture {
 protected:
  void SetUp() override {
    PlanFixture::SetUp();
    fresh();
  }
  // A compartment of its own with the labels each case gives, and an empty error table.
  void fresh() {
    // Adds a further compartment rather than emptying the old one; odd8 then points to the newest,
    // and the helpers below build on that one.
    odd8 = add<TOddeleni>(unit.OddeleniMN(), "8");
    odd8->SetODD(8);
    VytvorTabulkuChyb(table, session);
    // Messages are recorded apart from the error table and need their own reset.
    ui.ui.messages.clear();
  }
  // The label serves both as the element's key and as its DIL. Tests that need an element made
  // current without a usable label do that step themselves.
  TDilec* dilec(const std::string& label) {
    TDilec* d = add<TDilec>(odd8->DilecMN(), label);
    d->SetDIL(label);
    return d;
  }
  TPorost* porost(TDilec* d, const std::string& label) {
    TPorost* p = add<TPorost>(d->PorostMN(), label);
    p->SetPOR(label);
    return p;
  }
  // Sub-compartments of one stand "a" each.
  void series(const std::string& capitals) {
    // Goes byte by byte, so it suits plain ASCII letters only; a label such as "Č" has to go
    // through dilec().
    for (char c : capitals) porost(dilec(std::string(1, c)), "a");
  }
  static TMnozinaKontrol only(std::initializer_list<int> numbers) {
    TMnozinaKontrol set;
    for (int n : numbers) set.include(n);
    return set;
  }
  // The table holds just the label checks, and `numbers` decides which of them are enabled. The
  // result is every row stored since the last fresh(), so a second run in the same test would also
  // return the first run's rows.
  std::vector<Row> run(std::initializer_list<int> numbers) {
    CheckTable t;
    addLabelChecks(t);
    CheckEngine(t).KontrolujOddeleni(*odd8, table, only(numbers));
    return stored();
  }
  std::vector<Row> stored() {
    std::vector<Row> out;
    // The check number is dereferenced without a test, so each stored row must have one. Absent
    // labels become N.
    for (const ErrorRow& r : rows()) out.emplace_back(*r.CisKont, r.Dil.value_or(N), r.Por.value_or(N), r.Poznamka);
    return out;
  }

  ScopedRecordingUi ui;
  TOddeleni* odd8 = nullptr;
};

const std::string kDilLength = "Chybné označení dílce - počet znaků různý od jedné";
const std::string kDilLetter = "Chybné označení dílce - Dílec musí být označen velkým písmenem.";
const std::string kPorLength = "Chybné označení porostu - počet znaků různý od jedné";
const std::string kPorLetter = "Chybné označení porostu - Porost musí být označen malým písmenem.";
const std::string kOther = "Porost je jiný než dílec";

// A has no predecessor and B finds A, so only D, which asks for C, gives a row. The row stands at
// D because the missing element has no place of its own.
TEST_F(LabelChecksTest, AGapInTheSubCompartmentSeriesIsReportedAtTheLetterAfterIt) {
  series("ABD");
  EXPECT_THAT(run({2}), ElementsAre(Row{2, "D", N, "Chybí předcházející dílec \"C\""}));
}

// J must accept H and R must accept P as predecessor, at both levels. The stand "a" comes from
// series(), so the loop starts at "b".
TEST_F(LabelChecksTest, ASeriesThatLeavesOutIAndQHasNoGaps) {
  series("ABCDEFGHJKLMNOPRSTUVWXYZ");
  TDilec* a = odd8->DilecJmenem("A");
  for (const char* s : {"b", "c", "d", "e", "f", "g", "h", "j", "k", "l", "m", "n", "o", "p", "r", "s"}) porost(a, s);
  EXPECT_THAT(run({2, 4, 84}), IsEmpty());
}

// Stand "a" satisfies 4 and 6. Stand "c" fails both: "b" is missing, and "C" is not the
// sub-compartment's "A". Check 5 counts two stands and reports once, at the sub-compartment.
TEST_F(LabelChecksTest, TwoStandsInASubCompartmentFollowOneConventionOrTheOther) {
  TDilec* a = dilec("A");
  porost(a, "a");
  porost(a, "c");
  EXPECT_THAT(run({4, 5, 6}), UnorderedElementsAreArray({
                                  Row{5, "A", N, "V dilci není jen jeden porost"},
                                  Row{4, "A", "c", "Chybí předcházející porost \"b\""},
                                  Row{6, "A", "c", kOther},
                              }));
}

// The label columns of a row hold one character, so a longer label is expected cut to its first
// letter, with the full label put before the message: "AB" gives Dil "A" and a text starting with
// Dil="AB".
TEST_F(LabelChecksTest, LengthAndLetterOfALabelAreTwoFindings) {
  struct Case {
    const char* dil;
    const char* por;
    std::vector<Row> rows;
  };
  // The expected openings of the message for labels that don't fit their column. When both labels
  // are too long, one opening names both, as the "AB"/"ab" case spells out.
  const std::string ab = "Por=\"ab\": ", Ab = "Por=\"Ab\": ", AB = "Dil=\"AB\": ";
  const Case cases[] = {
      {"A", "a", {}},
      {"A", "ab", {Row{3, "A", "a", ab + kPorLength}, Row{6, "A", "a", ab + kOther}}},
      {"A",
       "Ab",
       {Row{3, "A", "A", Ab + kPorLength}, Row{3, "A", "A", Ab + kPorLetter}, Row{6, "A", "A", Ab + kOther}}},
      {"A", "A", {Row{3, "A", "A", kPorLetter}}},  // in capitals it is the sub-compartment's letter
      // A letter with a diacritic is no letter, and only a to z change case.
      {"Č", "č", {Row{1, "Č", N, kDilLetter}, Row{3, "Č", "č", kPorLetter}, Row{6, "Č", "č", kOther}}},
      {"A", "1", {Row{3, "A", "1", kPorLetter}, Row{6, "A", "1", kOther}}},
      {"B",
       "b",
       {Row{2, "B", N, "Chybí předcházející dílec \"A\""}, Row{4, "B", "b", "Chybí předcházející porost \"a\""}}},
      {"AB", "ab", {Row{1, "A", N, AB + kDilLength}, Row{3, "A", "a", "Dil=\"AB\" Por=\"ab\": " + kPorLength}}},
      {"a", "a", {Row{1, "a", N, kDilLetter}, Row{6, "a", "a", kOther}}},  // no predecessor "`"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dil) + "/" + c.por);
    // Needed for each case: labels left from an earlier one could supply a predecessor and hide a
    // row of check 2 or 4.
    fresh();
    porost(dilec(c.dil), c.por);
    EXPECT_THAT(run({1, 2, 3, 4, 6}), UnorderedElementsAreArray(c.rows));
  }
}

// "-" is one character, so the length tests pass. It has no predecessor for 2 and 4, equals itself
// in capitals for 6 and is no forbidden letter for 84, which leaves only the letter test at each
// level.
TEST_F(LabelChecksTest, TheLoadersPlaceholderGivesTheTwoLetterRows) {
  porost(dilec("-"), "-");
  EXPECT_THAT(run({1, 2, 3, 4, 5, 6, 84}),
              UnorderedElementsAreArray({Row{1, "-", N, kDilLetter}, Row{3, "-", "-", kPorLetter}}));
}

// A forbidden letter gives two rows, one for the letter and one for the gap before it: "i" asks
// for "h" and "q" for "p". "CH" is silent here because it has two letters and starts with C.
TEST_F(LabelChecksTest, IAndQAreForbiddenAtBothLevelsAndStillAskForTheirPredecessor) {
  TDilec* a = dilec("A");
  porost(a, "a");
  porost(a, "i");
  porost(dilec("Q"), "q");
  porost(dilec("CH"), "ch");  // only the length checks see CH
  EXPECT_THAT(run({2, 4, 84}), UnorderedElementsAreArray({
                                   Row{4, "A", "i", "Chybí předcházející porost \"h\""},
                                   Row{84, "A", "i", "Chybné označení porostu - nesmí být použito i,ch,q."},
                                   Row{84, "Q", N, "Chybné označení dílce - nesmí být použito I,CH,Q."},
                                   Row{2, "Q", N, "Chybí předcházející dílec \"P\""},
                                   Row{84, "Q", "q", "Chybné označení porostu - nesmí být použito i,ch,q."},
                                   Row{4, "Q", "q", "Chybí předcházející porost \"p\""},
                               }));
}

// The walk makes elements current by their key; an element without a label
// is made current directly, as a caller of the checks may.
TEST_F(LabelChecksTest, AnEmptySubCompartmentLabelIsA84MessageAndTheTwoRowsOf1) {
  TDilec* d = dilec("");
  odd8->DilecMN()->SetAktualniPrvek(d);
  CheckTable t;
  addLabelChecks(t);
  const TMnozinaKontrol set = only({1, 2, 5, 84});
  CheckEngine engine(t);
  // The context is built by hand instead of by KontrolujOddeleni, so the test itself must set the
  // current element and the level before it calls a check.
  CheckContext ctx(engine, *odd8, table, set);
  ctx.setLevel(CheckLevel::SubCompartment);
  for (int n : checksOfLevel(CheckLevel::SubCompartment)) t.at(n)(ctx);
  // Check 2 adds nothing because an empty label has no predecessor. Check 5 reports because the
  // sub-compartment has no stand at all. The Dil column is N in all three rows.
  EXPECT_THAT(stored(), UnorderedElementsAreArray({Row{1, N, N, kDilLength}, Row{1, N, N, kDilLetter},
                                                   Row{5, N, N, "V dilci není jen jeden porost"}}));
  EXPECT_THAT(ui.ui.messages, ElementsAre(" V oddělení 8 chybí dílce"));
}

TEST_F(LabelChecksTest, AnEmptyStandLabelIsA84MessageNamingTheSubCompartment) {
  TDilec* d = dilec("B");
  // The key "x" differs from the empty POR on purpose: the element can be found in its set while
  // the checks see no label.
  TPorost* p = add<TPorost>(d->PorostMN(), "x");  // POR left empty
  odd8->DilecMN()->SetAktualniPrvek(d);
  d->PorostMN()->SetAktualniPrvek(p);
  CheckTable t;
  addLabelChecks(t);
  const TMnozinaKontrol set = only({4, 84});
  CheckEngine engine(t);
  CheckContext ctx(engine, *odd8, table, set);
  ctx.setLevel(CheckLevel::Stand);
  t.at(4)(ctx);
  t.at(84)(ctx);
  EXPECT_THAT(stored(), IsEmpty());
  // The text is built with the same CeleOznaceni() call as in the check, so the test fixes the
  // wording around the label, not the form of the label.
  EXPECT_THAT(ui.ui.messages, ElementsAre(" V dílci " + d->CeleOznaceni() + " chybí porosty."));
}

// ---- check 8 ----

class StandCategoryCheckTest : public LabelChecksTest {
 protected:
  void SetUp() override {
    LabelChecksTest::SetUp();
    forest_test::WriteTable(
        session, dir.path(), "KATEGPOR.DB",
        {{"ODD", engine::FieldType::Alpha, 5},
         {"DIL", engine::FieldType::Alpha, 1},
         {"POR", engine::FieldType::Alpha, 1},
         {"ID", engine::FieldType::Long, 0},
         {"Kategorie", engine::FieldType::Alpha, 3},
         {"Org_Uroven2", engine::FieldType::Alpha, 10}},
        {{"8", "A", "a", "1", "10", ""}, {"8", "A", "a", "2", "20", ""}, {"8", "B", "", "3", "32A", ""}}, 4);
    // The table object points at the file just written and is then handed to the code list,
    // through which the category text of the table side is looked up.
    kategPor.setDatabaseName(dir.path().string());
    kategPor.setTableName("KATEGPOR.DB");
    cis = new tciselnik();
    cis->SetSession(&session);
    cis->SetDirectory(dir.path());
    cis->SetTable(CodeList::Tb_PorKtg1, &kategPor);
    unit.SetNextElement(cis);
  }
  // The order of the codes is kept as the order of adding, which the case with "20" before "10"
  // relies on.
  void categories(TPorost* p, std::initializer_list<const char*> codes) {
    for (const char* c : codes) add<TKategorie1>(p->Kategorie1MN(), c)->SetKATEGORIE(c);
  }
  engine::Table kategPor{&session};
  tciselnik* cis = nullptr;
};

// Stand "a" of A has two rows, giving "10/20". The row of B has no stand label and applies to its
// stand "a". C has no row, so the table side is "10", which matches the set {"10"} and differs
// from an empty set.
TEST_F(StandCategoryCheckTest, TheStandsCategoriesMustBeTheTablesInItsOrder) {
  struct Case {
    const char* dil;
    std::initializer_list<const char*> set;
    const char* table;  // nullptr: no row
  };
  const Case cases[] = {
      {"A", {"10", "20"}, nullptr},
      {"A", {"20", "10"}, "10/20"},  // the same categories in another order
      {"A", {"10"}, "10/20"},
      {"B", {"32A"}, nullptr},  // from the sub-compartment's row
      {"C", {"10"}, nullptr},   // no row: the default
      {"C", {}, "10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dil);
    fresh();
    TPorost* p = porost(dilec(c.dil), "a");
    categories(p, c.set);
    // Taken from the set itself, so the expected message fixes only the table's side as a literal.
    const std::string fromSet = p->Kategorie1MN()->KategorieVcetnePrekryvu();
    std::vector<Row> expected;
    if (c.table)
      expected.push_back(Row{8, c.dil, "a",
                             std::string("Kategorie v tabulce  Kategorie porostů :\"") + c.table +
                                 "\" se liší od kategorie v porostu \"" + fromSet + "\""});
    EXPECT_THAT(run({8}), UnorderedElementsAreArray(expected));
  }
}

}  // namespace
}  // namespace lhp::checker
