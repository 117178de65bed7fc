// Growth-table regressions against values worked out from the regression formulas by hand.

#include "forest/growth/growth_regressions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lhp {
namespace {

// Growth-model species numbers of the growth list.
constexpr int kRustovaSkupinaSM = 0, kRustovaSkupinaJD = 3, kRustovaSkupinaBK = 5, kRustovaSkupinaJS = 6;
constexpr int kRustovaSkupinaOL = 8, kRustovaSkupinaTP = 9, kRustovaSkupinaHB = 10, kRustovaSkupinaAK = 11;
constexpr int kRustovaSkupinaDG = 12, kRustovaSkupinaKR = 13, kRustovaSkupinaXXX = 14;

void ExpectRelNear(double expected, double actual, double rel, const char* what) {
  EXPECT_NEAR(expected, actual, std::abs(expected) * rel + 1e-300) << what;
}

// Every growth-model species at least once, both sides of the height limits
// of SM, BO, DB and BK, and JD against DG (same volumes, own stocks). The
// expected values were evaluated from the formulas and coefficients at 40
// significant digits; the code's doubles agree to about 1e-14, while a wrong
// last digit of any coefficient moves some value by more than 1e-11.
struct GoldenCase {
  int m;
  double h, d;
  double v1, v, s, t, ba;
};

const GoldenCase kGolden[] = {
    {0, 6, 6, 0.010570332490770934, 0.0042201430053651794, 74.393512808192, 29.701171935334148, 19.89932904158231},
    {0, 25, 30, 0.80002105020785379, 0.79502359264695009, 525.98958828125, 522.70391143033487, 46.473754259255214},
    {0, 50, 30, 1.7534203122855106, 1.7441198980181876, 1437.56015855625, 1429.9351157099375, 57.952479051768486},
    {1, 6, 6, 0.0094348981225662155, 0, 56.31015734784, 0, 0},  // V below 0: no volume, no stock
    {1, 9, 7, 0.018325101696803635, 0.00060906728875009709, 102.01392710841, 3.3906139800308422, 21.42390665790974},  // T below 5 kept
    {1, 22, 26, 0.5211780468605676, 0.51661904968112715, 367.54170770688, 364.32664210913299, 37.441800536202719},
    {1, 42, 30, 1.2858420322350335, 1.277584226794239, 845.22769, 839.79955369537159, 46.464163420805888},
    {2, 6, 6, 0.011695515870258683, 0.0046468616040422456, 64.656129348928, 25.689169102968104, 15.630840613542377},
    {2, 28, 32, 1.0281818424740906, 1.0241717894472058, 555.996185267904, 553.82772236225204, 43.490194806107116},
    {3, 6, 6, 0.011685363341444435, 0.0027247134409104141, 76.070903479968, 17.737695193348318, 18.406379366435908},
    {3, 30, 40, 1.7923077511869357, 1.7893540350098571, 729.0652389, 727.86374223244473, 51.116758544598011},
    {4, 6, 6, 0.0094331250750284353, 0.0032182487409961525, 60.1166309512, 20.50966888839291, 18.019015396811114},
    {4, 24, 32, 0.92062125784873902, 0.97031722189036996, 356.1672806176, 375.39351096963246, 31.114476093123002},
    {4, 44, 60, 5.1465855122261794, 6.1031195451198447, 832.946194, 987.75589846085432, 45.760395599234987},
    {5, 25, 30, 0.83345578078066959, 0.8767491532753565, 378.4197632875, 398.07655630417513, 32.093957304176004},
    {5, 28, 36, 1.3237281937928123, 1.4256130341198037, 446.44626034672, 480.80837952141169, 34.329295153846769},
    {5, 45, 60, 5.6465964946540296, 6.6330735183122271, 957.4142471, 1124.6773334178103, 47.940785651234338},
    {6, 26, 30, 0.7849126364128009, 0.8529664834790416, 306.635341904448, 333.22137669991152, 27.61422836044992},
    {6, 30, 150, 8.4089352351364589, 20.372504325316846, 374.5390494, 907.40363560164064, 78.70967677328252},
    {7, 20, 22, 0.29791153972942665, 0.29881328999400625, 229.00912688, 229.70231600903723, 29.221354369747758},
    {7, 6, 6, 0.0081533003906555127, 0.0019805859848996796, 38.4936961361184, 9.3508237672147717, 13.348983177975484},
    {8, 6, 7, 0.012038800889140238, 0.0011007502775116446, 25.57377528896, 2.3383010073483773, 8.1751778168026847},  // T below 5 kept
    {8, 24, 28, 0.63146677204593012, 0.62789421069982665, 282.79084896704, 281.1909426841201, 27.575311439472197},
    {9, 30, 40, 1.798765285234449, 1.9379043043466915, 476.0963102, 512.9235572832968, 33.260579786345393},
    {9, 7, 8, 0.015453076571665549, 0.0050445416883991791, 24.090629244585, 7.8642063902605278, 7.8361488292646037},
    {10, 6, 6, 0.012447284878989064, 0.0056475200361545149, 37.48392982464, 17.007021754262059, 8.5145657240408064},
    {10, 22, 30, 1.0676990051463756, 1.4070356050375137, 263.83655014848, 347.68920658335131, 17.466992973375424},
    {11, 18, 30, 0.5150564451668755, 0.6162605856367593, 174.433200091488, 208.70781649581376, 23.93901881997043},
    {11, 6, 6, 0.0076295079897860812, 0.001358726948171202, 35.904143920416, 6.3941119087882716, 13.305771444888688},
    {12, 40, 50, 3.681521778968312, 3.6787710400916542, 927.39654686, 926.70361988884928, 49.461538810765392},
};

TEST(HodnotyZRustovychTabulek, GoldenValuesPerSpecies) {
  for (const GoldenCase& c : kGolden) {
    SCOPED_TRACE(testing::Message() << "M " << c.m << " h " << c.h << " d " << c.d);
    RustoveHodnoty r = HodnotyZRustovychTabulek(c.m, c.h, c.d);
    ExpectRelNear(c.v1, r.V1, 1e-11, "V1");
    ExpectRelNear(c.v, r.V, 1e-11, "V");
    ExpectRelNear(c.s, r.S, 1e-11, "S");
    ExpectRelNear(c.t, r.T, 1e-11, "T");
    ExpectRelNear(c.ba, VycetniZakladnaZTabulek(c.m, c.h, c.d), 1e-11, "basal area");
  }
}

// Reference values of the published growth tables, rounded to the digits shown.
TEST(HodnotyZRustovychTabulek, PublishedReferenceValues) {
  struct Ref {
    int m;
    double h, d, v1, v, s, t;
  };
  const Ref refs[] = {
      {kRustovaSkupinaSM, 6, 6, 0.010570, 0.004220, 74.394, 29.701},
      {kRustovaSkupinaSM, 25, 30, 0.800021, 0.795024, 525.990, 522.704},
      {kRustovaSkupinaBK, 25, 30, 0.833456, 0.876749, 378.420, 398.077},
  };
  for (const Ref& c : refs) {
    SCOPED_TRACE(testing::Message() << "M " << c.m << " h " << c.h << " d " << c.d);
    RustoveHodnoty r = HodnotyZRustovychTabulek(c.m, c.h, c.d);
    EXPECT_NEAR(c.v1, r.V1, 5e-7);
    EXPECT_NEAR(c.v, r.V, 5e-7);
    EXPECT_NEAR(c.s, r.S, 5e-4);
    EXPECT_NEAR(c.t, r.T, 5e-4);
  }
  RustoveHodnoty tall = HodnotyZRustovychTabulek(kRustovaSkupinaSM, 50, 30);
  EXPECT_NEAR(1437.560, tall.S, 5e-4);
  EXPECT_NEAR(1429.935, tall.T, 5e-4);
  EXPECT_NEAR(46.474, VycetniZakladnaZTabulek(kRustovaSkupinaSM, 25, 30), 5e-4);
}

TEST(HodnotyZRustovychTabulek, AboveTheHeightLimitTheStockGrowsLinearly) {
  // S does not depend on the diameter; the limits are 45 m (SM) and 40 m (BO, DB, BK).
  struct Limit {
    int m;
    double limit, slope;
  };
  for (Limit l : {Limit{0, 45, 38}, Limit{1, 40, 23}, Limit{4, 40, 23}, Limit{5, 40, 32}}) {
    double atLimit = HodnotyZRustovychTabulek(l.m, l.limit, 30).S;
    EXPECT_NEAR(atLimit + 5 * l.slope, HodnotyZRustovychTabulek(l.m, l.limit + 5, 30).S, 1e-9) << l.m;
    EXPECT_NEAR(atLimit + 0.5 * l.slope, HodnotyZRustovychTabulek(l.m, l.limit + 0.5, 30).S, 1e-9) << l.m;
  }
}

TEST(HodnotyZRustovychTabulek, SharedVolumeFormulas) {
  // Hornbeam is acacia with u = d / 3 · 4, and takes its own stock curve.
  RustoveHodnoty hb = HodnotyZRustovychTabulek(kRustovaSkupinaHB, 22, 30);
  RustoveHodnoty ak = HodnotyZRustovychTabulek(kRustovaSkupinaAK, 22, 40);
  EXPECT_DOUBLE_EQ(ak.V1, hb.V1);
  EXPECT_DOUBLE_EQ(ak.V, hb.V);
  EXPECT_NE(ak.S, hb.S);
  // Douglas-fir takes the fir volumes and its own stock curve.
  RustoveHodnoty jd = HodnotyZRustovychTabulek(kRustovaSkupinaJD, 30, 40);
  RustoveHodnoty dg = HodnotyZRustovychTabulek(kRustovaSkupinaDG, 30, 40);
  EXPECT_DOUBLE_EQ(jd.V1, dg.V1);
  EXPECT_DOUBLE_EQ(jd.V, dg.V);
  EXPECT_NE(jd.S, dg.S);
}

TEST(HodnotyZRustovychTabulek, BelowSixMetresOrCentimetresEverythingIsZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct HD {
    double h, d;
  };
  for (int m = 0; m <= 12; ++m) {
    for (HD x : {HD{5, 30}, HD{25, 5}, HD{5.99, 6}, HD{6, 5.99}, HD{0, 0}, HD{-10, 30}, HD{nan, 30}, HD{25, nan}}) {
      RustoveHodnoty r = HodnotyZRustovychTabulek(m, x.h, x.d);
      EXPECT_EQ(0, r.V1) << m << " " << x.h << " " << x.d;
      EXPECT_EQ(0, r.V);
      EXPECT_EQ(0, r.S);
      EXPECT_EQ(0, r.T);
      EXPECT_EQ(0, VycetniZakladnaZTabulek(m, x.h, x.d));
    }
    EXPECT_GT(HodnotyZRustovychTabulek(m, 6, 6).V1, 0) << m;
  }
}

TEST(HodnotyZRustovychTabulek, ShrubsAndUnknownSpeciesGiveZero) {
  for (int m : {kRustovaSkupinaKR, kRustovaSkupinaXXX, -1, 15, 1000}) {
    RustoveHodnoty r = HodnotyZRustovychTabulek(m, 25, 30);
    EXPECT_EQ(0, r.V1) << m;
    EXPECT_EQ(0, r.V) << m;
    EXPECT_EQ(0, r.S) << m;
    EXPECT_EQ(0, r.T) << m;
    EXPECT_EQ(0, VycetniZakladnaZTabulek(m, 25, 30)) << m;
  }
}

TEST(HodnotyZRustovychTabulek, SmallMeanTreesOfAlderAndPoplar) {
  // Below the threshold of V1 (0.011 alder, 0.01 poplar) there is no volume,
  // hence no table stock and no basal area, while V1 and S stay as computed.
  RustoveHodnoty ol = HodnotyZRustovychTabulek(kRustovaSkupinaOL, 6, 6);
  ExpectRelNear(0.0092210748049506156, ol.V1, 1e-9, "V1");
  ExpectRelNear(25.57377528896, ol.S, 1e-9, "S");
  EXPECT_EQ(0, ol.V);
  EXPECT_EQ(0, ol.T);
  EXPECT_EQ(0, VycetniZakladnaZTabulek(kRustovaSkupinaOL, 6, 6));
  RustoveHodnoty tp = HodnotyZRustovychTabulek(kRustovaSkupinaTP, 6, 6);
  EXPECT_LT(tp.V1, 0.01);
  EXPECT_EQ(0, tp.V);
  EXPECT_EQ(0, tp.T);
}

TEST(HodnotyZRustovychTabulek, AlderAndPoplarExactlyOnTheThreshold) {
  // At V1 equal to the threshold the power's base V1 − threshold is 0: the
  // volume is 0, not a failure. The heights that hit it exactly are found by
  // bisection on the computed V1 and the doubles around it are all tried.
  struct Threshold {
    int m;
    double v1;
  };
  for (Threshold t : {Threshold{kRustovaSkupinaOL, 0.011}, Threshold{kRustovaSkupinaTP, 0.01}}) {
    double lo = 6, hi = 20;
    ASSERT_LT(HodnotyZRustovychTabulek(t.m, lo, 6).V1, t.v1);
    ASSERT_GE(HodnotyZRustovychTabulek(t.m, hi, 6).V1, t.v1);
    for (int i = 0; i < 200; ++i) {
      double mid = (lo + hi) / 2;
      (HodnotyZRustovychTabulek(t.m, mid, 6).V1 < t.v1 ? lo : hi) = mid;
    }
    double h = lo;
    for (int k = 0; k < 200; ++k) h = std::nextafter(h, 0.0);
    int exactHits = 0;
    for (int k = 0; k < 400; ++k, h = std::nextafter(h, 100.0)) {
      RustoveHodnoty r = HodnotyZRustovychTabulek(t.m, h, 6);
      ASSERT_TRUE(std::isfinite(r.V) && std::isfinite(r.T)) << t.m << " h " << h;
      EXPECT_GE(r.V, 0);
      EXPECT_LT(r.V, 1e-15);
      if (r.V1 == t.v1) {
        ++exactHits;
        EXPECT_EQ(0, r.V) << t.m << " h " << h;
        EXPECT_EQ(0, r.T) << t.m << " h " << h;
      }
    }
    EXPECT_GT(exactHits, 0) << "no height gave V1 exactly " << t.v1 << " for M " << t.m;
  }
}

TEST(HodnotyZRustovychTabulek, AshWithoutAPositiveGrossVolumeTakesTheFloor) {
  // For a very thick ash the first volume term turns negative and is replaced by 0.00001.
  RustoveHodnoty r = HodnotyZRustovychTabulek(kRustovaSkupinaJS, 6, 200);
  EXPECT_DOUBLE_EQ(0.00001, r.V1);
  ExpectRelNear(4.7245482373050856, r.V, 1e-9, "V");
  ExpectRelNear(18596208.044549611, r.T, 1e-9, "T");
}

TEST(VycetniZakladnaZTabulek, VeryThickBeechGivesNoNegativeArea) {
  // From about 106 cm the beech form factor of V1 is negative: the quotient
  // S / V1 would make the basal area negative and T = S·V/V1 too.
  struct HD {
    double h, d;
  };
  for (HD x : {HD{6, 106}, HD{30, 120}, HD{40, 135}}) {
    RustoveHodnoty r = HodnotyZRustovychTabulek(kRustovaSkupinaBK, x.h, x.d);
    EXPECT_LT(r.V1, 0) << x.d;
    EXPECT_GT(r.V, 0) << x.d;
    EXPECT_GT(r.S, 0) << x.d;
    EXPECT_EQ(0, r.T) << x.d;
    EXPECT_EQ(0, VycetniZakladnaZTabulek(kRustovaSkupinaBK, x.h, x.d)) << x.d;
  }
  // Just below the turn the area is still computed (and large).
  EXPECT_GT(VycetniZakladnaZTabulek(kRustovaSkupinaBK, 6, 100), 0);
}

// The abbreviation entry points go through the growth list: a spruce row
// reads the spruce regressions, an abbreviation not in the list reads none.
TEST(HodnotyZRustovychTabulek, ByAbbreviationThroughTheGrowthList) {
  const RustoveHodnoty bySpecies = HodnotyZRustovychTabulek(kRustovaSkupinaSM, 24, 28);
  const RustoveHodnoty byAbbreviation = HodnotyZRustovychTabulek("SM", 24, 28);
  EXPECT_GT(bySpecies.T, 0);
  EXPECT_EQ(bySpecies.T, byAbbreviation.T);
  EXPECT_EQ(bySpecies.V, byAbbreviation.V);
  EXPECT_EQ(VycetniZakladnaZTabulek(kRustovaSkupinaBK, 26, 32), VycetniZakladnaZTabulek("BK", 26, 32));
  EXPECT_EQ(0, HodnotyZRustovychTabulek("QQQ", 24, 28).T);
}

}  // namespace
}  // namespace lhp
