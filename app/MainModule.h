// The delivered application's main module (settings in MainModule.zfm: blocking calls allowed) and
// its main form (MainForm.zfm); RegisterApplicationClasses() files them and the dialog forms
// TZelForm1..TZelForm8 (Unit1..Unit8) at start-up.
#pragma once

#include "forms/zelGUIForm.h"
#include "forms/zelGUIMainModule.h"

namespace zel {

class TZelMainModule : public TZelGUIMainModule {
 public:
  using TZelGUIMainModule::TZelGUIMainModule;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// The demo's main form: the label, the buttons "DENEME" and "DENEME2", and seven hidden panels
// with one button each. Every handler runs on the session's worker and blocks in its dialogs.
class TMainForm : public TZelForm {
 public:
  explicit TMainForm(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Shows the seven panels that are stored hidden, so that their buttons can be clicked. The
  // server's start parameter /demo=all does this for every session's main form.
  void ShowDemoPanels();

  // "ShowModal()": ZelForm1 modally four times; each result ("None", "OK", "Cancel") and then
  // "Done, " with the form's edit text.
  void ZelButton1Click(TComponent* sender);
  // "MessageDlg()": the "Test" question and its answer.
  void ZelButton2Click(TComponent* sender);
  // "Prompt()": a text (default "Value"); Yes shows "Result: " with it.
  void ZelButton3Click(TComponent* sender);
  // "Nested Calls": ZelForm1, then a prompt, then "Continue?", then both texts.
  void ZelButton4Click(TComponent* sender);
  // "Nested Forms": ZelForm1 to ZelForm4 one after another while each closes with OK; "All shown!".
  void ZelButton5Click(TComponent* sender);
  // "Nested Forms-2": ZelForm5 (which opens 6, 7, 8 inside its wait); "Completed" once it closes.
  void ZelButton6Click(TComponent* sender);
  // "File Upload": the upload dialog; once a file arrived, its name and where it was written
  // (relative to the server root).
  void ZelButton7Click(TComponent* sender);
  // "DENEME": ZelForm1 modally; the result is not used.
  void ZelButton8Click(TComponent* sender);
  // "DENEME2": ZelForm1's question without showing it modally.
  void ZelButton9Click(TComponent* sender);

 protected:
  // Once the stored description is read: the panels shown when the server started with /demo=all.
  void Loaded() override;
};

// The session's main module of this application (nullptr outside a session).
TZelMainModule* ZelMainModule();

// The session's instance of the form class F, made on first use (nullptr outside a session).
template <class F>
F* SessionForm() {
  TZelGUIMainModule* module = TZelGUIMainModule::Current();
  return module ? module->GetFormInstance<F>() : nullptr;
}

// Registers the application's classes and stored descriptions: main module, controls, the main
// form and the dialog forms. Without the standard controls in the build, no form is registered.
void RegisterApplicationClasses();

}  // namespace zel
