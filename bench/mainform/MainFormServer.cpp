// The shipped program for the main-form benchmarks: the delivered application's server module,
// main module and main form (zel_app) with their stored settings, run like app/main.cpp until
// SIGINT or SIGTERM, with only the limits a load driver on one address runs into lifted: the
// session and connection limits (the driver opens thousands of sessions from 127.0.0.1) and the
// new-session time-out (idle sessions must stay for the memory count). Keep-alive stays as shipped
// (off) unless the command line asks for it with /keepalive=1, which the kept-open memory run needs.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/MainModule.h"
#include "app/ServerModule.h"
#include "platform/core/Signals.h"
#include "session/zelGUISession.h"

namespace {

class TMainFormBenchModule : public zel::TZelServerModule {
 public:
  explicit TMainFormBenchModule(bool keepAlive) : FKeepAlive(keepAlive) {}

 protected:
  // The shipped description with the bench lines added before its final "end".
  std::string StoredDescription() const override {
    std::string description = TZelServerModule::StoredDescription();
    const size_t end = description.rfind("end");
    std::string lines =
        "  ServerLimits.MaxSessions = 0\n"
        "  ServerLimits.MaxSessionsPerIP = 0\n"
        "  ServerLimits.MaxConnections = 0\n"
        "  ServerLimits.MaxConnectionsPerIP = 0\n"
        "  ServerLimits.NewSessionTimeout = 0\n"
        "  SessionTimeout = 3600000\n";
    if (FKeepAlive) lines += "  HTTPServerOptions.KeepAlive = True\n  HTTPServerOptions.MaxAliveSecs = 0\n";
    return description.insert(end, lines);
  }

 private:
  bool FKeepAlive;
};

}  // namespace

int main(int argc, char** argv) {
  const sigset_t signals = zel::BlockShutdownSignals();
  zel::RegisterApplicationClasses();
  std::vector<std::string> args(argv + 1, argv + argc);
  bool keepAlive = false;
  for (const std::string& arg : args) keepAlive = keepAlive || arg == "/keepalive=1";
  try {
    TMainFormBenchModule module(keepAlive);
    module.SetSessionClass(zel::NewZelGUISession);
    module.Start(args);
    zel::WaitForShutdownSignal(signals);
    module.Shutdown();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "main-form bench server: %s\n", e.what());
    return 1;
  }
  return 0;
}
