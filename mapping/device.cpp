// Output devices: the drawing interface with its neutral defaults, and the
// conversion of entities into clipped pixel rings and runs.
#include "mapping/device.h"

#include <algorithm>
#include <memory>

#include "framework/core/class_builder.h"
#include "framework/geometry/coordinates.h"
#include "framework/geometry/rect_entities.h"
#include "mapping/border_buffer.h"
#include "mapping/space_entities.h"

namespace lhp {

// Supplies the base behaviour of an output device and turns entities into pixel points for the
// surfaces. An operation a device leaves out either does nothing or throws through abstractCall.
// For drawing, an entity passes through entityToBuffer, which rotates its coordinates if needed,
// then through a TBorderBuffer set up by prepareBuffer from the device's projection and the page's
// clip window. Polygons are clipped as a whole by the buffer, polylines segment by segment so that
// they stay open.
LHP_DEFINE_CLASS_NOPROPS(TDevice)

TDevice::TDevice() {
  // SetNextElement makes the page and the projection children of the device, which own them from
  // then on; the two members are only weak references for quick access.
  auto* page = new T_Page();
  auto* projection = new TPageProjection();
  SetNextElement(page);
  SetNextElement(projection);
  page_ = page;
  projection_ = projection;
}

TDevice::~TDevice() = default;

void TDevice::abstractCall(const char* operation) const {
  // The class name shows which device lacks the operation: Clear on a plain TDevice reports
  // "TDevice.Clear".
  throw EAbstractError(std::string("Abstraktní volání: ") + classInfo().name() + "." + operation);
}

T_Page* TDevice::ensurePage() {
  if (!Page()) {
    auto* page = new T_Page();
    SetNextElement(page);
    page_ = page;
  }
  return Page();
}

void TDevice::RotatePoint(double& x, double& y) const {
  if (const TPageProjection* p = Projection()) p->RotatePoint(x, y);
}

std::int32_t TDevice::GetPixel(double, double) { return 0; }
// Needs no return statement, because abstractCall is marked noreturn.
void* TDevice::GetHandle() { abstractCall("GetHandle"); }
void TDevice::SetBrush(const DeviceBrush&) {}
void TDevice::SetFont(const DeviceFont&) {}
void TDevice::SetPen(const DevicePen&) {}

// Works through the virtual GetPen and SetPen, so a surface that overrides those two gets this for
// free. With the null pen of the base class it does nothing.
void TDevice::SetPenWidth(double width) {
  const DevicePen* pen = GetPen();
  const TPageProjection* proj = Projection();
  if (!pen || !proj) return;
  DevicePen changed = *pen;
  // A width that rounds to 0 pixels becomes 1, so thin lines stay visible.
  changed.Width = std::max(1, proj->LengthToPixelsX(width));
  SetPen(changed);
}

void TDevice::SetPixel(std::int32_t, double, double) {}
void TDevice::SetVisible(bool) { abstractCall("SetVisible"); }
void TDevice::SetTitle(const std::string&) {}
void TDevice::Clear() { abstractCall("Clear"); }
void TDevice::FillRect(const WorldRect&) {}
void TDevice::FrameRect(const WorldRect&) {}
void TDevice::Write(const std::string&) { abstractCall("Write"); }
void TDevice::WriteLn(const std::string&) { abstractCall("WriteLn"); }
void TDevice::SetFontAngle(double) {}
void TDevice::LineTo(double, double) {}
void TDevice::MoveTo(double, double) {}
void TDevice::LineToPixel(std::int32_t, std::int32_t) {}
void TDevice::MoveToPixel(std::int32_t, std::int32_t) {}
// Empties the caller's structure, so rings from an earlier call cannot be taken for this area's.
void TDevice::BuildRings(TAreaElement*, DeviceRings& rings) { rings = DeviceRings{}; }
void TDevice::Polyline(TElement*) {}
void TDevice::Polygon(TElement*) {}
void TDevice::PolygonWithHoles(TAreaElement*) {}
void TDevice::Rectangle(double, double, double, double) {}
void TDevice::TextOut(const std::string&, double, double) {}
void TDevice::TextOutPixel(std::int32_t, std::int32_t, const std::string&) {}
std::int32_t TDevice::TextHeightPixels(const std::string&) { return 0; }
std::int32_t TDevice::TextWidthPixels(const std::string&) { return 0; }
double TDevice::TextHeight(const std::string&) { return 0; }
double TDevice::TextWidth(const std::string&) { return 0; }
void TDevice::Draw(const TDeviceGraphic*, double, double) {}
void TDevice::StretchDraw(std::int32_t, std::int32_t, double, double, double, double, std::int32_t, std::int32_t,
                          const TDeviceGraphic*) {}
void TDevice::StretchDrawPixel(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t, std::int32_t, const TDeviceGraphic*) {}
void TDevice::BeginPage() { abstractCall("BeginPage"); }
void TDevice::EndPage() {}
void TDevice::Reserved() { abstractCall("Reserved"); }
void TDevice::SetupPage() { abstractCall("SetupPage"); }

namespace {

// The entity to buffer: the entity itself when it is a rectangle entity of
// coordinates and no rotation applies, otherwise a temporary copy of its
// (rotated) coordinates with an extent that covers them.
struct BufferedEntity {
  // Points either at the caller's entity or at the temporary below; null when the element is no
  // rectangle entity. Moving the structure keeps it valid, as the temporary lives on the heap.
  TRectEntity* entity = nullptr;
  std::unique_ptr<TRectEntity> temporary;
};

BufferedEntity entityToBuffer(const TDevice& device, TElement* element) {
  BufferedEntity out;
  auto* rect = As<TRectEntity>(element);
  if (!rect) return out;
  const TPageProjection* proj = device.Projection();
  const bool rotated = proj && proj->Angle != 0;
  auto* viaLines = As<TPolyLineAreaElement>(element);
  // A polyline area is copied even without rotation, because its points are read through
  // GetCoordinate and not from its direct children.
  if (!rotated && !viaLines) {
    out.entity = rect;
    return out;
  }
  out.temporary = std::make_unique<TRectEntity>();
  auto add = [&](const TCoordinate* c) {
    if (!c) return;
    double x = c->X();
    double y = c->Y();
    device.RotatePoint(x, y);
    // The extent has to grow with the rotated points, since the test against the clip window
    // relies on it.
    out.temporary->AddAndExtend(new T2DCoordinate(x, y));
  };
  if (viaLines) {
    for (std::int32_t i = 0; i < viaLines->CoordsCount(); ++i) add(viaLines->GetCoordinate(i));
  } else if (const auto* children = rect->Children()) {
    for (const TElement* c : *children) {
      if (const auto* xy = As<T2DCoordinate>(c)) add(xy);
    }
  }
  out.entity = out.temporary.get();
  return out;
}

// Gives the buffer the clip window twice: in world units, to tell whether an entity leaves it, and
// in pixels, to cut at it. Must run before SetRectEntity, which needs the projection and the
// minimum point count.
void prepareBuffer(const TDevice& device, TBorderBuffer& buffer, std::int32_t minPoints) {
  TPageProjection* proj = device.Projection();
  const T_Page* page = device.Page();
  buffer.SetProjection(proj);
  buffer.MinPointNo = minPoints;
  if (proj && page) {
    const WorldRect window = proj->PixelRectToWorldRect(page->ClipRect);
    // World Y can run against the pixel rows, so the converted corners are put in order here.
    buffer.SetMinX(std::min(window.MinX, window.MaxX));
    buffer.SetMinY(std::min(window.MinY, window.MaxY));
    buffer.SetMaxX(std::max(window.MinX, window.MaxX));
    buffer.SetMaxY(std::max(window.MinY, window.MaxY));
    buffer.ClipRect = page->ClipRect;
  }
}

}  // namespace

std::vector<PixelPoint> DevicePolygonPoints(const TDevice& device, TElement* entity) {
  BufferedEntity source = entityToBuffer(device, entity);
  if (!source.entity) return {};
  TBorderBuffer buffer;
  prepareBuffer(device, buffer, 3);
  buffer.SetRectEntity(source.entity);
  buffer.Clip();
  if (!buffer.Points() || buffer.PointNo <= 0) return {};
  // Copies the points out, because the buffer and its array end with this function.
  return {buffer.Points(), buffer.Points() + buffer.PointNo};
}

std::vector<std::vector<PixelPoint>> DevicePolylineRuns(const TDevice& device, TElement* entity) {
  BufferedEntity source = entityToBuffer(device, entity);
  if (!source.entity) return {};
  TBorderBuffer buffer;
  prepareBuffer(device, buffer, 2);
  buffer.SetRectEntity(source.entity);
  if (!buffer.Points() || buffer.PointNo < 2) return {};
  const PixelPoint* pts = buffer.Points();
  const std::int32_t n = buffer.PointNo;
  // An entity wholly inside the window needs no cutting and is returned as a single run.
  if (source.entity->IsInsideWindow(buffer.MinX(), buffer.MinY(), buffer.MaxX(), buffer.MaxY())) {
    return {std::vector<PixelPoint>(pts, pts + n)};
  }
  std::vector<std::vector<PixelPoint>> runs;
  std::vector<PixelPoint> run;
  // Ends the current run. A single point draws no line and is dropped; the clear makes the vector
  // usable again after the move.
  auto flush = [&] {
    if (run.size() >= 2) runs.push_back(std::move(run));
    run.clear();
  };
  // Example with the window's left edge at 0: for (10,10), (-10,10), (-10,50), (10,50) the first
  // segment is cut at (0,10) and ends a run, the second is outside, and the third starts a new run
  // at (0,50).
  for (std::int32_t i = 1; i < n; ++i) {
    const PixelPoint a = pts[i - 1];
    const PixelPoint b = pts[i];
    bool partial = false;
    bool inside = false;
    ClassifySegment(buffer.ClipRect, a.x, a.y, b.x, b.y, partial, inside);
    PixelPoint from = a;
    PixelPoint to = b;
    if (!inside) {
      if (!partial) {
        flush();
        continue;
      }
      // A segment classed as partial can still miss the window, for example by passing a corner,
      // so ClipLine has the last word.
      bool visible = false;
      ClipLine(buffer.ClipRect, a.x, a.y, b.x, b.y, from.x, from.y, to.x, to.y, visible);
      if (!visible) {
        flush();
        continue;
      }
      // The ends may come back exchanged: keep the run's direction.
      const auto dist2 = [](PixelPoint p, PixelPoint q) {
        // 64 bits are needed: two points 64000 pixels apart give 4096000000, more than a 32-bit
        // integer holds.
        const std::int64_t dx = std::int64_t{p.x} - q.x;
        const std::int64_t dy = std::int64_t{p.y} - q.y;
        return dx * dx + dy * dy;
      };
      if (dist2(from, a) > dist2(to, a)) std::swap(from, to);
    }
    // A segment continues the run only if it starts where the run ended; otherwise a false line
    // would join the two.
    if (!run.empty() && !(run.back() == from)) flush();
    if (run.empty()) run.push_back(from);
    run.push_back(to);
    // A cut end means that the line leaves the window here, so the run is finished.
    if (!(to == b)) flush();
  }
  flush();
  return runs;
}

PixelPoint DevicePixel(const TDevice& device, double x, double y) {
  const TPageProjection* proj = device.Projection();
  if (!proj) return {};
  // Rotation comes before conversion, so callers pass the world point unrotated. Only the local
  // copies of x and y change.
  device.RotatePoint(x, y);
  return {proj->WorldToPixelX(x), proj->WorldToPixelY(y)};
}

}  // namespace lhp
