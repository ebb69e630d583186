/*
 * Drives an Ext button from properties kept on the server. ConfigureControl writes the first
 * configuration; after that the caption, scale and click listener setters send their own change,
 * while icon changes wait for UpdatePending. A click arrives in EvButtonClick, runs OnClick or
 * else the action, and then passes ModalResult to the owner form. The click listener exists only
 * while one of these three needs it, so whatever changes them must end in SyncClickListener. The
 * action and the image list are not owned: free notifications clear the pointers when either goes.
 */
#include "controls/zelButton.h"

#include "components/zelGUIOwnerForm.h"
#include "controls/zelImageList.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "platform/components/ClassBuilder.h"
#include "platform/core/Abort.h"
#include "platform/core/StrUtils.h"

namespace zel {

TZelBaseButton::TZelBaseButton(TComponent* owner) : TZelControl(owner, "Ext.button.Button") {
  // With a height of 25, a button without an icon starts at the automatic scale "medium", see
  // ScaleName.
  SetBounds(Left(), Top(), 75, 25);
  SetParentColor(false);
  FFontMode = 4;
  FFontSelector = ".x-btn-inner";
  FNoClickListeners = true;  // the button binds its own click
}

TZelBaseButton::~TZelBaseButton() {
  // The flag lives in the stack frame of an EvButtonClick that is still running; setting it tells
  // that frame to leave the members alone.
  if (FDestroyedFlag) *FDestroyedFlag = true;
  if (FImages) FImages->RemoveFreeNotification(this);
  if (FAction) {
    FAction->RemoveClient(*this);
    FAction->RemoveFreeNotification(this);
  }
}

void TZelBaseButton::SetAction(TZelAction* value) {
  if (value == FAction) return;
  if (FAction) {
    FAction->RemoveClient(*this);
    FAction->RemoveFreeNotification(this);
  }
  FAction = value;
  if (FAction) {
    FAction->AddClient(*this);
    FAction->FreeNotification(this);
    // Registering does not copy anything by itself, so the action's present state is taken over
    // here. Assigning nullptr leaves the last copied values in place.
    ActionChanged(*FAction);
  }
  SyncClickListener();
}

// Goes through the ordinary setters, so a rendered button updates in the browser too. A caption
// set by hand on the button lasts only until the action's next change.
void TZelBaseButton::ActionChanged(const TZelAction& action) {
  SetCaption(action.Caption());
  SetEnabled(action.Enabled());
  SetVisible(action.Visible());
  SetHint(action.Hint());
}

void TZelBaseButton::DoClick() {
  if (OnClick || !FAction)
    TZelControl::DoClick();
  else
    FAction->Execute();
}

void TZelBaseButton::SetCaption(const std::string& value) {
  if (value == Caption()) return;
  TZelControl::SetCaption(value);
  if (IsWeb() && Rendered() && JSComponent()) JSProperty("text", TJSValues{StripAccelerators(value)}, "setText");
}

void TZelBaseButton::SetOnClick(TNotifyEvent handler) {
  OnClick = std::move(handler);
  SyncClickListener();
}

void TZelBaseButton::SetModalResult(int value) {
  FModalResult = value;
  SyncClickListener();
}

// After render: the listener follows OnClick and ModalResult.
void TZelBaseButton::SyncClickListener() {
  // During configuration ConfigureControl adds the listener itself; adding it here as well would
  // bind the click twice.
  if (!IsWeb() || Configuring() || !JSComponent()) return;
  const TZelJSEvent handler = TZelJSEvent::Of<&TZelBaseButton::EvButtonClick>(this);
  // Asking for the real binding makes repeated calls harmless: ModalResult going from 1 to 2 sends
  // nothing, and going to 0 removes the listener if there is neither OnClick nor action.
  const bool bound = JSHasEvent("click", handler);
  if (NeedsClickListener() && !bound)
    JSAddEvent("click", {"this", "%0.nm"}, nullptr, handler, GetEventAuxStatement());
  else if (!NeedsClickListener() && bound)
    JSRemoveEvent("click", handler);
}

void TZelBaseButton::SetScale(TZelButtonScale value) {
  if (value == FScale) return;
  FScale = value;
  if (IsWeb() && Rendered() && FScaleButton && JSComponent()) JSCall("setScale", {ScaleName()});
}

void TZelBaseButton::SetImages(TZelCustomImageList* value) {
  if (value == FImages) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = value;
  if (FImages) FImages->FreeNotification(this);
  // Only marked here, so setting Images and ImageIndex one after the other sends one icon, at the
  // next UpdatePending.
  FIconChanged = true;
}

void TZelBaseButton::SetImageIndex(int value) {
  if (value < -1) value = -1;
  if (value == FImageIndex) return;
  FImageIndex = value;
  FIconChanged = true;
}

void TZelBaseButton::Notification(TComponent* component, TOperation operation) {
  TZelControl::Notification(component, operation);
  if (operation == opRemove && component == FImages) FImages = nullptr;
  if (operation == opRemove && component == FAction) {
    // A destroyed action is past its own part: only a live one can still be told.
    if (!FAction->ComponentState().Contains(csDestroying)) FAction->RemoveClient(*this);
    FAction = nullptr;
    // The pointer must be cleared first, because NeedsClickListener counts an assigned action as a
    // reason to listen.
    SyncClickListener();
  }
}

std::string TZelBaseButton::ScaleName() const {
  switch (FScale) {
    case bbsSmall: return "small";
    case bbsMedium: return "medium";
    case bbsLarge: return "large";
    case bbsAuto: break;
  }
  // Automatic scale: up to 23 pixels is small, 24 to 31 medium, 32 and more large. A 16 pixel icon
  // gives "small" even on a button 40 pixels high, because a shown icon's height replaces the
  // button's.
  const int h = ShowsIcon() ? FImages->Height() : Height();
  if (h <= 23) return "small";
  return h < 32 ? "medium" : "large";
}

void TZelBaseButton::ConfigureControl() {
  TZelControl::ConfigureControl();
  if (!IsWeb() || !JSComponent()) return;
  const std::string text = StripAccelerators(Caption());
  if (!text.empty()) JSConfig("text", {text});
  if (FScaleButton || FScale != bbsAuto) {
    const std::string scale = ScaleName();
    // "small" is the Ext button's own default and needs no entry.
    if (scale != "small") JSConfig("scale", {scale});
  }
  if (ShowsIcon()) {
    // Both tables are indexed by TZelIconAlign and must keep its order. A nullptr sends no
    // iconAlign entry, so iaLeft and iaCenter both use Ext's default side.
    static const char* const kAlign[] = {nullptr, "top", "right", "bottom", nullptr};
    static const char* const kCls[] = {"x-zel-btn-icon-left", "x-zel-btn-icon-top", "x-zel-btn-icon-right",
                                       "x-zel-btn-icon-bottom", "x-zel-btn-icon-left"};
    if (kAlign[FIconAlign]) JSConfig("iconAlign", {kAlign[FIconAlign]});
    JSConfig("iconCls", {std::string(Trim(Caption()).empty() ? "x-zel-btn-icon-notext" : kCls[FIconAlign])});
    SendIcon();
  }
  // The icon has just gone out with the configuration; a flag left set would make UpdatePending
  // send it again.
  FIconChanged = false;
  if (NeedsClickListener())
    JSAddEvent("click", {"this", "%0.nm"}, nullptr, TZelJSEvent::Of<&TZelBaseButton::EvButtonClick>(this),
               GetEventAuxStatement());
}

void TZelBaseButton::UpdatePending() {
  TZelControl::UpdatePending();
  if (!IsWeb() || !FIconChanged) return;
  FIconChanged = false;
  if (JSComponent() && FImages) SendIcon();
}

// The icon of ImageIndex (the blank image for -1): config while open, setIcon afterwards.
void TZelBaseButton::SendIcon() {
  if (!FImages) return;
  const std::string url = FImageIndex >= 0 ? FImages->GetImageURL(FImageIndex) : TZelCustomImageList::BlankImageURL();
  JSProperty("icon", TJSValues{url}, "setIcon");
}

void TZelBaseButton::ApplyFont(TExtObject* object, int mode, bool force) {
  // Taken before the base call, so the decision rests on the change flags as they stood on entry.
  const bool sends = force || WebFont().FontChanged() || WebFont().ColorChanged();
  TZelControl::ApplyFont(object, mode, force);
  // The caption's size decides the button's inner layout.
  if (sends && (object == nullptr || object == JSComponent()) && JSComponent()) JSCall("updateLayout", std::string_view());
}

// The handler may free this button, so no member may be touched after DoClick until the local flag
// has been checked. FDestroyedFlag points into this frame, which is why each way out with the
// button still alive puts the earlier pointer back.
void TZelBaseButton::EvButtonClick(TExtObject*, const std::string&, TZelStrings*) {
  bool destroyed = false;
  bool* outer = FDestroyedFlag;
  FDestroyedFlag = &destroyed;
  // Read before the handler runs: a destroyed button can tell nothing afterwards.
  auto handOver = [&] {
    if (destroyed) return;
    FDestroyedFlag = outer;
    // Read after the handler, so a handler can still decide the outcome: on a button with
    // ModalResult 1 it can set 0 to leave the form's result alone.
    if (FModalResult == 0) return;
    if (IZelOwnerForm* form = OwnerForm()) form->SetModalResult(FModalResult);
  };
  try {
    DoClick();
  } catch (const ESessionEnded&) {
    // The session is ending: no modal result closes a window (its OnClose would run).
    if (!destroyed) FDestroyedFlag = outer;
    throw;
  } catch (...) {
    // An ordinary exception from the handler does not hold back the modal result: the form gets it
    // before the exception travels on.
    handOver();
    throw;
  }
  handOver();
}

const TClassInfo& TZelBaseButton::StaticClassInfo() {
  // The defaults given here repeat the member initialisers in the header, and the enum names
  // follow the declaration order; a change to one side needs the same change on the other.
  static const TClassInfo info =
      TClassBuilder<TZelBaseButton>("TZelBaseButton", TZelControl::StaticClassInfo())
          .Component<TZelAction>("Action", &TZelBaseButton::Action, &TZelBaseButton::SetAction)
          .Bool("Cancel", &TZelBaseButton::Cancel, &TZelBaseButton::SetCancel, false)
          .Bool("Default", &TZelBaseButton::Default, &TZelBaseButton::SetDefault, false)
          .Integer("ModalResult", &TZelBaseButton::ModalResult, &TZelBaseButton::SetModalResult, 0)
          .Enum("Scale", &TZelBaseButton::Scale, &TZelBaseButton::SetScale, bbsAuto,
                {"bbsAuto", "bbsSmall", "bbsMedium", "bbsLarge"})
          .Bool("ScaleButton", &TZelBaseButton::ScaleButton, &TZelBaseButton::SetScaleButton, true)
          .Component<TZelCustomImageList>("Images", &TZelBaseButton::Images, &TZelBaseButton::SetImages)
          .Integer("ImageIndex", &TZelBaseButton::ImageIndex, &TZelBaseButton::SetImageIndex, -1)
          .Enum("IconAlign", &TZelBaseButton::IconAlign, &TZelBaseButton::SetIconAlign, iaLeft,
                {"iaLeft", "iaTop", "iaRight", "iaBottom", "iaCenter"})
          .Build();
  return info;
}

const TClassInfo& TZelCustomButton::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelCustomButton>("TZelCustomButton", TZelBaseButton::StaticClassInfo()).Build();
  return info;
}

const TClassInfo& TZelButton::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelButton>("TZelButton", TZelCustomButton::StaticClassInfo()).Build();
  return info;
}

}  // namespace zel
