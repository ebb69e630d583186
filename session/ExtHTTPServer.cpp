/*
 * Carries one browser request through a session and keeps the session's registry of named objects.
 * HandleRequest loads the parameters, ServePath picks the home page, the event handler or a file,
 * and FinishRequest closes the request before the text gathered in Response moves to the HTTP
 * response. The registry is a sorted map with a reverse index from object to keys; its changes go
 * through SetEntry so that the two agree. Logout and ExpireIn bring the session's end nearer by
 * setting FLastTimeStamp back.
 */
#include "session/ExtHTTPServer.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/core/StrUtils.h"
#include "platform/http/HttpTypes.h"

namespace zel {

TIdExtSession::TIdExtSession(std::string sessionId) : FSessionId(std::move(sessionId)) {}

// The objects still registered are freed by the class that knows their type (TExtThread); what is
// left here is only names.
TIdExtSession::~TIdExtSession() = default;

std::string TIdExtSession::RegistryKey(std::string_view name) {
  std::string key(name);
  key.erase(std::remove(key.begin(), key.end(), '\x04'), key.end());
  return key;
}

// Sets an entry's object and keeps the reverse index in step.
void TIdExtSession::SetEntry(std::map<std::string, TExtObject*, std::less<>>::iterator entry, TExtObject* obj) {
  // One object may stand under several names, so the pair to drop is recognised by the address of
  // this entry's key. It has to go while entry->second still names the old object.
  if (entry->second) {
    auto [first, last] = FKeysOfObject.equal_range(entry->second);
    for (auto it = first; it != last; ++it)
      if (it->second == &entry->first) {
        FKeysOfObject.erase(it);
        break;
      }
  }
  entry->second = obj;
  if (obj) FKeysOfObject.emplace(obj, &entry->first);
}

void TIdExtSession::AddToGarbage(std::string_view name, TExtObject* obj) {
  auto [entry, added] = FGarbageCollector.try_emplace(RegistryKey(name), nullptr);
  SetEntry(entry, obj);
}

// Changes one entry per call: an object held as "b" and "a" loses "a" and is still found under
// "b".
void TIdExtSession::DeleteFromGarbage(const TExtObject* obj, bool keepReference) {
  if (!obj) return;
  // The first entry in key order that holds obj.
  auto [first, last] = FKeysOfObject.equal_range(obj);
  if (first == last) return;
  std::string key = *first->second;
  for (auto it = first; it != last; ++it) key = std::min(key, *it->second);
  auto entry = FGarbageCollector.find(key);
  // The reverse index points at the key inside the map entry, so its pair is removed before the
  // erase destroys that key.
  SetEntry(entry, nullptr);
  if (!keepReference) FGarbageCollector.erase(entry);
}

// The name stays in the map: ExistsReference still answers true while FindObject gives nullptr.
void TIdExtSession::DeleteFromGarbage(std::string_view name) {
  auto it = FGarbageCollector.find(RegistryKey(name));
  if (it != FGarbageCollector.end()) SetEntry(it, nullptr);
}

TExtObject* TIdExtSession::FindObject(std::string_view name) const {
  auto it = FGarbageCollector.find(RegistryKey(name));
  return it == FGarbageCollector.end() ? nullptr : it->second;
}

bool TIdExtSession::ExistsReference(std::string_view name) const {
  return FGarbageCollector.find(RegistryKey(name)) != FGarbageCollector.end();
}

TExtObject* TIdExtSession::TakeLastGarbage() {
  for (auto it = FGarbageCollector.rbegin(); it != FGarbageCollector.rend(); ++it) {
    if (!it->second) continue;
    TExtObject* obj = it->second;
    // base() of a reverse iterator lies one element further on, so next(it).base() is the forward
    // iterator to the entry that it shows.
    auto entry = std::next(it).base();
    SetEntry(entry, nullptr);
    FGarbageCollector.erase(entry);
    return obj;
  }
  return nullptr;
}

// The first matching line wins and the name is compared case-sensitively. The value runs from the
// first "=", so "a=b=c" gives "b=c"; nothing is decoded here.
std::string TIdExtSession::GetQuery(std::string_view name) const {
  for (const auto& line : FParams) {
    size_t eq = line.find('=');
    if (eq != std::string::npos && std::string_view(line).substr(0, eq) == name) return line.substr(eq + 1);
  }
  return {};
}

void TIdExtSession::CreateInitialized(TZelGUISessions* owner, const std::string& remoteIP,
                                      const std::string& sessionId) {
  FLastTimeStamp = Now();
  FOwner = owner;
  FSessionId = sessionId;
  FRemoteHost = remoteIP;
  // Comes after the owner, ID and address are stored, so an override can build its paths from
  // them.
  SetPaths();
  FNewThread = false;
}

void TIdExtSession::LoadParams(std::string_view unparsed) {
  FParams.clear();
  if (unparsed.empty()) return;
  for (std::string& piece : SplitString(unparsed, '&')) FParams.push_back(std::move(piece));
}

void TIdExtSession::LoadRequestParams(const http::TIdHTTPRequestInfo& request) { LoadParams(request.UnparsedParams); }

std::string TIdExtSession::GetPathInfo() const {
  if (!FCurrentRequest) return {};
  const std::string& document = FCurrentRequest->Document;
  return !document.empty() && document.front() == '/' ? document.substr(1) : document;
}

void TIdExtSession::HandleRequest(http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response,
                                  IZelRequestAdmission*) {
  FCurrentRequest = &request;
  FCurrentResponse = &response;
  Response.Clear();
  LoadRequestParams(request);
  try {
    ServePath();
  } catch (...) {
    FinishRequest();
    throw;
  }
  // Stands outside the try block, so an exception from AfterHandleRequest does not run the hook a
  // second time.
  FinishRequest();
  // A content stream set while serving takes precedence, and a 304 answer carries no body; in both
  // cases the Clear below drops the text.
  if (!response.ContentStream && !Response.Empty() && response.ResponseNo != 304)
    response.ContentText = Response.Take();
  Response.Clear();
}

void TIdExtSession::ServePath() {
  if (!BeforeHandleRequest()) return;
  const std::string path = GetPathInfo();
  if (path.empty()) {
    Home();
  } else if (SameText(path, "handleevent")) {
    // Only failures of the event handler reach OnError; those of Home and ServeFile go straight up
    // to HandleRequest.
    try {
      HandleEvent();
    } catch (const std::exception& e) {
      OnError(e, e.what());
    }
  } else if (!ServeFile(path)) {
    OnNotFound();
  }
}

// Runs after every request, also when serving it failed.
void TIdExtSession::FinishRequest() {
  // The destructor clears the pointers after AfterHandleRequest, even if that throws, so the hook
  // can still read the request.
  struct Clear {
    TIdExtSession& session;
    ~Clear() {
      session.FCurrentRequest = nullptr;
      session.FCurrentResponse = nullptr;
    }
  } clear{*this};
  AfterHandleRequest();
}

std::string TIdExtSession::GetRequestHeader(std::string_view name) const {
  if (!FCurrentRequest) return {};
  std::string header(name);
  if (StartsText("HTTP_", header)) header.erase(0, 5);
  std::replace(header.begin(), header.end(), '_', '-');
  return FCurrentRequest->Header(header);
}

void TIdExtSession::OnError(const std::exception&, const std::string& message) {
  throw std::runtime_error(message);
}

void TIdExtSession::OnNotFound() {
  // The path is shortened before it is escaped, so the cut cannot split an escape sequence.
  Response.Append("alert(\"Method: '" + JSStringEscape(ShortenText(GetPathInfo(), kMaxEchoChars)) + "' not found\");");
}

void TIdExtSession::Logout() {
  Response.Clear();
  Response.Append("window.close();");
  FLastTimeStamp = 0;
}

void TIdExtSession::ExpireIn(int seconds) {
  FTerminated = true;
  // With a time-out of 600000 ms, 30 seconds leave 30000 ms, so the activity time is set 570000 ms
  // back. A longer wish than the time-out is capped at it, which gives the current time. The
  // division turns milliseconds into the days that TDateTime counts.
  const int64_t remainingMs = std::min<int64_t>(int64_t(seconds) * 1000, FSessionTimeoutMs);
  // The time-out counts whole milliseconds beyond the limit, so one more makes 0 seconds expire now.
  FLastTimeStamp = Now() - double(FSessionTimeoutMs - remainingMs + (seconds <= 0 ? 1 : 0)) / 86400000.0;
}

std::string TIdExtSession::MethodURI(std::string_view methodName) const {
  std::string base = GetQuery("SCRIPT_NAME");
  // Exactly one "/" between the base and the name, whichever side brings it.
  if (!base.empty() && base.back() == '/') base.pop_back();
  // "/app/" with "/x" and "/app" with "x" both give "/app/x"; an empty base gives "/x".
  if (methodName.empty() || methodName.front() != '/') base += '/';
  return base + std::string(methodName);
}

}  // namespace zel
