#include "app/ServerModule.h"

#include "app/ServerModuleDescription.h"

namespace zel {

std::string TZelServerModule::StoredDescription() const { return kZelServerModuleDescription; }

void RegisterServerModuleClass() {
  SetServerModuleClass([] { return std::make_unique<TZelServerModule>(); });
}

}  // namespace zel
