// TZelForm2 (Unit2.zfm): the second of the four forms "Nested Forms" shows one after another: OK and Cancel.
#pragma once

#include "forms/zelGUIForm.h"

namespace zel {

class TZelForm2 : public TZelForm {
 public:
  explicit TZelForm2(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// The session's ZelForm2, made on first use (nullptr outside a session).
TZelForm2* ZelForm2();

}  // namespace zel
