// The delivered application's server module: the framework's module with the application's stored
// settings.
#pragma once

#include "server/zelGUIServer.h"

namespace zel {

class TZelServerModule : public TZelGUIServerModule {
 public:
  using TZelGUIServerModule::TZelGUIServerModule;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  std::string StoredDescription() const override;
};

// Registers TZelServerModule as the program's server-module class.
void RegisterServerModuleClass();

}  // namespace zel
