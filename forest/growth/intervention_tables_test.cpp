// Regeneration-felling and thinning-intensity lookups, thinning groups and adjustments, and the layer properties.

#include "forest/growth/intervention_tables.h"

#include <gtest/gtest.h>

#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"

namespace lhp {
namespace {

// Growth-model species of the thinning list and a few positions of the species table.
constexpr int kSM = 0, kBO = 1, kMD = 2, kJD = 3, kDB = 4, kBK = 5, kOL = 8, kHB = 10, kAK = 11, kDG = 12;
constexpr int kKR = 13, kNone = 14;
constexpr int kPosSM = 1, kPosBKS = 17, kPosJX = 28, kPosDB = 29, kPosBK = 37, kPosAK = 50, kPosBR = 51;
constexpr int kPosKR = 81, kPosNotInTable = 83;

TEST(ProcentoObnovniTezby, RowsFromAgeAgainstRotation) {
  struct Case {
    int vek, obmyti, obnDoba, expected;
  };
  const Case cases[] = {
      {95, 100, 30, 50},    // row 4, column 3
      {100, 100, 20, 67},   // row 4, column 2
      {60, 100, 30, 0},     // row 0
      {60, 100, 60, 0},     // 40 short of the rotation: still row 0
      {61, 100, 60, 8},     // 39 short: row 1
      {91, 100, 10, 86},    // within the last nine years: row 4
      {90, 100, 10, 12},    // row 3
      {101, 100, 10, 100},  // row 5
      {101, 100, 30, 88},
      {111, 100, 60, 67},   // row 6
      {121, 100, 60, 100},  // row 7
      {300, 100, 60, 100},  // limited to row 7
      {0, 120, 40, 0},      // negative row numbers are row 0
      {75, 100, 50, 18},    // row 2, column 5
      {85, 100, 40, 29},    // row 3, column 4
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, ProcentoObnovniTezby(c.vek, c.obmyti, c.obnDoba))
        << c.vek << " " << c.obmyti << " " << c.obnDoba;
  }
}

TEST(ProcentoObnovniTezby, ColumnsFromTheRegenerationPeriod) {
  // Row 4 (age 95, rotation 100): 86 67 50 40 33 29 for 1..6 decades.
  struct Case {
    int obnDoba, expected;
  };
  const Case cases[] = {
      {0, 0},  {4, 0},  {5, 0},  // half a decade rounds to 0
      {6, 86}, {10, 86}, {14, 86},
      {15, 67},  // 1.5 -> 2
      {25, 67},  // 2.5 -> 2
      {26, 50}, {35, 40},  // 3.5 -> 4
      {45, 40},            // 4.5 -> 4
      {55, 29},            // 5.5 -> 6
      {60, 29}, {65, 29},  // 6.5 -> 6
      {66, 0},  {70, 0},  {-10, 0}, {-15, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, ProcentoObnovniTezby(95, 100, c.obnDoba)) << c.obnDoba;
}

TEST(ProcentoObnovniTezby, LayerPropertiesByName) {
  RegisterForestClasses();
  struct Case {
    int vek, obmyti, obnDoba, expected;
  };
  for (Case c : {Case{95, 100, 30, 50}, Case{100, 100, 20, 67}, Case{60, 100, 30, 0}, Case{120, 100, 0, 0}}) {
    TEtaz e;
    e.WritePropertyAsInteger("VEK", c.vek);
    e.WritePropertyAsInteger("OBMYTI", c.obmyti);
    e.WritePropertyAsInteger("OBN_DOBA", c.obnDoba);
    EXPECT_EQ(c.expected, e.ReadPropertyAsInteger("PROC_HS")) << c.vek << " " << c.obmyti << " " << c.obnDoba;
    EXPECT_EQ(c.expected, e.ReadPropertyAsInteger("ProcentoTODleObmObn"));
  }
}

TEST(HodnotaProbirkoveTabulky, CornersAndInnerCells) {
  struct Case {
    int skupina, zakmeneni, decenium, expected;
  };
  const Case cases[] = {
      {1, 7, 1, 0},   {1, 7, 9, 2},   {1, 10, 2, 14}, {1, 10, 9, 6},  {1, 9, 2, 7},
      {2, 7, 1, 10},  {2, 8, 1, 29},  {2, 10, 1, 47}, {2, 10, 3, 17}, {2, 10, 4, 12}, {2, 8, 9, 2},
      {3, 7, 3, 5},   {3, 8, 1, 6},   {3, 10, 1, 19}, {3, 10, 9, 8},
      {4, 9, 3, 13},  {4, 10, 2, 21}, {4, 10, 9, 9},  {4, 7, 7, 1},
      {5, 7, 1, 0},   {5, 9, 2, 17},  {5, 10, 2, 26}, {5, 8, 4, 4},   {5, 10, 9, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, HodnotaProbirkoveTabulky(c.skupina, c.zakmeneni, c.decenium))
        << c.skupina << " " << c.zakmeneni << " " << c.decenium;
  }
}

TEST(HodnotaProbirkoveTabulky, OutsideTheTable) {
  for (int g = 1; g <= 5; ++g) {
    EXPECT_EQ(0, HodnotaProbirkoveTabulky(g, 6, 2)) << g;
    EXPECT_EQ(0, HodnotaProbirkoveTabulky(g, -3, 2)) << g;
    EXPECT_EQ(HodnotaProbirkoveTabulky(g, 10, 9), HodnotaProbirkoveTabulky(g, 10, 12)) << g;
    // Beyond the stockings and decades the table holds: nothing is read.
    EXPECT_EQ(0, HodnotaProbirkoveTabulky(g, 11, 2)) << g;
    EXPECT_EQ(0, HodnotaProbirkoveTabulky(g, 10, 0)) << g;
  }
  EXPECT_EQ(0, HodnotaProbirkoveTabulky(0, 10, 2));
  EXPECT_EQ(0, HodnotaProbirkoveTabulky(6, 10, 2));
}

TEST(SkupinaProbirky, GroupsByModelSpeciesSiteIndexAndForestType) {
  struct Case {
    int m, bonA;
    const char* lt;
    int expected;
  };
  const Case cases[] = {
      {kSM, 28, "3A1", 2}, {kSM, 24, "3A1", 2}, {kSM, 22, "3B1", 1}, {kJD, 23, "", 1}, {kDG, 40, "", 2},
      // Without a site index the forest type decides.
      {kSM, 0, "3B1", 2}, {kSM, 0, "3A1", 1}, {kSM, 0, "3", 1}, {kSM, 0, "", 1}, {kJD, 0, "5V2", 2},
      {kDG, 0, "4Q9", 2}, {kSM, 0, "3b1", 1}, {kSM, 0, "3N1", 1}, {kSM, 0, "3K1", 1},
      {kBO, 0, "", 3}, {kMD, 30, "3B1", 3},
      {kBK, 0, "", 4}, {6, 0, "", 4}, {7, 0, "", 4}, {kOL, 0, "", 4}, {9, 0, "", 4}, {kHB, 0, "", 4},
      {kDB, 0, "", 5}, {kAK, 0, "", 5},
      {kKR, 0, "3B1", 0}, {kNone, 28, "", 0}, {-1, 0, "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, SkupinaProbirky(c.m, c.bonA, c.lt)) << c.m << " " << c.bonA << " " << c.lt;
  for (char ch : std::string_view("BDGHLOPQRSTV")) {
    const char lt[] = {'1', ch, '1', '\0'};
    EXPECT_EQ(2, SkupinaProbirky(kSM, 0, lt)) << ch;
  }
}

TEST(UpravaProbirkyDreviny, PositionsOfTheSpeciesTable) {
  using K = UpravaProbirkyKind;
  struct Range {
    int from, to;
    K kind;
  };
  // Every position 1..83 once, in order.
  const Range ranges[] = {
      {1, 16, K::kTretina},     {17, 17, K::kBezZmeny},   {18, 21, K::kTretina},    {22, 22, K::kBezZmeny},
      {23, 25, K::kTretina},    {26, 27, K::kBezZmeny},   {28, 28, K::kTretina},    {29, 49, K::kPolovina},
      {50, 55, K::kDvojnasobek}, {56, 57, K::kTretina},    {58, 58, K::kBezZmeny},   {59, 62, K::kDvojnasobek},
      {63, 69, K::kPolovina},   {70, 70, K::kDvojnasobek}, {71, 72, K::kPolovina},   {73, 74, K::kBezZmeny},
      {75, 76, K::kDvojnasobek}, {77, 83, K::kBezZmeny},
  };
  int next = 1;
  for (const Range& r : ranges) {
    ASSERT_EQ(next, r.from);
    for (int p = r.from; p <= r.to; ++p) EXPECT_EQ(r.kind, UpravaProbirkyDreviny(p)) << p;
    next = r.to + 1;
  }
  EXPECT_EQ(K::kBezZmeny, UpravaProbirkyDreviny(0));
  EXPECT_EQ(K::kBezZmeny, UpravaProbirkyDreviny(-5));
}

TEST(ProcentoProbirkyDreviny, InterpolationByAgeAndAdjustmentByShare) {
  struct Case {
    int m, pos, zakm, vek;
    const char* lt;
    int bonA, zast, expected;
  };
  const Case cases[] = {
      // SM, site index 28: group 2, stocking 10 (47 24 17 12 10 8 7 6 6).
      {kSM, kPosSM, 10, 40, "", 28, 60, 17},
      {kSM, kPosSM, 10, 40, "", 28, 20, 5},   // 17 / 3
      {kSM, kPosSM, 10, 15, "", 28, 60, 36},  // (47·5 + 24·5) / 10 = 35.5
      {kSM, kPosSM, 10, 45, "", 28, 60, 14},  // (17·5 + 12·5) / 10 = 14.5
      {kSM, kPosSM, 10, 43, "", 28, 60, 16},  // (17·7 + 12·3) / 10 = 15.5
      {kSM, kPosSM, 10, 47, "", 28, 60, 14},  // (17·3 + 12·7) / 10 = 13.5
      {kSM, kPosSM, 10, 0, "", 28, 60, 47},   // decade 1 alone
      {kSM, kPosSM, 10, 20, "", 28, 60, 47},
      {kSM, kPosSM, 10, 100, "", 28, 60, 6},
      {kSM, kPosSM, 10, 105, "", 28, 60, 6},  // decade 9 alone
      {kSM, kPosSM, 10, 250, "", 28, 60, 6},
      {kSM, kPosSM, 12, 40, "", 28, 60, 17},  // stocking 12 reads the row of 10
      {kSM, kPosSM, 6, 40, "", 28, 60, 0},    // and 6 gives nothing, not even after adjustment
      {kSM, kPosSM, 6, 40, "", 28, 10, 0},
      {kSM, kPosSM, 9, 30, "", 0, 60, 7},      // no site index, no forest type: group 1
      {kSM, kPosSM, 9, 30, "3B1", 0, 60, 16},  // group 2, stocking 9, decade 2
      {kSM, kPosSM, 9, 30, "3A1", 0, 60, 7},   // group 1
      // The share of exactly 25 is not adjusted.
      {kSM, kPosSM, 10, 40, "", 28, 25, 17},
      {kSM, kPosSM, 10, 40, "", 28, 24, 5},
      // BK (group 4, stocking 10, decade 2 = 21): halved; BKS (pine model, 15) keeps it.
      {kBK, kPosBK, 10, 30, "", 0, 10, 10},
      {kBO, kPosBKS, 10, 30, "", 0, 10, 15},
      // DB and AK (group 5, 26 at decade 2): halved and doubled.
      {kDB, kPosDB, 10, 30, "", 0, 0, 13},
      {kAK, kPosAK, 10, 30, "", 0, 0, 52},
      {7, kPosBR, 10, 30, "", 0, 24, 42},
      // No thinning group: 99, adjusted like any other percentage.
      {kKR, kPosJX, 10, 40, "", 0, 10, 33},
      {kKR, kPosJX, 10, 40, "", 0, 40, 99},
      {kKR, kPosKR, 10, 40, "", 0, 10, 99},
      {kNone, kPosNotInTable, 10, 40, "", 0, 10, 99},
      // The species table pairs no halved or doubled position with a missing
      // group; the rule still holds for such a pair, and the cap with it.
      {kKR, kPosDB, 10, 40, "", 0, 10, 49},
      {kKR, kPosAK, 10, 40, "", 0, 10, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, ProcentoProbirkyDreviny(c.m, c.pos, c.zakm, c.vek, c.lt, c.bonA, c.zast))
        << "M " << c.m << " pos " << c.pos << " zakm " << c.zakm << " vek " << c.vek << " lt " << c.lt << " bonA "
        << c.bonA << " zast " << c.zast;
  }
}

}  // namespace
}  // namespace lhp
