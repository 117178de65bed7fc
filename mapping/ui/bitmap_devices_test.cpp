// Tests of the bitmap, tile and printer devices.
#include "mapping/ui/bitmap_devices.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>
#include <deque>
#include <fstream>

#include "framework/core/message_queue.h"
#include "framework/core/messages.h"
#include "mapping/ui/drawing_fixture_test.h"

namespace lhp {
namespace {

using testsupport::kWhite;
using testsupport::polyOf;

// Keeps the texts of posted text messages.
class RecordingQueue : public MessageQueue {
 public:
  // Takes the place of the current queue for the object's lifetime. Nested instances must end in
  // reverse order, as locals do, for the right queue to come back.
  RecordingQueue() { previous_ = SetMessageQueue(this); }
  ~RecordingQueue() override {
    SetMessageQueue(previous_);
    // Posted messages belong to this queue and are not delivered, so they are freed here.
    for (auto* m : queue_) delete m;
  }
  void Post(TGremoMessage* m) override {
    // The text is copied out at once; messages of other types are kept only to be counted and
    // freed.
    if (auto* t = dynamic_cast<TGremoTextMessage*>(m)) texts.emplace_back(t->Message, t->Text);
    queue_.push_back(m);
  }
  // Does nothing, so the ProcessPending calls inside PrepareFor leave the recorded messages in
  // place.
  void ProcessPending() override {}
  std::size_t PendingCount() const override { return queue_.size(); }
  std::vector<std::pair<std::int32_t, std::string>> texts;

 private:
  MessageQueue* previous_ = nullptr;
  std::deque<TGremoMessage*> queue_;
};

TEST(TileLayoutTest, StripCountsFollowThePageAndTheBudget) {
  const auto always = [](std::int32_t) { return true; };
  struct Case {
    std::int32_t width, height;
    std::int64_t budget;
    std::int32_t maxCreatable;  // 0: any
    std::int32_t stripHeight, tiles;
  } cases[] = {
      {1000, 1000, 20000000, 0, 125, 8},
      {1000, 1001, 20000000, 0, 126, 8},
      {1000, 1000, 300000, 0, 63, 16},   // 100 rows in the budget
      {1000, 1000, 0, 0, 1, 1000},       // no memory to spare: one row a strip
      {1000, 1000, 20000000, 10, 8, 125},  // larger strips cannot be made
      {1000, 3, 20000000, 0, 1, 3},
  };
  for (const auto& c : cases) {
    const auto layout = ComputeTileLayout(c.width, c.height, c.budget, [&](std::int32_t h) {
      // With a limit of 10, heights 125, 63, 32 and 16 are refused and 8 is accepted at 128
      // strips; trimming then stops at 125, which cover exactly 1000 rows.
      return c.maxCreatable == 0 || h <= c.maxCreatable;
    });
    ASSERT_TRUE(layout.has_value()) << c.height << " " << c.budget;
    EXPECT_EQ(layout->StripHeight, c.stripHeight) << c.height << " " << c.budget;
    EXPECT_EQ(layout->TileCount, c.tiles) << c.height << " " << c.budget;
  }
  EXPECT_TRUE(ComputeTileLayout(1000, 1000, 20000000, always).has_value());
  EXPECT_FALSE(ComputeTileLayout(1000, 1000, 20000000, [](std::int32_t) { return false; }).has_value());
}

// The second case is raised: 1500000 is below the low mark, but the page file is large, so the
// budget becomes 2000000. The last case has too little of both and ends at 0 with two texts.
TEST(TileLayoutTest, BudgetFromRegisterAndMemory) {
  constexpr std::uint64_t plenty = 8'000'000'000ULL;
  struct Case {
    std::int64_t reg;
    std::uint64_t avail, pageFile;
    std::int64_t budget;
    std::vector<std::string> texts;
  } cases[] = {
      {0, plenty, plenty, 20000000, {}},
      {1500000, plenty, plenty, 2000000, {"TILE... kritický stav paměti: 1500000"}},
      {5000000, 3000000, plenty, 3000000, {}},
      {0, 1000000, 1000000, 0,
       {"TILE... kritický stav paměti: 1000000",
        "TILE... Zoufale kritický stav paměti ... uvolněte místo na swapovacím disku!"}},
  };
  for (const auto& c : cases) {
    const TileBudget b = ComputeTileBudget(c.reg, c.avail, c.pageFile);
    EXPECT_EQ(b.Budget, c.budget) << c.reg;
    EXPECT_EQ(b.Texts, c.texts) << c.reg;
  }
}

// A small map: areas with holes, polylines crossing everything, texts and
// lines, at one world unit per pixel on a page of w x h.
void drawMap(TDevice& d, int w, int h) {
  DevicePen pen{0x202020, 1, PenStyle::Solid};
  d.SetPen(pen);
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 12; ++j) {
      // Fractional steps put the corners at varying positions within a pixel, so a rounding
      // difference between strip and page would show.
      const double x = 20 + i * 85.3, y = 15 + j * 88.7;
      std::unique_ptr<TAreaElement> a(polyOf<TAreaElement>({{x, y}, {x + 70, y + 5}, {x + 60, y + 75}, {x - 3, y + 66}}));
      if ((i + j) % 2 == 0) {
        a->AddHole(polyOf<TAreaElement>({{x + 20, y + 20}, {x + 40, y + 22}, {x + 35, y + 45}}));
      }
      // The factor runs from 1 to 7. Even the largest product, 0x70E150, fits in 24 bits, though
      // its low byte has carried into the next.
      d.SetBrush(DeviceBrush{0x102030 * ((i * 12 + j) % 7 + 1), BrushStyle::Solid});
      d.PolygonWithHoles(a.get());
    }
  }
  d.SetPenWidth(3 * d.Projection()->UnitsPerPixel);
  // The first three points lie outside the page, so clipping is exercised along with the strip
  // edges.
  std::unique_ptr<TPolyLineElement> line(
      polyOf<TPolyLineElement>({{-50, 100}, {w + 50.0, h - 100.0}, {w / 2.0, h + 40.0}, {10, h / 3.0}}));
  d.Polyline(line.get());
  pen.Width = 1;
  d.SetPen(pen);
  for (int k = 0; k < 40; ++k) {
    // Each line runs over the full height of the page and so crosses every strip, where a shifted
    // row would break it.
    d.MoveTo(k * 25, 0);
    d.LineTo(w - k * 20, h);
  }
  DeviceFont font;
  font.Height = 16;
  d.SetFont(font);
  for (int k = 0; k < 30; ++k) d.TextOut("Porost " + std::to_string(k), 30 + (k * 37) % (w - 100), 10 + k * 33.4);
}

struct Target {
  Target(int w, int h) : image(w, h, QImage::Format_RGB32) {
    // Qt needs an application object before text can be painted.
    testsupport::ensureApp();
    RegisterMappingClasses();
    image.fill(kWhite);
    // 3780 dots per metre is about 96 dots per inch.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    // OwnsBitmap stays false, so the device does not delete this member image.
    device.SetBitmap(&image);
    device.Page()->Color = 0xFFFFFF;
    // Passing the resolution as the scale makes one world unit one pixel, with the page centred on
    // the middle of the image.
    device.Projection()->Recompute(w / 2.0, h / 2.0, device.Page(), device.Page()->HRes);
  }
  // Declared before the device and so destroyed after it, which lets the painter end while its
  // image still exists.
  QImage image;
  TBitmapDevice device;
};

TEST(TileDeviceTest, StripsAssembledEqualTheDirectRendering) {
  const int w = 1000, h = 1001;
  Target direct(w, h);
  direct.device.BeginPage();
  drawMap(direct.device, w, h);
  direct.device.EndPage();
  // Ends the painter before the pixels are read.
  direct.device.SetBitmap(nullptr);

  Target tiled(w, h);
  tiled.image.fill(0xFF00FF00);  // every row must be overwritten
  RecordingQueue queue;
  TTileDevice tile;
  tile.PrepareFor(&tiled.device);
  // 1001 rows give strips of 126. Even the low budget of 2000000 holds 666 rows of 3000 bytes, so
  // the count does not depend on a large amount of free memory.
  EXPECT_EQ(tile.TileCount, 8);
  ASSERT_FALSE(queue.texts.empty());
  // Only the last text is compared, because low-memory texts may come before it.
  EXPECT_EQ(queue.texts.back(), (std::pair<std::int32_t, std::string>{44, "TILE... Počet dlaždic 8"}));
  std::vector<std::int32_t> rows;
  while (!tile.Finished) {
    tile.BeginPage();
    drawMap(tile, w, h);
    // Taken before NextStrip, which moves StripTop and would give the rows of the following strip.
    rows.push_back(tile.StripRows());
    tile.EndPage();
    tile.NextStrip();
  }
  EXPECT_EQ(rows, (std::vector<std::int32_t>{126, 126, 126, 126, 126, 126, 126, 119}));
  EXPECT_EQ(tile.Bitmap(), nullptr);
  tiled.device.SetBitmap(nullptr);
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (tiled.image.pixel(x, y) != direct.image.pixel(x, y)) ++differing;
  // No tolerance is allowed: both images come from the same painter, so a single differing pixel
  // means that a strip was placed or clipped wrongly.
  EXPECT_EQ(differing, 0);
}

TEST(TileDeviceTest, SecondStripCentreMapsToItsTargetRow) {
  Target target(1000, 1000);
  RecordingQueue queue;
  TTileDevice tile;
  tile.PrepareFor(&target.device);
  // 1000 rows halved three times. The middle row is 62 by integer division, the same rounding as
  // in placeStrip, so the second strip's middle is target row 187.
  const std::int32_t hs = 125;
  EXPECT_DOUBLE_EQ(tile.Projection()->PixelToWorldY(hs / 2), target.device.Projection()->PixelToWorldY(hs / 2));
  tile.NextStrip();
  EXPECT_EQ(tile.StripTop, hs);
  EXPECT_DOUBLE_EQ(tile.Projection()->PixelToWorldY(hs / 2),
                   target.device.Projection()->PixelToWorldY(hs + hs / 2));
}

TEST(TileDeviceTest, GivesUpWhenNotEvenOneRowCanBeMade) {
  Target target(100, 100);
  RecordingQueue queue;
  TTileDevice tile;
  // Each height is refused: 13, 7, 4, 2 and 1 when memory is plentiful, after which the layout is
  // empty.
  tile.StripFactory = [](std::int32_t, std::int32_t) { return QImage(); };
  EXPECT_THROW(tile.PrepareFor(&target.device), ETileError);
  EXPECT_TRUE(tile.Finished);
  EXPECT_EQ(tile.Bitmap(), nullptr);
  ASSERT_FALSE(queue.texts.empty());
  EXPECT_EQ(queue.texts.back().first, 8);
}

// ---- printer device ----

bool runs(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void setUpPdf(QPrinter& printer, const QString& file, int w, int h) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  printer.setFullPage(true);
  printer.setPageMargins(QMarginsF(0, 0, 0, 0));
  // Pixels are turned into millimetres at 96 per inch: 600 become 158.75. With no margins, pixel
  // 0,0 is the corner of the paper.
  printer.setPageSize(QPageSize(QSizeF(w * 25.4 / 96.0, h * 25.4 / 96.0), QPageSize::Millimeter));
}

TEST(PrintDeviceTest, AnEmptyJobStillGivesOnePage) {
  testsupport::ensureApp();
  RegisterMappingClasses();
  QTemporaryDir dir;
  const QString file = dir.filePath("empty.pdf");
  {
    QPrinter printer(QPrinter::ScreenResolution);
    setUpPdf(printer, file, 200, 100);
    // Starting the painter opens the first page, so the job has one even if nothing is drawn. The
    // device is destroyed before the printer at the end of the block, which completes the file
    // before pdfinfo reads it.
    TPrintDevice device(&printer);
    EXPECT_EQ(device.Name(), "PRINTER");
    EXPECT_EQ(printer.docName().toStdString(), "GREMO MAPPER");
    EXPECT_EQ(device.Page()->Color, 0xFFFFFF);
  }
  const std::string info = dir.filePath("info.txt").toStdString();
  ASSERT_TRUE(runs("pdfinfo '" + file.toStdString() + "' > '" + info + "'"));
  EXPECT_NE(slurp(info).find("Pages:           1"), std::string::npos) << slurp(info);
}

TEST(PrintDeviceTest, PrintedPageMatchesTheBitmapWithinTolerance) {
  testsupport::ensureApp();
  RegisterMappingClasses();
  const int w = 600, h = 400;
  QTemporaryDir dir;
  const QString file = dir.filePath("map.pdf");
  {
    QPrinter printer(QPrinter::ScreenResolution);
    setUpPdf(printer, file, w, h);
    TPrintDevice device(&printer);
    // Stops the test if the printer's resolution is not 96, since the drawing would not line up
    // with the bitmap.
    ASSERT_EQ(device.Page()->Width(), w);
    device.Projection()->Recompute(w / 2.0, h / 2.0, device.Page(), device.Page()->HRes);
    drawMap(device, w, h);
  }
  const std::string png = dir.filePath("page").toStdString();
  // 96 dots per inch gives back one pixel for each page pixel. With -singlefile the name gets no
  // page number, so the result is the given name plus ".png".
  ASSERT_TRUE(runs("pdftoppm -r 96 -png -singlefile -aa no -aaVector no '" + file.toStdString() + "' '" + png + "'"));
  QImage printed(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(printed.isNull());
  ASSERT_EQ(printed.size(), QSize(w, h));

  Target bitmap(w, h);
  drawMap(bitmap.device, w, h);
  bitmap.device.SetBitmap(nullptr);
  // Rasterisers differ on edge pixels and glyph shapes: at most 3 % of the
  // pixels may differ by more than a small colour step.
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QColor a = printed.pixelColor(x, y), b = bitmap.image.pixelColor(x, y);
      // The three channel differences are added: 8 + 8 + 8 = 24 still counts as equal, 25 does
      // not.
      if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 24)
        ++differing;
    }
  // For 600 x 400 the count must stay below 7200.
  EXPECT_LT(differing, w * h * 3 / 100) << differing;
}

}  // namespace
}  // namespace lhp
