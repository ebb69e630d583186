/*
 * Keeps what a session knows of its browser and tracks which session's application the current
 * thread is serving. Cookies pass from Load through SetCookie to Flush, which answers a page with
 * cookie objects and an Ajax request with script; FIsAjax must therefore be right before either of
 * the last two runs. The client's report is parsed into screen sizes and one flag word. The
 * current application is a per-thread pointer that the constructor, the destructor and
 * TApplicationScope maintain.
 */
#include "session/zelGUIApplication.h"

#include <algorithm>

#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ZelJSText.h"
#include "platform/core/StrUtils.h"
#include "session/zelGUISession.h"

namespace zel {

namespace {

thread_local TZelGUIApplication* tCurrentApplication = nullptr;

// The leading digits of a version text ("11.0" gives 11); 0 without any.
int LeadingNumber(const std::string& text) {
  int value = 0;
  for (char c : Trim(text)) {
    // Stopping once the value exceeds 100000 caps the result at 1000009, so a long digit string
    // cannot overflow int.
    if (c < '0' || c > '9' || value > 100000) break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The extra bit of a browser version: versions first..first+count-1 give bit << 0 .. bit << count-1.
int VersionBit(int version, int first, int count, int bit) {
  // Version 11 with first 6, count 6 and bit 2 gives 2 << 5 = 64; a version outside the range adds
  // nothing.
  return version >= first && version < first + count ? bit << (version - first) : 0;
}

}  // namespace

// ---------------------------------------------------------------- cookies

void TZelGUICookies::Load(const std::vector<http::TIdHTTPCookie>& cookies) {
  FCookies = cookies;
  // Only this script is reset; pending script and changed names not yet flushed carry over to the
  // next response.
  FRequestScript.clear();
}

std::string TZelGUICookies::GetCookie(const std::string& name) const {
  for (const auto& cookie : FCookies)
    if (cookie.Name == name) return cookie.Value;
  return {};
}

http::TIdHTTPCookie& TZelGUICookies::FindOrAdd(const std::string& name) {
  auto found = std::find_if(FCookies.begin(), FCookies.end(), [&](const auto& c) { return c.Name == name; });
  if (found != FCookies.end()) return *found;
  // Growing the vector may move its elements, so the returned reference holds only until the next
  // cookie is added.
  FCookies.push_back({});
  FCookies.back().Name = name;
  return FCookies.back();
}

void TZelGUICookies::SetCookie(const std::string& name, const std::string& value, const std::string& path,
                               bool httpOnly, bool secure, std::optional<std::time_t> expires) {
  const std::string trimmed = Trim(name);
  if (trimmed.empty()) return;
  FChanged = true;
  http::TIdHTTPCookie& cookie = FindOrAdd(trimmed);
  cookie.Value = value;
  cookie.Path = path;
  cookie.Expires = expires;
  cookie.Secure = secure;
  cookie.HttpOnly = httpOnly;
  // Each name is listed once, so a cookie set twice on a page goes out once, with its last value.
  if (std::find(FChangedNames.begin(), FChangedNames.end(), trimmed) == FChangedNames.end())
    FChangedNames.push_back(trimmed);
  if (!FIsAjax) return;
  const std::string script = "document.cookie=" + QuoteJS(cookie.SetCookieText()) + ";";
  // Statements are appended, not replaced: the browser runs them in order and the last one for a
  // name wins.
  FPendingScript += script;
  FRequestScript += script;
}

std::string TZelGUICookies::Flush(http::TIdHTTPResponseInfo& response) {
  if (!FChanged) return {};
  FChanged = false;
  std::vector<std::string> changed;
  // Emptied before the Ajax branch, so that both kinds of answer start the next round without old
  // names.
  changed.swap(FChangedNames);
  if (FIsAjax) return TakePendingScript();
  for (const auto& cookie : FCookies)
    if (std::find(changed.begin(), changed.end(), cookie.Name) != changed.end()) response.Cookies.push_back(cookie);
  return {};
}

std::string TZelGUICookies::TakePendingScript() {
  std::string script;
  // The swap leaves the member empty, so each statement is handed out once; a Flush after this
  // returns no script again.
  script.swap(FPendingScript);
  return script;
}

// ---------------------------------------------------------------- application object

TZelGUIApplication::TZelGUIApplication(TZelGUISession& session) : FSession(session) {
  tCurrentApplication = this;
}

TZelGUIApplication::~TZelGUIApplication() {
  // Another application made current in the meantime stays current.
  if (tCurrentApplication == this) tCurrentApplication = nullptr;
}

std::string TZelGUIApplication::RemoteAddress() const { return FSession.FRemoteHost; }

void TZelGUIApplication::SetClientInfo(const std::string& text) {
  int browserBits = 0, osBits = 0, version = 0;
  for (const std::string& item : SplitString(text, ';')) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(item.substr(0, eq));
    const std::string value = item.substr(eq + 1);
    if (key == "sw") FScreenWidth = ClientSize(value, FScreenWidth);
    else if (key == "sh") FScreenHeight = ClientSize(value, FScreenHeight);
    else if (key == "br") browserBits = StrToIntDef(value, 0);
    else if (key == "os") osBits = StrToIntDef(value, 0);
    else if (key == "bv") version = LeadingNumber(value);
  }
  // Combined after the loop because "br", "os" and "bv" may come in any order. They start from 0
  // on each call, so a text without them clears the flags, while a missing "sw" or "sh" leaves
  // that size alone.
  FBrowserFlags = BrowserFlagWord(browserBits, osBits, version);
}

std::string TZelGUIApplication::StartParam(const std::string& name) const {
  // The "=" belongs to the prefix so that "id" does not match "idx=5". The first match wins.
  const std::string prefix = name + "=";
  for (const std::string& param : StartParams)
    if (param.compare(0, prefix.size(), prefix) == 0) return param.substr(prefix.size());
  return {};
}

// Browser bits 4, system bits 4 and version 11 give 1 + 64 + 262144 = 262209. The tests are
// independent, so several bits add up, and input bits not tested here are ignored.
int BrowserFlagWord(int browserBits, int osBits, int version) {
  using namespace browserflag;
  int flags = 0;
  if (browserBits & 1) flags |= kChrome;
  if (browserBits & 2) flags |= kGecko | VersionBit(version, 2, 2, 256);
  if (browserBits & 4) flags |= kIE | VersionBit(version, 6, 6, 2);
  if (browserBits & 16) flags |= kSafari | VersionBit(version, 2, 3, 8192);
  if (browserBits & 32) flags |= kWebkit;
  if (osBits & 1) flags |= kLinux;
  if (osBits & 2) flags |= kMac;
  if (osBits & 4) flags |= kWindows;
  return flags;
}

TZelGUIApplication* CurrentApplication() { return tCurrentApplication; }
void SetCurrentApplication(TZelGUIApplication* application) { tCurrentApplication = application; }

// The old pointer is saved before the body replaces it, so nested scopes unwind in reverse order.
// The scope must end on the thread that opened it, as the pointer is per thread.
TApplicationScope::TApplicationScope(TZelGUIApplication* application) : FSaved(tCurrentApplication) {
  tCurrentApplication = application;
}

TApplicationScope::~TApplicationScope() { tCurrentApplication = FSaved; }

}  // namespace zel
