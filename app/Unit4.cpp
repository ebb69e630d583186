/*
 * Gives ZelForm4 its class information, with no handlers of its own, and the accessor for the
 * session's instance.
 */
#include "app/Unit4.h"

#include "app/MainModule.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

const TClassInfo& TZelForm4::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelForm4>("TZelForm4", TZelForm::StaticClassInfo())
                                     .Build();
  return info;
}

TZelForm4* ZelForm4() { return SessionForm<TZelForm4>(); }

}  // namespace zel
