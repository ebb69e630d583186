// The session's life cycle: creation with the server module's settings, the per-request set-up
// (application object, main module, cookies, recording), the first page, termination and restart
// answers, logging and destruction.
#include "session/zelGUISession.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ZelJSText.h"
#include "platform/core/Paths.h"
#include "platform/core/StrUtils.h"
#include "platform/http/HttpTypes.h"
#include "server/zelGUICacheFiles.h"
#include "server/zelGUIDispatcher.h"
#include "server/zelGUIServer.h"
#include "server/zelGUISessionManager.h"
#include "server/zelGUIServerUtils.h"
#include "server/zelLogger.h"
#include "session/zelGUIAnswerCache.h"
#include "session/zelGUIApplication.h"

namespace zel {

namespace {

constexpr const char* kSessionIdCookie = "ZEL_GUI_SESSION_ID";
constexpr const char* kEventsWithoutObject =
    "hide;close;beforeclose;timer;move;resize;deactivate;maximize;vpsize;activate;celldblclick;cellclick;select;"
    "blurchange;blur;focus";

// The first comma-separated entry, trimmed.
std::string FirstListEntry(const std::string& list) { return Trim(list.substr(0, list.find(','))); }

bool IsIEAgent(const std::string& agent) {
  return agent.find("MSIE") != std::string::npos || agent.find("IEMobile") != std::string::npos ||
         agent.find("Trident") != std::string::npos;
}

// The same test as the base's browser facts, made before they run: the cookie set must know it
// while the application object is set up.
bool IsAjaxRequest(const http::TIdHTTPRequestInfo& request, bool isUpload) {
  return request.Header("X-Requested-With") == "XMLHttpRequest" || isUpload || request.Param("Ajax") == "1";
}

// The name without any folder part: everything up to its last "\", "/" or ":" removed. "." and ".."
// name no file, so they give "".
std::string BareFileName(const std::string& name) {
  const size_t cut = name.find_last_of("\\/:");
  std::string bare = cut == std::string::npos ? name : name.substr(cut + 1);
  return bare == "." || bare == ".." ? std::string() : bare;
}

std::string EnsureTrailingSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// The unparsed parameters with the session ID's value masked.
std::string MaskSessionId(std::string params) {
  const size_t start = params.find("_S_ID=");
  if (start == std::string::npos) return params;
  const size_t value = start + 6;
  const size_t end = params.find('&', value);
  return params.replace(value, (end == std::string::npos ? params.size() : end) - value, "@@@SESSION_ID@@@");
}

std::string HeaderLines(const http::TIdHTTPRequestInfo& request) {
  std::string text;
  for (const auto& [name, value] : request.RawHeaders) text += name + ": " + value + "\r\n";
  return text;
}

// The page a terminated or restarted browser goes to: the configured or first referring URL, else
// this application's own; "" when not even the host is known.
std::string RestartURL(const TZelGUISession& s) {
  if (!s.FRefererURL.empty()) return s.FRefererURL;
  return s.FHost.empty() ? std::string() : s.ApplicationURL();
}

TZelGUIServerModule& ModuleOf() {
  TZelGUIServerModule* module = ServerModule();
  if (!module) throw EZelSessionException("No server module.");
  return *module;
}

// A fresh application object: cookies loaded, and for the application's own page ("/") the page
// URL's parameters as start parameters.
void CreateApplication(TZelGUISession& s, const http::TIdHTTPRequestInfo& request, bool ajax) {
  s.FApplication = std::make_unique<TZelGUIApplication>(s);
  TZelGUIApplication& app = *s.FApplication;
  app.Cookies().FIsAjax = ajax;
  app.Cookies().Load(request.Cookies);
  std::string document = request.Document;
  if (document.size() > 1 && document.back() == '/') document.pop_back();
  if (document == "/")
    for (size_t i = 0; i < request.Params().Count(); ++i) {
      auto [name, value] = request.Params().Decoded(i);
      app.StartParams.push_back(RemoveMarkers(std::move(name) + "=" + value));
    }
}

// The application's main module (none for a monitor session) and the theme it asks for, kept only
// when its style sheet exists.
void CreateMainModule(TZelGUISession& s) {
  TZelGUIServerModule& module = ModuleOf();
  s.Theme = "default";
  if (!s.FIsMonitor) {
    const TMainModuleClass& mainModuleClass = AppClasses().MainModuleClass;
    if (!mainModuleClass) throw EZelSessionException("ZelServerInstance.MainModuleClass = nil");
    s.FMainModule = mainModuleClass(s);
    s.Theme = s.FMainModule->Theme();
  }
  const std::string sheetTheme = ThemeCSSName(s.Theme, module.ZelPackagesRootPath() + "themes", module.ExtRootPath());
  s.Theme = sheetTheme.empty() ? "default" : sheetTheme;
}

// Recording asked for by the start parameter "_SREC": the record file lies in the records folder
// whatever "_FNAME" says.
void StartRecording(TZelGUISession& s) {
  TZelGUIServerModule& module = ModuleOf();
  if (!module.Options().Contains(soAllowSessionRecording))
    throw EZelSessionException("Sesison Record Option is not enabled.");
  s.FRecording = true;
  s.FRecordStart = Now();
  s.FRecordFolder = module.StartFolder() + "records/";
  ForceDirectories(s.FRecordFolder);
  std::string name = BareFileName(s.FApplication->StartParam("_FNAME"));
  if (name.empty()) name = module.ModuleName() + "-" + FormatDateTime("dd-mm-yyyy-hh-nn-ss", Now()) + ".urc";
  if (ExtractFileExt(name).empty()) name += ".urc";
  s.FRecordFile = s.FRecordFolder + name;
  std::remove(s.FRecordFile.c_str());
}

// A new page starts the client's numbering from 0 again: answers cached for the old page must not
// be taken for the new one's.
void ResetSequence(TZelGUISession& s) {
  s.FCurrentSeq = s.FLastSeq = s.FReceivedSeq = s.FFailedSeq = -1;
  s.FFailedCount = 0;
  if (s.FResponseCache) s.FResponseCache = std::make_unique<TZelAnswerCache>(s.FSeqFolder);
}

}  // namespace

TZelGUISession::TZelGUISession() = default;

TZelGUISession::~TZelGUISession() {
  try {
    FTerminating = true;
    FRequestEvent.Pulse();
    // The session manager has detached the worker already; requests still on their way out of
    // HandleRequest hold pointers into this session.
    while (FActiveRequests.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TSessionScope scope(this);
    TZelGUIApplication* const saved = CurrentApplication();
    TZelGUIApplication* const freed = FApplication.get();
    SetCurrentApplication(freed);
    FMainModule.reset();  // forms first: they belong to the application object
    FApplication.reset();
    SetCurrentApplication(saved == freed ? nullptr : saved);
  } catch (const std::exception& e) {
    if (TZelGUIServerModule* module = ServerModule()) {
      module->Log().Log(FRemoteHost, std::string("Exception raised while destroying session: ") + e.what());
      module->HandleException(nullptr, &e, false, "TZelGUISession.Destroy");
    }
  }
}

void TZelGUISession::CreateInitialized(TZelGUISessions* owner, const std::string& remoteIP,
                                       const std::string& sessionId) {
  TZelGUIServerModule& module = Module();
  FAjaxTimeout = module.AjaxTimeout();
  FRecoverTimeout = FAjaxTimeout * 3 / 2;
  const TZelConnectionFailureRecovery& recovery = module.ConnectionFailureRecovery();
  FRecoveryEnabled = recovery.Enabled();
  FLogEnabled = recovery.LogEnabled();
  FDetailedLog = FRecoveryEnabled && FLogEnabled && recovery.DetailedLog();
  FFullSequenceLog = FRecoveryEnabled && FLogEnabled && recovery.FullSequenceLog();
  FShowAjaxErrors = !module.SuppressErrors().Contains(errAjax);
  FShowObjectErrors = !module.SuppressErrors().Contains(errObjectNotFound);
  FMessageText = module.ServerMessages().TerminateMessage();
  FMessageTemplate = JoinStrings(module.ServerMessages().TerminateTemplate(), "\r\n");
  FEventsWithoutObject = SplitString(kEventsWithoutObject, ';');
  FLibraries = GlobalLibraries();
  FLoaderEntries = GlobalLoaderEntries();
  FLoadingMessage = module.LoadingMessage();
  FUnavailableMessage = module.UnavailableErrMsg();
  HTMLQuirksMode = true;
  if (module.ExtLocale() != "[Auto]") FLanguage = module.ExtLocale();
  FMainFormClass = AppClasses().MainFormClass;
  FLoginFormClass = AppClasses().LoginFormClass;

  TExtThread::CreateInitialized(owner, remoteIP, sessionId);
  CharSet = module.CharSet();
  // Both folders exist from the start: application code may write into its session's cache
  // folder directly. The favicon is written only when the browser asks for it.
  FCacheFolder = module.ModuleCachePath() + FSessionId + "/";
  FSeqFolder = FCacheFolder + "_SEQ/";
  ForceDirectories(FSeqFolder);
  FResponseCache = std::make_unique<TZelAnswerCache>(FSeqFolder);
  FUploadSpace = std::make_shared<TZelUploadSpace>(module.ServerLimits().MaxSessionUploadBytes());
  Touch();
}

// ---------------------------------------------------------------- life cycle

void TZelGUISession::Terminate(const std::string& message) {
  if (!message.empty()) FTerminateMessage = message;
  FTerminating = true;
}

void TZelGUISession::Restart() { FRestart = FTerminating = true; }

void TZelGUISession::ExpireIn(int seconds) { TExtThread::ExpireIn(seconds); }

void TZelGUISession::Touch() { FActivityTick = static_cast<uint64_t>(TickMs()); }

int64_t TZelGUISession::IdleMilliseconds() const { return TickMs() - static_cast<int64_t>(FActivityTick.load()); }

void TZelGUISession::Log(const std::string& text, const std::string& tag) {
  TZelGUIServerModule* module = ServerModule();
  if (!module) return;
  const std::string source = FForwardedFor.empty() ? FRemoteHost : FRemoteHost + "," + FForwardedFor;
  module->Log().LogIn(source, text, tag);
}

bool TZelGUISession::DoSessionTimeout(int& extendMs) { return FMainModule && FMainModule->DoSessionTimeout(extendMs); }

TZelGUIServerModule& TZelGUISession::Module() const { return ModuleOf(); }

// Another session's files, and the answer cache (answers are for the protocol, not for URLs), are
// answered like a missing file.
bool TZelGUISession::MayServeFile(const std::string& file) const {
  if (!PathIsInside(file, ExpandFileName(Module().CacheRootPath()))) return true;
  // Files clients uploaded are never handed out, not even to their own session.
  return PathIsInside(file, ExpandFileName(FCacheFolder)) && !PathIsInside(file, ExpandFileName(FSeqFolder)) &&
         !TZelGUICacheFiles::IsInUploadFolder(file);
}

// ---------------------------------------------------------------- URLs

// On a tagged node the session's own URLs carry the node's segment for the load balancer.
std::string TZelGUISession::MethodURI(std::string_view methodName) const {
  return EnsureTrailingSlash(FBaseURL) + NodeSegment(Module().NodeTag()) + std::string(methodName);
}

std::string TZelGUISession::LocaleFolder() const {
  TZelGUIServerModule* module = ServerModule();
  return module ? EnsureTrailingSlash(module->ExtRootPath()) + "locale/" : std::string();
}

std::string TZelGUISession::ApplicationURL() const {
  return std::string(FSecure ? "https://" : "http://") + FHost + EnsureTrailingSlash(FBaseURL);
}

// ---------------------------------------------------------------- per-request set-up

void TZelGUISession::SetupRequest() {
  const http::TIdHTTPRequestInfo& request = *FCurrentRequest;
  const bool ajax = IsAjaxRequest(request, FIsUpload);
  if (FApplication) {
    SetCurrentApplication(FApplication.get());
    FApplication->Cookies().Load(request.Cookies);
  } else {
    TZelGUIServerModule& module = Module();
    if (FIsMonitor) {
      FMainFormClass = module.OnControlPanelLogin ? "TZelControlLogin" : "TServerControlPanelForm";
      FLoginFormClass.clear();
    } else if (FMainFormClass.empty()) {
      throw EZelSessionException("Application MainForm not found.");
    }
    FUserAgent = request.Header("User-Agent");
    FForwardedFor = FirstListEntry(request.Header("X-Forwarded-For"));
    FDeviceFlags = zel::DeviceFlags(FUserAgent);
    FIsIE = IsIEAgent(FUserAgent);
    CreateApplication(*this, request, ajax);
    if (FApplication->StartParam("_SREC") == "1") StartRecording(*this);
    CreateMainModule(*this);
    if (module.ServerLimits().SessionRestrict() == srOnePerPC && !FIsMonitor)
      FApplication->Cookies().SetCookie(kSessionIdCookie, FSessionId, "/");
    PrepareThemeSheets();
  }
  if (FRecording) RecordRequest();
  FApplication->Cookies().FIsAjax = ajax;
}

// ---------------------------------------------------------------- recording

void TZelGUISession::RecordRequest() {
  const http::TIdHTTPRequestInfo& request = *FCurrentRequest;
  std::string entry = "@@@R\r\n" + FormatDateTime("hh:nn:ss.zzz", Now() - FRecordStart) + "\r\n" + request.Command +
                      "\r\n" + request.Document + "\r\n@@@P\r\n" + MaskSessionId(request.UnparsedParams) +
                      "\r\n@@@H\r\n" + HeaderLines(request);
  if (!request.PostBody.empty()) entry += "@@@D\r\n" + Base64Encode(request.PostBody) + "\r\n";
  entry += "@@@E\r\n\r\n";
  std::ofstream(FRecordFile, std::ios::binary | std::ios::app) << entry;  // write errors are ignored
}

// ---------------------------------------------------------------- first page

void TZelGUISession::Home() {
  ResetSequence(*this);
  if (!FApplication || (!FIsMonitor && !FMainModule) || (FMainModule && FMainModule->HasMainForm())) {
    // A handler of the old page may be waiting on the worker with the forms on its stack: unwind it
    // before they go.
    if (TZelGUISessionManager* manager = Module().SessionManager()) manager->DetachWorker(*this, true);
    FMainModule.reset();
    FApplication.reset();
    CreateApplication(*this, *FCurrentRequest, false);
    CreateMainModule(*this);
  }
  SetCurrentApplication(FApplication.get());
  if (FMainModule) {
    bool handled = false;
    FMainModule->DoBeforeLogin(handled);
    FIsLoginPage = !FLoginFormClass.empty() && !handled && !FIsMonitor;
    FMainModule->ShowForm(FIsLoginPage ? FLoginFormClass : FMainFormClass);
  }
  FPageShown = true;
}

// ---------------------------------------------------------------- termination and restart

void TZelGUISession::BuildTerminationAnswer() {
  if (Module().ServerLimits().SessionRestrict() == srOnePerPC && FApplication)
    FApplication->Cookies().SetCookie(kSessionIdCookie, "", "/");
  ExpireIn(2);
  // A restart answer or an error dialog stays; the cookie script goes with it.
  if (FRestart || FErrorShown) return;
  const std::string cookieScript = FApplication ? FApplication->Cookies().TakePendingScript() : std::string();
  const std::string message = FTerminateMessage.empty() ? FMessageText : FTerminateMessage;
  std::string page;
  if (FMessageTemplate.empty()) {
    page = "\"<html>\"+" + QuoteJS(message) + "+\"</html>\"";
  } else {
    // The URL comes from request headers: escaped so that it stays inside the attribute it fills.
    const std::string html = ReplaceAll(ReplaceAll(FMessageTemplate, "[###message###]", message), "[###url###]",
                                        HtmlEscape(RestartURL(*this)));
    page = QuoteJS(html);
  }
  Response.Assign(cookieScript + "_clat_();var w=window;var dc=w.document;w.onbeforeunload=null;dc.open();dc.write(" +
                  page + ");dc.close();");
}

void TZelGUISession::BuildRestartAnswer() {
  const std::string cookieScript = FApplication ? FApplication->Cookies().RequestScript() : std::string();
  ExpireIn(2);
  const std::string url = RestartURL(*this);
  const std::string leave = url.empty() ? "window.document.close();window.location.reload(true);"
                                        : "window.location=" + QuoteJS(url) + ";";
  Response.Assign(cookieScript + "_clat_();window.onunload=null;window.onbeforeunload=null;" + leave);
}

std::unique_ptr<TIdExtSession> NewZelGUISession() { return std::make_unique<TZelGUISession>(); }

}  // namespace zel
