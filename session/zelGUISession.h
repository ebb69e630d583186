// TZelGUISession: the server-side state of one browser session — its application object and main
// module, the libraries its page loads, the sequenced Ajax protocol with its answer cache, logging,
// session recording, and the termination and restart pages.
//
// The implementation is split by concern:
//   zelGUISession.cpp  life cycle, per-request set-up, Home, termination/restart pages, recording
//   zelGUIPage.cpp     the bootstrap page: library and loader registries, settings script, page
//   zelGUIAjax.cpp     the Ajax protocol: sequencing, answer cache, event routing, errors, re-posts
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jsmodel/ExtThread.h"
#include "platform/core/DateTime.h"
#include "platform/core/Events.h"
#include "session/zelGUIAppClasses.h"

namespace zel {

class TZelGUIApplication;
class TZelGUIServerModule;
class TZelAnswerCache;

// One entry of the library or script-loader registry of a page.
struct TZelLibraryEntry {
  std::string Name;   // "@" prefix: style sheet; "*" prefix: raw path; loader: "name=path", "@", "@@", "#"
  uint8_t Flags = 0;  // 1 Ext path, 2 framework, 4 packages, 8 mobile; 16 desktop, 32 mobile, 64 always; 128 async
};

class TZelGUISession : public TExtThread {
 public:
  TZelGUISession();
  // Destruction: terminating, worker detached, waits for active requests, frees the application
  // object and main module, then the mirrors.
  ~TZelGUISession() override;

  void CreateInitialized(TZelGUISessions* owner, const std::string& remoteIP, const std::string& sessionId) override;

  // --- Life cycle
  void Terminate(const std::string& message = {});
  void Restart();
  void ExpireIn(int seconds) override;
  void Touch();                       // activity tick now
  int64_t IdleMilliseconds() const;   // since the last activity tick (wrap-around safe)
  // A log line with the client address (and the forwarded-for address) as source.
  void Log(const std::string& text, const std::string& tag = {});

  // --- Request handling (zelGUIAjax.cpp)
  void HandleRequest(http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response,
                     IZelRequestAdmission* admission = nullptr) override;
  // An upload's body: the sink of the mirror the request's query names ("Obj", with "IsEvent=1"
  // and "Evt=upload"), asked under the session's lock; nullptr for any other request.
  std::unique_ptr<http::TBodySink> CreateBodySink(const http::TIdHTTPRequestInfo& request) override;
  bool BeforeHandleRequest() override;
  // Nothing: ServeRequest has loaded them, decoded, before the base handling runs.
  void LoadRequestParams(const http::TIdHTTPRequestInfo&) override {}
  void AfterHandleRequest() override;
  void HandleEvent() override;
  void DispatchEvent(TExtObject* obj, const std::string& eventName);
  // An event a control refused (it or a container around it is hidden or disabled): the line is
  // logged for the session's first refusal only, so that made-up requests cannot fill the log.
  void LogRefusedEvent(const std::string& line);
  void ExecuteEvent(TExtObject* target, const std::string& eventText) override;
  void OnError(const std::exception& e, const std::string& message) override;
  // Collect component errors during the forms' post-event steps instead of showing each.
  void BeginDeferErrors();
  void DeferError(const std::string& phase, const std::string& component, const std::exception& e);
  void EndDeferErrors();

  // --- First page (zelGUISession.cpp, zelGUIPage.cpp)
  void Home() override;
  std::string MethodURI(std::string_view methodName) const override;
  // The server's own Ext JS folder + "locale/".
  std::string LocaleFolder() const override;
  void AddLibrary(const std::string& name, uint8_t flags);
  void AddLoaderEntry(const std::string& name, uint8_t flags);
  void AddCustomFile(const std::string& line);

  bool DoSessionTimeout(int& extendMs) override;

  // --- Accessors
  TZelGUIApplication* Application() { return FApplication.get(); }
  IZelMainModule* MainModule() { return FMainModule.get(); }
  bool SynchronousOperations() const { return FMainModule && FMainModule->EnableSynchronousOperations(); }
  bool IsTerminating() const { return FTerminating; }
  int64_t CurrentSeq() const { return FCurrentSeq; }
  int64_t LastSeq() const { return FLastSeq; }
  const std::string& ForwardedFor() const { return FForwardedFor; }
  int DeviceFlags() const { return FDeviceFlags; }
  std::string ApplicationURL() const;  // scheme://host + base URL with "/" ensured

  // --- State (names as the protocol and the pages refer to them)
  std::unique_ptr<TZelGUIApplication> FApplication;
  std::unique_ptr<IZelMainModule> FMainModule;
  std::string FMainFormClass, FLoginFormClass;
  std::recursive_mutex FLock;            // held while a request is processed
  TPulseEvent FRequestEvent;             // pulsed after every request: waiting requests re-check
  TAutoResetEvent FSyncEvent;
  std::atomic<int> FActiveRequests{0};
  // Sequence numbers are at most 7FFFFFFF; 64 bits leave room for "the next one" of every number.
  int64_t FCurrentSeq = -1, FLastSeq = -1, FReceivedSeq = -1;
  int64_t FFailedSeq = -1;
  int FFailedCount = 0;
  uint64_t FFailedSince = 0;             // ms tick
  int FAjaxTimeout = 30000, FRecoverTimeout = 45000;
  std::unique_ptr<TZelAnswerCache> FResponseCache;
  std::string FCacheFolder;              // the session's cache folder ("/" at its end)
  std::string FSeqFolder;                // FCacheFolder + "_SEQ/"
  bool FRecoveryEnabled = false, FLogEnabled = false, FDetailedLog = false, FFullSequenceLog = false;
  bool FShowAjaxErrors = true;
  std::string FUserAgent, FForwardedFor;
  int FDeviceFlags = 1;
  bool FIsIE = false;
  std::string FRefererURL;
  std::vector<std::string> FEventsWithoutObject;
  bool FTerminating = false, FRestart = false, FErrorShown = false;
  std::string FMessageText, FMessageTemplate, FTerminateMessage;
  std::vector<std::string> FDeferredErrors;
  bool FDeferringErrors = false;
  std::string FDeferredMessage;
  std::vector<TZelLibraryEntry> FLibraries, FLoaderEntries;
  std::vector<std::string> FCustomFiles;
  std::string FLoadingMessage, FUnavailableMessage;
  std::string FFaviconLink;
  bool FRecording = false;
  TDateTime FRecordStart = 0;
  std::string FRecordFile, FRecordFolder;
  bool FIsLoginPage = false, FPageShown = false;
  bool FIsData = false, FIsUploadEvent = false;   // the event is "data" / "upload"
  std::atomic<uint64_t> FActivityTick{0};

 protected:
  // Per-request set-up before the base handling: current application, client facts, application
  // object and main module on the first request, cookies.
  void SetupRequest();
  // The termination page or restart script as the answer (end of request).
  void BuildTerminationAnswer();
  void BuildRestartAnswer();
  // The bootstrap page around the cleaned script of the first request (zelGUIPage.cpp).
  std::string BuildPage(const std::string& script);
  // The page's response headers: expired, modified now, never cached.
  void SetPageHeaders();
  void PrepareThemeSheets();
  std::string SettingsScript() const;
  void RecordRequest();

  TZelGUIServerModule& Module() const;
  // The cache tree holds every session's files: a session serves only its own, never its answers.
  bool MayServeFile(const std::string& file) const override;

 private:
  // Serves one admitted request (per-request set-up, then the base handling) with the session and
  // its application current; returns an exception of a non-Ajax request for the dispatcher.
  std::exception_ptr ServeRequest(bool ajax, http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response);

  bool FRefusedEventLogged = false;
};

// The global registries the pages start from (units register at start-up).
std::vector<TZelLibraryEntry>& GlobalLibraries();
std::vector<TZelLibraryEntry>& GlobalLoaderEntries();

// The session class of this server: TZelGUISession.
std::unique_ptr<TIdExtSession> NewZelGUISession();

}  // namespace zel
