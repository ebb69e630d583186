// The delivered application's classes as the server registers them at start-up: the main module's
// stored settings, and (with the standard controls in the build) the main form read from its
// stored description as the first page shows it.
#include <gtest/gtest.h>

#include <string>

#include "app/MainModule.h"
#include "forms/zelGUITestKit.h"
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
#endif

}  // namespace
}  // namespace zel
