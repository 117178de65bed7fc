#pragma once
// Output devices: the one interface through which the interpreters draw
// world-coordinate lines, polylines, polygons with holes, texts, rectangles
// and pictures, pixel-coordinate variants of some of them, and text-stream
// output for text devices.
//
// A device owns its page and its page projection (both children). The
// operations have neutral defaults; those a device must provide throw
// EAbstractError. Colours are 0x00BBGGRR values, as pages store them.
// The surfaces themselves (painters, bitmaps, printers) live in mapping/ui.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "framework/core/element.h"
#include "mapping/plane_geometry.h"
#include "mapping/projections.h"

namespace lhp {

class TRectEntity;
class TAreaElement;

// A call of an operation that this device does not provide.
class EAbstractError : public Exception {
 public:
  using Exception::Exception;
};

enum class PenStyle : std::int8_t { Solid, Dash, Dot, Clear };
enum class BrushStyle : std::int8_t { Solid, Clear };

struct DevicePen {
  std::int32_t Color = 0;
  std::int32_t Width = 1;  // pixels
  PenStyle Style = PenStyle::Solid;
  bool operator==(const DevicePen&) const = default;
};

struct DeviceBrush {
  std::int32_t Color = 0xFFFFFF;
  BrushStyle Style = BrushStyle::Solid;
  bool operator==(const DeviceBrush&) const = default;
};

struct DeviceFont {
  std::string Name = "DejaVu Sans";
  std::int32_t Height = 13;  // pixels, the character cell
  std::int32_t Color = 0;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  std::int32_t CharSet = 1;  // kept for stored fonts; the text is UTF-8 anyway
  std::int32_t Pitch = 0;    // 0 default, 1 variable, 2 fixed
  bool operator==(const DeviceFont&) const = default;
};

// A picture handed to Draw and StretchDraw; the surfaces know the concrete kinds.
class TDeviceGraphic {
 public:
  virtual ~TDeviceGraphic() = default;
  virtual std::int32_t Width() const = 0;
  virtual std::int32_t Height() const = 0;
};

// The rings of an area with holes as pixel points, ring after ring.
struct DeviceRings {
  std::vector<PixelPoint> Points;
  std::vector<std::int32_t> RingSizes;
  std::int32_t ByteCount = 0;  // 8 per point
  std::int32_t RingCount = 0;
};

class TDevice : public TOwnerEntity {
  LHP_CLASS(TDevice, TOwnerEntity)
 public:
  TDevice();
  ~TDevice() override;

  T_Page* Page() const { return page_.get(); }
  TPageProjection* Projection() const { return projection_.get(); }
  // Rotation of the device's projection.
  void RotatePoint(double& x, double& y) const;

  // ---- the drawing operations, in slot order ----
  virtual const DeviceBrush* GetBrush() const { return nullptr; }
  virtual const DeviceFont* GetFont() const { return nullptr; }
  virtual const DevicePen* GetPen() const { return nullptr; }
  virtual std::int32_t GetPixel(double x, double y);
  // The platform handle of the surface (a QPainter* for canvas devices).
  virtual void* GetHandle();
  virtual void SetBrush(const DeviceBrush& brush);
  virtual void SetFont(const DeviceFont& font);
  virtual void SetPen(const DevicePen& pen);
  // Pen width := LengthToPixelsX(width), at least 1; nothing without a pen.
  virtual void SetPenWidth(double width);
  virtual void SetPixel(std::int32_t color, double x, double y);
  virtual void SetVisible(bool visible);
  virtual void SetTitle(const std::string& text);
  virtual void Clear();
  virtual void FillRect(const WorldRect& r);
  virtual void FrameRect(const WorldRect& r);
  virtual void Write(const std::string& text);
  virtual void WriteLn(const std::string& text);
  virtual void SetFontAngle(double angle);
  virtual void LineTo(double x, double y);
  virtual void MoveTo(double x, double y);
  virtual void LineToPixel(std::int32_t x, std::int32_t y);
  virtual void MoveToPixel(std::int32_t x, std::int32_t y);
  virtual void BuildRings(TAreaElement* area, DeviceRings& rings);
  virtual void Polyline(TElement* entity);
  virtual void Polygon(TElement* entity);
  virtual void PolygonWithHoles(TAreaElement* area);
  virtual void Rectangle(double x1, double y1, double x2, double y2);
  virtual void TextOut(const std::string& text, double x, double y);
  virtual void TextOutPixel(std::int32_t x, std::int32_t y, const std::string& text);
  virtual std::int32_t TextHeightPixels(const std::string& text);
  virtual std::int32_t TextWidthPixels(const std::string& text);
  virtual double TextHeight(const std::string& text);
  virtual double TextWidth(const std::string& text);
  virtual void Draw(const TDeviceGraphic* graphic, double x, double y);
  virtual void StretchDraw(std::int32_t srcX, std::int32_t srcY, double x, double y, double width, double height,
                           std::int32_t srcWidth, std::int32_t srcHeight, const TDeviceGraphic* graphic);
  virtual void StretchDrawPixel(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                std::int32_t srcX, std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight,
                                const TDeviceGraphic* graphic);
  virtual void BeginPage();
  virtual void EndPage();
  virtual void Reserved();
  virtual void SetupPage();

 protected:
  [[noreturn]] void abstractCall(const char* operation) const;
  // Makes a new page child when the device has none (SetupPage's first step).
  T_Page* ensurePage();

 private:
  WeakRef<T_Page> page_;
  WeakRef<TPageProjection> projection_;
};

// The pixel points of an entity's coordinates for drawing, rotated by the
// device's projection when it has an angle, and clipped to the page's clip
// window: one closed ring for a polygon (nothing when fewer than 3 points
// remain). Shared by the surfaces.
std::vector<PixelPoint> DevicePolygonPoints(const TDevice& device, TElement* entity);
// The same for a polyline: one or more open runs, each segment clipped on
// its own so that a cut line gains no closing edge.
std::vector<std::vector<PixelPoint>> DevicePolylineRuns(const TDevice& device, TElement* entity);
// The drawing pixel of a rotated world point.
PixelPoint DevicePixel(const TDevice& device, double x, double y);

}  // namespace lhp
