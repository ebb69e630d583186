// Starts the server module in the given folder on a free port with keep-alive on, prints
// "PORT <n>" and serves until SIGINT or SIGTERM. The load driver (run.sh) puts its files there.
#include <cstdio>
#include <string>

#include "platform/core/Signals.h"
#include "server/zelGUIServer.h"

namespace {

class TBenchServerModule : public zel::TZelGUIServerModule {
 public:
  explicit TBenchServerModule(std::string folder) : folder_(std::move(folder)) {}

 protected:
  void FirstInitHook() override {
    zel::SetServerModule(this);
    SetStartFolder(folder_);
    SetModuleName("bench");
  }
  std::string StoredDescription() const override {
    return "object ZelServerModule: TZelServerModule\n"
           "  Port = 0\n"
           "  HTTPServerOptions.KeepAlive = True\n"
           "  HTTPServerOptions.MaxAliveSecs = 0\n"
           "end\n";
  }

 private:
  std::string folder_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <start folder>\n", argv[0]);
    return 2;
  }
  const sigset_t signals = zel::BlockShutdownSignals();

  TBenchServerModule module(argv[1]);
  module.Start({});
  if (module.BoundPorts().empty()) return 1;
  std::printf("PORT %u\n", module.BoundPorts().back());
  std::fflush(stdout);
  zel::WaitForShutdownSignal(signals);
  module.Shutdown();
  return 0;
}
