// Tests of the border buffer.
#include "mapping/border_buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "mapping/mapping_classes.h"

namespace lhp {
namespace {

// Checks how a border buffer turns an entity's world coordinates into pixel points and clips them.
// Each test gets a fresh page, projection and buffer from the fixture, fills a TRectEntity, hands
// it to SetRectEntity and checks what is left. The clipping test also sets the window limits
// before that call and runs Clip after it.
class BorderBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMappingClasses();
    page.PageRect = {0, 0, 100, 100};
    page.SetResolution(1, 1);
    proj.Recompute(50, 50, &page, 1);  // one world unit per pixel, world Y 100 at row 0
    buffer.SetProjection(&proj);
  }
  static void addPoints(TRectEntity& e, const std::vector<WorldPoint>& pts) {
    for (const auto& p : pts) e.AddAndExtend(new T2DCoordinate(p.x, p.y));
  }
  std::vector<PixelPoint> points() const {
    return buffer.Points() ? std::vector<PixelPoint>(buffer.Points(), buffer.Points() + buffer.PointNo)
                           : std::vector<PixelPoint>{};
  }
  T_Page page;
  TPageProjection proj;
  TBorderBuffer buffer;
};

TEST_F(BorderBufferTest, ConvertsDropsRepeatsAndClampsFarPoints) {
  TRectEntity e;
  // The second coordinate falls on the same pixel (10, 10) as the first and is dropped; the x of
  // 1E6 ends as 32000.
  addPoints(e, {{10, 90}, {10.2, 90.1}, {20, 90}, {20, 80}, {1E6, 80}});
  buffer.SetRectEntity(&e);
  EXPECT_EQ(points(), (std::vector<PixelPoint>{{10, 10}, {20, 10}, {20, 20}, {32000, 20}}));
  // Counts 8 bytes for each of the five coordinates given, not for the four points kept.
  EXPECT_EQ(buffer.BufferSize, 5 * 8);
}

TEST_F(BorderBufferTest, FewerPointsThanMinimumLeaveNoArray) {
  struct Case {
    std::vector<WorldPoint> pts;
    std::int32_t minPointNo;
    std::int32_t expected;
  } cases[] = {
      {{{10, 10}, {10.3, 10.2}}, 2, 0},        // two coordinates on one pixel
      {{{10, 10}, {20, 20}}, 2, 2},
      {{{10, 10}, {20, 20}}, 0, 0},            // 0 means 3
      {{{10, 10}, {20, 20}, {30, 10}}, 0, 3},
  };
  for (const auto& c : cases) {
    TRectEntity e;
    addPoints(e, c.pts);
    // One buffer serves all cases, so the third, coming after a success, also shows that a refused
    // entity leaves no earlier points behind.
    buffer.MinPointNo = c.minPointNo;
    buffer.SetRectEntity(&e);
    EXPECT_EQ(buffer.PointNo, c.expected);
    EXPECT_EQ(buffer.Points() != nullptr, c.expected > 0);
    if (c.expected == 0) {
      EXPECT_EQ(buffer.BufferSize, 0);
    }
  }
}

TEST_F(BorderBufferTest, LargestEntityBufferedOneMoreNotDrawn) {
  TRectEntity e;
  // 312500 coordinates of 8 bytes make exactly 2500000. Neighbours alternate between x 20 and 10,
  // so none is a repeat.
  for (int i = 0; i < 312500; ++i) e.SetNextElement(new T2DCoordinate(i % 2 ? 10 : 20, i % 3 ? 10 : 30));
  buffer.SetRectEntity(&e);
  EXPECT_GT(buffer.PointNo, 0);
  EXPECT_EQ(buffer.BufferSize, 2500000);
  e.SetNextElement(new T2DCoordinate(1, 1));
  buffer.SetRectEntity(&e);
  EXPECT_EQ(buffer.PointNo, 0);
  EXPECT_EQ(buffer.Points(), nullptr);
}

TEST_F(BorderBufferTest, ClipsOnlyWhenTheEntityLeavesTheWindow) {
  buffer.ClipRect = {0, 0, 100, 100};
  buffer.SetMinX(0);
  buffer.SetMinY(0);
  buffer.SetMaxX(100);
  buffer.SetMaxY(100);
  TRectEntity inside;
  addPoints(inside, {{10, 90}, {20, 90}, {20, 80}});
  buffer.SetRectEntity(&inside);
  buffer.Clip();
  EXPECT_EQ(points(), (std::vector<PixelPoint>{{10, 10}, {20, 10}, {20, 20}}));

  TRectEntity across;
  addPoints(across, {{-10, 90}, {20, 90}, {20, 80}, {-10, 80}});
  buffer.SetRectEntity(&across);
  buffer.Clip();
  // The ring is cut at x 0 and closed: the first point returns as the last.
  EXPECT_EQ(points(), (std::vector<PixelPoint>{{0, 10}, {20, 10}, {20, 20}, {0, 20}, {0, 10}}));
  EXPECT_EQ(buffer.BufferSize, 16 * 4);
}

}  // namespace
}  // namespace lhp
