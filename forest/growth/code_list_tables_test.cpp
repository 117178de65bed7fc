// Tests of the growth, yield and site-class lookups in the code lists, the bark factor and the stand-category lists.
#include "forest/growth/code_list_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "forest/code_lists/code_list_fixture_test.h"
#include "forest/growth/species_tables.h"

namespace lhp {
namespace {

using engine::FieldType;
using forest_test::WriteTable;

// Species and age choose the row, and the height then chooses the class within that row. Both
// steps are checked for each case, so a wrong class can be told apart from a wrong row.
TEST(RelativeSiteClass, RowsByAgeAndColumnsByHeight) {
  struct Case {
    const char* species;
    int age;
    int height;
    int row;
    int siteClass;
  };
  // Age classes include their upper bound: spruce aged 20 reads row 1 and aged 21 row 2. The same
  // height can change class across such a bound, as oak of height 10 goes from class 9 at 120 to
  // class 3 at 121. Class 0 with a real row means the height is outside that row's columns (spruce
  // 100 with 7, 9 or 42), while row 0 means the species has no row.
  for (const Case& c : {
           Case{"SM", 100, 30, 5, 2},   Case{"SM", 100, 9, 5, 0},    Case{"SM", 100, 42, 5, 0},
           Case{"SM", 20, 10, 1, 9},    Case{"SM", 21, 28, 2, 2},    Case{"SM", 120, 26, 6, 5},
           Case{"SM", 121, 26, 7, 5},   Case{"BO", 5, 41, 8, 1},     Case{"BO", 130, 28, 14, 2},
           Case{"JD", 50, 18, 15, 6},   Case{"JD", 51, 18, 16, 8},   Case{"MD", 50, 26, 17, 2},
           Case{"MD", 90, 22, 18, 4},   Case{"MD", 91, 22, 19, 5},   Case{"DG", 70, 40, 20, 3},
           Case{"BK", 20, 10, 22, 9},   Case{"BK", 130, 20, 28, 5},  Case{"DB", 10, 12, 29, 8},
           Case{"DB", 120, 10, 34, 9},  Case{"DB", 121, 10, 35, 3},  Case{"JS", 130, 10, 35, 3},
           Case{"OL", 60, 22, 36, 4},
           Case{"BR", 60, 22, 37, 2},   Case{"OS", 10, 10, 37, 3},   Case{"OS", 150, 24, 37, 1},
           Case{"AK", 50, 24, 38, 5},   Case{"AK", 51, 24, 39, 4},   Case{"TP", 60, 30, 40, 6},
           Case{"HB", 50, 20, 41, 4},   Case{"HB", 51, 41, 42, 1},   Case{"KR", 60, 20, 0, 0},
           Case{"XY", 60, 20, 0, 0},    Case{"SM", 100, 7, 5, 0},
       }) {
    SCOPED_TRACE(std::string(c.species) + " " + std::to_string(c.age) + " " + std::to_string(c.height));
    EXPECT_EQ(RadekRelativniBonity(c.species, c.age), c.row);
    EXPECT_EQ(RelativniBonitaZTabulky(c.species, c.age, c.height), c.siteClass);
  }
}

// Guards the row numbering as a whole: a shifted offset for one species would make it collide with
// a neighbour's rows or leave a gap.
TEST(RelativeSiteClass, EveryRowButTwoBelongsToExactlyOneSpeciesAndAgeClass) {
  // One age from each age class of every model species with a growth model.
  std::map<int, std::set<std::string>> users;
  for (const char* s : {"SM", "BO", "MD", "JD", "DB", "BK", "JS", "BR", "OL", "TP", "HB", "AK", "DG"}) {
    std::set<int> rows;
    // The ages 85 and 95 are both needed because larch changes row between 90 and 91. Ages that
    // fall in the same row collapse in the set.
    for (int age : {10, 30, 50, 70, 85, 95, 110, 150}) rows.insert(RadekRelativniBonity(s, age));
    for (int r : rows) users[r].insert(s);
  }
  // Row 21 serves no species; row 35 serves ash and oak over 120 years.
  ASSERT_EQ(users.size(), 41u);
  // count() does not insert, whereas users[35] below would add an empty entry for a missing key.
  // The size is therefore asserted before any indexing.
  EXPECT_EQ(users.count(21), 0u);
  EXPECT_EQ(users[35], (std::set<std::string>{"DB", "JS"}));
  // The lowest key being 1 also shows that no species fell back to row 0. With 41 distinct keys
  // from 1 to 42 and 21 absent, no other row is skipped.
  EXPECT_EQ(users.begin()->first, 1);
  EXPECT_EQ(users.rbegin()->first, 42);
  for (const auto& [row, species] : users) {
    if (row == 35) continue;
    EXPECT_EQ(species.size(), 1u) << "row " << row;
  }
}

TEST(BarkFactor, ConifersAndBroadleavesBothWays) {
  EXPECT_EQ(KoeficientKury(100, "SM"), 91);
  EXPECT_EQ(KoeficientKury(100, "BK"), 87);
  // The reverse lookups must undo the forward ones: 100 gives 91 for spruce and 91 gives 100 back,
  // with 87 as the broadleaved counterpart. The Jehlicnan variant takes the conifer flag directly
  // instead of an abbreviation.
  EXPECT_EQ(KoeficientKuryZpet(91, "SM"), 100);
  EXPECT_EQ(KoeficientKuryZpet(87, "BK"), 100);
  EXPECT_EQ(KoeficientKuryZpetJehlicnan(91, true), 100);
  EXPECT_EQ(KoeficientKuryZpetJehlicnan(87, false), 100);
  EXPECT_EQ(KoeficientKury(100, "JX"), 91);   // other conifers follow spruce
  EXPECT_EQ(KoeficientKury(100, "KOS"), 87);  // shrubs are no conifers
  // The trailing space must not hide the match, as abbreviations can arrive padded to the field
  // width.
  EXPECT_TRUE(JeJehlicnan("DG "));
  EXPECT_FALSE(JeJehlicnan("TS"));
}

// Gives each test a small yield table on disk, already selected in `table` but not opened here.
class YieldTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two kinds of row share the table. Where OBMYTI is VEK + 5 the row carries the current
    // increment in BEZNPRIR; the rows with a real rotation carry Z_HR_H and CELKPROD instead. The
    // blanks keep a seek that lands on the wrong kind from giving the expected numbers.
    WriteTable(session, dir.path(), "RustTab.DB",
               {{"DREVINA", FieldType::Alpha, 3},
                {"BONITA", FieldType::Short, 0},
                {"VEK", FieldType::Short, 0},
                {"OBMYTI", FieldType::Short, 0},
                {"BEZNPRIR", FieldType::Long, 0},
                {"Z_HR_H", FieldType::Long, 0},
                {"CELKPROD", FieldType::Long, 0}},
               {{"BK", "2", "40", "45", "9", "", ""},
                {"BK", "2", "40", "100", "", "990", "1010"},
                {"SM", "2", "20", "25", "7", "", ""},
                {"SM", "2", "40", "45", "12", "", ""},
                {"SM", "2", "40", "100", "", "1250", "3150"},
                {"SM", "2", "40", "130", "", "1300", "2600"},
                {"SM", "2", "120", "125", "4", "", ""},
                {"XXX", "2", "40", "45", "3", "", ""}},
               4);
    table.setDatabaseName(dir.path().string());
    table.setTableName("RustTab.DB");
  }
  // Members are destroyed in reverse order, so the table goes before the session it points to, and
  // the directory goes last.
  engine::testing::TempDir dir;
  engine::Session session;
  engine::Table table{&session};
};

// The first seek takes the age decade and that decade + 5, the second the age decade and the
// rotation decade. Age 47 with rotation 103 reads (40, 45) and then (40, 100).
TEST_F(YieldTableTest, TwoSeeksByDecadeAndRotation) {
  struct Case {
    const char* species;
    int age, rotation;
    int current, meanGrowth, meanProduction;
  };
  // The means are the stored totals divided by the rotation key, not by the rotation passed in:
  // 152 reads the row for 130, and 1300 / 130 = 10 and 2600 / 130 = 20. Beech gives 990 / 100 =
  // 9.9 and 1010 / 100 = 10.1, both rounded to 10.
  for (const Case& c : {
           Case{"SM", 47, 103, 12, 12, 32},  // 12.5 and 31.5 to even
           Case{"SM", 135, 100, 4, 0, 0},    // decade 120, also for the rotation key
           Case{"SM", 25, 100, 7, 12, 32},   // the second key uses 40
           Case{"SM", 47, 152, 12, 10, 20},  // rotation 130
           Case{"SM", 47, 0, 12, 0, 0},
           Case{"OL", 41, 100, 9, 10, 10},   // increment group beech
           Case{"KR", 41, 100, 3, 0, 0},     // no increment group: "XXX"
           Case{"SM", 65, 110, 0, 0, 0},     // keys not in the table read no value
       }) {
    SCOPED_TRACE(std::string(c.species) + " " + std::to_string(c.age) + " " + std::to_string(c.rotation));
    RustovaTabulkaHodnoty v = HledejVRustoveTabulce(&table, c.species, c.age, 2, c.rotation);
    EXPECT_EQ(v.beznyPrirust, c.current);
    EXPECT_EQ(v.zHrH, c.meanGrowth);
    EXPECT_EQ(v.celkProd, c.meanProduction);
  }
  // A null table is accepted and yields zeros, just as keys that are not found do.
  RustovaTabulkaHodnoty none = HledejVRustoveTabulce(nullptr, "SM", 47, 2, 100);
  EXPECT_EQ(none.beznyPrirust + none.zHrH + none.celkProd, 0);
}

class StandCategoryTest : public ::testing::Test {
 protected:
  // Called by each test before any lookup, since the rows differ per test. ID keeps rows of the
  // same stand apart, which lets one stand have several categories.
  void write(const std::vector<forest_test::Row>& rows) {
    WriteTable(session, dir.path(), "KATEGPOR.DB",
               {{"ODD", FieldType::Alpha, 5},
                {"DIL", FieldType::Alpha, 1},
                {"POR", FieldType::Alpha, 1},
                {"ID", FieldType::Long, 0},
                {"Kategorie", FieldType::Alpha, 3},
                {"Org_Uroven2", FieldType::Alpha, 10}},
               rows, 4);
    table.setDatabaseName(dir.path().string());
    table.setTableName("KATEGPOR.DB");
  }
  engine::testing::TempDir dir;
  engine::Session session;
  engine::Table table{&session};
};

TEST_F(StandCategoryTest, StandThenSubCompartmentThenCompartmentThenUnit) {
  // Compartment 5 has a row at each level, so each fallback step has its own answer. Compartment 7
  // has a row for sub-compartment C alone, which must not serve 7 D.
  write({{"0", "", "", "1", "10", "0"},
         {"5", "", "", "2", "32A", "7"},
         {"5", "A", "", "3", "21B", "3"},
         {"5", "A", "1", "4", "10", "1"},
         {"5", "A", "1", "5", "10", "1"},
         {"5", "A", "1", "6", "32A", "2"},
         {"7", "C", "", "7", "21C", "4"}});
  struct Case {
    const char *odd, *dil, *por, *categories, *levels;
  };
  // Stand 5 A 1 matches three rows, and repeated values are joined once: 10, 10, 32A become
  // 10/32A, and 1, 1, 2 become 1/2. A more specific match replaces the broader ones rather than
  // adding to them. For 6 A 1 the levels stay empty although the row of compartment 0 holds "0".
  for (const Case& c : {Case{"5", "A", "1", "10/32A", "1/2"}, Case{"5", "A", "2", "21B", "3"},
                        Case{"5", "B", "1", "32A", "7"}, Case{"6", "A", "1", "10", ""},
                        Case{"7", "D", "1", "10", ""}}) {
    SCOPED_TRACE(std::string(c.odd) + c.dil + c.por);
    EXPECT_EQ(KategoriePorostu(c.odd, c.dil, c.por, &table), c.categories);
    EXPECT_EQ(OrgUroven2Porostu(c.odd, c.dil, c.por, &table), c.levels);
  }
  // No range is left on the shared table.
  EXPECT_FALSE(table.hasRange());
  // Seven is the number of rows written above, so the lookups left the full table visible to its
  // next user.
  EXPECT_EQ(table.recordCount(), 7);
}

TEST_F(StandCategoryTest, SmallLetterAndNumberedLabelsAreFoundToo) {
  // Labels come back in the case in which they are stored. There is no row for compartment 0 here,
  // so the last lookup, 1 c 1, ends at the built-in default 10.
  write({{"1", "a", "1", "1", "10a", "5"}, {"1", "b", "", "2", "32a", ""}, {"2", "", "", "3", "21c", ""}});
  EXPECT_EQ(KategoriePorostu("1", "a", "1", &table), "10a");
  EXPECT_EQ(OrgUroven2Porostu("1", "a", "1", &table), "5");
  EXPECT_EQ(KategoriePorostu("1", "b", "1", &table), "32a");
  EXPECT_EQ(KategoriePorostu("2", "c", "1", &table), "21c");
  EXPECT_EQ(KategoriePorostu("1", "c", "1", &table), "10");
}

// The default belongs to the category alone: organisation levels have none and come back empty. An
// empty table and a null pointer give the same answers.
TEST_F(StandCategoryTest, AnEmptyUnitGivesTheDefaultCategory) {
  write({});
  EXPECT_EQ(KategoriePorostu("5", "A", "1", &table), "10");
  EXPECT_EQ(OrgUroven2Porostu("5", "A", "1", &table), "");
  EXPECT_EQ(KategoriePorostu("5", "A", "1", nullptr), "10");
  EXPECT_EQ(OrgUroven2Porostu("5", "A", "1", nullptr), "");
}

}  // namespace
}  // namespace lhp
