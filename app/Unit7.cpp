/*
 * Registers ZelForm7's one handler, which opens the last form of the nested chain, and provides
 * the session's instance.
 */
#include "app/Unit7.h"

#include "app/MainModule.h"
#include "app/Unit8.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

const TClassInfo& TZelForm7::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelForm7>("TZelForm7", TZelForm::StaticClassInfo())
                                     .Method("ZelButton1Click", &TZelForm7::ZelButton1Click)
                                     .Build();
  return info;
}

// ZelForm8 opens no further form, so the nesting ends with this call.
void TZelForm7::ZelButton1Click(TComponent*) { ZelForm8()->ShowModal(); }

TZelForm7* ZelForm7() { return SessionForm<TZelForm7>(); }

}  // namespace zel
