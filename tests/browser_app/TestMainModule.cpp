/*
 * Chooses the session's form by the page's "form" parameter, keeps it alive between requests and
 * passes the phases of an event on to it. ShowForm creates what is missing; the plain main form is
 * emitted at once, while the controls form and the forms module wait for PostEvent. PreEvent must
 * run before the event's handlers and PostEvent after them, so that the changes made in between
 * are sent.
 */
#include "tests/browser_app/TestMainModule.h"

#include <stdexcept>

#include "server/zelLogger.h"
#include "session/zelGUISession.h"
#include "tests/browser_app/TestControlsForm.h"
#include "tests/browser_app/TestEditsForm.h"
#include "tests/browser_app/TestIconForm.h"
#include "tests/browser_app/TestMainForm.h"
#include "tests/browser_app/TestModalForm.h"
#include "tests/browser_app/TestUploadForm.h"
#include "tests/browser_app/TestServerModule.h"
#include "tests/browser_app/TestWindowForm.h"
#include "server/zelGUIServer.h"

namespace zel::testapp {

namespace {
constexpr const char* kLogContext = "TTestMainModule";
}

TTestMainModule::TTestMainModule(TZelGUISession& session) : FSession(session) {}

TTestMainModule::~TTestMainModule() {
  // The forms go first, so the log line is written only when they are gone. FControlsForm is
  // cleared before its owner frees the object it points to.
  FMainForm.reset();
  FFormsModule.reset();
  FControlsForm = nullptr;
  FControlsOwner.reset();
  Log("Main module freed: " + FSession.FSessionId);
}

// Without a test server module the operations count as enabled.
bool TTestMainModule::EnableSynchronousOperations() const {
  const TTestServerModule* module = TestServerModule();
  return !module || module->SynchronousOperations();
}

std::string TTestMainModule::Theme() const {
  const std::string theme = FSession.GetQuery("theme");
  return theme.empty() ? "default" : theme;
}

void TTestMainModule::ShowForm(const std::string& formClass) {
  // One class name is accepted for all pages; the query alone decides which form appears.
  if (formClass != TTestMainForm::kClassName) throw std::runtime_error("Form class " + formClass + " is not registered.");
  if (FSession.GetQuery("form") == TTestControlsForm::kQueryValue) {
    if (!FControlsForm) {
      FControlsOwner = std::make_unique<TComponent>();
      FControlsForm = &NewComponent<TTestControlsForm>(*FControlsOwner);
    }
    return;  // rendered by PostEvent, at the end of this request
  }
  if (FSession.GetQuery("form") == TTestWindowForm::kQueryValue) return ShowBuiltForm<TTestWindowForm>();
  if (FSession.GetQuery("form") == TTestEditsForm::kQueryValue) return ShowBuiltForm<TTestEditsForm>();
  if (FSession.GetQuery("form") == TTestIconForm::kQueryValue) return ShowBuiltForm<TTestIconForm>();
  if (FSession.GetQuery("form") == TModalMainForm::kQueryValue) {
    // The forms module is shared by the window, edits, icons, modal and upload pages. Whichever
    // creates it first decides its form; a later request with another of these values keeps that
    // form.
    if (!FFormsModule) {
      FFormsModule = std::make_unique<TZelGUIMainModule>();
      FFormsModule->SetEnableSynchronousOperations(EnableSynchronousOperations());
      CreateForm<TModalMainForm>(*FFormsModule);
    }
    return;  // shown by PostEvent, at the end of this request
  }
  if (FSession.GetQuery("form") == TUploadMainForm::kQueryValue) {
    if (!FFormsModule) {
      FFormsModule = std::make_unique<TZelGUIMainModule>();
      // Switched on here whatever EnableSynchronousOperations returns, unlike for the modal page.
      FFormsModule->SetEnableSynchronousOperations(true);
      CreateForm<TUploadMainForm>(*FFormsModule);
    }
    return;  // shown by PostEvent, at the end of this request
  }
  // An empty or unknown "form" value ends here. The object is made once, but Show runs on every
  // call.
  if (!FMainForm) FMainForm = std::make_unique<TTestMainForm>(FSession);
  FMainForm->Show();
}

// A form window built in code, in a forms module with the page's theme metrics; PostEvent shows it
// at the end of this request.
template <class F>
void TTestMainModule::ShowBuiltForm() {
  if (FFormsModule) return;
  FFormsModule = std::make_unique<TZelGUIMainModule>();
  // The theme properties are set before the form is created and built. Without a server module the
  // forms module keeps its own.
  if (TZelGUIServerModule* server = ServerModule())
    FFormsModule->themeProps_ = server->ThemeManager().GetThemeProps(FSession.Theme.empty() ? "default" : FSession.Theme);
  CreateForm<F>(*FFormsModule).Build();
}

void TTestMainModule::PreEvent() {
  if (FControlsForm) FControlsForm->SnapshotBounds();
  if (FFormsModule) FFormsModule->PreEvent();
}

void TTestMainModule::PostEvent() {
  if (FControlsForm) FControlsForm->Render();
  if (FFormsModule) FFormsModule->PostEvent();
}

void TTestMainModule::FreeReleasedObjects() {
  if (FFormsModule) FFormsModule->FreeReleasedObjects();
}

// Leaves extendMs untouched: the session gets no extra time.
bool TTestMainModule::DoSessionTimeout(int& extendMs) {
  Log("Session timed out: " + FSession.FSessionId);
  return false;
}

void TTestMainModule::Log(const std::string& message) {
  if (TZelGUIServerModule* module = ServerModule()) module->Log().Log(kLogContext, message);
}

}  // namespace zel::testapp
