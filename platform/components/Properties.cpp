#include "platform/components/Properties.h"

#include <stdexcept>

#include "platform/core/StrUtils.h"

namespace zel {

TClassInfo::TClassInfo(std::string name, const TClassInfo* parent) : name_(std::move(name)), parent_(parent) {}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
  for (const TClassInfo* c = this; c; c = c->parent_)
    if (c == &other) return true;
  return false;
}

// The reader looks up every property of a description here, through the whole class chain (a few
// hundred names for a control): the length is compared inline first, which rejects nearly all.
const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->parent_)
    for (const TPropInfo& p : c->props_)
      if (p.Name.size() == name.size() && SameText(p.Name, name)) return &p;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->parent_)
    for (const TMethodInfo& m : c->methods_)
      if (m.Name.size() == name.size() && SameText(m.Name, name)) return &m;
  return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::Properties() const {
  std::vector<const TPropInfo*> all = parent_ ? parent_->Properties() : std::vector<const TPropInfo*>{};
  for (const TPropInfo& p : props_) all.push_back(&p);
  return all;
}

void TClassInfo::AddProperty(TPropInfo prop) { props_.push_back(std::move(prop)); }

void TClassInfo::AddMethod(TMethodInfo method) { methods_.push_back(std::move(method)); }

TPropInfo& TClassInfo::LastProperty() {
  if (props_.empty()) throw std::logic_error(name_ + ": no property declared yet");
  return props_.back();
}

}  // namespace zel
