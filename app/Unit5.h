// TZelForm5 (Unit5.zfm): the first window of "Nested Forms-2": "Next Form" opens ZelForm6 modally inside this
// window's own wait; "Close" ends its wait with OK.
#pragma once

#include "forms/zelGUIForm.h"

namespace zel {

class TZelForm5 : public TZelForm {
 public:
  explicit TZelForm5(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // "Next Form": ZelForm6 modally; its result is not used.
  void ZelButton1Click(TComponent* sender);
};

// The session's ZelForm5, made on first use (nullptr outside a session).
TZelForm5* ZelForm5();

}  // namespace zel
