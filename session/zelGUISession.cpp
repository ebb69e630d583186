// Placeholder bodies; the session's life cycle is being written.
#include "session/zelGUISession.h"

#include "server/zelGUIServer.h"
#include "session/zelGUIAnswerCache.h"
#include "session/zelGUIApplication.h"

namespace zel {

TZelGUISession::TZelGUISession() = default;
TZelGUISession::~TZelGUISession() = default;
void TZelGUISession::CreateInitialized(TZelGUISessions* owner, const std::string& remoteIP,
                                       const std::string& sessionId) {
  TExtThread::CreateInitialized(owner, remoteIP, sessionId);
}
void TZelGUISession::Terminate(const std::string& message) {
  if (!message.empty()) FTerminateMessage = message;
  FTerminating = true;
}
void TZelGUISession::Restart() { FRestart = FTerminating = true; }
void TZelGUISession::ExpireIn(int seconds) { TExtThread::ExpireIn(seconds); }
void TZelGUISession::Touch() {}
int64_t TZelGUISession::IdleMilliseconds() const { return 0; }
void TZelGUISession::Log(const std::string&, const std::string&) {}
void TZelGUISession::Home() {}
std::string TZelGUISession::MethodURI(std::string_view methodName) const { return TExtThread::MethodURI(methodName); }
bool TZelGUISession::DoSessionTimeout(int& extendMs) { return FMainModule && FMainModule->DoSessionTimeout(extendMs); }
std::string TZelGUISession::ApplicationURL() const { return "/"; }
void TZelGUISession::SetupRequest() {}
void TZelGUISession::BuildTerminationAnswer() {}
void TZelGUISession::BuildRestartAnswer() {}
void TZelGUISession::RecordRequest() {}
TZelGUIServerModule& TZelGUISession::Module() const { return *ServerModule(); }

std::unique_ptr<TIdExtSession> NewZelGUISession() { return std::make_unique<TZelGUISession>(); }

}  // namespace zel
