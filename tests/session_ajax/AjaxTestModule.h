// A main module for the protocol tests: its "form" is two mirrors registered under fixed names,
// "BTN" and "TMP", whose events run the handlers below and record what ran.
//
//   click   appends "clicked(<n>);" (n: the request parameter "n")
//   long    appends a statement of 400 characters
//   echo    appends "echo(<the parameter named by 'p', quoted>);"
//   throw   appends "partial();" and fails with "Handler failed"
//   wait    appends "waiting;", waits on the worker until "release" ran, then appends "resumed;"
//   release appends "released;"
//   free    frees the mirror "TMP"
//   end     ends the session
//   forget  the main form is gone (as after a page of another session)
//   defer   the forms' post-event step reports two component errors
//   lost    fails with a message naming a file in the session's cache folder
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtObject.h"
#include "server/zelGUISessionManager.h"
#include "session/zelGUIAppClasses.h"
#include "session/zelGUISession.h"

namespace zel::test {

// What the handlers of all sessions did, for the test to read.
struct TAjaxHandlerLog {
  std::mutex Lock;
  std::vector<std::string> Runs;  // "event:n" in the order the handlers ran

  void Add(const std::string& run) {
    std::lock_guard lock(Lock);
    Runs.push_back(run);
  }
  std::vector<std::string> Snapshot() {
    std::lock_guard lock(Lock);
    return Runs;
  }
  int Count(const std::string& prefix) {
    std::lock_guard lock(Lock);
    int n = 0;
    for (const std::string& run : Runs)
      if (run.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  void Clear() {
    std::lock_guard lock(Lock);
    Runs.clear();
  }
};

inline TAjaxHandlerLog& AjaxHandlerLog() {
  static TAjaxHandlerLog log;
  return log;
}

class TAjaxTestMainModule : public IZelMainModule {
 public:
  TAjaxTestMainModule(TZelGUISession& session, bool synchronous) : FSession(session), FSynchronous(synchronous) {}

  bool EnableSynchronousOperations() const override { return FSynchronous; }
  bool HasMainForm() const override { return FShown; }
  bool HasLoginForm() const override { return false; }
  bool TerminateRequested() const override { return FTerminate; }

  void ShowForm(const std::string&) override {
    FShown = true;
    AddMirror("BTN");
    AddMirror("TMP");
  }

  void PostEvent() override {
    if (!FDefer) return;
    FDefer = false;
    FSession.DeferError("Render", "Btn1:TZelButton", std::runtime_error("bad size"));
    FSession.DeferError("", "TZelPanel", std::runtime_error("no parent"));
  }

 private:
  // The session registry owns the mirror; freeing it takes it out of the registry.
  void AddMirror(const std::string& name) {
    auto* mirror = new TExtObject();
    mirror->FJSName = name;
    mirror->FHandleEventIntercept = [this](TExtObject*, const std::string& event) { Handle(event); };
    FSession.AddToGarbage(name, mirror);
  }

  void Emit(const std::string& js) { FSession.Response.Append(js); }

  void Handle(const std::string& event) {
    AjaxHandlerLog().Add(event + ":" + FSession.GetQuery("n"));
    if (event == "click") {
      Emit("clicked(" + FSession.GetQuery("n") + ");");
    } else if (event == "long") {
      Emit("long(\"" + std::string(400 - 9, 'x') + "\");");
    } else if (event == "echo") {
      Emit("echo(" + QuoteJS(FSession.GetQuery(FSession.GetQuery("p"))) + ");");
    } else if (event == "throw") {
      Emit("partial();");
      throw std::runtime_error("Handler failed");
    } else if (event == "wait") {
      Emit("waiting;");
      while (!FReleased) WaitForSessionEvent(FSession, true);
      Emit("resumed;");
    } else if (event == "release") {
      FReleased = true;
      Emit("released;");
    } else if (event == "free") {
      delete FSession.FindObject("TMP");
    } else if (event == "end") {
      FSession.Terminate("Bye");
    } else if (event == "closemain") {  // the main form closed: the main module asks to end
      FTerminate = true;
    } else if (event == "forget") {
      FShown = false;
    } else if (event == "defer") {
      Emit("deferred();");
      FDefer = true;
    } else if (event == "lost") {
      throw std::runtime_error("Cannot open \"" + FSession.FCacheFolder + "x.txt\"");
    }
  }

  TZelGUISession& FSession;
  const bool FSynchronous;
  bool FShown = false;
  bool FDefer = false;
  bool FTerminate = false;
  bool FReleased = false;  // touched only by the session's handlers, one at a time
};

}  // namespace zel::test
