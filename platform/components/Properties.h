// Published-property metadata: what a class publishes (TPropInfo), the methods a root class offers
// to event properties by name (TMethodInfo), and the per-class table that holds both (TClassInfo).
// The reader, the writer and TPersistent::Assign work only through these tables. Classes build their
// table with TClassBuilder (ClassBuilder.h).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zel {

class TPersistent;
class TComponent;

enum class TPropKind {
  Bool,
  Integer,     // 32-bit or narrower; Min/Max give the setter's range
  Int64,
  Double,
  String,      // UTF-8 text
  Enum,        // one identifier of MemberNames
  Set,         // [a, b] of MemberNames
  Color,       // an integer or a colour identifier (Colors.h)
  Strings,     // a list of lines: ('a' 'b')
  Binary,      // {hex}
  Object,      // a nested persistent object: Parent.Child.Prop = value
  Collection,  // <item ... end>
  Component,   // a reference to another component, by name, resolved after loading
  Event,       // a method name, resolved on the root object of the description
};

// A published value as the reader, the writer and Assign move it between objects:
//   Bool -> bool; Integer, Int64, Color, Enum (ordinal), Set (member bits) -> int64_t;
//   Double -> double; String, Binary (bytes) -> std::string; Strings -> vector; Component -> pointer.
using TPropValue = std::variant<bool, int64_t, double, std::string, std::vector<std::string>, TComponent*>;

struct TPropInfo {
  std::string Name;
  TPropKind Kind = TPropKind::Integer;
  std::vector<std::string> MemberNames;  // Enum and Set: identifiers by ordinal
  int64_t Min = 0, Max = 0;              // Integer and Int64: the range the setter accepts
  std::optional<TPropValue> Default;     // none: the value is always written

  // Value kinds (everything but Object, Collection and Event).
  std::function<TPropValue(const TPersistent&)> Get;
  std::function<void(TPersistent&, const TPropValue&)> Set;
  // Object and Collection: the nested object itself (a TCollection for collections).
  std::function<TPersistent&(TPersistent&)> Nested;
  // Event: whether a handler is assigned; binding a handler made by a TMethodInfo, moved out of the
  // std::any (false when the handler's type is not the event's); clearing it.
  std::function<bool(const TPersistent&)> EventAssigned;
  std::function<bool(TPersistent&, std::any&)> BindEvent;
  std::function<void(TPersistent&)> ClearEvent;
  // An extra condition for writing, besides "differs from the default".
  std::function<bool(const TPersistent&)> IsStored;
  // Component: checks that a found component has the type the setter takes.
  std::function<bool(TComponent*)> AcceptsComponent;
};

// A method of a root class that event properties of its description can name. Make binds it to the
// root object and returns the handler as std::function<Signature> inside the std::any.
struct TMethodInfo {
  std::string Name;
  std::function<std::any(TPersistent& root)> Make;
};

// The published part of one class: its own properties in declaration order, a link to its parent
// class's table, and its methods by name. Tables are built once and never change afterwards.
class TClassInfo {
 public:
  TClassInfo(std::string name, const TClassInfo* parent);

  const std::string& Name() const { return name_; }
  const TClassInfo* Parent() const { return parent_; }
  bool InheritsFrom(const TClassInfo& other) const;

  // Case-insensitive; the class's own first, then its ancestors'.
  const TPropInfo* FindProperty(std::string_view name) const;
  const TMethodInfo* FindMethod(std::string_view name) const;
  // Every published property, ancestors' first, each class's in declaration order.
  std::vector<const TPropInfo*> Properties() const;
  const std::vector<TPropInfo>& OwnProperties() const { return props_; }

  void AddProperty(TPropInfo prop);
  void AddMethod(TMethodInfo method);
  TPropInfo& LastProperty();

 private:
  std::string name_;
  const TClassInfo* parent_;
  std::vector<TPropInfo> props_;
  std::vector<TMethodInfo> methods_;
};

}  // namespace zel
