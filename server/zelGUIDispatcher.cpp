#include "server/zelGUIDispatcher.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <optional>

#include "platform/core/HeapReserve.h"
#include "platform/core/Paths.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUICacheFiles.h"
#include "server/zelGUICompression.h"
#include "server/zelGUIFavicon.h"
#include "server/zelGUIFolders.h"
#include "server/zelGUIMime.h"
#include "server/zelGUIServer.h"
#include "server/zelGUIServerResources.h"
#include "server/zelGUIServerStats.h"
#include "server/zelGUISessionManager.h"
#include "server/zelLogger.h"

namespace zel {

using http::TIdContext;
using http::TIdHTTPRequestInfo;
using http::TIdHTTPResponseInfo;

namespace {

constexpr std::time_t kThirtyDays = 30 * 24 * 3600;
constexpr const char* kNoCacheControl = "max-age=0, no-cache, no-store, must-revalidate, proxy-revalidate";

bool Has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

bool HasMobileMarker(const std::string& ua) {
  for (size_t pos = ua.find("Mobile"); pos != std::string::npos; pos = ua.find("Mobile", pos + 1)) {
    if (pos + 6 < ua.size()) {
      char c = ua[pos + 6];
      if (c == '/' || c == ';' || c == ' ' || c == '\t') return true;
    }
  }
  return false;
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtensionOf(const std::string& path) {
  std::string name = FileNameOf(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : LowerCase(name.substr(dot));
}

// An expanded path with its links resolved; the expanded path itself when it does not exist.
std::string RealOrExpanded(const std::string& path) {
  std::string real = RealPath(path);
  if (real.empty()) return path;
  return !path.empty() && path.back() == '/' ? IncludeTrailingDelimiter(real) : real;
}

// Decoded request text for application code: without zero-width blanks, and without the characters
// U+0001 to U+0005, which the JS model uses as internal markers and which never come from outside.
std::string RequestText(std::string_view text) { return ReplaceAll(RemoveMarkers(text), "\u200B", ""); }

// A place at the MaxRequests gate, counted as a session request in progress while held.
class TRequestAdmission final : public IZelRequestAdmission {
 public:
  TRequestAdmission(TFairSemaphore& gate, TZelGUIServerStats& stats) : gate_(gate), stats_(stats) {}
  ~TRequestAdmission() { Leave(); }
  TRequestAdmission(const TRequestAdmission&) = delete;
  TRequestAdmission& operator=(const TRequestAdmission&) = delete;

  bool Held() const override { return held_; }
  void Enter() override {
    if (held_) return;
    gate_.Acquire();
    stats_.Count(skRequests, 1);
    held_ = true;
  }
  void Leave() override {
    if (!held_) return;
    held_ = false;
    stats_.Count(skRequests, 0);
    gate_.Release();
  }

 private:
  TFairSemaphore& gate_;
  TZelGUIServerStats& stats_;
  bool held_ = false;
};

// The client a trusted balancer names: the last address of the last X-Forwarded-For header (the
// one the balancer appended; earlier ones come from the client and prove nothing). Anything that is
// not an address keeps the balancer's own.
std::string ForwardedClient(const TIdHTTPRequestInfo& request) {
  std::string forwarded;
  for (const auto& [name, value] : request.RawHeaders)
    if (SameText(name, "X-Forwarded-For")) forwarded = value;
  const size_t comma = forwarded.rfind(',');
  const std::string client = Trim(comma == std::string::npos ? forwarded : forwarded.substr(comma + 1));
  const bool isAddress = !client.empty() && client.size() <= 45 &&
                         client.find_first_not_of("0123456789abcdefABCDEF.:") == std::string::npos;
  return isAddress ? client : request.RemoteIP;
}

}  // namespace

std::optional<TByteRange> ParseRangeHeader(std::string_view header) {
  const size_t eq = header.find('=');
  if (eq == std::string_view::npos || !SameText(Trim(header.substr(0, eq)), "bytes")) return std::nullopt;
  const std::string_view spec = header.substr(eq + 1);
  if (spec.find(',') != std::string_view::npos) return std::nullopt;  // several ranges
  const size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  return TByteRange{StrToInt64Def(std::string(spec.substr(0, dash)), -1),
                    StrToInt64Def(std::string(spec.substr(dash + 1)), -1)};
}

int DeviceFlags(const std::string& ua) {
  const bool marker = HasMobileMarker(ua);
  const bool android = Has(ua, "Android"), silk = Has(ua, "Silk");
  const bool phone = Has(ua, "iPhone") || Has(ua, "iPod") ||
                     (!silk && android && (Has(ua, "Android 2") || marker)) ||
                     ((Has(ua, "BlackBerry") || Has(ua, "BB")) && marker) || Has(ua, "Windows Phone");
  const bool tablet = !phone && (Has(ua, "iPad") || android || silk || Has(ua, "RIM Tablet OS)") ||
                                 (Has(ua, "MSIE 10") && Has(ua, "; Touch")));
  int flags = 0;
  if (phone) {
    flags = Has(ua, "iPhone") ? 36 : 4;
    if (Has(ua, "iPod")) flags += 128;
  }
  if (tablet) flags += Has(ua, "iPad") ? 72 : 8;
  if (flags != 0)
    flags += (android || silk) ? 18 : 2;
  else
    flags = 1;
  if (flags >= 32) flags += 256;
  return flags;
}

bool IsMonitorPath(const std::string& document) {
  std::string path = (!document.empty() && document[0] == '/') ? document.substr(1) : document;
  return SameText(path, "server");
}

bool RequestLineNamesNode(const TIdHTTPRequestInfo& request, const std::string& urlPath, const std::string& nodeTag) {
  if (nodeTag.empty()) return true;
  std::string_view path = std::string_view(request.URI).substr(0, request.URI.find('?'));
  if (!urlPath.empty() && path.substr(0, urlPath.size() + 1) == urlPath + "/") path.remove_prefix(urlPath.size());
  if (path.substr(0, nodeTag.size() + 3) == "/" + NodeSegment(nodeTag)) return true;
  const std::string idPrefix = "_S_ID=" + nodeTag + "-";
  for (const std::string& pair : SplitString(request.QueryParams, '&'))
    if (pair.rfind(idPrefix, 0) == 0) return true;
  return false;
}

bool IsFileRequest(const std::string& document) {
  std::string path = (!document.empty() && document[0] == '/') ? document.substr(1) : document;
  if (path.empty() || path.find('.') == std::string::npos) return false;
  for (char c : path)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return true;
  return false;
}

TZelGUIDispatcher::TZelGUIDispatcher(TZelGUIServerModule& module) : module_(module) {}

void TZelGUIDispatcher::Attach(http::TIdHTTPServer& server) {
  TZelGUIServerModule& module = module_;
  server.OnCreateContext = [&module]() -> std::unique_ptr<TIdContext> {
    auto context = std::make_unique<TZelIdContext>();
    context->KeepAliveMs = int64_t(module.HTTPServerOptions().MaxAliveSecs()) * 1000;
    return context;
  };
  server.OnContextCreated = [&module](TIdContext& context) { context.MaxLineLength = module.MaxLineLength(); };
  server.OnConnect = [&module](TIdContext&) { module.Stats().Count(skConnections, 1); };
  server.OnDisconnect = [&module](TIdContext&) { module.Stats().Count(skConnections, 0); };
  server.OnException = [&module](TIdContext*, const std::exception& e) {
    if (module.ServerLogger().Options().Contains(logIndyExceptions)) module.LogException(nullptr, &e, "Indy");
  };
  server.OnListenException = [&module](const std::exception& e) { module.LogException(nullptr, &e, "IndyListen"); };
  server.OnCommandGet = [this](TIdContext& c, TIdHTTPRequestInfo& rq, TIdHTTPResponseInfo& rs) {
    CommandGet(c, rq, rs);
  };
  server.OnCommandOther = [this](TIdContext& c, TIdHTTPRequestInfo& rq, TIdHTTPResponseInfo& rs) {
    CommandOther(c, rq, rs);
  };
  server.OnBodyStart = [this](TIdContext&, const TIdHTTPRequestInfo& rq) { return HoldBodySession(rq); };
  server.OnCreateBodySink = [this](TIdContext&, const TIdHTTPRequestInfo& rq) { return CreateBodySink(rq); };
}

void TZelGUIDispatcher::BuildUrlTable() {
  urlTable_.clear();
  auto mappingOf = [](std::string prefix, const std::string& folder, bool linksLeave) {
    if (prefix.empty() || prefix[0] != '/') prefix.insert(prefix.begin(), '/');
    const std::string expanded = IncludeTrailingDelimiter(ExpandFileName(folder));
    const std::string real = RealPath(expanded);
    return UrlMapping{LowerCase(prefix), expanded, real.empty() ? real : IncludeTrailingDelimiter(real), linksLeave};
  };
  auto add = [&](std::string prefix, const std::string& folder, bool linksLeave = false) {
    urlTable_.push_back(mappingOf(std::move(prefix), folder, linksLeave));
  };
  // The mobile entries apply only to mobile session kinds, of which none is registered.
  if (module_.Options().Contains(soAllowSessionRecording)) add("records/", module_.StartFolder() + "records/");
  add(module_.PackagesURLPrefix(), module_.ZelPackagesRootPath(), true);
  add(module_.ZelURLPrefix(), module_.ZelRootPath(), true);
  add(module_.ExtURLPrefix(), module_.ExtRootPath(), true);
  add("/cache/", module_.CacheRootPath());
  add("/temp/", module_.TempPath());
  add("/files/", module_.FilesPath());
  rootMapping_ = mappingOf("/", module_.ServerRootPath(), false);

  // The server's own files that no URL may reach, resolved once.
  const std::string logFolder = IncludeTrailingDelimiter(ExpandFileName(module_.LogPath()));
  logFolders_ = {logFolder, RealOrExpanded(logFolder)};
  tlsFiles_.clear();
  const auto& ssl = module_.SSL().SSLOptions();
  for (const std::string& name : {ssl.RootCertFile(), ssl.CertFile(), ssl.KeyFile()}) {
    if (Trim(name).empty()) continue;
    const std::string file = ExpandFileName(CombineFolder(module_.ServerRootPath(), name, false));
    tlsFiles_.push_back(file);
    tlsFiles_.push_back(RealOrExpanded(file));
  }
  realServerRoot_ = RealOrExpanded(IncludeTrailingDelimiter(ExpandFileName(module_.ServerRootPath())));
}

// ---------------------------------------------------------------- request entry

void TZelGUIDispatcher::CommandGet(TIdContext& context, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
  // Counted in before the shutdown check, so a pause that saw no request in flight cannot miss
  // one that is just starting.
  ++inFlight_;
  struct InFlightGuard {
    std::atomic<int>& counter;
    ~InFlightGuard() { --counter; }
  } guard{inFlight_};
  if (module_.ShuttingDown()) {
    response.ResponseNo = 503;
    return;
  }
  RecycleKeepAlive(context, response);
  const bool forwarded = module_.IsTrustedProxy(request.RemoteIP);
  if (forwarded) request.RemoteIP = ForwardedClient(request);
  if (request.Document == kHealthPath) {
    AnswerHealth(response);
    return;
  }
  // The HTTP server does not bound a trusted balancer's connections: each client it names is held
  // here to MaxConnectionsPerIP requests in progress, as a direct client is to that many connections.
  TZelClientRequests::TPlace place;
  if (forwarded) {
    place = clientRequests_.Enter(request.RemoteIP, module_.ServerLimits().MaxConnectionsPerIP());
    if (!place) {
      response.ResponseNo = 503;
      return;
    }
  }

  if (RunPreDispatchHooks(request, response)) return;
  if (IsFileRequest(request.Document)) {
    HandleFileRequest(request, response);
    return;
  }
  try {
    SessionPath(request, response, context.IsTls);
  } catch (const std::exception& e) {
    // The HTTP layer answers 500 with the message: it must not name the server's folders.
    const std::string text = module_.HideServerPaths(e.what());
    if (text == e.what()) throw;
    throw std::runtime_error(text);
  }
}

void TZelGUIDispatcher::CommandOther(TIdContext&, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
  bool handled = false;
  if (module_.OnHTTPCommand) {
    module_.OnHTTPCommand(request, response, handled);
  } else {
    response.ResponseNo = 501;
    response.ContentText = "<html>Not implemented.</html>";
  }
}

void TZelGUIDispatcher::RecycleKeepAlive(TIdContext& context, TIdHTTPResponseInfo& response) {
  auto* zelContext = dynamic_cast<TZelIdContext*>(&context);
  if (!zelContext || !module_.KeepAliveInForce()) return;
  const TDateTime now = Now();
  if (zelContext->KeepAliveStart == 0) zelContext->KeepAliveStart = now;
  if (zelContext->KeepAliveMs <= 0) return;
  // More open connections than MaxPoolSize close no busy connection here: the HTTP server closes
  // the idle ones beyond the pool instead.
  if (MilliSecondsBetween(zelContext->KeepAliveStart, now) > zelContext->KeepAliveMs) {
    response.CloseConnection = true;
    zelContext->KeepAliveStart = 0;
  }
}

bool TZelGUIDispatcher::RunPreDispatchHooks(TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
  const std::string urlPath = module_.UrlPath();
  if (!urlPath.empty()) {
    std::string path = IncludeTrailingDelimiter(request.Document);
    if (StartsText(urlPath + "/", path)) {
      request.Document = request.Document.substr(urlPath.size());
      if (request.Document.empty()) request.Document = "/";
      if (request.Document != "/" && request.Document.back() == '/') request.Document.pop_back();
    }
  }
  // This node's segment goes like UrlPath; another node's stays and so leads nowhere.
  const std::string segment = "/" + NodeSegment(module_.NodeTag());
  if (segment.size() > 1 && request.Document.compare(0, segment.size(), segment) == 0)
    request.Document.erase(0, segment.size() - 1);
  const int statusBefore = response.ResponseNo;
  try {
    bool handled = false;
    if (module_.OnHTTPCommand) {
      module_.OnHTTPCommand(request, response, handled);
      if (handled) return true;
    }
    if (module_.OnHTTPDocument) {
      std::string document = request.Document;
      if (!document.empty() && document.front() == '/') document.erase(0, 1);
      if (!document.empty() && document.back() == '/') document.pop_back();
      if (RefuseTooManyParams(request, response)) return true;
      const http::TRequestParams& pieces = request.Params();
      std::vector<std::string> params;
      params.reserve(pieces.Count());
      for (size_t i = 0; i < pieces.Count(); ++i) params.push_back(RequestText(UrlDecode(pieces.Piece(i), false)));
      module_.OnHTTPDocument(document, params, request, response, handled);
      if (handled) return true;
    }
  } catch (const std::exception& e) {
    if (response.ResponseNo == statusBefore) response.ResponseNo = 500;
    response.ContentText = e.what();
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- session path

std::string SessionIdOf(const TIdHTTPRequestInfo& request) {
  std::string id = request.Param("_S_ID");
  auto after = [](std::string_view text) -> std::string {
    size_t pos = text.find("_S_ID=");
    if (pos == std::string_view::npos) return {};
    pos += 6;
    size_t end = text.find('&', pos);
    return std::string(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
  };
  if (id.empty()) {
    const std::string fp = request.Param("_fp_");
    if (fp.find("_S_ID") != std::string::npos) id = after(fp);
  }
  if (id.empty()) {
    const std::string& raw = request.UnparsedParams;
    size_t exec = raw.find("__EXECURL__");
    size_t end = exec == std::string::npos ? exec : raw.find('&', exec + 11);
    if (end == std::string::npos) return after(raw);
    // Only the part up to the decoded target can differ from the raw text: the rest is searched as
    // it stands, without copying a large body.
    const size_t start = exec + 11;
    id = after(raw.substr(0, exec) + UrlDecode(std::string_view(raw).substr(start, end - start), false) + "&");
    if (id.empty()) id = after(std::string_view(raw).substr(end));
  }
  return id;
}

namespace {

// The form's field values an event posts ("_fp_": one parameter holding "name=value" pairs joined
// by "&") hold more of them than the request's own parameters may.
bool TooManyFieldValues(const TIdHTTPRequestInfo& request) {
  const std::optional<std::string> fields = request.Params().Find("_fp_");
  return fields && http::TRequestParams(*fields).Exceeded();
}

}  // namespace

// A request with more parameters (or posted field values) than are read gets a clear refusal
// instead of a half-read form.
bool TZelGUIDispatcher::RefuseTooManyParams(const TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
  if (!request.TooManyParams() && !TooManyFieldValues(request)) return false;
  response.ResponseNo = 413;
  response.ContentType = "text/html";
  response.ContentText =
      "<html>Too many request parameters (more than " + std::to_string(http::TRequestParams::kMaxCount) + ").</html>";
  return true;
}

void TZelGUIDispatcher::SessionPath(TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response, bool secure) {
  if (RefuseTooManyParams(request, response)) return;
  requestGate_.SetLimit(module_.ServerLimits().MaxRequests());
  TRequestAdmission admission(requestGate_, module_.Stats());
  admission.Enter();

  for (const std::string& blocked : module_.BlockedIPList()) {
    if (blocked == request.RemoteIP) {
      response.ResponseNo = 401;
      response.ContentText = "<html>Access denied " + request.RemoteIP + ".</html>";
      return;
    }
  }
  CountBytesReceived(request);
  response.ContentType = "text/html";
  response.CharSet = module_.CharSet();


  TZelGUISessionManager* manager = module_.SessionManager();
  if (!manager) throw EZelSessionException(module_.ServerMessages().InvalidSessionMessage());
  TZelGUISessions& sessions = manager->Sessions();
  TIdExtSession* session = FindRequestSession(sessions, request);
  if (!session) {
    session = CreateRequestSession(sessions, request, response, secure);
    if (!session) return;  // answered without a session
  }
  struct ClearBusy {
    TZelGUIServerModule& module;
    TIdExtSession& session;
    ~ClearBusy() {
      try {
        TZelGUISessions::ClearSessionBusy(session);
      } catch (const std::exception& e) {
        module.HandleException(nullptr, &e, true, "Fatal Error: ClearSessionBusy();");
      }
    }
  } clearBusy{module_, *session};
  session->HandleRequest(request, response, &admission);
}

// The session a request's query names (ID and address as for any of its requests), found before
// its body is read, busy until the result goes; none when the query names none.
std::shared_ptr<TIdExtSession> TZelGUIDispatcher::FindBodySession(const TIdHTTPRequestInfo& request) {
  TZelGUISessionManager* manager = module_.SessionManager();
  if (module_.ShuttingDown() || !manager) return nullptr;
  // Only the query is known yet (request.Param would index the parameters before the body).
  const http::TRequestParams query(request.QueryParams);
  const std::string id = query.Find("_S_ID").value_or("");
  if (id.empty() || !RequestLineNamesNode(request, module_.UrlPath(), module_.NodeTag())) return nullptr;
  const std::string address = module_.IsTrustedProxy(request.RemoteIP) ? ForwardedClient(request) : request.RemoteIP;
  TIdExtSession* session = manager->Sessions().FindSession(id, module_.AllowMultiIP() ? std::string() : address);
  if (!session) return nullptr;
  return std::shared_ptr<TIdExtSession>(session, [](TIdExtSession* s) { TZelGUISessions::ClearSessionBusy(*s); });
}

// The session stays busy while a body addressed to it arrives, so that no time-out removes it (and
// its folder) under a slow upload. The HTTP layer stops every connection before the sessions go.
std::shared_ptr<void> TZelGUIDispatcher::HoldBodySession(const TIdHTTPRequestInfo& request) {
  return FindBodySession(request);
}

std::unique_ptr<http::TBodySink> TZelGUIDispatcher::CreateBodySink(const TIdHTTPRequestInfo& request) {
  if (!SameText(request.Command, "POST") || !StartsText("multipart/form-data", request.ContentType)) return nullptr;
  const std::shared_ptr<TIdExtSession> session = FindBodySession(request);
  return session ? session->CreateBodySink(request) : nullptr;
}

// The session the request's ID names: by ID only with AllowMultiIP, else by ID and address. On a
// tagged node only a request whose request line names the node finds one: what the balancer could
// not route here is not served here either.
TIdExtSession* TZelGUIDispatcher::FindRequestSession(TZelGUISessions& sessions, const TIdHTTPRequestInfo& request) {
  const std::string id = SessionIdOf(request);
  if (id.empty()) return nullptr;
  if (!RequestLineNamesNode(request, module_.UrlPath(), module_.NodeTag())) return nullptr;
  return sessions.FindSession(id, module_.AllowMultiIP() ? std::string() : request.RemoteIP);
}

// Creates a session for a request that has none, after the limits and restrictions. nullptr when
// the request was answered without a session (the platform switch).
TIdExtSession* TZelGUIDispatcher::CreateRequestSession(TZelGUISessions& sessions, TIdHTTPRequestInfo& request,
                                                       TIdHTTPResponseInfo& response, bool secure) {
  std::string path = request.Document;
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  bool monitor = false;
  if (SameText(path, "server") && module_.AllowWebMonitor()) {
    monitor = true;
    request.Document = "/";
  } else if (!path.empty()) {
    // A path names a session kind; none is registered, so a path without a session is stale.
    throw EZelSessionException(module_.ServerMessages().InvalidSessionMessage());
  }
  const TZelGUIServerLimits& limits = module_.ServerLimits();
  // The monitor may exceed a small MaxSessions and is not held to the per-address bound. The quota
  // is checked here, before older sessions of the address are ended, and again where the place is
  // taken, so that it holds under concurrency.
  TZelSessionQuota quota;
  quota.MaxSessions = monitor && limits.MaxSessions() < 25 ? 0 : limits.MaxSessions();
  quota.MaxPerAddress = monitor ? 0 : limits.MaxSessionsPerIP();
  sessions.CheckQuota(request.RemoteIP, quota);
  {
    std::lock_guard lock(module_.ModuleLock());
    // The memory figures are sampled on demand: here, so the monitor sees the peaks sessions cause.
    TZelGUIServerResources& resources = module_.Resources();
    resources.RecordMemoryPeaks();
    // Linux has no GDI objects: the count is 0 and MaxGDIObjects never refuses.
    const int maxGdi = limits.MaxGDIObjects();
    if (maxGdi > 0 && resources.GdiObjects() >= maxGdi) throw EZelSessionException("GDI Object overrun");
  }
  const bool onePerIP = limits.SessionRestrict() == srOnePerIP;
  if (!monitor) {
    if (onePerIP) {
      if (module_.RecentAddressCheck(request.RemoteIP, 5000))
        throw EZelSessionException("Server Limit Exceeded: One Session Per IP Address.");
      sessions.TerminateSessionsOfAddress(request.RemoteIP);
    } else if (limits.SessionRestrict() == srOnePerPC) {
      for (const auto& cookie : request.Cookies)
        if (cookie.Name == "ZEL_GUI_SESSION_ID" && !cookie.Value.empty()) sessions.TerminateSessionsWithId(cookie.Value);
    }
    if (PlatformSwitch(request, response)) return nullptr;
  }
  const TSessionClass& sessionClass = module_.SessionClass();
  if (!sessionClass) throw EZelSessionException("Application MainForm not found.");
  // A session keeps its objects: their pages are faulted in ahead, half a MiB every 8 sessions.
  PrefaultHeapEvery(8, 512 << 10);
  TIdExtSession* session = sessions.CreateSession(request.RemoteIP, sessionClass, quota);
  session->FSecure = secure;
  session->FScriptName = request.Param("SCRIPT_NAME");
  session->FBaseURL = module_.UrlPath();
  session->FHost = request.Host;
  session->FIsMonitor = monitor;
  if (monitor) module_.Stats().Count(skMonitorSessions, 1);
  if (onePerIP && !monitor) module_.RecentAddressCheck(request.RemoteIP, 0);
  return session;
}

// Mobile devices go to the mobile application when the server has one: answered with a redirect.
bool TZelGUIDispatcher::PlatformSwitch(const TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
  if (!module_.HasMobileMainForm()) return false;
  const bool mobile = IsMobileDevice(DeviceFlags(request.UserAgent));
  if (!mobile || !module_.Options().Contains(soAutoPlatformSwitch)) return false;
  std::string script = request.Param("SCRIPT_NAME");
  if (!script.empty() && script.back() == '/') script.pop_back();
  response.ResponseNo = 200;
  // The script name is request text: escaped, so it can end neither the string nor the script.
  response.ContentText =
      "<script type=\"text/javascript\">window.onunload=null;window.onbeforeunload=null;window.location=\"" +
      JSStringEscape(script + "/m") + "\";</script>";
  return true;
}

void TZelGUIDispatcher::AnswerHealth(TIdHTTPResponseInfo& response) {
  response.ResponseNo = 200;
  response.ContentType = "text/plain";
  response.ContentText = module_.NodeTag().empty() ? "OK" : "OK " + module_.NodeTag();
  response.CacheControl = kNoCacheControl;
  response.Pragma = "no-cache";
}

void TZelGUIDispatcher::CountBytesReceived(const TIdHTTPRequestInfo& request) {
  module_.Stats().Count(skBytesReceived, static_cast<int64_t>(request.RawHeadersText.size()));
}

// ---------------------------------------------------------------- static files

// The file (an expanded or a real path) is one of the server's own that no URL may reach, or one
// a client uploaded (served, it would be the client's page or script on this site).
bool TZelGUIDispatcher::IsRefusedServerFile(const std::string& file) const {
  if (TZelGUICacheFiles::IsInUploadFolder(file)) return true;
  for (const std::string& folder : logFolders_)
    if (PathIsInside(file, folder)) return true;
  for (const std::string& keyFile : tlsFiles_)
    if (file == keyFile) return true;
  return (PathIsInside(file, module_.ServerRootPath()) || PathIsInside(file, realServerRoot_)) &&
         IsPrivateFileExtension(ExtensionOf(file));
}

// The real path of a file reached through a mapping lies outside the mapped folder (a link led out).
bool TZelGUIDispatcher::LeavesItsFolder(const std::string& realFile, const UrlMapping& mapping) const {
  if (mapping.linksLeave) return false;
  // A folder made after start is resolved now.
  const std::string realFolder = !mapping.realFolder.empty() ? mapping.realFolder : RealPath(mapping.folder);
  return !PathIsInside(realFile, realFolder.empty() ? mapping.folder : realFolder);
}

// A session's favicon.ico is written when its browser first asks for it (zelGUIFavicon.h), and only
// for a session that is still listed: a folder written after its session had gone would never be
// erased.
bool TZelGUIDispatcher::WriteMissingFavicon(const std::string& file) {
  const std::string moduleCache = IncludeTrailingDelimiter(ExpandFileName(module_.ModuleCachePath()));
  if (!file.starts_with(moduleCache)) return false;
  const std::string rest = file.substr(moduleCache.size());  // "<session ID>/favicon.ico"
  const size_t slash = rest.find('/');
  if (slash == std::string::npos || rest.compare(slash + 1, std::string::npos, kFaviconFileName) != 0) return false;
  const std::string id = rest.substr(0, slash);
  TZelGUISessionManager* manager = module_.SessionManager();
  if (!manager || !IsSingleFolderName(id)) return false;
  bool written = false;
  manager->Sessions().WithListedSession(id, [&] { written = WriteSessionFavicon(module_, id); });
  return written;
}

// The answer names only what the request asked for, never the file it expanded to: that would name
// the folders above where the request started.
void TZelGUIDispatcher::RefuseFile(const TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response,
                                   const std::string& askedName) {
  const std::string message = "Access denied: " + askedName + ".";
  response.ResponseNo = 401;
  response.ContentType = "text/html";
  response.ContentText = "<html>Access denied: " + HtmlEscape(askedName) + ".</html>";
  module_.Log().Log("HandleFileRequest[" + request.RemoteIP + "]", message);
}

void TZelGUIDispatcher::HandleFileRequest(TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
  CountBytesReceived(request);
  // "\" is a delimiter too, so it cannot steer a path past its prefix.
  const std::string document = NormalizeDelimiters(request.Document);

  // Map the path to a file through the first matching URL prefix, else below the server root.
  const std::string lowerPath = LowerCase(document);
  const UrlMapping* mapping = &rootMapping_;
  std::string rest = document;
  for (const UrlMapping& candidate : urlTable_) {
    if (lowerPath.rfind(candidate.prefix, 0) == 0) {
      mapping = &candidate;
      rest = document.substr(candidate.prefix.size());
      break;
    }
  }
  const std::string& folder = mapping->folder;
  const std::string file = ExpandFileName(folder + rest);
  const std::string askedName = FileNameOf(document);
  const std::string mime = module_.MimeTable().GetFileMIMEType(file);
  const std::string ext = ExtensionOf(file);

  // Refusals: a path that leaves its folder or is not clean text, program files, unknown types,
  // and the server's private files.
  const bool inStartFolder = FolderOf(file) == module_.StartFolder();
  if (document.find('\0') != std::string::npos || !IsValidUtf8(document) || !PathIsInside(file, folder) ||
      (inStartFolder && (ext == ".dll" || ext == ".exe" || Has(mime, "application"))) || ext == ".dll" ||
      mime == TZelMimeTable::kDefaultType || IsRefusedServerFile(file)) {
    RefuseFile(request, response, askedName);
    return;
  }
  // The file system has the last word: a link may lead out of the folder or to a private file.
  if (const std::string real = RealPath(file);
      !real.empty() && (LeavesItsFolder(real, *mapping) || IsRefusedServerFile(real))) {
    RefuseFile(request, response, askedName);
    return;
  }

  struct stat st {};
  const bool found = ::stat(file.c_str(), &st) == 0 || (WriteMissingFavicon(file) && ::stat(file.c_str(), &st) == 0);
  if (!found || !S_ISREG(st.st_mode)) {
    response.ResponseNo = 404;
    response.ContentType = "text/html";
    response.ContentText = "<html>File " + HtmlEscape(askedName) + " not found.</html>";
    module_.Log().Log("HandleFileRequest[" + request.RemoteIP + "]", "File not found: " + file);
    return;
  }

  const bool manifest = mime == "text/cache-manifest";
  const bool download = Has(FolderOf(file), "/$$$/");
  const bool noCache = download || manifest || Has(file, "/$z$z$z/");
  if (!manifest && !download) {
    if (auto since = ParseHttpDate(request.Header("If-Modified-Since"))) {
      const std::time_t modified = st.st_mtime;
      if ((modified > *since ? modified - *since : *since - modified) < 2) {
        response.ResponseNo = 304;
        return;
      }
    }
  }

  const std::optional<TByteRange> range = ParseRangeHeader(request.Header("Range"));
  int64_t rangeStart = range ? range->Start : -1, rangeEnd = range ? range->End : -1;
  const int64_t size = st.st_size;
  TZelHTTPCompression& compression = module_.Compression();
  if (download) {
    response.LastModified = st.st_mtime;
    DateTimeParts p = DecodeDateTime(ToLocalDateTime(std::chrono::system_clock::from_time_t(st.st_mtime)));
    response.ETag = "\"" + FormatDateTime("ddmmyyhhnnsszzz", EncodeDateTime(p)) + "\"";
    response.ContentDisposition = "attachment";
    response.AcceptRanges = "bytes";
  } else {
    response.LastModified = st.st_mtime;
  }

  if (download && rangeStart >= 0) {
    if (rangeEnd < 0 || rangeEnd >= size) rangeEnd = size - 1;
    if (rangeStart > rangeEnd) {  // unsatisfiable: nothing of the file
      response.ResponseNo = 416;
      response.ContentRangeUnits = "bytes";
      response.ContentRangeInstanceLength = size;
      return;
    }
    response.ResponseNo = 206;
    response.ContentRangeUnits = "bytes";
    response.ContentRangeStart = rangeStart;
    response.ContentRangeEnd = rangeEnd;
    response.ContentRangeInstanceLength = size;
    response.ContentStream = std::make_unique<http::TFileContentStream>(file, rangeStart, rangeEnd - rangeStart + 1);
    response.ContentLength = rangeEnd - rangeStart + 1;
  } else {
    const TZelEncodingChoice choice = TZelHTTPCompression::ChooseEncoding(request.AcceptEncoding);
    TZelEncodedContent opened = compression.OpenFile(choice, file, mime);
    response.ContentEncoding = opened.Encoding;
    response.ContentStream = std::move(opened.Stream);
    response.ContentLength = response.ContentStream->Size();
  }

  if (noCache) {
    response.Expires = 0;
    response.CacheControl = kNoCacheControl;
    response.Pragma = "no-cache";
  } else {
    response.Expires = std::time(nullptr) + kThirtyDays;
  }
  response.ContentType = mime;
  if (StartsText("text", mime)) response.ContentType += "; charset=utf-8";

  module_.Stats().Count(skBytesSent, response.ContentLength);
  module_.Stats().SetCompressionRatio(compression.GetRatio());
}

}  // namespace zel
