// The window half of a form: TZelBaseJSForm is a container control whose main client object is the
// window (Ext.window.Window); the form object (zelGUIForm.h), whose own client object is the form
// panel holding the controls, is its only child. For the main form the window half also makes the
// page viewport. It keeps the window's state (shown, modal result, the callback waiting for the
// close), runs show, hide and close, and handles the window's client events.
#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "components/zelGUIContainers.h"
#include "components/zelGUITypes.h"
#include "forms/zelGUIDialogs.h"

namespace zel {

class TZelBaseForm;
class TExtObject;
struct TZelThemeProps;

enum TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly,
  poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter
};
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

// Modal results (the values buttons carry).
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

// Window flags of a form.
enum : int { zwfMainForm = 1, zwfLoginForm = 2, zwfFirstWindow = 4 };

using TCloseEvent = std::function<void(TComponent* Sender, TCloseAction& Action)>;
using TZelModalResultEvent = std::function<void(TComponent* Sender, int ModalResult)>;
using TZelScreenResizeEvent = std::function<void(TComponent* Sender, int AWidth, int AHeight)>;
using TKeyEvent = std::function<void(TComponent* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TComponent* Sender, char& Key)>;

class TZelBaseJSForm : public TZelContainer {
 public:
  // owner: the form object (it must be a TZelBaseForm owned by a main module).
  TZelBaseJSForm(TComponent* owner, int windowFlags);
  ~TZelBaseJSForm() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TZelBaseForm& Form() const { return *FForm; }
  int WindowFlags() const { return FWindowFlags; }
  bool FullPage() const { return FFullPage; }
  void SetFullPage(bool value) { FFullPage = value; }
  TExtObject* Window() const;
  TExtObject* FormPanel() const;
  TExtObject* Viewport() const { return FViewport; }

  // --- Window settings
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition value) { FPosition = value; }
  TFormBorderStyle FormBorderStyle() const { return FBorderStyle; }
  void SetFormBorderStyle(TFormBorderStyle value) { FBorderStyle = value; }
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons value) { FBorderIcons = value; }
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState value) { FWindowState = value; }
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle value) { FFormStyle = value; }
  bool FreeOnClose() const { return FFreeOnClose; }
  void SetFreeOnClose(bool value);
  bool Movable() const { return FMovable; }
  void SetMovable(bool value) { FMovable = value; }
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool value) { FKeyPreview = value; }
  bool MonitorScreenResize() const { return FMonitorScreenResize; }
  void SetMonitorScreenResize(bool value) { FMonitorScreenResize = value; }
  bool Animate() const { return FAnimate; }
  void SetAnimate(bool value) { FAnimate = value; }
  const std::vector<std::string>& Script() const { return FScript; }
  void SetScript(const std::vector<std::string>& value);
  TZelFormNavigateKeys& NavigateKeys() { return FNavigateKeys; }
  TZelMonitoredKeys& MonitoredKeys() { return FMonitoredKeys; }
  TComponent* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TComponent* value) { FActiveControl = value; }

  // The frame around the client area in the session's theme: left + right, top + bottom.
  int FrameWidth() const;
  int FrameHeight() const;

  // --- Show, hide, close
  void Show(bool modal = false);
  void Hide();
  void Close();
  bool Shown() const { return FShown; }
  bool ShownOnce() const { return FShownOnce; }
  bool Closing() const { return FClosing; }
  int ModalResult() const { return FModalResult; }
  // A non-zero value on a shown window closes it.
  void SetModalResult(int value);
  int ModalResultAtClose() const { return FCloseModalResult; }
  // The callback of the last Show: called with the modal result when the window closes.
  void SetModalResultCallback(TZelModalResultEvent callback) { FCallback = std::move(callback); }
  bool CallbackPending() const { return FCallbackPending; }
  // Fires the pending callback once (the close path and the destruction call it).
  void FirePendingCallback();

  // The form's icon changed: a window shown before shows the new one at once.
  void IconChanged();

  // A message shown with alert(): queued until the first render, emitted at once afterwards.
  void QueueOrAlert(const std::string& message);

  // --- Blocking modal show (zelGUIModal.cpp)
  // Shows the window modally and, with synchronous operations on, processes the session's next
  // events on its worker until the window closes or gets a modal result; returns that result. 0 at
  // once for a shown window, and without waiting when synchronous operations are off, no worker
  // serves the event, or the wait was torn down (session end, server shutdown).
  int ShowModal();
  // The worker's event depth when the running blocking ShowModal started; the largest integer
  // before the first one, after an aborted one and after every show. A closed window is freed only
  // once the handler at that depth has finished.
  int ModalLevel() const { return FModalLevel; }
  // A blocking call (ShowModal or a dialog) of this window is on the worker's stack: the window must
  // stay a live object whatever happens to it meanwhile.
  bool BlockingCallActive() const { return FBlockingCalls > 0; }
  // Order of the last show or box (the test kit finds the top window and box with it).
  uint64_t ShowStamp() const { return FShowStamp; }

  // --- Dialogs (zelGUIDialogs.cpp). A call blocks when synchronous operations are on and no
  // callback is given; with a callback it returns at once (0) and the callback gets the answer;
  // with neither the box shows and its answer is not sent. The message shows as plain text unless
  // it is TZelMessageText::Markup(html); line breaks show as line breaks; "@@" at the start sends the
  // answer asynchronously, then "@*" makes a prompt's field a password. Only an answer naming a
  // button the box offers counts (TZelMessageBox::AnswerResult); any other is ignored.
  void ShowMessage(const TZelMessageText& msg, TZelDialogCallBack method = {}, TZelDialogCallBackAnonProc closure = {});
  int MessageDlg(const TZelMessageText& msg, TDialogKind kind, TDialogButtons buttons, TZelDialogCallBack method = {},
                 TZelDialogCallBackAnonProc closure = {});
  // The blocking prompt: the typed text goes into value when it returns; multiLine shows a text area.
  int Prompt(const TZelMessageText& msg, const std::string& defaultValue, TDialogKind kind, TDialogButtons buttons,
             std::string& value, bool multiLine = false);
  // The prompt with callbacks (never blocks); multiLine shows a text area.
  void Prompt(const TZelMessageText& msg, const std::string& defaultValue, TDialogKind kind, TDialogButtons buttons,
              TZelPromptCallBack method, TZelPromptCallBackAnonProc closure, bool multiLine);
  bool DialogAnswered() const { return FDialogAnswered; }
  int DialogResult() const { return FDialogResult; }
  const std::string& PromptText() const { return FPromptText; }
  // The box of this form that waits for its answer, if any, and when it was shown.
  const std::optional<TZelMessageBox>& PendingBox() const { return FPendingBox; }
  uint64_t BoxStamp() const { return FBoxStamp; }

  // The window's own events (close, hide, move, resize, ...) and the answers of its boxes always
  // reach the form, as does the client information; keys, activation and any other event only
  // while the form is shown and enabled. OnAjaxEvent of the form sees every event that passed.
  void HandleAjaxEvent(TExtObject* object, const std::string& eventName) override;
  bool CanHandleEvent(const std::string& eventName) const override;
  // The window may be placed into a container of another form (TZelBaseForm::SetParent).
  bool PlacedAnywhere() const override { return true; }
  void DoAjaxEvent(const std::string& eventName, TZelStrings& params) override;

 protected:
  void ConfigureControl() override;
  void AfterRender() override;
  void ApplyVisible(bool visible) override;

 private:
  void CreateClientObjects();
  void RenderWindow();
  void RenderBorder();
  void RenderViewport();
  void RenderKeys();
  void RenderConfinement();
  void RenderPlacement();
  std::string PageBackgroundStyle() const;
  void SendIcon();
  // The client object the form's screen mask covers: the window, or the form panel in full page.
  std::string MaskTargetName() const;
  void ShowStep(bool modal);
  void Activate();
  std::string DocumentKeyObject() const;
  void BrowserClosed();

  void EvBeforeClose(TExtObject*, const std::string&, TZelStrings*);
  void EvHide(TExtObject*, const std::string&, TZelStrings*);
  void EvActivate(TExtObject*, const std::string&, TZelStrings*);
  void EvDeactivate(TExtObject*, const std::string&, TZelStrings*);
  void EvResize(TExtObject*, const std::string&, TZelStrings*);
  void EvMove(TExtObject*, const std::string&, TZelStrings*);
  void EvMaximize(TExtObject*, const std::string&, TZelStrings*);
  void EvMinimize(TExtObject*, const std::string&, TZelStrings*);
  void EvViewportResize(TExtObject*, const std::string&, TZelStrings*);

  // Blocking calls (zelGUIModal.cpp, zelGUIDialogs.cpp).
  bool SynchronousOperations() const;
  // Forms whose first render is still pending render now, on the worker, so that a window shown
  // by this call is on the page (with OnShow run) before the wait starts.
  void RenderPendingForms();
  // One wait step of a blocking call (see WaitForSessionEvent).
  bool WaitStep(bool synchronous);
  void WaitForAnswer(bool synchronous);
  TZelMessageBox NewBox(const TZelMessageText& msg, bool passwordPrefix, bool wantsAnswer) const;
  void EmitBox(const TZelMessageBox& box, bool dialog);
  void StoreDialogCallbacks(TZelDialogCallBack method, TZelDialogCallBackAnonProc closure);
  // False when the answer does not fit the waiting box (or none waits): it is ignored.
  bool TakeDialogAnswer(const std::string& eventName, TZelStrings& params);

  TZelBaseForm* FForm = nullptr;
  int FWindowFlags = 0;
  bool FFullPage = false;
  TExtObject* FViewport = nullptr;
  std::string FCaption;
  TPosition FPosition = poScreenCenter;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons = TBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TWindowState FWindowState = wsNormal;
  TFormStyle FFormStyle = fsNormal;
  bool FFreeOnClose = true, FMovable = true, FKeyPreview = false, FMonitorScreenResize = true;
  bool FAnimate = false;
  std::vector<std::string> FScript;
  bool FScriptChanged = false;
  TZelFormNavigateKeys FNavigateKeys;
  TZelMonitoredKeys FMonitoredKeys;
  TComponent* FActiveControl = nullptr;

  int FModalResult = 0, FCloseModalResult = 0;
  bool FShown = false, FShownOnce = false, FHiddenByClient = false, FClosing = false;
  bool FModalRequested = false, FShowRequested = false, FActivatedOnce = false;
  bool FCallbackPending = false;
  TZelModalResultEvent FCallback;
  int FStackBase = -1;
  std::vector<std::string> FQueuedMessages;
  TZelBounds FMaximizeSize{};
  bool FRememberNextResize = false;

  // Modal execution and dialogs.
  static constexpr int kNoModalLevel = std::numeric_limits<int>::max();
  int FModalLevel = kNoModalLevel;
  bool FModalLoopRunning = false;
  int FBlockingCalls = 0;
  uint64_t FShowStamp = 0;
  TZelCallBackObj FCallbacks;
  bool FDialogAnswered = false;
  int FDialogResult = 0;
  std::string FPromptText;
  std::optional<TZelMessageBox> FPendingBox;
  uint64_t FBoxStamp = 0;
};

// The window half TZelForm creates.
class TZelJSForm : public TZelBaseJSForm {
 public:
  TZelJSForm(TComponent* owner, int windowFlags);
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

}  // namespace zel
