// Points and axis-aligned boxes as framework elements.
#include "framework/geometry/coordinates.h"

#include <cmath>

#include "framework/core/class_registry.h"
#include "framework/streams/component_stream.h"
#include "framework/geometry/rect_entities.h"

namespace lhp {

// The accessors are virtual, so these entries reach the overrides of the 2D and 3D points, which
// therefore define no properties of their own.
LHP_DEFINE_CLASS(TCoordinate, [](auto& b) {
  b.field("CS", &TCoordinate::CS);
  b.prop("X", &TCoordinate::X, &TCoordinate::SetX);
  b.prop("Y", &TCoordinate::Y, &TCoordinate::SetY);
  b.prop("Z", &TCoordinate::Z, &TCoordinate::SetZ);
})
LHP_DEFINE_CLASS_NOPROPS(T2DCoordinate)
LHP_DEFINE_CLASS_NOPROPS(T3DCoordinate)

LHP_DEFINE_CLASS(TRectangle, [](auto& b) {
  b.prop("MinX", &TRectangle::MinX, &TRectangle::SetMinX);
  b.prop("MinY", &TRectangle::MinY, &TRectangle::SetMinY);
  b.prop("MaxX", &TRectangle::MaxX, &TRectangle::SetMaxX);
  b.prop("MaxY", &TRectangle::MaxY, &TRectangle::SetMaxY);
  // Height and Width are computed from the corners, so storing them would repeat the four values
  // above. Setting one moves the Max side: with MinX 2, a Width of 5 puts MaxX at 7.
  b.prop("Height", &TRectangle::Height, &TRectangle::SetHeight).neverStored();
  b.prop("Width", &TRectangle::Width, &TRectangle::SetWidth).neverStored();
})

// ---- coordinates --------------------------------------------------------------------

TCoordinate* TCoordinate::Clone() const {
  // Created from the run-time class, so a 3D point called through a TCoordinate pointer gives a 3D
  // point. An object that is not a coordinate is deleted and the result is null.
  Object* o = classInfo().create();
  auto* c = As<TCoordinate>(o);
  if (!c) {
    delete o;
    return nullptr;
  }
  c->SetX(X());
  c->SetY(Y());
  c->SetZ(Z());
  c->CS = CS;
  return c;
}

void TCoordinate::GetBounds(Bounds& b) const {
  b.minX = b.maxX = X();
  b.minY = b.maxY = Y();
}

TElement* TCoordinate::CreateEnvelope() const {
  TElement* e = TElement::CreateEnvelope();
  // The coordinates are copied only when the inherited envelope is itself a point; any other
  // envelope is returned as it came.
  if (auto* c = As<TCoordinate>(e)) {
    c->SetX(X());
    c->SetY(Y());
    c->SetZ(Z());
  }
  return e;
}

// ---- rectangles ---------------------------------------------------------------------

TRectangle::TRectangle() {
  minCorner_ = new T2DCoordinate();
  maxCorner_ = new T2DCoordinate();
  // New corners stand at (0, 0); without the reset the first ExtendByPoint() would stretch the box
  // from the origin.
  Reset();
}

TRectangle::~TRectangle() {
  delete minCorner_;
  delete maxCorner_;
}

T2DCoordinate* TRectangle::GetMinCorner() {
  // A corner made on demand starts with the same values Reset() gives, so it does not turn an
  // empty box into a valid one.
  if (!minCorner_) minCorner_ = new T2DCoordinate(kEmpty, kEmpty);
  return minCorner_;
}

T2DCoordinate* TRectangle::GetMaxCorner() {
  if (!maxCorner_) maxCorner_ = new T2DCoordinate(-kEmpty, -kEmpty);
  return maxCorner_;
}

// Min lies above Max on purpose: the first ordinary point is below one and above the other, so
// extending by (3, 4) makes both corners (3, 4).
void TRectangle::Reset() {
  SetMinX(kEmpty);
  SetMinY(kEmpty);
  SetMaxX(-kEmpty);
  SetMaxY(-kEmpty);
}

bool TRectangle::IsValid() const {
  // An empty box fails at the first comparison, and so does a NaN in MinX or MaxX. A single point
  // passes, since Min may equal Max.
  return MinX() <= MaxX() && MinY() <= MaxY() && std::fabs(MinX()) < kEmpty &&
         std::fabs(MinY()) < kEmpty && std::fabs(MaxX()) < kEmpty && std::fabs(MaxY()) < kEmpty;
}

void TRectangle::ExtendByPoint(double x, double y) {
  if (MinX() > x) SetMinX(x);
  // Separate tests, not else branches, because a first point must set both sides. The negated form
  // is also true for a NaN, so a NaN x replaces MaxX while MinX keeps its value, and IsValid()
  // then answers false.
  if (!(x <= MaxX())) SetMaxX(x);
  if (MinY() > y) SetMinY(y);
  if (!(y <= MaxY())) SetMaxY(y);
}

void TRectangle::ExtendByRectangle(const TRectangle& other) {
  // The Min corner of an empty box is (1E30, 1E30); taken as a point it would push this box's Max
  // out to 1E30.
  if (!other.IsValid()) return;
  ExtendByPoint(other.MinX(), other.MinY());
  ExtendByPoint(other.MaxX(), other.MaxY());
}

// An empty box stays empty under ordinary shifts: 1E30 + 5 rounds back to 1E30 in a double.
void TRectangle::Offset(double dx, double dy) {
  SetMinX(MinX() + dx);
  SetMaxX(MaxX() + dx);
  SetMinY(MinY() + dy);
  SetMaxY(MaxY() + dy);
}

void TRectangle::GetCenter(double& x, double& y) const {
  // Half the width is added to Min: 2 to 6 gives 4. An empty box gives 0, so check IsValid() first
  // where that matters.
  x = (MaxX() - MinX()) / 2 + MinX();
  y = (MaxY() - MinY()) / 2 + MinY();
}

void TRectangle::GetMarginBounds(Bounds& b) const {
  b.minX = MinX() - 10;
  b.minY = MinY() - 10;
  b.maxX = MaxX() + 10;
  b.maxY = MaxY() + 10;
}

TRectangle* TRectangle::Clone() const {
  Object* o = classInfo().create();
  auto* r = As<TRectangle>(o);
  if (!r) {
    delete o;
    return nullptr;
  }
  r->Assign(this);
  return r;
}

void TRectangle::Assign(const TElement* other) {
  auto* r = As<TRectangle>(other);
  if (!r || r == this) return;
  SetMinX(r->MinX());
  SetMinY(r->MinY());
  SetMaxX(r->MaxX());
  SetMaxY(r->MaxY());
}

std::int32_t TRectangle::Size() const {
  // The corners are separate objects, so their sizes are added to the element's own.
  return TElement::Size() + minCorner_->Size() + maxCorner_->Size();
}

// ---- stream form --------------------------------------------------------------------

void TCoordinate::WriteData(ComponentWriter& writer) const {
  TElement::WriteData(writer);
  writer.WriteInteger(CS);
}

void TCoordinate::ReadData(ComponentReader& reader) {
  TElement::ReadData(reader);
  // Only the low 8 bits are kept: a stored 300 would read as 44. WriteData() writes CS from a
  // byte, so its own values come back unchanged.
  CS = static_cast<std::uint8_t>(reader.ReadInteger());
}

void T2DCoordinate::WriteData(ComponentWriter& writer) const {
  TCoordinate::WriteData(writer);
  writer.WriteRawDouble(x_);
  writer.WriteRawDouble(y_);
}

void T2DCoordinate::ReadData(ComponentReader& reader) {
  TCoordinate::ReadData(reader);
  x_ = reader.ReadRawDouble();
  y_ = reader.ReadRawDouble();
}

void T3DCoordinate::WriteData(ComponentWriter& writer) const {
  T2DCoordinate::WriteData(writer);
  writer.WriteFloat(z_);
}

void T3DCoordinate::ReadData(ComponentReader& reader) {
  T2DCoordinate::ReadData(reader);
  z_ = reader.ReadFloat();
}

void TRectangle::WriteData(ComponentWriter& writer) const {
  TElement::WriteData(writer);
  writer.WriteFloat(MinX());
  writer.WriteFloat(MinY());
  writer.WriteFloat(MaxX());
  writer.WriteFloat(MaxY());
}

void TRectangle::ReadData(ComponentReader& reader) {
  TElement::ReadData(reader);
  // One statement per value keeps the reads in stream order; as arguments of a single call they
  // could be evaluated in any order.
  SetMinX(reader.ReadFloat());
  SetMinY(reader.ReadFloat());
  SetMaxX(reader.ReadFloat());
  SetMaxY(reader.ReadFloat());
}

// The order takes part in the class IDs of the registry, so a moved line can change them.
// TCoordinate, the abstract base, is not registered here.
void RegisterGeometryClasses() {
  RegisterElementClass(T2DCoordinate::staticClass());
  RegisterElementClass(T3DCoordinate::staticClass());
  RegisterElementClass(TRectangle::staticClass());
  RegisterElementClass(TDrawRectangle::staticClass());
  RegisterElementClass(TText::staticClass());
  RegisterElementClass(TRectEntity::staticClass());
  RegisterElementClass(TSelectedElement::staticClass());
}

}  // namespace lhp
