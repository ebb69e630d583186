#include "tests/browser_app/TestMainForm.h"

#include "jsmodel/Ext.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/JSFormat.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUIServer.h"
#include "server/zelGUISessionManager.h"
#include "server/zelLogger.h"
#include "session/zelGUIApplication.h"
#include "session/zelGUISession.h"

namespace zel::testapp {

namespace {

constexpr const char* kCookieName = "zel_test";
constexpr const char* kWaitCaption = "Wait";

// Clears a flag when the scope ends, also when an abort unwinds a waiting handler.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
};

void SetButtonText(TExtComponent* button, const std::string& text) {
  button->JSCode(button->FJSName + ".setText(" + QuoteJS(text) + ");");
}

}  // namespace

TTestMainForm::TTestMainForm(TZelGUISession& session) : FSession(session) {}

TTestMainForm::~TTestMainForm() {
  if (FWindow) FWindow->Free(false);
}

void TTestMainForm::Show() {
  FWindow = new TExtContainer();
  FWindow->JSCreate("Ext.window.Window");
  FWindow->JSCode("title:" + QuoteJS(kWindowTitle));
  FWindow->JSCode("width:480");
  FWindow->JSCode("closable:false");
  FWindow->JSCode("bodyPadding:10");
  FWindow->JSCode("layout:{type:\"hbox\",align:\"middle\"}");
  AddButton("Hello", &TTestMainForm::OnHello);
  FWaitButton = AddButton(kWaitCaption, &TTestMainForm::OnWait);
  AddButton("Release", &TTestMainForm::OnRelease);
  AddButton("Cookie", &TTestMainForm::OnCookie);
  AddButton("Terminate", &TTestMainForm::OnTerminate);
  FWindow->Show();
  // A cookie of the first page: it travels as a response header, not as script.
  FSession.Application()->Cookies().SetCookie("zel_page", "shown");
}

// A button in the window whose click is posted as an event and handled by handler.
TExtComponent* TTestMainForm::AddButton(const std::string& caption, THandler handler) {
  auto* button = new TExtComponent();  // owned by the window's item list
  button->FAsyncCall = true;
  button->JSAddTo("Ext.button.Button", FWindow->FItems);
  button->JSCode("text:" + QuoteJS(caption));
  button->JSCode("margin:\"0 6 0 0\"");
  button->FHandleEventIntercept = [this, handler](TExtObject*, const std::string& eventName) {
    if (SameText(eventName, "click")) (this->*handler)();
  };
  button->Ajax("click", {}, true, "_S_ID");
  const std::string listener = FormatValues({button, true});
  button->JSCode(button->FJSName + ".on(\"click\"," + listener + ");");
  return button;
}

void TTestMainForm::ShowMessage(const std::string& text) {
  FSession.JSCode("Ext.Msg.alert(" + QuoteJS(kWindowTitle) + "," + QuoteJS(text) + ");");
}

// Logged with the session ID: the balancer test reads which process served which session.
void TTestMainForm::OnHello() {
  const std::string text = "Hello #" + std::to_string(++FHelloRuns);
  ServerModule()->Log().Log("TTestMainForm", text + " in session " + FSession.FSessionId);
  ShowMessage(text);
}

// The answer of this request goes out as soon as the wait begins; the message "resumed" travels
// with the answer of the event that ended the wait.
void TTestMainForm::OnWait() {
  if (!FSession.SynchronousOperations()) {
    ShowMessage("Synchronous operations are off.");
    return;
  }
  if (FWaiting) {
    ShowMessage("Already waiting.");
    return;
  }
  {
    TFlagScope waiting(FWaiting);
    FReleased = false;
    SetButtonText(FWaitButton, "Waiting...");
    while (!FReleased) WaitForSessionEvent(FSession, true);
  }
  SetButtonText(FWaitButton, kWaitCaption);
  ShowMessage(kResumedText);
}

void TTestMainForm::OnRelease() {
  if (FWaiting)
    FReleased = true;
  else
    ShowMessage("Nothing is waiting.");
}

void TTestMainForm::OnCookie() {
  TZelGUICookies& cookies = FSession.Application()->Cookies();
  const std::string before = cookies.GetCookie(kCookieName);
  const std::string next = "v" + std::to_string(++FCookieRuns);
  cookies.SetCookie(kCookieName, next);
  ShowMessage("Cookie was [" + before + "], now [" + next + "]");
}

void TTestMainForm::OnTerminate() { FSession.Terminate(); }

}  // namespace zel::testapp
