/*
 * Registers ZelForm5's one handler, which opens the next form of the nested chain, and provides
 * the session's instance.
 */
#include "app/Unit5.h"

#include "app/MainModule.h"
#include "app/Unit6.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

const TClassInfo& TZelForm5::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelForm5>("TZelForm5", TZelForm::StaticClassInfo())
                                     .Method("ZelButton1Click", &TZelForm5::ZelButton1Click)
                                     .Build();
  return info;
}

// Returns only once ZelForm6 has closed, so ZelForm5's handler stays pending meanwhile.
void TZelForm5::ZelButton1Click(TComponent*) { ZelForm6()->ShowModal(); }

TZelForm5* ZelForm5() { return SessionForm<TZelForm5>(); }

}  // namespace zel
