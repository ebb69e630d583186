/*
 * Gives ZelForm8 its class information, with no handlers of its own, and the accessor for the
 * session's instance.
 */
#include "app/Unit8.h"

#include "app/MainModule.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

const TClassInfo& TZelForm8::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelForm8>("TZelForm8", TZelForm::StaticClassInfo())
                                     .Build();
  return info;
}

TZelForm8* ZelForm8() { return SessionForm<TZelForm8>(); }

}  // namespace zel
