// Window details with a server module behind the session: the display mode and page background
// the server sets, the window icon, confinement of child windows, the form's screen mask, the
// browser leaving ("bclose"), handler errors through the server's exception handler, the
// session's data modules, and the window size of touch forms.
#include <gtest/gtest.h>

#include <memory>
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
#include "session/zelGUIAppClasses.h"
#include "tests/jsmodel/NodeCheck.h"
#include "tests/server/ServerTestModule.h"

namespace zel::test {
namespace {

// Plays the main form, because its class name is the one Begin puts into mainFormClass_.
// TChildForm is built the same way and differs in name alone, which makes it the second, ordinary
// form.
class TDetailForm : public TZelForm {
 public:
  explicit TDetailForm(TComponent* owner) : TZelForm(owner) {}
  // The class description is a function-local static, so it is built at the first call and chained
  // to the one of TZelForm. ClassInfo returns the same object, which lets a form held through a
  // base pointer report its real class.
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TDetailForm>("TDetailForm", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  bool LoadsDescription() const override { return false; }
};

class TChildForm : public TZelForm {
 public:
  explicit TChildForm(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TChildForm>("TChildForm", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  bool LoadsDescription() const override { return false; }
};

// An image source standing in for an image list.
class TFakeImages : public TZelComponent, public IZelImageSource {
 public:
  explicit TFakeImages(TComponent* owner) : TZelComponent(owner) {}
  std::string GetImageURL(int index) override { return "/img/" + std::to_string(index) + ".ico"; }
};

// A data module of the sessions: a component with a stored description.
class TSettingsModule : public TComponent {
 public:
  explicit TSettingsModule(TComponent* owner) : TComponent(owner) {}
  static const TClassInfo& StaticClassInfo() {
    // The property name must match the one in the description text: a line such as Greeting =
    // 'hello' reaches greeting_ through this entry and SetGreeting.
    static const TClassInfo info = TClassBuilder<TSettingsModule>("TSettingsModule", TComponent::StaticClassInfo())
                                       .String("Greeting", &TSettingsModule::Greeting,
                                               &TSettingsModule::SetGreeting, std::string())
                                       .Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  const std::string& Greeting() const { return greeting_; }
  void SetGreeting(const std::string& v) { greeting_ = v; }

 private:
  std::string greeting_;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// FJSName carries delimiters around the name. They are stripped so that the result can be searched
// for in the finished script, where the names stand bare.
std::string JSName(const TExtObject* object) { return RemoveNameDelimiters(object->FJSName); }

class WindowDetailsTest : public ServerFixture {
 protected:
  // The forms are requested by class name as a string, so their classes have to be registered
  // before the first GetFormInstance call.
  static void SetUpTestSuite() {
    RegisterClass<TDetailForm>();
    RegisterClass<TChildForm>();
    RegisterClass<TZelButton>();
  }
  // A server (not listening) with the given settings, and a session with its main module.
  void Begin(const std::string& lines = "") {
    // The extra lines are appended to the settings text as they are, so callers pass them indented
    // and ended by a line break, as in "  BGColor = clRed\n".
    Start("  Enabled = False\n" + lines, false);
    session.FParams = {"SCRIPT_NAME=/app"};
    module = std::make_unique<TZelGUIMainModule>();
    module->mainFormClass_ = "TDetailForm";
  }
  // The session's module goes first, while the server fixture still stands. Some tests call this
  // themselves to begin again with other settings, and gtest calls it once more at the end, so it
  // has to bear running twice in a row; resetting an empty pointer does nothing.
  void TearDown() override {
    module.reset();
    ServerFixture::TearDown();
  }
  // Runs one render pass and returns the script it left in the session's response. The syntax
  // check sits here, so a test that renders through this helper also fails on malformed script,
  // not just on a missing fragment.
  std::string Render(TZelBaseForm& form) {
    form.RenderPass();
    std::string text = session.CleanResponse();
    ExpectValidJS(text);
    return text;
  }
  // Puts the session into the state of a following browser request: empty response, Ajax mode,
  // fresh parameters, and new bounds snapshots of the form and its script side. Without the
  // clearing, text from the previous step would still be found by the next check.
  void NextEvent(TZelBaseForm& form, std::vector<std::string> params = {}) {
    session.Response.Clear();
    // Begin does not set this back, so renders later in the same test run as Ajax answers too.
    session.FIsAjax = true;
    session.FParams = {"SCRIPT_NAME=/app"};
    for (std::string& p : params) session.FParams.push_back(std::move(p));
    form.SnapshotBounds();
    form.JSForm().SnapshotBounds();
  }
  // Hands the event straight to the window's intercept instead of going through a request. The
  // result is whatever the response holds by then, which is why tests call NextEvent first.
  std::string Fire(TZelBaseForm& form, const std::string& event) {
    TExtObject* window = form.JSForm().JSComponent();
    window->FHandleEventIntercept(window, event);
    return session.CleanResponse();
  }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // module goes before the scope, and the scope before the session it points to.
  TExtThread session;
  TSessionScope scope{&session};
  std::unique_ptr<TZelGUIMainModule> module;
};

TEST_F(WindowDetailsTest, TheServersDisplayModeDecidesWhetherTheMainFormFillsThePage) {
  struct Case {
    const char* Mode;
    bool MainFullPage;
  };
  for (const Case& c : {Case{"mfWindow", false}, Case{"mfPage", true}}) {
    Begin(std::string("  MainFormDisplayMode = ") + c.Mode + "\n");
    TZelBaseForm* main = module->GetFormInstance("TDetailForm");
    TZelBaseForm* other = module->GetFormInstance("TChildForm");
    EXPECT_EQ(main->JSForm().FullPage(), c.MainFullPage) << c.Mode;
    EXPECT_FALSE(other->JSForm().FullPage()) << c.Mode;  // only the main form fills the page
    const std::string text = Render(*main);
    // Compares presence with the expected flag, so the mfWindow round also proves that the main
    // form is not rendered into the page body.
    EXPECT_EQ(Has(text, JSName(main->FormWindowObject()) + ".render(document.body);"), c.MainFullPage) << text;
    TearDown();
  }
}

TEST_F(WindowDetailsTest, ThePageBehindTheWindowsHasTheServersColourAndTheModulesPicture) {
  Begin("  BGColor = clRed\n");
  module->Background().SetUrl("files/back.png");
  TZelBaseForm* main = module->GetFormInstance("TDetailForm");
  const std::string text = Render(*main);
  // The colour name clRed arrives as #FF0000, and the picture's address follows it in the same
  // style string.
  EXPECT_TRUE(Has(text, "style:\"background:#FF0000;background-image: url(files/back.png)\"")) << text;
  TearDown();

  // Without a picture only the colour; a full page has no background of its own.
  Begin("  MainFormDisplayMode = mfPage\n");
  const std::string page = Render(*module->GetFormInstance("TDetailForm"));
  EXPECT_TRUE(Has(page, "style:\"background:none\"")) << page;
  TearDown();
  Begin();
  const std::string plain = Render(*module->GetFormInstance("TDetailForm"));
  // The closing quote right after the semicolon is part of the match, so a picture following the
  // colour would fail the check.
  EXPECT_TRUE(Has(plain, "style:\"background:#004080;\"")) << plain;  // the default BGColor
}

TEST_F(WindowDetailsTest, TheWindowIconComesWithTheFirstShowAndFollowsChanges) {
  Begin();
  TZelBaseForm* form = module->GetFormInstance("TChildForm");
  form->Icon().SetUrl("/files/app.ico");
  const std::string window = JSName(form->JSForm().Window());
  const std::string first = Render(*form);
  const size_t show = first.find(window + ".show()"), icon = first.find(window + ".setIcon(\"/files/app.ico\");");
  // Needed before the order is compared: a missing icon gives npos, the largest size_t, and would
  // pass the comparison below. A missing show call gives npos as well, but on the left side, where
  // it fails.
  ASSERT_NE(icon, std::string::npos) << first;
  EXPECT_LT(show, icon) << first;

  // An image list's icon wins over the picture; a list that goes leaves the picture.
  NextEvent(*form);
  auto& images = NewComponent<TFakeImages>(*form);
  form->SetIconImages(&images);
  // Index 3 becomes "/img/3.ico" through TFakeImages, which shows that the address comes from the
  // source and not from the picture set earlier.
  form->SetIconImageIndex(3);
  EXPECT_TRUE(Has(session.CleanResponse(), window + ".setIcon(\"/img/3.ico\");"));
  // Freed while the form still refers to it. The form has to drop its pointer, or the next IconURL
  // call would reach a destroyed object.
  FreeComponent(&images);
  EXPECT_EQ(form->IconImages(), nullptr);
  EXPECT_EQ(form->IconURL(), "/files/app.ico");

  // A form without an icon sends none; a non-image component is no icon source.
  NextEvent(*form);
  TZelBaseForm* plain = module->GetFormInstance("TDetailForm");
  auto& action = NewComponent<TZelAction>(*plain);
  plain->SetIconImages(&action);
  EXPECT_EQ(plain->IconImages(), nullptr);
  EXPECT_FALSE(Has(Render(*plain), ".setIcon("));
}

TEST_F(WindowDetailsTest, AnMDIChildWindowIsConfinedToAnMDIMainForm) {
  Begin();
  TZelBaseForm* main = module->GetFormInstance("TDetailForm");
  main->SetFormStyle(fsMDIForm);
  Render(*main);
  NextEvent(*main);
  TZelBaseForm* child = module->GetFormInstance("TChildForm");
  child->SetFormStyle(fsMDIChild);
  // The answer depends on both styles at once: fsMDIChild on the child and fsMDIForm on the main
  // form. The checks at the end change one side at a time and expect false for each half, so it
  // has to follow later style changes.
  EXPECT_TRUE(child->ConfinedToMainForm());
  const std::string text = Render(*child);
  const std::string childWindow = JSName(child->JSForm().Window());
  EXPECT_TRUE(Has(text, "constrain:true,constrainTo:" + JSName(main->FormWindowObject()) + ".getEl()")) << text;
  EXPECT_TRUE(Has(text, JSName(main->JSForm().Window()) + ".add(" + childWindow + ");")) << text;

  // An MDI child of an ordinary main form, or an ordinary window, floats freely.
  main->SetFormStyle(fsNormal);
  EXPECT_FALSE(child->ConfinedToMainForm());
  child->SetFormStyle(fsNormal);
  main->SetFormStyle(fsMDIForm);
  EXPECT_FALSE(child->ConfinedToMainForm());
  EXPECT_FALSE(main->ConfinedToMainForm());
}

TEST_F(WindowDetailsTest, AFormsWindowPlacedIntoAnotherFormsContainerLivesInItsItems) {
  Begin();
  TZelBaseForm* host = module->GetFormInstance("TDetailForm");
  Render(*host);
  NextEvent(*host);
  TZelBaseForm* guest = module->GetFormInstance("TChildForm");
  auto& button = NewComponent<TZelButton>(*host);
  button.SetParent(host);
  // The inner catch is there to compare the message, which EXPECT_THROW cannot do; it rethrows so
  // that the outer macro still sees the exception and its type.
  EXPECT_THROW(
      {
        try {
          guest->SetParent(&button);
        } catch (const EZelComponentError& e) {
          EXPECT_STREQ(e.what(), "Form parent must be TZelContainer, TZelFrame or TZelBaseForm");
          throw;
        }
      },
      EZelComponentError);
  // A refused parent must leave no trace: the check comes before any valid parent is set.
  EXPECT_EQ(guest->WindowParent(), nullptr);

  // A host laying out on the client: the window joins its layout and is no floating window.
  host->SetAlignmentControl(zelAlignmentClient);
  guest->SetParent(host);
  EXPECT_EQ(guest->WindowParent(), host);
  EXPECT_EQ(guest->Parent(), nullptr);  // the form panel stays in its window
  const std::string text = Render(*guest);
  const std::string window = JSName(guest->JSForm().Window());
  EXPECT_TRUE(Has(text, JSName(host->FormWindowObject()) + ".add(" + window + ")")) << text;
  EXPECT_TRUE(Has(text, "floating:false")) << text;
  EXPECT_TRUE(Has(text, window + ".on(\"show\",function(P0){_saf_(P0);})")) << text;

  // Taken out again; the guest going leaves the host whole.
  guest->SetParent(nullptr);
  EXPECT_EQ(guest->WindowParent(), nullptr);
  // Placed into the host again on purpose, so that the guest is freed while still hosted and the
  // host has to let go of it.
  guest->SetParent(host);
  FreeComponent(guest);
  EXPECT_EQ(host->ControlCount(), 1u);  // the button
}

TEST_F(WindowDetailsTest, TheFormsScreenMaskCoversItsWindowUntilItsFirstActivation) {
  Begin();
  TZelBaseForm* form = module->GetFormInstance("TChildForm");
  form->ScreenMask().SetEnabled(true);
  form->SetFreeOnClose(false);
  const std::string window = JSName(form->JSForm().Window());
  const std::string first = Render(*form);
  EXPECT_TRUE(Has(first, "_shm_(" + window + ",false,true);")) << first;
  NextEvent(*form);
  EXPECT_TRUE(Has(Fire(*form, "activate"), "_hde_(" + window + ",true);"));
  // Clears the response, so the hide call of the first activation cannot be mistaken for one sent
  // by the second.
  NextEvent(*form);
  EXPECT_FALSE(Has(Fire(*form, "activate"), "_hde_("));
  // A button's mask aimed at the form covers the form's window.
  auto& button = NewComponent<TZelButton>(*form);
  button.ScreenMask().SetTarget(form);
  EXPECT_EQ(form->MaskTargetObject(), form->JSForm().Window());
}

TEST_F(WindowDetailsTest, TheBrowserLeavingTellsTheMainModuleEvenWhenItsHandlerFails) {
  Begin();
  TZelBaseForm* main = module->GetFormInstance("TDetailForm");
  Render(*main);
  std::vector<TComponent*> senders;
  // The handler notes its sender before it throws, so the test can tell that it ran exactly once,
  // with the main module as sender, and that its error became a message in the page instead of
  // escaping from Fire.
  module->OnBrowserClose = [&](TComponent* sender) {
    senders.push_back(sender);
    throw std::runtime_error("cleanup failed");
  };
  NextEvent(*main);
  const std::string text = Fire(*main, "bclose");
  EXPECT_EQ(senders, std::vector<TComponent*>{module.get()});
  EXPECT_TRUE(Has(text, "alert(\"cleanup failed\");")) << text;
}

TEST_F(WindowDetailsTest, HandlerErrorsGoToTheServersExceptionHandlerFirst) {
  Begin();
  std::vector<std::string> seen;
  bool handle = true;
  // module_ belongs to the server fixture, while module is the session's main module. The handler
  // sits on the first and is expected to receive the second as sender, although the failing
  // handlers belong to the form.
  module_->OnException = [&](TComponent* sender, const std::exception& e, bool& handled) {
    seen.push_back(std::string(sender == module.get() ? "module:" : "other:") + e.what());
    handled = handle;
  };
  TZelBaseForm* form = module->GetFormInstance("TChildForm");
  form->OnShow = [](TComponent*) { throw std::runtime_error("show failed"); };
  form->OnClose = [](TComponent*, TCloseAction&) { throw std::runtime_error("close failed"); };
  const std::string shown = Render(*form);
  EXPECT_FALSE(Has(shown, "alert(")) << shown;  // handled: no message in the page
  // The handler captured this variable by reference, so from here on it reports errors as not
  // handled, and the next one must show up as an alert.
  handle = false;
  NextEvent(*form);
  // Keeps the form from being freed by the Close call whose handler throws.
  form->SetFreeOnClose(false);
  form->Close();
  EXPECT_TRUE(Has(session.CleanResponse(), "alert(\"close failed\");"));
  EXPECT_EQ(seen, (std::vector<std::string>{"module:show failed", "module:close failed"}));
  EXPECT_EQ(module_->LastError(), "runtime_error : close failed : Addr: $00000000");  // and logged
}

TEST_F(WindowDetailsTest, EverySessionMakesItsOwnDataModulesFromTheirDescriptions) {
  // Has to come before Begin, as the session's data modules are expected to exist once its main
  // module has been made.
  RegisterDataModuleClass<TSettingsModule>();
  // The class list is shared by the whole program. Clearing it in a destructor also covers an
  // early return from a failed ASSERT, so modules made by later tests do not pick up
  // TSettingsModule.
  struct TUnregister {
    ~TUnregister() { AppClasses().DataModuleClasses.clear(); }
  } unregister;
  RegisterFormDescription("TSettingsModule", "object Settings: TSettingsModule\n  Greeting = 'hello'\nend\n");
  Begin();
  TZelGUIMainModule other;
  // Two main modules are alive here, so the current one is set by hand before names are looked up.
  // The same name then yields a different object after the switch to the other module.
  TZelGUIMainModule::Current() = module.get();
  ASSERT_EQ(module->SessionModules().size(), 1u);
  ASSERT_EQ(other.SessionModules().size(), 1u);
  auto* mine = dynamic_cast<TSettingsModule*>(module->SessionModules()[0]);
  ASSERT_NE(mine, nullptr);
  EXPECT_NE(mine, other.SessionModules()[0]);
  EXPECT_EQ(mine->Greeting(), "hello");
  EXPECT_EQ(mine->Owner(), module.get());
  // References in descriptions resolve within the session.
  EXPECT_EQ(FindSessionComponent("settings"), mine);
  TZelGUIMainModule::Current() = &other;
  EXPECT_EQ(FindSessionComponent("Settings"), other.SessionModules()[0]);
  // Points back to the fixture's module, since other is a local and is gone when the test ends.
  TZelGUIMainModule::Current() = module.get();
  // A data module freed by the application leaves the list.
  FreeComponent(mine);
  EXPECT_TRUE(module->SessionModules().empty());
}

TEST_F(WindowDetailsTest, TheModulesBackgroundPicturesAreReadFromItsDescription) {
  Begin();
  // The two pictures are set through different property names, Url and Picture, and both must come
  // out as the address of their background.
  LoadFromDescription(*module,
                      "object ZelMainModule: TZelGUIMainModule\n"
                      "  Background.Url = 'files/desk.jpg'\n"
                      "  LoginBackground.Picture = 'files/login.jpg'\n"
                      "end\n");
  EXPECT_EQ(module->BackgroundURL(), "files/desk.jpg");
  EXPECT_EQ(module->LoginBackgroundURL(), "files/login.jpg");
}

// Works on form text alone and needs no server or session, hence a plain TEST without the fixture.
TEST(TouchSizeTest, ATouchFormsWindowHasItsTitleBandOrItsBorder) {
  TZelConvertOptions options;
  options.Theme.MobileBandHeight = 47;
  options.Theme.MobileBorderWidth = 6;
  options.Theme.MenuBandHeight = 26;
  struct Case {
    std::string Props;
    int Width, Height;
  };
  // With a title, the band is added to the height: 200 + 47 = 247. Without one, the border counts
  // on both sides, 2 * 6 = 12 in each direction, unless the form is docked or scrolls. A scroll
  // height replaces the result when it is larger: 500 wins over 200, while 100 loses to 247.
  const std::vector<Case> cases = {
      {"", 300, 200 + 47},                                   // a title shows by default
      {"  ShowTitle = false\n", 300 + 12, 200 + 12},         // neither title, docking nor scrolling
      {"  ShowTitle = False\n  Docked = 'top'\n", 300, 200},  // docked: no border
      {"  ShowTitle = false\n  Scrollable = true\n  ScrollHeight = 500\n", 300, 500},
      {"  Scrollable = true\n  ScrollHeight = 100\n", 300, 247},  // the title band is higher already
      {"  BorderStyle = bsNone\n", 300, 200},                      // frameless
  };
  for (const Case& c : cases) {
    std::string text = "object F: TF\n  ClientWidth = 300\n  ClientHeight = 200\n" + c.Props + "end\n";
    // Rewrites the text in place, so the checks below read the converted form from the same
    // string.
    ConvertFormText(text, zdfTouch, true, options);
    // Accepts the width with or without a blank before the equals sign; the height is expected in
    // the spaced form.
    EXPECT_TRUE(Has(text, "Width= " + std::to_string(c.Width) + "\n") || Has(text, "Width = " + std::to_string(c.Width) + "\n"))
        << c.Props << text;
    EXPECT_TRUE(Has(text, "Height = " + std::to_string(c.Height) + "\n")) << c.Props << text;
  }
  // A main menu adds its band on touch forms too.
  std::string menu = "object F: TF\n  ClientWidth = 300\n  ClientHeight = 200\n  object M: TZelMainMenu\n  end\nend\n";
  ConvertFormText(menu, zdfTouch, true, options);
  // The bands add up: 200 of client height, 47 for the title and 26 for the menu give 273.
  EXPECT_TRUE(Has(menu, "Height = " + std::to_string(200 + 47 + 26) + "\n")) << menu;
}

}  // namespace
}  // namespace zel::test
