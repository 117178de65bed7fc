#pragma once
// The ring clipper: a closed pixel ring clipped to a rectangle side by side
// (Sutherland-Hodgman), in the order Left, Top, Right, Bottom.
//
// Rules it keeps:
//  1. Only the sides that some point given at creation lies beyond are
//     clipped; a ring wholly inside comes back as it was, without a closing
//     point.
//  2. A clipped side appends the intersection (long double, rounded halves
//     to even and saturated) and the inside points; inside is x >= Left,
//     y >= Top, x <= Right, y <= Bottom. A crossing of the bottom side lands
//     one pixel below it (Bottom + 1), which an exclusive bottom edge of the
//     fill needs to reach the side.
//  3. After each side a ring of three or more points whose last point
//     differs from its first is closed by repeating the first.
//  4. Each side's output carries the byte size of room for twice its
//     input's points (handed back with the result). One side never needs
//     more than one and a half times its points and the closing one; the
//     memory grows should it ever need more, so no ring is dropped for it.
//  5. The error flag means no result: a missing buffer at creation, or a
//     ring that clipped away to nothing.

#include <cstdint>
#include <memory>

#include "mapping/plane_geometry.h"

namespace lhp {

class TOrezavacPloch {
 public:
  // Takes over the caller's buffer of bufferSize bytes holding pointCount points.
  TOrezavacPloch(const PixelRect& clipRect, std::int32_t pointCount, std::int32_t bufferSize,
                 std::unique_ptr<PixelPoint[]> points);
  TOrezavacPloch(const TOrezavacPloch&) = delete;
  TOrezavacPloch& operator=(const TOrezavacPloch&) = delete;

  void Clip();
  // Hands the caller a new buffer with the result; in error, none, 0 and 0.
  void TakeResult(std::unique_ptr<PixelPoint[]>& points, std::int32_t& bufferSize, std::int32_t& pointCount);

  bool Error() const { return error_; }
  bool ClipsLeft() const { return left_; }
  bool ClipsTop() const { return top_; }
  bool ClipsRight() const { return right_; }
  bool ClipsBottom() const { return bottom_; }

 private:
  struct Buffer {
    std::unique_ptr<PixelPoint[]> points;
    std::int32_t count = 0;
    std::int32_t byteSize = 0;  // the size carried with the points (rule 4)
    std::int32_t room = 0;      // points the memory holds
  };
  enum class SideKind : std::uint8_t { Left, Top, Right, Bottom };

  void swapBuffers();
  void append(PixelPoint p) {
    if (out_.count >= out_.room) grow();
    out_.points[static_cast<std::size_t>(out_.count++)] = p;
  }
  void grow();
  void clipSide(SideKind side);
  template <int kSide>
  void clipAgainst();
  void closeRing();

  PixelRect rect_;
  bool left_ = false, top_ = false, right_ = false, bottom_ = false;
  Buffer in_;
  Buffer out_;
  Buffer spare_;  // the memory of an earlier side, used again for the next one
  bool hasInput_ = false;
  bool error_ = false;
};

}  // namespace lhp
