/*
 * Keeps the settings of a control's load mask and of the component that drives such a mask from a
 * form, and sends them to the browser as assignments on the owner's client object. Setters store
 * the value first and send it only if the owner is already rendered; before that, InitMask sends
 * the whole set in one object. Every send goes through Carrier, which is null for an owner that is
 * not a web control. The screen mask component holds back its values while it loads, hands them to
 * the attached control's mask in Loaded, and forwards later changes at once. Both classes point to
 * controls they do not own, so they rely on free notifications to drop those pointers.
 */
#include "components/zelGUIMask.h"

#include <algorithm>

#include "components/zelGUIClasses.h"
#include "jsmodel/ZelJSText.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

const TClassInfo& TZelMask::StaticClassInfo() {
  // Built once, on the first call. The defaults repeat the initial values of the members in the
  // header, so change both together.
  static const TClassInfo info =
      TClassBuilder<TZelMask>("TZelMask", TPersistent::StaticClassInfo())
          .Bool("Enabled", &TZelMask::Enabled, &TZelMask::SetEnabled, false)
          .Bool("WaitData", &TZelMask::WaitData, &TZelMask::SetWaitData, false)
          .Bool("ShowMessage", &TZelMask::ShowMessage, &TZelMask::SetShowMessage, true)
          .String("Message", &TZelMask::Message, &TZelMask::SetMessage, std::string())
          .Component<TZelControl>("Target", &TZelMask::Target, &TZelMask::SetTarget)
          .Color("Color", &TZelMask::Color, &TZelMask::SetColor, kDefaultColor)
          .Double("Opacity", &TZelMask::Opacity, &TZelMask::SetOpacity, kDefaultOpacity)
          .Build();
  return info;
}

TExtObject* TZelMask::Carrier() const { return FOwner.IsWeb() ? FOwner.JSComponent() : nullptr; }

// All three conditions matter: a client object must exist, it must already be rendered, and the
// owner must not be on its way out.
bool TZelMask::Live() const { return Carrier() && FOwner.Rendered() && !FOwner.Destroying(); }

void TZelMask::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  if (!Live()) return;
  // Switching on sends the full set, because ShowMessage, Color and Opacity may have been changed
  // without being sent. Switching off needs only the one flag.
  if (value)
    EmitAll();
  else
    FOwner.JSAssign("zelMask.ldMask", {false}, Carrier());
}

void TZelMask::SetWaitData(bool value) {
  if (value == FWaitData) return;
  FWaitData = value;
  if (Live()) FOwner.JSAssign("zelMask.maskWaitData", {value}, Carrier());
}

void TZelMask::SetMessage(const std::string& value) {
  if (value == FMessage) return;
  FMessage = value;
  if (Live()) FOwner.JSAssign("zelMask.maskMsg", {value}, Carrier());
}

void TZelMask::SetTarget(TZelControl* value) {
  if (value == FTarget) return;
  // The owner is registered for the notification, not the mask, which is no component. The owner
  // must therefore pass the news on through TargetFreed.
  if (FTarget) FTarget->RemoveFreeNotification(&FOwner);
  FTarget = value;
  if (FTarget) FTarget->FreeNotification(&FOwner);
  // Only a change to nullptr asks for the cleared form; any other target is sent as its client
  // object.
  if (Live()) EmitTarget(FTarget == nullptr);
}

// Only forgets the pointer; nothing is sent to the browser.
void TZelMask::TargetFreed(const TComponent* component) {
  if (component && component == FTarget) FTarget = nullptr;
}

// 1.7 is stored as 1.0 and -0.2 as 0.0.
void TZelMask::SetOpacity(double value) { FOpacity = std::clamp(value, 0.0, 1.0); }

void TZelMask::InitMask(bool force) {
  // Without force, a disabled mask is skipped and does not count as initialized, so a later call
  // can still send it.
  if (!force && (!FEnabled || FInitialized)) return;
  FInitialized = true;
  EmitAll();
}

void TZelMask::EmitAll() {
  TExtObject* carrier = Carrier();
  if (!carrier) return;
  // The list alternates names and values, so each insertion must add complete pairs.
  TJSValues settings{"ldMask", FEnabled};
  if (!FMessage.empty()) settings.insert(settings.end(), {"maskMsg", FMessage});
  settings.insert(settings.end(), {"maskWaitData", FWaitData, "maskUseMsg", FShowMessage});
  // The exact comparison with the float default works because 0.5 has the same value in float and
  // double.
  if (FColor != kDefaultColor || FOpacity != kDefaultOpacity)
    settings.insert(settings.end(), {"maskAttribs", FOwner.JSObject({"color", ColorToCSS(FColor), "opacity", FOpacity},
                                                                   carrier)});
  FOwner.JSAssign("zelMask", {FOwner.JSObject(settings, carrier)}, carrier);
  // Must follow the assignment of zelMask, which replaces the whole object and would discard a
  // targetObj set earlier.
  EmitTarget(false);
}

// The target's client object: what its MaskTargetObject names (a form: its window), else null.
void TZelMask::EmitTarget(bool cleared) {
  TExtObject* carrier = Carrier();
  if (cleared) {
    FOwner.JSAssign("zelMask.targetObj", std::string_view("undefined"), carrier);
    return;
  }
  // A target that has no client object yet is sent as null, whereas a cleared target is sent as
  // undefined.
  TExtObject* target = FTarget ? FTarget->MaskTargetObject() : nullptr;
  FOwner.JSAssign("zelMask.targetObj", {target ? TJSValue(target) : TJSValue(nullptr)}, carrier);
}

void TZelMask::ShowMask(const std::string& text) {
  if (TExtObject* carrier = Carrier()) FOwner.JSCall("showMask", {text}, carrier);
}

void TZelMask::HideMask() {
  if (TExtObject* carrier = Carrier()) FOwner.JSCall("hideMask", std::string_view(), carrier);
}

void TZelMask::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TZelMask*>(&source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  SetEnabled(other->FEnabled);
  SetWaitData(other->FWaitData);
  SetMessage(other->FMessage);
  SetTarget(other->FTarget);
  // Copied directly, since the source's opacity has already been through the clamp.
  FColor = other->FColor;
  FOpacity = other->FOpacity;
  FShowMessage = other->FShowMessage;
}

// ---------------------------------------------------------------------------------- TZelScreenMask

TZelScreenMask::~TZelScreenMask() = default;  // the free notifications end with the component

const TClassInfo& TZelScreenMask::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelScreenMask>("TZelScreenMask", TComponent::StaticClassInfo())
          .Component<TZelControl>("AttachedControl", &TZelScreenMask::AttachedControl,
                                  &TZelScreenMask::SetAttachedControl)
          .Bool("Enabled", &TZelScreenMask::Enabled, &TZelScreenMask::SetEnabled, true)
          .String("DisplayMessage", &TZelScreenMask::DisplayMessage, &TZelScreenMask::SetDisplayMessage,
                  std::string())
          .Component<TZelControl>("TargetControl", &TZelScreenMask::TargetControl, &TZelScreenMask::SetTargetControl)
          .Build();
  return info;
}

TZelMask* TZelScreenMask::LiveMask() const {
  // While loading, the setters thus only store their values, and Loaded applies them together.
  if (IsLoading() || !FAttached) return nullptr;
  return &FAttached->ScreenMask();
}

// A control referred to by both properties stays watched while either still names it.
void TZelScreenMask::Watch(TZelControl* oldValue, TZelControl* newValue) {
  // Reads the current fields, so callers must store the new value first. If both properties name A
  // and the target moves to B, A still equals FAttached and stays watched.
  if (oldValue && oldValue != FAttached && oldValue != FTarget) oldValue->RemoveFreeNotification(this);
  if (newValue) newValue->FreeNotification(this);
}

void TZelScreenMask::SetAttachedControl(TZelControl* value) {
  TZelControl* old = FAttached;
  FAttached = value;
  Watch(old, value);
}

void TZelScreenMask::SetEnabled(bool value) {
  FEnabled = value;
  if (TZelMask* mask = LiveMask()) {
    mask->SetEnabled(value);
    // Loaded passes nothing on for a disabled component, so message and target are handed over
    // here when it is switched on.
    if (value) {
      mask->SetMessage(FMessage);
      mask->SetTarget(FTarget);
    }
  }
}

void TZelScreenMask::SetDisplayMessage(const std::string& value) {
  FMessage = value;
  if (TZelMask* mask = LiveMask()) mask->SetMessage(value);
}

void TZelScreenMask::SetTargetControl(TZelControl* value) {
  TZelControl* old = FTarget;
  FTarget = value;
  Watch(old, value);
  if (TZelMask* mask = LiveMask()) mask->SetTarget(value);
}

void TZelScreenMask::Loaded() {
  if (FAttached && FEnabled) {
    // Asks the control directly, because LiveMask yields nullptr as long as IsLoading holds.
    TZelMask& mask = FAttached->ScreenMask();
    mask.SetEnabled(true);
    mask.SetMessage(FMessage);
    mask.SetTarget(FTarget);
  }
  TComponent::Loaded();
}

void TZelScreenMask::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  // Two separate tests, as one control may be both the attached control and the target.
  if (component == FAttached) FAttached = nullptr;
  if (component == FTarget) FTarget = nullptr;
}

}  // namespace zel
