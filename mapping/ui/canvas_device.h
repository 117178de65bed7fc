#pragma once
// The canvas device: the drawing operations on a QPainter over any paint
// device (an image, a printer, a widget). Drawing is aliased so that a map
// comes out the same pixel for pixel on every surface.
//
// Pinned pixel rules:
//  - 1-pixel lines light both end pixels, so that a line clipped at the
//    clip window's side lights the pixel on the side (the window's Right and
//    Bottom are inside it, as for the clippers); wider pens have round caps
//    and joins.
//  - Solid 1-pixel lines are lit from their two ends alone, the minor
//    coordinate rounded at every step, so that a page drawn in strips
//    lights the same pixels as when drawn whole.
//  - Polygons fill odd-even; a polygon with holes is one path of all rings,
//    each ring outlined as above.
//  - Rectangles cover (x1, y1) to (x2 - 1, y2 - 1).
//  - Every world position is turned by the projection's rotation, texts and
//    pictures by their anchor point.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <string>

#include "mapping/device.h"

namespace lhp {

// A picture for Draw and StretchDraw.
class TImageGraphic : public TDeviceGraphic {
 public:
  TImageGraphic() = default;
  explicit TImageGraphic(QImage image) : image_(std::move(image)) {}
  std::int32_t Width() const override { return image_.width(); }
  std::int32_t Height() const override { return image_.height(); }
  const QImage& Image() const { return image_; }
  bool IsNull() const { return image_.isNull(); }

 private:
  QImage image_;
};

QColor ToQColor(std::int32_t color);
std::int32_t FromQColor(const QColor& color);

class TCanvasDevice : public TDevice {
  LHP_CLASS(TCanvasDevice, TDevice)
 public:
  double FontAngle = 0;
  std::int32_t CurrentX = 0;
  std::int32_t CurrentY = 0;

  QPainter* Canvas() const { return canvas_; }
  // Stores the painter (not owned) and, when it is not nil, sets the page up from it.
  virtual void SetCanvas(QPainter* canvas);
  // The escapement of the current font in tenths of a degree (counter-clockwise).
  std::int32_t FontEscapement() const { return escapement_; }

  const DeviceBrush* GetBrush() const override { return &brush_; }
  const DeviceFont* GetFont() const override { return &font_; }
  const DevicePen* GetPen() const override { return &pen_; }
  std::int32_t GetPixel(double x, double y) override;
  void* GetHandle() override { return canvas_; }
  void SetBrush(const DeviceBrush& brush) override;
  void SetFont(const DeviceFont& font) override;
  void SetPen(const DevicePen& pen) override;
  void SetPixel(std::int32_t color, double x, double y) override;
  void SetVisible(bool) override {}
  void Clear() override;
  void FillRect(const WorldRect& r) override;
  void FrameRect(const WorldRect& r) override;
  void SetFontAngle(double angle) override;
  void LineTo(double x, double y) override;
  void MoveTo(double x, double y) override;
  void LineToPixel(std::int32_t x, std::int32_t y) override;
  void MoveToPixel(std::int32_t x, std::int32_t y) override;
  void BuildRings(TAreaElement* area, DeviceRings& rings) override;
  void Polyline(TElement* entity) override;
  void Polygon(TElement* entity) override;
  void PolygonWithHoles(TAreaElement* area) override;
  void Rectangle(double x1, double y1, double x2, double y2) override;
  void TextOut(const std::string& text, double x, double y) override;
  void TextOutPixel(std::int32_t x, std::int32_t y, const std::string& text) override;
  std::int32_t TextHeightPixels(const std::string& text) override;
  std::int32_t TextWidthPixels(const std::string& text) override;
  double TextHeight(const std::string& text) override;
  double TextWidth(const std::string& text) override;
  void Draw(const TDeviceGraphic* graphic, double x, double y) override;
  void StretchDraw(std::int32_t srcX, std::int32_t srcY, double x, double y, double width, double height,
                   std::int32_t srcWidth, std::int32_t srcHeight, const TDeviceGraphic* graphic) override;
  void StretchDrawPixel(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t srcX,
                        std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight,
                        const TDeviceGraphic* graphic) override;
  void BeginPage() override { Clear(); }
  void SetupPage() override;

  // The painter's clip rectangle: its clip region's bounds, or the whole surface.
  PixelRect CanvasClipRect() const;

 protected:
  // Line from the painter's pen position to (x, y), which becomes the pen position.
  void canvasLineTo(std::int32_t x, std::int32_t y);
  void canvasMoveTo(std::int32_t x, std::int32_t y) {
    penX_ = x;
    penY_ = y;
  }
  void drawPicture(const QRect& target, const TDeviceGraphic* graphic);
  void applyPen();
  void applyBrush();
  void applyFont();
  void drawPixelPolygon(const std::vector<PixelPoint>& pts);
  // A solid 1-pixel line lit from its ends alone; false (nothing drawn) for
  // other pens, which Qt strokes. With a sink the pixels are added to it
  // instead of drawn.
  bool drawThinLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, QPolygon* sink = nullptr);
  void drawThinPolyline(const std::vector<PixelPoint>& pts, bool closed);
  void strokeWide(const QPolygon& poly, bool closed);

 private:
  QPainter* canvas_ = nullptr;
  DevicePen pen_;
  DeviceBrush brush_;
  DeviceFont font_;
  QFont qfont_;
  std::int32_t escapement_ = 0;
  std::int32_t penX_ = 0;
  std::int32_t penY_ = 0;
};

}  // namespace lhp
