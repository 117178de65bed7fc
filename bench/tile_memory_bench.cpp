// What the tile device keeps resident: the universal interpreter draws a map
// in strips onto a 6000 x 4000 page (72 MB at 3 bytes a pixel) with the
// default budget of 20 MB. The page goes to a printer stand-in that keeps
// one hash a row, as a printer keeps no page either, so the peak resident
// memory of the run is the strips and the drawing. Afterwards the same map
// drawn whole on one bitmap must give the same rows.
//
// Counters: fixed_MiB (resident before the run: Qt, fonts, the map),
// peak_rss_MiB (peak during the run), run_MiB (their difference, which must
// stay within the budget), strips and equal_rows (1 when every row matches).

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "framework/geometry/coordinates.h"
#include "mapping/interpret_script.h"
#include "mapping/interpreters.h"
#include "mapping/space_entities.h"
#include "mapping/ui/bitmap_devices.h"
#include "mapping/ui/text_window.h"

namespace {

using namespace lhp;

constexpr int kW = 6000, kH = 4000;
constexpr double kBudgetMiB = 20000000.0 / (1024 * 1024);

void ensureApp() {
  static int argc = 1;
  static char name[] = "tile_memory_bench";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);  // NOLINT: lives to the end
}

std::uint64_t rowHash(const QImage& img, int y) {
  std::uint64_t h = 1469598103934665603ull;
  for (int x = 0; x < img.width(); ++x) {
    h ^= img.pixel(x, y) & 0xFFFFFFu;
    h *= 1099511628211ull;
  }
  return h;
}

// Takes the printed strips row by row and keeps a hash of each.
class TRowHashPrinter : public TPrintDevice {
 public:
  TRowHashPrinter() : TPrintDevice(nullptr) {
    Page()->PageRect = {0, 0, kW, kH};
    Page()->ClipRect = Page()->PageRect;
    Page()->HRes = Page()->VRes = 3780;
    Page()->Color = 0xFFFFFF;
    Projection()->Recompute(kW / 2.0, kH / 2.0, Page(), Page()->HRes);
    rows.assign(kH, 0);
  }
  void StretchDrawPixel(std::int32_t x, std::int32_t y, std::int32_t, std::int32_t height, std::int32_t,
                        std::int32_t, std::int32_t, std::int32_t, const TDeviceGraphic* graphic) override {
    const auto* g = dynamic_cast<const TImageGraphic*>(graphic);
    if (!g || x != 0) return;
    for (int r = 0; r < height && y + r < kH; ++r) rows[static_cast<std::size_t>(y + r)] = rowHash(g->Image(), r);
  }
  std::vector<std::uint64_t> rows;
};

class TFill : public TInterpret {
 public:
  TFill(std::int32_t color, std::int32_t width) : color_(color), width_(width) { NotInside = true; }
  void Visit(TElement* e) override {
    TDevice* d = Device();
    if (auto* a = As<TAreaElement>(e)) {
      d->SetPen(DevicePen{0x303030, 1, PenStyle::Solid});
      d->SetBrush(DeviceBrush{color_, BrushStyle::Solid});
      d->PolygonWithHoles(a);
    } else if (auto* l = As<TPolyLineElement>(e)) {
      d->SetPen(DevicePen{color_, width_, PenStyle::Solid});
      d->Polyline(l);
    }
  }

 private:
  std::int32_t color_, width_;
};

template <class E>
E* poly(const std::vector<WorldPoint>& pts) {
  auto* e = new E();
  for (const auto& p : pts) e->AddAndExtend(new T2DCoordinate(p.x, p.y));
  return e;
}

// 3000 stands with holes in a layer, 1000 roads drawn by the script in a second pass.
struct Map {
  Map() : root(new TInterpretContainer()) {
    RegisterMappingUiClasses();
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> x(-50, kW + 50), y(-50, kH + 50), r(20, 90);
    const auto ring = [](double cx, double cy, double rr, int n) {
      std::vector<WorldPoint> pts;
      for (int i = 0; i < n; ++i) pts.push_back({cx + rr * std::cos(6.2831853 * i / n), cy + rr * std::sin(6.2831853 * i / n)});
      return pts;
    };
    auto* stands = new TInterpretLayer();
    stands->SetLayerClass(&TAreaElement::staticClass());
    stands->SetInterpret(new TFill(0x50B060, 1));
    for (int i = 0; i < 3000; ++i) {
      const double cx = x(rng), cy = y(rng), rr = r(rng);
      auto* a = poly<TAreaElement>(ring(cx, cy, rr, 20));
      a->AddHole(poly<TAreaElement>(ring(cx, cy, rr / 3, 10)));
      stands->AddAndExtend(a);
    }
    root->SetNextElement(stands);
    for (int i = 0; i < 1000; ++i) {
      const double px = x(rng), py = y(rng);
      root->SetNextElement(poly<TPolyLineElement>({{px, py}, {px + 150, py + 60}, {px + 260, py - 30}}));
    }
    auto* script = new TInterpretScript();
    script->SetPassesCount(2);
    script->SetPass(1);
    script->SetNewClassName("TPolyLineElement");
    script->SetActualInterpret(new TFill(0x204080, 3));
    u.SetScript(script);
    u.SetInput(root.get());
  }
  std::unique_ptr<TInterpretContainer> root;
  TUniversalInterpret u;
};

void BM_TileDevicePeakRss(benchmark::State& state) {
  ensureApp();
  Map map;
  for (auto _ : state) {
    auto* printer = new TRowHashPrinter();
    const double fixed = bench::StatusMiB("VmRSS");
    bench::ResetPeakRss();
    map.u.Tile = true;
    map.u.SetDevice(printer);
    map.u.Execute();
    const double peak = bench::StatusMiB("VmHWM");
    state.counters["fixed_MiB"] = fixed;
    state.counters["peak_rss_MiB"] = peak;
    state.counters["run_MiB"] = peak - fixed;
    state.counters["budget_MiB"] = kBudgetMiB;
    if (auto* tiles = dynamic_cast<TTileDevice*>(map.u.TileDevice())) state.counters["strips"] = tiles->TileCount;

    // The same map whole on one bitmap, row for row.
    QImage whole(kW, kH, QImage::Format_RGB32);
    whole.fill(Qt::white);
    whole.setDotsPerMeterX(3780);
    whole.setDotsPerMeterY(3780);
    {
      TBitmapDevice direct;
      direct.SetBitmap(&whole);
      direct.Page()->Color = 0xFFFFFF;
      direct.Projection()->Recompute(kW / 2.0, kH / 2.0, direct.Page(), direct.Page()->HRes);
      map.u.Tile = false;
      map.u.SetDevice(&direct);
      map.u.Execute();
      map.u.SetDevice(printer);
      direct.SetBitmap(nullptr);
    }
    int equal = 1;
    for (int y = 0; y < kH; ++y) {
      if (rowHash(whole, y) != printer->rows[static_cast<std::size_t>(y)]) {
        if (equal) std::fprintf(stderr, "first differing row %d\n", y);
        equal = 0;
      }
    }
    state.counters["equal_rows"] = equal;
    map.u.SetDevice(nullptr);
    delete printer;
    if (!equal) state.SkipWithError("the strips differ from the whole page");
    if (peak - fixed > kBudgetMiB) state.SkipWithError("the run kept more than the budget resident");
  }
}
BENCHMARK(BM_TileDevicePeakRss)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
