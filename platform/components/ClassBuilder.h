// TClassBuilder: how a class declares its published properties and its methods.
//
// A class with published properties overrides ClassInfo() and builds its table once, in its .cpp:
//
//   // header
//   class TZelButton : public TComponent {
//    public:
//     static const TClassInfo& StaticClassInfo();
//     const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
//     bool Enabled() const;  void SetEnabled(bool value);
//     std::function<void(TComponent* Sender)> OnClick;
//     ...
//   };
//
//   // .cpp
//   const TClassInfo& TZelButton::StaticClassInfo() {
//     static const TClassInfo info = TClassBuilder<TZelButton>("TZelButton", TComponent::StaticClassInfo())
//         .Bool("Enabled", &TZelButton::Enabled, &TZelButton::SetEnabled, true)
//         .String("Caption", &TZelButton::Caption, &TZelButton::SetCaption, "")
//         .Event("OnClick", &TZelButton::OnClick)
//         .Build();
//     return info;
//   }
//
// Properties are listed in declaration order; getters are const member functions, setters run the
// class's own normalisation. The last argument is the declared default: a value equal to it is not
// written back (std::nullopt: always written). Nested objects and collections are registered with
// their non-const getter. A root class (a form, a module) lists the methods its description may
// name in event properties with .Method("ZelButton1Click", &TMainForm::ZelButton1Click); the
// method's signature must be the event's. Component classes that descriptions create by class name
// are also registered by name once at start-up: RegisterClass<TZelButton>() (Component.h).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/components/Collection.h"
#include "platform/components/Colors.h"
#include "platform/components/Component.h"
#include "platform/components/Persistent.h"
#include "platform/components/Properties.h"
#include "platform/core/CompactFunction.h"
#include "platform/core/Set.h"

namespace zel {

template <class T>
class TClassBuilder {
  template <class G>
  using ValueOf = std::remove_cvref_t<std::invoke_result_t<G, const T&>>;

 public:
  TClassBuilder(std::string className, const TClassInfo& parent) : info_(std::move(className), &parent) {}

  template <class G, class S>
  TClassBuilder& Bool(std::string name, G get, S set, std::optional<bool> def) {
    return Value(std::move(name), TPropKind::Bool, get, set, def,
                 [](const TPropValue& v) { return std::get<bool>(v); });
  }

  // Integral getters of any width; the reader checks the value against the type's range.
  template <class G, class S>
  TClassBuilder& Integer(std::string name, G get, S set, std::optional<int64_t> def) {
    using V = ValueOf<G>;
    static_assert(std::is_integral_v<V> && sizeof(V) <= 4, "Integer: a 32-bit or narrower getter");
    Value(std::move(name), TPropKind::Integer, get, set, def,
          [](const TPropValue& v) { return static_cast<V>(std::get<int64_t>(v)); });
    Range(std::numeric_limits<V>::min(), std::numeric_limits<V>::max());
    return *this;
  }

  template <class G, class S>
  TClassBuilder& Int64(std::string name, G get, S set, std::optional<int64_t> def) {
    Value(std::move(name), TPropKind::Int64, get, set, def,
          [](const TPropValue& v) { return std::get<int64_t>(v); });
    Range(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    return *this;
  }

  template <class G, class S>
  TClassBuilder& Double(std::string name, G get, S set, std::optional<double> def) {
    return Value(std::move(name), TPropKind::Double, get, set, def,
                 [](const TPropValue& v) { return std::get<double>(v); });
  }

  template <class G, class S>
  TClassBuilder& String(std::string name, G get, S set, std::optional<std::string> def) {
    return Value(std::move(name), TPropKind::String, get, set, def,
                 [](const TPropValue& v) -> const std::string& { return std::get<std::string>(v); });
  }

  template <class G, class S>
  TClassBuilder& Color(std::string name, G get, S set, std::optional<TColor> def) {
    Value(std::move(name), TPropKind::Color, get, set, def,
          [](const TPropValue& v) { return static_cast<TColor>(std::get<int64_t>(v)); });
    Range(std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max());
    return *this;
  }

  // names: the enumeration's identifiers by ordinal.
  template <class G, class S>
  TClassBuilder& Enum(std::string name, G get, S set, std::optional<ValueOf<G>> def, std::vector<std::string> names) {
    using E = ValueOf<G>;
    Value(std::move(name), TPropKind::Enum, get, set, def,
          [](const TPropValue& v) { return static_cast<E>(std::get<int64_t>(v)); });
    info_.LastProperty().MemberNames = std::move(names);
    return *this;
  }

  // A TSet<E> property; names: the member identifiers by ordinal.
  template <class G, class S>
  TClassBuilder& Set(std::string name, G get, S set, std::optional<ValueOf<G>> def, std::vector<std::string> names) {
    using V = ValueOf<G>;
    Value(std::move(name), TPropKind::Set, get, set, def,
          [](const TPropValue& v) { return V::FromBits(static_cast<uint64_t>(std::get<int64_t>(v))); });
    info_.LastProperty().MemberNames = std::move(names);
    return *this;
  }

  // A list of lines (std::vector<std::string>); stored when it differs from the default (empty
  // unless given).
  template <class G, class S>
  TClassBuilder& Strings(std::string name, G get, S set, std::vector<std::string> def = {}) {
    return Value(std::move(name), TPropKind::Strings, get, set, std::optional(std::move(def)),
                 [](const TPropValue& v) -> const std::vector<std::string>& { return std::get<std::vector<std::string>>(v); });
  }

  // Bytes (std::string); stored when not empty.
  template <class G, class S>
  TClassBuilder& Binary(std::string name, G get, S set) {
    return Value(std::move(name), TPropKind::Binary, get, set, std::optional(std::string{}),
                 [](const TPropValue& v) -> const std::string& { return std::get<std::string>(v); });
  }

  // A nested persistent object owned by this one; its own properties are read as Name.Prop.
  template <class C, class N>
  TClassBuilder& Object(std::string name, N& (C::*get)()) {
    TPropInfo p = Named(std::move(name), TPropKind::Object);
    p.Nested = [get](TPersistent& o) -> TPersistent& { return (static_cast<T&>(o).*get)(); };
    info_.AddProperty(std::move(p));
    return *this;
  }

  // A TCollection owned by this object.
  template <class C, class N>
  TClassBuilder& Collection(std::string name, N& (C::*get)()) {
    static_assert(std::is_base_of_v<TCollection, N>, "Collection: the getter returns a TCollection");
    TPropInfo p = Named(std::move(name), TPropKind::Collection);
    p.Nested = [get](TPersistent& o) -> TPersistent& { return (static_cast<T&>(o).*get)(); };
    info_.AddProperty(std::move(p));
    return *this;
  }

  // A reference to a component of class Target (or derived), resolved by name after loading.
  template <class Target, class G, class S>
  TClassBuilder& Component(std::string name, G get, S set) {
    TPropInfo p = Named(std::move(name), TPropKind::Component);
    p.Get = [get](const TPersistent& o) {
      return TPropValue(static_cast<TComponent*>(std::invoke(get, static_cast<const T&>(o))));
    };
    p.Set = [set](TPersistent& o, const TPropValue& v) {
      std::invoke(set, static_cast<T&>(o), dynamic_cast<Target*>(std::get<TComponent*>(v)));
    };
    p.AcceptsComponent = [](TComponent* c) { return c == nullptr || dynamic_cast<Target*>(c) != nullptr; };
    info_.AddProperty(std::move(p));
    SetDefault(std::optional<TComponent*>(nullptr));
    return *this;
  }

  // An event: a std::function member bound by the reader to a method of the description's root.
  template <class C, class Sig>
  TClassBuilder& Event(std::string name, std::function<Sig> C::*member) {
    return EventMember<Sig>(std::move(name), member);
  }

  // The same for an event kept as a TCompactFunction.
  template <class C, class Sig>
  TClassBuilder& Event(std::string name, TCompactFunction<Sig> C::*member) {
    return EventMember<Sig>(std::move(name), member);
  }

  // A method that descriptions read into this class (as their root) may name in event properties.
  template <class C, class R, class... A>
  TClassBuilder& Method(std::string name, R (C::*fn)(A...)) {
    // Every handler made refers to the one copy of the member pointer kept with the table: a
    // handler of two pointers fits in its std::function without a heap block of its own.
    using Fn = R (C::*)(A...);
    auto kept = std::make_shared<const Fn>(fn);
    info_.AddMethod({std::move(name), [kept](TPersistent& root) -> std::any {
                       T* self = &static_cast<T&>(root);
                       const Fn* method = kept.get();
                       return std::function<R(A...)>([self, method](A... args) -> R {
                         return (self->**method)(std::forward<A>(args)...);
                       });
                     }});
    return *this;
  }

  // A property described by hand (for accessors the typed methods above do not cover).
  TClassBuilder& Property(TPropInfo prop) {
    info_.AddProperty(std::move(prop));
    return *this;
  }

  // Writes the last property only when the condition holds (besides differing from its default).
  TClassBuilder& StoredWhen(std::function<bool(const T&)> condition) {
    info_.LastProperty().IsStored = [condition](const TPersistent& o) { return condition(static_cast<const T&>(o)); };
    return *this;
  }
  // The last property is read (its setter decides what happens) but never written.
  TClassBuilder& NeverStored() {
    info_.LastProperty().IsStored = [](const TPersistent&) { return false; };
    return *this;
  }

  TClassInfo Build() { return std::move(info_); }

 private:
  // Binds an event member of either kind: the reader hands every handler over as std::function<Sig>,
  // which is moved into the member.
  template <class Sig, class Member>
  TClassBuilder& EventMember(std::string name, Member member) {
    TPropInfo p = Named(std::move(name), TPropKind::Event);
    p.EventAssigned = [member](const TPersistent& o) { return bool(static_cast<const T&>(o).*member); };
    p.BindEvent = [member](TPersistent& o, std::any& handler) {
      auto* fn = std::any_cast<std::function<Sig>>(&handler);
      if (!fn) return false;
      static_cast<T&>(o).*member = std::move(*fn);
      return true;
    };
    p.ClearEvent = [member](TPersistent& o) { static_cast<T&>(o).*member = nullptr; };
    info_.AddProperty(std::move(p));
    return *this;
  }

  // Defaults are put in place in the stored table (moving variants around upsets GCC's
  // uninitialised-use analysis).
  template <class V>
  void SetDefault(const std::optional<V>& def) {
    if (!def) return;
    std::optional<TPropValue>& slot = info_.LastProperty().Default;
    if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, double> || std::is_same_v<V, std::string>)
      slot.emplace(std::in_place_type<V>, *def);
    else if constexpr (std::is_same_v<V, std::vector<std::string>> || std::is_same_v<V, TComponent*>)
      slot.emplace(std::in_place_type<V>, *def);
    else if constexpr (std::is_enum_v<V> || std::is_arithmetic_v<V>)
      slot.emplace(std::in_place_type<int64_t>, static_cast<int64_t>(*def));
    else
      slot.emplace(std::in_place_type<int64_t>, static_cast<int64_t>(def->Bits()));  // a TSet
  }

  static TPropInfo Named(std::string name, TPropKind kind) {
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = kind;
    return p;
  }

  // A property read and written as a TPropValue; `convert` turns the value into the setter's type
  // (texts and lists are handed to the setter by reference, copied once where it keeps them).
  template <class G, class S, class D, class Convert>
  TClassBuilder& Value(std::string name, TPropKind kind, G get, S set, const std::optional<D>& def, Convert convert) {
    TPropInfo p = Named(std::move(name), kind);
    p.Get = [get](const TPersistent& o) { return ToValue(std::invoke(get, static_cast<const T&>(o))); };
    p.Set = [set, convert](TPersistent& o, const TPropValue& v) { std::invoke(set, static_cast<T&>(o), convert(v)); };
    info_.AddProperty(std::move(p));
    SetDefault(def);
    return *this;
  }

  template <class V>
  static TPropValue ToValue(const V& v) {
    using D = std::remove_cvref_t<V>;
    if constexpr (std::is_same_v<D, bool> || std::is_same_v<D, std::string> ||
                  std::is_same_v<D, std::vector<std::string>>)
      return TPropValue(v);
    else if constexpr (std::is_floating_point_v<D>)
      return TPropValue(static_cast<double>(v));
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>)
      return TPropValue(static_cast<int64_t>(v));
    else
      return TPropValue(static_cast<int64_t>(v.Bits()));  // a TSet
  }

  void Range(int64_t min, int64_t max) {
    info_.LastProperty().Min = min;
    info_.LastProperty().Max = max;
  }

  TClassInfo info_;
};

}  // namespace zel
