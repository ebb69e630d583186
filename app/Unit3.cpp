/*
 * Gives ZelForm3 its class information, with no handlers of its own, and the accessor for the
 * session's instance.
 */
#include "app/Unit3.h"

#include "app/MainModule.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

const TClassInfo& TZelForm3::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelForm3>("TZelForm3", TZelForm::StaticClassInfo())
                                     .Build();
  return info;
}

TZelForm3* ZelForm3() { return SessionForm<TZelForm3>(); }

}  // namespace zel
