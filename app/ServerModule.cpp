/*
 * Supplies the server module's class information and stored settings, and registers the factory
 * through which main() creates the module.
 */
#include "app/ServerModule.h"

#include "app/ServerModuleDescription.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

const TClassInfo& TZelServerModule::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelServerModule>("TZelServerModule", TZelGUIServerModule::StaticClassInfo()).Build();
  return info;
}

std::string TZelServerModule::StoredDescription() const { return kZelServerModuleDescription; }

void RegisterServerModuleClass() {
  // The lambda captures nothing and gives the caller ownership of a new module on each call.
  SetServerModuleClass([] { return std::make_unique<TZelServerModule>(); });
}

}  // namespace zel
