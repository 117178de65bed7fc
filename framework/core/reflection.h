#pragma once
// Run-time class information of our own classes: the class name, the parent
// class, the virtual constructor, the instance size and the ordered table of
// published properties (ancestors first). Property access by name, the class
// registry, the stream files, conditions, grids and loaders all work from it.
//
// Kinds are numbered as the kind bytes of the framework stream files:
//   0 unknown, 1 integer, 2 char, 3 enumeration (also Boolean), 4 float (also
//   date and time), 5 short string, 6 set, 7 class, 8 method, 9 wide char,
//   10 long string, 11 wide string, 12 variant, 13 array, 14 record,
//   15 interface, 16 64-bit integer, 17 dynamic array.
//
// A class declares itself with LHP_CLASS(TName, TParent) in its body and
// builds its table once, in its .cpp, with LHP_DEFINE_CLASS:
//
//   LHP_DEFINE_CLASS(TEntity, [](auto& b) {
//     b.writeOnly("NextElement", &TEntity::SetNextElement);
//     b.readOnly("Count", &TEntity::Count);
//   })
//
// Declaration order is table order. Building the table happens on first use
// of staticClass(); nothing runs in static initialisers. Registering classes
// for creation by name is an explicit call (class_registry.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/exceptions.h"

namespace lhp {

class Object;
class ClassInfo;

enum class TypeKind : std::uint8_t {
  Unknown = 0,
  Integer = 1,
  Char = 2,
  Enumeration = 3,
  Float = 4,
  String = 5,
  Set = 6,
  Class = 7,
  Method = 8,
  WChar = 9,
  LString = 10,
  WString = 11,
  Variant = 12,
  Array = 13,
  Record = 14,
  Interface = 15,
  Int64 = 16,
  DynArray = 17,
};

const char* TypeKindName(TypeKind kind);

// Width and signedness of an ordinal value (Delphi's TOrdType).
enum class OrdType : std::uint8_t { SByte, UByte, SWord, UWord, SLong, ULong };
// Delphi's TFloatType; DateTime marks a TDateTime float.
enum class FloatType : std::uint8_t { Single, Double, Extended, Comp, Currency, DateTime };

// A class name that is not registered.
class EClassNotFound : public Exception {
 public:
  using Exception::Exception;
};

// An enumeration type: its name and the names of its values in ordinal order.
struct EnumType {
  std::string name;
  std::vector<std::string> values;
  // The ordinal of a value name, ignoring the case of A..Z; -1 when none.
  int indexOf(std::string_view valueName) const;
};

const EnumType& BooleanType();

// A set of up to 32 members of an enumeration; member n is bit n.
template <class E>
struct Set {
  std::uint32_t bits = 0;
  constexpr Set() = default;
  constexpr explicit Set(std::uint32_t b) : bits(b) {}
  constexpr bool contains(E e) const { return (bits >> static_cast<unsigned>(e)) & 1u; }
  constexpr Set& include(E e) {
    bits |= 1u << static_cast<unsigned>(e);
    return *this;
  }
  constexpr Set& exclude(E e) {
    bits &= ~(1u << static_cast<unsigned>(e));
    return *this;
  }
  friend constexpr bool operator==(Set a, Set b) { return a.bits == b.bits; }
};

// A date and time as Delphi keeps it: days since 30.12.1899, the time of day as the fraction.
struct TDateTime {
  double value = 0;
  friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.value == b.value; }
};

// A text that travels as a Delphi short string (kind 5) rather than a long string.
struct ShortStr {
  std::string text;
  friend bool operator==(const ShortStr&, const ShortStr&) = default;
};

// A method reference (Delphi's TMethod): the object's handle and a method number.
struct MethodRef {
  std::int32_t code = 0;
  std::int32_t data = 0;
  friend constexpr bool operator==(MethodRef, MethodRef) = default;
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
  const ClassInfo* get() const {
    if (!resolved_ && resolver_) resolved_ = &resolver_();
    return resolved_;
  }
  operator const ClassInfo*() const { return get(); }  // NOLINT: implicit by design
  const ClassInfo* operator->() const { return get(); }
  const ClassInfo& operator*() const { return *get(); }

 private:
  mutable const ClassInfo* resolved_ = nullptr;
  const ClassInfo& (*resolver_)() = nullptr;
};

// One published property. Accessors are type-erased per value family; the
// family is fixed by the kind: ordinal kinds (integer, char, enumeration, set,
// class handles are not ordinal here: class has its own), float, string
// (short and long strings and wide strings, UTF-8), object, int64, method.
struct PropInfo {
  std::string name;
  TypeKind kind = TypeKind::Unknown;
  OrdType ordType = OrdType::SLong;
  FloatType floatType = FloatType::Double;
  const EnumType* enumType = nullptr;    // enumeration values; for a set, its member type
  ClassRef classType;                    // class of a class-kind property
  int index = -1;                        // position in the owning class's flattened table
  StoredKind stored = StoredKind::Always;
  std::function<bool(const Object&)> storedTest;  // StoredKind::PerObject
  bool hasDefault = false;
  std::int64_t defaultOrdinal = 0;  // the declared default of an ordinal property

  std::function<std::int64_t(const Object&)> getOrd;
  std::function<void(Object&, std::int64_t)> setOrd;
  std::function<double(const Object&)> getFloat;
  std::function<void(Object&, double)> setFloat;
  std::function<std::string(const Object&)> getStr;
  std::function<void(Object&, const std::string&)> setStr;
  std::function<Object*(const Object&)> getObj;
  std::function<void(Object&, Object*)> setObj;
  std::function<MethodRef(const Object&)> getMethod;
  std::function<void(Object&, MethodRef)> setMethod;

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
  bool inheritsFrom(const ClassInfo& other) const;

  // The flattened table: ancestors' properties first.
  const std::vector<const PropInfo*>& properties() const { return props_; }
  int propertyCount() const { return static_cast<int>(props_.size()); }
  const PropInfo* property(int i) const {
    return i >= 0 && i < propertyCount() ? props_[static_cast<std::size_t>(i)] : nullptr;
  }
  // Index of the property of that name ignoring the case of A..Z; -1 when none or empty.
  int indexOf(std::string_view propName) const;
  const PropInfo* find(std::string_view propName) const { return property(indexOf(propName)); }

  // Used by the builder.
  PropInfo& addProperty(PropInfo p);
  void finish();

 private:
  std::string name_;
  const ClassInfo* parent_;
  std::size_t instanceSize_;
  Factory factory_;
  bool isElement_;
  std::vector<std::unique_ptr<PropInfo>> own_;
  std::vector<const PropInfo*> props_;
  std::unordered_map<std::string, int> byUpperName_;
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

// Numbers that identify live objects within one run. A handle is given on
// request, never reused within the run and dropped when the object dies, so
// that a number read back from a text, a script or a message either finds
// the same object or finds nothing.
class ObjectHandles {
 public:
  static std::uint32_t handleOf(const Object* o);  // 0 for nullptr
  static Object* find(std::uint32_t handle);        // nullptr when dead or unknown
  static void forget(const Object* o);              // called by ~Object

 private:
  static std::unordered_map<std::uint32_t, const Object*>& table();
};

// A reference that does not own its object and reads as nullptr once the object is gone.
template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(T* o) : handle_(ObjectHandles::handleOf(o)) {}  // NOLINT: implicit by design
  WeakRef& operator=(T* o) {
    handle_ = ObjectHandles::handleOf(o);
    return *this;
  }
  T* get() const { return handle_ ? static_cast<T*>(ObjectHandles::find(handle_)) : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { handle_ = 0; }

 private:
  std::uint32_t handle_ = 0;
};

// ---- enumeration types of our own -------------------------------------------------

// The enumeration type of E; declared for each published enum with LHP_ENUM,
// written at global scope (outside every namespace) after the enum.
template <class E>
const EnumType& EnumTypeOf();

#define LHP_ENUM(E, ...)                                    \
  template <>                                               \
  inline const ::lhp::EnumType& ::lhp::EnumTypeOf<E>() {    \
    static const ::lhp::EnumType t{#E, {__VA_ARGS__}};      \
    return t;                                               \
  }

// ---- class declaration ----------------------------------------------------------

#define LHP_CLASS(T, P)                                                   \
 public:                                                                  \
  using Inherited = P;                                                    \
  static const ::lhp::ClassInfo& staticClass();                           \
  const ::lhp::ClassInfo& classInfo() const override { return staticClass(); } \
                                                                          \
 private:

namespace detail {

template <class T>
constexpr bool isElementType();

template <class T>
Object* factoryOf() {
  if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>) {
    return nullptr;
  } else {
    T* t = new T();
    t->afterConstruction();
    return t;
  }
}

template <class T>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<Set<E>> : std::true_type {
  using Member = E;
};

template <class T>
struct IsObjectPtr : std::false_type {};
template <class T>
struct IsObjectPtr<T*> : std::bool_constant<std::is_base_of_v<Object, T>> {
  using Pointee = T;
};

// The kind and type details of a C++ property type.
template <class V>
void describe(PropInfo& p) {
  using T = std::remove_cv_t<std::remove_reference_t<V>>;
  if constexpr (std::is_same_v<T, bool>) {
    p.kind = TypeKind::Enumeration;
    p.ordType = OrdType::UByte;
    p.enumType = &BooleanType();
  } else if constexpr (std::is_same_v<T, char>) {
    p.kind = TypeKind::Char;
    p.ordType = OrdType::UByte;
  } else if constexpr (std::is_enum_v<T>) {
    p.kind = TypeKind::Enumeration;
    p.ordType = OrdType::UByte;
    p.enumType = &EnumTypeOf<T>();
  } else if constexpr (IsSet<T>::value) {
    p.kind = TypeKind::Set;
    p.ordType = OrdType::ULong;
    p.enumType = &EnumTypeOf<typename IsSet<T>::Member>();
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    p.kind = TypeKind::Int64;
  } else if constexpr (std::is_integral_v<T>) {
    p.kind = TypeKind::Integer;
    if constexpr (sizeof(T) == 1) {
      p.ordType = std::is_signed_v<T> ? OrdType::SByte : OrdType::UByte;
    } else if constexpr (sizeof(T) == 2) {
      p.ordType = std::is_signed_v<T> ? OrdType::SWord : OrdType::UWord;
    } else {
      p.ordType = std::is_signed_v<T> ? OrdType::SLong : OrdType::ULong;
    }
  } else if constexpr (std::is_same_v<T, float>) {
    p.kind = TypeKind::Float;
    p.floatType = FloatType::Single;
  } else if constexpr (std::is_same_v<T, double>) {
    p.kind = TypeKind::Float;
    p.floatType = FloatType::Double;
  } else if constexpr (std::is_same_v<T, TDateTime>) {
    p.kind = TypeKind::Float;
    p.floatType = FloatType::DateTime;
  } else if constexpr (std::is_same_v<T, std::string>) {
    p.kind = TypeKind::LString;
  } else if constexpr (std::is_same_v<T, ShortStr>) {
    p.kind = TypeKind::String;
  } else if constexpr (std::is_same_v<T, MethodRef>) {
    p.kind = TypeKind::Method;
  } else if constexpr (IsObjectPtr<T>::value) {
    p.kind = TypeKind::Class;
    p.classType.setResolver(&IsObjectPtr<T>::Pointee::staticClass);
  } else {
    static_assert(sizeof(T) == 0, "no published kind for this type");
  }
}

template <class V>
std::int64_t toOrd(const V& v) {
  using T = std::remove_cv_t<std::remove_reference_t<V>>;
  if constexpr (IsSet<T>::value) {
    return static_cast<std::int64_t>(v.bits);
  } else if constexpr (std::is_same_v<T, char>) {
    return static_cast<unsigned char>(v);
  } else {
    return static_cast<std::int64_t>(v);
  }
}

template <class T>
T fromOrd(std::int64_t n) {
  if constexpr (IsSet<T>::value) {
    return T(static_cast<std::uint32_t>(n));
  } else if constexpr (std::is_same_v<T, bool>) {
    return n != 0;
  } else {
    return static_cast<T>(n);
  }
}

// Wires a getter and a setter of value type T into the accessor family of its kind.
template <class C, class T, class G, class S>
void wire(PropInfo& p, G getter, S setter) {
  if constexpr (std::is_same_v<T, std::int64_t>) {
    if constexpr (!std::is_same_v<G, std::nullptr_t>)
      p.getOrd = [getter](const Object& o) -> std::int64_t { return getter(static_cast<const C&>(o)); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      p.setOrd = [setter](Object& o, std::int64_t v) { setter(static_cast<C&>(o), v); };
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T> || IsSet<T>::value) {
    if constexpr (!std::is_same_v<G, std::nullptr_t>)
      p.getOrd = [getter](const Object& o) -> std::int64_t { return toOrd(getter(static_cast<const C&>(o))); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      p.setOrd = [setter](Object& o, std::int64_t v) { setter(static_cast<C&>(o), fromOrd<T>(v)); };
  } else if constexpr (std::is_floating_point_v<T>) {
    if constexpr (!std::is_same_v<G, std::nullptr_t>)
      p.getFloat = [getter](const Object& o) -> double { return getter(static_cast<const C&>(o)); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      p.setFloat = [setter](Object& o, double v) { setter(static_cast<C&>(o), static_cast<T>(v)); };
  } else if constexpr (std::is_same_v<T, TDateTime>) {
    if constexpr (!std::is_same_v<G, std::nullptr_t>)
      p.getFloat = [getter](const Object& o) -> double { return getter(static_cast<const C&>(o)).value; };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      p.setFloat = [setter](Object& o, double v) { setter(static_cast<C&>(o), TDateTime{v}); };
  } else if constexpr (std::is_same_v<T, std::string>) {
    if constexpr (!std::is_same_v<G, std::nullptr_t>)
      p.getStr = [getter](const Object& o) -> std::string { return getter(static_cast<const C&>(o)); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      p.setStr = [setter](Object& o, const std::string& v) { setter(static_cast<C&>(o), v); };
  } else if constexpr (std::is_same_v<T, ShortStr>) {
    if constexpr (!std::is_same_v<G, std::nullptr_t>)
      p.getStr = [getter](const Object& o) -> std::string { return getter(static_cast<const C&>(o)).text; };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      p.setStr = [setter](Object& o, const std::string& v) { setter(static_cast<C&>(o), ShortStr{v}); };
  } else if constexpr (std::is_same_v<T, MethodRef>) {
    if constexpr (!std::is_same_v<G, std::nullptr_t>)
      p.getMethod = [getter](const Object& o) -> MethodRef { return getter(static_cast<const C&>(o)); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      p.setMethod = [setter](Object& o, MethodRef v) { setter(static_cast<C&>(o), v); };
  } else if constexpr (IsObjectPtr<T>::value) {
    using P = typename IsObjectPtr<T>::Pointee;
    if constexpr (!std::is_same_v<G, std::nullptr_t>)
      p.getObj = [getter](const Object& o) -> Object* { return getter(static_cast<const C&>(o)); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      p.setObj = [setter](Object& o, Object* v) { setter(static_cast<C&>(o), static_cast<P*>(v)); };
  }
}

template <class F>
struct MemberFnTraits;
template <class C, class R>
struct MemberFnTraits<R (C::*)() const> {
  using Value = std::remove_cv_t<std::remove_reference_t<R>>;
};
template <class C, class A>
struct MemberFnTraits<void (C::*)(A)> {
  using Value = std::remove_cv_t<std::remove_reference_t<A>>;
};

}  // namespace detail

// Fluent details of one property while its class is being described.
class PropBuilder {
 public:
  explicit PropBuilder(PropInfo& p) : p_(p) {}
  PropBuilder& neverStored() {
    p_.stored = StoredKind::Never;
    return *this;
  }
  template <class C>
  PropBuilder& storedIf(bool (C::*test)() const) {
    p_.stored = StoredKind::PerObject;
    p_.storedTest = [test](const Object& o) { return (static_cast<const C&>(o).*test)(); };
    return *this;
  }
  PropBuilder& storedIf(std::function<bool(const Object&)> test) {
    p_.stored = StoredKind::PerObject;
    p_.storedTest = std::move(test);
    return *this;
  }
  PropBuilder& defaultValue(std::int64_t ordinal) {
    p_.hasDefault = true;
    p_.defaultOrdinal = ordinal;
    return *this;
  }
  // Marks a string property as a short string (kind 5) or a float as TDateTime.
  PropBuilder& kind(TypeKind k) {
    p_.kind = k;
    return *this;
  }
  PropBuilder& floatType(FloatType f) {
    p_.floatType = f;
    return *this;
  }
  PropInfo& info() { return p_; }

 private:
  PropInfo& p_;
};

// Describes the published properties of class C.
template <class C>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  // A field, read and written directly.
  template <class V>
  PropBuilder field(std::string name, V C::*member) {
    return add<V>(std::move(name), [member](const C& c) -> V { return c.*member; },
                  [member](C& c, V v) { c.*member = std::move(v); });
  }
  // A read-only field.
  template <class V>
  PropBuilder readOnlyField(std::string name, V C::*member) {
    return add<V>(std::move(name), [member](const C& c) -> V { return c.*member; }, nullptr);
  }
  // Getter and setter member functions (either may be virtual).
  template <class R, class A>
  PropBuilder prop(std::string name, R (C::*getter)() const, void (C::*setter)(A)) {
    using V = std::remove_cv_t<std::remove_reference_t<R>>;
    return add<V>(std::move(name), [getter](const C& c) -> V { return (c.*getter)(); },
                  [setter](C& c, V v) { (c.*setter)(std::move(v)); });
  }
  // Getter member function and a field written directly.
  template <class R, class V>
  PropBuilder prop(std::string name, R (C::*getter)() const, V C::*member) {
    return add<V>(std::move(name), [getter](const C& c) -> V { return (c.*getter)(); },
                  [member](C& c, V v) { c.*member = std::move(v); });
  }
  template <class R>
  PropBuilder readOnly(std::string name, R (C::*getter)() const) {
    using V = std::remove_cv_t<std::remove_reference_t<R>>;
    return add<V>(std::move(name), [getter](const C& c) -> V { return (c.*getter)(); }, nullptr);
  }
  // A write-only property: a command.
  template <class A>
  PropBuilder writeOnly(std::string name, void (C::*setter)(A)) {
    using V = std::remove_cv_t<std::remove_reference_t<A>>;
    return add<V>(std::move(name), nullptr, [setter](C& c, V v) { (c.*setter)(std::move(v)); });
  }
  // Lambdas: one accessor may serve a family of properties (capture an index).
  template <class V>
  PropBuilder computed(std::string name, std::function<V(const C&)> getter,
                       std::function<void(C&, V)> setter) {
    if (getter && setter) return add<V>(std::move(name), getter, setter);
    if (getter) return add<V>(std::move(name), getter, nullptr);
    if (setter) return add<V>(std::move(name), nullptr, setter);
    return add<V>(std::move(name), nullptr, nullptr);
  }

 private:
  template <class V, class G, class S>
  PropBuilder add(std::string name, G getter, S setter) {
    PropInfo p;
    p.name = std::move(name);
    detail::describe<V>(p);
    detail::wire<C, V>(p, getter, setter);
    return PropBuilder(info_.addProperty(std::move(p)));
  }

  ClassInfo& info_;
};

namespace detail {
template <class T>
ClassInfo* makeClassInfo(const char* name, const ClassInfo* parent, bool isElement) {
  return new ClassInfo(name, parent, sizeof(T), &factoryOf<T>, isElement);
}
bool inheritsFromElement(const ClassInfo* parent, std::string_view name);
}  // namespace detail

// Defines T::staticClass(); describe(builder) declares T's own properties.
#define LHP_DEFINE_CLASS(T, ...)                                                               \
  const ::lhp::ClassInfo& T::staticClass() {                                                   \
    static const ::lhp::ClassInfo* info = [] {                                                 \
      const ::lhp::ClassInfo* parent = &T::Inherited::staticClass();                           \
      ::lhp::ClassInfo* c = ::lhp::detail::makeClassInfo<T>(                                   \
          #T, parent, ::lhp::detail::inheritsFromElement(parent, #T));                         \
      ::lhp::ClassBuilder<T> b(*c);                                                            \
      auto describe = __VA_ARGS__;                                                             \
      describe(b);                                                                             \
      c->finish();                                                                             \
      return c;                                                                                \
    }();                                                                                       \
    return *info;                                                                              \
  }

// A class without own published properties.
#define LHP_DEFINE_CLASS_NOPROPS(T) LHP_DEFINE_CLASS(T, [](::lhp::ClassBuilder<T>&) {})

}  // namespace lhp

LHP_ENUM(lhp::TypeKind, "tkUnknown", "tkInteger", "tkChar", "tkEnumeration", "tkFloat", "tkString",
         "tkSet", "tkClass", "tkMethod", "tkWChar", "tkLString", "tkWString", "tkVariant", "tkArray",
         "tkRecord", "tkInterface", "tkInt64", "tkDynArray")
