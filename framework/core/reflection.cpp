/*
 * Builds the class tables that reflection looks names up in, and gives objects numeric handles.
 * Properties gather in a ClassInfo through addProperty, and finish then merges them with the
 * parent's table, so a parent must be finished before its child. A handle is made on the first
 * request and kept both in the object and in one shared table; the object's destructor takes the
 * entry out, so a lookup by an old handle gives null.
 */
#include "framework/core/reflection.h"

#include <cstdio>
#include <cstdlib>

#include "base/codepage.h"

namespace lhp {

const char* TypeKindName(TypeKind kind) {
  static const char* const names[] = {"tkUnknown", "tkInteger", "tkChar",    "tkEnumeration",
                                      "tkFloat",   "tkString",  "tkSet",     "tkClass",
                                      "tkMethod",  "tkWChar",   "tkLString", "tkWString",
                                      "tkVariant", "tkArray",   "tkRecord",  "tkInterface",
                                      "tkInt64",   "tkDynArray"};
  // Names are found by position, so their order must follow the numbers of TypeKind; a kind of 18
  // or more falls back to "tkUnknown".
  auto i = static_cast<std::size_t>(kind);
  return i < sizeof names / sizeof names[0] ? names[i] : "tkUnknown";
}

int EnumType::indexOf(std::string_view valueName) const {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (SameTextAscii(values[i], valueName)) return static_cast<int>(i);
  }
  return -1;
}

const EnumType& BooleanType() {
  static const EnumType t{"Boolean", {"False", "True"}};
  return t;
}

// ---- ClassInfo --------------------------------------------------------------------

ClassInfo::ClassInfo(std::string name, const ClassInfo* parent, std::size_t instanceSize,
                     Factory factory, bool isElement)
    : name_(std::move(name)),
      parent_(parent),
      instanceSize_(instanceSize),
      factory_(factory),
      isElement_(isElement) {}

// A class without a factory, such as TPersistent below, gives null; otherwise the caller owns the
// new object.
Object* ClassInfo::create() const { return factory_ ? factory_() : nullptr; }

// Compares addresses, not names, so a class must have a single ClassInfo. A class counts as
// inheriting from itself.
bool ClassInfo::inheritsFrom(const ClassInfo& other) const {
  for (const ClassInfo* c = this; c; c = c->parent_) {
    if (c == &other) return true;
  }
  return false;
}

int ClassInfo::indexOf(std::string_view propName) const {
  if (propName.empty()) return -1;
  auto it = byUpperName_.find(UpperCaseAscii(propName));
  return it == byUpperName_.end() ? -1 : it->second;
}

// Each record has its own allocation, so the returned reference and the pointers in props_ stay
// valid while own_ grows. The name is not findable until finish has run.
PropInfo& ClassInfo::addProperty(PropInfo p) {
  own_.push_back(std::make_unique<PropInfo>(std::move(p)));
  return *own_.back();
}

// Starts from empty tables, so a second call does not double the entries. With three inherited
// properties, a new name gets index 3, while one that redeclares slot 1 keeps index 1; the
// parent's own table is unchanged.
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

// ---- Object and handles -------------------------------------------------------------

Object::~Object() {
  if (handle_ != 0) ObjectHandles::forget(this);
}

const ClassInfo& Object::staticClass() {
  static const ClassInfo* info = [] {
    auto* c = new ClassInfo("TPersistent", nullptr, sizeof(Object), nullptr, false);
    c->finish();
    return c;
  }();
  return *info;
}

std::unordered_map<std::uint32_t, const Object*>& ObjectHandles::table() {
  // The map is never deleted, so an object destroyed during program exit can still remove its
  // entry.
  static auto* t = new std::unordered_map<std::uint32_t, const Object*>();
  return *t;
}

namespace {
std::uint32_t g_nextHandle = 1;
}

std::uint32_t ObjectHandles::handleOf(const Object* o) {
  if (!o) return 0;
  if (o->handle_ == 0) {
    if (g_nextHandle == 0x7FFFFFFFu) {
      // Two thousand million objects in one run: handles would have to be reused.
      std::fputs("ObjectHandles: handle space exhausted\n", stderr);
      std::abort();
    }
    o->handle_ = g_nextHandle++;
    table().emplace(o->handle_, o);
  }
  return o->handle_;
}

Object* ObjectHandles::find(std::uint32_t handle) {
  if (handle == 0) return nullptr;
  auto& t = table();
  auto it = t.find(handle);
  return it == t.end() ? nullptr : const_cast<Object*>(it->second);
}

void ObjectHandles::forget(const Object* o) {
  // The handle is the key, so the entry must go before the field is cleared.
  table().erase(o->handle_);
  o->handle_ = 0;
}

}  // namespace lhp
