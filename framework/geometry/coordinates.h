#pragma once
// Points and axis-aligned boxes as framework elements. Coordinates are
// doubles in the caller's units; Y grows upwards.
//
// Stream form (after the ancestor's part, read back in the same order):
//   TCoordinate    CS as a tagged integer
//   T2DCoordinate  X and Y as 16 raw bytes (two little-endian IEEE doubles,
//                  X first), without a value tag
//   T3DCoordinate  Z as a tagged float
//   TRectangle     MinX, MinY, MaxX, MaxY as four tagged floats (after the
//                  TElement part); read back through the corner setters

#include <cstdint>

#include "framework/core/element.h"

namespace lhp {

// A box passed by value: MinX, MinY, MaxX, MaxY.
struct Bounds {
  double minX = 0;
  double minY = 0;
  double maxX = 0;
  double maxY = 0;
};

// An abstract point: X, Y and Z read -1 and writes are ignored.
class TCoordinate : public TElement {
  LHP_CLASS(TCoordinate, TElement)
 public:
  std::uint8_t CS = 0;

  virtual double X() const { return -1; }
  virtual double Y() const { return -1; }
  virtual double Z() const { return -1; }
  virtual void SetX(double) {}
  virtual void SetY(double) {}
  virtual void SetZ(double) {}
  // A new point of the same class with the same X, Y, Z and CS. The caller owns it.
  virtual TCoordinate* Clone() const;
  // The point as a degenerate box.
  virtual void GetBounds(Bounds& b) const;

  // The inherited envelope with X, Y and Z copied (CS is not).
  TElement* CreateEnvelope() const override;
  void WriteData(ComponentWriter& writer) const override;
  void ReadData(ComponentReader& reader) override;
};

class T2DCoordinate : public TCoordinate {
  LHP_CLASS(T2DCoordinate, TCoordinate)
 public:
  T2DCoordinate() = default;
  T2DCoordinate(double x, double y) : x_(x), y_(y) {}
  double X() const override { return x_; }
  double Y() const override { return y_; }
  void SetX(double v) override { x_ = v; }
  void SetY(double v) override { y_ = v; }
  void WriteData(ComponentWriter& writer) const override;
  void ReadData(ComponentReader& reader) override;

 private:
  double x_ = 0;
  double y_ = 0;
};

class T3DCoordinate : public T2DCoordinate {
  LHP_CLASS(T3DCoordinate, T2DCoordinate)
 public:
  T3DCoordinate() = default;
  T3DCoordinate(double x, double y, double z) : T2DCoordinate(x, y), z_(z) {}
  double Z() const override { return z_; }
  void SetZ(double v) override { z_ = v; }
  void WriteData(ComponentWriter& writer) const override;
  void ReadData(ComponentReader& reader) override;

 private:
  double z_ = 0;
};

// A box held as two owned corner points. A new box is empty:
// (1E30, 1E30)-(-1E30, -1E30).
class TRectangle : public TElement {
  LHP_CLASS(TRectangle, TElement)
 public:
  static constexpr double kEmpty = 1E30;

  TRectangle();
  ~TRectangle() override;

  double MinX() const { return minCorner_->X(); }
  double MinY() const { return minCorner_->Y(); }
  double MaxX() const { return maxCorner_->X(); }
  double MaxY() const { return maxCorner_->Y(); }
  void SetMinX(double v) { GetMinCorner()->SetX(v); }
  void SetMinY(double v) { GetMinCorner()->SetY(v); }
  void SetMaxX(double v) { GetMaxCorner()->SetX(v); }
  void SetMaxY(double v) { GetMaxCorner()->SetY(v); }
  double Width() const { return MaxX() - MinX(); }
  double Height() const { return MaxY() - MinY(); }
  void SetWidth(double w) { SetMaxX(MinX() + w); }
  void SetHeight(double h) { SetMaxY(MinY() + h); }

  T2DCoordinate* GetMinCorner();
  T2DCoordinate* GetMaxCorner();
  void Reset();
  // Min <= Max on both axes and every coordinate below 1E30 in absolute value.
  bool IsValid() const;
  void ExtendByPoint(double x, double y);
  void ExtendByCoordinate(const TCoordinate& c) { ExtendByPoint(c.X(), c.Y()); }
  // Only a valid box extends.
  void ExtendByRectangle(const TRectangle& other);
  void Offset(double dx, double dy);
  void GetCenter(double& x, double& y) const;
  // The box grown by 10 units on every side.
  void GetMarginBounds(Bounds& b) const;
  Bounds GetBounds() const { return {MinX(), MinY(), MaxX(), MaxY()}; }
  // A new box of the same class with the same values. The caller owns it.
  virtual TRectangle* Clone() const;
  // Copies the four values from another rectangle; anything else changes nothing.
  void Assign(const TElement* other);

  std::int32_t Size() const override;
  TElement* CreateEnvelope() const override { return Clone(); }
  void WriteData(ComponentWriter& writer) const override;
  void ReadData(ComponentReader& reader) override;

 private:
  T2DCoordinate* minCorner_ = nullptr;
  T2DCoordinate* maxCorner_ = nullptr;
};

// Registers the seven geometry classes in their fixed order (T2DCoordinate,
// T3DCoordinate, TRectangle, TDrawRectangle, TText, TRectEntity, TSelectedElement).
void RegisterGeometryClasses();

}  // namespace lhp
