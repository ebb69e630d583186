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
  // The cookies of a new request; the script of the previous one is forgotten.
  void Load(const std::vector<http::TIdHTTPCookie>& cookies);
  // The value of the cookie with that name, or "".
  std::string GetCookie(const std::string& name) const;
  // A blank name is ignored. On an Ajax request the change also becomes pending script.
  void SetCookie(const std::string& name, const std::string& value, const std::string& path = "/",
                 bool httpOnly = false, bool secure = false, std::optional<std::time_t> expires = std::nullopt);
  // The response step: with changes, the script for an Ajax answer (returned) or the changed
  // cookies copied into the response (page). Clears the changed flag.
  std::string Flush(http::TIdHTTPResponseInfo& response);
  // Takes the pending script alone (the termination page runs it before the page is replaced).
  std::string TakePendingScript();
  // Every cookie script of the current request, taken or not: a restart answer replaces the answer
  // that may already carry it.
  const std::string& RequestScript() const { return FRequestScript; }

  bool FIsAjax = false;  // the current request is an Ajax request

 private:
  http::TIdHTTPCookie& FindOrAdd(const std::string& name);

  std::vector<http::TIdHTTPCookie> FCookies;
  // Names set since the last flush: only these go out as Set-Cookie headers, so that the cookies a
  // request brought (which arrive without path, expiry or flags) are never re-sent stripped.
  std::vector<std::string> FChangedNames;
  bool FChanged = false;
  std::string FPendingScript;
  std::string FRequestScript;
};

// Browser flag word bits, as the client information gives them.
namespace browserflag {
constexpr int kIE = 1;           // + 2, 4, 8, 16, 32, 64 for versions 6 to 11
constexpr int kGecko = 128;      // + 256 for version 2, + 512 for version 3
constexpr int kChrome = 2048;
constexpr int kSafari = 4096;    // + 8192, 16384, 32768 for versions 2, 3, 4
constexpr int kWebkit = 65536;
constexpr int kLinux = 131072;
constexpr int kWindows = 262144;
constexpr int kMac = 524288;
}  // namespace browserflag

class TZelGUIApplication {
 public:
  // Becomes the calling thread's current application.
  explicit TZelGUIApplication(TZelGUISession& session);
  // Clears the thread's current application when it is this one.
  ~TZelGUIApplication();
  TZelGUIApplication(const TZelGUIApplication&) = delete;
  TZelGUIApplication& operator=(const TZelGUIApplication&) = delete;

  TZelGUISession& Session() { return FSession; }
  TZelGUICookies& Cookies() { return FCookies; }
  std::string RemoteAddress() const;

  // Client facts from the ";"-separated "key=value" text the client reports: "sw" and "sh" (screen
  // size), "br" (browser bits), "os" (system bits) and "bv" (browser version).
  void SetClientInfo(const std::string& text);
  int ScreenWidth() const { return FScreenWidth; }
  int ScreenHeight() const { return FScreenHeight; }
  int BrowserFlags() const { return FBrowserFlags; }

  std::vector<std::string> StartParams;  // the page URL's parameters, "name=value"
  // The value of the start parameter name, or "".
  std::string StartParam(const std::string& name) const;

 private:
  TZelGUISession& FSession;
  TZelGUICookies FCookies;
  int FScreenWidth = 0, FScreenHeight = 0, FBrowserFlags = 0;
};

// The browser flag word of the client's browser bits, system bits and browser version.
int BrowserFlagWord(int browserBits, int osBits, int version);

// The application object of the session the calling thread serves, or nullptr.
TZelGUIApplication* CurrentApplication();
void SetCurrentApplication(TZelGUIApplication* application);

// Sets the thread's current application for its lifetime; restores the previous one afterwards.
class TApplicationScope {
 public:
  explicit TApplicationScope(TZelGUIApplication* application);
  ~TApplicationScope();
  TApplicationScope(const TApplicationScope&) = delete;
  TApplicationScope& operator=(const TApplicationScope&) = delete;

 private:
  TZelGUIApplication* FSaved;
};

}  // namespace zel
