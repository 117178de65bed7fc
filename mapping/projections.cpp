// Pages and page projections: world-to-pixel conversions, zooming, rotation
// and the fixed binary blocks they store.
#include "mapping/projections.h"

#include <cmath>
#include <cstring>

#include "base/byte_order.h"
#include "framework/core/class_builder.h"
#include "framework/core/class_registry.h"
#include "framework/streams/component_stream.h"

namespace lhp {

// Maps world coordinates onto the pixels of a page and saves pages and projections as fixed-size
// binary blocks. T_Page supplies a resolution and a rectangle; TPageProjection::Recompute combines
// them with a centre and a scale into units per pixel and an origin, which the conversions then
// read. The base TProjection setters just store, so the page version overrides them to run
// Recompute again while a page is attached. Nothing tells a projection that its page's rectangle
// or resolution has changed: SetPage or another setter has to be called afterwards.
LHP_DEFINE_CLASS(T_Page, [](auto& b) {
  b.readOnly("Width", &T_Page::Width);
  b.readOnly("Height", &T_Page::Height);
  b.readOnly("HRes", &T_Page::GetHRes);
  b.readOnly("VRes", &T_Page::GetVRes);
})

LHP_DEFINE_CLASS(TProjection, [](auto& b) {
  b.prop("Scale", &TProjection::GetScale, &TProjection::SetScale);
  b.prop("Angle", &TProjection::GetAngle, &TProjection::SetAngle);
  b.field("RotateCenter_X", &TProjection::RotateCenter_X);
  b.field("RotateCenter_Y", &TProjection::RotateCenter_Y);
  b.prop("VirtualScale", &TProjection::GetVirtualScale, &TProjection::SetVirtualScale);
  b.prop("Center_X", &TProjection::GetCenterX, &TProjection::SetCenter_X);
  b.prop("Center_Y", &TProjection::GetCenterY, &TProjection::SetCenter_Y);
  b.readOnly("IsOK", &TProjection::IsOK);
})

LHP_DEFINE_CLASS_NOPROPS(TPageProjection)

namespace {
// Two int32 (8 bytes), two doubles (16) and two rectangles of four int32 (32) make 56.
constexpr std::size_t kPageBlock = 56;
constexpr std::size_t kProjectionBlock = 64;
constexpr double kDefaultVirtualScale = 5000;
constexpr double kScaleLimit = 1E30;

// The casts keep the bit pattern, so negative coordinates come back unchanged through getRect.
void putRect(std::uint8_t* p, const PixelRect& r) {
  writeLe32(p, static_cast<std::uint32_t>(r.Left));
  writeLe32(p + 4, static_cast<std::uint32_t>(r.Top));
  writeLe32(p + 8, static_cast<std::uint32_t>(r.Right));
  writeLe32(p + 12, static_cast<std::uint32_t>(r.Bottom));
}
PixelRect getRect(const std::uint8_t* p) {
  return {static_cast<std::int32_t>(readLe32(p)), static_cast<std::int32_t>(readLe32(p + 4)),
          static_cast<std::int32_t>(readLe32(p + 8)), static_cast<std::int32_t>(readLe32(p + 12))};
}
// The bits are copied into an integer and shifted out lowest byte first, which gives the same
// stored bytes whatever the byte order of the machine.
void putDouble(std::uint8_t* p, double v) {
  std::uint64_t u = 0;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}
double getDouble(const std::uint8_t* p) {
  std::uint64_t u = 0;
  // Each byte is widened to 64 bits before the shift; as a plain int it could not be shifted by up
  // to 56 places.
  for (int i = 0; i < 8; ++i) u |= std::uint64_t{p[i]} << (8 * i);
  double v = 0;
  std::memcpy(&v, &u, 8);
  return v;
}

// The quotient rounded halves to even, clamped first when asked; 0 for a
// zero divisor or a failed division.
std::int32_t pixelOf(double num, double divisor, bool clamp) {
  if (divisor == 0) return 0;
  double q = num / divisor;
  // A NaN would pass both clamp comparisons untouched, so it has to be caught before rounding.
  if (std::isnan(q)) return 0;
  if (clamp) {
    // The clamp works on the double, before the conversion to an integer: a quotient of 75990.55
    // becomes 32000 when clamped and 75991 when not.
    if (q > kPixelClamp) q = kPixelClamp;
    if (q < -kPixelClamp) q = -kPixelClamp;
  }
  return RoundSaturated(q);
}
}  // namespace

// ---- T_Page ----

void T_Page::Assign(const TElement* source) {
  const auto* p = As<T_Page>(source);
  if (!p || p == this) return;
  // Reserved is left out, so this page keeps its own value.
  Color = p->Color;
  ClipRect = p->ClipRect;
  ClipOn = p->ClipOn;
  PageRect = p->PageRect;
  HRes = p->HRes;
  VRes = p->VRes;
}

void T_Page::WriteData(ComponentWriter& writer) const {
  TOwnerElement::WriteData(writer);
  std::uint8_t block[kPageBlock] = {};
  writeLe32(block, static_cast<std::uint32_t>(Reserved));
  writeLe32(block + 4, static_cast<std::uint32_t>(Color));
  putDouble(block + 8, HRes);
  putDouble(block + 16, VRes);
  putRect(block + 24, PageRect);
  putRect(block + 40, ClipRect);
  writer.WriteRaw(std::string_view(reinterpret_cast<const char*>(block), kPageBlock));
}

void T_Page::ReadData(ComponentReader& reader) {
  TOwnerElement::ReadData(reader);
  std::string_view raw = reader.ReadRaw(kPageBlock);
  const auto* block = reinterpret_cast<const std::uint8_t*>(raw.data());
  Reserved = static_cast<std::int32_t>(readLe32(block));
  Color = static_cast<std::int32_t>(readLe32(block + 4));
  HRes = getDouble(block + 8);
  VRes = getDouble(block + 16);
  PageRect = getRect(block + 24);
  ClipRect = getRect(block + 40);
}

// ---- TProjection ----

double TProjection::GetVirtualScale() const {
  // The member is mutable so that this const getter can settle the default on first use.
  // SetVirtualScale(0) therefore brings 5000 back at the next read.
  if (virtualScale_ == 0) virtualScale_ = kDefaultVirtualScale;
  return virtualScale_;
}

// A NaN scale fails the comparisons and so counts as not OK.
bool TProjection::IsOK() const { return (Center_X != 0 || Center_Y != 0) && Scale > 0 && Scale < kScaleLimit; }

void TProjection::SetAngle(double a) {
  Angle = a;
  // The centre is adopted once: after that the rotation centre stays where it is when the
  // projection's centre moves, unless it is set back to (0, 0).
  if (RotateCenter_X == 0 && RotateCenter_Y == 0) {
    RotateCenter_X = Center_X;
    RotateCenter_Y = Center_Y;
  }
}

// Splits the offset from the rotation centre into a distance and a bearing, adds Angle to the
// bearing and converts back, with sine for X and cosine for Y. Around (100, 200) with a quarter
// turn, (100, 210) has distance 10 and bearing 0 and lands on (110, 200).
void TProjection::RotatePoint(double& x, double& y) const {
  if (Angle == 0) return;
  double dx = x - RotateCenter_X;
  double dy = y - RotateCenter_Y;
  double r = std::sqrt(dx * dx + dy * dy);
  double beta = Bearing(dx, dy);
  double nx = RotateCenter_X + r * std::sin(Angle + beta);
  double ny = RotateCenter_Y + r * std::cos(Angle + beta);
  // Both results are checked before either is stored, so a failed calculation leaves the point
  // whole.
  if (!std::isfinite(nx) || !std::isfinite(ny)) return;
  x = nx;
  y = ny;
}

void TProjection::GetPageWindow(WorldRect& r) const { r = WorldRect{}; }
// Goes through the virtual GetPageWindow, so a derived class that overrides just that one gets a
// matching clip window.
void TProjection::GetClipWindow(WorldRect& r) const { GetPageWindow(r); }
void TProjection::SetCenter(double x, double y) {
  Center_X = x;
  Center_Y = y;
}
void TProjection::SetCenter_X(double x) { Center_X = x; }
void TProjection::SetCenter_Y(double y) { Center_Y = y; }
void TProjection::SetScale(double s) { Scale = s; }
void TProjection::ZoomToWindow(const WorldRect&) {}
void TProjection::SetClipWindow(const WorldRect&) {}

void TProjection::Assign(const TElement* source) {
  const auto* p = As<TProjection>(source);
  if (!p || p == this) return;
  // These setters are virtual and recompute the transform when this projection has a page. The
  // transform fields must be copied after them, or the recomputed values would replace the
  // source's. The page itself is not taken over.
  SetCenter(p->Center_X, p->Center_Y);
  SetScale(p->Scale);
  virtualScale_ = p->GetVirtualScale();
  XUnitsPerPixel = p->XUnitsPerPixel;
  YUnitsPerPixel = p->YUnitsPerPixel;
  UnitsPerPixel = p->UnitsPerPixel;
  OriginX = p->OriginX;
  OriginY = p->OriginY;
}

void TProjection::WriteData(ComponentWriter& writer) const {
  TOwnerElement::WriteData(writer);
  std::uint8_t block[kProjectionBlock] = {};
  // The getter is used instead of the member, so an unset virtual scale is written as 5000 and not
  // as 0.
  const double values[8] = {Center_X,       Center_Y,       Scale,         GetVirtualScale(),
                            XUnitsPerPixel, YUnitsPerPixel, UnitsPerPixel, OriginX};
  for (int i = 0; i < 8; ++i) putDouble(block + 8 * i, values[i]);
  writer.WriteRaw(std::string_view(reinterpret_cast<const char*>(block), kProjectionBlock));
}

void TProjection::ReadData(ComponentReader& reader) {
  TOwnerElement::ReadData(reader);
  std::string_view raw = reader.ReadRaw(kProjectionBlock);
  const auto* block = reinterpret_cast<const std::uint8_t*>(raw.data());
  Center_X = getDouble(block);
  Center_Y = getDouble(block + 8);
  Scale = getDouble(block + 16);
  virtualScale_ = getDouble(block + 24);
  XUnitsPerPixel = getDouble(block + 32);
  YUnitsPerPixel = getDouble(block + 40);
  UnitsPerPixel = getDouble(block + 48);
  OriginX = getDouble(block + 56);
}

// ---- TPageProjection ----

void TPageProjection::Recompute(double centerX, double centerY, T_Page* page, double scale) {
  Center_X = centerX;
  Center_Y = centerY;
  Scale = scale;
  page_ = page;
  // Without a page the centre and scale wait for a later SetPage, while the unit sizes and origin
  // keep their earlier values.
  if (!page) return;
  // Centre, scale and page are already stored here; the check comes before the derived fields, so
  // those keep a consistent older state.
  if (page->HRes == 0 || page->VRes == 0) throw EZeroDivide("Floating point division by zero");
  const PixelRect& pr = page->PageRect;
  // Integer halves truncate toward zero, from the rectangle's own corner.
  const std::int64_t cx = std::int64_t{pr.Left} + (std::int64_t{pr.Right} - pr.Left) / 2;
  // Widening to 64 bits keeps the difference of two int32 from overflowing. Top 50 and Bottom 650
  // give 50 + 600 / 2 = 350.
  const std::int64_t cy = std::int64_t{pr.Top} + (std::int64_t{pr.Bottom} - pr.Top) / 2;
  XUnitsPerPixel = Scale / page->HRes;
  YUnitsPerPixel = Scale / page->VRes;
  // The coarser axis is kept for PixelsToLength, which has no direction to choose by.
  UnitsPerPixel = YUnitsPerPixel > XUnitsPerPixel ? YUnitsPerPixel : XUnitsPerPixel;
  OriginX = Center_X - static_cast<double>(cx) * XUnitsPerPixel;
  // Y grows upward in the world and downward on the page, hence the plus here and the minus for X.
  OriginY = static_cast<double>(cy) * YUnitsPerPixel + Center_Y;
}

void TPageProjection::SetPage(T_Page* page) { Recompute(Center_X, Center_Y, page, Scale); }

std::int32_t TPageProjection::WorldToPixelX(double x) const { return pixelOf(x - OriginX, XUnitsPerPixel, true); }
std::int32_t TPageProjection::WorldToPixelY(double y) const { return pixelOf(OriginY - y, YUnitsPerPixel, true); }
double TPageProjection::PixelToWorldX(double column) const { return column * XUnitsPerPixel + OriginX; }
double TPageProjection::PixelToWorldY(double row) const { return OriginY - row * YUnitsPerPixel; }
WorldPoint TPageProjection::PixelToWorld(double column, double row) const {
  return {PixelToWorldX(column), PixelToWorldY(row)};
}
// Lengths depend on the unit size alone, not on the origin, and are not clamped.
std::int32_t TPageProjection::LengthToPixelsX(double l) const { return pixelOf(l, XUnitsPerPixel, false); }
std::int32_t TPageProjection::LengthToPixelsY(double l) const { return pixelOf(l, YUnitsPerPixel, false); }
double TPageProjection::PixelsToLength(double n) const { return n * UnitsPerPixel; }

PixelPoint TPageProjection::WorldToPixel(double x, double y) const {
  // A zero on either axis gives (0, 0) for the whole point, whereas WorldToPixelX and
  // WorldToPixelY judge their own axis.
  if (XUnitsPerPixel == 0 || YUnitsPerPixel == 0) return {};
  return {pixelOf(x - OriginX, XUnitsPerPixel, false), pixelOf(OriginY - y, YUnitsPerPixel, false)};
}

// Because Y flips, the top left pixel comes from MinX and MaxY. No clamping takes place, so a
// rectangle far larger than the page keeps its proportions.
PixelRect TPageProjection::WorldRectToPixelRect(const WorldRect& r) const {
  PixelPoint lt = WorldToPixel(r.MinX, r.MaxY);
  PixelPoint rb = WorldToPixel(r.MaxX, r.MinY);
  return {lt.x, lt.y, rb.x, rb.y};
}

WorldRect TPageProjection::PixelRectToWorldRect(const PixelRect& r) const {
  WorldPoint lb = PixelToWorld(r.Left, r.Bottom);
  WorldPoint rt = PixelToWorld(r.Right, r.Top);
  return {lb.x, lb.y, rt.x, rt.y};
}

void TPageProjection::GetPageWindow(WorldRect& r) const {
  T_Page* page = Page();
  r = PixelRectToWorldRect(page ? page->PageRect : PixelRect{});
}

void TPageProjection::GetClipWindow(WorldRect& r) const {
  T_Page* page = Page();
  if (page && page->ClipOn) {
    r = PixelRectToWorldRect(page->ClipRect);
  } else {
    GetPageWindow(r);
  }
}

void TPageProjection::SetCenter(double x, double y) {
  Center_X = x;
  Center_Y = y;
  if (Page()) Recompute(Center_X, Center_Y, Page(), Scale);
}
void TPageProjection::SetCenter_X(double x) { SetCenter(x, Center_Y); }
void TPageProjection::SetCenter_Y(double y) { SetCenter(Center_X, y); }
void TPageProjection::SetScale(double s) {
  Scale = s;
  if (Page()) Recompute(Center_X, Center_Y, Page(), Scale);
}

void TPageProjection::ZoomToWindow(const WorldRect& r) {
  T_Page* page = Page();
  // Each of these values ends up as a divisor below.
  if (!page || page->HRes == 0 || page->VRes == 0 || page->Width() == 0 || page->Height() == 0) return;
  const double dx = r.MaxX - r.MinX;
  const double dy = r.MaxY - r.MinY;
  // Width in pixels over dots per metre is the paper width in metres, so the quotient is the scale
  // number at which the window just fills it. The larger of the two numbers is taken, since the
  // smaller would cut off the other direction.
  const double sx = dx / (page->Width() / page->HRes);
  const double sy = dy / (page->Height() / page->VRes);
  const double s = sx > sy ? sx : sy;
  // Tested before Recompute, which would store the centre and scale at once.
  if (!std::isfinite(s)) return;
  Recompute(r.MinX + dx / 2, r.MinY + dy / 2, page, s);
}

void TPageProjection::SetClipWindow(const WorldRect& r) {
  // This sets the rectangle but not ClipOn, so GetClipWindow goes on returning the page window
  // until ClipOn is set.
  if (T_Page* page = Page()) page->SetClipRect(WorldRectToPixelRect(r));
}

void TPageProjection::Assign(const TElement* source) { TProjection::Assign(source); }

void TPageProjection::WriteData(ComponentWriter& writer) const {
  TProjection::WriteData(writer);
  T_Page* page = Page();
  writer.WriteInteger(page ? writer.NumberOf(page) : -1);
}

void TPageProjection::ReadData(ComponentReader& reader) {
  // The base part has to be read first: SetPage below recomputes the transform from the centre and
  // scale it loads.
  TProjection::ReadData(reader);
  const std::int32_t n = reader.ReadInteger();
  if (n < 0) {
    page_ = nullptr;
    return;
  }
  // A number that leads to an element of another class is treated like no page.
  auto* page = As<T_Page>(reader.ElementAt(n));
  if (!page) {
    page_ = nullptr;
    return;
  }
  try {
    SetPage(page);
  } catch (const EZeroDivide&) {
    // A page stored before its resolution was set: attached, with the
    // transform as stored.
    page_ = page;
  }
}

void RegisterProjectionClasses() {
  RegisterElementClass(T_Page::staticClass());
  RegisterElementClass(TProjection::staticClass());
  RegisterElementClass(TPageProjection::staticClass());
}

}  // namespace lhp
