// The test application's entry: the test server module with the test main module and main form,
// started like the shipped server and run until SIGINT or SIGTERM.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "controls/zelStandardControls.h"
#include "platform/core/Signals.h"
#include "session/zelGUIAppClasses.h"
#include "session/zelGUISession.h"
#include "tests/browser_app/TestMainForm.h"
#include "tests/browser_app/TestMainModule.h"
#include "tests/browser_app/TestModalForm.h"
#include "tests/browser_app/TestServerModule.h"
#include "tests/browser_app/TestUploadForm.h"

int main(int argc, char** argv) {
  const sigset_t signals = zel::BlockShutdownSignals();
  zel::SetMainModuleClass(
      [](zel::TZelGUISession& session) { return std::make_unique<zel::testapp::TTestMainModule>(session); });
  zel::SetMainFormClass(zel::testapp::TTestMainForm::kClassName);
  zel::RegisterStandardControls();
  zel::testapp::RegisterModalForms();
  zel::testapp::RegisterUploadForms();
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    auto module = std::make_unique<zel::testapp::TTestServerModule>();
    module->SetSessionClass(zel::NewZelGUISession);
    module->Start(args);
    zel::WaitForShutdownSignal(signals);
    module->Shutdown();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelGUI test application: %s\n", e.what());
    return 1;
  }
  return 0;
}
