// Program entry: builds the registered server module, starts it, and runs until SIGINT or SIGTERM,
// which runs the shutdown sequence.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/ServerModule.h"
#include "server/zelGUIFolders.h"
#include "server/zelLogger.h"

namespace {

// Blocks SIGINT and SIGTERM in every thread (threads inherit the mask) and returns the set so the
// main thread can wait for them.
sigset_t BlockShutdownSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return signals;
}

void LogExitCode(int code) {
  zel::TZelLogger log;
  log.SetRootPath(zel::ExecutableFolder());
  log.SetModuleName(zel::ExecutableName());
  log.Log("Terminated", "Exit Code: " + std::to_string(code));
}

}  // namespace

int main(int argc, char** argv) {
  const sigset_t signals = BlockShutdownSignals();
  zel::RegisterServerModuleClass();
  std::vector<std::string> args(argv + 1, argv + argc);
  int exitCode = 0;
  try {
    auto module = zel::ServerModuleClass()();
    module->Start(args);
    int received = 0;
    sigwait(&signals, &received);
    module->Shutdown();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelGUI server: %s\n", e.what());
    exitCode = 1;
  }
  LogExitCode(exitCode);
  return exitCode;
}
