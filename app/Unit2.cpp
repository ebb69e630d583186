/*
 * Gives ZelForm2 its class information, with no handlers of its own, and the accessor for the
 * session's instance.
 */
#include "app/Unit2.h"

#include "app/MainModule.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

const TClassInfo& TZelForm2::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelForm2>("TZelForm2", TZelForm::StaticClassInfo())
                                     .Build();
  return info;
}

TZelForm2* ZelForm2() { return SessionForm<TZelForm2>(); }

}  // namespace zel
