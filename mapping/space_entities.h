#pragma once
// Space entities: the map objects (points, texts, polylines, areas with
// holes, areas bounded by directed polylines, and strings of each kind) and
// the cells of a four-way spatial subdivision. Geometry is held as child
// coordinates (T2DCoordinate) in world units.
//
// Rules they keep:
//  1. Non-geometric attributes live in a separate properties object
//     (TSpaceEntityProps or any element answering properties by name, as a
//     rule TDynamicProperties), owned by the entity but not one of its
//     children, so the children stay the geometry. The entity is recorded
//     as the object's holder, so nobody else frees it from under it.
//  2. IsDone is held in the element's ID (-1 false, 0 true): a save or a
//     walk that renumbers elements changes it too. Stored plans rely on the
//     flag living there.
//  3. The holes of an area live in a THolesEntity owned by the area but not
//     one of its children, for the same reason as rule 1.
//  4. An area whose coordinate list holds something else between its
//     coordinates has no area: the read reports "GetCalculatedArea Error"
//     through the message service and answers NaN.
//
// Stream form: the framework's, by published property (model files) and by
// the rectangle-entity record (component streams).

#include <cstdint>
#include <string>
#include <vector>

#include "framework/geometry/coordinates.h"
#include "framework/geometry/rect_entities.h"

namespace lhp {

class TGremoMessage;
class THolesEntity;

// The framework message whose unhandled data joins the receiver's children.
inline constexpr std::int32_t kAddDataMessage = 57;

class TSpaceEntity : public TRectEntity {
  LHP_CLASS(TSpaceEntity, TRectEntity)
 public:
  ~TSpaceEntity() override;

  double Angle = 0;  // stored with the entity; nothing computes with it

  TElement* Properties() const { return props_.get(); }
  // Frees the previous object (unless it is the same one) and holds the new one.
  void SetProperties(TElement* p);
  bool IsDone() const { return ID() != -1; }
  void SetIsDone(bool done) { SetID(done ? 0 : -1); }

  // -1 without a properties object.
  virtual std::int32_t SpaceID() const;
  // Dropped without a properties object.
  virtual void SetSpaceID(std::int32_t id);
  virtual std::int32_t Group() const;
  // Distance from the absolute reference point below |tolerance|.
  virtual bool IsNear(const TCoordinate* point, double tolerance) const;

  void Assign(const TElement* other) override;
  TElement* CreateEnvelope() const override;
  bool HasProperty(std::string_view name) const override;
  std::string ReadPropertyAsText(std::string_view name) const override;
  void WritePropertyAsText(std::string_view name, const std::string& text) override;
  void SetElementToRemove(TElement* e) override;

 protected:
  // Stores p as the properties object without freeing anything.
  void attachProperties(TElement* p);
  void detachProperties();

 private:
  // Weak: an owner-keeping object freed elsewhere does not tell an owner
  // without children, so the link must read nil by itself.
  WeakRef<TElement> props_;
};

// A collection of space entities of one kind.
class TSpaceEntityString : public TSpaceEntity {
  LHP_CLASS(TSpaceEntityString, TSpaceEntity)
 public:
  void HandleMessage(TGremoMessage*& message, bool& handled) override;
  // A property it does not publish goes to its properties object, which is
  // created (TDynamicProperties) when missing: the value is always kept.
  void WritePropertyAsText(std::string_view name, const std::string& text) override;
};

class TPointElement : public TSpaceEntity {
  LHP_CLASS(TPointElement, TSpaceEntity)
};

class TTextElement : public TSpaceEntity {
  LHP_CLASS(TTextElement, TSpaceEntity)
 public:
  std::string Text;
};

class TPointString : public TSpaceEntityString {
  LHP_CLASS(TPointString, TSpaceEntityString)
};
class TTextString : public TSpaceEntityString {
  LHP_CLASS(TTextString, TSpaceEntityString)
};
class TPolyLineString : public TSpaceEntityString {
  LHP_CLASS(TPolyLineString, TSpaceEntityString)
};
class TAreaString : public TSpaceEntityString {
  LHP_CLASS(TAreaString, TSpaceEntityString)
};

class TPolyElement : public TSpaceEntity {
  LHP_CLASS(TPolyElement, TSpaceEntity)
 public:
  virtual std::int32_t CoordsCount() const;
  // Coordinate i, or nil when i is out of range or child i is no coordinate.
  virtual TCoordinate* GetCoordinate(std::int32_t i) const;
  // Signed area of the closed ring (positive clockwise with Y up); NaN,
  // reported, when something else lies between the coordinates.
  virtual double Area1() const;
  // Appends the other's coordinates (shared, not copied), reversed unless forward.
  virtual void AddCoordinates(TPolyElement* poly, bool forward);

  double CoordX(std::int32_t i) const;
  double CoordY(std::int32_t i) const;
  // Sum of the distances between consecutive coordinates; the ring is not closed.
  double Length() const;

 protected:
  double ringArea() const;
};

class TPolyLineElement : public TPolyElement {
  LHP_CLASS(TPolyLineElement, TPolyElement)
 public:
  // Near when for some segment the perpendicular foot lies in the segment's
  // box at a distance below the tolerance.
  bool IsNear(const TCoordinate* point, double tolerance) const override;
};

class TAreaElement : public TPolyElement {
  LHP_CLASS(TAreaElement, TPolyElement)
 public:
  ~TAreaElement() override;

  bool IsHole = false;

  double SavedArea() const { return savedArea_; }
  THolesEntity* Holes() const { return holes_.get(); }
  // Frees the present holes (unless the same) and holds the given ones.
  void SetHoles(THolesEntity* h);
  // Signed area of the outer ring; kept in SavedArea.
  double WholeArea() const;
  TPolyElement* HoleOwnerArea() const;
  void AddHole(TAreaElement* hole);

  // WholeArea less the magnitudes of the holes' areas.
  double Area1() const override;
  bool IsNear(const TCoordinate* point, double tolerance) const override;
  // Point in the outer ring; holes are not considered.
  virtual bool ContainsPoint(double x, double y) const;
  TAreaElement* FindHoleAt(double x, double y) const;
  bool IsInside(double x, double y) const;
  void SetElementToRemove(TElement* e) override;

 private:
  mutable double savedArea_ = 0;
  WeakRef<THolesEntity> holes_;  // weak for the same reason as the properties link
};

// An area whose ring is made of its child polylines, each taken forward
// (first to last coordinate) or backward by a bit of the direction set.
class TPolyLineAreaElement : public TAreaElement {
  LHP_CLASS(TPolyLineAreaElement, TAreaElement)
 public:
  std::int32_t CoordsCount() const override;
  TCoordinate* GetCoordinate(std::int32_t i) const override;
  // Adds the line as a child with its direction (AddLine).
  void AddCoordinates(TPolyElement* line, bool forward) override;
  void AddLine(TPolyLineElement* line, bool forward) { AddCoordinates(line, forward); }
  void InsertLine(std::int32_t i, TPolyLineElement* line, bool forward);
  bool ContainsPoint(double x, double y) const override;
  void HandleMessage(TGremoMessage*& message, bool& handled) override;
  void SetElementToRemove(TElement* e) override;

  bool Direction(std::int32_t i) const;
  void SetDirection(std::int32_t i, bool forward);
  std::string LinesOriginesHex() const;
  void SetLinesOriginesHex(std::string text);

  // A new area of copies of the ring's coordinates, with a copy of the
  // extent; the caller owns it.
  TAreaElement* BuildArea() const;
  // BuildArea with the holes built and added.
  TAreaElement* BuildAreaWithHoles() const;

 private:
  std::vector<TPolyLineElement*> lines() const;
  void insertBit(std::int32_t i, bool forward, std::int32_t childCount);
  void deleteBit(std::int32_t i, std::int32_t childCount);
  std::vector<std::uint8_t> directions_;
};

class THolesEntity : public TRectEntity {
  LHP_CLASS(THolesEntity, TRectEntity)
 public:
  TAreaElement* OwnerArea() const { return ownerArea_.get(); }
  void SetOwnerArea(TAreaElement* a) { ownerArea_ = a; }

 private:
  WeakRef<TAreaElement> ownerArea_;
};

// A cell of a four-way subdivision.
class TSpaceRect : public TRectEntity {
  LHP_CLASS(TSpaceRect, TRectEntity)
 public:
  bool Last = true;  // a leaf
  bool GetLast() const { return Last; }
  // Published as Count (the entity's own Count stays its child count).
  virtual std::int32_t CellCount() const { return 0; }
};

class TSpaceLineBegEndCell : public TSpaceRect {
  LHP_CLASS(TSpaceLineBegEndCell, TSpaceRect)
 public:
  ~TSpaceLineBegEndCell() override;
  TSpaceLineBegEndCell* SubCells[4] = {};  // owned; used when not Last
  std::vector<TElement*> Begins;           // line beginnings of a leaf, not owned
  std::vector<TElement*> Ends;             // line ends of a leaf, not owned
  // A leaf: its two lists; an inner cell: the sum over its sub-cells.
  std::int32_t CellCount() const override;
};

// Registers the thirteen space-entity classes in their fixed order.
void RegisterSpaceEntityClasses();

}  // namespace lhp
