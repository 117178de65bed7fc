// Class information, the property table and the root class.
#include "framework/core/class_info.h"

#include "base/codepage.h"
#include "framework/core/class_builder.h"
#include "framework/core/object_handles.h"

namespace lhp {

// ---- ClassInfo --------------------------------------------------------------------

ClassInfo::ClassInfo(std::string name, const ClassInfo* parent, std::size_t instanceSize,
                     Factory factory, bool isElement)
    : name_(std::move(name)),
      parent_(parent),
      instanceSize_(instanceSize),
      factory_(factory),
      isElement_(isElement) {
  // The parent's chain is copied and this class goes on the end, so lineage_[depth_] is always the
  // class itself: a root has depth 0, its child 1. inheritsFrom indexes by depth and depends on
  // this.
  if (parent_) lineage_ = parent_->lineage_;
  lineage_.push_back(this);
  depth_ = lineage_.size() - 1;
}

Object* ClassInfo::create() const { return factory_ ? factory_() : nullptr; }

int ClassInfo::indexOf(std::string_view propName) const {
  if (propName.empty()) return -1;
  auto it = byUpperName_.find(propName);
  return it == byUpperName_.end() ? -1 : it->second;
}

PropInfo& ClassInfo::addProperty(PropInfo p) {
  // Each PropInfo has its own allocation, so the returned reference and the pointers in props_
  // stay valid when own_ grows.
  own_.push_back(std::make_unique<PropInfo>(std::move(p)));
  return *own_.back();
}

// Takes a copy of the parent's table, so the parent must be finished first. Both tables are
// cleared at the start, so a further call rebuilds them.
void ClassInfo::finish() {
  props_.clear();
  byUpperName_.clear();
  if (parent_) {
    props_ = parent_->props_;
    byUpperName_ = parent_->byUpperName_;
  }
  for (auto& p : own_) {
    std::string key = UpperCaseAscii(p->name);
    auto it = byUpperName_.find(key);
    if (it != byUpperName_.end()) {
      // A redeclared property takes its ancestor's slot.
      p->index = it->second;
      props_[static_cast<std::size_t>(it->second)] = p.get();
    } else {
      // With a parent of three properties, redeclaring the second keeps index 1 and a new one gets
      // index 3.
      p->index = static_cast<int>(props_.size());
      byUpperName_.emplace(std::move(key), p->index);
      props_.push_back(p.get());
    }
  }
}

namespace detail {
bool inheritsFromElement(const ClassInfo* parent, std::string_view) {
  return parent && parent->isElementClass();
}
}  // namespace detail

// ---- Object -----------------------------------------------------------------------

Object::~Object() {
  if (handle_ != 0) ObjectHandles::forget(this);
}

const ClassInfo& Object::staticClass() {
  // Built on the first call and kept for the life of the process, because other classes hold
  // pointers to it.
  static const ClassInfo* info = [] {
    auto* c = new ClassInfo("TPersistent", nullptr, sizeof(Object), nullptr, false);
    c->finish();
    return c;
  }();
  return *info;
}

}  // namespace lhp
