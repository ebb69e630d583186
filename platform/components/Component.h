// TComponent: a named persistent object with an owner. An owner holds the components it owns and
// frees them with itself; components that refer to each other ask for a free notification so that
// they learn when the other goes. Also here: the registry of component classes by name (used by the
// reader to create the children of a description) and the process's hook for finding a component
// by name outside the description being read.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/components/Persistent.h"
#include "platform/core/Set.h"

namespace zel {

class IZelCoreNotify;  // the framework's render phases (components/zelGUIClasses.h)
class TControl;        // a component with a parent and bounds (Control.h)

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag {
  csLoading,     // its description is being read; Loaded() clears it
  csDestroying,  // its destructor runs
};
using TComponentState = TSet<TComponentStateFlag>;

// A name that is not an identifier, or that another component of the same owner already has.
class EZelComponentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TComponent : public TPersistent {
 public:
  // Records the intended owner; the owner holds the component only once it is handed over with
  // InsertComponent (the owner of a unique_ptr is always the one that frees).
  explicit TComponent(TComponent* owner = nullptr);
  // Notifies the owner and every free-notification peer (opRemove), then frees the owned
  // components, last inserted first.
  ~TComponent() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::string& Name() const { return name_; }
  // Empty, or an identifier that no other component of the same owner has (case-insensitive).
  virtual void SetName(const std::string& name);
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  TComponent* Owner() const { return owner_; }
  // Takes ownership; the owner's Notification sees opInsert.
  TComponent& InsertComponent(std::unique_ptr<TComponent> component);
  template <class T>
  T& Insert(std::unique_ptr<T> component) {
    T& ref = *component;
    InsertComponent(std::move(component));
    return ref;
  }
  // Hands an owned component back to the caller; the owner's Notification sees opRemove.
  std::unique_ptr<TComponent> RemoveComponent(TComponent& component);
  size_t ComponentCount() const { return components_.size(); }
  TComponent* Components(size_t index) const { return components_.at(index).get(); }
  // An owned component by name, case-insensitive; nullptr when there is none.
  TComponent* FindComponent(std::string_view name) const;

  // Asks `other` to call this component's Notification(other, opRemove) when it is destroyed,
  // and the other way round.
  void FreeNotification(TComponent* other);
  void RemoveFreeNotification(TComponent* other);

  TComponentState ComponentState() const { return state_; }
  bool IsLoading() const { return state_.Contains(csLoading); }

  // The reader calls this for a child block with the component of the enclosing block (the
  // description's root for top-level children). Controls override it to set their parent.
  virtual void SetParentComponent(TComponent* parent) {}
  // The component whose block a description nests this one in (a control's parent); nullptr: the
  // owner's block.
  virtual TComponent* GetParentComponent() const { return nullptr; }
  // The components the writer nests in this component's block when `root` is written: for the
  // root, every owned component that no written parent component nests (one that is the root or
  // that the root owns); for others, every owned component.
  virtual void GetChildren(std::vector<const TComponent*>& children, const TComponent& root) const;

  // The framework's render-phase interface when this component takes part in render passes, else
  // nullptr. Render loops and owner walks ask it of every component they pass, many times per
  // request, where a cross-cast through the deep class tree costs a hundred times this call.
  virtual IZelCoreNotify* CoreNotify() { return nullptr; }
  // This component as a control, else nullptr: the reader places every child of a description
  // with it, where a cast through the deep class tree costs a hundred times this call.
  virtual TControl* AsBaseControl() { return nullptr; }

 protected:
  // Another component is inserted into or removed from this owner, or a free-notification peer is
  // going away. Overrides clear their references to it and call the inherited one.
  virtual void Notification(TComponent* component, TOperation operation);
  // Called once the whole description has been read and references are resolved.
  virtual void Loaded();

 private:
  friend class TZelReader;
  void BeginLoading() { state_.Include(csLoading); }
  void EndLoading();
  // InsertComponent for a component whose name is known to be free in this owner.
  TComponent& AdoptComponent(std::unique_ptr<TComponent> component);
  void RemoveNotifier(TComponent* other);
  void IndexName(TComponent& c);
  void UnindexName(const TComponent& c);

  std::string name_;
  int tag_ = 0;
  TComponent* owner_;
  std::vector<std::unique_ptr<TComponent>> components_;
  // Owned components by lower-case name, kept once an owner holds many (a form with hundreds of
  // controls), so that naming each stays constant time. Null for small owners.
  std::unique_ptr<std::unordered_map<std::string, TComponent*>> nameIndex_;
  std::vector<TComponent*> freeNotifies_;
  TComponentState state_;
};

// --- Registry of component classes by name ------------------------------------------------------

// Makes a component of a registered class; the result is not yet inserted into its owner.
using TComponentFactory = std::function<std::unique_ptr<TComponent>(TComponent* owner)>;

struct TRegisteredClass {
  const TClassInfo* Info = nullptr;
  TComponentFactory Create;
};

// Registering the same name again replaces the earlier entry. Registration happens at start-up,
// lookups from any thread afterwards.
void RegisterClass(const TClassInfo& info, TComponentFactory factory);
template <class T>
void RegisterClass() {
  RegisterClass(T::StaticClassInfo(), [](TComponent* owner) { return std::make_unique<T>(owner); });
}
// Case-insensitive; nullptr when the class is not registered.
const TRegisteredClass* FindClass(std::string_view className);

// --- Finding a component outside the description being read --------------------------------------

// The reader resolves "Module.Component" references whose first part is not the root of the
// description through this hook. Installed once at start-up (before threads run); empty: none.
using TFindGlobalComponent = std::function<TComponent*(std::string_view name)>;
void SetFindGlobalComponent(TFindGlobalComponent hook);
TComponent* FindGlobalComponent(std::string_view name);

}  // namespace zel
