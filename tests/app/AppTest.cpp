// The delivered application's classes as the server registers them at start-up: the main module's
// stored settings, and (with the standard controls in the build) the main form read from its
// stored description as the first page shows it, and the dialog forms as their descriptions store
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MainModule.h"
#include "forms/zelGUITestKit.h"
#ifdef ZEL_APP_HAS_CONTROLS
#include "controls/zelButton.h"
#include "controls/zelEdit.h"
#endif
#include "session/zelGUISession.h"

namespace zel {
namespace {

TEST(AppTest, TheSessionsMainModuleAllowsBlockingCallsAsItsDescriptionStores) {
  RegisterApplicationClasses();
  ASSERT_TRUE(AppClasses().MainModuleClass);
  TZelGUISession session;
  std::unique_ptr<IZelMainModule> module = AppClasses().MainModuleClass(session);
  auto* main = dynamic_cast<TZelMainModule*>(module.get());
  ASSERT_TRUE(main);
  EXPECT_EQ(main->Name(), "ZelMainModule");
  EXPECT_TRUE(main->EnableSynchronousOperations());
  EXPECT_EQ(main->Theme(), "default");
  EXPECT_TRUE(main->TerminateOnBrowserClose());
  EXPECT_EQ(ZelMainModule(), main);
}

#ifdef ZEL_APP_HAS_CONTROLS
TEST(AppTest, TheMainFormShowsTheLabelAndTwoButtonsAndKeepsItsSevenPanelsHidden) {
  RegisterApplicationClasses();
  TZelTestSession s(AppClasses().MainFormClass, std::make_unique<TZelMainModule>());
  ASSERT_TRUE(s.MainForm());
  EXPECT_EQ(s.MainForm()->ClientWidth(), 698);
  EXPECT_EQ(s.MainForm()->ClientHeight(), 585);
  for (const char* visible : {"ZelLabel1", "ZelButton8", "ZelButton9"})
    EXPECT_TRUE(s.Find<TZelControl>(visible).Visible()) << visible;
  for (int i = 1; i <= 7; ++i)
    EXPECT_FALSE(s.Find<TZelControl>("ZelPanel" + std::to_string(i)).Visible()) << i;
  EXPECT_NO_THROW(s.Fire("ZelButton8", "click"));
}

// A click on a button of a hidden panel cannot come from the page: the server ignores it (no
// handler, no error box) until the panels are shown, as the start parameter /demo=all shows them.
TEST(AppTest, ButtonsOfTheHiddenPanelsTakeNoEventUntilThePanelsAreShown) {
  RegisterApplicationClasses();
  auto module = std::make_unique<TZelMainModule>();
  module->LoadSettings();
  TZelTestSession s(AppClasses().MainFormClass, std::move(module));
  for (int i = 1; i <= 7; ++i) {
    const std::string button = "MainForm.ZelButton" + std::to_string(i);
    EXPECT_TRUE(s.Find<TZelControl>(button).Visible()) << button;  // only its panel is hidden
    EXPECT_EQ(s.Fire(button, "click"), "") << button;
    EXPECT_FALSE(s.HandlerWaiting()) << button;
    EXPECT_EQ(s.TopBox(), nullptr) << button;
  }
  dynamic_cast<TMainForm&>(*s.MainForm()).ShowDemoPanels();
  s.Fire("MainForm.ZelButton2", "click");
  ASSERT_NE(s.TopBox(), nullptr);
  EXPECT_EQ(s.TopBox()->Message, "Test");
  s.AnswerBox("cancel");
  s.AnswerBox("ok");
  EXPECT_FALSE(s.HandlerWaiting());
}

// One stored button of a dialog form: where it is, its caption and what a click does.
struct TStoredButton {
  const char* name;
  int left, top;
  const char* caption;
  int modalResult;   // 0: the click runs ZelButton1Click
};

struct TStoredForm {
  const char* className;
  const char* caption;
  int clientWidth, clientHeight;
  std::vector<TStoredButton> buttons;
};

TEST(AppTest, TheDialogFormsAreMadeOnDemandAsTheirDescriptionsStoreThem) {
  RegisterApplicationClasses();
  TZelTestSession s(AppClasses().MainFormClass, std::make_unique<TZelMainModule>());
  const TStoredForm forms[] = {
      {"TZelForm1", "ZelForm1", 643, 311, {{"ZelButton1", 56, 240, "Cancel", 2}, {"ZelButton2", 512, 240, "OK", 1}}},
      {"TZelForm2", "ZelForm2", 643, 311, {{"ZelButton1", 104, 192, "OK", 1}, {"ZelButton2", 368, 192, "Cancel", 2}}},
      {"TZelForm3", "ZelForm3", 643, 311, {{"ZelButton1", 240, 264, "OK", 1}, {"ZelButton2", 504, 264, "Cancel", 2}}},
      {"TZelForm4", "ZelForm4", 643, 311, {{"ZelButton1", 152, 272, "OK", 1}, {"ZelButton2", 416, 272, "Cancel", 2}}},
      {"TZelForm5", "ZelForm5", 655, 391,
       {{"ZelButton1", 280, 168, "Next Form", 0}, {"ZelButton2", 280, 256, "Close", 1}}},
      {"TZelForm6", "ZelForm6", 605, 279,
       {{"ZelButton1", 256, 80, "Next Form", 0}, {"ZelButton2", 256, 152, "Close", 1}}},
      {"TZelForm7", "ZelForm7", 491, 287,
       {{"ZelButton1", 200, 80, "Next Form", 0}, {"ZelButton2", 200, 176, "Close", 1}}},
      {"TZelForm8", "ZelForm8", 364, 220, {{"ZelButton2", 144, 88, "Close", 1}}},
  };
  for (const TStoredForm& stored : forms) {
    SCOPED_TRACE(stored.className);
    TZelBaseForm& form = s.Form(stored.className);
    EXPECT_EQ(form.Name(), stored.caption);
    EXPECT_EQ(form.Caption(), stored.caption);
    EXPECT_EQ(form.ClientWidth(), stored.clientWidth);
    EXPECT_EQ(form.ClientHeight(), stored.clientHeight);
    EXPECT_TRUE(form.FreeOnClose());
    EXPECT_EQ(form.Position(), poScreenCenter);
    EXPECT_EQ(form.MonitoredKeys().Keys().Count(), 0u);
    for (const TStoredButton& b : stored.buttons) {
      auto& button = s.Find<TZelButton>(std::string(stored.caption) + "." + b.name);
      EXPECT_EQ(button.Left(), b.left) << b.name;
      EXPECT_EQ(button.Top(), b.top) << b.name;
      EXPECT_EQ(button.Width(), 75) << b.name;
      EXPECT_EQ(button.Height(), 25) << b.name;
      EXPECT_EQ(button.Caption(), b.caption) << b.name;
      EXPECT_EQ(button.ModalResult(), b.modalResult) << b.name;
      EXPECT_EQ(static_cast<bool>(button.OnClick), b.modalResult == 0) << b.name;
    }
  }
  // ZelForm1's edit with its text, focused first, and the question on every show.
  TZelBaseForm& form1 = s.Form("TZelForm1");
  auto& edit = s.Find<TZelEdit>("ZelForm1.ZelEdit1");
  EXPECT_EQ(edit.Text(), "ZelEdit1");
  EXPECT_EQ(edit.Left(), 272);
  EXPECT_EQ(edit.Top(), 192);
  EXPECT_EQ(edit.Width(), 121);
  EXPECT_EQ(form1.ActiveControl(), &edit);
  EXPECT_TRUE(static_cast<bool>(form1.OnShow));
  EXPECT_EQ(s.Find<TZelControl>("ZelForm1.ZelLabel1").Caption(), "Type something:");
}
#endif

}  // namespace
}  // namespace zel
