// TZelForm1 (Unit1.zfm): the demo's dialog form with an edit, OK (1) and Cancel (2). Its OnShow asks
// the "Test" question; listele asks the same question without showing the form first.
#pragma once

#include "forms/zelGUIForm.h"

namespace zel {

class TZelEdit;

class TZelForm1 : public TZelForm {
 public:
  explicit TZelForm1(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TZelEdit& ZelEdit1() const;

  // OnShow: the "Test" question on this form.
  void ZelFormShow(TComponent* sender);
  // The "Test" question on this form, whether it is shown or not.
  void listele();
};

// The session's ZelForm1, made on first use (nullptr outside a session).
TZelForm1* ZelForm1();

// Asks "Test" (Yes, No, Cancel) on form and shows the answer ("Yes", "No", "Cancel") in a box of
// the same form; both calls block until the user has answered.
void AskTest(TZelBaseForm& form);

}  // namespace zel
