// The test application's server module: the framework's module with a title of its own and two
// settings the browser tests choose on the command line:
//   /sync=0             synchronous operations off (on by default)
//   /sessiontimeout=ms  the idle time after which a session is purged (default: the module's)
#pragma once

#include <string>

#include "server/zelGUIServer.h"

namespace zel::testapp {

class TTestServerModule : public TZelGUIServerModule {
 public:
  TTestServerModule();

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Whether the main modules of this server's sessions allow blocking calls in their handlers.
  bool SynchronousOperations() const { return FSynchronousOperations; }

 protected:
  std::string StoredDescription() const override;

 private:
  // Reads the test settings from the command line (after the stored settings, before first init).
  void ApplyCommandLine();

  bool FSynchronousOperations = true;
};

// The test server module of the running process, or nullptr when the server is another module.
TTestServerModule* TestServerModule();

}  // namespace zel::testapp
