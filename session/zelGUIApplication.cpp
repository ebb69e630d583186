// Placeholder bodies; the application object and cookies are being written.
#include "session/zelGUIApplication.h"

#include "session/zelGUISession.h"

namespace zel {

void TZelGUICookies::Load(const std::vector<http::TIdHTTPCookie>& cookies) { FCookies = cookies; }
std::string TZelGUICookies::GetCookie(const std::string&) const { return {}; }
void TZelGUICookies::SetCookie(const std::string&, const std::string&, const std::string&, bool, bool,
                               std::optional<std::time_t>) {}
std::string TZelGUICookies::Flush(http::TIdHTTPResponseInfo&) { return {}; }

TZelGUIApplication::TZelGUIApplication(TZelGUISession& session) : FSession(session) {}
TZelGUIApplication::~TZelGUIApplication() = default;
std::string TZelGUIApplication::RemoteAddress() const { return FSession.FRemoteHost; }
void TZelGUIApplication::SetClientInfo(const std::string&) {}
std::string TZelGUIApplication::StartParam(const std::string&) const { return {}; }
TZelGUIApplication* CurrentApplication() { return nullptr; }

}  // namespace zel
