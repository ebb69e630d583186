// The session's application object and its cookie set: the client facts of one browser (address,
// screen, browser flag word, start parameters) and the cookies that travel with every request.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/HttpTypes.h"

namespace zel {

class TZelGUISession;

// The cookies of a session: loaded from each request, changed by application code, flushed into
// each response (Set-Cookie headers on pages, "document.cookie=" script on Ajax answers).
class TZelGUICookies {
 public:
  void Load(const std::vector<http::TIdHTTPCookie>& cookies);
  std::string GetCookie(const std::string& name) const;
  void SetCookie(const std::string& name, const std::string& value, const std::string& path = "/",
                 bool httpOnly = false, bool secure = false, std::optional<std::time_t> expires = std::nullopt);
  // The response step: with changes, the script for an Ajax answer (returned) or the cookies copied
  // into the response (page). Clears the changed flag.
  std::string Flush(http::TIdHTTPResponseInfo& response);

  bool FIsAjax = false;

 private:
  std::vector<http::TIdHTTPCookie> FCookies;
  bool FChanged = false;
  std::string FPendingScript;
};

class TZelGUIApplication {
 public:
  explicit TZelGUIApplication(TZelGUISession& session);
  ~TZelGUIApplication();

  TZelGUISession& Session() { return FSession; }
  TZelGUICookies& Cookies() { return FCookies; }
  std::string RemoteAddress() const;

  // Client facts from the ";"-separated text the client reports ("sw", "sh", "br", "os", "bv").
  void SetClientInfo(const std::string& text);
  int ScreenWidth() const { return FScreenWidth; }
  int ScreenHeight() const { return FScreenHeight; }
  int BrowserFlags() const { return FBrowserFlags; }

  std::vector<std::string> StartParams;  // the page URL's parameters, "name=value"
  std::string StartParam(const std::string& name) const;

 private:
  TZelGUISession& FSession;
  TZelGUICookies FCookies;
  int FScreenWidth = 0, FScreenHeight = 0, FBrowserFlags = 0;
};

// The application object of the session the calling thread serves, or nullptr.
TZelGUIApplication* CurrentApplication();

}  // namespace zel
