// The ring clipper: Sutherland-Hodgman clipping of closed pixel rings.
#include "mapping/ring_clipper.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lhp {

namespace {
// Clips a ring in passes that read in_ and append to out_, one pass per flagged side. The
// constructor puts the caller's points in out_ and sets the flags; Clip moves them to in_, and
// after each pass closes the ring and swaps again, so the result ends up in in_, where TakeResult
// copies it from. Clip uses up the points in out_, so it is called once, before TakeResult.
// hasInput_ tells whether in_ holds points, and error_ turns the later steps into no-ops.
std::int32_t clampedBytes(std::int64_t points) {
  // The product is taken in 64 bits: 300,000,000 points make 2,400,000,000 bytes, which is capped
  // at 2,147,483,647 instead of overflowing.
  return static_cast<std::int32_t>(std::min<std::int64_t>(points * 8, std::numeric_limits<std::int32_t>::max()));
}
}  // namespace

TOrezavacPloch::TOrezavacPloch(const PixelRect& clipRect, std::int32_t pointCount, std::int32_t bufferSize,
                               std::unique_ptr<PixelPoint[]> points)
    : rect_(clipRect) {
  if (!points) {
    error_ = true;
    return;
  }
  out_.points = std::move(points);
  out_.byteSize = std::max(bufferSize, 0);
  out_.room = out_.byteSize / 8;
  // A count beyond the buffer would read past its end.
  out_.count = std::clamp(pointCount, 0, out_.room);
  // Points exactly on a side count as inside and set no flag. The flags are taken once from the
  // given points, so crossings made later cannot switch a side on.
  for (std::int32_t i = 0; i < out_.count; ++i) {
    const PixelPoint& p = out_.points[static_cast<std::size_t>(i)];
    left_ |= p.x < rect_.Left;
    top_ |= p.y < rect_.Top;
    right_ |= p.x > rect_.Right;
    bottom_ |= p.y > rect_.Bottom;
  }
}

void TOrezavacPloch::swapBuffers() {
  if (error_) return;
  spare_ = std::move(in_);
  in_ = std::move(out_);
  out_ = Buffer{};
  hasInput_ = in_.count > 0;
  if (!hasInput_) {
    in_ = Buffer{};
    return;
  }
  // For 4 input points the carried size is 64 bytes, the need 9 points and a fresh allocation 18.
  const std::int64_t twice = std::int64_t{in_.count} * 2;
  out_.byteSize = clampedBytes(twice);
  // Room for the closing point too, so that a side never has to grow.
  const auto need =
      static_cast<std::int32_t>(std::min<std::int64_t>(twice + 1, std::numeric_limits<std::int32_t>::max() / 8));
  if (spare_.points && spare_.room >= need) {
    out_.points = std::move(spare_.points);
    out_.room = spare_.room;
  } else {
    // Twice the need, so that the sides after the next one find it spare.
    const auto room = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{need} * 2, std::numeric_limits<std::int32_t>::max() / 8));
    out_.points = std::make_unique_for_overwrite<PixelPoint[]>(static_cast<std::size_t>(room));
    out_.room = room;
  }
  spare_ = Buffer{};
}

void TOrezavacPloch::grow() {
  const std::int32_t grown = std::max<std::int32_t>(out_.room * 2, 4);
  auto bigger = std::make_unique_for_overwrite<PixelPoint[]>(static_cast<std::size_t>(grown));
  if (out_.count > 0) std::memcpy(bigger.get(), out_.points.get(), sizeof(PixelPoint) * out_.count);
  out_.points = std::move(bigger);
  out_.room = grown;
  out_.byteSize = std::max(out_.byteSize, clampedBytes(grown));
}

namespace {
// One side's test and intersection, chosen at compile time so that the walk
// over the ring carries no switch.
template <int kSide>
bool insideOf(const PixelRect& r, const PixelPoint& p) {
  if constexpr (kSide == 0) return p.x >= r.Left;
  if constexpr (kSide == 1) return p.y >= r.Top;
  if constexpr (kSide == 2) return p.x <= r.Right;
  if constexpr (kSide == 3) return p.y <= r.Bottom;
}

template <int kSide>
PixelPoint crossingOf(const PixelRect& r, const PixelPoint& prev, const PixelPoint& cur) {
  // One point is inside and the other outside, so the divisor is not zero. From (3, 0) to (-3, 5)
  // with Left 0, y is 0 + (0 - 3) * 5 / -6 = 2.5, rounded to 2. Long double also keeps differences
  // such as r.Left - px from overflowing 32 bits.
  const long double px = prev.x, py = prev.y, cx = cur.x, cy = cur.y;
  if constexpr (kSide == 0) return {r.Left, RoundSaturated(py + (r.Left - px) * (cy - py) / (cx - px))};
  if constexpr (kSide == 1) return {RoundSaturated(px + (r.Top - py) * (cx - px) / (cy - py)), r.Top};
  if constexpr (kSide == 2) return {r.Right, RoundSaturated(py + (r.Right - px) * (cy - py) / (cx - px))};
  if constexpr (kSide == 3) {
    return {RoundSaturated(px + (r.Bottom - py) * (cx - px) / (cy - py)),
            RoundSaturated(static_cast<long double>(r.Bottom) + 1)};
  }
}
}  // namespace

template <int kSide>
void TOrezavacPloch::clipAgainst() {
  const std::int32_t n = in_.count;
  const PixelPoint* pts = in_.points.get();
  // Starting from the last point makes the edge from last to first part of the walk, so an open
  // ring works too. n must be at least 1, which Clip ensures through hasInput_.
  PixelPoint prev = pts[n - 1];
  bool prevIn = insideOf<kSide>(rect_, prev);
  for (std::int32_t i = 0; i < n; ++i) {
    const PixelPoint cur = pts[i];
    const bool curIn = insideOf<kSide>(rect_, cur);
    if (curIn) {
      if (!prevIn) append(crossingOf<kSide>(rect_, prev, cur));
      append(cur);
    } else if (prevIn) {
      append(crossingOf<kSide>(rect_, prev, cur));
    }
    prev = cur;
    prevIn = curIn;
  }
}

void TOrezavacPloch::clipSide(SideKind side) {
  switch (side) {
    case SideKind::Left: return clipAgainst<0>();
    case SideKind::Top: return clipAgainst<1>();
    case SideKind::Right: return clipAgainst<2>();
    case SideKind::Bottom: return clipAgainst<3>();
  }
}

void TOrezavacPloch::closeRing() {
  if (error_ || out_.count < 3) return;
  PixelPoint first = out_.points[0];
  if (!(out_.points[static_cast<std::size_t>(out_.count - 1)] == first)) append(first);
}

void TOrezavacPloch::Clip() {
  if (!error_ && !left_ && !top_ && !right_ && !bottom_) {
    // Nothing to clip: the ring is the result, without an output to fill.
    in_ = std::move(out_);
    out_ = Buffer{};
    hasInput_ = in_.count > 0;
    if (!hasInput_) in_ = Buffer{};
    return;
  }
  swapBuffers();
  const std::pair<bool, SideKind> sides[] = {
      {left_, SideKind::Left}, {top_, SideKind::Top}, {right_, SideKind::Right}, {bottom_, SideKind::Bottom}};
  for (const auto& [flag, side] : sides) {
    if (!flag || !hasInput_ || error_) continue;
    clipSide(side);
    // Closed while the points are still in out_, because append writes there; the swap then makes
    // them the next side's input, or the result after the last side.
    closeRing();
    swapBuffers();
  }
  out_ = Buffer{};
  spare_ = Buffer{};
}

void TOrezavacPloch::TakeResult(std::unique_ptr<PixelPoint[]>& points, std::int32_t& bufferSize,
                                std::int32_t& pointCount) {
  points.reset();
  bufferSize = 0;
  pointCount = 0;
  if (error_) return;
  // A ring that clipped away is turned into an error here, not in Clip, so Error() tells of it
  // only after this call.
  if (!hasInput_ || in_.count == 0) {
    error_ = true;
    return;
  }
  // A ring of 4 points clipped on one side to 5 carries 64 bytes, so the new buffer has room for 8
  // points, of which 5 are written.
  const std::int32_t room = std::max(in_.byteSize / 8, in_.count);
  points = std::make_unique_for_overwrite<PixelPoint[]>(static_cast<std::size_t>(room));
  std::memcpy(points.get(), in_.points.get(), sizeof(PixelPoint) * in_.count);
  bufferSize = in_.byteSize;
  pointCount = in_.count;
}

}  // namespace lhp
