// Push buttons: TZelBaseButton (the Ext button, its caption, scale, icon from an image list and
// the click that hands a ModalResult to the owning form), TZelCustomButton and TZelButton.
#pragma once

#include <string>

#include "components/zelGUIAction.h"
#include "components/zelGUIClasses.h"
#include "platform/core/StrUtils.h"  // StripAccelerators

namespace zel {

class TZelCustomImageList;

enum TZelButtonScale { bbsAuto, bbsSmall, bbsMedium, bbsLarge };
enum TZelIconAlign { iaLeft, iaTop, iaRight, iaBottom, iaCenter };


class TZelBaseButton : public TZelControl, public IZelActionClient {
 public:
  explicit TZelBaseButton(TComponent* owner);
  ~TZelBaseButton() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  void SetCaption(const std::string& value) override;
  // Hides the control's setter: the button's click listener also serves ModalResult.
  void SetOnClick(TNotifyEvent handler);
  // The action the button follows: it takes the action's caption, enabled and visible state (now
  // and on every change of them) and a click runs the action's OnExecute, unless the button has
  // an OnClick of its own. Cleared when the action goes.
  TZelAction* Action() const { return FAction; }
  void SetAction(TZelAction* value);
  void ActionChanged(const TZelAction& action) override;
  bool Cancel() const { return FCancel; }
  void SetCancel(bool value) { FCancel = value; }
  bool Default() const { return FDefault; }
  void SetDefault(bool value) { FDefault = value; }
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int value);
  TZelButtonScale Scale() const { return FScale; }
  void SetScale(TZelButtonScale value);
  bool ScaleButton() const { return FScaleButton; }
  void SetScaleButton(bool value) { FScaleButton = value; }
  TZelCustomImageList* Images() const { return FImages; }
  void SetImages(TZelCustomImageList* value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int value);
  TZelIconAlign IconAlign() const { return FIconAlign; }
  void SetIconAlign(TZelIconAlign value) { FIconAlign = value; }
  // The scale name the button gets from Scale, its height or its image list's icon height.
  std::string ScaleName() const;
  // The button shows an icon: an image list is assigned and ImageIndex is 0 or more.
  bool ShowsIcon() const { return FImages && FImageIndex >= 0; }

 protected:
  void ConfigureControl() override;
  void UpdatePending() override;
  void ApplyFont(TExtObject* object, int mode, bool force) override;
  void Notification(TComponent* component, TOperation operation) override;
  bool NeedsClickListener() const { return bool(OnClick) || FAction || FModalResult != 0; }
  // OnClick, else the action.
  void DoClick() override;
  void SyncClickListener();

 private:
  void EvButtonClick(TExtObject*, const std::string&, TZelStrings*);
  void SendIcon();

  bool FCancel = false, FDefault = false, FScaleButton = true;
  int FModalResult = 0;
  TZelButtonScale FScale = bbsAuto;
  TZelCustomImageList* FImages = nullptr;
  TZelAction* FAction = nullptr;
  int FImageIndex = -1;
  TZelIconAlign FIconAlign = iaLeft;
  bool FIconChanged = false;
  bool* FDestroyedFlag = nullptr;  // set while a click is handled: the handler freed the button
};

class TZelCustomButton : public TZelBaseButton {
 public:
  using TZelBaseButton::TZelBaseButton;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TZelButton : public TZelCustomButton {
 public:
  using TZelCustomButton::TZelCustomButton;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

}  // namespace zel
