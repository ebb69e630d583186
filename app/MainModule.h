// The delivered application's main module (settings in MainModule.zfm: blocking calls allowed) and
// its main form (MainForm.zfm); RegisterApplicationClasses() files them at start-up.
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
// with one button each. The buttons' clicks reach the server; their demo handlers come later.
class TMainForm : public TZelForm {
 public:
  explicit TMainForm(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  void ZelButton1Click(TComponent* sender);
  void ZelButton2Click(TComponent* sender);
  void ZelButton3Click(TComponent* sender);
  void ZelButton4Click(TComponent* sender);
  void ZelButton5Click(TComponent* sender);
  void ZelButton6Click(TComponent* sender);
  void ZelButton7Click(TComponent* sender);
  void ZelButton8Click(TComponent* sender);
  void ZelButton9Click(TComponent* sender);
};

// The session's main module of this application (nullptr outside a session).
TZelMainModule* ZelMainModule();

// Registers the application's classes and stored descriptions: main module, controls and the main
// form. Without the standard controls in the build, the main form is not registered.
void RegisterApplicationClasses();

}  // namespace zel
