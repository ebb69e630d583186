// The session ends and the page reloads when the rules say so, in a real server spoken to over
// HTTP: closing the main form of an application with a login form, and a theme change remembered
// in its cookie; the browser leaving tells the main module and ends the session.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "controls/zelButton.h"
#include "controls/zelStandardControls.h"
#include "forms/zelGUIForm.h"
#include "forms/zelGUIMainModule.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtObject.h"
#include "platform/components/ClassBuilder.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUISessionManager.h"
#include "session/zelGUIAppClasses.h"
#include "session/zelGUISession.h"
#include "tests/server/ServerTestModule.h"
#include "tests/support/TestHttpClient.h"

namespace zel::test {
namespace {

std::atomic<int> gBrowserClosed{0};

// A form built in code with one button "Go" (modal result, or a click handler).
class TButtonForm : public TZelForm {
 public:
  explicit TButtonForm(TComponent* owner) : TZelForm(owner) {}

 protected:
  bool LoadsDescription() const override { return false; }
  void AddGo(int modalResult, TNotifyEvent onClick = {}) {
    auto& button = NewComponent<TZelButton>(*this);
    button.SetName("Go");
    button.SetParent(this);
    button.SetCaption("Go");
    button.SetModalResult(modalResult);
    if (onClick) button.SetOnClick(std::move(onClick));
  }
};

class TRestartLogin : public TButtonForm {
 public:
  explicit TRestartLogin(TComponent* owner) : TButtonForm(owner) {
    SetName("RestartLogin");
    OnCreate = [this](TComponent*) { AddGo(mrOk); };
  }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TRestartLogin>("TRestartLogin", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// The main form; "Go" switches the theme.
class TRestartMain : public TButtonForm {
 public:
  explicit TRestartMain(TComponent* owner) : TButtonForm(owner) {
    SetName("RestartMain");
    OnCreate = [this](TComponent*) {
      AddGo(0, [this](TComponent*) { MainModule()->SetTheme(" Gray "); });
    };
  }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TRestartMain>("TRestartMain", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

std::string JSName(const TExtObject* object) { return RemoveNameDelimiters(object->FJSName); }

// The client names of a session's forms as the page knows them.
struct TPage {
  std::string Id;
  int Seq = 0;
};

class SessionRestartTest : public ServerFixture {
 protected:
  static void SetUpTestSuite() {
    RegisterStandardControls();
    RegisterClass<TRestartLogin>();
    RegisterClass<TRestartMain>();
  }
  void SetUp() override { gBrowserClosed = 0; }
  void TearDown() override {
    ServerFixture::TearDown();
    AppClasses().LoginFormClass.clear();
  }

  void StartApp(bool withLogin) {
    Start();
    module_->SetSessionClass(NewZelGUISession);
    SetMainModuleClass([](TZelGUISession& session) -> std::unique_ptr<IZelMainModule> {
      auto module = std::make_unique<TZelGUIMainModule>(session.Application());
      module->SetRecallLastTheme(true);
      module->OnBrowserClose = [](TComponent*) { ++gBrowserClosed; };
      return module;
    });
    SetMainFormClass("TRestartMain");
    SetMainFormClass(withLogin ? "TRestartLogin" : "", true);
  }
  TZelGUISessionManager& Manager() { return *module_->SessionManager(); }

  TPage Open() {
    TestResponse page = HttpGet(port_, "/");
    EXPECT_EQ(page.status, 200) << page.body;
    TPage result;
    Manager().Sessions().ForEach([&](TIdExtSession& s) {
      if (!s.FSessionId.empty() && page.body.find(s.FSessionId) != std::string::npos) result.Id = s.FSessionId;
    });
    EXPECT_FALSE(result.Id.empty());
    return result;
  }
  // Reads something of the session's main module under the session's lock.
  template <class F>
  void WithModule(const TPage& page, F f) {
    Manager().Sessions().ForEach([&](TIdExtSession& s) {
      auto* session = dynamic_cast<TZelGUISession*>(&s);
      if (!session || s.FSessionId != page.Id) return;
      std::lock_guard lock(session->FLock);
      f(*session, *dynamic_cast<TZelGUIMainModule*>(session->MainModule()));
    });
  }
  // The client name of the form's window, or of its button "Go".
  std::string Name(const TPage& page, const std::string& formClass, bool button) {
    std::string name;
    WithModule(page, [&](TZelGUISession&, TZelGUIMainModule& module) {
      TZelBaseForm* form = module.GetFormInstance(formClass, false);
      if (!form) return;
      name = button ? JSName(dynamic_cast<TZelControl*>(form->FindComponent("Go"))->JSComponent())
                    : JSName(form->JSForm().Window());
    });
    return name;
  }
  TestResponse Event(TPage& page, const std::string& obj, const std::string& event) {
    return HttpGet(port_, "/HandleEvent?Ajax=1&IsEvent=1&Obj=" + obj + "&Evt=" + event + "&_seq_=" +
                              IntToHex(static_cast<uint64_t>(page.Seq++), 1) + "&_S_ID=" + page.Id);
  }
  static bool Reloads(const std::string& body) {
    return body.find("_clat_();window.onunload=null;window.onbeforeunload=null;") != std::string::npos;
  }
};

TEST_F(SessionRestartTest, ClosingTheMainFormAfterALoginEndsTheSessionAndReloadsThePage) {
  StartApp(true);
  TPage page = Open();
  const std::string login = Name(page, "TRestartLogin", true);
  ASSERT_FALSE(login.empty());

  // The login form closes with OK: the main form comes, the session goes on.
  const TestResponse loggedIn = Event(page, login, "click");
  EXPECT_FALSE(Reloads(loggedIn.body)) << loggedIn.body;
  const std::string mainWindow = Name(page, "TRestartMain", false);
  ASSERT_FALSE(mainWindow.empty());
  EXPECT_NE(loggedIn.body.find(mainWindow + ".show()"), std::string::npos) << loggedIn.body;

  // Closing the main form logs out: the page reloads (to the login form of a new session).
  const TestResponse closed = Event(page, mainWindow, "beforeclose");
  EXPECT_TRUE(Reloads(closed.body)) << closed.body;
  EXPECT_NE(closed.body.find("window.location"), std::string::npos) << closed.body;
  bool terminating = false;
  WithModule(page, [&](TZelGUISession& session, TZelGUIMainModule&) { terminating = session.IsTerminating(); });
  EXPECT_TRUE(terminating);
}

TEST_F(SessionRestartTest, ARememberedThemeChangeSetsItsCookieAndReloadsThePage) {
  StartApp(false);
  TPage page = Open();
  const TestResponse changed = Event(page, Name(page, "TRestartMain", true), "click");
  EXPECT_NE(changed.body.find("document.cookie=\"__current_theme=gray"), std::string::npos) << changed.body;
  EXPECT_TRUE(Reloads(changed.body)) << changed.body;
  // The cookie comes before the page goes.
  EXPECT_LT(changed.body.find("document.cookie="), changed.body.find("_clat_();")) << changed.body;
}

TEST_F(SessionRestartTest, TheBrowserLeavingTellsTheMainModuleAndEndsTheSession) {
  StartApp(false);
  TPage page = Open();
  EXPECT_EQ(Event(page, Name(page, "TRestartMain", false), "bclose").status, 200);
  EXPECT_EQ(gBrowserClosed.load(), 1);
  bool ended = false;
  Manager().Sessions().ForEach([&](TIdExtSession& s) {
    if (s.FSessionId == page.Id) ended = s.Terminated();
  });
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace zel::test
