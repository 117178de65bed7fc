// Space entities: map objects with properties objects, lengths, signed
// areas with holes, point-in-area and hit tests, and directed-line areas.
#include "mapping/space_entities.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "framework/core/class_builder.h"
#include "framework/core/class_registry.h"
#include "framework/core/messages.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"
#include "mapping/plane_geometry.h"
#include "mapping/registers.h"

namespace lhp {

// Implements map objects whose children are their geometry, while attributes and holes hang off
// separate side objects. Those side objects are taken with holdOutside and let go with
// releaseOutside, and the link to one is cleared before it is released. Length and signed area
// read points through the virtual CoordsCount and GetCoordinate, so an area bounded by directed
// lines can present its child polylines as one ring to the same calculation. That area keeps one
// direction bit per child position, so inserting or removing a line must shift the bits in the
// same step. Property access tries the entity's published properties first and then its properties
// object.
LHP_DEFINE_CLASS(TSpaceEntity, [](auto& b) {
  b.prop("SpaceID", &TSpaceEntity::SpaceID, &TSpaceEntity::SetSpaceID);
  b.readOnly("Group", &TSpaceEntity::Group);
  b.prop("IsDone", &TSpaceEntity::IsDone, &TSpaceEntity::SetIsDone);
  b.field("Angle", &TSpaceEntity::Angle);
  b.prop("Properties", &TSpaceEntity::Properties, &TSpaceEntity::SetProperties);
})
LHP_DEFINE_CLASS_NOPROPS(TSpaceEntityString)
LHP_DEFINE_CLASS_NOPROPS(TPointElement)
LHP_DEFINE_CLASS(TTextElement, [](auto& b) { b.field("Text", &TTextElement::Text); })
LHP_DEFINE_CLASS_NOPROPS(TPointString)
LHP_DEFINE_CLASS_NOPROPS(TTextString)
LHP_DEFINE_CLASS_NOPROPS(TPolyLineString)
LHP_DEFINE_CLASS_NOPROPS(TAreaString)
LHP_DEFINE_CLASS(TPolyElement, [](auto& b) {
  b.readOnly("CoordsCount", &TPolyElement::CoordsCount);
  b.readOnly("Length", &TPolyElement::Length);
  b.readOnly("Area1", &TPolyElement::Area1);
})
LHP_DEFINE_CLASS_NOPROPS(TPolyLineElement)
LHP_DEFINE_CLASS(TAreaElement, [](auto& b) {
  b.template computed<TRectEntity*>(
      "Holes", [](const TAreaElement& a) -> TRectEntity* { return a.Holes(); },
      [](TAreaElement& a, TRectEntity* h) {
        // Null clears the holes and a THolesEntity replaces them; any other rectangle entity is
        // ignored, which is what makes the static_cast valid.
        if (!h || As<THolesEntity>(h)) a.SetHoles(static_cast<THolesEntity*>(h));
      });
  b.field("IsHole", &TAreaElement::IsHole);
  b.readOnly("HoleOwnerArea", &TAreaElement::HoleOwnerArea);
  b.readOnly("WholeArea", &TAreaElement::WholeArea);
  b.readOnly("SavedArea", &TAreaElement::SavedArea);
})
LHP_DEFINE_CLASS(TPolyLineAreaElement, [](auto& b) {
  b.prop("LinesOriginesHex", &TPolyLineAreaElement::LinesOriginesHex, &TPolyLineAreaElement::SetLinesOriginesHex);
})
LHP_DEFINE_CLASS(THolesEntity, [](auto& b) { b.readOnly("OwnerArea", &THolesEntity::OwnerArea); })
LHP_DEFINE_CLASS(TSpaceRect, [](auto& b) { b.readOnly("Last", &TSpaceRect::GetLast); })
LHP_DEFINE_CLASS(TSpaceLineBegEndCell, [](auto& b) {
  // Derived anew on each read from the leaf lists or the sub-cells, so there is nothing to store
  // or to write back.
  b.template computed<std::int32_t>(
       "Count", [](const TSpaceLineBegEndCell& c) { return c.CellCount(); }, nullptr)
      .neverStored();
})

namespace {

// An element an entity keeps in a field of its own, outside its children:
// the entity is recorded as its holder (owner list or hidden count).
void holdOutside(TEntity* holder, TElement* e) {
  // Comparing the owner count before and after shows whether AddOwner recorded the holder. If the
  // count did not move, the hold goes into the holder count instead, and releaseOutside tells the
  // two cases apart with HasOwner.
  const int before = e->OwnersCount();
  e->AddOwner(holder);
  if (e->OwnersCount() == before) e->AddHolder();
}

// Forgets the hold and frees the element when nobody else holds it.
void releaseOutside(TEntity* holder, TElement* e, bool free) {
  if (e->HasOwner(holder)) {
    e->RemoveOwner(holder);
  } else {
    e->RemoveHolder();
  }
  // Both counts must be clear before the delete, since another entity may hold the element by
  // either route. Callers pass free = false when the element is already being removed by someone
  // else.
  if (free && e->IsFree() && e->HolderCount() == 0) delete e;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// ---- TSpaceEntity ----

TSpaceEntity::~TSpaceEntity() { detachProperties(); }

// Expects props_ to hold nothing that still needs releasing, so SetProperties detaches first. A
// TSpaceEntityProps also gets a link back to this entity; other elements are only held.
void TSpaceEntity::attachProperties(TElement* p) {
  props_ = p;
  if (!p) return;
  holdOutside(this, p);
  if (auto* sp = As<TSpaceEntityProps>(p)) sp->SetSpaceEntity(this);
}

// The link is cleared before the release, so props_ already reads null if the release deletes the
// object.
void TSpaceEntity::detachProperties() {
  TElement* old = props_.get();
  props_ = nullptr;
  if (old) releaseOutside(this, old, true);
}

void TSpaceEntity::SetProperties(TElement* p) {
  // Without this test, setting the same object again would free it in detachProperties and then
  // attach a dangling pointer.
  if (p == props_.get()) return;
  if (p == this) return;  // an entity is never its own properties object
  detachProperties();
  attachProperties(p);
}

// A TSpaceEntityProps answers through its own accessor, while any other properties object is asked
// by the name SPACEID. SetSpaceID writes by that name in both cases.
std::int32_t TSpaceEntity::SpaceID() const {
  TElement* props = props_.get();
  if (!props) return -1;
  if (const auto* sp = As<TSpaceEntityProps>(props)) return sp->SpaceID();
  return props->ReadPropertyAsInteger("SPACEID");
}

void TSpaceEntity::SetSpaceID(std::int32_t id) {
  if (TElement* props = props_.get()) props->WritePropertyAsInteger("SPACEID", id);
}

std::int32_t TSpaceEntity::Group() const {
  TElement* props = props_.get();
  return props ? props->ReadPropertyAsInteger("GROUP") : -1;
}

bool TSpaceEntity::IsNear(const TCoordinate* point, double tolerance) const {
  if (!point) return false;
  // The comparison is strict and uses the magnitude of the tolerance: -0.4 works as 0.4, and a
  // tolerance of 0 matches nothing, not even the same point.
  return Distance(X(), Y(), point->X(), point->Y()) < std::fabs(tolerance);
}

void TSpaceEntity::Assign(const TElement* other) {
  TRectEntity::Assign(other);
  const auto* s = As<TSpaceEntity>(other);
  if (!s || s == this) return;
  // Only a TSpaceEntityProps is cloned, so the two entities never share one. With any other kind
  // of properties object in the source, or none, this entity keeps the properties it had.
  if (const auto* sp = As<TSpaceEntityProps>(s->Properties())) SetProperties(sp->Clone());
}

TElement* TSpaceEntity::CreateEnvelope() const { return const_cast<TSpaceEntity*>(this); }

bool TSpaceEntity::HasProperty(std::string_view name) const {
  if (IndexOfProp(this, name) >= 0) return true;
  TElement* props = props_.get();
  return props ? props->HasProperty(name) : false;
}

std::string TSpaceEntity::ReadPropertyAsText(std::string_view name) const {
  std::string own = TRectEntity::ReadPropertyAsText(name);
  TElement* props = props_.get();
  // An empty own value counts as no answer, so a published property that reads empty is looked up
  // in the properties object too. A TTextElement with an empty Text, for example, passes the
  // request on.
  if (own.empty() && props) return props->ReadPropertyAsText(name);
  return own;
}

void TSpaceEntity::WritePropertyAsText(std::string_view name, const std::string& text) {
  // Published names are written to the entity itself even when the properties object has the same
  // name. Other names go to the properties object and are dropped when there is none.
  if (IndexOfProp(this, name) < 0) {
    if (TElement* props = props_.get()) props->WritePropertyAsText(name, text);
    return;
  }
  TRectEntity::WritePropertyAsText(name, text);
}

void TSpaceEntity::SetElementToRemove(TElement* e) {
  if (e && e == props_.get()) {
    // The properties object is going away: forget it without freeing.
    props_ = nullptr;
    // The link is already null here, and free = false leaves the deletion to whoever is removing
    // the object.
    releaseOutside(this, e, false);
    return;
  }
  TRectEntity::SetElementToRemove(e);
}

// ---- TSpaceEntityString ----

void TSpaceEntityString::HandleMessage(TGremoMessage*& message, bool& handled) {
  // The base class gets the message first; only an add-data message it leaves unhandled, and that
  // carries data, turns the data into a child.
  TSpaceEntity::HandleMessage(message, handled);
  if (handled || !message || message->Message != kAddDataMessage || !message->Data()) return;
  SetNextElement(message->Data());
  handled = true;
}

void TSpaceEntityString::WritePropertyAsText(std::string_view name, const std::string& text) {
  // The object must exist before the base method runs, because that method drops unpublished names
  // when there is no properties object.
  if (IndexOfProp(this, name) < 0 && !Properties()) SetProperties(new TDynamicProperties());
  TSpaceEntity::WritePropertyAsText(name, text);
}

// ---- TPolyElement ----

std::int32_t TPolyElement::CoordsCount() const {
  const auto* c = Children();
  return c ? static_cast<std::int32_t>(c->size()) : 0;
}

TCoordinate* TPolyElement::GetCoordinate(std::int32_t i) const {
  const auto* c = Children();
  // CoordsCount is virtual and may differ from the number of children in a derived class, so the
  // index is checked against the child list as well.
  if (!c || i < 0 || i >= CoordsCount() || static_cast<std::size_t>(i) >= c->size()) return nullptr;
  return As<TCoordinate>((*c)[static_cast<std::size_t>(i)]);
}

double TPolyElement::CoordX(std::int32_t i) const {
  // A missing coordinate reads as 0, the same as a real 0; callers that must tell them apart use
  // GetCoordinate.
  const TCoordinate* c = GetCoordinate(i);
  return c ? c->X() : 0;
}

double TPolyElement::CoordY(std::int32_t i) const {
  const TCoordinate* c = GetCoordinate(i);
  return c ? c->Y() : 0;
}

double TPolyElement::Length() const {
  double sum = 0;
  const TCoordinate* prev = nullptr;
  const std::int32_t n = CoordsCount();
  for (std::int32_t i = 0; i < n; ++i) {
    const TCoordinate* c = GetCoordinate(i);
    // Something that is not a coordinate is passed over and its neighbours are joined directly,
    // unlike ringArea, which gives up with NaN.
    if (!c) continue;
    if (prev) sum += Distance(prev->X(), prev->Y(), c->X(), c->Y());
    prev = c;
  }
  return sum;
}

// Sums the signed trapezoid between each edge and the X axis. For (0,0) (0,1) (1,1) (1,0) only the
// top edge counts: (1 - 0) * (1 + 1) / 2 = 1; the reverse order gives -1. No coordinate at index
// 0, as in an empty list, answers 0 without a message.
double TPolyElement::ringArea() const {
  const std::int32_t n = CoordsCount();
  const TCoordinate* first = GetCoordinate(0);
  if (!first) return 0;
  double area = 0;
  const TCoordinate* prev = first;
  for (std::int32_t k = 1; k < n; ++k) {
    const TCoordinate* c = GetCoordinate(k);
    if (!c) {
      ShowMessage("GetCalculatedArea Error");
      return kNaN;
    }
    area += (c->X() - prev->X()) * (c->Y() + prev->Y()) / 2;
    prev = c;
  }
  // The closing edge from the last point to the first. If the list already repeats its first point
  // at the end, this term is 0.
  area += (first->X() - prev->X()) * (prev->Y() + first->Y()) / 2;
  return area;
}

double TPolyElement::Area1() const { return ringArea(); }

void TPolyElement::AddCoordinates(TPolyElement* poly, bool forward) {
  if (!poly || poly == this) return;
  const auto* c = poly->Children();
  if (!c) return;
  // Works on a copy of the pointer list, so reversing leaves the order in the source untouched.
  std::vector<TElement*> items = *c;
  if (!forward) std::reverse(items.begin(), items.end());
  for (TElement* e : items) SetNextElement(e);
}

// ---- TPolyLineElement ----

bool TPolyLineElement::IsNear(const TCoordinate* point, double tolerance) const {
  if (!point || CoordsCount() < 2) return false;
  const std::int32_t n = CoordsCount();
  for (std::int32_t i = 0; i + 1 < n; ++i) {
    const TCoordinate* a = GetCoordinate(i);
    const TCoordinate* b = GetCoordinate(i + 1);
    if (!a || !b) continue;
    bool inBox = false;
    double fx = 0, fy = 0, d = 0;
    PointSegmentDistance(point->X(), point->Y(), a->X(), a->Y(), b->X(), b->Y(), inBox, fx, fy, d);
    // A point past the end of a segment is not near, however close: (10.5, 0) misses the line
    // (0,0)-(10,0) at tolerance 1 because its foot lies outside the box.
    if (inBox && d < tolerance) return true;
  }
  return false;
}

// ---- TAreaElement ----

TAreaElement::~TAreaElement() { SetHoles(nullptr); }

// The old holes are unlinked and released before the new ones are stored, and the same object
// returns early so it is not freed. The link back set at the end is what HoleOwnerArea later
// follows.
void TAreaElement::SetHoles(THolesEntity* h) {
  if (h == holes_.get()) return;
  if (THolesEntity* old = holes_.get()) {
    holes_ = nullptr;
    releaseOutside(this, old, true);
  }
  holes_ = h;
  if (h) {
    holdOutside(this, h);
    h->SetOwnerArea(this);
  }
}

double TAreaElement::WholeArea() const {
  // Written even though the method is const, as the field is mutable. SavedArea therefore shows
  // the outcome of the latest WholeArea or Area1 call, including NaN, and 0 before the first.
  savedArea_ = ringArea();
  return savedArea_;
}

double TAreaElement::Area1() const {
  double area = WholeArea();
  THolesEntity* holes = holes_.get();
  if (!holes) return area;
  if (const auto* c = holes->Children()) {
    for (const TElement* e : *c) {
      // A hole may run in either direction, so its magnitude is subtracted: an outer ring of 100
      // with a hole of -4 gives 96. A hole whose area is NaN makes the whole result NaN.
      if (const auto* hole = As<TAreaElement>(e)) area -= std::fabs(hole->WholeArea());
    }
  }
  return area;
}

// Goes up from the hole to the THolesEntity among its owners, then over that object's link to the
// area. Null for an area not marked as a hole or not held by a THolesEntity.
TPolyElement* TAreaElement::HoleOwnerArea() const {
  if (!IsHole) return nullptr;
  auto* holes = static_cast<THolesEntity*>(FindOwnerByClass(THolesEntity::staticClass()));
  return holes ? holes->OwnerArea() : nullptr;
}

void TAreaElement::AddHole(TAreaElement* hole) {
  if (!hole || hole == this) return;
  // The holes object is created with the first hole, so areas without holes carry none.
  if (!Holes()) SetHoles(new THolesEntity());
  Holes()->AddAndExtend(hole);
  hole->IsHole = true;
}

bool TAreaElement::ContainsPoint(double x, double y) const {
  T2DCoordinate point(x, y);
  return PointInRing(*this, &point);
}

TAreaElement* TAreaElement::FindHoleAt(double x, double y) const {
  THolesEntity* holes = holes_.get();
  if (!holes) return nullptr;
  const auto* c = holes->Children();
  if (!c) return nullptr;
  // The first matching hole in child order wins when holes overlap.
  for (TElement* e : *c) {
    auto* hole = As<TAreaElement>(e);
    if (hole && hole->ContainsPoint(x, y)) return hole;
  }
  return nullptr;
}

bool TAreaElement::IsInside(double x, double y) const { return ContainsPoint(x, y) && !FindHoleAt(x, y); }

bool TAreaElement::IsNear(const TCoordinate* point, double tolerance) const {
  if (!point) return false;
  const double x = point->X(), y = point->Y();
  // The whole tolerance window must lie within the extent, so a larger tolerance makes a hit
  // harder. In a 10 by 10 area, x = 9.5 with tolerance 1 reaches 10.5 and fails, although the
  // point is inside.
  if (!ContainsWindow(x - tolerance, y - tolerance, x + tolerance, y + tolerance)) return false;
  return IsInside(x, y);
}

void TAreaElement::SetElementToRemove(TElement* e) {
  if (e && e == holes_.get()) {
    holes_ = nullptr;
    releaseOutside(this, e, false);
    return;
  }
  TPolyElement::SetElementToRemove(e);
}

// ---- TPolyLineAreaElement ----

std::vector<TPolyLineElement*> TPolyLineAreaElement::lines() const {
  std::vector<TPolyLineElement*> out;
  if (const auto* c = Children()) {
    for (TElement* e : *c) {
      if (auto* l = As<TPolyLineElement>(e)) out.push_back(l);
    }
  }
  return out;
}

std::int32_t TPolyLineAreaElement::CoordsCount() const {
  std::int32_t n = 0;
  // A line gives all its points but the last, because the next line starts there. Two lines of
  // three points make a ring of 4; the max keeps an empty line from counting as -1.
  for (const TPolyLineElement* l : lines()) n += std::max(l->CoordsCount() - 1, 0);
  return n;
}

// Walks the lines, taking each span off the index until it falls inside one. With two three-point
// lines, the second backward, index 3 passes the first span of 2, leaves 1, and reads point 3 - 1
// - 1 = 1 of the second line.
TCoordinate* TPolyLineAreaElement::GetCoordinate(std::int32_t i) const {
  if (i < 0) return nullptr;
  const auto* c = Children();
  if (!c) return nullptr;
  std::int32_t pos = i;
  for (std::size_t child = 0; child < c->size(); ++child) {
    auto* l = As<TPolyLineElement>((*c)[child]);
    if (!l) continue;
    const std::int32_t n = l->CoordsCount();
    const std::int32_t span = std::max(n - 1, 0);
    if (pos < span) {
      // Direction bits are numbered by child position, not by line, so children that are not
      // polylines use up a number too.
      return Direction(static_cast<std::int32_t>(child)) ? l->GetCoordinate(pos) : l->GetCoordinate(n - pos - 1);
    }
    pos -= span;
  }
  return nullptr;
}

void TPolyLineAreaElement::AddCoordinates(TPolyElement* line, bool forward) {
  auto* l = As<TPolyLineElement>(line);
  if (!l) return;
  AddAndExtend(l);
  // The bit goes to the last child position, so the line must already have been added.
  SetDirection(Count() - 1, forward);
}

void TPolyLineAreaElement::InsertLine(std::int32_t i, TPolyLineElement* line, bool forward) {
  if (!line) return;
  Insert(i, line);
  ExtendBy(line);
  // Called after Insert, so Count() already includes the new line, as insertBit expects.
  insertBit(i, forward, Count());
}

bool TPolyLineAreaElement::Direction(std::int32_t i) const {
  if (i < 0) return false;
  const auto byte = static_cast<std::size_t>(i / 8);
  // Positions past the stored bytes read as backward, so an empty set means that every line is
  // backward.
  return byte < directions_.size() && (directions_[byte] >> (i % 8) & 1) != 0;
}

// Bit i sits in byte i / 8 with the lowest bit first: i = 10 is mask 4 in byte 1. The set grows
// with zero bytes when needed.
void TPolyLineAreaElement::SetDirection(std::int32_t i, bool forward) {
  if (i < 0) return;
  const auto byte = static_cast<std::size_t>(i / 8);
  if (byte >= directions_.size()) directions_.resize(byte + 1, 0);
  const auto mask = static_cast<std::uint8_t>(1u << (i % 8));
  if (forward) {
    directions_[byte] |= mask;
  } else {
    directions_[byte] &= static_cast<std::uint8_t>(~mask);
  }
}

void TPolyLineAreaElement::insertBit(std::int32_t i, bool forward, std::int32_t n) {
  if (!directions_.empty() && i < n - 1) {
    // Runs from the top down so that each bit is copied up before it is overwritten. An empty set
    // needs no shifting, since all its bits read as 0.
    for (std::int32_t p = n - 1; p >= i; --p) SetDirection(p + 1, Direction(p));
  }
  SetDirection(i, forward);
}

void TPolyLineAreaElement::deleteBit(std::int32_t i, std::int32_t n) {
  if (directions_.empty() || i >= n - 1) return;
  // Runs upward, the opposite of insertBit, moving each later bit down one place; n is the child
  // count before the removal.
  for (std::int32_t p = i; p <= n - 2; ++p) SetDirection(p, Direction(p + 1));
}

void TPolyLineAreaElement::SetElementToRemove(TElement* e) {
  if (As<TPolyLineElement>(e)) {
    const int i = IndexOf(e);
    // Must come before the base call, while the line is still a child and IndexOf can find its
    // position.
    if (i >= 0) deleteBit(i, Count());
  }
  TAreaElement::SetElementToRemove(e);
}

void TPolyLineAreaElement::HandleMessage(TGremoMessage*& message, bool& handled) {
  TAreaElement::HandleMessage(message, handled);
  if (handled || !message || message->Message != kAddDataMessage) return;
  auto* sender = As<TPolyLineElement>(message->Sender());
  auto* data = As<TPolyLineElement>(message->Data());
  if (!sender || !data) return;
  const int i = IndexOf(sender);
  if (i < 0) return;
  const bool forward = Direction(i);
  // The new line takes the sender's direction and goes before it if forward, after it if backward.
  // In both cases it joins the sender's first coordinate, where the ring enters a forward line and
  // leaves a backward one.
  InsertLine(forward ? i : i + 1, data, forward);
  handled = true;
}

std::string TPolyLineAreaElement::LinesOriginesHex() const {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(directions_.size() * 2);
  for (std::uint8_t b : directions_) {
    // High digit first within a byte, bytes in ascending order: bits 0, 2 and 15 give "0580".
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

void TPolyLineAreaElement::SetLinesOriginesHex(std::string text) {
  directions_.clear();
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // Reads whole pairs only, so an odd last character is ignored. Bytes read before a bad pair are
  // kept.
  for (std::size_t k = 0; k + 1 < text.size(); k += 2) {
    const int hi = nibble(text[k]);
    const int lo = nibble(text[k + 1]);
    if (hi < 0 || lo < 0) break;  // not a hexadecimal byte: the rest is not read
    directions_.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
}

// Unlike GetCoordinate, this keeps the last line's end point, so two three-point lines give 3 + 2
// = 5 points and a closed ring repeats its first. The repeated point adds nothing to the area.
TAreaElement* TPolyLineAreaElement::BuildArea() const {
  auto area = std::make_unique<TAreaElement>();
  const auto* c = Children();
  bool first = true;
  if (c) {
    for (std::size_t child = 0; child < c->size(); ++child) {
      auto* l = As<TPolyLineElement>((*c)[child]);
      if (!l) continue;
      const std::int32_t n = l->CoordsCount();
      const bool forward = Direction(static_cast<std::int32_t>(child));
      const std::int32_t skip = first ? 0 : 1;  // the point shared with the previous line
      for (std::int32_t k = skip; k < n; ++k) {
        const TCoordinate* pt = l->GetCoordinate(forward ? k : n - 1 - k);
        // Cloned because the originals stay children of the lines; the new area can then be freed
        // on its own.
        if (pt) area->SetNextElement(pt->Clone());
      }
      first = false;
    }
  }
  area->SetExtent(GetExtent()->Clone());
  return area.release();
}

TAreaElement* TPolyLineAreaElement::BuildAreaWithHoles() const {
  TAreaElement* area = BuildArea();
  if (THolesEntity* holes = Holes()) {
    if (const auto* c = holes->Children()) {
      for (TElement* e : *c) {
        // Each hole is built as a plain ring, without holes of its own, and AddHole hands it to
        // the new area.
        if (const auto* hole = As<TPolyLineAreaElement>(e)) area->AddHole(hole->BuildArea());
      }
    }
  }
  return area;
}

bool TPolyLineAreaElement::ContainsPoint(double x, double y) const {
  // Every call copies all the coordinates, which is costly in loops over many points. The copy is
  // a plain TAreaElement, so the call below reaches the base test and does not recurse.
  std::unique_ptr<TAreaElement> area(BuildAreaWithHoles());
  return area->ContainsPoint(x, y);
}

// ---- cells ----

TSpaceLineBegEndCell::~TSpaceLineBegEndCell() {
  // Deleting a sub-cell runs this destructor again, so the whole subtree goes; the elements in
  // Begins and Ends are left alone.
  for (auto*& c : SubCells) {
    delete c;
    c = nullptr;
  }
}

std::int32_t TSpaceLineBegEndCell::CellCount() const {
  // Counts list entries, not distinct elements: a line present in both lists counts twice.
  if (Last) return static_cast<std::int32_t>(Begins.size() + Ends.size());
  std::int32_t n = 0;
  for (const auto* c : SubCells) {
    if (c) n += c->CellCount();
  }
  return n;
}

void RegisterSpaceEntityClasses() {
  // The class IDs are expected to rise in this order, so keep the sequence when changing the list.
  RegisterElementClass(TSpaceEntity::staticClass());
  RegisterElementClass(TPointElement::staticClass());
  RegisterElementClass(TPointString::staticClass());
  RegisterElementClass(TTextElement::staticClass());
  RegisterElementClass(TTextString::staticClass());
  RegisterElementClass(TPolyElement::staticClass());
  RegisterElementClass(TPolyLineElement::staticClass());
  RegisterElementClass(TPolyLineString::staticClass());
  RegisterElementClass(TAreaElement::staticClass());
  RegisterElementClass(TAreaString::staticClass());
  RegisterElementClass(TPolyLineAreaElement::staticClass());
  RegisterElementClass(TSpaceLineBegEndCell::staticClass());
  RegisterElementClass(THolesEntity::staticClass());
}

}  // namespace lhp
