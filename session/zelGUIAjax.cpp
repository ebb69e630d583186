// Placeholder bodies; the Ajax protocol is being written.
#include "session/zelGUISession.h"

namespace zel {

void TZelGUISession::HandleRequest(http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response) {
  TExtThread::HandleRequest(request, response);
}
bool TZelGUISession::BeforeHandleRequest() { return TExtThread::BeforeHandleRequest(); }
void TZelGUISession::AfterHandleRequest() {}
void TZelGUISession::HandleEvent() {}
void TZelGUISession::DispatchEvent(TExtObject*, const std::string&) {}
void TZelGUISession::ExecuteEvent(TExtObject*, const std::string&) {}
void TZelGUISession::OnError(const std::exception& e, const std::string& message) { TExtThread::OnError(e, message); }
void TZelGUISession::BeginDeferErrors() {}
void TZelGUISession::DeferError(const std::string&, const std::string&, const std::exception&) {}
void TZelGUISession::EndDeferErrors() {}

}  // namespace zel
