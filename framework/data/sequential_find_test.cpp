// Tests of the sequential finder.
#include "framework/data/sequential_find.h"

#include <gtest/gtest.h>

namespace lhp {
namespace {

MemoryCursor names() {
  return MemoryCursor({{"ID", 4}, {"NAZEV", 10}},
                      {{"1", "ABC"}, {"2", "Abc"}, {"3", "abc"}, {"4", "xyz"}, {"5", "Říp"}});
}

TEST(SequentialFind, CaseInsensitiveSearchFromTheTop) {
  MemoryCursor c = names();
  TKSekvenFind f;
  f.DataSource = &c;
  f.DataField = "nazev";
  f.FindStyle = TFindStyle::FromTop;
  c.MoveTo(3);
  EXPECT_TRUE(f.FindValue("abc", false));
  EXPECT_EQ(c.Position(), 0u);
  EXPECT_EQ(f.CountValue("abc"), 1);
  EXPECT_EQ(c.Position(), 0u);  // counting returns to the record
  EXPECT_TRUE(f.FindValue("abc", true));
  EXPECT_EQ(c.Position(), 2u);
  EXPECT_TRUE(f.FindValue("ŘÍP", false));  // capitals by the Czech rules
  EXPECT_EQ(c.Position(), 4u);
  EXPECT_EQ(c.disableDepth, 0);
}

TEST(SequentialFind, StartsFromTheCurrentOrTheNextRecord) {
  MemoryCursor c = names();
  TKSekvenFind f;
  f.DataSource = &c;
  f.DataField = "NAZEV";
  f.FindStyle = TFindStyle::FromNext;
  // Just opened: the search starts with the first record.
  EXPECT_TRUE(f.FindValue("ABC", true));
  EXPECT_EQ(c.Position(), 0u);
  // Now it moves on first, although the cursor is still at its beginning.
  EXPECT_TRUE(f.FindValue("abc", false));
  EXPECT_EQ(c.Position(), 1u);
  EXPECT_TRUE(f.FindValue("abc", false));
  EXPECT_EQ(c.Position(), 2u);
  f.FindStyle = TFindStyle::FromCurrent;
  EXPECT_TRUE(f.FindValue("abc", false));
  EXPECT_EQ(c.Position(), 2u);
  EXPECT_FALSE(f.FindValue("ABC", true));
  EXPECT_EQ(c.Position(), 2u);  // back on the start of the search
}

TEST(SequentialFind, WhereAFailedOrBackwardSearchEnds) {
  MemoryCursor c = names();
  TKSekvenFind f;
  f.DataSource = &c;
  f.DataField = "NAZEV";
  f.FindStyle = TFindStyle::FromTop;
  c.MoveTo(3);
  EXPECT_FALSE(f.FindValue("none", false));
  EXPECT_EQ(c.Position(), 0u);  // the first record: where the search started
  f.ToBack = true;
  c.MoveTo(3);
  EXPECT_FALSE(f.FindValue("none", false));
  EXPECT_EQ(c.Position(), 3u);
  EXPECT_TRUE(f.FindValue("abc", true));
  EXPECT_EQ(c.Position(), 3u);  // found, then back
}

TEST(SequentialFind, NothingToSearchMovesNothing) {
  MemoryCursor c = names();
  c.MoveTo(2);
  int moves = c.moves;
  TKSekvenFind f;
  EXPECT_FALSE(f.FindValue("abc", false));
  f.DataSource = &c;
  f.FindStyle = TFindStyle::FromTop;
  EXPECT_FALSE(f.FindValue("abc", false));
  EXPECT_EQ(f.CountValue("abc"), 0);
  f.DataField = "MISSING";
  EXPECT_FALSE(f.FindValue("abc", false));
  EXPECT_EQ(c.moves, moves);
  EXPECT_EQ(c.Position(), 2u);
}

TEST(SequentialFind, NajdiCisloComparesNumbers) {
  MemoryCursor c({{"ODD", 4}}, {{"12"}, {""}, {"7.0"}, {"7,5"}, {"x"}, {"7"}});
  TKSekvenFind f;
  f.DataSource = &c;
  f.DataField = "odd";
  f.FindStyle = TFindStyle::FromTop;
  struct Case {
    double number;
    bool found;
    std::size_t at;
  };
  for (const Case& k : {Case{7, true, 2}, Case{7.5, true, 3}, Case{12, true, 0}, Case{8, false, 0}, Case{0, false, 0}}) {
    c.MoveTo(4);
    EXPECT_EQ(f.NajdiCislo(k.number), k.found) << k.number;
    // Without ToBack a search that finds nothing stands on the first record.
    EXPECT_EQ(c.Position(), k.at) << k.number;
  }
  f.ToBack = true;
  c.MoveTo(4);
  EXPECT_TRUE(f.NajdiCislo(7));
  EXPECT_EQ(c.Position(), 4u);
  EXPECT_EQ(c.disableDepth, 0);
  f.DataField = "NIC";
  EXPECT_FALSE(f.NajdiCislo(7));
}

}  // namespace
}  // namespace lhp
