#pragma once
// The builder of a class's published-property table and the two macros that
// declare and define a class's information.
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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "framework/core/class_info.h"
#include "framework/core/reflected_values.h"

namespace lhp {

// ---- class declaration ----------------------------------------------------------

// staticClass answers in place once the class is built: every checked cast
// and class test asks it, and the virtual classInfo behind them.
#define LHP_CLASS(T, P)                                                              \
 public:                                                                             \
  using Inherited = P;                                                               \
  static const ::lhp::ClassInfo& staticClass() {                                     \
    if (const ::lhp::ClassInfo* built = builtClass_.load(std::memory_order_acquire)) \
      return *built;                                                                 \
    return buildClass();                                                             \
  }                                                                                  \
  const ::lhp::ClassInfo& classInfo() const override { return staticClass(); }       \
                                                                                     \
 private:                                                                            \
  static const ::lhp::ClassInfo& buildClass();                                       \
  static inline std::atomic<const ::lhp::ClassInfo*> builtClass_{nullptr};           \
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

template <class T>
struct IsStdFunction : std::false_type {};
template <class Sig>
struct IsStdFunction<std::function<Sig>> : std::true_type {};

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
  // The class a class-typed property names, for a getter that answers a
  // base of it (a class declared in a layer above the publishing one).
  PropBuilder& ofClass(const ClassInfo& (*resolver)()) {
    p_.classType.setResolver(resolver);
    return *this;
  }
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
    if (test) {
      p_.storedTest = std::move(test);
    } else {
      p_.storedTest = nullptr;
    }
    return *this;
  }
  // The kept value of a string property whose read derives another form.
  template <class C>
  PropBuilder& savedFrom(std::string C::*member) {
    p_.getSavedStr = [member](const Object& o) -> std::string { return static_cast<const C&>(o).*member; };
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

  // The class being described (its own properties so far, for callers that
  // publish in families and record where each lies).
  ClassInfo& classInfo() { return info_; }

  // A field, read and written directly.
  template <class V>
  PropBuilder field(std::string name, V C::*member) {
    return add<V>(std::move(name), [member](const C& c) -> V { return c.*member; },
                  [member](C& c, const V& v) { c.*member = v; });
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
    // The setter's own parameter type: a value is copied once, into it; a
    // reference is passed on.
    return add<V>(std::move(name), [getter](const C& c) -> V { return (c.*getter)(); },
                  [setter](C& c, A a) { (c.*setter)(std::forward<A>(a)); });
  }
  // Getter member function and a field written directly.
  template <class R, class V>
  PropBuilder prop(std::string name, R (C::*getter)() const, V C::*member) {
    return add<V>(std::move(name), [getter](const C& c) -> V { return (c.*getter)(); },
                  [member](C& c, const V& v) { c.*member = v; });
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
    return add<V>(std::move(name), nullptr, [setter](C& c, A a) { (c.*setter)(std::forward<A>(a)); });
  }
  // Lambdas: one accessor may serve a family of properties (capture an index).
  // The callables are kept as they come, each called straight from its
  // accessor; a std::function, which may be empty, is taken as one.
  template <class V, class G, class S>
  PropBuilder computed(std::string name, G getter, S setter) {
    if constexpr (detail::IsStdFunction<G>::value || detail::IsStdFunction<S>::value) {
      std::function<V(const C&)> get;
      std::function<void(C&, V)> set;
      if constexpr (!std::is_same_v<G, std::nullptr_t>) get = std::move(getter);
      if constexpr (!std::is_same_v<S, std::nullptr_t>) set = std::move(setter);
      if (get && set) return add<V>(std::move(name), get, set);
      if (get) return add<V>(std::move(name), get, nullptr);
      if (set) return add<V>(std::move(name), nullptr, set);
      return add<V>(std::move(name), nullptr, nullptr);
    } else {
      return add<V>(std::move(name), std::move(getter), std::move(setter));
    }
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
// The parent named in LHP_CLASS must be a proper base of T: a wrong parent
// would give the class its table and its place in every InheritsFrom test.
#define LHP_DEFINE_CLASS(T, ...)                                                               \
  static_assert(std::is_base_of_v<T::Inherited, T> && !std::is_same_v<T::Inherited, T>,        \
                #T ": the parent named in LHP_CLASS is not a base class of it");              \
  const ::lhp::ClassInfo& T::buildClass() {                                                    \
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
    builtClass_.store(info, std::memory_order_release);                                        \
    return *info;                                                                              \
  }

// A class without own published properties.
#define LHP_DEFINE_CLASS_NOPROPS(T) LHP_DEFINE_CLASS(T, [](::lhp::ClassBuilder<T>&) {})

}  // namespace lhp
