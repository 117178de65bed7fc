// What drawing costs through the canvas device: 10^5 areas with a hole, 20
// points a ring, into a 4000 x 3000 bitmap, beside drawing the same rings
// with QPainter directly (the device adds projection, buffering, clipping
// and outlines lit from their ends).

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "framework/geometry/coordinates.h"
#include "mapping/mapping_classes.h"
#include "mapping/space_entities.h"
#include "mapping/ui/canvas_device.h"

namespace {

using namespace lhp;

// Times drawing the same random rings with holes through the canvas device and through a bare
// painter. Map prepares both forms of every area once, coordinates for the device and ready pixel
// paths for the painter, so building shapes stays outside the timed loops. Each pass clears the
// bitmap and opens a fresh painter on it, in both benchmarks alike.
constexpr int kW = 4000, kH = 3000, kAreas = 100000, kRing = 20;

// Qt goes on referring to argc and argv while the application lives, hence the statics. An
// existing instance is reused, so both benchmarks can call this.
void ensureApp() {
  static int argc = 1;
  static char name[] = "drawing_bench";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);  // NOLINT: lives to the end
}

// Points go round in steps of 18 degrees from (cx + r, cy); point 5 is at (cx, cy + r). The first
// point is not repeated at the end.
std::vector<WorldPoint> ring(double cx, double cy, double r) {
  std::vector<WorldPoint> pts;
  for (int i = 0; i < kRing; ++i) {
    const double a = 2 * std::numbers::pi * i / kRing;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return pts;
}

struct Map {
  Map() {
    RegisterMappingClasses();
    std::mt19937 rng(7);
    // Centres reach 50 beyond the bitmap while radii stay below 30, so some areas are cut by its
    // edge and some lie wholly outside.
    std::uniform_real_distribution<double> x(-50, kW + 50), y(-50, kH + 50), r(4, 30);
    for (int i = 0; i < kAreas; ++i) {
      const double cx = x(rng), cy = y(rng), rr = r(rng);
      auto area = std::make_unique<TAreaElement>();
      for (const auto& p : ring(cx, cy, rr)) area->AddAndExtend(new T2DCoordinate(p.x, p.y));
      auto* hole = new TAreaElement();
      for (const auto& p : ring(cx, cy, rr / 3)) hole->AddAndExtend(new T2DCoordinate(p.x, p.y));
      area->AddHole(hole);
      QPainterPath path;
      // Both rings run the same way round, so a winding fill would paint over the hole; odd-even
      // leaves it open.
      path.setFillRule(Qt::OddEvenFill);
      const std::vector<WorldPoint> rings[] = {ring(cx, cy, rr), ring(cx, cy, rr / 3)};
      for (const auto& pts : rings) {
        QPolygonF poly;
        // Pixel rows count downwards, so y is flipped: y = 100 lands on row 2900.
        for (const auto& p : pts) poly << QPointF(std::nearbyint(p.x), std::nearbyint(kH - p.y));
        path.addPolygon(poly);
        path.closeSubpath();
      }
      paths.push_back(path);
      areas.push_back(std::move(area));
    }
  }
  std::vector<std::unique_ptr<TAreaElement>> areas;
  std::vector<QPainterPath> paths;
};

Map& map() {
  static Map m;
  return m;
}

void BM_CanvasDeviceAreasWithHoles(benchmark::State& state) {
  ensureApp();
  Map& m = map();
  QImage image(kW, kH, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    // Declared after the painter so that it is destroyed first, while the painter it was given
    // still exists.
    TCanvasDevice device;
    device.SetCanvas(&painter);
    device.Projection()->Recompute(kW / 2.0, kH / 2.0, device.Page(), device.Page()->HRes);
    device.SetBrush(DeviceBrush{0x30A050, BrushStyle::Solid});
    for (const auto& a : m.areas) device.PolygonWithHoles(a.get());
  }
  state.SetItemsProcessed(state.iterations() * kAreas);
}
BENCHMARK(BM_CanvasDeviceAreasWithHoles)->Unit(benchmark::kMillisecond);

void BM_QPainterAreasWithHoles(benchmark::State& state) {
  ensureApp();
  Map& m = map();
  QImage image(kW, kH, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    // Red, green and blue here are the bytes of the device's 0x30A050 taken from the lowest to the
    // highest.
    painter.setBrush(QColor(0x50, 0xA0, 0x30));
    for (const auto& p : m.paths) painter.drawPath(p);
  }
  state.SetItemsProcessed(state.iterations() * kAreas);
}
BENCHMARK(BM_QPainterAreasWithHoles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
