// Actions: one command shared by several controls. A TZelAction holds a caption, an enabled and a
// visible state and the OnExecute handler; every control linked to it (a button's Action) shows
// the action's caption, enabled and visible state, follows each change of them, and runs the
// action's OnExecute when clicked (unless the control has an OnClick of its own).
#pragma once

#include <string>
#include <vector>

#include "components/zelGUIClasses.h"

namespace zel {

class TZelAction;

// A control linked to an action.
class IZelActionClient {
 public:
  virtual ~IZelActionClient() = default;
  // The action's caption, enabled or visible state changed (also called once when linked).
  virtual void ActionChanged(const TZelAction& action) = 0;
};

class TZelAction : public TZelComponent {
 public:
  explicit TZelAction(TComponent* owner) : TZelComponent(owner) {}
  ~TZelAction() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& value);

  // Sender: the action.
  TNotifyEvent OnExecute;
  // Runs OnExecute when the action is enabled and has one; returns whether it ran.
  bool Execute();

  // Linked controls (the control's SetAction calls these).
  void AddClient(IZelActionClient& client);
  void RemoveClient(IZelActionClient& client);

 private:
  void Changed();

  std::string FCaption, FHint;
  bool FEnabled = true, FVisible = true;
  std::vector<IZelActionClient*> FClients;
};

}  // namespace zel
