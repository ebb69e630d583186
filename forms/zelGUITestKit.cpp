/*
 * Drives a form session in process: each simulated browser event becomes a set of request
 * parameters, runs through the same steps, and comes back as the script text of its answer. The
 * firing methods end in RunEvent, which posts the form's field values, calls the handler directly
 * or on a worker, and then releases and renders. Values set by SetField wait in maps until an
 * event of their form posts them. A handler that blocks on the worker leaves its wait open between
 * calls, and later events are processed inside it. The session and main module are shared by all
 * of this and must outlive the worker.
 */
#include "forms/zelGUITestKit.h"

#include <cstdio>
#include <utility>

#include "components/zelGUIFormControl.h"
#include "platform/core/StrUtils.h"

namespace zel {

namespace {
constexpr const char* kScriptName = "SCRIPT_NAME=/app";

// An installed intercept replaces the normal dispatch: HandleJSEvent is then not called from here,
// and the intercept gets the target to work with.
void CallHandler(TExtObject& target, const std::string& eventName) {
  if (target.FHandleEventIntercept)
    target.FHandleEventIntercept(&target, eventName);
  else
    target.HandleJSEvent(eventName);
}
}  // namespace

// The kit's session: on the worker it makes itself and the kit's main module current, and keeps a
// handler's exception for the test thread.
class TZelTestSession::TKitSession : public TExtThread {
 public:
  explicit TKitSession(TZelTestSession& kit) : FKit(kit) {}
  // The current main module is a per-thread pointer, so the constructor's assignment does not
  // reach the worker and it is set again for each event. A null target runs nothing.
  void ExecuteEvent(TExtObject* target, const std::string& eventText) override {
    TSessionScope scope(this);
    TZelGUIMainModule::Current() = FKit.module_.get();
    if (target) CallHandler(*target, eventText);
  }
  // std::current_exception() yields the exception only while it is being handled, so this has to
  // be called from inside a catch block; otherwise failure_ stays null and RunEvent reports
  // nothing.
  void OnError(const std::exception&, const std::string&) override { FKit.failure_ = std::current_exception(); }

 private:
  TZelTestSession& FKit;
};

// Members initialise in declaration order, so the session is already current when a default main
// module is made. With an empty class name no form exists and LastScript() stays empty until the
// first event.
TZelTestSession::TZelTestSession(const std::string& mainFormClass, std::unique_ptr<TZelGUIMainModule> module)
    : sessionOwner_(std::make_unique<TKitSession>(*this)),
      session_(*sessionOwner_),
      scope_(&session_),
      module_(module ? std::move(module) : std::make_unique<TZelGUIMainModule>()) {
  TZelGUIMainModule::Current() = module_.get();
  session_.FParams = {kScriptName};
  if (mainFormClass.empty()) return;
  module_->SetMainFormClass(mainFormClass);
  // The first page: the main form is made and shown, then rendered into the page's script.
  module_->ShowForm(mainFormClass);
  module_->PostEvent();
  lastScript_ = session_.CleanResponse();
}

TZelTestSession::~TZelTestSession() {
  // Reset explicitly because failure_ is declared after pool_ and would otherwise be destroyed
  // before it, while a handler unwinding on the worker could still store its exception there.
  pool_.reset();    // a waiting handler is aborted and unwinds first
  module_.reset();  // its forms next, while the session is still current
}

TZelBaseForm& TZelTestSession::Form(std::string_view className) {
  TZelBaseForm* form = module_->GetFormInstance(className);
  if (!form) throw std::out_of_range("no form of class " + std::string(className));
  return *form;
}

TZelBaseForm* TZelTestSession::FindForm(std::string_view formName) {
  for (TZelBaseForm* form : module_->FormInstances())
    if (SameText(form->Name(), formName)) return form;
  return nullptr;
}

TComponent& TZelTestSession::FindComponentByName(std::string_view name) {
  // Splits at the first dot: "ZelForm1.ZelButton2" looks for ZelButton2 in ZelForm1 only, and an
  // unknown form ends in the throw below. A plain name takes the first form that has it, so a name
  // used in two forms needs the qualified spelling.
  const size_t dot = name.find('.');
  if (dot != std::string_view::npos) {
    TZelBaseForm* form = FindForm(name.substr(0, dot));
    if (TComponent* c = form ? form->FindComponent(name.substr(dot + 1)) : nullptr) return *c;
  } else {
    for (TZelBaseForm* form : module_->FormInstances())
      if (TComponent* c = form->FindComponent(name)) return *c;
  }
  throw std::out_of_range("no component " + std::string(name) + " in the session's forms");
}

void TZelTestSession::SetField(std::string_view formName, const std::string& fieldName, const std::string& value) {
  TZelBaseForm* form = FindForm(formName);
  if (auto* input = form ? dynamic_cast<TZelFormControl*>(form->FindComponent(fieldName)) : nullptr) {
    // The key uses the objects' own names, as PostedValuesOf builds it. Two calls before one event
    // post only the second text, but with the sequence at 2.
    const std::string key = form->Name() + "." + input->Name();
    typed_[key] = value;
    ++sequence_[key];
    return;
  }
  // Reached also when the form does not exist yet. The key is the name as passed, and
  // PostedValuesOf looks it up by the form's Name(), so the spelling must match exactly. Setting a
  // field again replaces its value instead of posting it twice.
  auto& fields = fields_[std::string(formName)];
  for (auto& field : fields)
    if (field.first == fieldName) {
      field.second = value;
      return;
    }
  fields.emplace_back(fieldName, value);
}

// As the client's _gv_: "name=<encoded value>" lines joined by "&", then the session parameter.
// Every input control of the form posts its value object as "\x02<sequence>\x02<state>\x02<text>"
// (the typed text, else the text the server shows).
std::string TZelTestSession::PostedValuesOf(TComponent& form) {
  std::string text;
  for (size_t c = 0; c < form.ComponentCount(); ++c) {
    auto* input = dynamic_cast<TZelFormControl*>(form.Components(c));
    if (!input || !input->ValueObject(0)) continue;
    const std::string key = form.Name() + "." + input->Name();
    auto typed = typed_.find(key);
    const std::string shown = typed != typed_.end() ? typed->second : input->TControl::Text();
    char seq[16];
    // The count is written in hexadecimal, so a tenth change gives "A"; a field never set gets 0.
    // A first typed "abc" is posted, before encoding, as \x02, "1", \x02\x02, "abc", with the
    // state between the last two marks empty.
    std::snprintf(seq, sizeof seq, "%X", sequence_[key]);
    text += input->ValueName(0) + "=" + UrlEncode("\x02" + std::string(seq) + "\x02\x02" + shown) + "&";
    // Typed text is posted once. Later events send the control's own text, so a change the handler
    // made to it is not overwritten by the old input.
    if (typed != typed_.end()) typed_.erase(typed);
  }
  auto it = fields_.find(form.Name());
  if (it != fields_.end())
    for (const auto& [name, value] : it->second) text += name + "=" + UrlEncode(value) + "&";
  return text + "_S_ID=0";
}

std::string TZelTestSession::RunEvent(TExtObject& target, TComponent& formOf, const std::string& eventName,
                                      std::vector<std::string> params, http::TIdHTTPRequestInfo* request) {
  // Clears the request pointer on every way out, exceptions included, because Post keeps the
  // request on its own stack. A handler still waiting after this event therefore finds no current
  // request.
  struct TCurrentRequest {
    TExtThread& session;
    ~TCurrentRequest() { session.FCurrentRequest = nullptr; }
  } current{session_};
  session_.FCurrentRequest = request;
  session_.Response.Clear();
  session_.FIsAjax = true;
  // Building the parameters uses up the typed texts, so they are gone even if the handler then
  // throws.
  session_.FParams = {kScriptName, "_fp_=" + PostedValuesOf(formOf)};
  for (std::string& p : params) session_.FParams.push_back(std::move(p));
  module_->PreEvent();
  if (module_->EnableSynchronousOperations()) {
    if (!pool_) pool_ = std::make_unique<TZelSingleWorkerPool>();
    pool_->RunOnWorker(session_, &target, eventName);
    // Emptied before rethrowing, so the next event does not report the same failure again. An
    // exception on either path skips the release and render below, and LastScript() keeps the
    // previous answer.
    if (std::exception_ptr failure = std::exchange(failure_, nullptr)) std::rethrow_exception(failure);
  } else {
    CallHandler(target, eventName);
  }
  module_->FreeReleasedObjects();
  module_->PostEvent();
  lastScript_ = session_.CleanResponse();
  return lastScript_;
}

std::string TZelTestSession::Fire(std::string_view controlName, const std::string& eventName,
                                  std::vector<std::string> params) {
  return Fire(Find<TZelControl>(controlName), eventName, std::move(params));
}

std::string TZelTestSession::Fire(TZelControl& control, const std::string& eventName, std::vector<std::string> params) {
  TExtObject* mirror = control.JSComponent();
  if (!mirror) throw std::logic_error("control " + control.Name() + " has not been rendered");
  // The owner is taken as the form whose fields go with the event; a control without an owner
  // stands in for it.
  TComponent* form = control.Owner() ? control.Owner() : &control;
  return RunEvent(*mirror, *form, eventName, std::move(params));
}

std::string TZelTestSession::Post(TZelControl& control, const std::string& eventName, const std::string& contentType,
                                  std::string body) {
  TExtObject* mirror = control.JSComponent();
  if (!mirror) throw std::logic_error("control " + control.Name() + " has not been rendered");
  http::TIdHTTPRequestInfo request;
  request.Command = "POST";
  request.ContentType = contentType;
  request.PostBody = std::move(body);
  TComponent* form = control.Owner() ? control.Owner() : &control;
  return RunEvent(*mirror, *form, eventName, {}, &request);
}

std::string TZelTestSession::FireWindow(TZelBaseForm& form, const std::string& eventName,
                                        std::vector<std::string> params) {
  TExtObject* window = form.JSForm().JSComponent();
  if (!window) throw std::logic_error("form " + form.Name() + " has not been rendered");
  return RunEvent(*window, form, eventName, std::move(params));
}

// RunOnWorker comes back only when the handler has finished or waits, so between events a worker
// thread still attached to the session means a waiting handler.
bool TZelTestSession::HandlerWaiting() const { return session_.FWorkerThread != nullptr; }

TZelBaseForm* TZelTestSession::TopWindow() {
  TZelBaseForm* top = nullptr;
  // Stamps grow with each show: with windows shown as 1 and 2 the second is on top, and once it is
  // hidden the first is again.
  for (TZelBaseForm* form : module_->FormInstances())
    if (form->Shown() && (!top || form->JSForm().ShowStamp() > top->JSForm().ShowStamp())) top = form;
  return top;
}

const TZelMessageBox* TZelTestSession::TopBox(TZelBaseForm** formOut) {
  TZelBaseForm* top = nullptr;
  for (TZelBaseForm* form : module_->FormInstances())
    if (form->JSForm().PendingBox() && (!top || form->JSForm().BoxStamp() > top->JSForm().BoxStamp())) top = form;
  if (formOut) *formOut = top;
  // Points into the form's own pending box, so it must not be kept past the event that answers it.
  return top ? &*top->JSForm().PendingBox() : nullptr;
}

std::string TZelTestSession::AnswerBox(const std::string& buttonId, const std::string& text) {
  TZelBaseForm* form = nullptr;
  const TZelMessageBox* box = TopBox(&form);
  if (!box) throw std::logic_error("no box waits for an answer");
  // Event name and parameters are settled before firing, since the answer may do away with the
  // box. For a box that is not a prompt, the text argument is ignored.
  const std::string event = box->IsPrompt ? "promptcallback" : "callback";
  std::vector<std::string> params{"ButtonID=" + buttonId};
  if (box->IsPrompt) params.push_back("text=" + text);
  return FireWindow(*form, event, std::move(params));
}

std::string TZelTestSession::Press(std::string_view controlName) {
  TZelBaseForm* top = TopWindow();
  if (!top) throw std::logic_error("no window is shown");
  // Only the top window is searched, so a control of a window beneath it is reported as missing,
  // even if it exists there.
  auto* control = dynamic_cast<TZelControl*>(top->FindComponent(controlName));
  if (!control) throw std::out_of_range("no control " + std::string(controlName) + " in " + top->Name());
  return Fire(*control, "click");
}

}  // namespace zel
