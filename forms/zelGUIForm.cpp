#include "forms/zelGUIForm.h"

#include <atomic>
#include <exception>

#include "forms/zelGUIFormDescription.h"
#include "forms/zelGUIMainModule.h"
#include "components/zelGUIRenderRoot.h"
#include "jsmodel/ComponentMarkers.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtThread.h"
#include "jsmodel/ZelJSText.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

namespace {
// Window halves of plain TZelBaseForm objects are named from this counter.
std::atomic<int> gUnnamedWindowCounter{0};
}  // namespace

TZelBaseForm::TZelBaseForm(TComponent* owner) : TZelCustomContainerPanel(owner, "Ext.form.Panel") {
  FMainModule = dynamic_cast<TZelGUIMainModule*>(owner);
  if (IsWeb() && !FMainModule) throw EZelComponentError("Form Owner must be ZelApplication");
  SetVisible(false);
  SetAlign(alClient);
}

TZelBaseForm::~TZelBaseForm() {
  if (FJSForm) FJSForm->FirePendingCallback();
  if (!FCreationFailed) RunHandler(OnDestroy);
  if (FMainModule) FMainModule->UnregisterFormInstance(*this);
  if (FJSForm) {
    TZelBaseJSForm* window = FJSForm;
    FJSForm = nullptr;
    FreeComponent(window);
  }
}

const TClassInfo& TZelBaseForm::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelBaseForm>("TZelBaseForm", TZelCustomContainerPanel::StaticClassInfo()).Build();
  return info;
}

bool TZelBaseForm::ClassIsLoginForm() const { return FMainModule && FMainModule->IsLoginFormClass(ClassName()); }

void TZelBaseForm::AfterConstruction() {
  if (FMainModule) {
    const std::string& cls = ClassName();
    if (FMainModule->IsMainFormClass(cls) && !FMainModule->MainFormInstance()) {
      FWindowFlags |= zwfMainForm;
      if (!FMainModule->StartedWithLoginForm()) FWindowFlags |= zwfFirstWindow;
    }
    if (FMainModule->IsLoginFormClass(cls)) FWindowFlags |= zwfLoginForm | zwfFirstWindow;
  }
  try {
    std::unique_ptr<TZelBaseJSForm> window = NewWindowHalf(FWindowFlags);
    FJSForm = &Insert(std::move(window));
    SetParent(FJSForm);
    if (ClassInfo().Name() == "TZelBaseForm")
      FJSForm->SetName("TZelGUIForm" + ("U" + std::to_string(++gUnnamedWindowCounter)));
    else
      LoadDescription();
  } catch (...) {
    FCreationFailed = true;
    if (FJSForm) {
      TZelBaseJSForm* window = FJSForm;
      FJSForm = nullptr;
      FreeComponent(window);
    }
    throw;
  }
  if (FMainModule) FMainModule->RegisterFormInstance(*this);
  RunHandler(OnCreate);
}

std::unique_ptr<TZelBaseJSForm> TZelBaseForm::NewWindowHalf(int windowFlags) {
  return std::make_unique<TZelBaseJSForm>(this, windowFlags);
}

void TZelBaseForm::LoadDescription() {
  int flags = 2 + 8;
  if (FJSForm && FJSForm->FullPage()) flags += 4;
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
  if (!FMainModule || FJSForm->ModalResult() == mrCancel) return;
  // The login form and the main form's hand-over belong to the main module's session handling;
  // it is asked through its interface when it offers one.
}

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

void TZelBaseForm::Show(TZelModalResultEvent callback) {
  FJSForm->SetModalResultCallback(std::move(callback));
  FJSForm->Show(false);
}

void TZelBaseForm::ShowModal(TZelModalResultEvent callback) {
  if (FJSForm->Shown()) return;
  FJSForm->SetModalResultCallback(std::move(callback));
  FJSForm->Show(true);
}

void TZelBaseForm::Hide() { FJSForm->Hide(); }
void TZelBaseForm::Close() { FJSForm->Close(); }
int TZelBaseForm::ModalResult() const { return FJSForm ? FJSForm->ModalResult() : 0; }
void TZelBaseForm::SetModalResult(int value) {
  if (FJSForm) FJSForm->SetModalResult(value);
}
bool TZelBaseForm::Shown() const { return FJSForm && FJSForm->Shown(); }
void TZelBaseForm::BeginUpdate() {}
void TZelBaseForm::EndUpdate() {}
void TZelBaseForm::QueueOrAlert(const std::string& message) {
  if (FJSForm) FJSForm->QueueOrAlert(message);
}

void TZelBaseForm::RenderPass() { RenderForm(*this); }

void TZelBaseForm::SetCaption(const std::string& value) {
  if (FJSForm) FJSForm->SetCaption(value);
}

int TZelBaseForm::WindowWidth() const { return FJSForm ? FJSForm->Width() : Width(); }
int TZelBaseForm::WindowHeight() const { return FJSForm ? FJSForm->Height() : Height(); }
int TZelBaseForm::ClientWidth() const { return FJSForm ? FJSForm->Width() - FJSForm->FrameWidth() : Width(); }
int TZelBaseForm::ClientHeight() const { return FJSForm ? FJSForm->Height() - FJSForm->FrameHeight() : Height(); }

void TZelBaseForm::SetClientWidth(int value) {
  if (!FLoading || !FJSForm) return;
  FJSForm->SetBounds(FJSForm->Left(), FJSForm->Top(), value + FJSForm->FrameWidth(), FJSForm->Height());
}

void TZelBaseForm::SetClientHeight(int value) {
  if (!FLoading || !FJSForm) return;
  FJSForm->SetBounds(FJSForm->Left(), FJSForm->Top(), FJSForm->Width(), value + FJSForm->FrameHeight());
}

// A form's bounds are its window's; the form panel is aligned inside the window's frame.
void TZelBaseForm::SetBounds(int left, int top, int width, int height) {
  if (FJSForm && !FJSForm->FullPage()) {
    FJSForm->SetBounds(left, top, width, height);
    return;
  }
  TZelCustomContainerPanel::SetBounds(left, top, width, height);
}

TExtObject* TZelBaseForm::FormWindowObject() const { return JSComponent(); }

void TZelBaseForm::RunHandler(const TNotifyEvent& handler) {
  if (!handler) return;
  try {
    handler(this);
  } catch (const std::exception& e) {
    QueueOrAlert(e.what());
  }
}

// --- TZelIntermForm, TZelForm ---------------------------------------------------------------------

const TClassInfo& TZelIntermForm::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelIntermForm>("TZelIntermForm", TZelBaseForm::StaticClassInfo())
                                     .Integer("PixelsPerInch", &TZelIntermForm::PixelsPerInch,
                                              &TZelIntermForm::SetPixelsPerInch, 96)
                                     .Build();
  return info;
}

TZelForm::TZelForm(TComponent* owner) : TZelIntermForm(owner) {}

std::unique_ptr<TZelBaseJSForm> TZelForm::NewWindowHalf(int windowFlags) {
  return std::make_unique<TZelJSForm>(this, windowFlags);
}

const TClassInfo& TZelForm::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelForm>("TZelForm", TZelIntermForm::StaticClassInfo())
          .String("Caption", &TZelForm::Caption, &TZelForm::SetCaption, std::string())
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

}  // namespace zel
