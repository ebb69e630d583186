// The base of every browser session: the request being served and its parameters, the registry of
// server-side mirrors by JS name, the answer under construction, the skeleton of request handling
// with its hook points, and the state the session manager keeps on each session (busy count,
// activity time, expiry, the attached worker and the event the request thread waits on).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/core/Events.h"
#include "platform/http/HttpTypes.h"
#include "session/ResponseText.h"
#include "session/UploadSpace.h"

namespace zel {

// What a mirror's component implements when it takes request bodies itself (file uploads): a
// sink for the body of a request addressed to the mirror, or nullptr to leave the body as it is.
class IZelBodySinkFactory {
 public:
  virtual std::unique_ptr<http::TBodySink> CreateBodySink(const http::TIdHTTPRequestInfo& request) = 0;

 protected:
  ~IZelBodySinkFactory() = default;
};

// The JS model's mirror base. This layer stores pointers to mirrors but never looks inside them.
class TExtObject;
class TZelGUISessions;
class TZelSessionWorkerThread;

// Request text echoed in messages, alerts and log lines is cut to this many characters (escaping
// may make it longer still, so a large request must not turn into a larger answer).
constexpr size_t kMaxEchoChars = 100;

// The server-wide admission of a session request (the dispatcher's MaxRequests gate), held while
// the request is served. A request that has to wait for its own session (another of its requests
// is being processed, or an earlier sequence has not arrived) gives its place back meanwhile, so
// that one session's queue never holds up the other sessions.
class IZelRequestAdmission {
 public:
  virtual bool Held() const = 0;
  virtual void Leave() = 0;  // gives the place back; nothing when not held
  virtual void Enter() = 0;  // waits for a place, first come first served; nothing when held

 protected:
  ~IZelRequestAdmission() = default;
};

class TIdExtSession {
 public:
  explicit TIdExtSession(std::string sessionId = {});
  TIdExtSession(const TIdExtSession&) = delete;
  TIdExtSession& operator=(const TIdExtSession&) = delete;
  virtual ~TIdExtSession();

  // Called by the session list right after construction: activity time, owner, ID and address,
  // then SetPaths.
  virtual void CreateInitialized(TZelGUISessions* owner, const std::string& remoteIP, const std::string& sessionId);

  // --- Request handling
  // Serves one request: parameters loaded, BeforeHandleRequest, then "handleevent" -> HandleEvent,
  // an empty path -> Home, any other path -> a file from the program folder; AfterHandleRequest
  // always runs; Response becomes the response text. admission: the server-wide place the caller
  // holds for the request (none: not gated).
  virtual void HandleRequest(http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response,
                             IZelRequestAdmission* admission = nullptr);
  // The request document without one leading "/".
  virtual std::string GetPathInfo() const;
  // Asked on the connection thread once the head of a request addressed to this session has
  // arrived: a sink for its body (an upload to one of its mirrors), or nullptr for PostBody.
  virtual std::unique_ptr<http::TBodySink> CreateBodySink(const http::TIdHTTPRequestInfo& request) {
    return nullptr;
  }
  virtual void SetRemoteHost(const std::string& value) { FRemoteHost = value; }
  virtual bool BeforeHandleRequest() { return true; }
  virtual void AfterHandleRequest() {}
  // "HTTP_USER_AGENT" reads "User-Agent": a leading "HTTP_" dropped, "_" read as "-"; the raw
  // headers first, then the custom headers. Empty without a current request.
  virtual std::string GetRequestHeader(std::string_view name) const;
  // A failure while serving: the default re-raises it, so the dispatcher answers 500 with the text.
  virtual void OnError(const std::exception& e, const std::string& message);
  // Appends an alert naming the missing method.
  virtual void OnNotFound();
  virtual void SetPaths() {}
  // The URL of a server method: GetQuery("SCRIPT_NAME") + "/" + name, with one "/" between them.
  virtual std::string MethodURI(std::string_view methodName) const;
  virtual void HandleEvent() {}
  virtual void Home() {}
  virtual void Logout();

  // --- Events handed to a worker thread
  // Runs one event's handler on the calling thread (the session's worker): the session makes itself
  // current and dispatches to the target. Exceptions propagate to the caller.
  virtual void ExecuteEvent(TExtObject* target, const std::string& eventText) {}
  // Asked by the time-out purge before the session is destroyed. Returns false when the session
  // has no time-out handler; otherwise extendMs > 0 keeps the session that much longer.
  virtual bool DoSessionTimeout(int& extendMs) { return false; }

  // --- Expiry
  // Marks the session as ending and sets its activity time so that the manager's time-out is
  // reached seconds from now.
  virtual void ExpireIn(int seconds);
  bool Terminated() const { return FTerminated.load(); }
  TDateTime LastTimeStamp() const { return FLastTimeStamp.load(); }
  void SetLastTimeStamp(TDateTime value) { FLastTimeStamp.store(value); }
  int SessionTimeoutMs() const { return FSessionTimeoutMs; }
  void SetSessionTimeoutMs(int ms) { FSessionTimeoutMs = ms; }

  // --- Registry ("garbage list")
  // The key is the name with every U+0004 removed. An entry with an object owns it: the session
  // frees it when it ends (see TExtThread, which knows the type), unless the entry has been cleared
  // or deleted before. An entry may also name no object.
  void AddToGarbage(std::string_view name, TExtObject* obj);
  // Finds the entry holding obj: with keepReference only the object is cleared (the name stays
  // known and the session no longer frees it), otherwise the entry is deleted.
  void DeleteFromGarbage(const TExtObject* obj, bool keepReference);
  // Clears the object of the entry for name.
  void DeleteFromGarbage(std::string_view name);
  TExtObject* FindObject(std::string_view name) const;
  bool ExistsReference(std::string_view name) const;
  size_t GarbageCount() const { return FGarbageCollector.size(); }

  // Request parameters: FParams holds "name=value" lines; GetQuery is empty when absent.
  std::string GetQuery(std::string_view name) const;
  // Loads FParams from an unparsed parameter text, split strictly at "&".
  void LoadParams(std::string_view unparsed);
  // Loads FParams for the request HandleRequest serves: its UnparsedParams as they stand. A session
  // that has loaded them its own way already overrides this.
  virtual void LoadRequestParams(const http::TIdHTTPRequestInfo& request);

  // --- Per-request state
  http::TIdHTTPRequestInfo* FCurrentRequest = nullptr;   // none between requests
  http::TIdHTTPResponseInfo* FCurrentResponse = nullptr;
  bool FNewThread = false;
  std::vector<std::string> FParams;   // "name=value" lines of the request
  bool FIsUpload = false;             // the request is a file upload
  // What the session's uploads keep on disk, shared with the sinks writing them; none: not counted.
  std::shared_ptr<TZelUploadSpace> FUploadSpace;
  bool FIsAjax = false;               // the request being served is an Ajax request
  TResponseText Response;             // the answer under construction

  // --- Identity, set at creation and by the dispatcher
  std::string FSessionId;
  std::string FRemoteHost;
  TZelGUISessions* FOwner = nullptr;
  bool FSecure = false;        // the request came over TLS
  std::string FScriptName;     // request parameter "SCRIPT_NAME"
  std::string FBaseURL;        // the server's UrlPath
  std::string FHost;           // request "Host"
  bool FIsMonitor = false;     // a session of the web server monitor

  // --- Session-manager state
  std::atomic<int> FBusyCount{0};          // requests between lookup and ClearSessionBusy
  std::atomic<bool> FSeenAgain{false};     // a request named the session after its creation
  TZelSessionWorkerThread* FWorkerThread = nullptr;  // guarded by the manager's pool lock
  TAutoResetEvent FSessionEvent;           // the request thread waits here for the worker
  std::atomic<uint64_t> FEventTick{0};     // ms tick of the last event handed to the worker

 protected:
  // Removes and returns the object of the last entry that holds one (its entry is deleted), or
  // nullptr when no entry holds an object. Lets the owner of the type free the registry from the
  // last entry to the first.
  TExtObject* TakeLastGarbage();
  // Serves a file from the program's folder (what any path other than the event and home paths
  // asks for); false when there is none.
  virtual bool ServeFile(const std::string& path);
  // Whether this session may hand out file (an expanded path inside the program's folder that
  // passed the general checks). A session whose folder holds other sessions' files narrows it.
  virtual bool MayServeFile(const std::string& file) const { return true; }

  std::atomic<TDateTime> FLastTimeStamp{0};
  std::atomic<bool> FTerminated{false};
  int FSessionTimeoutMs = 600000;

 private:
  static std::string RegistryKey(std::string_view name);
  void ServePath();
  void FinishRequest();

  void SetEntry(std::map<std::string, TExtObject*, std::less<>>::iterator entry, TExtObject* obj);

  std::map<std::string, TExtObject*, std::less<>> FGarbageCollector;  // sorted by key
  // Reverse index (object -> its keys), so that freeing a mirror does not scan the registry.
  // Each value points at its entry's key in FGarbageCollector (a map's keys stay where they are
  // until erased, and SetEntry drops the reverse entry first), so no name is kept twice.
  std::unordered_multimap<const TExtObject*, const std::string*> FKeysOfObject;
};

}  // namespace zel
