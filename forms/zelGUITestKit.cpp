#include "forms/zelGUITestKit.h"

#include <cstdio>

#include "components/zelGUIFormControl.h"
#include "platform/core/StrUtils.h"

namespace zel {

namespace {
constexpr const char* kScriptName = "SCRIPT_NAME=/app";
}  // namespace

TZelTestSession::TZelTestSession(const std::string& mainFormClass, std::unique_ptr<TZelGUIMainModule> module)
    : scope_(&session_), module_(module ? std::move(module) : std::make_unique<TZelGUIMainModule>()) {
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
  module_.reset();  // its forms first, while the session is still current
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
    const std::string key = form->Name() + "." + input->Name();
    typed_[key] = value;
    ++sequence_[key];
    return;
  }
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
    std::snprintf(seq, sizeof seq, "%X", sequence_[key]);
    text += input->ValueName(0) + "=" + UrlEncode("\x02" + std::string(seq) + "\x02\x02" + shown) + "&";
    if (typed != typed_.end()) typed_.erase(typed);
  }
  auto it = fields_.find(form.Name());
  if (it != fields_.end())
    for (const auto& [name, value] : it->second) text += name + "=" + UrlEncode(value) + "&";
  return text + "_S_ID=0";
}

std::string TZelTestSession::RunEvent(TExtObject& target, TComponent& formOf, const std::string& eventName,
                                      std::vector<std::string> params) {
  session_.Response.Clear();
  session_.FIsAjax = true;
  session_.FParams = {kScriptName, "_fp_=" + PostedValuesOf(formOf)};
  for (std::string& p : params) session_.FParams.push_back(std::move(p));
  module_->PreEvent();
  if (target.FHandleEventIntercept)
    target.FHandleEventIntercept(&target, eventName);
  else
    target.HandleJSEvent(eventName);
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
  TComponent* form = control.Owner() ? control.Owner() : &control;
  return RunEvent(*mirror, *form, eventName, std::move(params));
}

std::string TZelTestSession::FireWindow(TZelBaseForm& form, const std::string& eventName,
                                        std::vector<std::string> params) {
  TExtObject* window = form.JSForm().JSComponent();
  if (!window) throw std::logic_error("form " + form.Name() + " has not been rendered");
  return RunEvent(*window, form, eventName, std::move(params));
}

}  // namespace zel
