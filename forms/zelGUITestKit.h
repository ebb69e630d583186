// In-process test kit for forms: a session without HTTP or a browser, driven the way the browser
// drives it. For application authors and our own tests:
//
//   zel::RegisterClass<TMainForm>();  ZelRegisterDescriptions_myapp();   // as at start-up
//   zel::TZelTestSession s("TMainForm");             // session, main module, main form shown
//   std::string script = s.Fire("ZelButton8", "click");   // one event, its whole answer
//   TZelButton& ok = s.Find<TZelButton>("ZelForm1.ZelButton2");
//   s.SetField("ZelForm1", "ZelEdit1", "typed");      // sent with the form's next events
//
// Every event runs the session's steps around it: bounds snapshot, the handler (posted field
// values first, as the browser sends them), render of every shown form, release of closed forms.
// The session is current on the constructing thread only; one kit session per test.
//
// Blocking handlers. When the main module enables synchronous operations, events run on a worker
// thread of the kit, as a server runs them: Fire returns once the handler has finished or waits for
// the browser (a modal window, a question); later events are then processed inside that wait, and
// the one that ends it returns the resumed handler's script:
//
//   s.MainModule().SetEnableSynchronousOperations(true);
//   s.Fire("AskButton", "click");                   // the handler waits in MessageDlg
//   s.TopBox()->Message;                            // the question
//   s.AnswerBox("yes");                             // the handler resumes with mrYes
//   s.Press("OK");                                  // a button of the top window
//   s.AnswerBox("ok", "typed");                     // a prompt's text
#pragma once

#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "components/zelGUIClasses.h"
#include "forms/zelGUIForm.h"
#include "forms/zelGUIMainModule.h"
#include "jsmodel/ExtThread.h"
#include "platform/http/HttpTypes.h"
#include "server/zelGUISessionManager.h"

namespace zel {

class TZelTestSession {
 public:
  // A session with a main module of class TZelGUIMainModule (or `module`, made by the caller with
  // no owner); mainFormClass (if not empty) is created, shown and rendered as on the first page.
  explicit TZelTestSession(const std::string& mainFormClass = {}, std::unique_ptr<TZelGUIMainModule> module = {});
  ~TZelTestSession();
  TZelTestSession(const TZelTestSession&) = delete;
  TZelTestSession& operator=(const TZelTestSession&) = delete;

  TZelGUIMainModule& MainModule() { return *module_; }
  TExtThread& Session() { return session_; }
  TZelBaseForm* MainForm() { return module_->MainFormInstance(); }
  // The session's form of that class, created on demand (GetFormInstance).
  TZelBaseForm& Form(std::string_view className);
  // The session's form whose name (object name, e.g. "MainForm") matches; nullptr if none.
  TZelBaseForm* FindForm(std::string_view formName);

  // A component by name: "Control" searches every form of the session (first match in creation
  // order), "Form.Control" that form only. Throws std::out_of_range when there is none.
  TComponent& FindComponentByName(std::string_view name);
  template <class C>
  C& Find(std::string_view name) {
    C* c = dynamic_cast<C*>(&FindComponentByName(name));
    if (!c) throw std::out_of_range("component " + std::string(name) + " is not of the asked class");
    return *c;
  }

  // A value typed by the user into a field of that form. fieldName names an input control of the
  // form (a TZelFormControl such as a TZelEdit): the form's events post every input control of the
  // form as the browser does (under its value name, with its sequence header; the
  // text the page shows: the typed one, or the server's once it sent one). Any other name is
  // posted as it is (name=encoded value) with every later event of that form.
  void SetField(std::string_view formName, const std::string& fieldName, const std::string& value);

  // Fires the control's browser event with extra request parameters ("name=value") and returns the
  // script of the answer. An exception of a handler passes through.
  std::string Fire(std::string_view controlName, const std::string& eventName, std::vector<std::string> params = {});
  std::string Fire(TZelControl& control, const std::string& eventName, std::vector<std::string> params = {});
  // Posts a request body with the control's event, as a browser's form submit does (file
  // uploads: a multipart body and its content type): the handler reads it from the session's
  // current request, which exists only while the event runs.
  std::string Post(TZelControl& control, const std::string& eventName, const std::string& contentType,
                   std::string body);
  // The window half's own events ("close", "move", "resize", ...).
  std::string FireWindow(TZelBaseForm& form, const std::string& eventName, std::vector<std::string> params = {});
  // The script of the first page's form render (constructor) or of the last event.
  const std::string& LastScript() const { return lastScript_; }

  // --- Answering what a handler waits for
  // A handler is on the worker, waiting for the browser.
  bool HandlerWaiting() const;
  // The shown window shown last (the main form when nothing else is shown), or nullptr.
  TZelBaseForm* TopWindow();
  // The box shown last that waits for its answer, and its form; nullptr when none waits.
  const TZelMessageBox* TopBox(TZelBaseForm** form = nullptr);
  // Presses the top box's button ("yes", "no", "ok", "cancel") with text typed into a prompt's
  // field. Throws std::logic_error when no box waits.
  std::string AnswerBox(const std::string& buttonId, const std::string& text = {});
  // Clicks the named control of the top window.
  std::string Press(std::string_view controlName);
  // The window's close tool.
  std::string CloseTool(TZelBaseForm& form) { return FireWindow(form, "beforeclose"); }

 private:
  class TKitSession;
  std::string RunEvent(TExtObject& target, TComponent& formOf, const std::string& eventName,
                       std::vector<std::string> params, http::TIdHTTPRequestInfo* request = nullptr);
  std::string PostedValuesOf(TComponent& form);

  std::unique_ptr<TKitSession> sessionOwner_;
  TExtThread& session_;
  TSessionScope scope_;
  std::unique_ptr<TZelGUIMainModule> module_;
  std::unique_ptr<TZelSingleWorkerPool> pool_;  // made for the first event run on a worker
  std::exception_ptr failure_;                  // a handler's exception on the worker
  std::map<std::string, std::vector<std::pair<std::string, std::string>>, std::less<>> fields_;
  // Per input control ("Form.Control"): typed text not posted yet, and the change count (the
  // browser's per-field sequence).
  std::map<std::string, std::string, std::less<>> typed_;
  std::map<std::string, int, std::less<>> sequence_;
  std::string lastScript_;
};

}  // namespace zel
