/*
 * Builds the application's class registrations and runs the main form's button handlers. The
 * handlers read as straight-line code because a form, box or prompt holds the handler until the
 * user answers, and the returned result picks the next step. Dialog forms come from accessors such
 * as ZelForm1(), which hand back the session's single instance, so text typed into a form can
 * still be read after it closes. RegisterApplicationClasses() has to run before the server module
 * starts, as main() does.
 */
#include "app/MainModule.h"

#include <string>

#include "platform/components/ClassBuilder.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUIServer.h"
#include "session/zelGUIAppClasses.h"
#ifdef ZEL_APP_HAS_CONTROLS
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/Unit3.h"
#include "app/Unit4.h"
#include "app/Unit5.h"
#include "app/Unit6.h"
#include "app/Unit7.h"
#include "app/Unit8.h"
#include "controls/zelEdit.h"
#include "controls/zelFileUpload.h"
#include "controls/zelStandardControls.h"
#include "server/zelGUIServer.h"
#endif

// Declared outside namespace zel because the function is a global one;
// RegisterApplicationClasses() calls it.
void ZelRegisterDescriptions_zel_app();

namespace zel {

const TClassInfo& TZelMainModule::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelMainModule>("TZelMainModule", TZelGUIMainModule::StaticClassInfo()).Build();
  return info;
}

const TClassInfo& TMainForm::StaticClassInfo() {
  using F = TMainForm;
  // Each string is the name a handler is filed under. Renaming a method leaves its string
  // unchanged, so the two have to be kept in step by hand.
  static const TClassInfo info = TClassBuilder<F>("TMainForm", TZelForm::StaticClassInfo())
                                     .Method("ZelButton1Click", &F::ZelButton1Click)
                                     .Method("ZelButton2Click", &F::ZelButton2Click)
                                     .Method("ZelButton3Click", &F::ZelButton3Click)
                                     .Method("ZelButton4Click", &F::ZelButton4Click)
                                     .Method("ZelButton5Click", &F::ZelButton5Click)
                                     .Method("ZelButton6Click", &F::ZelButton6Click)
                                     .Method("ZelButton7Click", &F::ZelButton7Click)
                                     .Method("ZelButton8Click", &F::ZelButton8Click)
                                     .Method("ZelButton9Click", &F::ZelButton9Click)
                                     .Build();
  return info;
}

void TMainForm::ShowDemoPanels() {
  // Builds the names "ZelPanel1" to "ZelPanel7". A name that is not found, or that is not a
  // TControl, gives a null pointer and is skipped.
  for (int i = 1; i <= 7; ++i)
    if (auto* panel = dynamic_cast<TControl*>(FindComponent("ZelPanel" + std::to_string(i)))) panel->SetVisible(true);
}

void TMainForm::Loaded() {
  TZelForm::Loaded();
  // The null test comes first, so the parameter is read only when there is a server module.
  if (TZelGUIServerModule* server = ServerModule(); server && SameText(server->CommandLineParam("demo"), "all"))
    ShowDemoPanels();
}

#ifdef ZEL_APP_HAS_CONTROLS
void TMainForm::ZelButton1Click(TComponent*) {
  for (int pass = 0; pass < 4; ++pass) {
    // A result other than these three shows no box of its own, but the pass still goes on to the
    // "Done" message.
    switch (ZelForm1()->ShowModal()) {
      case mrNone:
        ShowMessage("None");
        break;
      case mrOk:
        ShowMessage("OK");
        break;
      case mrCancel:
        ShowMessage("Cancel");
        break;
      default:
        break;
    }
    // The window closed in its own wait is kept until this handler ends: its edit still holds the
    // text, and the next pass shows the same form again.
    ShowMessage("Done, " + ZelForm1()->ZelEdit1().Text());
  }
}

void TMainForm::ZelButton2Click(TComponent*) { AskTest(*this); }

void TMainForm::ZelButton3Click(TComponent*) {
  std::string text;
  // Prompt hands the typed text back through the text argument; No and Cancel end the handler
  // without a message.
  if (Prompt("Please type something?", "Value", dlgInformation, btnYes | btnNo | btnCancel, text, true) == mrYes)
    ShowMessage("Result: " + text);
}

void TMainForm::ZelButton4Click(TComponent*) {
  // Each step returns early unless it is confirmed, so cancelling ZelForm1 means neither the
  // prompt nor the question appears.
  if (ZelForm1()->ShowModal() != mrOk) return;
  std::string text;
  if (Prompt("Please type something?", "", dlgInformation, btnYes | btnNo | btnCancel, text, true) != mrYes) return;
  if (MessageDlg("Continue?", dlgConfirmation, btnYes | btnNo | btnCancel) != mrYes) return;
  // With "a" typed in the prompt and "b" in ZelForm1's edit, this shows "Result: a b".
  ShowMessage("Result: " + text + " " + ZelForm1()->ZelEdit1().Text());
}

void TMainForm::ZelButton5Click(TComponent*) {
  // The && chain stops at the first form not closed with OK: if ZelForm2 is cancelled, ZelForm3
  // and ZelForm4 are not even created by this handler.
  if (ZelForm1()->ShowModal() == mrOk && ZelForm2()->ShowModal() == mrOk && ZelForm3()->ShowModal() == mrOk &&
      ZelForm4()->ShowModal() == mrOk)
    ShowMessage("All shown!");
}

void TMainForm::ZelButton6Click(TComponent*) {
  // Any forms opened from ZelForm5 run inside this one call, so only ZelForm5's own result decides
  // the message.
  if (ZelForm5()->ShowModal() == mrOk) ShowMessage("Completed");
}

void TMainForm::ZelButton7Click(TComponent*) {
  // The form must hold a TZelFileUpload under exactly this name, since the cast is unchecked and
  // the result is dereferenced at once.
  auto& upload = *static_cast<TZelFileUpload*>(FindComponent("ZelFileUpload1"));
  if (!upload.Execute()) return;
  // Relative to the server root: the page never names a folder of the server.
  const TZelGUIServerModule* server = ServerModule();
  const std::string written = server ? server->HideServerPaths(upload.TempFileName()) : upload.TempFileName();
  ShowMessage("File upload completed.\r\rFilename: " + upload.FileName() + "\r\rTemporary file is located under:" +
              written);
}

void TMainForm::ZelButton8Click(TComponent*) { ZelForm1()->ShowModal(); }

void TMainForm::ZelButton9Click(TComponent*) { ZelForm1()->listele(); }
#else
// Without the standard controls the main form is not registered and no handler can run.
void TMainForm::ZelButton1Click(TComponent*) {}
// The empty bodies are still needed: StaticClassInfo() takes the address of each handler in both
// builds.
void TMainForm::ZelButton2Click(TComponent*) {}
void TMainForm::ZelButton3Click(TComponent*) {}
void TMainForm::ZelButton4Click(TComponent*) {}
void TMainForm::ZelButton5Click(TComponent*) {}
void TMainForm::ZelButton6Click(TComponent*) {}
void TMainForm::ZelButton7Click(TComponent*) {}
void TMainForm::ZelButton8Click(TComponent*) {}
void TMainForm::ZelButton9Click(TComponent*) {}
#endif

// Gives nullptr also when the current main module is of another class.
TZelMainModule* ZelMainModule() { return dynamic_cast<TZelMainModule*>(TZelGUIMainModule::Current()); }

void RegisterApplicationClasses() {
  ZelRegisterDescriptions_zel_app();
  RegisterMainModuleClass<TZelMainModule>();
#ifdef ZEL_APP_HAS_CONTROLS
  RegisterStandardControls();
  RegisterClass<TMainForm>();
  RegisterClass<TZelForm1>();
  RegisterClass<TZelForm2>();
  RegisterClass<TZelForm3>();
  RegisterClass<TZelForm4>();
  RegisterClass<TZelForm5>();
  RegisterClass<TZelForm6>();
  RegisterClass<TZelForm7>();
  RegisterClass<TZelForm8>();
  // The main form is chosen by name, so this string must match the one given to TClassBuilder in
  // TMainForm::StaticClassInfo().
  SetMainFormClass("TMainForm");
#endif
}

}  // namespace zel
