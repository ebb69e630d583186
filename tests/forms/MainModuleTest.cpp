// The session's main module and the stored descriptions, driven through the test kit: the form
// registry (create on demand, reuse, free, recursion), the end of the session when its first
// window closes, stacking ranges, themes, per-session lookup by name, and the conversion and
// errors of stored descriptions embedded at build time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/zelGUIFormDescription.h"
#include "forms/zelGUIMainModule.h"
#include "forms/zelGUITestKit.h"
#include "platform/components/ClassBuilder.h"
#include "session/zelGUIApplication.h"
#include "session/zelGUISession.h"
#include "tests/jsmodel/NodeCheck.h"
#include "tests/server/ServerTestModule.h"

void ZelRegisterDescriptions_forms_main_module_test();

namespace zel {
namespace {

class TKitForm : public TZelForm {
 public:
  explicit TKitForm(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TKitForm>("TKitForm", TZelForm::StaticClassInfo())
                                       .Method("SaveClick", &TKitForm::SaveClick)
                                       .Method("OtherClick", &TKitForm::OtherClick)
                                       .Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void SaveClick(TComponent* sender) {
    Log += "save:" + sender->Name() + ";";
    Posted = PostedValues();
  }
  // Opens a second form the way application code does: through the module's registry.
  void OtherClick(TComponent*) { MainModule()->GetFormInstance("TOtherForm")->Show(); }
  std::string Log, Posted;
};

// A form built in code (no description) that may ask for itself while it is created.
class TOtherForm : public TZelForm {
 public:
  explicit TOtherForm(TComponent* owner) : TZelForm(owner) {
    SetName("OtherForm");
    if (AskForItself) MainModule()->GetFormInstance("TOtherForm");
  }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TOtherForm>("TOtherForm", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static inline bool AskForItself = false;

 protected:
  bool LoadsDescription() const override { return false; }
};

// A form class whose description is faulty: each file carries one fault.
template <int N>
class TBadForm : public TZelForm {
 public:
  explicit TBadForm(TComponent* owner) : TZelForm(owner) {}
  static const char* Name() {
    static const char* names[] = {"TBadPropertyForm", "TBadClassForm", "TBadHandlerForm", "TBadBlockForm"};
    return names[N];
  }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TBadForm>(Name(), TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class MainModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterClass<TZelControl>();
    RegisterClass<TKitForm>();
    RegisterClass<TOtherForm>();
    RegisterClass<TBadForm<0>>();
    RegisterClass<TBadForm<1>>();
    RegisterClass<TBadForm<2>>();
    RegisterClass<TBadForm<3>>();
    ZelRegisterDescriptions_forms_main_module_test();
  }
  void TearDown() override { TOtherForm::AskForItself = false; }
};

TEST_F(MainModuleTest, TheKitStartsASessionWithItsMainFormAndFiresEventsWithTheFieldValues) {
  TZelTestSession s("TKitForm");
  auto* form = dynamic_cast<TKitForm*>(s.MainForm());
  ASSERT_TRUE(form);
  EXPECT_EQ(form->Name(), "KitForm");
  EXPECT_TRUE(form->Shown());
  EXPECT_EQ(form->WindowFlags(), zwfMainForm | zwfFirstWindow);
  test::ExpectValidJS(s.LastScript());
  EXPECT_NE(s.LastScript().find("_cdo_(\"KitForm\")"), std::string::npos) << s.LastScript();

  s.SetField("KitForm", "Name", "a b&c");
  const std::string script = s.Fire("Save", "click");
  test::ExpectValidJS(script);
  EXPECT_EQ(form->Log, "save:Save;");
  EXPECT_EQ(form->Posted, "Name=a%20b%26c&_S_ID=0");
  EXPECT_EQ(&s.Find<TZelControl>("KitForm.Save"), form->FindComponent("Save"));
  EXPECT_THROW(s.FindComponentByName("KitForm.Missing"), std::out_of_range);
}

TEST_F(MainModuleTest, FormInstancesAreMadeOnDemandReusedAndMadeAgainAfterTheyAreFreed) {
  TZelTestSession s("TKitForm");
  TZelGUIMainModule& module = s.MainModule();
  // Without the create flag nothing is made.
  EXPECT_EQ(module.GetFormInstance("TOtherForm", false), nullptr);
  EXPECT_EQ(module.FormInstances().size(), 1u);

  // An event's handler makes the form; the same class gives the same object afterwards.
  const std::string script = s.Fire("Other", "click");
  TZelBaseForm* other = module.GetFormInstance("TOtherForm", false);
  ASSERT_TRUE(other);
  EXPECT_NE(script.find("OtherForm"), std::string::npos) << script;
  EXPECT_EQ(module.GetFormInstance<TOtherForm>(), other);
  EXPECT_EQ(module.FormInstances(), (std::vector<TZelBaseForm*>{s.MainForm(), other}));
  EXPECT_EQ(other->WindowFlags(), 0);

  // Closed (FreeOnClose) and freed after the event: the next request makes a new one.
  s.FireWindow(*other, "beforeclose");  // the close tool
  EXPECT_EQ(module.GetFormInstance("TOtherForm", false), nullptr);
  EXPECT_EQ(module.FormInstances().size(), 1u);
  EXPECT_FALSE(module.TerminateRequested());
  EXPECT_NE(module.GetFormInstance("TOtherForm"), nullptr);
  EXPECT_THROW(module.GetFormInstance("TNoSuchForm"), EZelComponentError);
}

TEST_F(MainModuleTest, AFormAskingForItselfWhileItIsMadeFailsAndLeavesNothingBehind) {
  TZelTestSession s;
  TOtherForm::AskForItself = true;
  try {
    s.MainModule().GetFormInstance("TOtherForm");
    FAIL() << "no error";
  } catch (const EZelComponentError& e) {
    EXPECT_STREQ(e.what(), "An instance of <TOtherForm> already is being created.");
  }
  EXPECT_TRUE(s.MainModule().FormInstances().empty());
  EXPECT_EQ(s.MainModule().ComponentCount(), 0u);
  TOtherForm::AskForItself = false;
  EXPECT_NE(s.MainModule().GetFormInstance("TOtherForm"), nullptr);
}

TEST_F(MainModuleTest, ClosingTheFirstWindowDecidesWhetherTheSessionEnds) {
  struct Case {
    const char* Name;
    bool Login;      // the form is the session's login form
    int Result;      // its modal result when it closes
    bool Terminate;  // TerminateRequested afterwards
  } cases[] = {
      {"main form, no login form", false, mrNone, true},
      {"main form closed with OK, no login form", false, mrOk, true},
      {"login form closed with OK", true, mrOk, false},
      {"login form cancelled", true, mrCancel, true},
      {"login form closed by its close tool", true, mrNone, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TZelTestSession s;
    if (c.Login)
      s.MainModule().SetLoginFormClass("TKitForm");
    else
      s.MainModule().SetMainFormClass("TKitForm");
    s.MainModule().ShowForm("TKitForm");
    s.MainModule().PostEvent();
    TZelBaseForm* form = c.Login ? s.MainModule().LoginFormInstance() : s.MainModule().MainFormInstance();
    ASSERT_TRUE(form);
    // A modal result closes the window (the main form is then freed); else it is freed directly.
    if (c.Result != mrNone)
      form->SetModalResult(c.Result);
    else
      FreeComponent(form);
    s.MainModule().FreeReleasedObjects();
    EXPECT_TRUE(s.MainModule().FormInstances().empty());
    EXPECT_EQ(s.MainModule().TerminateRequested(), c.Terminate);
    EXPECT_EQ(s.MainModule().MainFormInstance(), nullptr);
    EXPECT_EQ(s.MainModule().LoginFormInstance(), nullptr);
  }
}

TEST_F(MainModuleTest, WindowStackRangesAreGivenBackFromTheTopOnly) {
  TZelTestSession s;
  TZelGUIMainModule& m = s.MainModule();
  const int a = m.TakeWindowStackBase(), b = m.TakeWindowStackBase(), c = m.TakeWindowStackBase();
  EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{10, 138, 266}));
  m.ReleaseWindowStackBase(b);  // not the topmost: stays taken
  EXPECT_EQ(m.WindowStackBase(), 394);
  m.ReleaseWindowStackBase(c);
  EXPECT_EQ(m.TakeWindowStackBase(), 266);
}

TEST_F(MainModuleTest, ThemesAreStoredTrimmedInLowerCaseAndReadBackFromTheDescription) {
  struct Case {
    const char* Set;
    const char* Theme;
  } cases[] = {{" Gray ", "gray"}, {"", "default"}, {"CRISP", "crisp"}, {"   ", "default"}};
  TZelGUIMainModule m;
  for (const Case& c : cases) {
    m.SetTheme(c.Set);
    m.SetTouchTheme(c.Set);
    EXPECT_EQ(m.Theme(), c.Theme) << c.Set;
    EXPECT_EQ(m.TouchTheme(), std::string(c.Theme) == "default" ? "sencha-touch" : c.Theme) << c.Set;
  }
  // Without an application object there is no cookie to remember the theme in.
  m.SetRecallLastTheme(true);
  m.SetTheme("neptune");
  EXPECT_EQ(m.Theme(), "neptune");
  EXPECT_EQ(m.RemoteAddress(), "127.0.0.1");
}

// A server module (not listening) whose framework folder offers the themes "default", "gray" and
// "crisp" (and the shared sheet "common", which is no theme).
class ThemeCookieTest : public MainModuleTest {
 protected:
  void SetUp() override {
    for (const char* sheet : {"zel-xtheme.css", "zel-xtheme-gray.css", "zel-xtheme-crisp.css", "zel-xtheme-common.css"})
      temp_.Write(std::string("root/zel/css/") + sheet, ".zelgui_theme { window-header-height: 28px; }");
    module_ = std::make_unique<test::TTestServerModule>(
        root_, test::Description("  Enabled = False\n  ZelRoot = '" + root_ + "zel/'\n"));
    module_->Start({});
  }
  void TearDown() override {
    module_.reset();
    MainModuleTest::TearDown();
  }

  test::TempFolder temp_;
  std::string root_ = temp_.Path() + "root/";
  std::unique_ptr<test::TTestServerModule> module_;
};

TEST_F(ThemeCookieTest, ARememberedThemeGoesIntoItsCookieAndComesBackFromIt) {
  TZelGUISession session;
  TZelGUIApplication app(session);
  TZelGUIMainModule m(&app);
  m.SetRecallLastTheme(true);
  m.SetTheme(" Gray ");
  EXPECT_EQ(app.Cookies().GetCookie(kThemeCookie), "gray");
  EXPECT_TRUE(session.Response.Empty());
  // A later request brings the cookie back; it wins over the stored theme.
  http::TIdHTTPCookie sent;
  sent.Name = kThemeCookie;
  sent.Value = "crisp";
  app.Cookies().Load({sent});
  EXPECT_EQ(m.Theme(), "crisp");
  m.SetRecallLastTheme(false);
  EXPECT_EQ(m.Theme(), "gray");
}

// The cookie comes from the browser: only a theme the server offers is taken from it; any other
// value leaves the stored theme, and no style sheet is looked for under it.
TEST_F(ThemeCookieTest, OnlyAnOfferedThemeIsTakenFromTheCookie) {
  struct Case {
    const char* Cookie;
    const char* Theme;
  } cases[] = {
      {"gray", "gray"},   {" CRISP ", "crisp"},       {"neptune", "default"}, {"common", "default"},
      {"zel_blue", "default"}, {"../../etc/passwd", "default"}, {"", "default"},
  };
  TZelGUISession session;
  TZelGUIApplication app(session);
  TZelGUIMainModule m(&app);
  m.SetRecallLastTheme(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Cookie);
    http::TIdHTTPCookie theme, touch;
    theme.Name = kThemeCookie;
    theme.Value = c.Cookie;
    touch.Name = kTouchThemeCookie;
    touch.Value = c.Cookie;
    app.Cookies().Load({theme, touch});
    EXPECT_EQ(m.Theme(), c.Theme);
    EXPECT_EQ(m.TouchTheme(), std::string(c.Theme) == "default" ? "sencha-touch" : c.Theme);
    m.LoadSettings();  // takes the metrics of the theme it reads
  }
  const std::string logs = test::ReadLogs(root_);
  EXPECT_EQ(logs.find("File not found"), std::string::npos) << logs;
}

TEST_F(MainModuleTest, TheBackButtonActionChangesTheLeavePageQuestionOnAjaxRequestsOnly) {
  TZelGUISession session;
  TZelGUIApplication app(session);
  TZelGUIMainModule m(&app);
  m.SetBackButtonAction(bbaWarnUser);  // a page request: the page installs it when served
  EXPECT_TRUE(session.Response.Empty());
  app.Cookies().FIsAjax = true;
  m.SetBackButtonAction(bbaWarnUser);  // unchanged: nothing
  EXPECT_TRUE(session.Response.Empty());
  m.SetBackButtonAction(bbaDoNothing);
  EXPECT_EQ(session.Response.Text(), "window.onbeforeunload=null;");
  m.SetBackButtonAction(bbaWarnUser);
  EXPECT_EQ(session.Response.Text(), "window.onbeforeunload=function(){return \" \"};");
  EXPECT_TRUE(m.WarnOnBackButton());
}

TEST_F(MainModuleTest, TheSessionLookupFindsTheCurrentSessionsFormsByName) {
  InstallSessionLookup();
  {
    TZelTestSession s("TKitForm");
    EXPECT_EQ(FindGlobalComponent("kitform"), s.MainForm());
    auto& module = NewComponent<TComponent>(s.MainModule());  // a data module of the session
    module.SetName("Data");
    EXPECT_EQ(FindGlobalComponent("DATA"), &module);
    EXPECT_EQ(FindGlobalComponent("Nothing"), nullptr);
  }
  EXPECT_EQ(FindGlobalComponent("KitForm"), nullptr);  // no session: nothing
}

TEST_F(MainModuleTest, ConvertingADescriptionDropsWhatTheFormDoesNotKnowAndSizesItsWindow) {
  const std::string text =
      "object F: TF\n"
      "  OldCreateOrder = False\n"
      "  DesignSize = (\n"
      "    10\n"
      "    20)\n"
      "  Color = clBtnFace\n"
      "  Height = 1\n"
      "  ClientHeight = 200\n"
      "  ClientWidth = 300\n"
      "  object Menu: TZelMainMenu\n"
      "  end\n"
      "end\n";
  TZelThemeProps theme;
  theme.WindowHeaderHeight = 30;
  theme.WindowBottomBorder = 4;
  theme.WindowBorderWidth = 5;
  theme.MenuBandHeight = 28;
  struct Case {
    const char* Name;
    int Flags;
    std::string Extra;  // a root line added after ClientWidth
    const char* Height;
    const char* Width;
  } cases[] = {
      {"window with a menu", 2 + 8, "", "Height = 262", "Width = 310"},
      {"full page", 2 + 8 + 4, "", "Height = 228", "Width = 300"},
      {"no border", 2 + 8, "  BorderStyle = bsNone\n", "Height = 228", "Width = 300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string t = text;
    t.insert(t.find("  object Menu"), c.Extra);
    std::vector<int> lines;
    TZelConvertOptions options{[](std::string_view n) { return n != "OldCreateOrder" && n != "DesignSize"; }, theme,
                               &lines};
    EXPECT_EQ(ConvertFormText(t, c.Flags, true, options), "F");
    EXPECT_EQ(t.find("OldCreateOrder"), std::string::npos) << t;
    EXPECT_EQ(t.find("DesignSize"), std::string::npos) << t;
    EXPECT_EQ(t.find("20)"), std::string::npos) << t;
    EXPECT_NE(t.find("Color = -1"), std::string::npos) << t;
    EXPECT_NE(t.find(c.Height), std::string::npos) << t;
    EXPECT_NE(t.find(c.Width), std::string::npos) << t;
    EXPECT_LT(t.find(c.Width), t.find("object Menu")) << t;
    // Each remaining line knows where it was stored; the inserted width line has no origin.
    ASSERT_EQ(lines.size(), static_cast<size_t>(std::count(t.begin(), t.end(), '\n')));
    EXPECT_EQ(lines[0], 1);
    EXPECT_EQ(lines[1], 6);  // Color, after the dropped lines
    EXPECT_EQ(std::count(lines.begin(), lines.end(), 0), 1);
  }
}

TEST_F(MainModuleTest, FaultyStoredDescriptionsStopWithTheFileAndTheLine) {
  struct Case {
    const char* Class;
    const char* Where;  // the message starts with it
    const char* Names;  // and names the offending text
  } cases[] = {
      {"TBadPropertyForm", "tests/forms/descriptions/BadPropertyForm.zfm, line 5: ", "Colour"},
      {"TBadClassForm", "tests/forms/descriptions/BadClassForm.zfm, line 5: ", "TZelNoSuchControl"},
      {"TBadHandlerForm", "tests/forms/descriptions/BadHandlerForm.zfm, line 10: ", "NoSuchMethod"},
      {"TBadBlockForm", "tests/forms/descriptions/BadBlockForm.zfm, line ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Class);
    TZelTestSession s;
    try {
      s.MainModule().GetFormInstance(c.Class);
      ADD_FAILURE() << "no error";
    } catch (const EZelReadError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(c.Where, 0), 0u) << message;
      EXPECT_NE(message.find(c.Names), std::string::npos) << message;
    }
    EXPECT_TRUE(s.MainModule().FormInstances().empty());
    EXPECT_EQ(s.MainModule().ComponentCount(), 0u);
  }
}

}  // namespace
}  // namespace zel
