// The request dispatcher: every HTTP request enters here. In a fixed order it refuses (shutdown,
// blocked address), lets the application's hooks answer, serves a file from one of the mapped
// folders, or takes the session path. It also recycles keep-alive connections after their period
// and feeds the traffic counters.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/core/Events.h"
#include "platform/http/HttpServer.h"
#include "server/zelGUIClientRequests.h"

namespace zel {

class TZelGUIServerModule;
class TZelGUISessions;
class TIdExtSession;

// The connection object of our HTTP server: when the current keep-alive period started, and the
// period's length copied from the settings when the connection was made.
class TZelIdContext : public http::TIdContext {
 public:
  TDateTime KeepAliveStart = 0;  // 0: not started
  int64_t KeepAliveMs = 0;
};

// Device flags from a user-agent text: 1 desktop; 2 mobile device (18 on Android/Silk); phone 4
// (36 iPhone, +128 iPod); tablet 8 (72 iPad); 256 added to results of 32 or more.
int DeviceFlags(const std::string& userAgent);
inline bool IsMobileDevice(int flags) { return (flags & 2) != 0; }

// A request is a file request when its path (without one leading "/") is not empty, is not made
// of ASCII letters only, and contains a ".".
bool IsFileRequest(const std::string& document);

// The health check of a load balancer: 200 "OK" (and the node tag) without a session; 503, like
// every request, once the server is shutting down or paused.
inline constexpr const char* kHealthPath = "/health";

// A tagged node's session URLs start with "/~<tag>/" (after UrlPath); requests built from the ID
// alone carry "_S_ID=<tag>-..." in the query. True when the request line (path or query, never the
// body) names the node nodeTag, and always when nodeTag is empty.
bool RequestLineNamesNode(const http::TIdHTTPRequestInfo& request, const std::string& urlPath,
                          const std::string& nodeTag);

// The path of the web server monitor: "server" in any case.
bool IsMonitorPath(const std::string& document);

// The session ID a request carries: the parameter "_S_ID"; else "_S_ID=" inside the "_fp_" value;
// else "_S_ID=" in the raw parameters, where "__EXECURL__<url-encoded text>&" is first replaced by
// the decoded text.
std::string SessionIdOf(const http::TIdHTTPRequestInfo& request);

// One byte range of a "Range" header: the two numbers around its "-", each -1 when empty or not a
// number.
struct TByteRange {
  int64_t Start = -1;
  int64_t End = -1;
};

// The byte range a "Range" header asks for. Nothing when the header is empty, names another unit
// than "bytes" (or none), or asks for several ranges: such requests are answered with the whole file.
std::optional<TByteRange> ParseRangeHeader(std::string_view header);

class TZelGUIDispatcher {
 public:
  explicit TZelGUIDispatcher(TZelGUIServerModule& module);

  // Hooks this dispatcher into the HTTP server's events.
  void Attach(http::TIdHTTPServer& server);
  // Builds the URL table from the resolved folders (after the roots are known).
  void BuildUrlTable();

  // The command handler for GET, POST and HEAD, and the one for other commands.
  void CommandGet(http::TIdContext& context, http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response);
  void CommandOther(http::TIdContext& context, http::TIdHTTPRequestInfo& request,
                    http::TIdHTTPResponseInfo& response);

  void HandleFileRequest(http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response);
  // The body sink of a request, asked once its head has arrived: only a multipart post to an
  // existing session (ID and address as for any of its requests) gets one, from that session (an
  // upload to one of its mirrors); every other body is read into PostBody.
  std::unique_ptr<http::TBodySink> CreateBodySink(const http::TIdHTTPRequestInfo& request);
  // Asked before any body is read: the session the request's query names, held busy until the
  // request has been answered (nothing when it names none).
  std::shared_ptr<void> HoldBodySession(const http::TIdHTTPRequestInfo& request);

  int InFlight() const { return inFlight_.load(); }
  // The MaxRequests gate: session requests being served at once (waiters queue, first come first
  // served).
  const TFairSemaphore& RequestGate() const { return requestGate_; }

  struct UrlMapping {
    std::string prefix;      // lower case
    std::string folder;      // expanded absolute folder with a trailing "/"
    std::string realFolder;  // the same with its links resolved, when it existed at start
    // Installation folders laid out by the set-up (Ext JS, the framework, its packages) may link to
    // files elsewhere, e.g. the framework folder to the source tree; links in other folders may
    // not lead out of them.
    bool linksLeave = false;
  };
  const std::vector<UrlMapping>& UrlTable() const { return urlTable_; }

 private:
  void RecycleKeepAlive(http::TIdContext& context, http::TIdHTTPResponseInfo& response);
  bool RefuseTooManyParams(const http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response);
  bool RunPreDispatchHooks(http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response);
  void SessionPath(http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response, bool secure);
  std::shared_ptr<TIdExtSession> FindBodySession(const http::TIdHTTPRequestInfo& request);
  TIdExtSession* FindRequestSession(TZelGUISessions& sessions, const http::TIdHTTPRequestInfo& request);
  TIdExtSession* CreateRequestSession(TZelGUISessions& sessions, http::TIdHTTPRequestInfo& request,
                                      http::TIdHTTPResponseInfo& response, bool secure);
  bool PlatformSwitch(const http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response);
  bool IsRefusedServerFile(const std::string& file) const;
  bool WriteMissingFavicon(const std::string& file);
  bool LeavesItsFolder(const std::string& realFile, const UrlMapping& mapping) const;
  void RefuseFile(const http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response,
                  const std::string& askedName);
  void CountBytesReceived(const http::TIdHTTPRequestInfo& request);
  void AnswerHealth(http::TIdHTTPResponseInfo& response);

  TZelGUIServerModule& module_;
  std::vector<UrlMapping> urlTable_;
  UrlMapping rootMapping_;             // everything else: below the server root
  // Never served, by their expanded and by their real paths: the log folder (the log names session
  // IDs), the certificate and key files.
  std::vector<std::string> logFolders_;
  std::vector<std::string> tlsFiles_;
  std::string realServerRoot_;
  std::atomic<int> inFlight_{0};
  TZelClientRequests clientRequests_;  // requests in progress per client of a trusted balancer
  TFairSemaphore requestGate_;
};

}  // namespace zel
