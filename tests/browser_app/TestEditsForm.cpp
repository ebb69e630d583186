/*
 * Shows a window of text fields and, on a click of Send, reports what the server holds for them.
 * Build creates the controls with the form as their owner, and SendClick finds them again by name,
 * so the names used in both must agree.
 */
#include "tests/browser_app/TestEditsForm.h"

#include <string>

#include "controls/zelButton.h"
#include "controls/zelEdit.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtThread.h"
#include "platform/components/ClassBuilder.h"

namespace zel::testapp {

namespace {

TZelEdit& AddEdit(TZelForm& form, const char* name, int top) {
  auto& edit = NewComponent<TZelEdit>(form);
  edit.SetName(name);
  edit.SetText("");
  edit.SetParent(&form);
  edit.SetBounds(10, top, 200, 22);
  return edit;
}

}  // namespace

TTestEditsForm::TTestEditsForm(TComponent* owner) : TZelForm(owner) {}

const TClassInfo& TTestEditsForm::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TTestEditsForm>("TTestEditsForm", TZelForm::StaticClassInfo()).Build();
  return info;
}

void TTestEditsForm::Build() {
  SetName("EditsForm");
  SetCaption("Edits");
  // The frame is added so that 260 x 190 remains for the client area; the lowest control, the
  // button, ends at 140 + 25 = 165.
  SetBounds(20, 20, 260 + JSForm().FrameWidth(), 190 + JSForm().FrameHeight());
  AddEdit(*this, "Name", 10);
  AddEdit(*this, "Code", 40).InputMask().SetMask("99-99");
  AddEdit(*this, "Secret", 70).SetPasswordChar("*");
  AddEdit(*this, "Echo", 100).SetReadOnly(true);
  auto& send = NewComponent<TZelButton>(*this);
  send.SetName("Send");
  send.SetCaption("Send");
  send.SetParent(this);
  send.SetBounds(10, 140, 75, 25);
  send.OnClick = [this](TComponent* sender) { SendClick(sender); };
}

void TTestEditsForm::SendClick(TComponent*) {
  auto text = [this](const char* name) { return dynamic_cast<TZelEdit&>(*FindComponent(name)).Text(); };
  // Without a current session the report is skipped, but Echo is still set. QuoteJS makes the
  // typed text a string literal of the script.
  if (TExtThread* session = CurrentSession())
    session->JSCode("zelEditsSeen={name:" + QuoteJS(text("Name")) + ",code:" + QuoteJS(text("Code")) +
                    ",secret:" + QuoteJS(text("Secret")) + "};");
  dynamic_cast<TZelEdit&>(*FindComponent("Echo")).SetText("Hello " + text("Name"));
}

}  // namespace zel::testapp
