// Events a page cannot send, spoken to a real server over HTTP: clicks on controls that are hidden
// or disabled, or inside a hidden or disabled panel, are ignored without a word to the browser and
// logged once per session; the window's own events with numbers far beyond any screen leave the
// server standing.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "controls/zelButton.h"
#include "controls/zelPanel.h"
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

std::atomic<int> gClicks{0};

// "Open" is shown; "InHidden" sits in a hidden panel, "InDisabled" in a disabled one, and "Off"
// is disabled itself. Every click counts.
class TGateProbeForm : public TZelForm {
 public:
  explicit TGateProbeForm(TComponent* owner) : TZelForm(owner) {
    SetName("GateProbe");
    OnCreate = [this](TComponent*) { Build(); };
  }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TGateProbeForm>("TGateProbeForm", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  bool LoadsDescription() const override { return false; }

 private:
  void Build() {
    AddButton("Open", *this);
    TZelPanel& hidden = AddPanel("Hidden");
    hidden.SetVisible(false);
    AddButton("InHidden", hidden);
    TZelPanel& disabled = AddPanel("Disabled");
    disabled.SetEnabled(false);
    AddButton("InDisabled", disabled);
    AddButton("Off", *this).SetEnabled(false);
  }
  TZelPanel& AddPanel(const char* name) {
    auto& panel = NewComponent<TZelPanel>(*this);
    panel.SetName(name);
    panel.SetParent(this);
    return panel;
  }
  TZelButton& AddButton(const char* name, TControl& parent) {
    auto& button = NewComponent<TZelButton>(*this);
    button.SetName(name);
    button.SetParent(&parent);
    button.SetOnClick([](TComponent*) {
      ++gClicks;
      CurrentSession()->JSCode("clicked();");
    });
    return button;
  }
};

std::string JSName(const TExtObject* object) { return RemoveNameDelimiters(object->FJSName); }

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class HostileEventsServerTest : public ServerFixture {
 protected:
  static void SetUpTestSuite() {
    RegisterStandardControls();
    RegisterClass<TGateProbeForm>();
  }
  void SetUp() override {
    gClicks = 0;
    Start();
    module_->SetSessionClass(NewZelGUISession);
    SetMainModuleClass([](TZelGUISession& session) -> std::unique_ptr<IZelMainModule> {
      return std::make_unique<TZelGUIMainModule>(session.Application());
    });
    SetMainFormClass("TGateProbeForm");
  }

  // One page: its session and the client names of the form's window and controls.
  struct TPage {
    std::string Id;
    std::map<std::string, std::string> Names;
    int Seq = 0;
  };
  TPage Open() {
    TestResponse first = HttpGet(port_, "/");
    EXPECT_EQ(first.status, 200) << first.body;
    TPage page;
    module_->SessionManager()->Sessions().ForEach([&](TIdExtSession& s) {
      auto* session = dynamic_cast<TZelGUISession*>(&s);
      if (!session || first.body.find(s.FSessionId) == std::string::npos) return;
      std::lock_guard lock(session->FLock);
      auto* main = dynamic_cast<TZelGUIMainModule*>(session->MainModule());
      TZelBaseForm* form = main ? main->MainFormInstance() : nullptr;
      if (!form) return;
      page.Id = s.FSessionId;
      page.Names["Window"] = JSName(form->JSForm().Window());
      for (const char* name : {"Open", "InHidden", "InDisabled", "Off"})
        page.Names[name] = JSName(dynamic_cast<TZelControl*>(form->FindComponent(name))->JSComponent());
    });
    EXPECT_FALSE(page.Id.empty());
    return page;
  }
  TestResponse Event(TPage& page, const std::string& name, const std::string& event, const std::string& extra = "") {
    return HttpGet(port_, "/HandleEvent?Ajax=1&IsEvent=1&Obj=" + page.Names[name] + "&Evt=" + event + "&_seq_=" +
                              IntToHex(static_cast<uint64_t>(page.Seq++), 1) + extra + "&_S_ID=" + page.Id);
  }
};

TEST_F(HostileEventsServerTest, ClicksTheUserCannotMakeAreIgnoredAndLoggedOncePerSession) {
  TPage page = Open();
  for (int round = 0; round < 2; ++round)
    for (const char* name : {"InHidden", "InDisabled", "Off"}) {
      const TestResponse r = Event(page, name, "click", "&_fp_=_S_ID%3D" + page.Id);
      EXPECT_EQ(r.status, 200) << name;
      EXPECT_EQ(r.body.find("clicked();"), std::string::npos) << name << ": " << r.body;
      EXPECT_EQ(r.body.find("alert("), std::string::npos) << name << ": " << r.body;
    }
  EXPECT_EQ(gClicks.load(), 0);
  EXPECT_NE(Event(page, "Open", "click").body.find("clicked();"), std::string::npos);
  EXPECT_EQ(gClicks.load(), 1);

  TPage other = Open();
  Event(other, "InHidden", "click");
  EXPECT_EQ(gClicks.load(), 1);
  module_.reset();  // the log is complete
  const std::string logs = ReadLogs(root_);
  EXPECT_EQ(Count(logs, "Event refused: click of InHidden"), 2u) << logs;
  EXPECT_EQ(Count(logs, "Event refused:"), 2u) << logs;
}

TEST_F(HostileEventsServerTest, TheWindowTakesMovesAndSizesBeyondAnyScreenWithinOne) {
  TPage page = Open();
  // A move to 2^30, then a size of 2^30 + 1: the window's right edge would pass 2^31.
  EXPECT_EQ(Event(page, "Window", "move", "&x=1073741824&y=1073741824").status, 200);
  EXPECT_EQ(Event(page, "Window", "resize", "&w=1073741825&h=1073741825").status, 200);
  EXPECT_EQ(Event(page, "Window", "move", "&x=-2147483648&y=2147483647").status, 200);
  EXPECT_EQ(Event(page, "Window", "cinfo", "&ci=sw%3D-2147483648%3Bsh%3D2147483647").status, 200);
  // The page goes on.
  EXPECT_NE(Event(page, "Open", "click").body.find("clicked();"), std::string::npos);
}

}  // namespace
}  // namespace zel::test
