#pragma once
// Pages and projections: the device surface in pixels and the mapping of
// world coordinates (metres, Y up) onto it (pixels, Y down) for a scale
// number and a world point shown at the page's centre, with a rotation.
//
// Stream form (component stream, after the named-element part), little-endian:
//   T_Page           56 bytes: +0 reserved int32 (kept, unused), +4 Color int32,
//                    +8 HRes f64, +16 VRes f64 (dots per metre),
//                    +24 PageRect 4 x int32 (Left, Top, Right, Bottom),
//                    +40 ClipRect 4 x int32
//   TProjection      64 bytes: Center_X, Center_Y, Scale, VirtualScale,
//                    XUnitsPerPixel, YUnitsPerPixel, UnitsPerPixel, OriginX (f64)
//   TPageProjection  the projection block, then the record number of its page
//                    as a tagged integer (tag 2 + int8, 3 + int16, 4 + int32);
//                    -1 (02 FF) for none
// Angle, the rotation centre, OriginY and ClipOn are not stored; OriginY is
// recomputed when the page is attached on loading.
//
// The centre pixel is the middle of the page rectangle, its Left and Top
// included, so a page whose rectangle does not start at 0 (a clip window of
// a canvas) still shows the centre in its middle.

#include <cstdint>
#include <string>

#include "base/exceptions.h"
#include "framework/core/element.h"
#include "mapping/plane_geometry.h"

namespace lhp {

// A floating-point division by zero (a page without resolution).
class EZeroDivide : public Exception {
 public:
  using Exception::Exception;
};

// World rectangle: MinX, MinY, MaxX, MaxY.
struct WorldRect {
  double MinX = 0;
  double MinY = 0;
  double MaxX = 0;
  double MaxY = 0;
  bool operator==(const WorldRect&) const = default;
};

inline constexpr std::int32_t kPixelClamp = 32000;

class T_Page : public TOwnerElement {
  LHP_CLASS(T_Page, TOwnerElement)
 public:
  std::int32_t Reserved = 0;
  std::int32_t Color = 0;
  double HRes = 0;  // dots per metre
  double VRes = 0;
  PixelRect PageRect;
  PixelRect ClipRect;
  bool ClipOn = false;

  std::int32_t Width() const { return PageRect.Right - PageRect.Left; }
  std::int32_t Height() const { return PageRect.Bottom - PageRect.Top; }
  double GetHRes() const { return HRes; }
  double GetVRes() const { return VRes; }

  void SetColor(std::int32_t c) { Color = c; }
  void SetClipRect(const PixelRect& r) { ClipRect = r; }
  void SetResolution(double h, double v) {
    HRes = h;
    VRes = v;
  }
  // From another page: Color, ClipRect, ClipOn, PageRect, HRes, VRes; anything else: nothing.
  virtual void Assign(const TElement* source);

  void WriteData(ComponentWriter& writer) const override;
  void ReadData(ComponentReader& reader) override;
};

class TProjection : public TOwnerElement {
  LHP_CLASS(TProjection, TOwnerElement)
 public:
  double Angle = 0;  // radians
  double RotateCenter_X = 0;
  double RotateCenter_Y = 0;
  double Center_X = 0;
  double Center_Y = 0;
  double Scale = 0;  // the scale number: 5000 for 1:5000
  double XUnitsPerPixel = 0;
  double YUnitsPerPixel = 0;
  double UnitsPerPixel = 0;
  double OriginX = 0;  // world X of pixel column 0
  double OriginY = 0;  // world Y of pixel row 0

  double GetScale() const { return Scale; }
  double GetAngle() const { return Angle; }
  double GetCenterX() const { return Center_X; }
  double GetCenterY() const { return Center_Y; }
  // 5000 until set (a 0 read becomes 5000).
  double GetVirtualScale() const;
  void SetVirtualScale(double v) { virtualScale_ = v; }
  // (Center_X or Center_Y not 0) and 0 < Scale < 1E30.
  bool IsOK() const;
  // Stores the angle; a rotation centre (0, 0) becomes the current centre.
  void SetAngle(double a);
  // Turns a world point about the rotation centre by Angle (clockwise for
  // a positive angle with Y up); nothing for angle 0.
  void RotatePoint(double& x, double& y) const;

  // ---- the operations a page projection implements; here they only store ----
  virtual void GetPageWindow(WorldRect& r) const;
  virtual void GetClipWindow(WorldRect& r) const;
  virtual void SetCenter(double x, double y);
  virtual void SetCenter_X(double x);
  virtual void SetCenter_Y(double y);
  virtual void SetScale(double s);
  virtual void ZoomToWindow(const WorldRect& r);
  virtual void SetClipWindow(const WorldRect& r);
  virtual void Assign(const TElement* source);

  void WriteData(ComponentWriter& writer) const override;
  void ReadData(ComponentReader& reader) override;

 private:
  mutable double virtualScale_ = 0;
};

class TPageProjection : public TProjection {
  LHP_CLASS(TPageProjection, TProjection)
 public:
  T_Page* Page() const { return page_.get(); }
  // Stores centre, page and scale and derives the transform. A page whose
  // HRes or VRes is 0 raises EZeroDivide and leaves the transform as it was.
  void Recompute(double centerX, double centerY, T_Page* page, double scale);
  void SetPage(T_Page* page);

  // Clamped to +-32000, halves to even; 0 without unit sizes.
  std::int32_t WorldToPixelX(double x) const;
  std::int32_t WorldToPixelY(double y) const;
  double PixelToWorldX(double column) const;
  double PixelToWorldY(double row) const;
  WorldPoint PixelToWorld(double column, double row) const;
  std::int32_t LengthToPixelsX(double l) const;
  std::int32_t LengthToPixelsY(double l) const;
  double PixelsToLength(double n) const;
  // Unclamped; (0, 0) when a unit size is 0.
  PixelPoint WorldToPixel(double x, double y) const;
  PixelRect WorldRectToPixelRect(const WorldRect& r) const;
  WorldRect PixelRectToWorldRect(const PixelRect& r) const;

  void GetPageWindow(WorldRect& r) const override;
  void GetClipWindow(WorldRect& r) const override;
  void SetCenter(double x, double y) override;
  void SetCenter_X(double x) override;
  void SetCenter_Y(double y) override;
  void SetScale(double s) override;
  // Centre and scale so that the world rectangle fits the page; an
  // arithmetic failure changes nothing.
  void ZoomToWindow(const WorldRect& r) override;
  void SetClipWindow(const WorldRect& r) override;
  void Assign(const TElement* source) override;

  void WriteData(ComponentWriter& writer) const override;
  void ReadData(ComponentReader& reader) override;

 private:
  WeakRef<T_Page> page_;
};

// Registers T_Page, TProjection and TPageProjection.
void RegisterProjectionClasses();

}  // namespace lhp
