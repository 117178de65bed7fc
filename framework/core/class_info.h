#pragma once
// Run-time class information of our own classes: the class name, the parent
// class, the virtual constructor, the instance size and the ordered table of
// published properties (ancestors first), and Object, the base of every class
// that has it. Property access by name, the class registry, the stream files,
// conditions, grids and loaders all work from it. Classes describe themselves
// with the builder of class_builder.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/assert.h"
#include "base/codepage.h"
#include "base/exceptions.h"
#include "framework/core/reflected_values.h"

namespace lhp {

class Object;
class ClassInfo;

// A class name that is not registered.
class EClassNotFound : public Exception {
 public:
  using Exception::Exception;
};

enum class StoredKind : std::uint8_t { Never, Always, PerObject };

// The class of a class-kind property, found on first use: a class may publish
// a property of its own class (or of a class that refers back to it), whose
// class information is still being built when the property is declared.
class ClassRef {
 public:
  ClassRef() = default;
  ClassRef(const ClassInfo* c) : resolved_(c) {}  // NOLINT: implicit by design
  ClassRef& operator=(const ClassInfo* c) {
    resolved_ = c;
    resolver_ = nullptr;
    return *this;
  }
  void setResolver(const ClassInfo& (*resolver)()) {
    resolver_ = resolver;
    resolved_ = nullptr;
  }
  // nullptr when the property names no class.
  const ClassInfo* get() const {
    if (!resolved_ && resolver_) resolved_ = &resolver_();
    return resolved_;
  }
  operator const ClassInfo*() const { return get(); }  // NOLINT: implicit by design
  const ClassInfo* operator->() const { return &**this; }
  const ClassInfo& operator*() const {
    const ClassInfo* c = get();
    LHP_ASSERT(c != nullptr, "dereferencing a class reference that names no class");
    return *c;
  }

 private:
  mutable const ClassInfo* resolved_ = nullptr;
  const ClassInfo& (*resolver_)() = nullptr;
};

// One accessor of a property: a single pointer to a small block, made once
// when the class describes itself, holding a plain function and what it was
// made with (a member pointer, a field pointer or a closure). Empty until
// assigned; tests as false when empty. Copying copies the block.
template <class Sig>
class Accessor;

template <class R, class... A>
class Accessor<R(A...)> {
  struct Block {
    R (*call)(const Block&, A...);
    Block* (*clone)(const Block&);
    void (*destroy)(Block*);
  };
  template <class F>
  struct BlockOf : Block {
    F f;
  };

 public:
  Accessor() noexcept = default;
  Accessor(std::nullptr_t) noexcept {}  // NOLINT: implicit by design
  template <class F, class D = std::decay_t<F>,
            class = std::enable_if_t<!std::is_same_v<D, Accessor> && !std::is_same_v<D, std::nullptr_t> &&
                                     std::is_invocable_r_v<R, const D&, A...>>>
  Accessor(F&& f)  // NOLINT: implicit by design, as a std::function
      : block_(new BlockOf<D>{{&callOf<D>, &cloneOf<D>, &destroyOf<D>}, std::forward<F>(f)}) {}
  Accessor(const Accessor& o) : block_(o.block_ ? o.block_->clone(*o.block_) : nullptr) {}
  Accessor(Accessor&& o) noexcept : block_(std::exchange(o.block_, nullptr)) {}
  Accessor& operator=(Accessor o) noexcept {
    std::swap(block_, o.block_);
    return *this;
  }
  ~Accessor() {
    if (block_) block_->destroy(block_);
  }

  explicit operator bool() const noexcept { return block_ != nullptr; }
  R operator()(A... a) const {
    LHP_ASSERT(block_ != nullptr, "calling an accessor the property does not have");
    return block_->call(*block_, std::forward<A>(a)...);
  }

 private:
  template <class D>
  static R callOf(const Block& b, A... a) {
    return static_cast<const BlockOf<D>&>(b).f(std::forward<A>(a)...);
  }
  template <class D>
  static Block* cloneOf(const Block& b) {
    return new BlockOf<D>(static_cast<const BlockOf<D>&>(b));
  }
  template <class D>
  static void destroyOf(Block* b) {
    delete static_cast<BlockOf<D>*>(b);
  }

  Block* block_ = nullptr;
};

// One published property. The accessors are grouped by value family, and the
// kind fixes the family, so a property has at most one getter and one setter
// set: ordinal kinds (integer, char, enumeration, set, wide char) use getOrd
// and setOrd, float getFloat/setFloat, the string kinds (short, long and wide
// strings, UTF-8) getStr/setStr, class getObj/setObj, int64 getOrd/setOrd,
// method getMethod/setMethod. A property without a setter is read-only, one
// without a getter write-only.
struct PropInfo {
  std::string name;
  TypeKind kind = TypeKind::Unknown;
  OrdType ordType = OrdType::SLong;
  FloatType floatType = FloatType::Double;
  StoredKind stored = StoredKind::Always;
  bool hasDefault = false;
  int index = -1;                        // position in the owning class's flattened table
  const EnumType* enumType = nullptr;    // enumeration values; for a set, its member type
  ClassRef classType;                    // class of a class-kind property
  std::int64_t defaultOrdinal = 0;       // the declared default of an ordinal property
  Accessor<bool(const Object&)> storedTest;  // StoredKind::PerObject
  // A string property whose read answers a derived form of what it keeps:
  // the kept value, which a save writes and a copy takes (the setter takes
  // it back on load). Empty: the read is what is kept.
  Accessor<std::string(const Object&)> getSavedStr;

  Accessor<std::int64_t(const Object&)> getOrd;
  Accessor<void(Object&, std::int64_t)> setOrd;
  Accessor<double(const Object&)> getFloat;
  Accessor<void(Object&, double)> setFloat;
  Accessor<std::string(const Object&)> getStr;
  Accessor<void(Object&, const std::string&)> setStr;
  Accessor<Object*(const Object&)> getObj;
  Accessor<void(Object&, Object*)> setObj;
  Accessor<MethodRef(const Object&)> getMethod;
  Accessor<void(Object&, MethodRef)> setMethod;

  bool readable() const { return getOrd || getFloat || getStr || getObj || getMethod; }
  bool writable() const { return setOrd || setFloat || setStr || setObj || setMethod; }
  bool isStoredFor(const Object& o) const {
    switch (stored) {
      case StoredKind::Never: return false;
      case StoredKind::Always: return true;
      case StoredKind::PerObject: return storedTest ? storedTest(o) : true;
    }
    return true;
  }
  // The value a save writes for a string property.
  std::string savedStr(const Object& o) const { return getSavedStr ? getSavedStr(o) : getStr(o); }
  bool isOrdinal() const {
    return kind == TypeKind::Integer || kind == TypeKind::Char || kind == TypeKind::Enumeration ||
           kind == TypeKind::Set || kind == TypeKind::WChar;
  }
  bool isString() const {
    return kind == TypeKind::String || kind == TypeKind::LString || kind == TypeKind::WString;
  }
};

class ClassInfo {
 public:
  using Factory = Object* (*)();

  ClassInfo(std::string name, const ClassInfo* parent, std::size_t instanceSize, Factory factory,
            bool isElement);
  ClassInfo(const ClassInfo&) = delete;
  ClassInfo& operator=(const ClassInfo&) = delete;

  const std::string& name() const { return name_; }
  const ClassInfo* parent() const { return parent_; }
  std::size_t instanceSize() const { return instanceSize_; }
  // The virtual constructor: a new object of this class, fully constructed
  // (afterConstruction has run); nullptr for classes that cannot be created.
  Object* create() const;
  bool canCreate() const { return factory_ != nullptr; }
  // True for TElement and its descendants; other classes are pseudo classes
  // (string lists, forms) that only describe property values.
  bool isElementClass() const { return isElement_; }
  // Inline: As<T> runs it for every element walked.
  bool inheritsFrom(const ClassInfo& other) const {
    return other.depth_ <= depth_ && lineage_[other.depth_] == &other;
  }

  // The flattened table: ancestors' properties first.
  const std::vector<const PropInfo*>& properties() const { return props_; }
  int propertyCount() const { return static_cast<int>(props_.size()); }
  const PropInfo* property(int i) const {
    return i >= 0 && i < propertyCount() ? props_[static_cast<std::size_t>(i)] : nullptr;
  }
  // Index of the property of that name ignoring the case of A..Z; -1 when none or empty.
  int indexOf(std::string_view propName) const;
  const PropInfo* find(std::string_view propName) const { return property(indexOf(propName)); }

  // The properties the class itself declares, so far while it is being built.
  int ownPropertyCount() const { return static_cast<int>(own_.size()); }

  // Used by the builder.
  PropInfo& addProperty(PropInfo p);
  void finish();

 private:
  std::string name_;
  const ClassInfo* parent_;
  // The class and its ancestors, the root first: an inheritance test is one
  // look at the other class's depth, as As<T> runs for every element walked.
  std::vector<const ClassInfo*> lineage_;
  // The class's place in its lineage (the root's is 0), kept beside it.
  std::size_t depth_ = 0;
  std::size_t instanceSize_;
  Factory factory_;
  bool isElement_;
  std::vector<std::unique_ptr<PropInfo>> own_;
  std::vector<const PropInfo*> props_;
  // Looked up with the caller's spelling as it stands: every property write
  // by name goes through here, so the search makes no upper-cased copy.
  struct NoCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
      std::size_t h = 14695981039346656037ull;
      for (char c : s) h = (h ^ static_cast<unsigned char>(UpperCaseAscii(c))) * 1099511628211ull;
      return h;
    }
  };
  struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return SameTextAscii(a, b); }
  };
  std::unordered_map<std::string, int, NoCaseHash, NoCaseEqual> byUpperName_;
};

// The base of every class that has class information.
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  static const ClassInfo& staticClass();
  virtual const ClassInfo& classInfo() const { return staticClass(); }
  const std::string& ClassName() const { return classInfo().name(); }
  bool InheritsFrom(const ClassInfo& c) const { return classInfo().inheritsFrom(c); }
  template <class T>
  bool is() const {
    return classInfo().inheritsFrom(T::staticClass());
  }

  // Runs after the constructor when an object is made through its class's
  // factory, so that work which Delphi's constructors did with virtual calls
  // reaches the most derived class.
  virtual void afterConstruction() {}

  // Objects of a size come and go by the thousand (a compartment's tree is
  // built and freed for every compartment checked): their memory is kept for
  // the next object of that size (object_memory.cpp).
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
  static void* operator new(std::size_t size, std::align_val_t align);
  static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept;

 private:
  friend class ObjectHandles;
  mutable std::uint32_t handle_ = 0;  // 0: none given yet
};

// A checked cast over our own hierarchy: nullptr when o is not a T.
template <class T>
T* As(Object* o) {
  return o && o->is<T>() ? static_cast<T*>(o) : nullptr;
}
template <class T>
const T* As(const Object* o) {
  return o && o->is<T>() ? static_cast<const T*>(o) : nullptr;
}

}  // namespace lhp
