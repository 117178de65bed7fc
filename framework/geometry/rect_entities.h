#pragma once
// Rectangle entities: owner entities with a position. The extent is a
// TRectangle; the reference point is given relative to the extent (0 the
// minimum side, 1 the maximum side, 0.5 the middle), so that alignment, an
// absolute anchor and a nine-point position code follow from it:
//
//   DeltaRefX = Width * RelRefX, DeltaRefY = Height * RelRefY
//   absolute reference point = (MinX + DeltaRefX, MinY + DeltaRefY)
//
// Changing the relative reference point keeps the absolute one where it was
// (the extent moves); AbsRefX/AbsRefY change the relative point and keep the
// extent. The extent can grow to hold the entity's children.
//
// Stream form: the named-entity part, then MinX, MinY, MaxX, MaxY as four
// tagged floats (no reference point, no Index); TText adds Text (string),
// Orientation and Height (floats; Height read back through its setter).
//
// Colours, pen and brush styles, font styles and character sets keep the
// ordinal values of the Windows class library, for the stored files; they
// are mapped to the drawing library only when drawn.

#include <cstdint>
#include <string>

#include "framework/geometry/coordinates.h"
#include "framework/core/element.h"

namespace lhp {

enum class TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TBrushStyle : std::uint8_t {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};
enum class TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;

class TRectEntity : public TOwnerEntity {
  LHP_CLASS(TRectEntity, TOwnerEntity)
 public:
  ~TRectEntity() override;

  std::int32_t Index = 0;

  TRectangle* GetExtent() const;
  // Frees the present extent and holds the given one (nil: a new empty one on next use).
  void SetExtent(TRectangle* r);
  T2DCoordinate* GetRefPoint() const;
  // Frees the present reference point and holds the given one; the extent does not move.
  void SetRefPoint(T2DCoordinate* c);

  double MinX() const { return GetExtent()->MinX(); }
  double MinY() const { return GetExtent()->MinY(); }
  double MaxX() const { return GetExtent()->MaxX(); }
  double MaxY() const { return GetExtent()->MaxY(); }
  void SetMinX(double v) { GetExtent()->SetMinX(v); }
  void SetMinY(double v) { GetExtent()->SetMinY(v); }
  void SetMaxX(double v) { GetExtent()->SetMaxX(v); }
  void SetMaxY(double v) { GetExtent()->SetMaxY(v); }
  bool IsValid() const { return GetExtent()->IsValid(); }
  double Width() const { return GetExtent()->Width(); }
  double Height() const { return GetExtent()->Height(); }
  void SetWidth(double w);
  virtual void SetHeight(double h);
  double CenterX() const;
  double CenterY() const;

  double X() const { return MinX() + DeltaRefX(); }
  double Y() const { return MinY() + DeltaRefY(); }
  void SetX(double v);
  void SetY(double v);
  double RelRefX() const { return GetRefPoint()->X(); }
  double RelRefY() const { return GetRefPoint()->Y(); }
  void SetRelRefX(double v);
  void SetRelRefY(double v);
  double DeltaRefX() const { return Width() * RelRefX(); }
  double DeltaRefY() const { return Height() * RelRefY(); }
  void SetDeltaRefX(double v);
  void SetDeltaRefY(double v);
  void SetAbsRefX(double v);
  void SetAbsRefY(double v);
  std::string HorizAllign() const;
  void SetHorizAllign(std::string text);
  std::string VertAllign() const;
  void SetVertAllign(std::string text);
  // 1..9 by the table (RelRefX, RelRefY): 1 (0,0), 2 (0,.5), 3 (0,1),
  // 4 (.5,0) ... 9 (1,1); 0 for any other point.
  std::uint8_t RefPosition() const;
  virtual void SetRefPosition(std::uint8_t code);
  void SetDeltaX(double v) { Offset(v, 0); }
  void SetDeltaY(double v) { Offset(0, v); }
  void SetUpdateNoReset(bool recalc);

  void SetRelRef(double x, double y);
  void Offset(double dx, double dy);
  // Grows the extent by a coordinate or by another rectangle entity's valid extent.
  void ExtendBy(const TElement* e);
  void AddAndExtend(TElement* e);
  virtual void RecalcExtentFromChildren();
  virtual void ResetExtent();
  bool IsInsideWindow(double minX, double minY, double maxX, double maxY) const;
  bool ContainsWindow(double minX, double minY, double maxX, double maxY) const;
  // Takes Index and a clone of the extent from another rectangle entity.
  virtual void Assign(const TElement* other);

  std::int32_t Size() const override;
  TElement* CreateEnvelope() const override;
  void WriteData(ComponentWriter& writer) const override;
  void ReadData(ComponentReader& reader) override;

 private:
  // Moves the extent on the axes whose range is a real one; an empty range
  // stays empty, so that it can still grow from nothing.
  void moveBy(double dx, double dy);
  mutable TRectangle* extent_ = nullptr;
  mutable T2DCoordinate* refPoint_ = nullptr;
};

class TDrawRectangle : public TRectEntity {
  LHP_CLASS(TDrawRectangle, TRectEntity)
 public:
  std::int32_t PenColor = 0;
  TPenStyle PenStyle = TPenStyle::psSolid;
  double PenWidth = 0;
  std::int32_t BrushColor = 0;
  TBrushStyle BrushStyle = TBrushStyle::bsSolid;
  TElement* CreateEnvelope() const override;
};

class TText : public TRectEntity {
  LHP_CLASS(TText, TRectEntity)
 public:
  std::string Text;
  double Orientation = 0;
  std::int32_t Color = 0;
  std::string FontName;
  TFontStyles FontStyle;
  std::uint8_t Charset = 0;
  // A text does not grow by its children: it writes its own Height again.
  void RecalcExtentFromChildren() override;
  TElement* CreateEnvelope() const override;
  void WriteData(ComponentWriter& writer) const override;
  void ReadData(ComponentReader& reader) override;
};

class TSelectedElement : public TRectEntity {
  LHP_CLASS(TSelectedElement, TRectEntity)
 public:
  TElement* Selected() const { return selected_.get(); }
  void SetSelected(TElement* e) { selected_ = e; }
  // The selected element's name; empty when there is none or reading fails.
  std::string SelectName() const;

 private:
  WeakRef<TElement> selected_;
};

}  // namespace lhp

LHP_ENUM(lhp::TPenStyle, "psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame")
LHP_ENUM(lhp::TBrushStyle, "bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal",
         "bsCross", "bsDiagCross")
LHP_ENUM(lhp::TFontStyle, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut")
