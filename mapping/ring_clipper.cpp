// The ring clipper: Sutherland-Hodgman clipping of closed pixel rings.
#include "mapping/ring_clipper.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lhp {

namespace {
std::int32_t clampedBytes(std::int64_t points) {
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
  out_.capacity = out_.byteSize / 8;
  // A count beyond the buffer would read past its end.
  out_.count = std::clamp(pointCount, 0, out_.capacity);
  for (std::int32_t i = 0; i < out_.count; ++i) {
    const PixelPoint& p = out_.points[static_cast<std::size_t>(i)];
    if (p.x < rect_.Left) left_ = true;
    if (p.y < rect_.Top) top_ = true;
    if (p.x > rect_.Right) right_ = true;
    if (p.y > rect_.Bottom) bottom_ = true;
  }
}

void TOrezavacPloch::swapBuffers() {
  if (error_) return;
  in_ = std::move(out_);
  out_ = Buffer{};
  hasInput_ = in_.count > 0;
  if (!hasInput_) {
    in_ = Buffer{};
    return;
  }
  out_.capacity = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{in_.count} * 2,
                                                                   std::numeric_limits<std::int32_t>::max() / 8));
  out_.byteSize = clampedBytes(out_.capacity);
  out_.points = std::make_unique_for_overwrite<PixelPoint[]>(static_cast<std::size_t>(out_.capacity));
}

void TOrezavacPloch::append(PixelPoint p) {
  if (error_) return;
  if (out_.count >= out_.capacity) {
    std::int32_t grown = std::max<std::int32_t>(out_.capacity * 2, 4);
    auto bigger = std::make_unique_for_overwrite<PixelPoint[]>(static_cast<std::size_t>(grown));
    if (out_.count > 0) std::memcpy(bigger.get(), out_.points.get(), sizeof(PixelPoint) * out_.count);
    out_.points = std::move(bigger);
    out_.capacity = grown;
    out_.byteSize = clampedBytes(grown);
  }
  out_.points[static_cast<std::size_t>(out_.count++)] = p;
}

void TOrezavacPloch::clipSide(SideKind side) {
  const std::int32_t n = in_.count;
  const PixelPoint* pts = in_.points.get();
  auto inside = [&](const PixelPoint& p) {
    switch (side) {
      case SideKind::Left: return p.x >= rect_.Left;
      case SideKind::Top: return p.y >= rect_.Top;
      case SideKind::Right: return p.x <= rect_.Right;
      case SideKind::Bottom: return p.y <= rect_.Bottom;
    }
    return false;
  };
  auto cross = [&](const PixelPoint& prev, const PixelPoint& cur) {
    const long double px = prev.x, py = prev.y, cx = cur.x, cy = cur.y;
    switch (side) {
      case SideKind::Left:
        return PixelPoint{rect_.Left, RoundSaturated(py + (rect_.Left - px) * (cy - py) / (cx - px))};
      case SideKind::Top:
        return PixelPoint{RoundSaturated(px + (rect_.Top - py) * (cx - px) / (cy - py)), rect_.Top};
      case SideKind::Right:
        return PixelPoint{rect_.Right, RoundSaturated(py + (rect_.Right - px) * (cy - py) / (cx - px))};
      case SideKind::Bottom:
        return PixelPoint{RoundSaturated(px + (rect_.Bottom - py) * (cx - px) / (cy - py)),
                          RoundSaturated(static_cast<long double>(rect_.Bottom) + 1)};
    }
    return PixelPoint{};
  };
  PixelPoint prev = pts[n - 1];
  bool prevIn = inside(prev);
  for (std::int32_t i = 0; i < n; ++i) {
    const PixelPoint cur = pts[i];
    const bool curIn = inside(cur);
    if (curIn) {
      if (!prevIn) append(cross(prev, cur));
      append(cur);
    } else if (prevIn) {
      append(cross(prev, cur));
    }
    prev = cur;
    prevIn = curIn;
  }
}

void TOrezavacPloch::closeRing() {
  if (error_ || out_.count < 3) return;
  PixelPoint first = out_.points[0];
  if (!(out_.points[static_cast<std::size_t>(out_.count - 1)] == first)) append(first);
}

void TOrezavacPloch::Clip() {
  swapBuffers();
  const std::pair<bool, SideKind> sides[] = {
      {left_, SideKind::Left}, {top_, SideKind::Top}, {right_, SideKind::Right}, {bottom_, SideKind::Bottom}};
  for (const auto& [flag, side] : sides) {
    if (!flag || !hasInput_ || error_) continue;
    clipSide(side);
    closeRing();
    swapBuffers();
  }
  out_ = Buffer{};
}

void TOrezavacPloch::TakeResult(std::unique_ptr<PixelPoint[]>& points, std::int32_t& bufferSize,
                                std::int32_t& pointCount) {
  points.reset();
  bufferSize = 0;
  pointCount = 0;
  if (error_) return;
  if (!hasInput_ || in_.count == 0) {
    error_ = true;
    return;
  }
  const std::int32_t room = std::max(in_.byteSize / 8, in_.count);
  points = std::make_unique<PixelPoint[]>(static_cast<std::size_t>(room));
  std::memcpy(points.get(), in_.points.get(), sizeof(PixelPoint) * in_.count);
  bufferSize = in_.byteSize;
  pointCount = in_.count;
}

}  // namespace lhp
