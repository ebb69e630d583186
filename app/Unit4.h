// TZelForm4 (Unit4.zfm): the last of the four forms "Nested Forms" shows one after another: OK and Cancel.
#pragma once

#include "forms/zelGUIForm.h"

namespace zel {

class TZelForm4 : public TZelForm {
 public:
  explicit TZelForm4(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// The session's ZelForm4, made on first use (nullptr outside a session).
TZelForm4* ZelForm4();

}  // namespace zel
