// Tests of the output device interface and the canvas device, pixel by pixel.
#include "mapping/ui/canvas_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "mapping/ui/drawing_fixture_test.h"

namespace lhp {
namespace {

using testsupport::Canvas;
using testsupport::kBlack;
using testsupport::kWhite;
using testsupport::polyOf;

// Checks the device by drawing on small in-memory images and reading the pixels back. Most tests
// build a Canvas, which brings the image, painter and device together, draw through the device,
// and then probe single pixels or measure the drawn area with inkOf. Column x corresponds to world
// x at the scale most tests use, and wy gives the world height for a pixel row, so expected
// positions can be read straight from the code.
constexpr QRgb kBrush = 0xFFFF0000;        // brush 0x0000FF (BGR) is red on screen

// The bounds start inverted so that the first differing pixel sets all four. They are inclusive:
// left 10 and right 30 span 21 columns. Check count before using them, because a blank image keeps
// the starting values.
struct InkBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int count = 0;
};

InkBox inkOf(const QImage& img, QRgb background = kWhite) {
  InkBox b;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != background) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
        ++b.count;
      }
  return b;
}

TEST(DeviceTest, AbstractOperationsThrowAndNeutralOnesDoNothing) {
  RegisterMappingClasses();
  TDevice d;
  EXPECT_NE(d.Page(), nullptr);
  EXPECT_NE(d.Projection(), nullptr);
  EXPECT_THROW(d.Clear(), EAbstractError);
  EXPECT_THROW(d.Write("x"), EAbstractError);
  EXPECT_THROW(d.WriteLn("x"), EAbstractError);
  EXPECT_THROW(d.BeginPage(), EAbstractError);
  EXPECT_THROW(d.SetupPage(), EAbstractError);
  EXPECT_THROW(d.SetVisible(true), EAbstractError);
  EXPECT_THROW(d.GetHandle(), EAbstractError);
  EXPECT_EQ(d.GetPixel(1, 1), 0);
  EXPECT_EQ(d.TextWidth("abc"), 0);
  d.SetPenWidth(5);  // no pen: nothing
  EXPECT_EQ(d.GetPen(), nullptr);
  DeviceRings rings;
  // A stale value, to show that BuildRings resets its output even for a null area.
  rings.RingCount = 3;
  d.BuildRings(nullptr, rings);
  EXPECT_EQ(rings.RingCount, 0);
  EXPECT_TRUE(rings.Points.empty());
}

TEST(CanvasDeviceTest, SetCanvasSetsThePageUpFromTheSurface) {
  Canvas c(1000, 800);
  EXPECT_EQ(c.device.Page()->Width(), 1000);
  EXPECT_EQ(c.device.Page()->Height(), 800);
  // This is the figure for 96 dpi: 96 * 1000 / 25.4.
  EXPECT_NEAR(c.device.Page()->HRes, 3779.5275590551, 1e-9);
  EXPECT_EQ(c.device.Page()->ClipRect, (PixelRect{0, 0, 1000, 800}));
  EXPECT_EQ(c.device.Projection()->Page(), c.device.Page());
  c.device.SetPixel(0, 500, 400);  // the projection's centre
  const QImage& img = c.done();
  EXPECT_EQ(img.pixel(500, 400), kBlack);
  EXPECT_EQ(inkOf(img).count, 1);
}

TEST(CanvasDeviceTest, LineToTheCurrentPixelDrawsNothing) {
  Canvas c(200, 200);
  c.device.MoveTo(50, c.wy(50));
  // A move of 0.2 rounds to the same pixel, so LineTo returns before drawing even the single pixel
  // a zero-length line would light.
  c.device.LineTo(50.2, c.wy(50) + 0.2);
  EXPECT_EQ(c.device.CurrentX, 50);
  EXPECT_EQ(inkOf(c.done()).count, 0);
}

TEST(CanvasDeviceTest, LinesLightBothEndPixels) {
  Canvas c(200, 200);
  c.device.MoveTo(10, c.wy(20));
  c.device.LineTo(30, c.wy(20));
  const QImage& img = c.done();
  const InkBox b = inkOf(img);
  EXPECT_EQ(b.left, 10);
  EXPECT_EQ(b.right, 30);
  EXPECT_EQ(b.top, 20);
  EXPECT_EQ(b.bottom, 20);
}

TEST(CanvasDeviceTest, ClippedLineStopsOnTheSideAndReentersThere) {
  Canvas c(500, 500);
  // LineTo clips only while ClipOn is set; the rectangle alone would not be enough.
  c.device.Page()->ClipOn = true;
  c.device.Page()->ClipRect = {100, 100, 300, 300};
  c.device.MoveTo(200, c.wy(150));
  c.device.LineTo(400, c.wy(150));  // leaves through the right side
  // The device remembers the unclipped end. Had it kept 300, the next two segments would start on
  // the window's side and draw along it.
  EXPECT_EQ(c.device.CurrentX, 400);
  c.device.LineTo(400, c.wy(250));  // wholly outside
  // Runs leftwards from 400, so the visible part is 300 to 200 on row 250.
  c.device.LineTo(200, c.wy(250));  // comes back in
  const QImage& img = c.done();
  // Column 300 belongs to the window, so the search for stray pixels starts at 301.
  for (int y = 0; y < 500; ++y)
    for (int x = 301; x < 500; ++x) ASSERT_EQ(img.pixel(x, y), kWhite) << x << "," << y;
  struct Case {
    int x, y;
    QRgb expected;
  } cases[] = {
      {200, 150, kBlack}, {299, 150, kBlack}, {300, 150, kBlack},  // up to the side, side included
      {300, 250, kBlack}, {250, 250, kBlack}, {200, 250, kBlack},  // from the re-entry point
      {300, 200, kWhite},                                          // nothing along the side
  };
  for (const auto& k : cases) EXPECT_EQ(img.pixel(k.x, k.y), k.expected) << k.x << "," << k.y;
}

TEST(CanvasDeviceTest, CutPolylineGainsNoClosingEdge) {
  Canvas c(500, 500);
  // Only the rectangle is set here, without ClipOn: Polyline is cut to it when its runs are built,
  // not by LineTo's clipping.
  c.device.Page()->ClipRect = {100, 100, 300, 300};
  // Three sides of a box whose right side lies outside the window. Cutting leaves two runs, 150 to
  // 300 on row 150 and 300 to 150 on row 250, and neither may be joined to the other.
  std::unique_ptr<TPolyLineElement> line(polyOf<TPolyLineElement>(
      {{150, c.wy(150)}, {400, c.wy(150)}, {400, c.wy(250)}, {150, c.wy(250)}}));
  c.device.Polyline(line.get());
  const QImage& img = c.done();
  struct Case {
    int x, y;
    QRgb expected;
  } cases[] = {
      {150, 150, kBlack}, {300, 150, kBlack}, {150, 250, kBlack}, {300, 250, kBlack},
      {150, 200, kWhite},  // the closing edge back to the first point
      {300, 200, kWhite},  // the window side between the two runs
      {301, 150, kWhite},
  };
  for (const auto& k : cases) EXPECT_EQ(img.pixel(k.x, k.y), k.expected) << k.x << "," << k.y;
}

// A right triangle with its right angle at the centre: 100 along +X, 50 along +Y.
std::vector<WorldPoint> triangle(const Canvas& c) {
  const double cx = 500, cy = c.wy(400);
  return {{cx, cy}, {cx + 100, cy}, {cx, cy + 50}};
}

TEST(CanvasDeviceTest, QuarterTurnTurnsPolygonsAndPolylinesClockwise) {
  for (bool asPolygon : {true, false}) {
    SCOPED_TRACE(asPolygon ? "polygon" : "polyline");
    Canvas c(1000, 800);
    // The corners at pixels (500,400), (600,400) and (500,350) turn to (500,400), (500,500) and
    // (550,400), which gives the box checked below.
    c.device.Projection()->SetAngle(std::numbers::pi / 2);
    // The two element types need a common pointer type for the conditional, so one branch is cast
    // to the base.
    std::unique_ptr<TPolyElement> shape(asPolygon ? static_cast<TPolyElement*>(polyOf<TAreaElement>(triangle(c)))
                                                  : polyOf<TPolyLineElement>(triangle(c)));
    if (asPolygon) {
      c.device.Polygon(shape.get());
    } else {
      c.device.Polyline(shape.get());
    }
    const QImage& img = c.done();
    // Turned clockwise: +X goes to -Y (down the screen), +Y goes to +X.
    const InkBox b = inkOf(img);
    EXPECT_EQ(b.left, 500);
    EXPECT_EQ(b.right, 550);
    EXPECT_EQ(b.top, 400);
    EXPECT_EQ(b.bottom, 500);
    EXPECT_EQ(img.pixel(500, 460), kBlack);                             // the long leg, turned
    EXPECT_EQ(img.pixel(560, 400), kWhite);                             // where it lay unturned
    // On row 430 the turned slanted side is at column 535, so column 510 is well inside: filled
    // for the polygon, blank for the polyline.
    EXPECT_EQ(img.pixel(510, 430), asPolygon ? kBrush : kWhite);        // inside the turned triangle
    EXPECT_EQ(img.pixel(510, 370), kWhite);                             // inside the unturned one
  }
}

TEST(CanvasDeviceTest, PenWidthFromWorldUnits) {
  Canvas c(100, 100);
  // Doubling the scale gives two world units a pixel, so the widths below are halved before
  // rounding.
  c.device.Projection()->Recompute(50, 50, c.device.Page(), c.device.Page()->HRes * 2);  // 2 units a pixel
  struct Case {
    double width;
    std::int32_t pixels;
  } cases[] = {{0.5, 1}, {5, 2}, {3, 2}, {7, 4}, {20, 10}};
  // Exact halves go to the even number: 5 gives 2.5 and so 2, while 3 gives 1.5 and 7 gives 3.5,
  // hence 2 and 4. A width of 0.5 is raised to the minimum of 1.
  for (const auto& k : cases) {
    c.device.SetPenWidth(k.width);
    EXPECT_EQ(c.device.GetPen()->Width, k.pixels) << k.width;
    // The painter is checked too, since the stored pen could change without reaching it.
    EXPECT_EQ(c.painter.pen().width(), k.pixels) << k.width;
  }
}

TEST(CanvasDeviceTest, PolygonWithHolesLeavesTheHoleAndEmptyHolesDrawAPlainPolygon) {
  for (bool withHole : {true, false}) {
    SCOPED_TRACE(withHole ? "hole" : "empty holes entity");
    Canvas c(200, 200);
    std::unique_ptr<TAreaElement> area(
        polyOf<TAreaElement>({{50, c.wy(50)}, {150, c.wy(50)}, {150, c.wy(150)}, {50, c.wy(150)}}));
    if (withHole) {
      area->AddHole(polyOf<TAreaElement>({{90, c.wy(90)}, {110, c.wy(90)}, {110, c.wy(110)}, {90, c.wy(110)}}));
    } else {
      // A holes entity that exists but has no children must take the plain polygon path.
      area->SetHoles(new THolesEntity());
    }
    c.device.PolygonWithHoles(area.get());
    const QImage& img = c.done();
    // The centre lies in the hole, which spans 90 to 110, so it keeps the background; without a
    // hole it is filled.
    EXPECT_EQ(img.pixel(100, 100), withHole ? kWhite : kBrush);
    EXPECT_EQ(img.pixel(70, 70), kBrush);
    EXPECT_EQ(img.pixel(50, 100), kBlack);   // outline of the outer ring
    EXPECT_EQ(img.pixel(90, 100), withHole ? kBlack : kBrush);
    EXPECT_EQ(img.pixel(30, 30), kWhite);
  }
}

TEST(CanvasDeviceTest, BuildRingsDropsHolesOutsideTheWindow) {
  Canvas c(200, 200);
  std::unique_ptr<TAreaElement> area(
      polyOf<TAreaElement>({{50, c.wy(50)}, {150, c.wy(50)}, {150, c.wy(150)}, {50, c.wy(150)}}));
  area->AddHole(polyOf<TAreaElement>({{90, c.wy(90)}, {110, c.wy(90)}, {110, c.wy(110)}}));
  // This hole lies far beyond the 200 by 200 surface, so it yields no points and gets no entry in
  // the ring sizes.
  area->AddHole(polyOf<TAreaElement>({{900, 900}, {910, 900}, {910, 910}}));
  DeviceRings rings;
  c.device.BuildRings(area.get(), rings);
  EXPECT_EQ(rings.RingCount, 2);
  EXPECT_EQ(rings.RingSizes, (std::vector<std::int32_t>{4, 3}));
  // Four outer and three hole points, at 8 bytes for each pair of 32-bit coordinates.
  EXPECT_EQ(rings.ByteCount, 7 * 8);
}

TEST(CanvasDeviceTest, TextSitsAtItsTopLeftAndTurnsCounterClockwise) {
  Canvas c(400, 400);
  DeviceFont font;
  font.Height = 20;
  c.device.SetFont(font);
  c.device.TextOutPixel(100, 100, "MMMMMMMM");
  EXPECT_EQ(c.device.GetBrush()->Style, BrushStyle::Clear);
  QImage flat = c.image.copy();
  c.painter.end();
  const InkBox f = inkOf(flat);
  ASSERT_GT(f.count, 0);
  EXPECT_GE(f.left, 100);
  // A few pixels are allowed because a glyph may begin slightly right of its origin.
  EXPECT_LE(f.left, 103);
  EXPECT_GE(f.top, 100);
  EXPECT_LE(f.bottom, 100 + c.device.TextHeightPixels("M"));
  // Eight wide letters in a row must be far wider than high, which shows that the text is not
  // turned.
  EXPECT_GT(f.right - f.left, 3 * (f.bottom - f.top));

  Canvas r(400, 400);
  r.device.SetFont(font);
  // The angle is set once the device has its painter, because SetFontAngle does nothing without
  // one.
  r.device.SetFontAngle(45);
  EXPECT_EQ(r.device.FontEscapement(), 450);
  EXPECT_EQ(r.device.FontAngle, 45);
  r.device.TextOutPixel(100, 300, "MMMMMMMM");
  const QImage& img = r.done();
  const InkBox b = inkOf(img);
  ASSERT_GT(b.count, 0);
  // Rising to the right at about 45 degrees: the box is about square and
  // the rightmost ink lies near its top.
  const double w = b.right - b.left, h = b.bottom - b.top;
  EXPECT_NEAR(w / h, 1.0, 0.3);
  // The loop keeps the lowest inked row of the rightmost column, so the check below holds for all
  // ink in that column.
  int rightmostRow = -1;
  for (int y = b.top; y <= b.bottom; ++y)
    if (img.pixel(b.right, y) != kWhite) rightmostRow = y;
  EXPECT_LT(rightmostRow - b.top, h / 3);
  EXPECT_LT(b.bottom, 300 + 20);
}

TEST(CanvasDeviceTest, ClearFillsTheClipRectWhenClipOnElseTheCanvas) {
  Canvas c(100, 100);
  c.device.Page()->Color = 0x00FF00;
  c.device.Page()->ClipRect = {10, 10, 20, 20};
  c.device.Page()->ClipOn = true;
  c.device.Clear();
  QImage clipped = c.image.copy();
  // Right and Bottom are left out of the fill: columns and rows 10 to 19 make 100 pixels.
  EXPECT_EQ(inkOf(clipped).count, 100);
  EXPECT_EQ(clipped.pixel(10, 10), 0xFF00FF00);
  // The rectangle stays set, so the full fill that follows shows that the flag alone decides.
  c.device.Page()->ClipOn = false;
  c.device.Clear();
  EXPECT_EQ(inkOf(c.done()).count, 100 * 100);
}

TEST(CanvasDeviceTest, PicturesLandAtTheirDrawingPixel) {
  Canvas c(100, 100);
  QImage red(4, 3, QImage::Format_RGB32);
  red.fill(0xFFFF0000);
  TImageGraphic picture(red);
  c.device.Draw(&picture, 10, c.wy(20));
  // At one world unit a pixel the 8 by 6 target is 8 by 6 pixels, twice the source size each way.
  c.device.StretchDraw(0, 0, 50, c.wy(50), 8, 6, 0, 0, &picture);
  // The crop keeps the stretched picture at (50,50) out of the first measurement.
  const InkBox b = inkOf(c.image.copy(0, 0, 40, 40));
  EXPECT_EQ(b.left, 10);
  EXPECT_EQ(b.top, 20);
  EXPECT_EQ(b.right, 13);
  EXPECT_EQ(b.bottom, 22);
  const InkBox s = inkOf(c.done().copy(40, 40, 60, 60));
  EXPECT_EQ(s.count, 8 * 6);
  // The crop starts at column 40, so 10 here means column 50 of the image.
  EXPECT_EQ(s.left, 10);
}

}  // namespace
}  // namespace lhp
