// The form object: what application code sees of a form. A TZelBaseForm is a container control
// whose main client object is the form panel (Ext.form.Panel) holding the form's controls; it owns
// those controls, is owned by the session's main module and sits inside its window half
// (TZelBaseJSForm, zelGUIJSForm.h), which it forwards the window's settings and operations to.
//
// TZelBaseForm -> TZelIntermForm (PixelsPerInch) -> TZelForm (the published settings and events)
// -> the application's form classes, each loading its stored description on construction.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "components/zelGUIContainers.h"
#include "components/zelGUIOwnerForm.h"
#include "forms/zelGUIJSForm.h"

namespace zel {

class TZelGUIMainModule;

class TZelBaseForm : public TZelCustomContainerPanel, public IZelOwnerForm {
 public:
  // owner: the session's main module ("Form Owner must be ZelApplication" otherwise). The rest of
  // the construction needs the final class and runs in AfterConstruction.
  explicit TZelBaseForm(TComponent* owner);
  ~TZelBaseForm() override;

  // Window flags from the class, the window half, the stored description (a plain TZelBaseForm
  // has none), the registration with the main module, then OnCreate. CreateForm calls it; on an
  // exception the form is unusable (CreationFailed) and must be freed.
  void AfterConstruction();

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // The owning main module; nullptr once its component destructor runs (a main module frees its
  // forms in its own destructor, while it can still take their unregistration).
  TZelGUIMainModule* MainModule() const;
  TZelBaseJSForm& JSForm() { return *FJSForm; }
  const TZelBaseJSForm& JSForm() const { return *FJSForm; }
  int WindowFlags() const { return FWindowFlags; }
  bool CreationFailed() const { return FCreationFailed; }

  // Class-level queries of the main module's form registry.
  virtual bool ClassIsLoginForm() const;
  virtual int ClassFormPlatform() const { return 0; }

  // --- Operations (forwarded to the window half)
  void Show();
  // Shows without modality; callback(Sender, ModalResult) runs when the window closes.
  void Show(TZelModalResultEvent callback);
  // The non-blocking modal show: returns at once; callback runs when the window closes.
  void ShowModal(TZelModalResultEvent callback);
  // The blocking modal show: returns the modal result the window closed with (see
  // TZelBaseJSForm::ShowModal).
  int ShowModal();
  // Dialogs (see TZelBaseJSForm): blocking without a callback when synchronous operations are on.
  // msg is plain text (shown as written) unless it is TZelMessageText::Markup(html).
  void ShowMessage(const TZelMessageText& msg, TZelDialogCallBack callback = {});
  int MessageDlg(const TZelMessageText& msg, TDialogKind kind, TDialogButtons buttons, TZelDialogCallBack callback = {});
  // Blocking: the result, and the typed text in value; otherwise 0 and value unchanged. multiLine
  // shows a text area, whose line breaks come back in value.
  int Prompt(const TZelMessageText& msg, const std::string& defaultValue, TDialogKind kind, TDialogButtons buttons,
             std::string& value, bool multiLine = false);
  void Hide();
  void Close();
  int ModalResult() const;
  void SetModalResult(int value) override;
  bool Shown() const;
  virtual void BeginUpdate();
  virtual void EndUpdate();
  void QueueOrAlert(const std::string& message);

  // The first render, or a later one sending what changed: the window half and every control.
  void RenderPass();

  // --- Settings (most live in the window half)
  const std::string& Caption() const { return FJSForm->Caption(); }
  virtual void SetCaption(const std::string& value);
  TPosition Position() const { return FJSForm->Position(); }
  void SetPosition(TPosition v) { FJSForm->SetPosition(v); }
  TFormBorderStyle FormBorderStyle() const { return FJSForm->FormBorderStyle(); }
  void SetFormBorderStyle(TFormBorderStyle v) { FJSForm->SetFormBorderStyle(v); }
  TBorderIcons BorderIcons() const { return FJSForm->BorderIcons(); }
  void SetBorderIcons(TBorderIcons v) { FJSForm->SetBorderIcons(v); }
  TWindowState WindowState() const { return FJSForm->WindowState(); }
  void SetWindowState(TWindowState v) { FJSForm->SetWindowState(v); }
  TFormStyle FormStyle() const { return FJSForm->FormStyle(); }
  void SetFormStyle(TFormStyle v) { FJSForm->SetFormStyle(v); }
  bool FreeOnClose() const { return FJSForm->FreeOnClose(); }
  void SetFreeOnClose(bool v) { FJSForm->SetFreeOnClose(v); }
  bool Movable() const { return FJSForm->Movable(); }
  void SetMovable(bool v) { FJSForm->SetMovable(v); }
  bool KeyPreview() const { return FJSForm->KeyPreview(); }
  void SetKeyPreview(bool v) { FJSForm->SetKeyPreview(v); }
  bool MonitorScreenResize() const { return FJSForm->MonitorScreenResize(); }
  void SetMonitorScreenResize(bool v) { FJSForm->SetMonitorScreenResize(v); }
  const std::vector<std::string>& Script() const { return FJSForm->Script(); }
  void SetScript(const std::vector<std::string>& v) { FJSForm->SetScript(v); }
  TZelFormNavigateKeys& NavigateKeys() { return FJSForm->NavigateKeys(); }
  TZelMonitoredKeys& MonitoredKeys() { return FJSForm->MonitoredKeys(); }
  TZelControl* ActiveControl() const { return dynamic_cast<TZelControl*>(FJSForm->ActiveControl()); }
  void SetActiveControl(TZelControl* v) { FJSForm->SetActiveControl(v); }

  // The window's size; the form panel follows inside the window's frame.
  int WindowWidth() const;
  int WindowHeight() const;
  int ClientWidth() const;
  int ClientHeight() const;
  // Only while the description is read: the window gets the size that gives this client size.
  void SetClientWidth(int value);
  void SetClientHeight(int value);
  // The form's bounds are its window's: Left, Top, Width and Height are the window's; the
  // controls are aligned inside the client area (the window less its frame in the session's theme).
  void SetBounds(int left, int top, int width, int height) override;
  TRect ClientRect() const override;
  // Bounds the browser already shows (the user moved or resized the window): not sent back.
  void TakeClientBounds(int left, int top, int width, int height);

  // --- Events (Sender: the form object)
  TNotifyEvent OnCreate, OnDestroy, OnShow, OnBeforeShow, OnAfterShow, OnReady, OnActivate, OnDeactivate;
  TNotifyEvent OnSubmit, OnCancel;
  TCloseEvent OnClose;
  TZelScreenResizeEvent OnScreenResize;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;

  IZelOwnerForm* AsOwnerForm() override { return this; }
  // --- IZelOwnerForm
  std::string FormName() const override { return Name(); }
  TExtObject* FormWindowObject() const override;
  bool IsJSForm() const override { return true; }
  // Keeps the text and spreads the values over the form's input controls.
  void DistributePostedValues(const std::string& text) override;
  void TabOrderChanged() override { MarkTabOrderDirty(); }
  const std::string& PostedValues() const { return FPostedValues; }
  void HandlerStarted() override { ++FHandlersRunning; }
  void HandlerEnded() override { --FHandlersRunning; }
  // A handler of the form or of one of its controls is on the stack (maybe waiting in a blocking
  // call): the form is not freed before it has finished.
  bool HandlerRunning() const { return FHandlersRunning > 0; }

  // Runs an application handler: an exception goes to ReportError; the silent abort of a blocking
  // call that cannot wait ends the handler without a message.
  void RunHandler(const TNotifyEvent& handler);
  // An application handler failed: the server module's exception handler sees it first (sender:
  // the main module; it is logged); when that does not handle it, the message is shown with
  // queue-or-alert.
  void ReportError(const std::exception& e);

  // The window's icon (16 x 16): a picture URL, or an image of an image list (Images, ImageIndex;
  // an image list wins when both are set). Sent with the first show, and at once afterwards.
  TZelPicture& Icon() { return FIcon; }
  TZelComponent* IconImages() const { return FIconImages; }
  void SetIconImages(TZelComponent* value);
  int IconImageIndex() const { return FIconImageIndex; }
  void SetIconImageIndex(int value);
  // The URL the window header shows; empty: none.
  std::string IconURL() const;

  // The form counts as shown and enabled while it and its window (with the window's parents) are.
  bool ShownAndEnabled() const override;

  // Places the form's window into a container (a panel of another form, or another form); nullptr
  // takes it out again. Anything but a container fails with "Form parent must be TZelContainer,
  // TZelFrame or TZelBaseForm".
  void SetParent(TControl* parent) override;
  TControl* WindowParent() const;

  // The window of a form confined to its main form: an fsMDIChild form while the main form is an
  // fsMDIForm (in window mode).
  bool ConfinedToMainForm() const;
  // A form's load mask covers its window (the form panel in full-page mode).
  TExtObject* MaskTargetObject() const override;

 protected:
  // Makes the window half (TZelForm: a TZelJSForm).
  virtual std::unique_ptr<TZelBaseJSForm> NewWindowHalf(int windowFlags);
  // Whether AfterConstruction loads a stored description: every class but a plain TZelBaseForm;
  // a form class that builds its controls in code answers false.
  virtual bool LoadsDescription() const { return ClassInfo().Name() != "TZelBaseForm"; }
  // Loads the stored description of this object's class (flags 2 + 8, + 4 in full-page mode, +
  // 0x20 for a touch form).
  // "Resource <class> not found" without one.
  void LoadDescription();
  // The rules after OnClose: login form with OK -> the main form; main form with a login form ->
  // the session ends.
  virtual void CloseRules();
  void EmitCreateScripts() override;

 private:
  friend class TZelBaseJSForm;
  void Notification(TComponent* component, TOperation operation) override;
  void IconChanged();

  TZelGUIMainModule* FMainModule = nullptr;
  TZelBaseJSForm* FJSForm = nullptr;  // owned through the component tree (owner: this form)
  TZelPicture FIcon;
  TZelComponent* FIconImages = nullptr;
  int FIconImageIndex = -1;
  int FWindowFlags = 0;
  bool FCreationFailed = false;
  bool FLoading = false;
  std::string FPostedValues;
  int FHandlersRunning = 0;
};

class TZelIntermForm : public TZelBaseForm {
 public:
  explicit TZelIntermForm(TComponent* owner) : TZelBaseForm(owner) {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  int PixelsPerInch() const { return 96; }
  void SetPixelsPerInch(int) {}
};

class TZelForm : public TZelIntermForm {
 public:
  explicit TZelForm(TComponent* owner);
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  std::unique_ptr<TZelBaseJSForm> NewWindowHalf(int windowFlags) override;
};

// Makes a form of class F owned by the main module and runs its AfterConstruction; a form whose
// construction failed is freed and the error passed on.
template <class F>
F& CreateForm(TComponent& mainModule) {
  F& form = NewComponent<F>(mainModule);
  try {
    form.AfterConstruction();
  } catch (...) {
    FreeComponent(&form);
    throw;
  }
  return form;
}

}  // namespace zel
