// Rectangle entities that grow with their children, rectangles and texts, with their stream records.
#include "framework/geometry/rect_entities.h"

#include <cmath>
#include <vector>

#include "framework/core/class_registry.h"
#include "base/codepage.h"
#include "framework/streams/component_stream.h"

namespace lhp {

LHP_DEFINE_CLASS(TRectEntity, [](auto& b) {
  b.field("Index", &TRectEntity::Index);
  b.prop("MinX", &TRectEntity::MinX, &TRectEntity::SetMinX);
  b.prop("MinY", &TRectEntity::MinY, &TRectEntity::SetMinY);
  b.prop("MaxX", &TRectEntity::MaxX, &TRectEntity::SetMaxX);
  b.prop("MaxY", &TRectEntity::MaxY, &TRectEntity::SetMaxY);
  b.readOnly("IsValid", &TRectEntity::IsValid);
  b.prop("Width", &TRectEntity::Width, &TRectEntity::SetWidth).neverStored();
  b.prop("Height", &TRectEntity::Height, &TRectEntity::SetHeight).neverStored();
  b.readOnly("CenterX", &TRectEntity::CenterX);
  b.readOnly("CenterY", &TRectEntity::CenterY);
  b.prop("X", &TRectEntity::X, &TRectEntity::SetX).neverStored();
  b.prop("Y", &TRectEntity::Y, &TRectEntity::SetY).neverStored();
  b.prop("RelRefX", &TRectEntity::RelRefX, &TRectEntity::SetRelRefX);
  b.prop("RelRefY", &TRectEntity::RelRefY, &TRectEntity::SetRelRefY);
  b.prop("DeltaRefX", &TRectEntity::DeltaRefX, &TRectEntity::SetDeltaRefX).neverStored();
  b.prop("DeltaRefY", &TRectEntity::DeltaRefY, &TRectEntity::SetDeltaRefY).neverStored();
  b.prop("AbsRefX", &TRectEntity::X, &TRectEntity::SetAbsRefX).neverStored();
  b.prop("AbsRefY", &TRectEntity::Y, &TRectEntity::SetAbsRefY).neverStored();
  b.prop("HorizAllign", &TRectEntity::HorizAllign, &TRectEntity::SetHorizAllign).neverStored();
  b.prop("VertAllign", &TRectEntity::VertAllign, &TRectEntity::SetVertAllign).neverStored();
  b.prop("RefPosition", &TRectEntity::RefPosition, &TRectEntity::SetRefPosition).neverStored();
  b.writeOnly("DeltaX", &TRectEntity::SetDeltaX);
  b.writeOnly("DeltaY", &TRectEntity::SetDeltaY);
  b.writeOnly("UpdateNoReset", &TRectEntity::SetUpdateNoReset);
})

LHP_DEFINE_CLASS(TDrawRectangle, [](auto& b) {
  b.field("PenColor", &TDrawRectangle::PenColor);
  b.field("PenStyle", &TDrawRectangle::PenStyle);
  b.field("PenWidth", &TDrawRectangle::PenWidth);
  b.field("BrushColor", &TDrawRectangle::BrushColor);
  b.field("BrushStyle", &TDrawRectangle::BrushStyle);
})

LHP_DEFINE_CLASS(TText, [](auto& b) {
  b.field("Text", &TText::Text);
  b.field("Orientation", &TText::Orientation);
  b.field("Color", &TText::Color);
  b.field("FontName", &TText::FontName);
  b.field("FontStyle", &TText::FontStyle);
  b.field("Charset", &TText::Charset);
})

LHP_DEFINE_CLASS(TSelectedElement, [](auto& b) {
  b.readOnly("SelectName", &TSelectedElement::SelectName).neverStored();
})

namespace {
constexpr double kTiny = 1E-20;
bool rangeIsReal(double lo, double hi) {
  return lo <= hi && std::fabs(lo) < TRectangle::kEmpty && std::fabs(hi) < TRectangle::kEmpty;
}
}  // namespace

TRectEntity::~TRectEntity() {
  delete extent_;
  extent_ = nullptr;
  delete refPoint_;
  refPoint_ = nullptr;
}

TRectangle* TRectEntity::GetExtent() const {
  if (!extent_) extent_ = new TRectangle();
  return extent_;
}

void TRectEntity::SetExtent(TRectangle* r) {
  if (r == extent_) return;
  delete extent_;
  extent_ = r;
}

T2DCoordinate* TRectEntity::GetRefPoint() const {
  if (!refPoint_) refPoint_ = new T2DCoordinate(0, 0);
  return refPoint_;
}

void TRectEntity::SetRefPoint(T2DCoordinate* c) {
  if (c == refPoint_) return;
  delete refPoint_;
  refPoint_ = c;
}

void TRectEntity::SetWidth(double w) {
  double x = X();
  GetExtent()->SetWidth(w);
  SetAbsRefX(x);
}

void TRectEntity::SetHeight(double h) {
  double y = Y();
  GetExtent()->SetHeight(h);
  SetAbsRefY(y);
}

double TRectEntity::CenterX() const {
  double x = 0, y = 0;
  GetExtent()->GetCenter(x, y);
  return x;
}

double TRectEntity::CenterY() const {
  double x = 0, y = 0;
  GetExtent()->GetCenter(x, y);
  return y;
}

void TRectEntity::moveBy(double dx, double dy) {
  TRectangle* r = GetExtent();
  if (dx != 0 && rangeIsReal(r->MinX(), r->MaxX())) {
    r->SetMinX(r->MinX() + dx);
    r->SetMaxX(r->MaxX() + dx);
  }
  if (dy != 0 && rangeIsReal(r->MinY(), r->MaxY())) {
    r->SetMinY(r->MinY() + dy);
    r->SetMaxY(r->MaxY() + dy);
  }
}

void TRectEntity::SetX(double v) {
  TRectangle* r = GetExtent();
  if (r->IsValid()) {
    Offset(v - X(), 0);
  } else {
    r->SetMinX(v);
    r->SetMaxX(v);
  }
}

void TRectEntity::SetY(double v) {
  TRectangle* r = GetExtent();
  if (r->IsValid()) {
    Offset(0, v - Y());
  } else {
    r->SetMinY(v);
    r->SetMaxY(v);
  }
}

void TRectEntity::SetRelRefX(double v) {
  if (v == RelRefX()) return;
  double oldDelta = DeltaRefX();
  GetRefPoint()->SetX(v);
  moveBy(oldDelta - DeltaRefX(), 0);
}

void TRectEntity::SetRelRefY(double v) {
  if (v == RelRefY()) return;
  double oldDelta = DeltaRefY();
  GetRefPoint()->SetY(v);
  moveBy(0, oldDelta - DeltaRefY());
}

void TRectEntity::SetDeltaRefX(double v) {
  double w = Width();
  SetRelRefX(v == 0 || w < kTiny ? 0 : v / w);
}

void TRectEntity::SetDeltaRefY(double v) {
  double h = Height();
  SetRelRefY(v == 0 || h < kTiny ? 0 : v / h);
}

void TRectEntity::SetAbsRefX(double v) {
  double w = Width();
  GetRefPoint()->SetX(w < kTiny ? 0 : (v - MinX()) / w);
}

void TRectEntity::SetAbsRefY(double v) {
  double h = Height();
  GetRefPoint()->SetY(h < kTiny ? 0 : (v - MinY()) / h);
}

namespace {
std::string alignText(double rel, const char* low, const char* high) {
  if (rel == 0) return low;
  if (rel == 0.5) return "CENTER";
  if (rel == 1) return high;
  return "OTHER";
}
int alignIndex(double rel) {
  if (rel == 0) return 0;
  if (rel == 0.5) return 1;
  if (rel == 1) return 2;
  return -1;
}
}  // namespace

std::string TRectEntity::HorizAllign() const { return alignText(RelRefX(), "LEFT", "RIGHT"); }

void TRectEntity::SetHorizAllign(std::string text) {
  std::string t = UpperCaseAscii(text);
  if (t == "LEFT") {
    SetRelRefX(0);
  } else if (t == "CENTER") {
    SetRelRefX(0.5);
  } else if (t == "RIGHT") {
    SetRelRefX(1);
  }
}

std::string TRectEntity::VertAllign() const { return alignText(RelRefY(), "DOWN", "TOP"); }

void TRectEntity::SetVertAllign(std::string text) {
  std::string t = UpperCaseAscii(text);
  if (t == "DOWN") {
    SetRelRefY(0);
  } else if (t == "CENTER") {
    SetRelRefY(0.5);
  } else if (t == "TOP") {
    SetRelRefY(1);
  }
}

std::uint8_t TRectEntity::RefPosition() const {
  int ix = alignIndex(RelRefX());
  int iy = alignIndex(RelRefY());
  if (ix < 0 || iy < 0) return 0;
  return static_cast<std::uint8_t>(ix * 3 + iy + 1);
}

void TRectEntity::SetRefPosition(std::uint8_t code) {
  if (code < 1 || code > 9) return;
  static const double rel[3] = {0, 0.5, 1};
  int i = code - 1;
  SetRelRef(rel[i / 3], rel[i % 3]);
}

void TRectEntity::SetUpdateNoReset(bool recalc) {
  if (recalc) {
    RecalcExtentFromChildren();
  } else {
    GetExtent()->Reset();
  }
}

void TRectEntity::SetRelRef(double x, double y) {
  if (x == RelRefX() && y == RelRefY()) return;
  double oldX = DeltaRefX();
  double oldY = DeltaRefY();
  GetRefPoint()->SetX(x);
  GetRefPoint()->SetY(y);
  moveBy(oldX - DeltaRefX(), oldY - DeltaRefY());
}

void TRectEntity::Offset(double dx, double dy) { GetExtent()->Offset(dx, dy); }

void TRectEntity::ExtendBy(const TElement* e) {
  if (!e) return;
  if (auto* c = As<TCoordinate>(e)) {
    GetExtent()->ExtendByCoordinate(*c);
  } else if (auto* r = As<TRectEntity>(e)) {
    if (r != this && r->IsValid()) GetExtent()->ExtendByRectangle(*r->GetExtent());
  }
}

void TRectEntity::AddAndExtend(TElement* e) {
  ExtendBy(e);
  SetNextElement(e);
}

void TRectEntity::RecalcExtentFromChildren() {
  const auto* children = Children();
  if (!children) return;
  std::vector<TElement*> snapshot = *children;
  for (TElement* c : snapshot) ExtendBy(c);
}

void TRectEntity::ResetExtent() {
  GetExtent()->Reset();
  RecalcExtentFromChildren();
}

bool TRectEntity::IsInsideWindow(double minX, double minY, double maxX, double maxY) const {
  return MinX() >= minX && MaxX() <= maxX && MinY() >= minY && MaxY() <= maxY;
}

bool TRectEntity::ContainsWindow(double minX, double minY, double maxX, double maxY) const {
  return MinX() <= minX && MaxX() >= maxX && MinY() <= minY && MaxY() >= maxY;
}

void TRectEntity::Assign(const TElement* other) {
  auto* r = As<TRectEntity>(other);
  if (!r || r == this) return;
  Index = r->Index;
  SetExtent(r->GetExtent()->Clone());
}

std::int32_t TRectEntity::Size() const {
  return TOwnerEntity::Size() + GetExtent()->Size() + GetRefPoint()->Size();
}

TElement* TRectEntity::CreateEnvelope() const {
  TElement* e = TOwnerEntity::CreateEnvelope();
  if (auto* r = As<TRectEntity>(e)) r->GetExtent()->Assign(GetExtent());
  return e;
}

void TRectEntity::WriteData(ComponentWriter& writer) const {
  TOwnerEntity::WriteData(writer);
  writer.WriteFloat(MinX());
  writer.WriteFloat(MinY());
  writer.WriteFloat(MaxX());
  writer.WriteFloat(MaxY());
}

void TRectEntity::ReadData(ComponentReader& reader) {
  TOwnerEntity::ReadData(reader);
  SetMinX(reader.ReadFloat());
  SetMinY(reader.ReadFloat());
  SetMaxX(reader.ReadFloat());
  SetMaxY(reader.ReadFloat());
}

// ---- descendants --------------------------------------------------------------------

TElement* TDrawRectangle::CreateEnvelope() const {
  TElement* e = TRectEntity::CreateEnvelope();
  if (auto* d = As<TDrawRectangle>(e)) {
    d->PenColor = PenColor;
    d->PenStyle = PenStyle;
    d->PenWidth = PenWidth;
    d->BrushColor = BrushColor;
    d->BrushStyle = BrushStyle;
  }
  return e;
}

void TText::RecalcExtentFromChildren() { SetHeight(MaxY() - MinY()); }

TElement* TText::CreateEnvelope() const {
  TElement* e = TRectEntity::CreateEnvelope();
  if (auto* t = As<TText>(e)) {
    t->Text = Text;
    t->FontName = FontName;
    t->FontStyle = FontStyle;
    t->Charset = Charset;
    t->Color = Color;
    t->Orientation = Orientation;
    t->SetHeight(Height());
  }
  return e;
}

void TText::WriteData(ComponentWriter& writer) const {
  TRectEntity::WriteData(writer);
  writer.WriteString(Utf8ToCp1250(Text));
  writer.WriteFloat(Orientation);
  writer.WriteFloat(Height());
}

void TText::ReadData(ComponentReader& reader) {
  TRectEntity::ReadData(reader);
  Text = Cp1250ToUtf8(reader.ReadString());
  Orientation = reader.ReadFloat();
  SetHeight(reader.ReadFloat());
}

std::string TSelectedElement::SelectName() const {
  try {
    TElement* e = selected_.get();
    return e ? e->Name() : std::string();
  } catch (...) {
    return std::string();
  }
}

}  // namespace lhp
