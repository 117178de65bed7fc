// What the spatial model costs a drawing run: clipping random segments and
// rings of 20 points to a window (the ring clipper beside a plain copy of
// the same points), point-in-area on areas of 10^3 to 10^5 vertices with ten
// holes, and a register of 10^6 entities with random identifiers.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "mapping/mapping_classes.h"
#include "mapping/plane_geometry.h"
#include "mapping/registers.h"
#include "mapping/ring_clipper.h"
#include "mapping/space_entities.h"

namespace {

using namespace lhp;

// Times clipping, point-in-area tests and register look-ups on data drawn from generators with
// fixed seeds, so repeated runs work on the same input. Input is prepared before the timed loop,
// or inside it with the clock paused where the register has to be built afresh. Results are summed
// and passed to DoNotOptimize so that the measured work cannot be dropped as unused. The counters
// then divide the time by the number of items handled, which lets sizes be compared.
const PixelRect kWindow{0, 0, 1000, 700};

// Both bounds of the range are inclusive, and the braces fix the order of the draws: x before y.
// The same seed and count therefore give the same points again.
std::vector<PixelPoint> randomPoints(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::int32_t> coord(-500, 1500);
  std::vector<PixelPoint> pts(n);
  for (auto& p : pts) p = {coord(rng), coord(rng)};
  return pts;
}

void BM_ClipLine(benchmark::State& state) {
  constexpr std::size_t kSegments = 1000000;
  const std::vector<PixelPoint> pts = randomPoints(2 * kSegments, 1);
  std::int64_t visible = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kSegments; ++i) {
      std::int32_t x1, y1, x2, y2;
      bool v = false;
      // The clipped end points are not read afterwards; only the visibility flag enters the sum.
      ClipLine(kWindow, pts[2 * i].x, pts[2 * i].y, pts[2 * i + 1].x, pts[2 * i + 1].y, x1, y1, x2, y2, v);
      visible += v;
    }
  }
  benchmark::DoNotOptimize(visible);
  // kIsRate with kInvert turns the count into seconds per item: 10 iterations of 10^6 segments in
  // 0.05 s give 5 ns.
  state.counters["per_segment"] = benchmark::Counter(static_cast<double>(kSegments) * state.iterations(),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClipLine)->Unit(benchmark::kMillisecond);

constexpr std::size_t kRings = 100000;
constexpr std::size_t kRingPoints = 20;

// Both variants start from the same seeded points, so the inside rings are the random ones shrunk
// and shifted.
std::vector<PixelPoint> ringPoints(bool acrossTheWindow) {
  std::vector<PixelPoint> pts = randomPoints(kRings * kRingPoints, 2);
  if (!acrossTheWindow) {
    // Adding 500 first makes both coordinates non-negative. x = 1500 becomes 2000 / 2 = 1000, and
    // y = 1500 becomes 2000 / 3 = 666 by integer division.
    for (auto& p : pts) p = {(p.x + 500) / 2, (p.y + 500) / 3};  // inside 0..1000 x 0..700
  }
  return pts;
}

// The ring clipper on 10^5 rings, each handed over as the device hands it:
// random rings across the window (every side clipped), and rings inside it.
void BM_RingClipper(benchmark::State& state) {
  const std::vector<PixelPoint> pts = ringPoints(state.range(0) != 0);
  lhp::bench::Memory memory;
  std::int64_t out = 0;
  for (auto _ : state) {
    for (std::size_t r = 0; r < kRings; ++r) {
      // The clipper is given the buffer by move, so each ring needs a new one. It is left
      // uninitialised because the copy fills it completely.
      auto buf = std::make_unique_for_overwrite<PixelPoint[]>(kRingPoints);
      std::memcpy(buf.get(), &pts[r * kRingPoints], kRingPoints * sizeof(PixelPoint));
      TOrezavacPloch clipper(kWindow, kRingPoints, kRingPoints * 8, std::move(buf));
      clipper.Clip();
      std::unique_ptr<PixelPoint[]> result;
      std::int32_t size = 0, count = 0;
      clipper.TakeResult(result, size, count);
      out += count;
    }
  }
  benchmark::DoNotOptimize(out);
  memory.report(state);
  // Divides by the points handed in, 2,000,000 an iteration, not by the points that come out.
  state.counters["per_point"] = benchmark::Counter(static_cast<double>(kRings * kRingPoints) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RingClipper)->ArgName("across")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The yardstick of the ring clipper: the same rings only copied in and out.
void BM_RingCopy(benchmark::State& state) {
  const std::vector<PixelPoint> pts = ringPoints(true);
  std::int64_t out = 0;
  for (auto _ : state) {
    for (std::size_t r = 0; r < kRings; ++r) {
      auto buf = std::make_unique_for_overwrite<PixelPoint[]>(kRingPoints);
      std::memcpy(buf.get(), &pts[r * kRingPoints], kRingPoints * sizeof(PixelPoint));
      // A second allocation and copy stand beside the clipper's separate result buffer, so the
      // yardstick pays for memory as well as for moving points.
      auto result = std::make_unique_for_overwrite<PixelPoint[]>(kRingPoints);
      std::memcpy(result.get(), buf.get(), kRingPoints * sizeof(PixelPoint));
      benchmark::DoNotOptimize(result.get());
      out += result[0].x;
    }
  }
  benchmark::DoNotOptimize(out);
  state.counters["per_point"] = benchmark::Counter(static_cast<double>(kRings * kRingPoints) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RingCopy)->Unit(benchmark::kMillisecond);

// A star-shaped ring of n vertices about (cx, cy).
void addRing(TAreaElement& a, int n, double cx, double cy, double r, std::mt19937& rng) {
  std::uniform_real_distribution<double> wobble(0.8, 1.0);
  for (int i = 0; i < n; ++i) {
    // The product is a double before the division by n, so no angle is truncated. The last i is n
    // - 1, so the first vertex is not repeated to close the ring.
    const double t = 2 * std::numbers::pi * i / n;
    const double k = r * wobble(rng);
    a.AddAndExtend(new T2DCoordinate(cx + k * std::cos(t), cy - k * std::sin(t)));
  }
}

void BM_PointInArea(benchmark::State& state) {
  RegisterMappingClasses();
  const int vertices = static_cast<int>(state.range(0));
  std::mt19937 rng(3);
  TAreaElement area;
  addRing(area, vertices, 0, 0, 1000, rng);
  for (int h = 0; h < 10; ++h) {
    auto* hole = new TAreaElement();
    // Hole centres run from -450 to 450 in steps of 100. With a radius of at most 30 the holes
    // stay at least 40 apart and well within the outer ring, whose vertices lie 800 to 1000 from
    // the centre.
    addRing(*hole, 16, -450 + 100 * h, 0, 30, rng);
    area.AddHole(hole);
  }
  std::uniform_real_distribution<double> at(-900, 900);
  std::int64_t inside = 0;
  // The generator runs on between iterations, so each tests a new point, and drawing it is part of
  // the measured time.
  for (auto _ : state) inside += area.IsInside(at(rng), at(rng));
  benchmark::DoNotOptimize(inside);
  // Counts the outer ring only; the 160 hole vertices are left out.
  state.counters["per_vertex"] = benchmark::Counter(static_cast<double>(vertices) * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PointInArea)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Points with random identifiers registered, then looked up: the memory the
// register adds per entity (beyond the entities themselves) and the time of
// a look-up at 10^4, 10^5 and 10^6 entities.
void BM_ObjectRegister(benchmark::State& state) {
  RegisterMappingClasses();
  const auto n = static_cast<std::size_t>(state.range(0));
  std::mt19937 rng(4);
  std::uniform_int_distribution<std::int32_t> id(1, kMaxSpaceID);
  std::vector<std::int32_t> ids(n);
  // Draws are independent, so an identifier can occur more than once.
  for (auto& i : ids) i = id(rng);
  for (auto _ : state) {
    state.PauseTiming();
    // The baseline is taken before the points vector exists, so its pointers count towards
    // entity_bytes, while ids is already allocated.
    lhp::bench::Memory memory;
    std::vector<TPointElement*> points(n);
    for (std::size_t k = 0; k < n; ++k) {
      points[k] = new TPointElement();
      points[k]->SetX(ids[k]);
      points[k]->SetY(ids[k]);
    }
    // Must be read after the last entity is created and before the register exists, since this
    // figure separates the two memory counters.
    const double entitiesOnly = lhp::bench::StatusMiB("VmRSS");
    auto reg = std::make_unique<TObjectRegister>();
    for (std::size_t k = 0; k < n; ++k) reg->PutEntity(ids[k], points[k]);
    const double registered = lhp::bench::StatusMiB("VmRSS");
    state.ResumeTiming();
    std::int64_t found = 0;
    // The ten rounds are matched by the factor 10 in per_lookup; change both together.
    for (int round = 0; round < 10; ++round) {
      for (std::int32_t i : ids) found += reg->FindEntity(i) != nullptr;
    }
    benchmark::DoNotOptimize(found);
    state.PauseTiming();
    // The difference is in MiB and is converted to bytes: 96 MiB over 10^6 entities is about 100.7
    // bytes each.
    state.counters["entity_bytes"] = (entitiesOnly - memory.base) * 1024 * 1024 / static_cast<double>(n);
    state.counters["register_bytes_per_entity"] = (registered - entitiesOnly) * 1024 * 1024 / static_cast<double>(n);
    // Destroyed while the clock is paused, so tearing the register down does not count as look-up
    // time.
    reg.reset();
    state.ResumeTiming();
  }
  state.counters["per_lookup"] = benchmark::Counter(static_cast<double>(n) * 10 * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// One iteration keeps the memory figures meaningful: in a second one, memory the allocator had
// kept could be reused without raising VmRSS.
BENCHMARK(BM_ObjectRegister)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
