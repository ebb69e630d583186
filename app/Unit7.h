// TZelForm7 (Unit7.zfm): the third window of "Nested Forms-2": "Next Form" opens ZelForm8 modally; "Close"
// ends its wait with OK.
#pragma once

#include "forms/zelGUIForm.h"

namespace zel {

class TZelForm7 : public TZelForm {
 public:
  explicit TZelForm7(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // "Next Form": ZelForm8 modally; its result is not used.
  void ZelButton1Click(TComponent* sender);
};

// The session's ZelForm7, made on first use (nullptr outside a session).
TZelForm7* ZelForm7();

}  // namespace zel
