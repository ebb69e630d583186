// The load mask of a control (its ScreenMask): while an event of the control travels to the server
// and back, the browser covers the target (the control itself, or another control or form) with a
// semi-transparent mask, optionally with a message. The server only attaches the settings to the
// control's client object as "zelMask"; the client runtime (client/ext-zelgui-min.js, masks) shows
// and hides the mask around the control's requests.
#pragma once

#include <string>

#include "platform/components/Colors.h"
#include "platform/components/Component.h"
#include "platform/components/Persistent.h"

namespace zel {

class TExtObject;
class TZelControl;

class TZelMask : public TPersistent {
 public:
  // owner: the control whose requests are masked (it owns the mask).
  explicit TZelMask(TZelControl& owner) : FOwner(owner) {}

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  static constexpr TColor kDefaultColor = 13421772;  // #CCCCCC
  static constexpr float kDefaultOpacity = 0.5f;

  // Enabled, WaitData, Message and Target send a change at once when the owner is rendered;
  // ShowMessage, Color and Opacity take effect with the next full emission.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool WaitData() const { return FWaitData; }
  void SetWaitData(bool value);
  bool ShowMessage() const { return FShowMessage; }
  void SetShowMessage(bool value) { FShowMessage = value; }
  const std::string& Message() const { return FMessage; }
  void SetMessage(const std::string& value);
  // The control to cover; nullptr: the owner itself. Cleared when that control goes.
  TZelControl* Target() const { return FTarget; }
  void SetTarget(TZelControl* value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value) { FColor = value; }
  // Clamped to 0 ... 1.
  double Opacity() const { return FOpacity; }
  void SetOpacity(double value);

  // While the owner is configured: the full settings when enabled (once); force: always.
  void InitMask(bool force = false);
  // Shows or hides the mask on the owner's client object now.
  void ShowMask(const std::string& text);
  void HideMask();
  void Assign(const TPersistent& source) override;
  // The owner was told that this component goes.
  void TargetFreed(const TComponent* component);

 private:
  // The client object that carries the settings (the owner's main object), or nullptr.
  TExtObject* Carrier() const;
  // The owner is rendered: changes go out as assignments.
  bool Live() const;
  void EmitAll();
  void EmitTarget(bool cleared);

  TZelControl& FOwner;
  bool FEnabled = false, FWaitData = false, FShowMessage = true, FInitialized = false;
  std::string FMessage;
  TZelControl* FTarget = nullptr;
  TColor FColor = kDefaultColor;
  double FOpacity = kDefaultOpacity;
};

// A component placed on a form that switches the mask of another control on: while Enabled, the
// mask of AttachedControl is enabled with DisplayMessage as its message and TargetControl as its
// target (applied once the description is read, and on every later change).
class TZelScreenMask : public TComponent {
 public:
  explicit TZelScreenMask(TComponent* owner) : TComponent(owner) {}
  ~TZelScreenMask() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TZelControl* AttachedControl() const { return FAttached; }
  void SetAttachedControl(TZelControl* value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  const std::string& DisplayMessage() const { return FMessage; }
  void SetDisplayMessage(const std::string& value);
  TZelControl* TargetControl() const { return FTarget; }
  void SetTargetControl(TZelControl* value);

 protected:
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  // The attached control's mask, when there is one and the settings may go to it now.
  TZelMask* LiveMask() const;
  void Watch(TZelControl* oldValue, TZelControl* newValue);

  TZelControl* FAttached = nullptr;
  TZelControl* FTarget = nullptr;
  bool FEnabled = true;
  std::string FMessage;
};

}  // namespace zel
