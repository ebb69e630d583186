// TZelForm8 (Unit8.zfm): the innermost window of "Nested Forms-2": "Close" ends its wait with OK.
#pragma once

#include "forms/zelGUIForm.h"

namespace zel {

class TZelForm8 : public TZelForm {
 public:
  explicit TZelForm8(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// The session's ZelForm8, made on first use (nullptr outside a session).
TZelForm8* ZelForm8();

}  // namespace zel
