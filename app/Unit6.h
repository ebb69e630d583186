// TZelForm6 (Unit6.zfm): the second window of "Nested Forms-2": "Next Form" opens ZelForm7 modally; "Close"
// ends its wait with OK.
#pragma once

#include "forms/zelGUIForm.h"

namespace zel {

class TZelForm6 : public TZelForm {
 public:
  explicit TZelForm6(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // "Next Form": ZelForm7 modally; its result is not used.
  void ZelButton1Click(TComponent* sender);
};

// The session's ZelForm6, made on first use (nullptr outside a session).
TZelForm6* ZelForm6();

}  // namespace zel
