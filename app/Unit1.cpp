/*
 * Implements ZelForm1 and the "Test" question it shares with the main form through AskTest().
 */
#include "app/Unit1.h"

#include "app/MainModule.h"
#include "controls/zelEdit.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

const TClassInfo& TZelForm1::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelForm1>("TZelForm1", TZelForm::StaticClassInfo())
                                     .Method("ZelFormShow", &TZelForm1::ZelFormShow)
                                     .Build();
  return info;
}

// Looks the edit up by name on each call; the form must hold a TZelEdit called "ZelEdit1", as the
// cast is unchecked.
TZelEdit& TZelForm1::ZelEdit1() const { return *static_cast<TZelEdit*>(FindComponent("ZelEdit1")); }

void TZelForm1::ZelFormShow(TComponent*) { AskTest(*this); }

void TZelForm1::listele() { AskTest(*this); }

TZelForm1* ZelForm1() { return SessionForm<TZelForm1>(); }

void AskTest(TZelBaseForm& form) {
  // The answer box opens only after the question has returned; any other result ends without one.
  switch (form.MessageDlg("Test", dlgConfirmation, btnYes | btnNo | btnCancel)) {
    case mrCancel:
      form.ShowMessage("Cancel");
      break;
    case mrYes:
      form.ShowMessage("Yes");
      break;
    case mrNo:
      form.ShowMessage("No");
      break;
    default:
      break;
  }
}

}  // namespace zel
