/*
 * Keeps a tree of named components in which an owner holds its components by unique_ptr, and tells
 * components linked to one another when one of them goes. A component enters through
 * InsertComponent or AdoptComponent, which set its owner, list it, index its name and then report
 * opInsert; RemoveComponent undoes this and hands it back. Names are matched without regard to
 * case, by scanning a short list or through a hash index once the list has grown. Beside the tree
 * stand a mutex-guarded registry of classes by name and a replaceable hook for global lookups.
 */
#include "platform/components/Component.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/components/ClassBuilder.h"
#include "platform/core/StrUtils.h"

namespace zel {

namespace {

bool IsIdentifierChar(char c, bool first) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (!first && c >= '0' && c <= '9');
}

// ASCII letters, digits and underscores, not starting with a digit.
bool IsIdentifier(std::string_view s) {
  if (s.empty() || !IsIdentifierChar(s[0], true)) return false;
  return std::all_of(s.begin() + 1, s.end(), [](char c) { return IsIdentifierChar(c, false); });
}

void Erase(std::vector<TComponent*>& list, TComponent* item) { std::erase(list, item); }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Names of one owner often differ only at their end (Button1, Button2, ...): the length and the last
// character turn nearly every other name away before the whole names are compared.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || LowerAscii(a.back()) == LowerAscii(b.back())) && SameText(a, b);
}

}  // namespace

const TClassInfo& TComponent::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TComponent>("TComponent", TPersistent::StaticClassInfo())
                                     .Integer("Tag", &TComponent::Tag, &TComponent::SetTag, 0)
                                     .Build();
  return info;
}

TComponent::TComponent(TComponent* owner) : owner_(owner) {}

TComponent::~TComponent() {
  state_.Include(csDestroying);
  nameIndex_.reset();
  // The links are moved to a local list because each peer's Notification comes back through
  // RemoveFreeNotification and erases from freeNotifies_, which would upset a loop over it.
  // Derived parts of this object are already destroyed here, so a peer may compare the pointer but
  // not use it as its former class.
  const std::vector<TComponent*> peers = std::move(freeNotifies_);
  freeNotifies_.clear();
  for (TComponent* peer : peers) {
    peer->RemoveNotifier(this);
    peer->Notification(this, opRemove);
  }
  // Owned components go last-inserted first; each is out of the list before it is destroyed.
  while (!components_.empty()) {
    std::unique_ptr<TComponent> child = std::move(components_.back());
    components_.pop_back();
    child.reset();
  }
}

void TComponent::SetName(const std::string& name) {
  if (name == name_) return;
  if (!name.empty() && !IsIdentifier(name)) throw EZelComponentError("\"" + name + "\" is not a valid component name");
  if (!name.empty() && owner_) {
    // The lookup ignores case, so renaming Button1 to button1 finds this very component; that is
    // not a clash.
    TComponent* same = owner_->FindComponent(name);
    if (same && same != this) throw EZelComponentError("A component named " + name + " already exists");
  }
  // The index key is computed from name_, so the old entry has to go before name_ changes.
  if (owner_) owner_->UnindexName(*this);
  name_ = name;
  if (owner_) owner_->IndexName(*this);
}

TComponent& TComponent::InsertComponent(std::unique_ptr<TComponent> component) {
  TComponent& c = *component;
  if (!c.name_.empty()) {
    TComponent* same = FindComponent(c.name_);
    // On a clash the component is destroyed with the parameter that owns it as the exception
    // leaves.
    if (same && same != &c) throw EZelComponentError("A component named " + c.name_ + " already exists");
  }
  return AdoptComponent(std::move(component));
}

// Does not check the name, so the caller must know it to be unique. The component is listed before
// IndexName runs, since that counts and scans components_.
TComponent& TComponent::AdoptComponent(std::unique_ptr<TComponent> component) {
  TComponent& c = *component;
  c.owner_ = this;
  components_.push_back(std::move(component));
  IndexName(c);
  Notification(&c, opInsert);
  return c;
}

std::unique_ptr<TComponent> TComponent::RemoveComponent(TComponent& component) {
  auto it = std::find_if(components_.begin(), components_.end(), [&](const auto& c) { return c.get() == &component; });
  if (it == components_.end()) return nullptr;
  std::unique_ptr<TComponent> released = std::move(*it);
  components_.erase(it);
  UnindexName(component);
  // Sent once the component is off the list but while its owner_ is still set; this also drops any
  // free-notification link between the two.
  Notification(&component, opRemove);
  component.owner_ = nullptr;
  return released;
}

namespace {
constexpr size_t kNameIndexFrom = 64;  // owners with fewer components are searched in order
}

void TComponent::IndexName(TComponent& c) {
  if (state_.Contains(csDestroying) || c.name_.empty()) return;
  if (!nameIndex_) {
    // With 63 components nothing is built; a named 64th triggers a pass over the whole list, which
    // already includes c. Once built, the index is kept even if the count falls again.
    if (components_.size() < kNameIndexFrom) return;
    nameIndex_ = std::make_unique<std::unordered_map<std::string, TComponent*>>();
    for (const auto& owned : components_)
      if (!owned->name_.empty()) nameIndex_->emplace(LowerCase(owned->name_), owned.get());
    return;
  }
  nameIndex_->emplace(LowerCase(c.name_), &c);
}

void TComponent::UnindexName(const TComponent& c) {
  if (!nameIndex_ || c.name_.empty()) return;
  auto it = nameIndex_->find(LowerCase(c.name_));
  // With duplicate names emplace keeps the first entry, so the one found may belong to another
  // component and must then stay.
  if (it != nameIndex_->end() && it->second == &c) nameIndex_->erase(it);
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  // Without this, an empty name would match the first unnamed component in the list scan.
  if (name.empty()) return nullptr;
  if (nameIndex_) {
    auto it = nameIndex_->find(LowerCase(name));
    return it == nameIndex_->end() ? nullptr : it->second;
  }
  for (const auto& c : components_)
    if (SameName(c->name_, name)) return c.get();
  return nullptr;
}

// The link is recorded on both sides, so whichever component is destroyed first can tell the
// other; repeated calls add nothing.
void TComponent::FreeNotification(TComponent* other) {
  if (!other || other == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end()) freeNotifies_.push_back(other);
  if (std::find(other->freeNotifies_.begin(), other->freeNotifies_.end(), this) == other->freeNotifies_.end())
    other->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* other) {
  if (!other) return;
  RemoveNotifier(other);
  other->RemoveNotifier(this);
}

void TComponent::RemoveNotifier(TComponent* other) { Erase(freeNotifies_, other); }

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation != opRemove) return;
  if (component) RemoveFreeNotification(component);
  // Owned components may refer to the one that goes. A newcomer is referred to by none of them
  // yet, so an insertion is not passed on (filling an owner with N components stays linear).
  for (const auto& c : components_)
    if (c.get() != component) c->Notification(component, operation);
}

void TComponent::Loaded() {}

void TComponent::GetChildren(std::vector<const TComponent*>& children, const TComponent& root) const {
  for (const auto& c : components_) {
    const TComponent* parent = c->GetParentComponent();
    // Called on the root, this leaves out components whose parent is the root or is owned by it;
    // any other component lists everything it owns.
    const bool nested = parent && (parent == &root || parent->Owner() == &root);
    if (this != &root || !nested) children.push_back(c.get());
  }
}

void TComponent::EndLoading() {
  // Cleared first, so that Loaded runs with the component no longer marked as loading.
  state_.Exclude(csLoading);
  Loaded();
}

// --- Class registry ---------------------------------------------------------------------------------

namespace {

struct ClassRegistry {
  std::mutex lock;
  std::map<std::string, TRegisteredClass> classes;  // key: lower-case class name
};

ClassRegistry& Registry() {
  // Created on first use, so classes can be registered from static initialisers in any order.
  static ClassRegistry registry;
  return registry;
}

}  // namespace

void RegisterClass(const TClassInfo& info, TComponentFactory factory) {
  ClassRegistry& r = Registry();
  std::lock_guard guard(r.lock);
  // Keeps the address of info, which must therefore outlive the registry's use; registering a name
  // again replaces its entry.
  r.classes[LowerCase(info.Name())] = TRegisteredClass{&info, std::move(factory)};
}

const TRegisteredClass* FindClass(std::string_view className) {
  ClassRegistry& r = Registry();
  std::lock_guard guard(r.lock);
  auto it = r.classes.find(LowerCase(className));
  // The pointer outlives the lock: map entries do not move when other classes are added.
  return it == r.classes.end() ? nullptr : &it->second;
}

// --- Global component lookup -----------------------------------------------------------------------

namespace {

TFindGlobalComponent& GlobalFindHook() {
  static TFindGlobalComponent hook;
  return hook;
}

}  // namespace

void SetFindGlobalComponent(TFindGlobalComponent hook) { GlobalFindHook() = std::move(hook); }

TComponent* FindGlobalComponent(std::string_view name) {
  const TFindGlobalComponent& hook = GlobalFindHook();
  return hook ? hook(name) : nullptr;
}

}  // namespace zel
