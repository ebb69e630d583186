// TPersistent: the base of every object with published properties. It knows its class's property
// table, copies published values from another object (Assign), and remembers which method name the
// reader bound to each event property (so that the writer can write it back).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/components/Properties.h"

namespace zel {

// Assign between classes that do not share their published part.
class EZelAssignError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TPersistent {
 public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  virtual ~TPersistent() = default;

  // Every class with published properties overrides ClassInfo to return its StaticClassInfo.
  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
  const std::string& ClassName() const { return ClassInfo().Name(); }
  bool InheritsFrom(const TClassInfo& other) const { return ClassInfo().InheritsFrom(other); }

  // Copies the published values the two classes share (the one is the other's ancestor or the
  // same class): plain values through the setters, nested objects and collections by their own
  // Assign. Event handlers and method names are not copied. Other pairs raise EZelAssignError
  // "Cannot assign a <source class> to a <this class>".
  virtual void Assign(const TPersistent& source);

  // The method name the reader bound to an event property ("" when none was bound by name).
  std::string EventMethodName(std::string_view property) const;
  // Records which method of the root's class the reader bound to an event property of this object.
  void SetEventMethodName(const TPropInfo& property, const TMethodInfo& method);

 private:
  // The names are those of the class tables, which are built once and never change: an object
  // keeps two pointers per bound event instead of two strings.
  std::vector<std::pair<const std::string*, const std::string*>> eventNames_;
};

}  // namespace zel
