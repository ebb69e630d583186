// The Ajax event protocol of a session: requests admitted one at a time in sequence order, repeats
// answered from the answer cache, lost sequences given up after bounded waiting, events routed to
// their mirror objects (on the session's worker when blocking calls are enabled), errors shown as
// alerts, re-posts from new windows, and the end-of-request steps that finish the answer.
//
// Parameters. The HTTP layer hands over the raw query (and form body); the session keeps them in
// FParams as "name=value" lines with every value already decoded, so handlers read plain text with
// GetQuery: names and values are decoded with the session's character set (DecodeParam), the client
// queue counters "_qf_", "_qs_", "_qa_", "_qr_" as UTF-8, and "_fp_" only once (percent escapes
// only): its field values are themselves encoded and each is decoded when the form spreads them
// over its controls. "+" stays "+" as DecodeParam has it; the client runtime encodes blanks as %20.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtObject.h"
#include "jsmodel/ZelJSText.h"
#include "platform/core/Abort.h"
#include "platform/core/StrUtils.h"
#include "platform/http/HttpTypes.h"
#include "server/zelGUIServer.h"
#include "server/zelGUIServerStats.h"
#include "server/zelGUISessionManager.h"
#include "session/zelGUIAnswerCache.h"
#include "session/zelGUIApplication.h"
#include "session/zelGUISession.h"

namespace zel {

namespace {

constexpr int kWaitPollMs = 20;               // a waiting request re-checks at least this often
constexpr int64_t kLostWaitMs = 10000;        // how long a request waits for a missing earlier one
constexpr int64_t kResentLostWaitMs = 2000;   // the same for a request the client re-sends
constexpr int kMaxFailedAttempts = 32;        // re-sends of a lost sequence before giving up
// The client sends its requests one after another, so it never has more than a few numbers
// outstanding; a number further ahead than the answer cache reaches cannot be a request of this
// page and is answered as lost at once, without waiting and without changing the session's state.
constexpr int64_t kMaxSeqAhead = 64;
constexpr std::string_view kRePostMarker = "__EXECURL__";
constexpr std::string_view kBase64Prefix = "___BASE64___";
constexpr size_t kMaxAlertChars = 4000;  // an alert longer than a screen helps nobody

std::string Dec(int64_t n) { return std::to_string(n); }

// "_seq_" is hexadecimal; absent, malformed or out of range gives -1 (no ordering).
int64_t ParseSeq(const std::string& text) {
  if (text.empty() || text.size() > 8) return -1;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
  const unsigned long value = std::strtoul(text.c_str(), nullptr, 16);
  return value > 0x7FFFFFFFul ? -1 : static_cast<int64_t>(value);
}

bool IsQueueCounter(std::string_view name) {
  return name == "_qf_" || name == "_qs_" || name == "_qa_" || name == "_qr_";
}

// A parameter's name, decoded (see the top).
std::string DecodedName(std::string_view raw, std::string_view charSet) { return DecodeParam(raw, charSet); }

// A parameter's value, decoded as its name asks (see the top).
std::string DecodedValue(std::string_view name, std::string_view raw, std::string_view charSet) {
  return name == "_fp_"         ? PercentDecode(raw)
         : IsQueueCounter(name) ? DecodeParam(raw, "utf-8")
                                : DecodeParam(raw, charSet);
}

// The request's parameters as "name=value" lines with decoded names and values, read once from the
// request's bounded index of its parameter text.
std::vector<std::string> DecodedParamLines(const http::TRequestParams& params, std::string_view charSet) {
  std::vector<std::string> lines;
  lines.reserve(params.Count());
  for (size_t i = 0; i < params.Count(); ++i) {
    const http::TRawParam raw = params.Raw(i);
    std::string line = DecodedName(raw.Name, charSet);
    if (params.Piece(i).size() > raw.Name.size()) {  // it has a "="
      const std::string value = DecodedValue(line, raw.Value, charSet);
      line.reserve(line.size() + 1 + value.size());
      line += '=';
      line += value;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// The decoded value of the first parameter of that name, or "".
std::string ParamValue(const http::TRequestParams& params, std::string_view name, std::string_view charSet) {
  for (size_t i = 0; i < params.Count(); ++i) {
    const http::TRawParam raw = params.Raw(i);
    if (params.Piece(i).size() > raw.Name.size() && DecodedName(raw.Name, charSet) == name)
      return DecodedValue(name, raw.Value, charSet);
  }
  return {};
}

bool IsMultipart(const http::TIdHTTPRequestInfo& request) {
  return StartsText("multipart/form-data", request.ContentType);
}

// The parameters the protocol reads: an upload's body belongs to the upload, so only its query.
http::TRequestParams ProtocolParams(const http::TIdHTTPRequestInfo& request) {
  return IsMultipart(request) ? http::TRequestParams(request.QueryParams) : request.Params();
}

std::string EnsureDot(std::string message) {
  if (message.empty() || message.back() != '.') message += '.';
  return message;
}

// Calls the mirror's own event handling, or the intercept a helper installed on it.
void CallHandler(TExtObject* obj, const std::string& eventName) {
  if (obj->FHandleEventIntercept)
    obj->FHandleEventIntercept(obj, eventName);
  else
    obj->HandleJSEvent(eventName);
}

// What the protocol reads from one request, fixed when it arrives.
struct TEventRequest {
  int64_t Seq = -1;
  std::string Event;
  bool Resent = false;  // "_f_" = "1": the client sends it again after a failed attempt
  bool Ajax = false;
  bool RePost = false;  // answered with the page that re-posts it, not with script
  bool EventPath = false;  // sent to the session's event path ("HandleEvent")
  int64_t ArrivalTick = 0;
  std::string WaitDiagnostic;
  std::string FailedStatus, FailedStatusText, FailedTimedOut;
  std::string QueueFailed, QueueSent, QueueAnswered, QueueWaiting;
};

TEventRequest ReadEventRequest(const http::TIdHTTPRequestInfo& request, std::string_view charSet) {
  // Only the names asked for are decoded: the event's form values wait for ServeRequest.
  const http::TRequestParams params = ProtocolParams(request);
  auto value = [&](std::string_view name) { return ParamValue(params, name, charSet); };
  TEventRequest r;
  r.Seq = ParseSeq(value("_seq_"));
  // What goes only into log lines is cut, so that a large request cannot make a large log.
  r.Event = ShortenText(value("Evt"), kMaxEchoChars);
  r.Resent = value("_f_") == "1";
  r.Ajax = request.Header("X-Requested-With") == "XMLHttpRequest" || value("Ajax") == "1" || IsMultipart(request);
  r.RePost = request.UnparsedParams.find(kRePostMarker) != std::string::npos || value("__EXCB__") == "1";
  r.EventPath = SameText(std::string_view(request.Document).substr(request.Document.starts_with('/') ? 1 : 0),
                         "handleevent");
  r.ArrivalTick = TickMs();
  r.FailedStatus = ShortenText(value("_fs_"), kMaxEchoChars);
  r.FailedStatusText = ShortenText(value("_fst_"), kMaxEchoChars);
  r.FailedTimedOut = value("_ft_") == "true" ? "true" : "false";
  r.QueueFailed = ShortenText(value("_qf_"), kMaxEchoChars);
  r.QueueSent = ShortenText(value("_qs_"), kMaxEchoChars);
  r.QueueAnswered = ShortenText(value("_qa_"), kMaxEchoChars);
  r.QueueWaiting = ShortenText(value("_qr_"), kMaxEchoChars);
  return r;
}

// What one pass under the session's lock decided for a request.
// Lost: an old sequence whose answer is gone, or one too far ahead; never run (answered "F").
enum class TPassResult { Wait, Process, Cached, Rejected, GivenUp, Lost, Aborted };

// The sequencing rules for one request of a session: its admission in sequence order, the cache,
// the waits and the recovery from lost sequences, with their log lines. Every call but the
// constructor runs under the session's FLock.
class TSequencer {
 public:
  TSequencer(TZelGUISession& session, TEventRequest& request) : s(session), r(request) {}

  // Arrival: the highest sequence received without a gap; the restart URL on the first Ajax
  // request.
  void NoteArrival(const http::TIdHTTPRequestInfo& request) {
    NoteReceived();
    if (r.Ajax && s.FRefererURL.empty()) {
      s.FRefererURL = ServerModule()->UrlReferer();
      if (s.FRefererURL.empty()) s.FRefererURL = RemoveMarkers(request.Header("Referer"));
    }
    LogArrival();
  }

  // One pass: what happens to the request now (the 503, 401 and cached answers are written here).
  TPassResult Decide(http::TIdHTTPResponseInfo& response) {
    if (s.FTerminating || ServerModule()->ShuttingDown()) {
      response.ResponseNo = 503;
      return TPassResult::Aborted;
    }
    NoteReceived();
    s.FCurrentSeq = r.Seq;
    return r.Seq < 0 ? TPassResult::Process : Admit(response);
  }

  // End of a pass that finished the request: the log line and the completed sequence.
  void Finish(TPassResult result) {
    if (s.FFullSequenceLog || r.Resent) {
      if (result == TPassResult::Aborted)
        Log("Aborted");
      else
        Log("Processed: Id: " + Dec(r.Seq) + ", Evt: " + r.Event + ", [" + s.FSessionId + "]");
    }
    const bool completed =
        result != TPassResult::Rejected && result != TPassResult::Aborted && result != TPassResult::Lost;
    if (r.Seq >= 0 && completed && r.Seq > s.FLastSeq) {
      s.FLastSeq = r.Seq;
      if (s.FFullSequenceLog) Log("FLastSequence set:" + Dec(r.Seq));
    }
  }

  void LogProcessing() {
    if (s.FFullSequenceLog || r.Resent) Log("Processing: Id: " + Dec(r.Seq) + ", Evt: " + r.Event);
  }

 private:
  void NoteReceived() {
    if (r.Seq >= 0 && r.Seq == s.FReceivedSeq + 1) s.FReceivedSeq = r.Seq;
  }

  void Log(const std::string& text) { s.Log(text, s.FLogEnabled ? "ConnectionLog" : ""); }

  void LogArrival() {
    if (r.Seq < 0) return;
    if (s.FFullSequenceLog) Log("iSeq: Id: " + Dec(r.Seq) + ", Evt: " + r.Event + ", [" + s.FSessionId + "]");
    if (r.Resent && s.FLogEnabled) {
      std::string line = "Failed Sequence Recovery: SeqId: " + Dec(r.Seq) + ", Event: " + r.Event;
      if (s.FDetailedLog)
        line += ", Status: " + r.FailedStatus + ", StatusText: \"" + r.FailedStatusText + "\"" +
                ", TimedOut: " + r.FailedTimedOut + ", cQs: f:" + r.QueueFailed + ", s:" + r.QueueSent +
                ", a:" + r.QueueAnswered + ", r:" + r.QueueWaiting;
      Log(line);
    }
  }

  // A numbered request: from the cache, now, wait, reject or give up. Only the next expected
  // sequence is new work: an older one was processed (or given up) before and never runs again.
  TPassResult Admit(http::TIdHTTPResponseInfo& response) {
    if (s.FRecoveryEnabled && s.FResponseCache) {
      if (std::optional<std::string> cached = s.FResponseCache->Lookup(r.Seq)) {
        response.ResponseNo = 200;
        response.ContentText = std::move(*cached);
        if (s.FLogEnabled) Log("Sequence sent from cache: " + r.WaitDiagnostic + " SeqId: " + Dec(r.Seq));
        return TPassResult::Cached;
      }
    }
    const int64_t expected = s.FLastSeq + 1;
    if (r.Seq == expected) return TPassResult::Process;
    if (r.Seq < expected || r.Seq > expected + kMaxSeqAhead) return AnswerLost(expected, response);

    // An earlier request has not completed yet.
    const int64_t elapsed = TickMs() - r.ArrivalTick;
    if (!s.FRecoveryEnabled) {
      if (elapsed > kLostWaitMs && s.FActiveRequests.load() == 1) return TPassResult::Process;
      if (elapsed > s.FAjaxTimeout) {
        Log("Internal Error: SEQ WAIT TIMEOUT: " + Dec(elapsed) + " ms");
        return TPassResult::Process;
      }
      return TPassResult::Wait;
    }
    // Once the missing request has arrived it is being processed: wait as long as a request may take.
    const int64_t limit = s.FReceivedSeq >= expected ? s.FAjaxTimeout : r.Resent ? kResentLostWaitMs : kLostWaitMs;
    if (elapsed <= limit) return TPassResult::Wait;
    return GiveUpOrReject(expected, elapsed, response);
  }

  TPassResult AnswerLost(int64_t expected, http::TIdHTTPResponseInfo& response) {
    if (s.FLogEnabled)
      Log("Lost Sequence: " + Dec(r.Seq) + ", Expected: " + Dec(expected) + ", Event: " + r.Event + ", [" +
          s.FSessionId + "]");
    response.ResponseNo = 401;
    response.ContentText = "F";
    return TPassResult::Lost;
  }

  TPassResult GiveUpOrReject(int64_t expected, int64_t elapsed, http::TIdHTTPResponseInfo& response) {
    r.WaitDiagnostic = "TDiff:" + Dec(elapsed) + ", Event: " + r.Event + ", Expected: " + Dec(expected) +
                       ", Received: " + Dec(r.Seq) + ", [" + s.FSessionId + "]";
    if (s.FLogEnabled)
      Log((r.Resent ? "Failed Sequence Recovery : " : "Sequence Error Timeout : ") + r.WaitDiagnostic);
    const int64_t now = TickMs();
    if (s.FFailedSeq == expected) {
      ++s.FFailedCount;
    } else {
      s.FFailedSeq = expected;
      s.FFailedSince = static_cast<uint64_t>(now);
      s.FFailedCount = 0;
      if (s.FLogEnabled) Log("Failed Sequence Reset to: " + Dec(expected));
    }
    const int64_t failedFor = now - static_cast<int64_t>(s.FFailedSince);
    response.ResponseNo = 401;
    if (s.FFailedCount >= kMaxFailedAttempts || failedFor > s.FRecoverTimeout) {
      if (s.FLogEnabled)
        Log("Missing Sequence: Exp:" + Dec(expected) + ", TDiff:" + Dec(failedFor) + "/" + Dec(s.FRecoverTimeout) +
            ", FCnt:" + Dec(s.FFailedCount));
      s.FLastSeq = expected;
      response.ContentText = "F";
      return TPassResult::GivenUp;
    }
    response.ContentText.clear();
    if (s.FDetailedLog)
      Log("Rejected Sequence : " + Dec(r.Seq) + ", Expected: " + Dec(expected) +
          ", RecoverFailureTimeout: " + Dec(s.FRecoverTimeout) + ", FTime: " + Dec(failedFor));
    return TPassResult::Rejected;
  }

  TZelGUISession& s;
  TEventRequest& r;
};

// Takes the session's lock. A request that has to wait for it (another request of the session is
// being processed) gives its server-wide place back first.
std::unique_lock<std::recursive_mutex> LockSession(std::recursive_mutex& lock, IZelRequestAdmission* admission) {
  std::unique_lock held(lock, std::try_to_lock);
  if (!held.owns_lock()) {
    if (admission) admission->Leave();
    held.lock();
  }
  return held;
}

// Counts a request from its arrival to its completion: the session's destruction waits for zero.
class TActiveRequest {
 public:
  explicit TActiveRequest(std::atomic<int>& count) : FCount(count) { ++FCount; }
  ~TActiveRequest() { --FCount; }
  TActiveRequest(const TActiveRequest&) = delete;
  TActiveRequest& operator=(const TActiveRequest&) = delete;

 private:
  std::atomic<int>& FCount;
};

// An Ajax answer is script, and says so: browsers must not guess another type from its text.
void MarkAsScript(http::TIdHTTPResponseInfo& response) {
  response.CustomHeaders.emplace_back("X-Content-Type-Options", "nosniff");
  if (response.ResponseNo == 200 && !response.ContentStream) response.ContentType = "text/javascript";
}

// The server's part after the answer is final: compression (split at the session's ID, which is all
// that tells the first pages of two sessions apart) and the bytes-sent statistics.
void FinishResponse(const http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response,
                    const std::string& sessionId) {
  TZelGUIServerModule& module = *ServerModule();
  module.Compression().CompressResponse(request, response, sessionId);
  const int64_t sent = response.ContentStream ? response.ContentStream->Size()
                                              : static_cast<int64_t>(response.ContentText.size());
  module.Stats().Count(skBytesSent, sent);
  module.Stats().SetCompressionRatio(module.Compression().GetRatio());
}

// The answer so far runs first; the alert shows even when it fails. Its text is bounded (a message
// may carry request text) and names no folder of the server.
void ShowError(TZelGUISession& session, const std::string& message) {
  session.FErrorShown = true;
  session.Response.Insert(session.Response.Begin(), "try{");
  const std::string text = ShortenText(ServerModule()->HideServerPaths(message), kMaxAlertChars);
  session.Response.Append("}finally{alert(" + QuoteJS(EnsureDot(text)) + ");}");
}

void LoadDecodedParams(TZelGUISession& session) {
  if (session.FCurrentRequest)
    session.FParams = DecodedParamLines(ProtocolParams(*session.FCurrentRequest), session.CharSet);
}

bool IsRePost(const TZelGUISession& session) {
  return session.FCurrentRequest &&
         (session.FCurrentRequest->UnparsedParams.find(kRePostMarker) != std::string::npos ||
          session.GetQuery("__EXCB__") == "1");
}

// The target of a re-post request (see RePostPage), or none.
std::optional<std::string> RePostTarget(TZelGUISession& session) {
  const std::string& raw = session.FCurrentRequest->UnparsedParams;
  const size_t marker = raw.find(kRePostMarker);
  if (marker == std::string::npos) {
    if (session.GetQuery("__EXCB__") != "1") return std::nullopt;
    return "HandleEvent?" + ReplaceAll(raw, "&__EXCB__=1", "");
  }
  session.FIsAjax = true;
  size_t from = marker + kRePostMarker.size();
  if (from < raw.size() && raw[from] == '=') ++from;  // written as a parameter: "__EXECURL__=..."
  const size_t end = std::min(raw.find('&', from), raw.size());
  std::string target = PercentDecode(std::string_view(raw).substr(from, end - from));
  std::string before = raw.substr(0, marker);
  if (!before.empty() && before.back() == '&') before.pop_back();
  const std::string after = end < raw.size() ? raw.substr(end + 1) : std::string();
  if (!before.empty()) target += "&" + before;
  if (!after.empty()) target += "&" + after;
  return target;
}

// A request to re-post an event from a new window: the page that posts it into the session's
// hidden frame, or none.
std::optional<std::string> RePostPage(TZelGUISession& session) {
  std::optional<std::string> target = RePostTarget(session);
  if (!target) return std::nullopt;
  std::string url = session.ApplicationURL();
  if (url.empty() || url.back() != '/') url += '/';
  // The target comes from the request: escaped, so it cannot leave the attribute.
  return "<html><form id=\"private\" method=\"POST\" action=\"" + HtmlEscape(url + *target) + "\" target=\"" +
         HtmlEscape("FRM_" + session.FSessionId) + "\">" + "<script>" +
         "document.getElementById(\"private\").submit();" + "window.close();" + "</script>" + "</form>" + "</html>";
}

bool IsEventWithoutObject(const TZelGUISession& session, const std::string& eventName) {
  for (const std::string& name : session.FEventsWithoutObject)
    if (SameText(name, eventName)) return true;
  return false;
}

}  // namespace

// ================================================================ sequenced handling

void TZelGUISession::HandleRequest(http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response,
                                   IZelRequestAdmission* admission) {
  if (Module().ShuttingDown()) {
    response.ResponseNo = 503;
    return;
  }
  TEventRequest r = ReadEventRequest(request, CharSet);
  if (r.EventPath && !r.Ajax && !r.RePost) {
    // The client runtime marks every event request. Without the marks it is a link, a form or
    // another site: refused before it takes a sequence number or reaches a waiting handler, whose
    // wait would serve it.
    response.ResponseNo = 400;
    return;
  }
  TSequencer sequencer(*this, r);
  {
    std::unique_lock lock = LockSession(FLock, admission);
    if (FTerminating) {
      // The session is ending: no more answers, and it goes soon.
      ExpireIn(2);
      response.ResponseNo = 503;
      return;
    }
    sequencer.NoteArrival(request);
  }

  std::exception_ptr failure;
  enum class TPass { Finished, Wait, Again };
  // One pass under the lock. A request waits for its turn without a server-wide place and takes
  // one only once its turn has come (then decides again: the turn may have passed meanwhile).
  auto pass = [&] {
    std::unique_lock lock = LockSession(FLock, admission);
    const TPassResult result = sequencer.Decide(response);
    if (result == TPassResult::Wait) {
      lock.unlock();
      if (admission) admission->Leave();
      return TPass::Wait;
    }
    if (result == TPassResult::Process) {
      if (admission && !admission->Held()) {
        lock.unlock();
        admission->Enter();
        return TPass::Again;
      }
      sequencer.LogProcessing();
      failure = ServeRequest(r.Ajax, request, response);
    }
    sequencer.Finish(result);
    return TPass::Finished;
  };
  {
    TActiveRequest active(FActiveRequests);
    while (true) {
      const uint64_t seen = FRequestEvent.Generation();
      const TPass result = pass();
      if (result == TPass::Finished) break;
      if (result == TPass::Wait) FRequestEvent.WaitFor(kWaitPollMs, seen);
    }
  }
  // Every waiting request re-checks its turn at once. Only finished requests pulse: a pass that
  // keeps waiting changes nothing another waiter needs, and waiters pulsing each other would spin.
  FRequestEvent.Pulse();
  if (failure) std::rethrow_exception(failure);
  if (r.Ajax && !r.RePost) MarkAsScript(response);
  FinishResponse(request, response, FSessionId);
}

// Serves the request: the session's per-request set-up, then the base handling, with this session
// and its application current on the thread. An exception that escapes becomes an alert for an
// Ajax request and for the first page; any other request returns it, to be raised once the lock is
// released.
std::exception_ptr TZelGUISession::ServeRequest(bool ajax, http::TIdHTTPRequestInfo& request,
                                                http::TIdHTTPResponseInfo& response) {
  TSessionScope sessionScope(this);
  TApplicationScope applicationScope(FApplication.get());
  std::exception_ptr failure;
  FCurrentRequest = &request;
  FCurrentResponse = &response;
  FIsUpload = IsMultipart(request);
  FIsData = FIsUploadEvent = false;  // set again by the event routing
  FErrorShown = FDeferringErrors = false;
  FDeferredErrors.clear();
  FDeferredMessage.clear();
  try {
    LoadDecodedParams(*this);
    SetupRequest();
    TExtThread::HandleRequest(request, response);
  } catch (const EAbort&) {
    // A wait that was torn down: nothing to report.
  } catch (const std::exception& e) {
    if (ajax) {
      Response.Clear();
      OnError(e, e.what());
      response.ContentText = CleanResponse();
      Response.Clear();
    } else if (GetPathInfo().empty()) {
      // The first page still comes, with the error as its alert (say, an application without a
      // main form), so the browser shows why instead of a bare server error.
      Response.Clear();
      OnError(e, e.what());
      try {
        PrepareThemeSheets();  // set-up stopped before the page's style sheets and icon
      } catch (const std::exception&) {
        // The page comes without them; the error it shows is the one that matters.
      }
      SetPageHeaders();
      response.ContentText = BuildPage(CleanResponse());
      Response.Clear();
    } else {
      failure = std::current_exception();
    }
  }
  FCurrentRequest = nullptr;
  FCurrentResponse = nullptr;
  return failure;
}

// ================================================================ bodies taken by a mirror

std::unique_ptr<http::TBodySink> TZelGUISession::CreateBodySink(const http::TIdHTTPRequestInfo& request) {
  if (!IsMultipart(request)) return nullptr;
  const http::TRequestParams query(request.QueryParams);
  auto value = [&](std::string_view name) { return ParamValue(query, name, CharSet); };
  if (value("IsEvent") != "1" || !SameText(value("Evt"), "upload")) return nullptr;
  const std::string objName = RemoveNameDelimiters(value("Obj"));
  if (objName.empty()) return nullptr;
  // The lock keeps the session's requests (and the worker they run) away while the mirror and
  // its component are looked at.
  std::lock_guard lock(FLock);
  if (FTerminating || Terminated()) return nullptr;
  TExtObject* obj = FindObject(objName);
  auto* factory = obj ? dynamic_cast<IZelBodySinkFactory*>(obj->FAttachedComponent) : nullptr;
  if (!factory) return nullptr;
  TSessionScope sessionScope(this);
  TApplicationScope applicationScope(FApplication.get());
  return factory->CreateBodySink(request);
}

// ================================================================ before and after a request

bool TZelGUISession::BeforeHandleRequest() {
  bool handled = TExtThread::BeforeHandleRequest();
  if (std::optional<std::string> page = RePostPage(*this)) {
    Response.Assign(*page);
    handled = false;
  }
  if (FMainModule) {
    try {
      FMainModule->DoHandleRequest(handled);
    } catch (const std::exception& e) {
      OnError(e, e.what());
    }
  }
  return handled;
}

void TZelGUISession::AfterHandleRequest() {
  if (FMainModule) {
    FMainModule->FreeReleasedObjects();
    // The main or login form closed in a way that ends the session.
    if (FMainModule->TerminateRequested()) FTerminating = true;
  }
  if (IsRePost(*this)) return;  // the answer is the re-post page as it is

  if (FTerminating) {
    BuildTerminationAnswer();
  } else if (!FIsData && !FIsUploadEvent && FMainModule) {
    BeginDeferErrors();
    FMainModule->PostEvent();
    EndDeferErrors();
  }
  const bool firstPage = !FIsAjax && GetPathInfo().empty();
  if (firstPage) SetPageHeaders();
  if (FApplication) {
    const std::string cookieScript = FApplication->Cookies().Flush(*FCurrentResponse);
    if (!cookieScript.empty()) Response.Append(cookieScript);
  }
  std::string answer = CleanResponse();
  if (firstPage) answer = BuildPage(answer);
  Response.Assign(std::move(answer));
  if (FRestart) BuildRestartAnswer();

  if (GetQuery("base64") == "1" && !Response.Empty())
    Response.Assign(std::string(kBase64Prefix) + Base64Encode(URLPathEncode(Response.Text())));
  if (FRecoveryEnabled && FIsAjax && FCurrentSeq >= 0 && FResponseCache) {
    if (std::optional<std::string> failure = FResponseCache->Store(FCurrentSeq, Response.Text()))
      Log(*failure, FLogEnabled ? "ConnectionLog" : "");
  }
}

// ================================================================ event routing

void TZelGUISession::HandleEvent() {
  if (FMainModule && !FMainModule->HasLoginForm() && !FMainModule->HasMainForm()) {
    // The page belongs to an old or foreign session.
    const TZelServerMessages& messages = Module().ServerMessages();
    FMessageText = messages.InvalidSessionMessage();
    FMessageTemplate = JoinStrings(messages.InvalidSessionTemplate(), "\r\n");
    Terminate();
    return;
  }
  FIsData = FIsUploadEvent = false;
  const std::string eventName = GetQuery("Evt");
  const std::string objName = RemoveNameDelimiters(GetQuery("Obj"));
  TExtObject* obj = FindObject(objName);
  if (!eventName.empty()) {
    if (!obj && (IsEventWithoutObject(*this, eventName) || GetQuery("_a_") == "1")) return;
    FIsData = SameText(eventName, "data");
    FIsUploadEvent = SameText(eventName, "upload");
  }
  if (!FIsData && !FIsUploadEvent && FMainModule) FMainModule->PreEvent();

  if (GetQuery("IsEvent") != "1") return;
  if (obj) {
    DispatchEvent(obj, eventName);
  } else if (SameText(eventName, "data")) {
    Response.Assign("{[]}");
  } else if (FShowObjectErrors) {
    const std::string message = "Event:" + ShortenText(eventName, kMaxEchoChars) +
                                ", Object: " + ShortenText(objName, kMaxEchoChars) +
                                " not found in session list. It could be timed out, refresh page and try again";
    OnError(std::runtime_error(message), message);
  }
}

void TZelGUISession::DispatchEvent(TExtObject* obj, const std::string& eventName) {
  if (SynchronousOperations()) {
    Touch();
    if (TZelGUISessionManager* manager = Module().SessionManager()) manager->RunOnWorker(*this, obj, eventName);
    return;
  }
  CallHandler(obj, eventName);
}

void TZelGUISession::LogRefusedEvent(const std::string& line) {
  if (FRefusedEventLogged) return;
  FRefusedEventLogged = true;
  Log(line + "; later refusals of this session are not logged");
}

// On the session's worker: the same dispatch, with this session current on that thread.
void TZelGUISession::ExecuteEvent(TExtObject* target, const std::string& eventText) {
  TSessionScope scope(this);
  TApplicationScope applicationScope(FApplication.get());
  if (target) CallHandler(target, eventText);
}

// ================================================================ errors

void TZelGUISession::OnError(const std::exception& e, const std::string& message) {
  if (dynamic_cast<const EAbort*>(&e)) return;
  const std::string text = message.empty() ? std::string(e.what()) : message;
  const std::runtime_error reported(text);
  if (Module().HandleException(nullptr, text == e.what() ? &e : &reported, true, "[" + FSessionId + "]")) return;
  FErrorShown = true;
  if (FDeferringErrors) {
    FDeferredMessage = text;
    return;
  }
  ShowError(*this, text);
}

void TZelGUISession::BeginDeferErrors() { FDeferringErrors = true; }

void TZelGUISession::DeferError(const std::string& phase, const std::string& component, const std::exception& e) {
  std::string line;
  if (!phase.empty()) line = phase + " : ";
  if (!component.empty()) line += component + ":";
  line += e.what() + FDeferredMessage;
  FDeferredMessage.clear();
  FDeferredErrors.push_back(std::move(line));
}

void TZelGUISession::EndDeferErrors() {
  FDeferringErrors = false;
  if (!FDeferredMessage.empty()) {
    FDeferredErrors.push_back(FDeferredMessage);
    FDeferredMessage.clear();
  }
  if (FDeferredErrors.empty()) return;
  const std::string message = JoinStrings(FDeferredErrors, "\n");
  FDeferredErrors.clear();
  ShowError(*this, message);
}

}  // namespace zel
