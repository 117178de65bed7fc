// The border buffer: an entity's world coordinates as clipped pixel points.
#include "mapping/border_buffer.h"

#include <algorithm>

#include "framework/core/class_builder.h"
#include "framework/core/class_registry.h"
#include "mapping/ring_clipper.h"

namespace lhp {

// Projects an entity's child coordinates to pixels when the entity is assigned, and clips the
// resulting array in a separate call. The assignment reads Projection and MinPointNo, so set both
// before RectEntity; changing them later does not rebuild the array. Clip then needs ClipRect and
// the inherited world rectangle.
LHP_DEFINE_CLASS(TBorderBuffer, [](auto& b) {
  b.writeOnly("Projection", &TBorderBuffer::SetProjection);
  b.writeOnly("RectEntity", &TBorderBuffer::SetRectEntity);
  b.field("BufferSize", &TBorderBuffer::BufferSize);
  b.field("PointNo", &TBorderBuffer::PointNo);
  b.field("MinPointNo", &TBorderBuffer::MinPointNo);
})

void TBorderBuffer::freePoints() {
  points_.reset();
  PointNo = 0;
  BufferSize = 0;
}

void TBorderBuffer::SetRectEntity(TRectEntity* e) {
  entity_ = e;
  freePoints();
  if (!e) return;
  const auto* children = e->Children();
  const std::int64_t bytes = children ? std::int64_t{8} * static_cast<std::int64_t>(children->size()) : 0;
  if (bytes > kMaxBytes) return;
  const auto count = static_cast<std::size_t>(bytes / 8);
  auto points = std::make_unique<PixelPoint[]>(std::max<std::size_t>(count, 1));
  std::int32_t n = 0;
  TPageProjection* proj = Projection();
  if (children) {
    for (const TElement* c : *children) {
      const auto* xy = As<T2DCoordinate>(c);
      if (!xy) continue;
      PixelPoint p;
      if (proj) {
        p.x = std::clamp(proj->WorldToPixelX(xy->X()), -kPixelClamp, kPixelClamp);
        p.y = std::clamp(proj->WorldToPixelY(xy->Y()), -kPixelClamp, kPixelClamp);
      }
      // Only neighbours are compared, so a closing point equal to the first stays: A, A, B, A
      // becomes A, B, A.
      if (n > 0 && points[static_cast<std::size_t>(n - 1)] == p) continue;
      points[static_cast<std::size_t>(n++)] = p;
    }
  }
  const std::int32_t fewest = MinPointNo == 0 ? 3 : MinPointNo;
  if (n < fewest) return;
  points_ = std::move(points);
  PointNo = n;
  // The size counts all children, not the points kept: five children that leave three points give
  // PointNo 3 and BufferSize 40.
  BufferSize = static_cast<std::int32_t>(bytes);
}

void TBorderBuffer::Clip() {
  if (!points_) return;
  TRectEntity* e = RectEntity();
  if (e && e->IsInsideWindow(MinX(), MinY(), MaxX(), MaxY())) return;
  // The clipper takes the array over, so points_ is empty until TakeResult hands back the array
  // with its new size and count. The two calls take count and size in opposite order.
  TOrezavacPloch clipper(ClipRect, PointNo, BufferSize, std::move(points_));
  clipper.Clip();
  clipper.TakeResult(points_, BufferSize, PointNo);
}

void RegisterBorderBufferClasses() { RegisterElementClass(TBorderBuffer::staticClass()); }

}  // namespace lhp
