// The server module the HTTP benchmarks run in process: a start folder given by the caller (a
// temporary one that outlives the module), a free loopback port, keep-alive on, no session limit,
// an hour's session time-out, the caller's session class, and the property lines of the run.
#pragma once

#include <string>
#include <vector>

#include "server/zelGUIServer.h"
#include "server/zelGUISessionManager.h"

namespace zel::bench {

class TBenchModule : public TZelGUIServerModule {
 public:
  // lines: extra property lines of the module description, each "  Name = value\n".
  TBenchModule(std::string folder, std::string lines, TSessionClass sessionClass)
      : FFolder(std::move(folder)), FLines(std::move(lines)), FSessionClass(std::move(sessionClass)) {}

  // Starts listening and installs the session class; false when no port was bound. commandLine:
  // the server's command-line parameters (e.g. "/nodetag=n1").
  bool Run(const std::vector<std::string>& commandLine = {}) {
    Start(commandLine);
    SetSessionClass(FSessionClass);
    return ListeningPort() != 0;
  }
  TZelGUISessionManager& Manager() { return *SessionManager(); }

 protected:
  void FirstInitHook() override {
    SetServerModule(this);
    SetStartFolder(FFolder);
    SetModuleName("zelbench");
  }
  std::string StoredDescription() const override {
    return "object ZelServerModule: TZelServerModule\n"
           "  Port = 0\n"
           "  HTTPServerOptions.KeepAlive = True\n"
           "  HTTPServerOptions.MaxAliveSecs = 0\n"
           "  ServerLimits.MaxSessions = 0\n"
           "  ServerLimits.MaxSessionsPerIP = 0\n"
           "  ServerLimits.NewSessionTimeout = 0\n"
           "  SessionTimeout = 3600000\n" +
           FLines + "end\n";
  }

 private:
  std::string FFolder;
  std::string FLines;
  TSessionClass FSessionClass;
};

}  // namespace zel::bench
