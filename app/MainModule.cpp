#include "app/MainModule.h"

#include "platform/components/ClassBuilder.h"
#include "session/zelGUIAppClasses.h"
#ifdef ZEL_APP_HAS_CONTROLS
#include "controls/zelStandardControls.h"
#endif

void ZelRegisterDescriptions_zel_app();

namespace zel {

const TClassInfo& TZelMainModule::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelMainModule>("TZelMainModule", TZelGUIMainModule::StaticClassInfo()).Build();
  return info;
}

const TClassInfo& TMainForm::StaticClassInfo() {
  using F = TMainForm;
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

// The demo's dialogs arrive with the modal forms; until then a click only reaches the server.
void TMainForm::ZelButton1Click(TComponent*) {}
void TMainForm::ZelButton2Click(TComponent*) {}
void TMainForm::ZelButton3Click(TComponent*) {}
void TMainForm::ZelButton4Click(TComponent*) {}
void TMainForm::ZelButton5Click(TComponent*) {}
void TMainForm::ZelButton6Click(TComponent*) {}
void TMainForm::ZelButton7Click(TComponent*) {}
void TMainForm::ZelButton8Click(TComponent*) {}
void TMainForm::ZelButton9Click(TComponent*) {}

TZelMainModule* ZelMainModule() { return dynamic_cast<TZelMainModule*>(TZelGUIMainModule::Current()); }

void RegisterApplicationClasses() {
  ZelRegisterDescriptions_zel_app();
  RegisterMainModuleClass<TZelMainModule>();
#ifdef ZEL_APP_HAS_CONTROLS
  RegisterStandardControls();
  RegisterClass<TMainForm>();
  SetMainFormClass("TMainForm");
#endif
}

}  // namespace zel
