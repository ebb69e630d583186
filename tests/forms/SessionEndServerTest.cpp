// How a session ends or starts over, in a real server spoken to over HTTP: closing the main form
// ends the session; with a login form, a successful login shows the main form and closing that
// form logs out (the page reloads into a new session at the login form); a theme chosen by the
// application is remembered in a cookie, the page reloads, and the next page is served in that
// theme, while a cookie naming a theme the server does not offer is ignored.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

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

// A form built in code with buttons; a button's ModalResult closes the form with that result.
class TEndProbeForm : public TZelForm {
 public:
  explicit TEndProbeForm(TComponent* owner) : TZelForm(owner) {}

 protected:
  bool LoadsDescription() const override { return false; }
  TZelButton& AddButton(const char* name, int modalResult, TNotifyEvent onClick = {}) {
    auto& button = NewComponent<TZelButton>(*this);
    button.SetName(name);
    button.SetParent(this);
    button.SetCaption(name);
    button.SetBounds(10, 10 + 30 * ComponentCount(), 75, 25);
    button.SetModalResult(modalResult);
    if (onClick) button.SetOnClick(std::move(onClick));
    return button;
  }
};

// The main form: "Gray" switches the session's theme.
class TEndMainForm : public TEndProbeForm {
 public:
  explicit TEndMainForm(TComponent* owner) : TEndProbeForm(owner) {
    SetName("EndMain");
    OnCreate = [this](TComponent*) { AddButton("Gray", 0, [this](TComponent*) { MainModule()->SetTheme("gray"); }); };
  }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TEndMainForm>("TEndMainForm", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// The login form: "OK" and "Cancel" close it with their results.
class TEndLoginForm : public TEndProbeForm {
 public:
  explicit TEndLoginForm(TComponent* owner) : TEndProbeForm(owner) {
    SetName("EndLogin");
    OnCreate = [this](TComponent*) {
      AddButton("OK", mrOk);
      AddButton("Cancel", mrCancel);
    };
  }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TEndLoginForm>("TEndLoginForm", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

std::string JSName(const TExtObject* object) { return object ? RemoveNameDelimiters(object->FJSName) : std::string(); }

// Polls until the condition holds (at most 15 s).
template <typename F>
bool Eventually(F condition) {
  for (int i = 0; i < 1500 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return condition();
}

// One browser page: its session and the client names of the objects a test clicks.
struct TPage {
  std::string Id;
  int Seq = 0;
  std::string Body;
};

class SessionEndServerTest : public ServerFixture {
 protected:
  static void SetUpTestSuite() {
    RegisterStandardControls();
    RegisterClass<TEndMainForm>();
    RegisterClass<TEndLoginForm>();
  }
  void TearDown() override {
    ServerFixture::TearDown();
    AppClasses().LoginFormClass.clear();
  }

  // The server, its client folders in the test's folder: the themes "default" and "gray" are
  // offered (each with its Ext JS sheet); the session remembers its theme in a cookie.
  void StartApp(bool withLogin) {
    temp_.Write("root/ext/resources/css/ext-all.css", "");
    temp_.Write("root/ext/resources/css/ext-all-gray.css", "");
    temp_.Write("root/ext/zel-themes.txt",
                "default classic/theme-classic/theme-classic.js\ngray classic/theme-gray/theme-gray.js\n");
    for (const char* sheet : {"zel-xtheme.css", "zel-xtheme-gray.css", "zel-xtheme-common.css"})
      temp_.Write(std::string("root/zel/css/") + sheet, ".zelgui_theme { window-header-height: 28px; }");
    Start("  ExtRoot = '" + root_ + "ext/'\n  ZelRoot = '" + root_ + "zel/'\n");
    module_->SetSessionClass(NewZelGUISession);
    SetMainModuleClass([](TZelGUISession& session) -> std::unique_ptr<IZelMainModule> {
      // As an application's module whose description sets RecallLastTheme: the settings, then
      // the metrics of the theme it reads.
      auto module = std::make_unique<TZelGUIMainModule>(session.Application());
      module->SetRecallLastTheme(true);
      module->LoadSettings();
      return module;
    });
    SetMainFormClass("TEndMainForm");
    if (withLogin) SetMainFormClass("TEndLoginForm", true);
  }
  TZelGUISessionManager& Manager() { return *module_->SessionManager(); }

  // The answer that stops the page and sends the browser to the application's start again.
  std::string Reload() const {
    return "_clat_();window.onunload=null;window.onbeforeunload=null;window.location=\"http://127.0.0.1:" +
           std::to_string(port_) + "/\";";
  }

  TPage Open(const TestHeaders& headers = {}) {
    TPage page;
    const TestResponse answer = HttpGet(port_, "/", headers);
    EXPECT_EQ(answer.status, 200) << answer.body;
    page.Body = answer.body;
    Manager().Sessions().ForEach([&](TIdExtSession& s) {
      if (!s.FSessionId.empty() && answer.body.find(s.FSessionId) != std::string::npos) page.Id = s.FSessionId;
    });
    EXPECT_FALSE(page.Id.empty());
    return page;
  }

  // The client name of a control of the session's form (or the form's window for an empty name).
  std::string Name(const TPage& page, bool login, const char* control = "") {
    std::string name;
    Manager().Sessions().ForEach([&](TIdExtSession& s) {
      auto* session = dynamic_cast<TZelGUISession*>(&s);
      if (!session || s.FSessionId != page.Id) return;
      std::lock_guard lock(session->FLock);
      auto* main = dynamic_cast<TZelGUIMainModule*>(session->MainModule());
      TZelBaseForm* form = !main ? nullptr : login ? main->LoginFormInstance() : main->MainFormInstance();
      if (!form) return;
      if (!*control)
        name = JSName(form->JSForm().Window());
      else if (auto* found = dynamic_cast<TZelControl*>(form->FindComponent(control)))
        name = JSName(found->JSComponent());
    });
    return name;
  }

  TestResponse Event(TPage& page, const std::string& obj, const std::string& event) {
    return HttpGet(port_, "/HandleEvent?Ajax=1&IsEvent=1&Obj=" + obj + "&Evt=" + event + "&_seq_=" +
                              IntToHex(static_cast<uint64_t>(page.Seq++), 1) + "&_S_ID=" + page.Id);
  }

  // The session is gone from the server (it expires shortly after it ended).
  bool Gone(const TPage& page) {
    return Eventually([&] {
      Manager().WakePurge();
      bool found = false;
      Manager().Sessions().ForEach([&](TIdExtSession& s) { found = found || s.FSessionId == page.Id; });
      return !found;
    });
  }
};


TEST_F(SessionEndServerTest, ClosingTheMainFormEndsTheSession) {
  StartApp(false);
  TPage page = Open();
  const std::string window = Name(page, false);
  ASSERT_FALSE(window.empty());
  const TestResponse closed = Event(page, window, "beforeclose");
  EXPECT_EQ(closed.status, 200);
  EXPECT_NE(closed.body.find("dc.write("), std::string::npos) << closed.body;
  EXPECT_NE(closed.body.find("Web session terminated."), std::string::npos) << closed.body;
  // No further answers, and the session goes.
  EXPECT_EQ(Event(page, window, "beforeclose").status, 503);
  EXPECT_TRUE(Gone(page));
}

TEST_F(SessionEndServerTest, ALoginHandsOverToTheMainFormWhoseClosingStartsAgainAtTheLogin) {
  StartApp(true);
  TPage page = Open();
  EXPECT_TRUE(Name(page, false).empty()) << "the main form waits for the login";
  const TestResponse login = Event(page, Name(page, true, "OK"), "click");
  EXPECT_EQ(login.status, 200);
  const std::string mainWindow = Name(page, false);
  ASSERT_FALSE(mainWindow.empty()) << login.body;
  EXPECT_NE(login.body.find(mainWindow), std::string::npos) << "the main form is shown by the same answer";
  EXPECT_TRUE(Name(page, true).empty()) << "the login form is gone";

  // Closing the main form logs out: the page reloads, this session ends, the next one logs in again.
  const TestResponse closed = Event(page, mainWindow, "beforeclose");
  EXPECT_EQ(closed.status, 200);
  EXPECT_EQ(closed.body, Reload());
  EXPECT_EQ(Event(page, mainWindow, "click").status, 503);
  EXPECT_TRUE(Gone(page));
  TPage next = Open();
  EXPECT_NE(next.Id, page.Id);
  EXPECT_FALSE(Name(next, true).empty());
  EXPECT_TRUE(Name(next, false).empty());
}

TEST_F(SessionEndServerTest, ACancelledLoginEndsTheSession) {
  StartApp(true);
  TPage page = Open();
  const TestResponse cancelled = Event(page, Name(page, true, "Cancel"), "click");
  EXPECT_NE(cancelled.body.find("Web session terminated."), std::string::npos) << cancelled.body;
  EXPECT_TRUE(Name(page, false).empty());
  EXPECT_TRUE(Gone(page));
}

TEST_F(SessionEndServerTest, AThemeChangeIsRememberedAndTheNextPageIsServedInIt) {
  StartApp(false);
  TPage page = Open();
  EXPECT_NE(page.Body.find("/css/zel-xtheme.css\""), std::string::npos);
  const TestResponse changed = Event(page, Name(page, false, "Gray"), "click");
  EXPECT_EQ(changed.status, 200);
  EXPECT_EQ(changed.body, "document.cookie=\"__current_theme=gray; path=/\";" + Reload());
  EXPECT_TRUE(Gone(page));

  // The reloaded page brings the cookie: the new session is served in the theme it names.
  TPage gray = Open({{"Cookie", "__current_theme=gray"}});
  EXPECT_NE(gray.Body.find("/css/zel-xtheme-gray.css\""), std::string::npos) << gray.Body;
  EXPECT_NE(gray.Body.find("ext-all-gray.css"), std::string::npos);

  // A theme the server does not offer, or a path, is ignored: the stored theme serves.
  for (const char* cookie : {"__current_theme=neptune", "__current_theme=..%2F..%2Fetc", "__current_theme=common"}) {
    SCOPED_TRACE(cookie);
    TPage other = Open({{"Cookie", cookie}});
    EXPECT_NE(other.Body.find("/css/zel-xtheme.css\""), std::string::npos);
    EXPECT_EQ(other.Body.find("zel-xtheme-gray"), std::string::npos);
  }
  const std::string logs = ReadLogs(root_);
  EXPECT_EQ(logs.find("File not found"), std::string::npos) << logs;
}

}  // namespace
}  // namespace zel::test
