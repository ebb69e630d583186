/*
 * Ties the server-side form object to its window half and drives both from construction to
 * destruction. The constructor only checks the owner; AfterConstruction then makes the window,
 * loads the stored description, registers the form and runs OnCreate. Settings and operations are
 * mostly handed on to the window through FJSForm, which is null before AfterConstruction and again
 * during teardown, so code that can run at those times tests it. Bounds are kept in both halves,
 * with the client area worked out from the window's frame. Handlers started through RunHandler
 * have their errors reported rather than thrown, apart from the end of the session.
 */
#include "forms/zelGUIForm.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "forms/zelGUIFormDescription.h"
#include "forms/zelGUIMainModule.h"
#include "components/zelGUIFormControl.h"
#include "components/zelGUIRenderRoot.h"
#include "jsmodel/ComponentMarkers.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtThread.h"
#include "jsmodel/ZelJSText.h"
#include "platform/core/Abort.h"
#include "platform/components/ClassBuilder.h"
#include "server/zelGUIServer.h"
#include "session/zelGUISession.h"

namespace zel {

namespace {
// Window halves of plain TZelBaseForm objects are named from this counter.
std::atomic<int> gUnnamedWindowCounter{0};
}  // namespace

TZelBaseForm::TZelBaseForm(TComponent* owner) : TZelCustomContainerPanel(owner, "Ext.form.Panel") {
  // The picture can change before the window half exists; IconChanged tests for that, so the
  // callback can be set this early.
  FIcon.OnChange = [this] { IconChanged(); };
  FMainModule = dynamic_cast<TZelGUIMainModule*>(owner);
  // The cast gives null for a null owner as well as for one of another class, so in web mode both
  // end in this error.
  if (IsWeb() && !FMainModule) throw EZelComponentError("Form Owner must be ZelApplication");
  // The window's fit layout sizes the form panel: its own bounds are never sent.
  SetIgnoreWidth(true);
  SetIgnoreHeight(true);
  SetIgnorePosition(true);
}

// The order matters: the pending callback and OnDestroy run while the window half still exists and
// before the form leaves the main module's registry. The window is freed last.
TZelBaseForm::~TZelBaseForm() {
  if (FIconImages) FIconImages->RemoveFreeNotification(this);
  if (FJSForm) FJSForm->FirePendingCallback();
  // A form whose construction failed never ran OnCreate, so it gets no OnDestroy either.
  if (!FCreationFailed) RunHandler(OnDestroy);
  if (TZelGUIMainModule* module = MainModule()) module->UnregisterFormInstance(*this);
  if (FJSForm) {
    // The member is cleared before the window is freed, so that anything calling back into the
    // form meanwhile finds no window and skips the forwarding.
    TZelBaseJSForm* window = FJSForm;
    FJSForm = nullptr;
    FreeComponent(window);
  }
}

const TClassInfo& TZelBaseForm::StaticClassInfo() {
  // The function-local static is built once, on the first call, and C++ makes that initialization
  // thread-safe; sessions creating forms on their own threads share the one object.
  static const TClassInfo info =
      TClassBuilder<TZelBaseForm>("TZelBaseForm", TZelCustomContainerPanel::StaticClassInfo()).Build();
  return info;
}

TZelGUIMainModule* TZelBaseForm::MainModule() const {
  return FMainModule && !FMainModule->ComponentState().Contains(csDestroying) ? FMainModule : nullptr;
}

bool TZelBaseForm::ClassIsLoginForm() const {
  TZelGUIMainModule* module = MainModule();
  return module && module->IsLoginFormClass(ClassName());
}

// Runs after the constructors because ClassName, NewWindowHalf and LoadsDescription are resolved
// by the final class; inside the base constructor they would give TZelBaseForm's answers.
void TZelBaseForm::AfterConstruction() {
  TZelGUIMainModule* module = MainModule();
  if (module) {
    const std::string& cls = ClassName();
    // A further instance of the main form class, made while the module already has its main form,
    // gets no main-form flag and so does not end the session in CloseRules.
    if (module->IsMainFormClass(cls) && !module->MainFormInstance()) {
      FWindowFlags |= zwfMainForm;
      // In a session started with a login form, the login form is the first window, and the main
      // form gets zwfMainForm alone.
      if (!module->StartedWithLoginForm()) FWindowFlags |= zwfFirstWindow;
    }
    if (module->IsLoginFormClass(cls)) FWindowFlags |= zwfLoginForm | zwfFirstWindow;
  }
  try {
    std::unique_ptr<TZelBaseJSForm> window = NewWindowHalf(FWindowFlags);
    // Insert takes over ownership; FJSForm is a plain pointer into the component tree and must not
    // be deleted directly.
    FJSForm = &Insert(std::move(window));
    // Default bounds come before the description, so sizes stored there replace them. With FJSForm
    // already set, the window gets them too.
    SetBounds(0, 0, 320, 240);
    if (!LoadsDescription())
      FJSForm->SetName("TZelGUIForm" + ("U" + std::to_string(++gUnnamedWindowCounter)));
    else
      LoadDescription();
  } catch (...) {
    // Set before the error leaves, so that the destructor, run when the caller frees the form,
    // skips OnDestroy.
    FCreationFailed = true;
    if (FJSForm) {
      TZelBaseJSForm* window = FJSForm;
      FJSForm = nullptr;
      FreeComponent(window);
    }
    throw;
  }
  // Registration waits until the description has loaded, so a half-built form is never registered.
  if (module) module->RegisterFormInstance(*this);
  // Outside the try block: an ordinary exception in OnCreate is reported by RunHandler and the
  // form stays usable, with CreationFailed false.
  RunHandler(OnCreate);
}

std::unique_ptr<TZelBaseJSForm> TZelBaseForm::NewWindowHalf(int windowFlags) {
  return std::make_unique<TZelBaseJSForm>(this, windowFlags);
}

// Applies the descriptions of the class and its ancestors below TZelForm, topmost first. With
// TOrderForm derived from TBaseOrder derived from TZelForm, TBaseOrder's text is read first and
// TOrderForm's then overrides it. A class without a text of its own still loads if an ancestor has
// one; the error means that none in the chain does.
void TZelBaseForm::LoadDescription() {
  int flags = zdfAncestors + zdfWindowOnly;
  // In full-page mode the conversion adds no frame: ClientWidth = 400 gives Width = 400, not 400
  // plus both window borders.
  if (FJSForm && FJSForm->FullPage()) flags += zdfFullPage;
  if (ClassFormPlatform() == 1) flags += zdfTouch;
  // SetClientWidth and SetClientHeight take effect only while this is set, so it must be reset on
  // failure as well as on success.
  FLoading = true;
  try {
    if (!LoadFormDescription(*this, flags, "TZelForm"))
      throw EZelComponentError("Resource " + ClassName() + " not found");
  } catch (...) {
    FLoading = false;
    throw;
  }
  FLoading = false;
}

void TZelBaseForm::CloseRules() {
  TZelGUIMainModule* module = MainModule();
  // A cancelled form triggers neither rule: a login form opens nothing and a main form leaves the
  // session running.
  if (!module || FJSForm->ModalResult() == mrCancel) return;
  // The login test comes first, so a class that is both login and main form follows the login
  // rule. A login form closed with any result other than mrOk opens no main form.
  if (ClassIsLoginForm()) {
    // A successful login hands over to a new main form.
    if (FJSForm->ModalResult() == mrOk && !module->MainFormClass().empty())
      if (TZelBaseForm* main = module->GetFormInstance(module->MainFormClass())) main->Show();
  } else if ((FWindowFlags & zwfMainForm) && !module->LoginFormClass().empty()) {
    // Closing the main form logs out: the session ends and the page reloads to the login form.
    if (auto* session = dynamic_cast<TZelGUISession*>(CurrentSession())) session->Restart();
  }
}

// A form without a name or without a client object gets no registry call, but its other create
// scripts are still emitted.
void TZelBaseForm::EmitCreateScripts() {
  // The form's client registry exists before any of its objects registers in it.
  TExtThread* session = CurrentSession();
  TExtObject* main = JSComponent();
  if (session && main && !FormName().empty())
    InsertAtComponentMarker(*session, main->FJSName, "_cdo_(" + QuoteJS(FormName()) + ");");
  TZelCustomContainerPanel::EmitCreateScripts();
}

// --- Operations -----------------------------------------------------------------------------------

void TZelBaseForm::Show() { Show(TZelModalResultEvent{}); }

// Show() comes through here with an empty callback, so it passes an empty one to the window too.
// The callback is handed over before the window is shown.
void TZelBaseForm::Show(TZelModalResultEvent callback) {
  FJSForm->SetModalResultCallback(std::move(callback));
  FJSForm->Show(false);
}

void TZelBaseForm::ShowModal(TZelModalResultEvent callback) {
  // For a window already shown, the new callback is dropped without being called and the one set
  // earlier stays in place.
  if (FJSForm->Shown()) return;
  FJSForm->SetModalResultCallback(std::move(callback));
  FJSForm->Show(true);
}

int TZelBaseForm::ShowModal() { return FJSForm->ShowModal(); }

void TZelBaseForm::ShowMessage(const TZelMessageText& msg, TZelDialogCallBack callback) {
  FJSForm->ShowMessage(msg, std::move(callback));
}

int TZelBaseForm::MessageDlg(const TZelMessageText& msg, TDialogKind kind, TDialogButtons buttons,
                             TZelDialogCallBack callback) {
  return FJSForm->MessageDlg(msg, kind, buttons, std::move(callback));
}

int TZelBaseForm::Prompt(const TZelMessageText& msg, const std::string& defaultValue, TDialogKind kind,
                         TDialogButtons buttons, std::string& value, bool multiLine) {
  return FJSForm->Prompt(msg, defaultValue, kind, buttons, value, multiLine);
}

// Hide and Close need the window half, so they may be called only once AfterConstruction has made
// it; ModalResult and Shown also answer without one.
void TZelBaseForm::Hide() { FJSForm->Hide(); }
void TZelBaseForm::Close() { FJSForm->Close(); }
int TZelBaseForm::ModalResult() const { return FJSForm ? FJSForm->ModalResult() : 0; }
void TZelBaseForm::SetModalResult(int value) {
  if (FJSForm) FJSForm->SetModalResult(value);
}
bool TZelBaseForm::Shown() const { return FJSForm && FJSForm->Shown(); }
// Between the two the controls are not realigned; EndUpdate realigns once when a change asked.
void TZelBaseForm::BeginUpdate() { DisableAlign(); }
void TZelBaseForm::EndUpdate() { EnableAlign(); }
void TZelBaseForm::QueueOrAlert(const std::string& message) {
  if (FJSForm) FJSForm->QueueOrAlert(message);
}

void TZelBaseForm::RenderPass() { RenderForm(*this); }

void TZelBaseForm::SetCaption(const std::string& value) {
  if (FJSForm) FJSForm->SetCaption(value);
}

int TZelBaseForm::ClientWidth() const { return ClientRect().Width(); }
int TZelBaseForm::ClientHeight() const { return ClientRect().Height(); }

// Ignored outside LoadDescription. It is the inverse of ClientRect: with a frame 10 wide, a value
// of 400 sets Width to 410, from which ClientRect gives 400 again.
void TZelBaseForm::SetClientWidth(int value) {
  if (!FLoading || !FJSForm) return;
  SetBounds(Left(), Top(), value + FJSForm->FrameWidth(), Height());
}

// Changes the height alone and keeps the current width, so the description may set the two client
// sizes in either order.
void TZelBaseForm::SetClientHeight(int value) {
  if (!FLoading || !FJSForm) return;
  SetBounds(Left(), Top(), Width(), value + FJSForm->FrameHeight());
}

void TZelBaseForm::SetBounds(int left, int top, int width, int height) {
  TZelCustomContainerPanel::SetBounds(left, top, width, height);
  // Passes on the values the base class kept rather than the arguments, so both halves hold the
  // same bounds.
  if (FJSForm) FJSForm->SetBounds(Left(), Top(), Width(), Height());
}

TRect TZelBaseForm::ClientRect() const {
  const int frameWidth = FJSForm ? FJSForm->FrameWidth() : 0;
  const int frameHeight = FJSForm ? FJSForm->FrameHeight() : 0;
  // Clamped at zero: a window 6 wide with a frame of 10 has a client width of 0, not -4.
  return {0, 0, std::max(0, Width() - frameWidth), std::max(0, Height() - frameHeight)};
}

// The snapshots follow SetBounds because they must record the new values. Both halves hold the
// bounds, so both are marked; otherwise the next render would treat one as changed and send it
// back to the browser.
void TZelBaseForm::TakeClientBounds(int left, int top, int width, int height) {
  SetBounds(left, top, width, height);
  TZelControl::SnapshotBounds();
  if (FJSForm) FJSForm->TZelControl::SnapshotBounds();
}

TExtObject* TZelBaseForm::FormWindowObject() const { return JSComponent(); }

// The specific catches stand before std::exception because the first match wins. ESessionEnded
// travels on to the callers, so code after a RunHandler call is not certain to run.
void TZelBaseForm::RunHandler(const TNotifyEvent& handler) {
  if (!handler) return;
  try {
    handler(this);
  } catch (const ESessionEnded&) {
    throw;
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

// The message is shown when there is no server module or its handler returns false. QueueOrAlert
// drops it if the form has no window half.
void TZelBaseForm::ReportError(const std::exception& e) {
  if (TZelGUIServerModule* server = ServerModule())
    if (server->HandleException(MainModule(), &e, true, ClassName())) return;
  QueueOrAlert(e.what());
}

// --- Icon -----------------------------------------------------------------------------------------

void TZelBaseForm::SetIconImages(TZelComponent* value) {
  // Setting the same list again stops here, so the free notification is not requested twice.
  if (value == FIconImages) return;
  if (FIconImages) FIconImages->RemoveFreeNotification(this);
  // A component that is not an image source is stored as null, which has the same effect as
  // clearing the list.
  FIconImages = dynamic_cast<IZelImageSource*>(value) ? value : nullptr;
  if (FIconImages) FIconImages->FreeNotification(this);
  IconChanged();
}

void TZelBaseForm::SetIconImageIndex(int value) {
  // Clamping comes before the comparison, so -5 on a form already at -1 counts as no change and
  // sends nothing.
  if (value < -1) value = -1;
  if (value == FIconImageIndex) return;
  FIconImageIndex = value;
  IconChanged();
}

// The image list counts only with an index of 0 or more. With a list set but the index at -1, the
// result is FIcon's URL or, if that is empty, its picture.
std::string TZelBaseForm::IconURL() const {
  if (auto* images = dynamic_cast<IZelImageSource*>(FIconImages); images && FIconImageIndex >= 0)
    return images->GetImageURL(FIconImageIndex);
  return !FIcon.Url().empty() ? FIcon.Url() : FIcon.Picture();
}

void TZelBaseForm::IconChanged() {
  if (FJSForm) FJSForm->IconChanged();
}

void TZelBaseForm::Notification(TComponent* component, TOperation operation) {
  TZelCustomContainerPanel::Notification(component, operation);
  // Without this, IconURL and the destructor would use a list that has already been freed.
  if (operation == opRemove && component == FIconImages) FIconImages = nullptr;
}

void TZelBaseForm::SetParent(TControl* parent) {
  // Both checks run before anything moves, so a refused parent leaves the window where it was.
  // Null passes them and takes the window out of its container.
  if (parent && !dynamic_cast<TZelContainer*>(parent))
    throw EZelComponentError("Form parent must be TZelContainer, TZelFrame or TZelBaseForm");
  if (parent == this) throw EZelComponentError("Error: Self can not be parent");
  // The form panel stays in its window; the window moves.
  if (FJSForm) FJSForm->SetParent(parent);
}

TControl* TZelBaseForm::WindowParent() const { return FJSForm ? FJSForm->Parent() : nullptr; }

bool TZelBaseForm::ShownAndEnabled() const {
  return TZelCustomContainerPanel::ShownAndEnabled() && (!FJSForm || FJSForm->ShownAndEnabled());
}

bool TZelBaseForm::ConfinedToMainForm() const {
  TZelGUIMainModule* module = MainModule();
  TZelBaseForm* main = module ? module->MainFormInstance() : nullptr;
  // The null tests come before the calls that need those objects. The main form is never confined
  // to itself, and a full-page main form confines no window.
  return FJSForm && FJSForm->FormStyle() == fsMDIChild && main && main != this && main->FormStyle() == fsMDIForm &&
         !main->JSForm().FullPage();
}

TExtObject* TZelBaseForm::MaskTargetObject() const {
  if (!FJSForm) return JSComponent();
  return FJSForm->FullPage() ? FJSForm->FormPanel() : FJSForm->Window();
}

// --- TZelIntermForm, TZelForm ---------------------------------------------------------------------

const TClassInfo& TZelIntermForm::StaticClassInfo() {
  // PixelsPerInch is accepted but has no effect: a description holding 120 loads without scaling,
  // and the property still reads 96.
  static const TClassInfo info = TClassBuilder<TZelIntermForm>("TZelIntermForm", TZelBaseForm::StaticClassInfo())
                                     .Integer("PixelsPerInch", &TZelIntermForm::PixelsPerInch,
                                              &TZelIntermForm::SetPixelsPerInch, 96)
                                     .Build();
  return info;
}

TZelForm::TZelForm(TComponent* owner) : TZelIntermForm(owner) {}

// Reached because AfterConstruction makes the window once the object is complete; a call from the
// base constructor would miss this override.
std::unique_ptr<TZelBaseJSForm> TZelForm::NewWindowHalf(int windowFlags) {
  return std::make_unique<TZelJSForm>(this, windowFlags);
}

const TClassInfo& TZelForm::StaticClassInfo() {
  // This list also decides what a stored form may set: LoadDescription converts with
  // zdfWindowOnly, which silently drops root properties the class info does not know. A new
  // setting has to be added here before descriptions can use it.
  static const TClassInfo info =
      TClassBuilder<TZelForm>("TZelForm", TZelIntermForm::StaticClassInfo())
          .String("Caption", &TZelForm::Caption, &TZelForm::SetCaption, std::string())
          .Enum("Position", &TZelForm::Position, &TZelForm::SetPosition, poScreenCenter,
                {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                 "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"})
          .Enum("BorderStyle", &TZelForm::FormBorderStyle, &TZelForm::SetFormBorderStyle, bsSizeable,
                {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"})
          .Set("BorderIcons", &TZelForm::BorderIcons, &TZelForm::SetBorderIcons,
               TBorderIcons{biSystemMenu, biMinimize, biMaximize}, {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"})
          .Enum("WindowState", &TZelForm::WindowState, &TZelForm::SetWindowState, wsNormal,
                {"wsNormal", "wsMinimized", "wsMaximized"})
          .Enum("FormStyle", &TZelForm::FormStyle, &TZelForm::SetFormStyle, fsNormal,
                {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"})
          .Bool("FreeOnClose", &TZelForm::FreeOnClose, &TZelForm::SetFreeOnClose, true)
          .Bool("Movable", &TZelForm::Movable, &TZelForm::SetMovable, true)
          .Bool("KeyPreview", &TZelForm::KeyPreview, &TZelForm::SetKeyPreview, false)
          .Bool("MonitorScreenResize", &TZelForm::MonitorScreenResize, &TZelForm::SetMonitorScreenResize, true)
          .Strings("Script", &TZelForm::Script, &TZelForm::SetScript)
          .Object("NavigateKeys", &TZelForm::NavigateKeys)
          .Object("MonitoredKeys", &TZelForm::MonitoredKeys)
          .Component<TZelControl>("ActiveControl", &TZelForm::ActiveControl, &TZelForm::SetActiveControl)
          .Object("Icon", &TZelForm::Icon)
          .Component<TZelComponent>("IconImages", &TZelForm::IconImages, &TZelForm::SetIconImages)
          .Integer("IconImageIndex", &TZelForm::IconImageIndex, &TZelForm::SetIconImageIndex, -1)
          .Integer("ClientWidth", &TZelForm::ClientWidth, &TZelForm::SetClientWidth, std::nullopt)
          .Integer("ClientHeight", &TZelForm::ClientHeight, &TZelForm::SetClientHeight, std::nullopt)
          .Event("OnCreate", &TZelForm::OnCreate)
          .Event("OnDestroy", &TZelForm::OnDestroy)
          .Event("OnShow", &TZelForm::OnShow)
          .Event("OnBeforeShow", &TZelForm::OnBeforeShow)
          .Event("OnAfterShow", &TZelForm::OnAfterShow)
          .Event("OnReady", &TZelForm::OnReady)
          .Event("OnClose", &TZelForm::OnClose)
          .Event("OnActivate", &TZelForm::OnActivate)
          .Event("OnDeactivate", &TZelForm::OnDeactivate)
          .Event("OnScreenResize", &TZelForm::OnScreenResize)
          .Event("OnKeyDown", &TZelForm::OnKeyDown)
          .Event("OnKeyUp", &TZelForm::OnKeyUp)
          .Event("OnKeyPress", &TZelForm::OnKeyPress)
          .Event("OnSubmit", &TZelForm::OnSubmit)
          .Event("OnCancel", &TZelForm::OnCancel)
          .Build();
  return info;
}

void TZelBaseForm::DistributePostedValues(const std::string& text) {
  FPostedValues = text;
  // The zel:: prefix is required, since inside the class the plain name finds this one-argument
  // member and hides the free function. The text is stored first, so PostedValues already returns
  // it while the controls receive their values.
  zel::DistributePostedValues(*this, text);
}

}  // namespace zel
