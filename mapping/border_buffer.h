#pragma once
// The border buffer: turns the coordinate children of an entity into pixel
// points for drawing and clips them to the pixel clip rectangle when the
// entity reaches beyond the buffer's world window (its own rectangle).
//
// Rules it keeps:
//  1. An entity of more than 312,500 children (2,500,000 bytes of points)
//     gets no array and is not drawn.
//  2. Points are the projection's drawing pixels, clamped to +-32000, with
//     consecutive duplicates dropped.
//  3. Fewer points than MinPointNo (0 meaning 3) leave no array: PointNo and
//     BufferSize read 0.

#include <cstdint>
#include <memory>

#include "framework/geometry/coordinates.h"
#include "framework/geometry/rect_entities.h"
#include "mapping/plane_geometry.h"
#include "mapping/projections.h"

namespace lhp {

class TBorderBuffer : public TRectangle {
  LHP_CLASS(TBorderBuffer, TRectangle)
 public:
  static constexpr std::int32_t kMaxBytes = 2500000;

  TPageProjection* Projection() const { return projection_.get(); }
  void SetProjection(TPageProjection* p) { projection_ = p; }
  TRectEntity* RectEntity() const { return entity_.get(); }
  // Fills the point array from the entity's children (see the rules above).
  void SetRectEntity(TRectEntity* e);
  // Clips the array to the pixel clip rectangle unless the entity lies in
  // the world window.
  void Clip();

  PixelRect ClipRect;  // the pixel clip rectangle
  std::int32_t PointNo = 0;
  std::int32_t MinPointNo = 0;
  std::int32_t BufferSize = 0;  // bytes

  // The points held (PointNo of them); nil when there is no array.
  const PixelPoint* Points() const { return points_.get(); }

 private:
  void freePoints();
  WeakRef<TPageProjection> projection_;
  WeakRef<TRectEntity> entity_;
  std::unique_ptr<PixelPoint[]> points_;
};

// Registers TBorderBuffer.
void RegisterBorderBufferClasses();

}  // namespace lhp
