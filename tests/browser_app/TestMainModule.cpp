#include "tests/browser_app/TestMainModule.h"

#include <stdexcept>

#include "server/zelLogger.h"
#include "session/zelGUISession.h"
#include "tests/browser_app/TestMainForm.h"
#include "tests/browser_app/TestServerModule.h"

namespace zel::testapp {

namespace {
constexpr const char* kLogContext = "TTestMainModule";
}

TTestMainModule::TTestMainModule(TZelGUISession& session) : FSession(session) {}

TTestMainModule::~TTestMainModule() {
  FMainForm.reset();
  Log("Main module freed: " + FSession.FSessionId);
}

bool TTestMainModule::EnableSynchronousOperations() const {
  const TTestServerModule* module = TestServerModule();
  return !module || module->SynchronousOperations();
}

void TTestMainModule::ShowForm(const std::string& formClass) {
  if (formClass != TTestMainForm::kClassName) throw std::runtime_error("Form class " + formClass + " is not registered.");
  if (!FMainForm) FMainForm = std::make_unique<TTestMainForm>(FSession);
  FMainForm->Show();
}

bool TTestMainModule::DoSessionTimeout(int& extendMs) {
  Log("Session timed out: " + FSession.FSessionId);
  return false;
}

void TTestMainModule::Log(const std::string& message) {
  if (TZelGUIServerModule* module = ServerModule()) module->Log().Log(kLogContext, message);
}

}  // namespace zel::testapp
