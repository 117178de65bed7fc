// The canvas device: drawing operations on a QPainter.
#include "mapping/ui/canvas_device.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "framework/core/class_builder.h"
#include "mapping/space_entities.h"

namespace lhp {

// Turns map shapes, text and pictures into pixels on a borrowed QPainter. World positions pass
// through DevicePixel, and the pixels then go to drawThinLine for solid one-pixel pens or to
// strokeWide for other visible pens, while fills use the painter's brush. The device keeps its own
// pen, brush and font and pushes them to the painter through the apply methods, so they can be set
// before SetCanvas attaches one. Two positions are tracked: CurrentX and CurrentY hold the
// unclipped end of the last world move, penX_ and penY_ the point where the next stroke starts.
LHP_DEFINE_CLASS_NOPROPS(TCanvasDevice)

QColor ToQColor(std::int32_t color) {
  // Red sits in the lowest byte, so 0x0000FF becomes pure red and 0x00FF00 green. Bits above the
  // lower 24 are ignored.
  const auto c = static_cast<std::uint32_t>(color);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Inverse of ToQColor for the three colour bytes. Alpha is dropped and the top byte stays zero, so
// the result is not negative.
std::int32_t FromQColor(const QColor& color) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(color.red()) |
                                   (static_cast<std::uint32_t>(color.green()) << 8) |
                                   (static_cast<std::uint32_t>(color.blue()) << 16));
}

namespace {

QPolygon toQPolygon(const std::vector<PixelPoint>& pts) {
  QPolygon poly(static_cast<int>(pts.size()));
  for (std::size_t i = 0; i < pts.size(); ++i) poly.setPoint(static_cast<int>(i), pts[i].x, pts[i].y);
  return poly;
}

// Rounds n / d to the nearest integer, halves away from zero (d > 0).
std::int64_t divRound(std::int64_t n, std::int64_t d) { return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d)); }

}  // namespace

bool TCanvasDevice::drawThinLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, QPolygon* sink) {
  const QPen& pen = canvas_->pen();
  // The pixels are computed in surface coordinates, so a transformed painter must be refused, and
  // the device is needed for its size.
  if (pen.style() != Qt::SolidLine || pen.width() > 1 || !canvas_->transform().isIdentity() || !canvas_->device()) {
    return false;
  }
  // Every pixel of the line follows from its two ends alone, so a line
  // drawn on a strip of a page lights the same pixels as on the whole page.
  const std::int64_t dx = std::int64_t{x2} - x1, dy = std::int64_t{y2} - y1;
  // One step per pixel of the longer axis, so that axis advances by exactly one and leaves no
  // gaps. From (0,0) to (4,2), n is 4 and y runs 0, 1, 1, 2, 2. The 64-bit differences keep
  // far-apart 32-bit ends from overflowing.
  const std::int64_t n = std::max(std::abs(dx), std::abs(dy));
  const QRect surface(0, 0, canvas_->device()->width(), canvas_->device()->height());
  // The steps that can reach the surface, from each axis.
  std::int64_t lo = 0, hi = n;
  // Narrows lo..hi to the steps whose coordinate on one axis can lie in minV..maxV. Calling it for
  // both axes intersects the ranges, so a very long line costs only about as many steps as the
  // surface can show.
  const auto limit = [&](std::int64_t start, std::int64_t delta, std::int64_t minV, std::int64_t maxV) {
    if (delta == 0) {
      // The line runs parallel to this side and beyond it. As lo starts at 0 and only grows, hi =
      // -1 leaves the loop empty, and the other axis can't raise hi again.
      if (start < minV || start > maxV) hi = -1;
      return;
    }
    // Solves start + i * delta / n = minV for the step i. With start -100, delta and n 200 and a
    // surface of 0..99, a is 100 and b 199; a slack of 2 then gives steps 98 to 200.
    double a = static_cast<double>(minV - start) * static_cast<double>(n) / static_cast<double>(delta);
    double b = static_cast<double>(maxV - start) * static_cast<double>(n) / static_cast<double>(delta);
    // A line running towards smaller coordinates meets maxV first.
    if (a > b) std::swap(a, b);
    // Rounding moves a pixel up to half a unit on this axis: that many steps more.
    const std::int64_t slack = n / (2 * std::abs(delta)) + 2;
    lo = std::max(lo, static_cast<std::int64_t>(std::floor(a)) - slack);
    hi = std::min(hi, static_cast<std::int64_t>(std::ceil(b)) + slack);
  };
  // When both ends coincide, n is 0 and lo = hi = 0, so the loop tests that single pixel and must
  // not divide by n.
  if (n > 0) {
    limit(x1, dx, surface.left(), surface.right());
    limit(y1, dy, surface.top(), surface.bottom());
  }
  QPolygon own;
  QPolygon& points = sink ? *sink : own;
  for (std::int64_t i = lo; i <= hi; ++i) {
    const std::int64_t x = n ? x1 + divRound(i * dx, n) : x1;
    const std::int64_t y = n ? y1 + divRound(i * dy, n) : y1;
    // The step range is deliberately a little too wide, so each pixel still needs the exact test.
    if (x >= surface.left() && x <= surface.right() && y >= surface.top() && y <= surface.bottom())
      points << QPoint(static_cast<int>(x), static_cast<int>(y));
  }
  // True means the line was handled, even if no pixel of it lay on the surface; callers must not
  // stroke it again.
  if (!sink && !points.isEmpty()) canvas_->drawPoints(points);
  return true;
}

void TCanvasDevice::strokeWide(const QPolygon& poly, bool closed) {
  // The outline of the stroke is filled rather than stroked on the surface,
  // which clips strokes that reach beyond it on its own terms.
  QPainterPath path;
  path.addPolygon(QPolygonF(poly));
  // Closing the path joins the last edge to the first, where an open path would end in two caps.
  if (closed) path.closeSubpath();
  // The stroker takes width, caps, joins and dashes from the pen, but not its colour, which comes
  // from the pen's brush in the fill.
  QPainterPathStroker stroker(canvas_->pen());
  canvas_->fillPath(stroker.createStroke(path), canvas_->pen().brush());
}

void TCanvasDevice::drawThinPolyline(const std::vector<PixelPoint>& pts, bool closed) {
  if (pts.empty()) return;
  // One call for all the pixels of the outline.
  QPolygon points;
  // Neighbouring edges both add their shared corner pixel. A single point has no edge and adds
  // nothing.
  for (std::size_t i = 1; i < pts.size(); ++i) {
    if (!drawThinLine(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, &points)) {
      // The pen and painter are the same for each edge, so a refusal comes at the first one,
      // before any pixel is gathered. The whole outline is then stroked as one path, which gives
      // it proper joins.
      if (canvas_->pen().style() != Qt::NoPen) strokeWide(toQPolygon(pts), closed);
      return;
    }
  }
  // With two points the closing edge would only retrace the line.
  if (closed && pts.size() > 2) drawThinLine(pts.back().x, pts.back().y, pts.front().x, pts.front().y, &points);
  if (!points.isEmpty()) canvas_->drawPoints(points);
}

void TCanvasDevice::SetCanvas(QPainter* canvas) {
  canvas_ = canvas;
  if (!canvas_) return;
  canvas_->setRenderHint(QPainter::Antialiasing, false);
  canvas_->setRenderHint(QPainter::TextAntialiasing, false);
  canvas_->setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Pen, brush and font may have been set while no painter was attached, so they are pushed to the
  // new one here.
  applyPen();
  applyBrush();
  applyFont();
  SetupPage();
}

PixelRect TCanvasDevice::CanvasClipRect() const {
  if (!canvas_ || !canvas_->device()) return {};
  QRect r = canvas_->hasClipping() ? canvas_->clipBoundingRect().toAlignedRect()
                                   : QRect(0, 0, canvas_->device()->width(), canvas_->device()->height());
  // QRect's right() is the last column inside, so left plus width is used instead: a surface 1000
  // wide gives Right = 1000.
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void TCanvasDevice::SetupPage() {
  T_Page* page = ensurePage();
  if (!canvas_ || !canvas_->device()) return;
  const PixelRect clip = CanvasClipRect();
  page->PageRect = clip;
  page->ClipRect = clip;
  const QPaintDevice* surface = canvas_->device();
  // Converts dots per inch to pixels per metre: 96 dpi gives 96 * 1000 / 25.4, about 3779.53.
  page->HRes = surface->logicalDpiX() * 1000.0 / 25.4;
  page->VRes = surface->logicalDpiY() * 1000.0 / 25.4;
  // Centre and scale are passed back unchanged, so the projection keeps its view and only adapts
  // to the new page.
  if (TPageProjection* proj = Projection()) proj->Recompute(proj->Center_X, proj->Center_Y, page, proj->Scale);
}

void TCanvasDevice::applyPen() {
  if (!canvas_) return;
  QPen pen(ToQColor(pen_.Color));
  // Qt treats width 0 as a special cosmetic pen, so thinner widths are raised to 1.
  pen.setWidth(std::max(1, pen_.Width));
  switch (pen_.Style) {
    case PenStyle::Solid: pen.setStyle(Qt::SolidLine); break;
    case PenStyle::Dash: pen.setStyle(Qt::DashLine); break;
    case PenStyle::Dot: pen.setStyle(Qt::DotLine); break;
    case PenStyle::Clear: pen.setStyle(Qt::NoPen); break;
  }
  if (pen_.Width <= 1) {
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
  } else {
    // Successive LineTo calls are stroked separately; round caps overlap at their common point and
    // close the corner.
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  canvas_->setPen(pen);
}

void TCanvasDevice::applyBrush() {
  if (!canvas_) return;
  if (brush_.Style == BrushStyle::Clear) {
    canvas_->setBrush(Qt::NoBrush);
  } else {
    canvas_->setBrush(QBrush(ToQColor(brush_.Color)));
  }
}

void TCanvasDevice::applyFont() {
  qfont_ = QFont(QString::fromStdString(font_.Name));
  // Qt rejects pixel sizes of zero or less.
  qfont_.setPixelSize(std::max(1, font_.Height));
  qfont_.setBold(font_.Bold);
  qfont_.setItalic(font_.Italic);
  qfont_.setUnderline(font_.Underline);
  qfont_.setStrikeOut(font_.StrikeOut);
  qfont_.setFixedPitch(font_.Pitch == 2);
  qfont_.setStyleStrategy(QFont::NoAntialias);
  // The text methods measure and draw with qfont_, so it is built even without a painter.
  if (canvas_) canvas_->setFont(qfont_);
}

void TCanvasDevice::SetBrush(const DeviceBrush& brush) {
  brush_ = brush;
  applyBrush();
}

void TCanvasDevice::SetFont(const DeviceFont& font) {
  font_ = font;
  applyFont();
}

void TCanvasDevice::SetPen(const DevicePen& pen) {
  pen_ = pen;
  applyPen();
}

std::int32_t TCanvasDevice::GetPixel(double x, double y) {
  if (!canvas_) return 0;
  const PixelPoint p = DevicePixel(*this, x, y);
  // Pixels can be read back only from an image. Other surfaces, and positions outside the image,
  // give 0, which is also the value of black.
  const auto* image = dynamic_cast<const QImage*>(canvas_->device());
  if (!image || !image->valid(p.x, p.y)) return 0;
  return FromQColor(image->pixelColor(p.x, p.y));
}

void TCanvasDevice::SetPixel(std::int32_t color, double x, double y) {
  if (!canvas_) return;
  const PixelPoint p = DevicePixel(*this, x, y);
  // Filling a one-pixel rectangle lights exactly that pixel, whatever pen and brush are set.
  canvas_->fillRect(QRect(p.x, p.y, 1, 1), ToQColor(color));
}

void TCanvasDevice::Clear() {
  if (!canvas_) return;
  const T_Page* page = Page();
  // The device's own brush is changed, so later fills keep the page colour until SetBrush is
  // called.
  brush_.Color = page ? page->Color : 0xFFFFFF;
  brush_.Style = BrushStyle::Solid;
  applyBrush();
  // The page's clip rectangle counts only while ClipOn is set; otherwise the painter's own clip or
  // the whole surface is filled.
  const PixelRect r = page && page->ClipOn ? page->ClipRect : CanvasClipRect();
  canvas_->fillRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), ToQColor(brush_.Color));
}

namespace {

// The corners of a world rectangle as turned drawing pixels, clockwise from the top-left.
std::vector<PixelPoint> rectCorners(const TDevice& d, const WorldRect& r) {
  return {DevicePixel(d, r.MinX, r.MaxY), DevicePixel(d, r.MaxX, r.MaxY), DevicePixel(d, r.MaxX, r.MinY),
          DevicePixel(d, r.MinX, r.MinY)};
}

bool rotated(const TDevice& d) { return d.Projection() && d.Projection()->Angle != 0; }

}  // namespace

void TCanvasDevice::FillRect(const WorldRect& r) {
  if (!canvas_ || !Projection()) return;
  if (rotated(*this)) {
    canvas_->save();
    // A turned rectangle is filled as a polygon, and an active pen would add an outline to the
    // fill.
    canvas_->setPen(Qt::NoPen);
    canvas_->drawPolygon(toQPolygon(rectCorners(*this, r)), Qt::OddEvenFill);
    canvas_->restore();
    return;
  }
  const PixelRect p = Projection()->WorldRectToPixelRect(r);
  // QRect built from two points includes both corners, hence the -1: Left 10 and Right 20 cover
  // columns 10 to 19.
  canvas_->fillRect(QRect(QPoint(p.Left, p.Top), QPoint(p.Right - 1, p.Bottom - 1)), canvas_->brush());
}

void TCanvasDevice::FrameRect(const WorldRect& r) {
  if (!canvas_ || !Projection()) return;
  canvas_->save();
  // The frame takes the brush's colour, not the pen's. Painter state is saved and restored around
  // it, so it stays in step with pen_ and brush_.
  QPen pen(canvas_->brush().color());
  pen.setWidth(1);
  pen.setCapStyle(Qt::FlatCap);
  canvas_->setPen(pen);
  canvas_->setBrush(Qt::NoBrush);
  if (rotated(*this)) {
    canvas_->drawPolygon(toQPolygon(rectCorners(*this, r)));
  } else {
    const PixelRect p = Projection()->WorldRectToPixelRect(r);
    // A one-pixel pen makes drawRect light one column and one row more than the size given. Left
    // 10 and Right 20 give width 9 and light 10 to 19.
    canvas_->drawRect(QRect(p.Left, p.Top, p.Right - p.Left - 1, p.Bottom - p.Top - 1));
  }
  canvas_->restore();
}

void TCanvasDevice::SetFontAngle(double angle) {
  if (!canvas_) return;
  // Stored in tenths of a degree: 45 becomes 450. Without a painter the call changes nothing, so
  // the angle has to be set after SetCanvas.
  escapement_ = static_cast<std::int32_t>(std::nearbyint(angle * 10));
  FontAngle = angle;
}

void TCanvasDevice::canvasLineTo(std::int32_t x, std::int32_t y) {
  // drawThinLine refuses any pen that isn't solid and thin, including the invisible one, so that
  // one is ruled out before stroking.
  if (canvas_ && !drawThinLine(penX_, penY_, x, y) && canvas_->pen().style() != Qt::NoPen) {
    strokeWide(QPolygon({QPoint(penX_, penY_), QPoint(x, y)}), false);
  }
  // The position advances even when nothing was drawn, as with an invisible pen.
  penX_ = x;
  penY_ = y;
}

void TCanvasDevice::LineTo(double x, double y) {
  const PixelPoint p = DevicePixel(*this, x, y);
  if (p.x == CurrentX && p.y == CurrentY) return;
  const T_Page* page = Page();
  if (page && page->ClipOn) {
    bool partial = false;
    bool inside = false;
    ClassifySegment(page->ClipRect, CurrentX, CurrentY, p.x, p.y, partial, inside);
    if (partial) {
      std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      bool visible = false;
      try {
        ClipLine(page->ClipRect, CurrentX, CurrentY, p.x, p.y, x1, y1, x2, y2, visible);
      } catch (const std::exception&) {
        // CurrentX and CurrentY have not moved yet, so after a failed clip the stroke position
        // returns to the start of this segment.
        canvasMoveTo(CurrentX, CurrentY);
        return;
      }
      // Draw in the line's own direction, so the left-out end pixel is its far end.
      const auto d2 = [&](std::int32_t ax, std::int32_t ay) {
        const std::int64_t dx = std::int64_t{ax} - CurrentX;
        const std::int64_t dy = std::int64_t{ay} - CurrentY;
        return dx * dx + dy * dy;
      };
      if (visible && d2(x1, y1) > d2(x2, y2)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
      }
      // The true end is kept, not the clipped one, so the next segment starts at its real position
      // and crosses the window's side where it should.
      CurrentX = p.x;
      CurrentY = p.y;
      if (visible) {
        // The stroke position may still be where an earlier clipped line stopped, so it is moved
        // to the visible start first.
        canvasMoveTo(x1, y1);
        canvasLineTo(x2, y2);
      }
      return;
    }
    // A segment wholly outside draws nothing but still moves the current position.
    if (!inside) {
      CurrentX = p.x;
      CurrentY = p.y;
      return;
    }
  }
  CurrentX = p.x;
  CurrentY = p.y;
  // The stroke starts at penX_ and penY_, not at CurrentX and CurrentY, which is why MoveTo sets
  // both pairs.
  canvasLineTo(p.x, p.y);
}

void TCanvasDevice::MoveTo(double x, double y) {
  const PixelPoint p = DevicePixel(*this, x, y);
  CurrentX = p.x;
  CurrentY = p.y;
  canvasMoveTo(p.x, p.y);
}

// The pixel variants use only the stroke position: they skip the page's clip window and leave
// CurrentX and CurrentY alone.
void TCanvasDevice::LineToPixel(std::int32_t x, std::int32_t y) { canvasLineTo(x, y); }
void TCanvasDevice::MoveToPixel(std::int32_t x, std::int32_t y) { canvasMoveTo(x, y); }

void TCanvasDevice::BuildRings(TAreaElement* area, DeviceRings& rings) {
  // Resetting first means a null area, or one with no points in the window, leaves no rings from
  // an earlier call.
  rings = DeviceRings{};
  if (!area) return;
  std::vector<PixelPoint> outer = DevicePolygonPoints(*this, area);
  if (outer.empty()) return;
  rings.Points = std::move(outer);
  // The outer ring comes first and the holes follow in one flat list. RingSizes is the only record
  // of where each ring begins, so both lists must grow together.
  rings.RingSizes.push_back(static_cast<std::int32_t>(rings.Points.size()));
  if (const THolesEntity* holes = area->Holes()) {
    if (const auto* children = holes->Children()) {
      for (TElement* hole : *children) {
        if (!hole) continue;
        std::vector<PixelPoint> ring = DevicePolygonPoints(*this, hole);
        // A hole without device points gets no entry, so RingCount can be smaller than the number
        // of holes plus one.
        if (ring.empty()) continue;
        rings.RingSizes.push_back(static_cast<std::int32_t>(ring.size()));
        rings.Points.insert(rings.Points.end(), ring.begin(), ring.end());
      }
    }
  }
  rings.RingCount = static_cast<std::int32_t>(rings.RingSizes.size());
  rings.ByteCount = static_cast<std::int32_t>(rings.Points.size() * sizeof(PixelPoint));
}

void TCanvasDevice::Polyline(TElement* entity) {
  if (!canvas_) return;
  // Each run is drawn open on its own, so no line joins the pieces of a cut polyline.
  for (const auto& run : DevicePolylineRuns(*this, entity)) drawThinPolyline(run, false);
}

void TCanvasDevice::drawPixelPolygon(const std::vector<PixelPoint>& pts) {
  if (!canvas_ || pts.empty()) return;
  canvas_->save();
  canvas_->setPen(Qt::NoPen);
  canvas_->drawPolygon(toQPolygon(pts), Qt::OddEvenFill);
  // The pen must be back before the outline is drawn, because drawThinPolyline reads it from the
  // painter. The outline comes last so that it lies over the fill.
  canvas_->restore();
  drawThinPolyline(pts, true);
}

void TCanvasDevice::Polygon(TElement* entity) {
  if (!canvas_) return;
  drawPixelPolygon(DevicePolygonPoints(*this, entity));
}

void TCanvasDevice::PolygonWithHoles(TAreaElement* area) {
  if (!canvas_ || !area) return;
  const THolesEntity* holes = area->Holes();
  if (!holes || holes->Count() < 1) {
    Polygon(area);
    return;
  }
  DeviceRings rings;
  BuildRings(area, rings);
  if (rings.RingCount == 0) return;  // nothing of the area reaches the window
  QPainterPath path;
  // Holes work by counting: a point inside a hole lies within two rings, an even number, and stays
  // unfilled whatever direction the rings run in.
  path.setFillRule(Qt::OddEvenFill);
  std::size_t at = 0;
  for (std::int32_t size : rings.RingSizes) {
    QPolygon ring(size);
    for (std::int32_t i = 0; i < size; ++i) ring.setPoint(i, rings.Points[at + static_cast<std::size_t>(i)].x,
                                                         rings.Points[at + static_cast<std::size_t>(i)].y);
    at += static_cast<std::size_t>(size);
    path.addPolygon(QPolygonF(ring));
    path.closeSubpath();
  }
  canvas_->save();
  canvas_->setPen(Qt::NoPen);
  canvas_->drawPath(path);
  canvas_->restore();
  at = 0;
  // A second walk over the same flat list outlines each ring, after the fill so that the fill
  // can't cover the lines.
  for (std::int32_t size : rings.RingSizes) {
    const auto first = rings.Points.begin() + static_cast<std::ptrdiff_t>(at);
    drawThinPolyline(std::vector<PixelPoint>(first, first + size), true);
    at += static_cast<std::size_t>(size);
  }
}

void TCanvasDevice::Rectangle(double x1, double y1, double x2, double y2) {
  if (!canvas_) return;
  // A turned rectangle needs all four corners, since two opposite ones no longer fix its sides.
  if (rotated(*this)) {
    drawPixelPolygon({DevicePixel(*this, x1, y1), DevicePixel(*this, x2, y1), DevicePixel(*this, x2, y2),
                      DevicePixel(*this, x1, y2)});
    return;
  }
  const PixelPoint a = DevicePixel(*this, x1, y1);
  const PixelPoint b = DevicePixel(*this, x2, y2);
  // The corners may come in any order, and world Y grows upwards while pixel rows grow downwards,
  // so they are sorted here.
  const int l = std::min(a.x, b.x), r = std::max(a.x, b.x), t = std::min(a.y, b.y), bo = std::max(a.y, b.y);
  canvas_->drawRect(QRect(l, t, r - l - 1, bo - t - 1));
}

void TCanvasDevice::TextOutPixel(std::int32_t x, std::int32_t y, const std::string& text) {
  if (!canvas_) return;
  // The brush stays clear after the call, so a later fill needs SetBrush first.
  brush_.Style = BrushStyle::Clear;
  applyBrush();
  canvas_->save();
  canvas_->setPen(ToQColor(font_.Color));
  canvas_->setFont(qfont_);
  const QFontMetrics metrics(qfont_, canvas_->device());
  // Moving the origin to the anchor before rotating makes the text turn about that point.
  canvas_->translate(x, y);
  // Qt turns clockwise for positive angles, so an escapement of 450 becomes -45.
  if (escapement_ != 0) canvas_->rotate(-escapement_ / 10.0);
  // drawText places the baseline; the ascent moves it down so that (x, y) is the top left of the
  // text.
  canvas_->drawText(0, metrics.ascent(), QString::fromStdString(text));
  canvas_->restore();
}

void TCanvasDevice::TextOut(const std::string& text, double x, double y) {
  const PixelPoint p = DevicePixel(*this, x, y);
  TextOutPixel(p.x, p.y, text);
}

std::int32_t TCanvasDevice::TextHeightPixels(const std::string& text) {
  if (!canvas_) return 0;
  const QFontMetrics metrics(qfont_, canvas_->device());
  (void)text;
  // The height belongs to the font's line, so it is the same for every text, even an empty one.
  return metrics.height();
}

std::int32_t TCanvasDevice::TextWidthPixels(const std::string& text) {
  if (!canvas_) return 0;
  const QFontMetrics metrics(qfont_, canvas_->device());
  return metrics.horizontalAdvance(QString::fromStdString(text));
}

double TCanvasDevice::TextHeight(const std::string& text) {
  // Pixels times world units per pixel; without a projection the result is 0.
  return TextHeightPixels(text) * (Projection() ? Projection()->UnitsPerPixel : 0);
}

double TCanvasDevice::TextWidth(const std::string& text) {
  return TextWidthPixels(text) * (Projection() ? Projection()->UnitsPerPixel : 0);
}

void TCanvasDevice::drawPicture(const QRect& target, const TDeviceGraphic* graphic) {
  // The cast gives null for a null graphic as well as for another kind of graphic, and neither is
  // drawn.
  const auto* picture = dynamic_cast<const TImageGraphic*>(graphic);
  if (!canvas_ || !picture || picture->IsNull()) return;
  canvas_->drawImage(target, picture->Image());
}

void TCanvasDevice::Draw(const TDeviceGraphic* graphic, double x, double y) {
  if (!graphic) return;
  const PixelPoint p = DevicePixel(*this, x, y);
  // The size is the picture's own in pixels, so it doesn't change with the map's scale.
  drawPicture(QRect(p.x, p.y, graphic->Width(), graphic->Height()), graphic);
}

void TCanvasDevice::StretchDraw(std::int32_t, std::int32_t, double x, double y, double width, double height,
                                std::int32_t, std::int32_t, const TDeviceGraphic* graphic) {
  if (!Projection()) return;
  const PixelPoint p = DevicePixel(*this, x, y);
  // Width and height are world lengths, so this picture grows and shrinks with the map; the whole
  // image is scaled into the target.
  drawPicture(QRect(p.x, p.y, Projection()->LengthToPixelsX(width), Projection()->LengthToPixelsY(height)), graphic);
}

void TCanvasDevice::StretchDrawPixel(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                     std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                     const TDeviceGraphic* graphic) {
  drawPicture(QRect(x, y, width, height), graphic);
}

}  // namespace lhp
