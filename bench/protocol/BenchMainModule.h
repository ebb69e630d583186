// The application the protocol benchmarks drive: its main form is one mirror registered as "BTN",
// an Ext component whose "click" sets its width to the request's parameter "n" on the client, so
// every event is answered with the one statement "BTN.setWidth(<n>);" emitted through the JS model.
#pragma once

#include <memory>
#include <string>

#include "jsmodel/Ext.h"
#include "platform/core/StrUtils.h"
#include "session/zelGUIAppClasses.h"
#include "session/zelGUISession.h"

namespace zel::bench {

class TBenchMainModule : public IZelMainModule {
 public:
  TBenchMainModule(TZelGUISession& session, bool synchronous) : FSession(session), FSynchronous(synchronous) {}

  bool EnableSynchronousOperations() const override { return FSynchronous; }
  bool HasMainForm() const override { return FButton != nullptr; }
  bool HasLoginForm() const override { return false; }

  void ShowForm(const std::string&) override {
    // The session registry owns the mirror from here on.
    FButton = new TExtComponent();
    FButton->FJSName = "BTN";
    FButton->FHandleEventIntercept = [this](TExtObject*, const std::string& event) { Handle(event); };
    FSession.AddToGarbage("BTN", FButton);
  }

 private:
  void Handle(const std::string& event) {
    if (event == "click") FButton->SetWidth({StrToIntDef(FSession.GetQuery("n"), 0)});
  }

  TZelGUISession& FSession;
  const bool FSynchronous;
  TExtComponent* FButton = nullptr;  // owned by the session registry
};

// The answer a "click" with parameter n gets.
inline std::string ClickAnswer(int n) { return "BTN.setWidth(" + std::to_string(n) + ");"; }

}  // namespace zel::bench
