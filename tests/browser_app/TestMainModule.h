// The test application's main module: what the session needs of the application (the main form,
// the synchronous-operations setting, the time-out event), with log lines that let the browser
// tests see when a session's application goes away.
#pragma once

#include <memory>
#include <string>

#include "forms/zelGUIMainModule.h"
#include "platform/components/Component.h"
#include "session/zelGUIAppClasses.h"

namespace zel::testapp {

class TTestMainForm;
class TTestControlsForm;
class TTestWindowForm;

class TTestMainModule : public IZelMainModule {
 public:
  explicit TTestMainModule(TZelGUISession& session);
  // Logs "Main module freed: " + session ID.
  ~TTestMainModule() override;

  bool EnableSynchronousOperations() const override;
  // The page's "theme" parameter ("default" without one).
  std::string Theme() const override;
  bool HasMainForm() const override {
    return FMainForm != nullptr || FControlsForm != nullptr || FFormsModule != nullptr;
  }
  bool HasLoginForm() const override { return false; }
  // The page "/?form=controls" shows the form built from controls instead of the main form;
  // "/?form=window", "edits" and "icons" a form window built in code.
  void ShowForm(const std::string& formClass) override;
  // The controls form: its bounds count as sent before an event, its render pass after it; the
  // same for the forms of the window page ("/?form=window"), whose released forms go first.
  void PreEvent() override;
  void PostEvent() override;
  void FreeReleasedObjects() override;
  // Logs "Session timed out: " + session ID and lets the session go.
  bool DoSessionTimeout(int& extendMs) override;

 private:
  void Log(const std::string& message);
  template <class F>
  void ShowBuiltForm();

  TZelGUISession& FSession;
  std::unique_ptr<TTestMainForm> FMainForm;
  std::unique_ptr<TComponent> FControlsOwner;  // owns the controls form
  TTestControlsForm* FControlsForm = nullptr;
  std::unique_ptr<TZelGUIMainModule> FFormsModule;  // owns the window page's forms
};

}  // namespace zel::testapp
