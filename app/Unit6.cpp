/*
 * Registers ZelForm6's one handler, which opens the next form of the nested chain, and provides
 * the session's instance.
 */
#include "app/Unit6.h"

#include "app/MainModule.h"
#include "app/Unit7.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

const TClassInfo& TZelForm6::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelForm6>("TZelForm6", TZelForm::StaticClassInfo())
                                     .Method("ZelButton1Click", &TZelForm6::ZelButton1Click)
                                     .Build();
  return info;
}

// Runs while ZelForm5's handler is still waiting, if ZelForm6 was opened from there.
void TZelForm6::ZelButton1Click(TComponent*) { ZelForm7()->ShowModal(); }

TZelForm6* ZelForm6() { return SessionForm<TZelForm6>(); }

}  // namespace zel
