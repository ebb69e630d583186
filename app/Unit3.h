// TZelForm3 (Unit3.zfm): the third of the four forms "Nested Forms" shows one after another: OK and Cancel.
#pragma once

#include "forms/zelGUIForm.h"

namespace zel {

class TZelForm3 : public TZelForm {
 public:
  explicit TZelForm3(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// The session's ZelForm3, made on first use (nullptr outside a session).
TZelForm3* ZelForm3();

}  // namespace zel
