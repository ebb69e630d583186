/*
 * Copies published values between objects and records which method name each event property is
 * bound to. Assign walks the property list of the class both objects have in common and hands
 * nested objects to their own Assign. The event names sit in a small vector that is searched in
 * order, ignoring case, and that Assign leaves untouched.
 */
#include "platform/components/Persistent.h"

#include "platform/core/StrUtils.h"

namespace zel {

const TClassInfo& TPersistent::StaticClassInfo() {
  static const TClassInfo info("TPersistent", nullptr);
  return info;
}

void TPersistent::Assign(const TPersistent& source) {
  const TClassInfo& mine = ClassInfo();
  const TClassInfo& theirs = source.ClassInfo();
  // The shared published part is the one of whichever class is the other's ancestor.
  const TClassInfo* shared = mine.InheritsFrom(theirs) ? &theirs : theirs.InheritsFrom(mine) ? &mine : nullptr;
  if (!shared) throw EZelAssignError("Cannot assign a " + theirs.Name() + " to a " + mine.Name());
  auto& from = const_cast<TPersistent&>(source);  // Nested() hands out non-const; nothing is changed
  for (const TPropInfo* p : shared->Properties()) {
    switch (p->Kind) {
      case TPropKind::Object:
      case TPropKind::Collection:
        p->Nested(*this).Assign(p->Nested(from));
        break;
      case TPropKind::Event:
        break;
      default:
        p->Set(*this, p->Get(source));
    }
  }
}

std::string TPersistent::EventMethodName(std::string_view property) const {
  for (const auto& [prop, method] : eventNames_)
    if (SameText(*prop, property)) return *method;
  return {};
}

void TPersistent::SetEventMethodName(const TPropInfo& property, const TMethodInfo& method) {
  for (auto& entry : eventNames_)
    if (SameText(*entry.first, property.Name)) {
      // Binding a property again replaces its name in place, so there is at most one entry per
      // property. Only addresses are kept: both arguments must be entries of class tables that
      // outlive this object.
      entry.second = &method.Name;
      return;
    }
  eventNames_.emplace_back(&property.Name, &method.Name);
}

}  // namespace zel
