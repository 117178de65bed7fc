// TGroupper: files its input element under group entities named by the grouping value.
#include "framework/conditions/grouper.h"

#include <vector>

#include "framework/core/class_registry.h"
#include "framework/core/message_queue.h"
#include "framework/geometry/rect_entities.h"

namespace lhp {

// Builds a tree of groups below Output, one input per Execute call, so later inputs find the
// groups that earlier ones made. Execute takes each property list of the criterion as one step
// down through FindOrCreateGroup, copies the assignments onto the group reached last, then adds
// the input and lets rectangle owners grow. Criterion and assignment list are children of the
// grouper, with weak references beside them. Input and Criterion must be set first, or nothing is
// filed.
LHP_DEFINE_CLASS(TPropsAndClass, [](auto& b) {
  b.field("OwnerClassName", &TPropsAndClass::OwnerClassName);
  b.field("SocketName", &TPropsAndClass::SocketName);
  b.field("SocketClassName", &TPropsAndClass::SocketClassName);
})

LHP_DEFINE_CLASS(TGroupper, [](auto& b) {
  b.prop("Criterion", &TGroupper::Criterion, &TGroupper::SetCriterion);
  b.prop("OwnerClass", &TGroupper::OwnerClass, &TGroupper::SetOwnerClass);
  b.writeOnly("NextAssigment", &TGroupper::SetNextAssigment);
  b.field("DoItEmpty", &TGroupper::DoItEmpty);
})

void TGroupper::SetCriterion(TEntity* c) {
  TEntity* present = criterion_.get();
  // Without this return, setting the same criterion again would free it and then attach the freed
  // pointer.
  if (present == c) return;
  if (present) {
    criterion_.reset();
    FreeElement(present);
  }
  criterion_ = c;
  SetNextElement(c);
}

void TGroupper::SetOwnerClass(std::string name) { ownerClass_ = FindElementClass(name); }

void TGroupper::SetNextAssigment(std::string line) {
  if (line.find('=') == std::string::npos) return;
  TStringListElement* list = assignments_.get();
  if (!list) {
    list = new TStringListElement();
    list->SetName("Assignments");
    assignments_ = list;
    SetNextElement(list);
  }
  list->SetNextNameIsValue(line);
}

namespace {
TElement* createNamed(const ClassInfo* cls, const std::string& name) {
  Object* o = cls ? cls->create() : nullptr;
  auto* e = As<TElement>(o);
  if (!e) {
    delete o;
    return nullptr;
  }
  e->SetName(name);
  return e;
}
}  // namespace

TElement* TGroupper::FindOrCreateGroup(TElement* parentElement, TPropertyList* list) {
  auto* parent = As<TEntity>(parentElement);
  if (!parent || !list) return nullptr;
  list->SetElement(Input());
  std::string key = list->Catenation();
  if (key.empty()) key = "___";

  auto* props = As<TPropsAndClass>(list);
  const ClassInfo* socketClass = nullptr;
  if (props && !props->SocketClassName.empty()) socketClass = FindElementClass(props->SocketClassName);

  // Called only with socketClass set, which implies that props is not null. A socket that finds no
  // entity to hold it is deleted.
  auto makeSocket = [&](TElement* group) -> TElement* {
    auto* g = As<TEntity>(group);
    TElement* socket = createNamed(socketClass, props->SocketName);
    if (!g || !socket) {
      delete socket;
      return nullptr;
    }
    g->SetNextElement(socket);
    return socket;
  };

  // For keys A, A, B and socket S, the second A finds its group and then S inside it, so no second
  // socket is made.
  if (TElement* found = parent->FindElementByName(key)) {
    if (!socketClass) return found;
    if (auto* g = As<TEntity>(found)) {
      if (TElement* socket = g->FindElementByName(props->SocketName)) return socket;
    }
    return makeSocket(found);
  }

  const ClassInfo* groupClass = ownerClass_;
  if (props && !props->OwnerClassName.empty()) groupClass = FindElementClass(props->OwnerClassName);
  // A name that finds no class, or a class that is no entity, ends in TOwnerEntity, not in the
  // TNameEntity default of Execute.
  if (!groupClass || !groupClass->inheritsFrom(TEntity::staticClass())) {
    groupClass = &TOwnerEntity::staticClass();
  }
  TElement* group = createNamed(groupClass, key);
  if (!group) return nullptr;
  parent->SetNextElement(group);
  if (!socketClass) return group;
  return makeSocket(group);
}

void TGroupper::Execute() {
  // Pending messages may free this grouper, so members are off limits until the weak reference has
  // been checked.
  WeakRef<TGroupper> self(this);
  ProcessPendingMessages();
  if (!self.get()) return;
  TElement* input = Input();
  TEntity* criterion = criterion_.get();
  if (!input || !criterion) return;
  if (!ownerClass_) ownerClass_ = &TNameEntity::staticClass();
  if (!Output()) SetOutput(new TOwnerEntity());  // the caller owns it

  TElement* target = nullptr;
  if (auto* list = As<TPropertyList>(criterion)) {
    target = FindOrCreateGroup(Output(), list);
  } else {
    target = Output();
    // Copied so that the loop does not depend on the criterion's child list while groups are made.
    // With no property list in it, the input goes straight into Output.
    std::vector<TElement*> levels;
    if (const auto* c = criterion->Children()) levels = *c;
    for (TElement* level : levels) {
      auto* list = As<TPropertyList>(level);
      if (!list) continue;
      target = FindOrCreateGroup(target, list);
      if (!target) break;
    }
  }
  if (!target) return;

  if (TStringListElement* assignments = assignments_.get()) {
    // Runs under DoItEmpty too, and a later input overwrites what an earlier one wrote to the same
    // group.
    for (int i = 0; i < assignments->Count(); ++i) {
      try {
        std::string name = assignments->GetItemName(i);
        std::string source = assignments->GetValue(i);
        target->WritePropertyAsText(name, input->ReadPropertyAsText(source));
      } catch (...) {
        // One failing assignment does not stop the filing.
      }
    }
  }
  if (DoItEmpty) return;
  if (auto* entity = As<TEntity>(target)) {
    entity->SetNextElement(input);
    if (As<TRectEntity>(target)) ExtendGroups(target);
  }
}

void TGroupper::ExtendGroups(TElement* e) { extendGroups(e, 0); }

void TGroupper::extendGroups(TElement* e, int depth) {
  auto* rect = As<TRectEntity>(e);
  // The climb ends at the first owner that is no rectangle entity; the depth limit stops it when
  // owners form a cycle.
  if (!rect || depth > 4096) return;
  rect->ExtendBy(Input());
  for (int i = 0; i < rect->OwnersCount(); ++i) extendGroups(rect->GetOwner(i), depth + 1);
}

}  // namespace lhp
