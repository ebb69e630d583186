// Blocking calls of real forms in a real server, spoken to over HTTP: the browser leaving while a
// question waits, the server shutting down while handlers wait, and the worker pool's limit.
#include <gtest/gtest.h>

#include <atomic>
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

// What the handlers of every session did.
std::atomic<int> gAsked{0}, gAnswered{0}, gUnwound{0};

// The main form: "Ask" asks a blocking question, "Ping" answers at once.
class TServerProbeForm : public TZelForm {
 public:
  explicit TServerProbeForm(TComponent* owner) : TZelForm(owner) {
    SetName("ServerProbe");
    OnCreate = [this](TComponent*) { Build(); };
  }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TServerProbeForm>("TServerProbeForm", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  bool LoadsDescription() const override { return false; }

 private:
  void Build() {
    AddButton("Ask", [this](TComponent*) {
      struct TUnwind {
        bool done = false;
        ~TUnwind() {
          if (!done) ++gUnwound;
        }
      } unwind;
      ++gAsked;
      const int result = MessageDlg("Go on?", dlgConfirmation, btnYes | btnNo);
      CurrentSession()->JSCode("answered(" + std::to_string(result) + ");");
      ++gAnswered;
      unwind.done = true;
    });
    AddButton("Ping", [](TComponent*) { CurrentSession()->JSCode("pong();"); });
  }
  void AddButton(const char* name, TNotifyEvent onClick) {
    auto& button = NewComponent<TZelButton>(*this);
    button.SetName(name);
    button.SetParent(this);
    button.SetCaption(name);
    button.SetBounds(10, 10, 75, 25);
    button.SetOnClick(std::move(onClick));
  }
};

std::string JSName(const TExtObject* object) { return RemoveNameDelimiters(object->FJSName); }

// Polls until the condition holds (at most 15 s).
template <typename F>
bool Eventually(F condition) {
  for (int i = 0; i < 1500 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return condition();
}

// One browser page of the application: its session and the names of its objects.
struct TPage {
  std::string Id, Ask, Ping, Window;
  int Seq = 0;
};

class ModalServerTest : public ServerFixture {
 protected:
  static void SetUpTestSuite() {
    RegisterStandardControls();
    RegisterClass<TServerProbeForm>();
  }
  void SetUp() override { gAsked = gAnswered = gUnwound = 0; }

  void StartApp(const std::string& lines = "") {
    Start(lines);
    module_->SetSessionClass(NewZelGUISession);
    SetMainModuleClass([](TZelGUISession& session) -> std::unique_ptr<IZelMainModule> {
      auto module = std::make_unique<TZelGUIMainModule>(session.Application());
      module->SetEnableSynchronousOperations(true);
      return module;
    });
    SetMainFormClass("TServerProbeForm");
  }
  TZelGUISessionManager& Manager() { return *module_->SessionManager(); }

  // Opens the first page and reads the names the page's script uses.
  TPage Open() {
    const int before = Manager().Sessions().Count();
    TestResponse page = HttpGet(port_, "/");
    EXPECT_EQ(page.status, 200) << page.body;
    EXPECT_EQ(Manager().Sessions().Count(), before + 1);
    TPage result;
    Manager().Sessions().ForEach([&](TIdExtSession& s) {
      auto* session = dynamic_cast<TZelGUISession*>(&s);
      if (!session || session->FSessionId.empty()) return;
      std::lock_guard lock(session->FLock);
      auto* main = dynamic_cast<TZelGUIMainModule*>(session->MainModule());
      TZelBaseForm* form = main ? main->MainFormInstance() : nullptr;
      if (!form || page.body.find(s.FSessionId) == std::string::npos) return;
      result.Id = s.FSessionId;
      result.Ask = JSName(dynamic_cast<TZelControl*>(form->FindComponent("Ask"))->JSComponent());
      result.Ping = JSName(dynamic_cast<TZelControl*>(form->FindComponent("Ping"))->JSComponent());
      result.Window = JSName(form->JSForm().Window());
    });
    EXPECT_FALSE(result.Id.empty());
    return result;
  }

  TestResponse Event(TPage& page, const std::string& obj, const std::string& event, const std::string& extra = "") {
    return HttpGet(port_, "/HandleEvent?Ajax=1&IsEvent=1&Obj=" + obj + "&Evt=" + event + "&_seq_=" +
                              IntToHex(static_cast<uint64_t>(page.Seq++), 1) + extra + "&_S_ID=" + page.Id);
  }
};

TEST_F(ModalServerTest, TheBrowserLeavingWhileAQuestionWaitsUnwindsTheHandlerSilentlyAndFreesTheWorker) {
  StartApp();
  TPage page = Open();
  const TestResponse asked = Event(page, page.Ask, "click");
  EXPECT_NE(asked.body.find("Go on?"), std::string::npos) << asked.body;
  EXPECT_EQ(Manager().WorkersBusy(), 1);

  // The page's unload hook reports the browser closing: handled inside the wait; the session ends.
  EXPECT_EQ(Event(page, page.Window, "bclose").status, 200);
  Manager().WakePurge();
  ASSERT_TRUE(Eventually([&] { return Manager().Sessions().Count() == 0; }));
  EXPECT_EQ(gUnwound.load(), 1);
  EXPECT_EQ(gAnswered.load(), 0);
  EXPECT_EQ(Manager().WorkersBusy(), 0);
  EXPECT_EQ(Manager().WorkersIdle(), 1);
  const std::string logs = ReadLogs(root_);
  EXPECT_EQ(logs.find("Exception"), std::string::npos) << logs;
  EXPECT_EQ(logs.find("aborted"), std::string::npos) << logs;

  // The worker serves the next session.
  TPage next = Open();
  EXPECT_NE(Event(next, next.Ping, "click").body.find("pong();"), std::string::npos);
  EXPECT_EQ(Manager().WorkersCreated(), 1);
}

TEST_F(ModalServerTest, EventRequestsWithoutTheAjaxMarksAreRefusedAndLeaveAWaitingQuestionAlone) {
  StartApp();
  TPage page = Open();
  Event(page, page.Ask, "click");
  ASSERT_EQ(gAsked.load(), 1);

  // What a link, a form or another site can make a browser send: no X-Requested-With, no "Ajax=1",
  // no multipart body.
  const std::string event = "/HandleEvent?IsEvent=1&Obj=" + page.Ping + "&Evt=";
  const std::string seq = "&_seq_=" + IntToHex(static_cast<uint64_t>(page.Seq), 1) + "&_S_ID=" + page.Id;
  const TestHeaders form{{"Content-Type", "application/x-www-form-urlencoded"}};
  const struct {
    const char* name;
    TestResponse response;
  } cases[] = {
      {"GET of a click", HttpGet(port_, event + "click" + seq)},
      {"form post of a click", HttpRequest(port_, "POST", event + "click" + seq, form, "x=1")},
      {"upload without a multipart body", HttpRequest(port_, "POST", event + "upload" + seq, form, "file=x")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.response.status, 400) << c.name;
    EXPECT_EQ(c.response.body.find("pong();"), std::string::npos) << c.name << ": " << c.response.body;
  }

  // The question still waits, in the same worker, and the page's next events carry on.
  EXPECT_EQ(gUnwound.load(), 0);
  EXPECT_EQ(Manager().WorkersBusy(), 1);
  EXPECT_NE(Event(page, page.Ping, "click").body.find("pong();"), std::string::npos);
  const TestResponse answered = Event(page, page.Window, "callback", "&ButtonID=yes");
  EXPECT_NE(answered.body.find("answered(6);"), std::string::npos) << answered.body;
  EXPECT_EQ(gAnswered.load(), 1);
  EXPECT_EQ(gUnwound.load(), 0);
}

TEST_F(ModalServerTest, ShutdownWithHandlersWaitingEndsThemSilentlyAndInOrder) {
  StartApp();
  for (int i = 0; i < 3; ++i) {
    TPage page = Open();
    Event(page, page.Ask, "click");
  }
  EXPECT_EQ(gAsked.load(), 3);
  EXPECT_EQ(Manager().WorkersBusy(), 3);
  module_.reset();
  EXPECT_EQ(gUnwound.load(), 3);
  const std::string logs = ReadLogs(root_);
  size_t at = 0;
  for (const char* line : {"Terminating Session manager.", "Cache Eraser Stopped.", "Destroying Worker Threads.",
                           "Session manager terminated."}) {
    const size_t found = logs.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << logs;
    at = found;
  }
  EXPECT_EQ(logs.find("Exception"), std::string::npos) << logs;
}

TEST_F(ModalServerTest, AnEventThatFindsThePoolFullFailsClearlyAndEverySessionGoesOnAfterwards) {
  // One worker; a missing worker is awaited 500 ms.
  StartApp("  AjaxTimeout = 2500\n  ServerLimits.ThreadPoolSize = 1\n");
  TPage waiting = Open();
  TPage other = Open();
  Event(waiting, waiting.Ask, "click");

  const TestResponse refused = Event(other, other.Ping, "click");
  EXPECT_NE(refused.body.find("alert(\"TZelGUISessionManager.GetSessionWorker: Unable to create more threads.\")"),
            std::string::npos)
      << refused.body;
  EXPECT_EQ(refused.body.find("pong();"), std::string::npos);

  // The waiting session still works and its handler resumes with the answer.
  EXPECT_NE(Event(waiting, waiting.Ping, "click").body.find("pong();"), std::string::npos);
  const TestResponse answered = Event(waiting, waiting.Window, "callback", "&ButtonID=yes");
  EXPECT_NE(answered.body.find("answered(6);"), std::string::npos) << answered.body;
  EXPECT_EQ(gAnswered.load(), 1);
  EXPECT_EQ(gUnwound.load(), 0);

  // The refused session goes on with its next event.
  EXPECT_NE(Event(other, other.Ping, "click").body.find("pong();"), std::string::npos);
  EXPECT_EQ(Manager().WorkersCreated(), 1);
}

}  // namespace
}  // namespace zel::test
