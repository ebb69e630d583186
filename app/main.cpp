// Program entry: builds the registered server module, starts it, and runs until SIGINT or SIGTERM,
// which runs the shutdown sequence.
#include <cstdio>
#include <string>
#include <vector>

#include "app/MainModule.h"
#include "app/ServerModule.h"
#include "platform/core/Signals.h"
#include "server/zelGUIFolders.h"
#include "server/zelLogger.h"
#include "session/zelGUISession.h"

namespace {

void LogExitCode(int code) {
  zel::TZelLogger log;  // writes beside the executable
  log.SetModuleName(zel::ExecutableName());
  log.Log("Terminated", "Exit Code: " + std::to_string(code));
}

}  // namespace

int main(int argc, char** argv) {
  const sigset_t signals = zel::BlockShutdownSignals();
  zel::RegisterServerModuleClass();
  zel::RegisterApplicationClasses();
  std::vector<std::string> args(argv + 1, argv + argc);
  int exitCode = 0;
  try {
    auto module = zel::ServerModuleClass()();
    module->SetSessionClass(zel::NewZelGUISession);
    module->Start(args);
    zel::WaitForShutdownSignal(signals);
    module->Shutdown();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelGUI server: %s\n", e.what());
    exitCode = 1;
  }
  LogExitCode(exitCode);
  return exitCode;
}
