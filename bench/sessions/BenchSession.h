// The session the session benchmarks drive: its first page answers "id=<ID>" and its events are
// words. "echo" answers "echo;", "nop" does nothing, "wait:X" parks the handler in the session's
// wait until "release:X" arrives, answering "waitingX;" now and "resumedX;" when it ends.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "platform/core/StrUtils.h"
#include "server/zelGUIServer.h"
#include "server/zelGUISessionManager.h"

namespace zel::bench {

class TBenchSession : public TIdExtSession {
 public:
  void HandleRequest(http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response,
                     IZelRequestAdmission* admission = nullptr) override {
    std::lock_guard lock(FLock);  // one request of a session at a time
    TIdExtSession::HandleRequest(request, response, admission);
  }
  bool BeforeHandleRequest() override {
    FIsAjax = GetQuery("Ajax") == "1";
    return true;
  }
  void Home() override { Response.Append("id=" + FSessionId); }
  void HandleEvent() override {
    if (!ServerModule()->SessionManager()->RunOnWorker(*this, nullptr, GetQuery("Evt")))
      throw std::runtime_error("no worker");
  }
  void ExecuteEvent(TExtObject*, const std::string& event) override {
    ++FEventsRun;
    if (event == "nop") return;
    if (event == "echo") {
      Response.Append("echo;");
    } else if (StartsText("wait:", event)) {
      const std::string name = event.substr(5);
      Response.Append("waiting" + name + ";");
      while (!FReleased.contains(name)) WaitForSessionEvent(*this, true);
      FReleased.erase(name);
      Response.Append("resumed" + name + ";");
    } else if (StartsText("release:", event)) {
      FReleased.insert(event.substr(8));
    }
  }
  void OnError(const std::exception&, const std::string& message) override {
    Response.Append("error:" + message + ";");
  }

  // Handlers started on this session (read by the in-process benchmark to check its loop ran).
  int EventsRun() const { return FEventsRun.load(); }

 private:
  std::mutex FLock;
  std::unordered_set<std::string> FReleased;  // touched by one thread at a time: the worker
  std::atomic<int> FEventsRun{0};
};

// The session class the session benchmarks install in their module.
inline std::unique_ptr<TIdExtSession> NewBenchSession() { return std::make_unique<TBenchSession>(); }

}  // namespace zel::bench
