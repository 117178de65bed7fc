// A small map drawn by the universal interpreter through two passes and two
// layers, on a bitmap, in tiles, on a printed page and on a widget; region
// redraws and stops in tile mode.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/core/messages.h"
#include "framework/core/ui_services.h"
#include "framework/tools/message_test_support.h"
#include "mapping/interpret_script.h"
#include "mapping/interpreters.h"
#include "mapping/memory_time_elements.h"
#include "mapping/ui/bitmap_devices.h"
#include "mapping/ui/drawing_fixture_test.h"
#include "mapping/ui/text_window.h"

namespace lhp {
namespace {

using testsupport::kWhite;
using testsupport::polyOf;

// A drawing interpreter of the tests: every kind of space entity in one colour.
class TPaintInterpret : public TInterpret {
  LHP_CLASS(TPaintInterpret, TInterpret)
 public:
  TPaintInterpret() { NotInside = true; }
  std::int32_t Color = 0;
  std::int32_t Width = 1;
  void Visit(TElement* e) override {
    TDevice* d = Device();
    if (!d) return;
    if (auto* a = As<TAreaElement>(e)) {
      d->SetPen(DevicePen{0x303030, 1, PenStyle::Solid});
      d->SetBrush(DeviceBrush{Color, BrushStyle::Solid});
      d->PolygonWithHoles(a);
    } else if (auto* l = As<TPolyLineElement>(e)) {
      d->SetPen(DevicePen{Color, Width, PenStyle::Solid});
      d->Polyline(l);
    } else if (auto* p = As<TPointElement>(e)) {
      d->SetBrush(DeviceBrush{Color, BrushStyle::Solid});
      d->FillRect(WorldRect{p->X() - 3, p->Y() - 3, p->X() + 3, p->Y() + 3});
    } else if (auto* t = As<TTextElement>(e)) {
      DeviceFont f;
      f.Color = Color;
      f.Height = 14;
      d->SetFont(f);
      d->TextOut(t->Text, t->X(), t->Y());
    }
  }
};
LHP_DEFINE_CLASS_NOPROPS(TPaintInterpret)

TPaintInterpret* paint(std::int32_t color, std::int32_t width = 1) {
  auto* i = new TPaintInterpret();
  i->Color = color;
  i->Width = width;
  return i;
}

constexpr std::int32_t kForest = 0x50B060;  // 0x00BBGGRR
constexpr std::int32_t kWater = 0xE0A040;
constexpr std::int32_t kRoad = 0x204080;
constexpr std::int32_t kHidden = 0x0000FF;

// A few hundred entities: stands with holes in the layer "Porosty", roads in
// the layer "Cesty", a switched-off layer, and outside the layers ponds,
// streams, survey points and stand labels, which the script draws: ponds and
// streams in pass 0, points and labels on top in pass 1.
struct SampleMap {
  SampleMap(int w, int h) : root(new TInterpretContainer()), script(new TInterpretScript()) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> x(-40, w + 40), y(-40, h + 40), r(15, 60);
    const auto ring = [&](double cx, double cy, double rr, int n) {
      std::vector<WorldPoint> pts;
      for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        pts.push_back({cx + rr * std::cos(a) * (1 + 0.3 * std::sin(3 * a)), cy + rr * std::sin(a)});
      }
      return pts;
    };
    root->SetName("mapa");
    auto* stands = new TInterpretLayer();
    stands->SetName("Porosty");
    stands->SetLayerClassName("TAreaElement");
    stands->SetInterpret(paint(kForest));
    auto* roads = new TInterpretLayer();
    roads->SetName("Cesty");
    roads->SetLayerClassName("TPolyLineElement");
    roads->SetInterpret(paint(kRoad, 3));
    auto* hidden = new TInterpretLayer();
    hidden->SetName("Vypnuto");
    hidden->SwitchedOff = true;
    hidden->SetLayerClassName("TAreaElement");
    hidden->SetInterpret(paint(kHidden));
    for (int i = 0; i < 120; ++i) {
      const double cx = x(rng), cy = y(rng), rr = r(rng);
      auto* a = polyOf<TAreaElement>(ring(cx, cy, rr, 16));
      if (i % 3 == 0) a->AddHole(polyOf<TAreaElement>(ring(cx, cy, rr / 3, 8)));
      stands->AddAndExtend(a);
    }
    for (int i = 0; i < 40; ++i) {
      std::vector<WorldPoint> pts;
      double px = x(rng), py = y(rng);
      for (int k = 0; k < 6; ++k) {
        pts.push_back({px, py});
        px += r(rng) * 2 - 60;
        py += r(rng) * 2 - 50;
      }
      roads->AddAndExtend(polyOf<TPolyLineElement>(pts));
    }
    hidden->AddAndExtend(polyOf<TAreaElement>({{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}}));
    root->SetNextElement(stands);
    root->SetNextElement(roads);
    root->SetNextElement(hidden);
    for (int i = 0; i < 15; ++i) root->SetNextElement(polyOf<TAreaElement>(ring(x(rng), y(rng), r(rng) / 2, 12)));
    for (int i = 0; i < 40; ++i) {
      const double px = x(rng), py = y(rng);
      root->SetNextElement(polyOf<TPolyLineElement>({{px, py}, {px + 40, py + 25}, {px + 70, py + 10}, {px + 120, py + 45}}));
    }
    for (int i = 0; i < 80; ++i) {
      auto* p = new TPointElement();
      p->GetExtent()->ExtendByPoint(x(rng), y(rng));
      root->SetNextElement(p);
    }
    for (int i = 0; i < 30; ++i) {
      auto* t = new TTextElement();
      t->Text = std::to_string(100 + i) + "a" + std::to_string(i % 4 + 1) + " Žďár";
      t->GetExtent()->ExtendByPoint(x(rng), y(rng));
      root->SetNextElement(t);
    }
    script->SetPassesCount(2);
    script->SetPass(0);
    script->SetNewClassName("TAreaElement");
    script->SetActualInterpret(paint(kWater));
    script->SetNewClassName("TPolyLineElement");
    script->SetActualInterpret(paint(kWater, 2));
    script->SetPass(1);
    script->SetNewClassName("TPointElement");
    script->SetActualInterpret(paint(0x000000));
    script->SetNewClassName("TTextElement");
    script->SetActualInterpret(paint(0x202020));
    u.SetScript(script);
    u.SetInput(root.get());
  }
  // Draws on the device (held for the run only); in tiles every strip is
  // cleared and copied, so the target's own page is left alone.
  void drawOn(TDevice* device, bool tile) {
    u.Tile = tile;
    u.SetDevice(device);
    if (!tile) device->BeginPage();
    u.Execute();
    if (!tile) device->EndPage();
    u.SetDevice(nullptr);
  }
  std::unique_ptr<TInterpretContainer> root;
  TInterpretScript* script;
  TUniversalInterpret u;
};

// A white image with a bitmap device, world (w/2, h/2) at its centre, one unit a pixel.
struct Target {
  Target(int w, int h) : image(w, h, QImage::Format_RGB32) {
    testsupport::ensureApp();
    RegisterMappingUiClasses();
    image.fill(kWhite);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    device.SetBitmap(&image);
    device.Page()->Color = 0xFFFFFF;
    device.Projection()->Recompute(w / 2.0, h / 2.0, device.Page(), device.Page()->HRes);
  }
  const QImage& done() {
    device.SetBitmap(nullptr);
    return image;
  }
  QImage image;
  TBitmapDevice device;
};

int differingPixels(const QImage& a, const QImage& b, int tolerance) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > tolerance) ++n;
    }
  return n;
}

int pixelsWithoutMatchNearby(const QImage& a, const QImage& b, int tolerance) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y);
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          const int bx = x + dx, by = y + dy;
          if (bx < 0 || by < 0 || bx >= b.width() || by >= b.height()) continue;
          const QColor q = b.pixelColor(bx, by);
          found = std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) <=
                  tolerance;
        }
      if (!found) ++n;
    }
  return n;
}

int pixelsOf(const QImage& img, std::int32_t color) {
  const QRgb want = ToQColor(color).rgb();
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == want) ++n;
  return n;
}

std::vector<std::string> progressTexts(const testing_support::MessageRecorder& m) {
  std::vector<std::string> out;
  for (const auto& s : m.seen)
    if (s.code == TTool::kStatusText) out.push_back(s.text);
  return out;
}

TEST(MapDrawingTest, TilesGiveTheDirectImageAndNameEveryStrip) {
  for (const int h : {1000, 1001}) {
    const int w = 1000;
    Target direct(w, h);
    SampleMap map(w, h);
    map.drawOn(&direct.device, false);
    const QImage& expected = direct.done();
    EXPECT_GT(pixelsOf(expected, kForest), 1000);
    EXPECT_GT(pixelsOf(expected, kRoad), 500);
    EXPECT_EQ(pixelsOf(expected, kHidden), 0);  // the switched-off layer

    Target tiled(w, h);
    tiled.image.fill(0xFFFF00FF);  // every row must be drawn again
    testing_support::MessageRecorder messages;
    map.drawOn(&tiled.device, true);
    messages.deliver();
    EXPECT_EQ(differingPixels(tiled.done(), expected, 0), 0) << h;
    const auto texts = progressTexts(messages);
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[0], "Inicializace....");
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(texts[n], "Interpretace " + std::to_string(n) + ". dlaždice z 8");
    EXPECT_EQ(messages.seen.front().processName, "Interpretace Bitmapových Dlaždic");
    EXPECT_EQ(map.u.Device(), nullptr);
  }
}

TEST(MapDrawingTest, AStopInTileModeEndsEveryStrip) {
  const int w = 400, h = 400;
  Target tiled(w, h);
  tiled.image.fill(0xFFFF00FF);
  SampleMap map(w, h);
  std::uint32_t now = 0;
  map.u.Timer()->SetClock([&] { return now += 300; });  // every check is due
  struct StopUi : RecordingUi {
    TUniversalInterpret* u = nullptr;
    void ProcessEvents() override { u->SetBreakWork(true); }  // the user pressed stop
  } ui;
  ui.u = &map.u;
  UiServices* previous = SetUi(&ui);
  testing_support::MessageRecorder messages;
  map.drawOn(&tiled.device, true);
  SetUi(previous);
  messages.deliver();
  const auto texts = progressTexts(messages);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], "Interpretace 1. dlaždice z 8");
  EXPECT_TRUE(ui.messages.empty());
  const QImage& img = tiled.done();
  EXPECT_EQ(img.pixel(10, 60), 0xFFFF00FFu);  // the second strip was never drawn
  EXPECT_EQ(img.pixel(10, h - 1), 0xFFFF00FFu);
  EXPECT_FALSE(map.u.BreakWork());
}

TEST(MapDrawingTest, ARegionRedrawDrawsOnlyAroundTheRegion) {
  const int w = 300, h = 300;
  Target t(w, h);
  // World (100, 100) at the centre: world x is pixel x - 50, world y is 250 - pixel y.
  t.device.Projection()->Recompute(100, 100, t.device.Page(), t.device.Page()->HRes);
  auto root = std::make_unique<TOwnerEntity>();
  root->SetNextElement(polyOf<TAreaElement>({{-500, -500}, {500, -500}, {500, 500}, {-500, 500}}));
  auto* script = new TInterpretScript();
  script->SetNewClassName("TAreaElement");
  script->SetActualInterpret(paint(0x000000));
  TUniversalInterpret u;
  u.SetScript(script);
  u.SetInput(root.get());
  u.SetDevice(&t.device);
  auto region = std::make_unique<TRectEntity>();
  region->GetExtent()->ExtendByPoint(0, 0);
  region->GetExtent()->ExtendByPoint(100, 100);
  auto* m = new TGremoMessage(kRedrawRegionCode, nullptr, &u, region.get());
  bool handled = false;
  u.HandleMessage(m, handled);
  delete m;
  EXPECT_TRUE(handled);
  EXPECT_FALSE(t.device.Page()->ClipOn);
  EXPECT_EQ(t.device.Page()->ClipRect, t.device.Page()->PageRect);
  u.SetDevice(nullptr);
  const QImage& img = t.done();
  struct Px {
    int x, y;
    bool black;
  };
  // World -10..110 on both axes: pixels 40..160 across, 140..260 down.
  for (const Px p : {Px{45, 200, true}, Px{155, 145, true}, Px{100, 255, true}, Px{35, 200, false},
                     Px{165, 200, false}, Px{100, 135, false}, Px{100, 265, false}, Px{5, 5, false}}) {
    EXPECT_EQ(img.pixel(p.x, p.y) == 0xFF000000u, p.black) << p.x << "," << p.y;
  }
}

// Draws the map whenever it is painted, as a map window would.
class MapView : public QWidget {
 public:
  explicit MapView(SampleMap& map) : map_(map) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    TCanvasDevice d;
    d.SetCanvas(&p);
    d.Page()->Color = 0xFFFFFF;
    d.Projection()->Recompute(width() / 2.0, height() / 2.0, d.Page(), d.Page()->HRes);
    map_.u.SetDevice(&d);
    auto* m = new TGremoMessage(kRedrawCode, nullptr, &map_.u, nullptr);
    bool handled = false;
    map_.u.HandleMessage(m, handled);
    delete m;
    map_.u.SetDevice(nullptr);
  }

 private:
  SampleMap& map_;
};

void setUpPdf(QPrinter& printer, const QString& file, int w, int h) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  printer.setFullPage(true);
  printer.setPageMargins(QMarginsF(0, 0, 0, 0));
  printer.setPageSize(QPageSize(QSizeF(w * 25.4 / 96.0, h * 25.4 / 96.0), QPageSize::Millimeter));
}

TEST(MapDrawingTest, TheSmallMapOnScreenBitmapTilesAndPaper) {
  const int w = 800, h = 600;
  Target bitmap(w, h);
  SampleMap map(w, h);
  map.drawOn(&bitmap.device, false);
  const QImage expected = bitmap.done().copy();

  // Strips and the widget (96 dpi against the image's 3780 dots a metre)
  // compute their vertices through transforms of their own: a vertex that
  // falls on a half pixel at the page edge may round the other way, which
  // some compilers' arithmetic shows on a handful of pixels of this map.
  constexpr int kRoundingPixels = 10;
  Target tiled(w, h);
  map.drawOn(&tiled.device, true);
  EXPECT_LE(differingPixels(tiled.done(), expected, 0), kRoundingPixels);

  MapView view(map);
  view.resize(w, h);
  const QImage screen = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(screen.size(), expected.size());
  EXPECT_LE(differingPixels(screen, expected, 0), kRoundingPixels);

  QTemporaryDir dir;
  const QString file = dir.filePath("mapa.pdf");
  {
    QPrinter printer(QPrinter::ScreenResolution);
    setUpPdf(printer, file, w, h);
    TPrintDevice device(&printer);
    device.Projection()->Recompute(w / 2.0, h / 2.0, device.Page(), device.Page()->HRes);
    map.drawOn(&device, false);
  }
  const std::string png = dir.filePath("page").toStdString();
  ASSERT_EQ(std::system(("pdftoppm -r 96 -png -singlefile -aa no -aaVector no '" + file.toStdString() + "' '" + png +
                         "'").c_str()),
            0);
  const QImage printed(QString::fromStdString(png + ".png"));
  ASSERT_EQ(printed.size(), expected.size());
  // The PDF rasteriser puts the edges of wide strokes and glyphs up to a
  // pixel away: a printed pixel matches when the bitmap has its colour
  // within one pixel of it, and at most 1 % may not.
  EXPECT_LT(pixelsWithoutMatchNearby(printed, expected, 24), w * h / 100);

  // LHP_WRITE_DOCS=1 refreshes the picture of the map in docs/.
  if (const char* write = std::getenv("LHP_WRITE_DOCS"); write && std::string(write) == "1") {
    EXPECT_TRUE(expected.save(QStringLiteral(LHP_SOURCE_DIR "/docs/sample_map.png")));
  }
}

}  // namespace
}  // namespace lhp
