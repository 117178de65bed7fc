// Tests of the species tables: abbreviations and codes, growth-model species, height curves and site classes.
#include "forest/growth/species_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "forest/base/forest_messages.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

// Each abbreviation goes through four lookups that draw on two lists: the thinning list gives the
// position and thinning model, the growth list gives the growth model and increment group. The
// lists are maintained separately and need not agree, so a change to one must not be copied
// blindly to the other.
TEST(SpeciesTables, AbbreviationsPositionsAndModelSpecies) {
  ScopedForestMessages messages;
  struct Case {
    const char* abbreviation;
    int position, thinningModel, growthModel, incrementGroup;
  };
  // The rows include deliberate disagreements: JX is shrubs (13) for thinning but 0 for growth,
  // and SOL is missing from the thinning table (83, 14) yet has growth model 4 and no increment
  // group.
  for (const Case& c : {Case{"sm", 1, 0, 0, 0},     Case{"SM ", 1, 0, 0, 0},   Case{"SMX", 7, 0, 0, 0},
                        Case{"DG", 14, 12, 12, 0},  Case{"KOS", 22, 13, 13, 4}, Case{"JX", 28, 13, 0, 0},
                        Case{"DB", 29, 4, 4, 3},    Case{"BK", 37, 5, 5, 2},   Case{"HB", 38, 10, 10, 2},
                        Case{"KJ", 78, 13, 5, 2},   Case{"KR", 81, 13, 13, 4}, Case{"SOU", 82, 0, 0, 4},
                        Case{"SOL", 83, 14, 4, 4},  Case{"SOJ", 83, 14, 0, 4}, Case{"QQ", 83, 14, 14, 4}}) {
    SCOPED_TRACE(c.abbreviation);
    EXPECT_EQ(IndexDreviny(c.abbreviation), c.position);
    EXPECT_EQ(RustovaSkupinaProProbirky(c.abbreviation), c.thinningModel);
    EXPECT_EQ(RustovaSkupinaDreviny(c.abbreviation), c.growthModel);
    EXPECT_EQ(SkupinaPrirustuDreviny(c.abbreviation), c.incrementGroup);
  }
  // Two-character texts such as "sm" or "QQ" are padded to three before the length check, so even
  // an unknown one raises no report.
  EXPECT_TRUE(messages.texts().empty());
  // The blank inside is dropped first and the remaining "SM" is then padded, giving the same key
  // as "SM" itself.
  EXPECT_EQ(NormalizujZkratkuDreviny("S M"), "SM ");
  EXPECT_EQ(RustovaSkupinaDreviny("SMXX"), 0);  // cut to three characters
  EXPECT_EQ(SkupinaPrirustuDreviny("SMXX"), 4);  // the whole text
  // Only two characters are padded; a single one stays unknown.
  EXPECT_EQ(RustovaSkupinaDreviny("S"), 14);
}

TEST(SpeciesTables, AShortAbbreviationIsReportedNotShownPerCall) {
  ScopedForestMessages messages;
  EXPECT_EQ(IndexDreviny("X"), 83);
  EXPECT_EQ(RustovaSkupinaProProbirky(""), 14);
  // The scoped sink keeps each report, repeats included: one from "X" and one from the empty text.
  ASSERT_EQ(messages.texts().size(), 2u);
  EXPECT_EQ(messages.texts()[0], "Chybné zadání dřeviny");
  // The default sink shows a text once per run, however many rows ask.
  SetForestMessageSink(nullptr);
  // Forgetting the texts already shown keeps an earlier report in the same process from
  // suppressing the one expected below.
  ClearShownForestMessages();
  ScopedRecordingUi ui;
  for (int i = 0; i < 1000; ++i) IndexDreviny(" ");
  EXPECT_EQ(ui.ui.messages.size(), 1u);
  // Puts the enclosing recorder back in place of the default sink selected above.
  SetForestMessageSink(&messages.list);
}

TEST(SpeciesTables, CodesAndPositions) {
  // Codes are not positions: SMX has code 9 but stands at position 7, and SOU has code 99 at
  // position 82.
  EXPECT_EQ(ZkratkaDrevinyZKodu(9), "SMX");
  EXPECT_EQ(ZkratkaDrevinyZKodu(1), "SM ");
  EXPECT_EQ(ZkratkaDrevinyZKodu(99), "SOU");
  EXPECT_EQ(KodDrevinyZIndexu(1), 1);
  EXPECT_EQ(KodDrevinyZIndexu(82), 99);
  EXPECT_EQ(KodDrevinyZIndexu(83), 0);
  // The 18 codes below 100 that no species uses; the other 82 of 0..99 match the 82 positions of
  // the table.
  const std::set<int> without{0, 7, 8, 15, 17, 19, 26, 32, 34, 36, 37, 38, 46, 49, 69, 73, 78, 96};
  for (int code = 0; code <= 100; ++code) {
    SCOPED_TRACE(code);
    if (without.count(code) || code == 100) {
      EXPECT_EQ(IndexDrevinyZKodu(code), 83);
      EXPECT_EQ(ZkratkaDrevinyZKodu(code), "   ");
    } else {
      // The round trip also proves that no two codes share a position, since a shared one could
      // map back to only one of them.
      EXPECT_EQ(KodDrevinyZIndexu(IndexDrevinyZKodu(code)), code);
    }
  }
  EXPECT_EQ(RustovaSkupinaZeSkupinyPrirustu(2), 5);
  EXPECT_EQ(RustovaSkupinaZeSkupinyPrirustu(3), 4);
  EXPECT_EQ(RustovaSkupinaZeSkupinyPrirustu(4), 14);
  // The path runs from increment group to model to text: OL is group 2, model 5, "BK "; KOS is
  // group 4, model 14, "XXX".
  EXPECT_EQ(DrevinaRustoveTabulky("OL"), "BK ");
  EXPECT_EQ(DrevinaRustoveTabulky("JL"), "DB ");
  EXPECT_EQ(DrevinaRustoveTabulky("KOS"), "XXX");
  std::string out = "keep";
  ZkratkaRustoveSkupiny(15, out);
  EXPECT_EQ(out, "keep");
  ZkratkaRustoveSkupiny(12, out);
  EXPECT_EQ(out, "DG ");
  EXPECT_EQ(VelkePismenoAscii('a'), 'A');
  EXPECT_EQ(VelkePismenoAscii('\xE8'), '\xE8');
}

TEST(SiteIndex, HeightCurvesAgainstHandEvaluatedValues) {
  struct Case {
    const char* species;
    int age;
    double height;
    int siteIndex;
    double deviation;  // < 0: not checked
  };
  // At age 100 the SM curve height equals the index: 50 m lies 12 above the top curve 38, and 25 m
  // is 1 from both 24 and 26, where the tie keeps 24. JX uses the SM curves, hence the same 0.215.
  for (const Case& c : {Case{"SM", 100, 26, 26, 0.0}, Case{"SM", 100, 50, 38, 12.0}, Case{"SM", 60, 20, 26, 0.215},
                        Case{"SM", 60, 18, 24, 0.585}, Case{"SM", 100, 25, 24, 1.0}, Case{"BK", 80, 24, 26, -1},
                        Case{"BO", 50, 17, 22, -1}, Case{"DB", 120, 28, 26, -1}, Case{"DG", 70, 30, 36, -1},
                        Case{"BR", 40, 15, 22, -1}, Case{"JX", 60, 20, 26, 0.215}}) {
    SCOPED_TRACE(std::string(c.species) + " " + std::to_string(c.age) + " " + std::to_string(c.height));
    // A fresh optional for each case, so a value found in it was set by this very call.
    std::optional<double> deviation;
    EXPECT_EQ(BonitaZVysky(c.species, c.age, c.height, deviation), c.siteIndex);
    ASSERT_TRUE(deviation.has_value());
    if (c.deviation >= 0) {
      EXPECT_NEAR(*deviation, c.deviation, 1e-3);
    }
  }
  for (const char* none : {"KR", "QQ"}) {
    std::optional<double> deviation;
    EXPECT_EQ(BonitaZVysky(none, 60, 20, deviation), 0);
    EXPECT_FALSE(deviation.has_value());
  }
  std::optional<double> young;
  // One year below the lowest age with a curve, 16.
  EXPECT_EQ(BonitaZVysky("SM", 15, 12, young), 0);
  EXPECT_FALSE(young.has_value());
}

TEST(SiteIndex, RelativeAndAbsoluteSiteClasses) {
  // The top value T of model 0 is 36: (36 − 31) / 2 = 2.5, while (36 − 40) / 2 = −2 is raised to
  // 1.
  EXPECT_DOUBLE_EQ(*RelativniBonitaZAbsolutni(0, 31), 2.5);
  EXPECT_DOUBLE_EQ(*RelativniBonitaZAbsolutni(0, 40), 1);  // clipped
  EXPECT_DOUBLE_EQ(*RelativniBonitaZAbsolutni(10, 2), 9);  // clipped
  EXPECT_DOUBLE_EQ(*AbsolutniBonitaZRelativni(0, 3), 30);
  EXPECT_DOUBLE_EQ(*AbsolutniBonitaZRelativni(12, 1), 38);
  // T is 24 here, so 24 − 2·11 = 2; converting that 2 back gives 9, not 11, because only the other
  // direction clips.
  EXPECT_DOUBLE_EQ(*AbsolutniBonitaZRelativni(10, 11), 2);  // not clipped
  EXPECT_FALSE(AbsolutniBonitaZRelativni(13, 3).has_value());
  EXPECT_FALSE(RelativniBonitaZAbsolutni(14, 30).has_value());
  EXPECT_EQ(RozsahBonit(0)->lowest, 14);
  EXPECT_EQ(RozsahBonit(12)->highest, 40);
  EXPECT_EQ(RozsahBonit(10)->lowest, 10);
  EXPECT_FALSE(RozsahBonit(13).has_value());
}

}  // namespace
}  // namespace lhp
