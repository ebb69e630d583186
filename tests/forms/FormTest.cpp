// Forms and their windows without a browser: the window script of the first render, show, hide and
// close with their close actions and callbacks, the deferred free, and the window's client events.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "controls/zelButton.h"
#include "forms/zelGUIForm.h"
#include "forms/zelGUIFormDescription.h"
#include "forms/zelGUIMainModule.h"
#include "jsmodel/ExtThread.h"
#include "jsmodel/ZelJSText.h"
#include "platform/components/ClassBuilder.h"
#include "tests/jsmodel/NodeCheck.h"

namespace zel {
namespace {

// Drives forms on the server inside a fake session and checks the JavaScript they answer with, the
// order in which handlers and callbacks run, and the module's lists of live and released forms. A
// test usually creates a form with the fixture's module as owner, renders it once for the first
// answer, then starts a fresh request with NextEvent and changes the form or fires a window event
// before reading the next answer. Session, module and form share state: event parameters come from
// the session, and script text collects in its response, which has to be cleared between requests.
class TOrderForm : public TZelForm {
 public:
  explicit TOrderForm(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo() {
    // The name given to Method is what the line "OnCreate = FormCreate" in the description text
    // refers to, so the two strings must stay equal. As a function-local static the info is built
    // once, on the first call.
    static const TClassInfo info = TClassBuilder<TOrderForm>("TOrderForm", TZelForm::StaticClassInfo())
                                       .Method("FormCreate", &TOrderForm::FormCreate)
                                       .Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Logs before it may throw, so the log tells that the handler ran even when it fails. It runs
  // while the form is being created, so ThrowOnCreate has to be set before AfterConstruction.
  void FormCreate(TComponent*) {
    Log += "create;";
    if (ThrowOnCreate) throw std::runtime_error("create failed");
  }
  std::string Log;
  bool ThrowOnCreate = false;
};

// The sizes are those of the client area, not of the window; the window gets the theme's frame on
// top. Save has no Top or Width because alBottom derives both from the client area: Top 300 - 24 =
// 276 and Width 400.
constexpr const char* kOrderForm = R"(object OrderForm: TOrderForm
  Left = 10
  Top = 20
  Caption = 'Orders'
  ClientWidth = 400
  ClientHeight = 300
  OnCreate = FormCreate
  object Save: TZelControl
    Height = 24
    Align = alBottom
  end
end
)";

// Gives each test its own session, session scope and main module, so forms, theme values and
// released objects do not carry over from one test to the next.
class FormTest : public ::testing::Test {
 protected:
  // The description is filed again for every test because one test replaces the text under this
  // class name. TZelControl is registered as well, since the description names it as the class of
  // Save.
  FormTest() : scope(&session) {
    session.FParams = {"SCRIPT_NAME=/app"};
    RegisterClass<TZelControl>();
    RegisterClass<TOrderForm>();
    RegisterFormDescription("TOrderForm", kOrderForm);
  }
  // Each answer read this way is also checked to be valid JavaScript, so a test that looks for
  // only one fragment still fails on a broken script around it.
  std::string Answer() {
    std::string text = session.CleanResponse();
    test::ExpectValidJS(text);
    return text;
  }
  std::string Render(TZelBaseForm& form) {
    form.RenderPass();
    return Answer();
  }
  // Call this before Fire or before changing the form, since event handlers read their values from
  // the session's parameters. Assigning FParams drops those of the previous event, so SCRIPT_NAME
  // has to be put in again. The bounds are recorded on both the form and its JSForm, as each keeps
  // its own snapshot.
  void NextEvent(TZelBaseForm& form, std::vector<std::string> params = {}) {
    session.Response.Clear();
    session.FIsAjax = true;
    session.FParams = {"SCRIPT_NAME=/app"};
    for (std::string& p : params) session.FParams.push_back(std::move(p));
    form.SnapshotBounds();
    form.JSForm().SnapshotBounds();
  }
  // Calls the window's intercept directly, the entry point for an event posted by the browser.
  // Only events of the window go through here; buttons and the viewport are addressed by their own
  // objects in the tests.
  void Fire(TZelBaseForm& form, const std::string& event) {
    TExtObject* window = form.JSForm().JSComponent();
    window->FHandleEventIntercept(window, event);
  }

  // The order of these three matters: scope takes the address of session, and module is
  // constructed while the scope exists. Destruction runs the other way, so the module goes first
  // and the session last.
  TExtThread session;
  TSessionScope scope;
  TZelGUIMainModule module;
};

// FJSName holds the name with its delimiters, while the finished answer shows the bare name, so
// they are removed before a test searches for it.
std::string JSName(const TExtObject* object) { return RemoveNameDelimiters(object->FJSName); }
std::string WindowName(TZelBaseForm& form) { return JSName(form.JSForm().Window()); }
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A login form built in code (no stored description).
class TLoginForm : public TZelForm {
 public:
  explicit TLoginForm(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TLoginForm>("TLoginForm", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  // Without this override the creation would look for a description filed under TLoginForm and
  // stop with an exception, as it does for TBareForm.
  bool LoadsDescription() const override { return false; }
};

// Keeps the default loading of a description but has none registered, which makes it the case for
// a creation that must fail.
class TBareForm : public TZelForm {
 public:
  explicit TBareForm(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TBareForm>("TBareForm", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// OnCreate runs inside CreateForm, before the test can attach the other handlers; OnBeforeShow and
// OnShow run only during the render. That is why the log reads create, beforeshow, show although
// Shown is still false after the creation.
TEST_F(FormTest, AFormCreatedInAnEventIsDeclaredInItsWindowAndShownWithTheAnswer) {
  auto& form = CreateForm<TOrderForm>(module);
  form.OnBeforeShow = [&](TComponent*) { form.Log += "beforeshow;"; };
  form.OnShow = [&](TComponent* sender) { form.Log += sender == &form ? "show;" : "show-wrong-sender;"; };
  EXPECT_FALSE(form.Shown());
  const std::string text = Render(form);
  const std::string window = WindowName(form), panel = JSName(form.FormWindowObject());
  EXPECT_EQ(form.Log, "create;beforeshow;show;");
  EXPECT_TRUE(form.Shown());
  EXPECT_TRUE(Has(text, window + "=new Ext.window.Window({id:\"" + window + "_id\",retfalse:{},")) << text;
  // The window size is the client size plus the frame: 400 + 2 * 6 = 412 wide and 300 + 26 + 6 =
  // 332 high. Left 10 and Top 20 arrive as x and y.
  for (const char* part : {"layout:\"fit\"", "onEsc:Ext.emptyFn", "zelFMask:{beforeclose:true}", "title:\"Orders\"",
                           "width:412,height:332,x:10,y:20"})
    EXPECT_TRUE(Has(text, part)) << part << "\n" << text;
  EXPECT_TRUE(Has(text, panel + "=new Ext.form.Panel({id:\"" + panel + "_id\",border:false,"
                        "tabItems:new Ext.util.MixedCollection(),layout:\"absolute\"});")) << text;
  EXPECT_TRUE(Has(text, window + ".add(" + panel + ");")) << text;
  EXPECT_TRUE(Has(text, window + ".show();" + window + ".retfalse.beforeclose=true;_axy_(" + window + ");")) << text;
  // The controls are laid out in the client area: 400 x 300 inside the default theme's frame.
  auto* save = dynamic_cast<TZelControl*>(form.FindComponent("Save"));
  ASSERT_NE(save, nullptr);
  // Aligned to the bottom of the client area, not of the window: 300 - 24 = 276.
  EXPECT_EQ(save->Top(), 276);
  EXPECT_EQ(save->Width(), 400);
  // Not a first window: no page-wide key options.
  EXPECT_FALSE(Has(text, "_dko_(")) << text;
}

// Covers what the border style decides alone and what it leaves to the icons, the caption and the
// movable flag. Absent parts matter as much as present ones, because some options are left out of
// the config instead of being sent as false.
TEST_F(FormTest, BorderStyleIconsAndCaptionGiveTheWindowConfig) {
  struct Case {
    TFormBorderStyle Style;
    TBorderIcons Icons;
    bool Movable;
    std::string Caption;
    std::vector<std::string> Present, Absent;
  };
  const TBorderIcons all{biSystemMenu, biMinimize, biMaximize};
  // bsDialog sends minimizable and maximizable as false even with all icons set, while bsSizeable
  // follows the icons: with biMinimize alone, maximizable and closable become false. The empty
  // caption of the last case is sent as a non-breaking space.
  const std::vector<Case> cases = {
      {bsNone, all, true, "A", {"header:false", "border:false", "resizable:false"}, {"maximizable", "closable"}},
      {bsSingle, all, true, "A", {"resizable:false", "maximizable:true", "minimizable:true"}, {"closable"}},
      {bsSizeable, {biMinimize}, true, "A", {"resizable:true", "maximizable:false", "minimizable:true", "closable:false"}, {}},
      {bsDialog, all, true, "A", {"resizable:false", "maximizable:false", "minimizable:false"}, {"maximizable:true"}},
      {bsToolWindow, all, false, "", {"draggable:false", "title:\"&#160;\"", "maximizable:true"}, {"resizable"}},
  };
  for (const Case& c : cases) {
    session.Response.Clear();
    auto& form = CreateForm<TOrderForm>(module);
    form.SetFormBorderStyle(c.Style);
    form.SetBorderIcons(c.Icons);
    form.SetMovable(c.Movable);
    form.SetCaption(c.Caption);
    const std::string text = Render(form);
    const size_t from = text.find(WindowName(form) + "=new Ext.window.Window(");
    // Cuts out only the arguments of the window's constructor, up to the first closing bracket and
    // semicolon, so that options of the panel or the controls elsewhere in the answer cannot
    // satisfy or spoil a check.
    const std::string config = text.substr(from, text.find(");", from) - from);
    for (const std::string& part : c.Present) EXPECT_TRUE(Has(config, part)) << c.Style << ": " << part << "\n" << config;
    for (const std::string& part : c.Absent) EXPECT_FALSE(Has(config, part)) << c.Style << ": " << part << "\n" << config;
    FreeComponent(&form);
  }
}

TEST_F(FormTest, TheWindowHasTheClientSizePlusTheFrameOfTheSessionsTheme) {
  struct Case {
    int Header, Border, Bottom;
  };
  // The theme values must be set before the form is created, because the sizes are checked right
  // after creation, without a render. The second case gives 400 + 2 * 5 = 410 wide and 300 + 36 +
  // 5 = 341 high.
  for (const Case& c : std::vector<Case>{{26, 6, 6}, {36, 5, 5}, {44, 2, 2}}) {
    module.themeProps_.WindowHeaderHeight = c.Header;
    module.themeProps_.WindowBorderWidth = c.Border;
    module.themeProps_.WindowBottomBorder = c.Bottom;
    auto& form = CreateForm<TOrderForm>(module);
    EXPECT_EQ(form.Width(), 400 + 2 * c.Border) << c.Header;
    EXPECT_EQ(form.Height(), 300 + c.Header + c.Bottom) << c.Header;
    EXPECT_EQ(form.ClientWidth(), 400);
    EXPECT_EQ(form.ClientHeight(), 300);
    // At run time the client size follows from the window size; assigning it does nothing.
    form.SetClientWidth(100);
    EXPECT_EQ(form.Width(), 400 + 2 * c.Border);
    FreeComponent(&form);
  }
}

// Instances are read from the parsed description each class keeps; filing a new text under the
// class must reach the next instance (tests and tools re-register descriptions).
TEST_F(FormTest, EveryInstanceIsReadFromTheDescriptionFiledLast) {
  // The second round shows that freeing an instance leaves the class's description usable, and
  // that the new instance starts with its own log and runs OnCreate once.
  for (int round = 0; round < 2; ++round) {
    auto& form = CreateForm<TOrderForm>(module);
    EXPECT_EQ(form.Caption(), "Orders") << round;
    EXPECT_EQ(form.Log, "create;") << round;
    auto* save = dynamic_cast<TZelControl*>(form.FindComponent("Save"));
    ASSERT_NE(save, nullptr) << round;
    EXPECT_EQ(save->Height(), 24) << round;
    FreeComponent(&form);
  }
  // The lengths 8 and 11 are those of 'Orders' with its quotes and of "object Save". If kOrderForm
  // changes and a text is no longer found, replace throws std::out_of_range, so keep the two in
  // step.
  std::string invoices = kOrderForm;
  invoices.replace(invoices.find("'Orders'"), 8, "'Invoices'");
  invoices.replace(invoices.find("object Save"), 11, "object Post");
  RegisterFormDescription("TOrderForm", invoices);
  auto& form = CreateForm<TOrderForm>(module);
  EXPECT_EQ(form.Caption(), "Invoices");
  EXPECT_EQ(form.FindComponent("Save"), nullptr);
  EXPECT_NE(form.FindComponent("Post"), nullptr);
  FreeComponent(&form);
}

TEST_F(FormTest, TheFirstWindowSendsThePageSettings) {
  struct Case {
    TZelDocumentKeyOptions Keys;
    TZelBrowserOptions Browser;
    std::string Expected;
  };
  // The browser option for the right click ends up in the same object as the key options. With
  // nothing set the call is still sent, with an empty object.
  const std::vector<Case> cases = {
      {{dkDisableBackSpace, dkDisableESC}, {}, "_dko_({BS:true,ESC:true});"},
      {{dkDisableBackSpace, dkDisableTab, dkDisableESC, dkDisableF5, dkDisableAll},
       {boDisableMouseRightClick},
       "_dko_({BS:true,tab:true,ESC:true,F5:true,all:true,rClick:true});"},
      {{}, {}, "_dko_({});"},
  };
  // Has to be set before the form is created, since the class name is what gives the form its main
  // form flag.
  module.mainFormClass_ = "TOrderForm";
  for (const Case& c : cases) {
    session.Response.Clear();
    module.keyOptions_ = c.Keys;
    module.browserOptions_ = c.Browser;
    auto& form = CreateForm<TOrderForm>(module);
    EXPECT_EQ(form.WindowFlags(), zwfMainForm | zwfFirstWindow);
    const std::string text = Render(form);
    EXPECT_TRUE(Has(text, "_cwk_();" + c.Expected)) << text;
    EXPECT_TRUE(Has(text, "zelVars._mFrm_=" + JSName(form.FormWindowObject()) + ";")) << text;
    EXPECT_TRUE(Has(text, "zelVars._vport=" + JSName(module.PageViewport()) + ";")) << text;
    EXPECT_TRUE(Has(text, "new Ext.container.Viewport({")) << text;
    EXPECT_TRUE(Has(text, "ajaxRequest(" + WindowName(form) + ",\"cinfo\",{ci:_gci_()})")) << text;
    const size_t warning = text.find("showBrowserWarning(");
    ASSERT_NE(warning, std::string::npos) << text;
    const size_t end = text.find(");", warning);
    // 19 is the length of "showBrowserWarning(", so this passes just the argument. It is compared
    // by its value as a JavaScript string, which leaves the way it is escaped open.
    test::ExpectStringValue(text.substr(warning + 19, end - warning - 19),
                            "Your browser is not supported.<br />You may experience compatibility issues.");
    FreeComponent(&form);
    // The viewport goes with the form. The next case relies on this: its form must again be the
    // first window and send the page settings.
    EXPECT_EQ(module.PageViewport(), nullptr);
  }
}

// Follows one form through two rounds of show and close. The callback belongs to a single Show,
// and the form stays in the module's list after closing because FreeOnClose is off.
TEST_F(FormTest, WithoutFreeOnCloseAFormIsShownClosedAndShownAgain) {
  auto& form = CreateForm<TOrderForm>(module);
  form.SetFreeOnClose(false);
  std::vector<int> results;
  form.Show([&](TComponent* sender, int result) {
    EXPECT_EQ(sender, &form);
    results.push_back(result);
  });
  Render(form);
  const std::string window = WindowName(form);

  NextEvent(form);
  form.SetModalResult(mrOk);  // a shown window closes
  std::string text = Answer();
  EXPECT_FALSE(form.Shown());
  EXPECT_EQ(form.ModalResult(), mrOk);
  EXPECT_EQ(results, std::vector<int>{mrOk});
  EXPECT_TRUE(Has(text, window + ".retfalse.beforeclose=false;" + window + ".hide();")) << text;
  ASSERT_EQ(module.FormInstances().size(), 1u);

  NextEvent(form);
  form.Show();
  text = Answer();
  EXPECT_TRUE(form.Shown());
  // Show resets the result to 0; otherwise the mrOk of the first round would still be there while
  // the form is open again.
  EXPECT_EQ(form.ModalResult(), 0);
  EXPECT_TRUE(Has(text, window + ".show();" + window + ".retfalse.beforeclose=true;")) << text;
  form.Close();
  EXPECT_EQ(results, std::vector<int>{mrOk});  // Show replaced the callback by none
}

// A form starts with FreeOnClose on, so the first switch is to false. After the render the window
// already exists in the browser, so each change has to be sent as script: closeAction is replaced
// and the hide listener is added or removed with it.
TEST_F(FormTest, FreeOnCloseAfterRenderSwitchesTheCloseActionAndTheHideListener) {
  auto& form = CreateForm<TOrderForm>(module);
  Render(form);
  const std::string window = WindowName(form);
  NextEvent(form);
  form.SetFreeOnClose(false);
  std::string text = Answer();
  EXPECT_TRUE(Has(text, window + ".closeAction=\"hide\";")) << text;
  EXPECT_TRUE(Has(text, window + ".on(\"hide\",")) << text;
  NextEvent(form);
  form.SetFreeOnClose(true);
  text = Answer();
  EXPECT_TRUE(Has(text, window + ".closeAction=\"destroy\";")) << text;
  EXPECT_TRUE(Has(text, window + ".un(\"hide\",")) << text;
}

// The counterpart of a modal result on a shown form, which closes it. Here there is nothing to
// close, so the value stays readable and the instance stays alive.
TEST_F(FormTest, AModalResultOnAHiddenFormIsOnlyStored) {
  auto& form = CreateForm<TOrderForm>(module);
  form.SetFreeOnClose(false);
  Render(form);
  form.Hide();
  EXPECT_FALSE(form.Shown());
  form.SetModalResult(mrOk);
  EXPECT_EQ(form.ModalResult(), mrOk);
  EXPECT_EQ(module.FormInstances().size(), 1u);
}

TEST_F(FormTest, OnCloseWithCaNoneKeepsTheWindowOpenAndTheCallbackPending) {
  auto& form = CreateForm<TOrderForm>(module);
  form.SetFreeOnClose(false);
  int refusals = 1;
  form.OnClose = [&](TComponent*, TCloseAction& action) {
    // With refusals at 1, the first close sees 1 > 0 and is refused; the next sees 0 > 0, leaves
    // the action alone and goes through.
    if (refusals-- > 0) action = caNone;
  };
  int calls = 0;
  form.Show([&](TComponent*, int) { ++calls; });
  Render(form);
  form.SetModalResult(mrOk);
  EXPECT_TRUE(form.Shown());
  // A refused close takes the modal result back to 0, so the form does not stay open with mrOk
  // stored in it.
  EXPECT_EQ(form.ModalResult(), 0);
  EXPECT_EQ(calls, 0);
  // The first Close succeeds and runs the callback; the second meets a form that is no longer
  // shown and must not run it again, hence one call in all.
  form.Close();
  form.Close();
  EXPECT_FALSE(form.Shown());
  EXPECT_EQ(calls, 1);
}

TEST_F(FormTest, ShowModalOnAShownFormChangesNothing) {
  auto& form = CreateForm<TOrderForm>(module);
  form.SetFreeOnClose(false);
  int first = 0, second = 0;
  form.Show([&](TComponent*, int) { ++first; });
  Render(form);
  // A result of 0 does not close the form. If it did, the ShowModal below would have to show the
  // window again and the answer would not be empty.
  form.JSForm().SetModalResult(0);
  NextEvent(form);
  form.ShowModal([&](TComponent*, int) { ++second; });
  EXPECT_EQ(Answer(), "");
  form.Close();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

// Closing has two stages: the event only puts the form into released_, and the callback and
// OnDestroy run when it is freed. The window's name is copied beforehand because the form is gone
// when the last answer is checked.
TEST_F(FormTest, ClosingDuringAnEventFreesTheFormAfterTheAnswerCloseTheWindow) {
  auto& form = CreateForm<TOrderForm>(module);
  std::string log;
  form.OnDestroy = [&](TComponent*) { log += "destroy;"; };
  form.Show([&](TComponent*, int result) { log += "callback:" + std::to_string(result) + ";"; });
  Render(form);
  const std::string window = WindowName(form);

  NextEvent(form, {"this=" + window});
  Fire(form, "beforeclose");  // the close tool
  ASSERT_EQ(module.released_.size(), 1u);
  EXPECT_EQ(module.released_[0], &form);
  EXPECT_EQ(log, "");  // the window stays until the answer is built

  // Does by hand what follows a request: the form is freed, then the list is cleared so that it
  // does not keep a pointer to a deleted form. Result 0 reaches the callback because the close
  // tool sets no modal result.
  FreeComponent(module.released_[0]);
  module.released_.clear();
  EXPECT_EQ(log, "callback:0;destroy;");
  EXPECT_TRUE(module.FormInstances().empty());
  const std::string text = Answer();
  EXPECT_TRUE(Has(text, window + ".retfalse.beforeclose=false;" + window + ".close();")) << text;
  EXPECT_FALSE(Has(text, window + ".destroy()")) << text;
}

// A position or size reported by the browser is already on the screen there, so the answer may
// update the controls but must contain no call with the window as its first argument.
TEST_F(FormTest, TheUsersMovesAndResizesAreTakenWithoutBeingSentBack) {
  auto& form = CreateForm<TOrderForm>(module);
  int resizes = 0;
  form.OnResize = [&](TComponent*, int, int) { ++resizes; };
  Render(form);
  auto* save = dynamic_cast<TZelControl*>(form.FindComponent("Save"));
  const std::string window = WindowName(form);

  NextEvent(form, {"x=30", "y=40"});
  Fire(form, "move");
  EXPECT_EQ(form.Left(), 30);
  EXPECT_EQ(form.Top(), 40);
  std::string text = Render(form);
  EXPECT_FALSE(Has(text, "(" + window + ",")) << text;

  NextEvent(form, {"w=500", "h=400"});
  Fire(form, "resize");
  EXPECT_EQ(form.Width(), 500);
  EXPECT_EQ(form.ClientWidth(), 488);
  EXPECT_EQ(resizes, 1);
  text = Render(form);
  EXPECT_FALSE(Has(text, "(" + window + ",")) << text;
  // The frame takes 26 + 6 = 32 off the height and the control is 24 high: 400 - 32 - 24 = 344,
  // the same number as in the script below. The width is 500 - 12 = 488.
  EXPECT_EQ(save->Top(), 400 - 32 - 24);
  const std::string saveName = JSName(save->JSComponent());
  EXPECT_TRUE(Has(text, "_ssz_(" + saveName + ",488,24);_sps_(" + saveName + ",0,344,")) << text;

  // A width of 0 discards the whole report: the usable height of 300 is not taken either, and
  // OnResize does not run.
  NextEvent(form, {"w=0", "h=300"});
  Fire(form, "resize");
  EXPECT_EQ(form.Height(), 400);
  EXPECT_EQ(resizes, 1);
}

// What the browser reports of the window and the page is taken within what a screen holds: a
// move to 2^30 and then a size of 2^30 + 1 would take the window's right edge past 2^31.
TEST_F(FormTest, MovesAndResizesFromTheClientStayWithinAScreen) {
  module.mainFormClass_ = "TOrderForm";
  auto& form = CreateForm<TOrderForm>(module);
  std::vector<std::string> screens;
  form.OnScreenResize = [&](TComponent*, int w, int h) { screens.push_back(std::to_string(w) + "x" + std::to_string(h)); };
  Render(form);
  const int width = form.Width(), height = form.Height();
  struct Case {
    const char* event;  // "viewport ..." goes to the page's viewport
    std::vector<std::string> params;
    TZelBounds bounds;
  };
  // Each row continues from the bounds the row before left behind. Positions are limited to 100000
  // either way and sizes to 100000; a number too large even for 64 bits counts as 0. The viewport
  // row leaves the form's bounds alone, and its -1 becomes a height of 0.
  const Case cases[] = {
      {"move", {"x=1073741824", "y=1073741824"}, {100000, 100000, width, height}},
      {"resize", {"w=1073741825", "h=1073741825"}, {100000, 100000, 100000, 100000}},
      {"move", {"x=-2147483649", "y=99999999999999999999"}, {-100000, 0, 100000, 100000}},
      {"resize", {"w=-640", "h=480"}, {-100000, 0, 100000, 100000}},  // a negative size is none
      {"resize", {"w=640", "h=480"}, {-100000, 0, 640, 480}},
      {"viewport resize", {"w=2147483647", "h=-1"}, {-100000, 0, 640, 480}},
  };
  for (const Case& c : cases) {
    NextEvent(form, c.params);
    // Rows for the page carry a prefix of 9 characters, which substr(9) removes to leave the plain
    // event name. The viewport exists here because the form is the main form.
    const bool viewport = std::string_view(c.event).starts_with("viewport ");
    TExtObject* target = viewport ? module.PageViewport() : form.JSForm().Window();
    target->FHandleEventIntercept(target, viewport ? std::string(c.event).substr(9) : c.event);
    EXPECT_EQ(form.Left(), c.bounds.Left) << c.params[0];
    EXPECT_EQ(form.Top(), c.bounds.Top) << c.params[0];
    EXPECT_EQ(form.Width(), c.bounds.Width) << c.params[0];
    EXPECT_EQ(form.Height(), c.bounds.Height) << c.params[0];
  }
  EXPECT_EQ(screens, std::vector<std::string>{"100000x0"});
  Render(form);  // the controls follow within the same limits
}

// Shows the path a control takes to close its form: FindOwnerForm leads to the form itself, and
// setting the result there closes it and hands the value to the callback. The start value -1 tells
// a missing callback from a result.
TEST_F(FormTest, AControlsModalResultClosesItsShownForm) {
  auto& form = CreateForm<TOrderForm>(module);
  form.SetFreeOnClose(false);
  int result = -1;
  form.Show([&](TComponent*, int r) { result = r; });
  Render(form);
  auto* save = dynamic_cast<TZelControl*>(form.FindComponent("Save"));
  IZelOwnerForm* owner = FindOwnerForm(save);
  ASSERT_EQ(owner, static_cast<IZelOwnerForm*>(&form));
  owner->SetModalResult(mrCancel);
  EXPECT_FALSE(form.Shown());
  EXPECT_EQ(result, mrCancel);
}

// Each event reaches its own handler first and then OnAjaxEvent, with the form as sender both
// times. The log is compared as a whole so that this order is checked too.
TEST_F(FormTest, TheWindowsClientEventsReachTheFormsHandlers) {
  module.mainFormClass_ = "TOrderForm";
  auto& form = CreateForm<TOrderForm>(module);
  form.SetFreeOnClose(false);
  std::string log;
  form.OnActivate = [&](TComponent*) { log += "activate;"; };
  form.OnDeactivate = [&](TComponent*) { log += "deactivate;"; };
  form.OnKeyDown = [&](TComponent*, uint16_t& key, TShiftState) { log += "key" + std::to_string(key) + ";"; };
  form.OnAjaxEvent = [&](TComponent* sender, const std::string& name, TZelStrings&) {
    log += (sender == &form ? "ajax:" : "wrong-sender:") + name + ";";
  };
  Render(form);
  const std::string window = WindowName(form), viewport = JSName(module.PageViewport());

  NextEvent(form);
  Fire(form, "activate");
  std::string text = Answer();
  EXPECT_TRUE(Has(text, "ajaxRequest(" + viewport + ",\"resize\",")) << text;
  EXPECT_TRUE(Has(text, "if(Ext.Msg.isVisible())Ext.Msg.toFront();")) << text;
  NextEvent(form);
  Fire(form, "activate");  // only the first activation reports the viewport
  EXPECT_EQ(Answer(), "");
  NextEvent(form, {"key=13", "shift=0"});
  Fire(form, "keydown");
  NextEvent(form);
  Fire(form, "deactivate");
  EXPECT_EQ(log, "activate;ajax:activate;activate;ajax:activate;key13;ajax:keydown;deactivate;ajax:deactivate;");

  // Hidden by the client (closeAction "hide"): closed without a second hide, and, being the main
  // form, freed after the answer even without FreeOnClose.
  NextEvent(form);
  Fire(form, "hide");
  text = Answer();
  EXPECT_FALSE(form.Shown());
  EXPECT_FALSE(Has(text, window + ".hide()")) << text;
  EXPECT_EQ(module.released_, std::vector<TComponent*>{&form});
}

// SetBounds inside the bracket changes the form at once but leaves the controls where they were.
// EndUpdate then aligns them: 400 + 100 = 500 wide, and 300 + 50 - 24 = 326 from the top.
TEST_F(FormTest, BetweenBeginUpdateAndEndUpdateTheControlsAreRealignedOnce) {
  auto& form = CreateForm<TOrderForm>(module);
  Render(form);
  auto* save = dynamic_cast<TZelControl*>(form.FindComponent("Save"));
  form.BeginUpdate();
  form.SetBounds(form.Left(), form.Top(), form.Width() + 100, form.Height() + 50);
  EXPECT_EQ(save->Width(), 400);  // not yet
  form.EndUpdate();
  EXPECT_EQ(save->Width(), 500);
  EXPECT_EQ(save->Top(), 326);
}

// Class names are matched without regard to case, so the second call returns the existing
// instance. Passing false asks only for an existing form and gives null when there is none;
// without it an unknown class throws.
TEST_F(FormTest, TheMainModuleMakesAFormInstanceOnceByClassName) {
  module.mainFormClass_ = "TOrderForm";
  TZelBaseForm* made = module.GetFormInstance("TOrderForm");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(module.GetFormInstance("torderform"), made);
  EXPECT_EQ(module.MainFormInstance(), made);
  EXPECT_EQ(made->WindowFlags(), zwfMainForm | zwfFirstWindow);
  EXPECT_THROW(module.GetFormInstance("TUnknownForm"), EZelComponentError);  // a clear error, never a null form
  FreeComponent(made);
  EXPECT_EQ(module.MainFormInstance(), nullptr);
  EXPECT_EQ(module.GetFormInstance("TOrderForm", false), nullptr);
}

TEST_F(FormTest, AFullPageMainFormRendersItsPanelIntoThePage) {
  module.mainFormClass_ = "TOrderForm";
  auto& form = CreateForm<TOrderForm>(module);
  // Must come before the render, which then puts the form's panel straight into the document body
  // instead of adding it to a window and showing that.
  form.JSForm().SetFullPage(true);
  const std::string text = Render(form);
  const std::string panel = JSName(form.FormWindowObject()), window = WindowName(form);
  EXPECT_TRUE(Has(text, panel + ".render(document.body);_saf_(" + panel + ");")) << text;
  EXPECT_TRUE(Has(text, "width:\"100%\",height:\"100%\"")) << text;
  EXPECT_TRUE(Has(text, "style:\"background:none\"")) << text;
  EXPECT_FALSE(Has(text, window + ".show()")) << text;
  EXPECT_FALSE(Has(text, window + ".add(")) << text;
  EXPECT_EQ(form.ClientWidth(), form.Width());  // no window frame
}

// Setting mrOk creates the main form while the login form still exists, waiting in released_. The
// main form therefore lacks the first window flag, and the login form is freed before the new one
// is rendered.
TEST_F(FormTest, ALoginClosedWithOkHandsOverToANewMainForm) {
  RegisterClass<TLoginForm>();
  module.loginFormClass_ = "TLoginForm";
  module.mainFormClass_ = "TOrderForm";
  TZelBaseForm* login = module.GetFormInstance("TLoginForm");
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->WindowFlags(), zwfLoginForm | zwfFirstWindow);
  Render(*login);
  NextEvent(*login);
  login->SetModalResult(mrOk);
  TZelBaseForm* main = module.MainFormInstance();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->WindowFlags(), zwfMainForm);  // the login form was the first window
  EXPECT_EQ(module.released_, std::vector<TComponent*>{login});
  module.FreeReleasedObjects();
  Render(*main);
  EXPECT_TRUE(main->Shown());
}

// The button's own handler must still see the open form. Only after it returns is the button's
// modal result passed on, which closes the form and calls back with mrOk, here 1.
TEST_F(FormTest, AButtonWithAModalResultClosesItsWindowAfterItsClick) {
  auto& form = CreateForm<TOrderForm>(module);
  form.SetFreeOnClose(false);
  auto& button = NewComponent<TZelButton>(form);
  button.SetName("Ok");
  button.SetParent(&form);
  button.SetModalResult(mrOk);
  std::string log;
  button.OnClick = [&](TComponent*) { log += form.Shown() ? "click-while-shown;" : "click-after-close;"; };
  form.Show([&](TComponent*, int result) { log += "closed:" + std::to_string(result) + ";"; });
  Render(form);
  NextEvent(form);
  button.JSComponent()->FHandleEventIntercept(button.JSComponent(), "click");
  EXPECT_EQ(log, "click-while-shown;closed:1;");
  EXPECT_FALSE(form.Shown());
  EXPECT_EQ(form.ModalResult(), mrOk);
}

// The exception does not leave the render: it becomes an alert with its quotes escaped for
// JavaScript, and the form still counts as shown.
TEST_F(FormTest, AnExceptionInAHandlerIsShownAsAnAlertAndTheShowGoesOn) {
  auto& form = CreateForm<TOrderForm>(module);
  form.OnShow = [](TComponent*) { throw std::runtime_error("no \"data\""); };
  const std::string text = Render(form);
  EXPECT_TRUE(form.Shown());
  EXPECT_TRUE(Has(text, "alert(\"no \\\"data\\\"\");")) << text;
}

TEST_F(FormTest, AnExceptionInOnCreateIsQueuedUntilTheWindowIsRendered) {
  // NewComponent is used in place of CreateForm so that the flag can be set before
  // AfterConstruction, which runs OnCreate.
  auto& form = NewComponent<TOrderForm>(module);
  form.ThrowOnCreate = true;
  form.AfterConstruction();  // the creation goes on
  EXPECT_EQ(module.FormInstances().size(), 1u);
  const std::string text = Render(form);
  const size_t shown = text.find("_axy_("), alert = text.find("alert(\"create failed\");");
  ASSERT_NE(alert, std::string::npos) << text;
  // The alert must come after the script that shows the window. If that script were missing, shown
  // would be npos, the largest value, and this check would fail as well.
  EXPECT_LT(shown, alert) << text;
}

// FAIL ends the test if no exception comes, and an exception of another type is not caught here
// and fails it too. The last two checks show that a creation that failed leaves nothing behind in
// the module, neither in its list of forms nor among its components.
TEST_F(FormTest, AWrongOwnerOrAMissingDescriptionStopTheCreation) {
  TComponent stranger;
  try {
    CreateForm<TOrderForm>(stranger);
    FAIL() << "a form without a main module";
  } catch (const EZelComponentError& e) {
    EXPECT_STREQ(e.what(), "Form Owner must be ZelApplication");
  }
  try {
    CreateForm<TBareForm>(module);
    FAIL() << "a form without its description";
  } catch (const EZelComponentError& e) {
    EXPECT_STREQ(e.what(), "Resource TBareForm not found");
  }
  EXPECT_TRUE(module.FormInstances().empty());
  EXPECT_EQ(module.ComponentCount(), 0u);
}

}  // namespace
}  // namespace zel
