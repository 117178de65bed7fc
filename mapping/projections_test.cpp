// Tests of pages and page projections.
#include "mapping/projections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "framework/core/class_registry.h"
#include "framework/streams/component_stream.h"
#include "framework/streams/gmx_reader.h"
#include "mapping/mapping_classes.h"

namespace lhp {
namespace {

// Checks page projections against worked numbers: the transform, rounding, clamping, zooming,
// windows, rotation and the stored bytes. The fixture supplies an 800 by 600 page at 96 dots per
// inch, so at scale 5000 one pixel covers 5000 / 3779.53 = 1.32292 world units, the figure behind
// most expected values. The stream tests look for the bytes of known doubles in the output, then
// load the stream and compare the result.
constexpr double kDpm96 = 96 * 1000 / 25.4;

// The page is a member and is built anew for each test, so a test may change its rectangle or clip
// state freely.
class ProjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMappingClasses();
    page.PageRect = {0, 0, 800, 600};
    page.SetResolution(kDpm96, kDpm96);
  }
  T_Page page;
};

TEST_F(ProjectionTest, PageAt96DpiScale5000) {
  TPageProjection p;
  p.Recompute(1000, 2000, &page, 5000);
  EXPECT_NEAR(page.HRes, 3779.5275590551, 1E-9);
  EXPECT_NEAR(p.XUnitsPerPixel, 1.3229166666, 1E-9);
  EXPECT_NEAR(p.OriginX, 470.8333333333, 1E-9);
  EXPECT_DOUBLE_EQ(p.OriginY, 2396.875);
  EXPECT_EQ(p.WorldToPixelX(1000), 400);
  EXPECT_EQ(p.WorldToPixelY(2000), 300);
  // (1500 - 470.83) / 1.32292 = 777.95, which rounds to 778.
  EXPECT_EQ(p.WorldToPixelX(1500), 778);
  // Rows count down from OriginY: (2396.875 - 1800) / 1.32292 = 451.18, which rounds to 451.
  EXPECT_EQ(p.WorldToPixelY(1800), 451);
  // Rounding to a whole pixel loses up to half a pixel, so the way back is compared with a
  // tolerance of one pixel's size.
  EXPECT_NEAR(p.PixelToWorldX(778), 1500, p.XUnitsPerPixel);
  EXPECT_NEAR(p.PixelToWorldY(451), 1800, p.YUnitsPerPixel);
  EXPECT_TRUE(p.IsOK());
}

// An odd width of 801 halves to 400 by truncation. For the offset page the centre is 100 + 800 / 2
// = 500 and 50 + 600 / 2 = 350.
TEST_F(ProjectionTest, CentreColumnOfOddWidthAndOfOffsetPage) {
  struct Case {
    PixelRect rect;
    std::int32_t column, row;
  } cases[] = {
      {{0, 0, 801, 600}, 400, 300},
      {{100, 50, 900, 650}, 500, 350},  // the rectangle's own corner counts
  };
  for (const auto& c : cases) {
    page.PageRect = c.rect;
    TPageProjection p;
    p.Recompute(1000, 2000, &page, 5000);
    EXPECT_EQ(p.WorldToPixelX(1000), c.column);
    EXPECT_EQ(p.WorldToPixelY(2000), c.row);
  }
}

TEST_F(ProjectionTest, DrawingPixelsClampButRectanglePixelsDoNot) {
  TPageProjection p;
  p.Recompute(1000, 2000, &page, 5000);
  EXPECT_EQ(p.WorldToPixelX(101000), 32000);
  EXPECT_EQ(p.WorldToPixelX(-99000), -32000);
  // The world point lies 100000 units right of the centre: 400 + 100000 / 1.32292 = 75990.55,
  // rounded to 75991.
  EXPECT_EQ(p.WorldToPixel(101000, 2000).x, 75991);
  EXPECT_EQ(p.WorldToPixel(101000, 2000).y, 300);
}

TEST_F(ProjectionTest, HalvesRoundToEven) {
  // One world unit per pixel, origin at 0: the quotient is the coordinate itself.
  TPageProjection p;
  p.XUnitsPerPixel = 1;
  p.YUnitsPerPixel = 1;
  struct Case {
    double v;
    std::int32_t expected;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(p.WorldToPixelX(c.v), c.expected) << c.v;
    // The row is OriginY - y with OriginY at 0, so the negated value yields the same quotient as
    // for the column.
    EXPECT_EQ(p.WorldToPixelY(-c.v), c.expected) << c.v;
    EXPECT_EQ(p.LengthToPixelsX(c.v), c.expected) << c.v;
  }
}

TEST_F(ProjectionTest, WithoutPageEveryConversionIsZero) {
  TPageProjection p;
  // With no page attached the setters store their values and leave the unit sizes at 0, and a zero
  // divisor makes each conversion below return 0.
  p.SetCenter(1000, 2000);
  p.SetScale(5000);
  EXPECT_EQ(p.Page(), nullptr);
  EXPECT_EQ(p.Center_X, 1000);
  EXPECT_EQ(p.Scale, 5000);
  EXPECT_EQ(p.WorldToPixelX(1500), 0);
  EXPECT_EQ(p.WorldToPixel(1500, 1800), (PixelPoint{0, 0}));
  EXPECT_EQ(p.LengthToPixelsY(10), 0);
}

TEST_F(ProjectionTest, ZeroResolutionRaisesAndKeepsTheTransform) {
  TPageProjection p;
  p.Recompute(1000, 2000, &page, 5000);
  const double before = p.XUnitsPerPixel;
  T_Page blank;
  blank.PageRect = {0, 0, 800, 600};
  // The blank page has a rectangle but no resolution, so the failure comes from HRes and VRes
  // alone.
  EXPECT_THROW(p.Recompute(1000, 2000, &blank, 5000), EZeroDivide);
  EXPECT_EQ(p.XUnitsPerPixel, before);
  EXPECT_TRUE(std::isfinite(p.OriginX));
}

TEST_F(ProjectionTest, ZoomToWindowFitsAndCentres) {
  TPageProjection p;
  p.Recompute(0, 0, &page, 1000);
  // The width needs 400 / (800 / 3779.53) = 1889.76 and the height about 629.92; the larger number
  // wins, so the whole window fits.
  p.ZoomToWindow({1000, 2000, 1400, 2100});
  EXPECT_NEAR(p.Scale, 1889.7637795, 1E-6);
  EXPECT_DOUBLE_EQ(p.Center_X, 1200);
  EXPECT_DOUBLE_EQ(p.Center_Y, 2050);
  // On a page whose rectangle does not start at 0 the width counts, not the right edge.
  page.PageRect = {200, 100, 1000, 700};
  // Zooming again is necessary, because changing PageRect alone leaves the old transform in place.
  // The new centre pixel is 200 + 400 = 600 and 100 + 300 = 400.
  p.ZoomToWindow({1000, 2000, 1400, 2100});
  EXPECT_NEAR(p.Scale, 1889.7637795, 1E-6);
  EXPECT_EQ(p.WorldToPixelX(1200), 600);
  EXPECT_EQ(p.WorldToPixelY(2050), 400);
}

TEST_F(ProjectionTest, WindowsAndClipWindow) {
  TPageProjection p;
  p.Recompute(1000, 2000, &page, 5000);
  WorldRect w;
  p.GetPageWindow(w);
  // The page rectangle starts at pixel (0, 0), so the window's left and top edges are the origin
  // itself.
  EXPECT_NEAR(w.MinX, p.OriginX, 1E-9);
  EXPECT_NEAR(w.MaxY, p.OriginY, 1E-9);
  EXPECT_NEAR(w.MaxX - w.MinX, 800 * p.XUnitsPerPixel, 1E-9);
  p.SetClipWindow({1000, 1800, 1500, 2000});
  // The world maximum of Y, 2000, becomes the top row 300, and the minimum, 1800, becomes the
  // bottom row 451.
  EXPECT_EQ(page.ClipRect, (PixelRect{400, 300, 778, 451}));
  WorldRect clip;
  p.GetClipWindow(clip);
  EXPECT_EQ(clip, w);  // ClipOn is off
  page.ClipOn = true;
  p.GetClipWindow(clip);
  EXPECT_NEAR(clip.MinX, p.PixelToWorldX(400), 1E-9);
  // The clip rectangle is kept in whole pixels, so the window comes back as row 451, about
  // 1800.24, and not as the 1800 that was passed in.
  EXPECT_NEAR(clip.MinY, p.PixelToWorldY(451), 1E-9);
}

TEST_F(ProjectionTest, NewProjectionAngleAndRotation) {
  TPageProjection p;
  // Centre and scale both start at 0, and either is enough to fail the check.
  EXPECT_FALSE(p.IsOK());
  EXPECT_EQ(p.GetVirtualScale(), 5000);
  p.SetCenter(100, 200);
  p.SetAngle(std::numbers::pi / 2);
  EXPECT_EQ(p.RotateCenter_X, 100);
  EXPECT_EQ(p.RotateCenter_Y, 200);
  // The rotation centre is no longer (0, 0), so the second SetAngle must not pull it along to the
  // new centre.
  p.SetCenter(500, 600);
  p.SetAngle(std::numbers::pi / 2);
  EXPECT_EQ(p.RotateCenter_X, 100);
  // A quarter turn clockwise: north of the centre goes east.
  double x = 100, y = 210;
  p.RotatePoint(x, y);
  EXPECT_NEAR(x, 110, 1E-9);
  EXPECT_NEAR(y, 200, 1E-9);
}

TEST_F(ProjectionTest, AssignCopiesTransformNotAngle) {
  TPageProjection src;
  src.Recompute(1000, 2000, &page, 5000);
  src.SetAngle(1);
  TPageProjection dst;
  // The target has no page, so its setters compute nothing and the transform it ends up with can
  // only come from the copied fields.
  dst.Assign(&src);
  EXPECT_EQ(dst.Center_X, 1000);
  EXPECT_EQ(dst.Scale, 5000);
  EXPECT_EQ(dst.OriginY, src.OriginY);
  EXPECT_EQ(dst.XUnitsPerPixel, src.XUnitsPerPixel);
  EXPECT_EQ(dst.Angle, 0);
  EXPECT_EQ(dst.GetVirtualScale(), 5000);
}

std::size_t find(const std::string& bytes, const std::string& what) { return bytes.find(what); }

// Copies the bytes as they lie in memory, so it matches the stored form on a little-endian
// machine.
std::string le64(double v) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &v, 8);
  return s;
}

TEST_F(ProjectionTest, StoredBlocksRoundTripByteForByte) {
  auto* root = new TOwnerEntity();
  auto* pg = new T_Page();
  pg->PageRect = {0, 0, 800, 600};
  pg->ClipRect = {10, 20, 700, 500};
  pg->Color = 0x00FFEEDD;
  pg->Reserved = 77;
  // The two resolutions differ so that swapping HRes and VRes in the block would be noticed.
  pg->SetResolution(kDpm96, kDpm96 / 2);
  auto* proj = new TPageProjection();
  proj->Recompute(1000, 2000, pg, 5000);
  // The page is added first: the record number 0 and the element indexes 0 and 1 used below depend
  // on this order.
  root->SetNextElement(pg);
  root->SetNextElement(proj);
  const std::string bytes = WriteComponentStream(*root);
  // The projection's block is followed by its page's record number (0).
  std::string block = le64(1000) + le64(2000) + le64(5000) + le64(5000);
  // The fourth double is the virtual scale, which was not set and is therefore written as 5000.
  std::size_t at = find(bytes, block);
  ASSERT_NE(at, std::string::npos);
  // The offset of 64 skips the eight doubles of the block. The explicit length is needed because
  // the expected text contains a zero byte.
  EXPECT_EQ(bytes.substr(at + 64, 2), std::string("\x02\x00", 2));
  EXPECT_NE(find(bytes, le64(kDpm96) + le64(kDpm96 / 2)), std::string::npos);

  LoadedTree tree = ReadComponentStream(bytes);
  ASSERT_NE(tree.root, nullptr);
  auto* e = As<TEntity>(tree.root);
  ASSERT_NE(e, nullptr);
  auto* lp = As<TPageProjection>(e->GetElement(1));
  auto* lpg = As<T_Page>(e->GetElement(0));
  ASSERT_TRUE(lp && lpg);
  EXPECT_EQ(lp->Page(), lpg);
  EXPECT_EQ(lpg->Reserved, 77);
  EXPECT_EQ(lpg->ClipRect, pg->ClipRect);
  EXPECT_DOUBLE_EQ(lp->OriginY, proj->OriginY);  // recomputed with the page
  // Writing the loaded tree again also covers fields that are not compared one by one, such as
  // Color.
  EXPECT_EQ(WriteComponentStream(*tree.root), bytes);
  FreeLoadedTree(tree);
  delete root;
}

TEST_F(ProjectionTest, ProjectionWithoutPageStoresMinusOne) {
  TPageProjection proj;
  proj.SetCenter(1000, 2000);
  proj.SetScale(5000);
  const std::string bytes = WriteComponentStream(proj);
  std::size_t at = find(bytes, le64(1000) + le64(2000));
  ASSERT_NE(at, std::string::npos);
  // The missing page takes the same place as a page number would, directly after the 64-byte
  // block.
  EXPECT_EQ(bytes.substr(at + 64, 2), std::string("\x02\xFF", 2));
  LoadedTree tree = ReadComponentStream(bytes);
  auto* lp = As<TPageProjection>(tree.root);
  ASSERT_NE(lp, nullptr);
  EXPECT_EQ(lp->Page(), nullptr);
  EXPECT_EQ(lp->Center_Y, 2000);
  FreeLoadedTree(tree);
}

}  // namespace
}  // namespace lhp
