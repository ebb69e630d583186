/*
 * Keeps one session's forms and data modules and the settings that apply to the whole session. The
 * constructor creates the registered data modules, while GetFormInstance creates forms on request
 * and enters them in a shared list. PreEvent and PostEvent walk that list to snapshot bounds and
 * to render. Components due to be freed wait in a second list until FreeReleasedObjects finds that
 * no running code needs them. When a form leaves, its window flags and modal result decide whether
 * the session ends. FindSessionComponent resolves names against the module of the current thread.
 */
#include "forms/zelGUIMainModule.h"

#include <algorithm>
#include <stdexcept>

#include "components/zelGUIClasses.h"
#include "forms/zelGUIForm.h"
#include "forms/zelGUIFormDescription.h"
#include "jsmodel/ExtThread.h"
#include "platform/components/ClassBuilder.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUIServer.h"
#include "server/zelGUISessionManager.h"
#include "session/zelGUIApplication.h"
#include "session/zelGUISession.h"

namespace zel {

namespace {

// Null when the thread has no current session, or when that session is of another kind.
TZelGUISession* CurrentGUISession() { return dynamic_cast<TZelGUISession*>(CurrentSession()); }

}  // namespace

TZelGUIMainModule::TZelGUIMainModule(TZelGUIApplication* application)
    : TComponent(nullptr), FApplication(application) {
  SetName("ZelMainModule");
  mainFormClass_ = AppClasses().MainFormClass;
  loginFormClass_ = AppClasses().LoginFormClass;
  // Set before the data modules are made, so that a lookup through FindSessionComponent during
  // their loading already finds this module.
  Current() = this;
  CreateSessionModules();
}

// One instance of every registered data-module class, in registration order, each read from its
// stored description (references in it resolve within this session).
void TZelGUIMainModule::CreateSessionModules() {
  for (const std::string& name : AppClasses().DataModuleClasses) {
    const TRegisteredClass* registered = FindClass(name);
    if (!registered) throw EZelComponentError("Data module class " + name + " is not registered");
    TComponent& made = InsertComponent(registered->Create(this));
    // Asks for the opRemove notification, with which Notification drops the pointer from
    // sessionModules_ when the module is freed.
    made.FreeNotification(this);
    sessionModules_.push_back(&made);
    // A class without a stored description stays as its constructor left it.
    if (FindFormDescription(name)) LoadFormDescription(made, zdfAncestors, "TComponent");
  }
}

void TZelGUIMainModule::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Only compares pointers, so a component that is not a session module passes through without
  // effect.
  if (operation == opRemove) std::erase(sessionModules_, component);
}

std::string TZelGUIMainModule::BackgroundURL() const {
  return !FBackground.Url().empty() ? FBackground.Url() : FBackground.Picture();
}

std::string TZelGUIMainModule::LoginBackgroundURL() const {
  return !FLoginBackground.Url().empty() ? FLoginBackground.Url() : FLoginBackground.Picture();
}

// Frees the owned components, last one first, while this object is still whole. Left to the base
// destructor, they would go after the lists here were destroyed, and their notifications would no
// longer reach this class's override.
TZelGUIMainModule::~TZelGUIMainModule() {
  while (ComponentCount() > 0) RemoveComponent(*Components(ComponentCount() - 1)).reset();
  if (Current() == this) Current() = nullptr;
}

// The table is built once, at the first call. The theme defaults in it equal the fallbacks used by
// SetTheme and SetTouchTheme, so change them together.
const TClassInfo& TZelGUIMainModule::StaticClassInfo() {
  using M = TZelGUIMainModule;
  static const TClassInfo info =
      TClassBuilder<M>("TZelGUIMainModule", TComponent::StaticClassInfo())
          .String("Theme", &M::Theme, &M::SetTheme, "default")
          .String("TouchTheme", &M::TouchTheme, &M::SetTouchTheme, "sencha-touch")
          .Bool("RecallLastTheme", &M::RecallLastTheme, &M::SetRecallLastTheme, false)
          .Bool("EnableSynchronousOperations", &M::EnableSynchronousOperations, &M::SetEnableSynchronousOperations,
                false)
          .Enum("BackButtonAction", &M::BackButtonAction, &M::SetBackButtonAction, bbaDoNothing,
                {"bbaDoNothing", "bbaWarnUser"})
          .Bool("TerminateOnBrowserClose", &M::TerminateOnBrowserClose, &M::SetTerminateOnBrowserClose, true)
          .Set("DocumentKeyOptions", &M::DocumentKeyOptions, &M::SetDocumentKeyOptions,
               TZelDocumentKeyOptions{dkDisableBackSpace, dkDisableESC},
               {"dkDisableBackSpace", "dkDisableTab", "dkDisableESC", "dkDisableF5", "dkDisableAll"})
          .Set("BrowserOptions", &M::BrowserOptions, &M::SetBrowserOptions, TZelBrowserOptions{},
               {"boDisableMouseRightClick"})
          .Object("NavigateKeys", &M::NavigateKeys)
          .Object("MonitoredKeys", &M::MonitoredKeys)
          .Bool("RTL", &M::RTL, &M::SetRTL, false)
          .Object("Background", &M::Background)
          .Object("LoginBackground", &M::LoginBackground)
          .Event("OnBeforeLogin", &M::OnBeforeLogin)
          .Event("OnHandleRequest", &M::OnHandleRequest)
          .Event("OnSessionTimeout", &M::OnSessionTimeout)
          .Event("OnBrowserClose", &M::OnBrowserClose)
          .Build();
  return info;
}

// Returns a reference so that the constructor and destructor can assign through it. Each call
// first refreshes the thread's pointer from its session; on a thread without one, the last
// assigned value stays.
TZelGUIMainModule*& TZelGUIMainModule::Current() {
  static thread_local TZelGUIMainModule* current = nullptr;
  // A worker thread runs the session's events: the session knows its module there.
  if (TZelGUISession* session = CurrentGUISession())
    if (auto* module = dynamic_cast<TZelGUIMainModule*>(session->MainModule())) current = module;
  return current;
}

void TZelGUIMainModule::LoadSettings() {
  if (FindFormDescription(ClassName())) LoadFormDescription(*this, 2, "TZelGUIMainModule");
  // Comes after the description is read, because the description may set the theme whose
  // properties are fetched here. Without a server module the properties stay as they were.
  if (TZelGUIServerModule* server = ServerModule())
    themeProps_ = server->ThemeManager().GetThemeProps(Theme());
}

// --- Settings ------------------------------------------------------------------------------------

// The cookie comes from the browser: only a theme the server offers is taken from it, so a client
// cannot make the server read (and keep the metrics of) sheets under names of its choosing.
std::string TZelGUIMainModule::ReadTheme(const std::string& stored, const char* cookie) const {
  if (!FRecallLastTheme || !FApplication) return stored;
  const std::string remembered = LowerCase(Trim(FApplication->Cookies().GetCookie(cookie)));
  TZelGUIServerModule* server = ServerModule();
  if (remembered.empty() || !server) return stored;
  const std::vector<std::string> offered = server->ThemeManager().GetThemes();
  const auto found = std::find_if(offered.begin(), offered.end(),
                                  [&](const std::string& name) { return SameText(name, remembered); });
  // The cookie's trimmed, lower-case text is returned, not the server's spelling: " Gray " matches
  // an offered "Gray" and gives "gray".
  return found == offered.end() ? stored : remembered;
}

void TZelGUIMainModule::SetStoredTheme(std::string& stored, const std::string& value, const char* fallback,
                                       const char* cookie) {
  std::string theme = LowerCase(Trim(value));
  // A blank value selects the fallback, so the stored name does not become empty through this
  // setter.
  if (theme.empty()) theme = fallback;
  if (theme == stored) return;
  stored = theme;
  // While the description loads, the value is only stored: writing the cookie then would replace
  // the user's remembered theme with the designed one.
  if (!FRecallLastTheme || !FApplication || ComponentState().Contains(csLoading)) return;
  FApplication->Cookies().SetCookie(cookie, theme, "/");
  // The page's style sheets are chosen when it is served: an Ajax request reloads the application.
  if (FApplication->Cookies().FIsAjax) FApplication->Session().Restart();
}

std::string TZelGUIMainModule::Theme() const { return ReadTheme(FTheme, kThemeCookie); }
void TZelGUIMainModule::SetTheme(const std::string& value) { SetStoredTheme(FTheme, value, "default", kThemeCookie); }
std::string TZelGUIMainModule::TouchTheme() const { return ReadTheme(FTouchTheme, kTouchThemeCookie); }
void TZelGUIMainModule::SetTouchTheme(const std::string& value) {
  SetStoredTheme(FTouchTheme, value, "sencha-touch", kTouchThemeCookie);
}

void TZelGUIMainModule::SetBackButtonAction(TZelBackButtonAction value) {
  if (value == FBackButtonAction) return;
  FBackButtonAction = value;
  // Outside an Ajax request the value is stored and no script is sent.
  if (!FApplication || !FApplication->Cookies().FIsAjax) return;
  FApplication->Session().Response.Assign(value == bbaWarnUser ? "window.onbeforeunload=function(){return \" \"};"
                                                               : "window.onbeforeunload=null;");
}

std::string TZelGUIMainModule::RemoteAddress() const {
  return FApplication ? FApplication->RemoteAddress() : std::string("127.0.0.1");
}

// --- Events --------------------------------------------------------------------------------------

void TZelGUIMainModule::DoBeforeLogin(bool& handled) {
  if (OnBeforeLogin) OnBeforeLogin(this, handled);
}

void TZelGUIMainModule::DoHandleRequest(bool& handled) {
  if (OnHandleRequest) OnHandleRequest(this, handled);
}

// The result tells whether a handler is assigned, not what it decided. The handler changes
// extendMs in place; without one the caller's value is untouched.
bool TZelGUIMainModule::DoSessionTimeout(int& extendMs) {
  if (!OnSessionTimeout) return false;
  OnSessionTimeout(this, extendMs);
  return true;
}

// --- Forms ---------------------------------------------------------------------------------------

void TZelGUIMainModule::ShowForm(const std::string& formClass) {
  if (formClass.empty()) return;  // no form registered: the session reports it
  if (TZelBaseForm* form = GetFormInstance(formClass)) form->Show();
}

void TZelGUIMainModule::PreEvent() {
  // Iterates directly, which holds only as long as SnapshotBounds neither creates nor frees a
  // form.
  for (TZelBaseForm* form : forms_) form->SnapshotBounds();
}

void TZelGUIMainModule::PostEvent() {
  // By index: a render may create or free forms.
  for (size_t i = 0; i < forms_.size(); ++i) forms_[i]->RenderPass();
}

void TZelGUIMainModule::RenderPendingForms() {
  // By index: a render (its OnShow) may create or free forms.
  for (size_t i = 0; i < forms_.size(); ++i)
    if (forms_[i]->JSForm().Configuring()) forms_[i]->RenderPass();
}

// A closed form stays while the handler that called its blocking ShowModal runs (its modal level is
// not above the worker's depth), a blocking call of it is still on the worker's stack, or a handler
// of it or of its controls has not finished. A kept form whose free would end the session ends it
// now: the session's end unwinds those handlers, and the form goes with the session.
void TZelGUIMainModule::FreeReleasedObjects() {
  TExtThread* session = CurrentSession();
  // Without a session the depth is -1. A blocking ShowModal started at depth 1 keeps its form
  // while the depth is 1 or more; at depth 0 the level no longer holds it. The idle level, the
  // largest integer, does not hold a form.
  const int depth = session ? SessionEventDepth(*session) : -1;
  std::vector<TComponent*> released;
  // The loop works on its own copy, because freeing a component can change released_ through
  // UnregisterFormInstance or ReleaseLater.
  released.swap(released_);
  std::vector<TComponent*> kept;
  for (TComponent* component : released) {
    auto* form = dynamic_cast<TZelBaseForm*>(component);
    if (form && (form->JSForm().ModalLevel() <= depth || form->JSForm().BlockingCallActive() ||
                 form->HandlerRunning())) {
      kept.push_back(component);
      if (form->HandlerRunning() && EndsSession(*form)) FTerminateRequested = true;
    } else {
      FreeComponent(component);
    }
  }
  // Kept forms go back into the list and are tested again at the next call.
  for (TComponent* component : kept) ReleaseLater(*component);
}

void TZelGUIMainModule::ReleaseLater(TComponent& component) {
  // Listed once at most, since a second entry would lead to a second free.
  if (std::find(released_.begin(), released_.end(), &component) == released_.end()) released_.push_back(&component);
}

// Class names compare without regard to case. The search does not stop at a match, so among
// several instances the one registered last is returned.
TZelBaseForm* TZelGUIMainModule::GetFormInstance(std::string_view className, bool create) {
  TZelBaseForm* found = nullptr;
  for (TZelBaseForm* form : forms_)
    if (SameText(form->ClassName(), className)) found = form;
  if (found || !create) return found;
  const std::string name(className);
  // A form enters forms_ only after AfterConstruction, so a request for the same class during its
  // construction would not find it and would create another, without end. This check turns that
  // into an error.
  if (std::any_of(creating_.begin(), creating_.end(), [&](const std::string& c) { return SameText(c, name); }))
    throw EZelComponentError("An instance of <" + name + "> already is being created.");
  const TRegisteredClass* registered = FindClass(name);
  if (!registered) throw EZelComponentError("Form class " + name + " is not registered");
  creating_.push_back(name);
  struct TDone {
    std::vector<std::string>& list;
    // Runs on return and on a throw alike. Nested creations finish first, so the last name is the
    // one this call added.
    ~TDone() { list.pop_back(); }
  } done{creating_};
  std::unique_ptr<TComponent> made = registered->Create(this);
  auto* form = dynamic_cast<TZelBaseForm*>(made.get());
  if (!form) throw EZelComponentError(name + " is not a form class");
  InsertComponent(std::move(made));
  try {
    form->AfterConstruction();
  } catch (...) {
    // The module already owns the form here, so it must be freed explicitly; before
    // InsertComponent, the unique_ptr does that.
    FreeComponent(form);
    throw;
  }
  RegisterFormInstance(*form);
  return form;
}

void TZelGUIMainModule::RegisterFormInstance(TZelBaseForm& form) {
  if (IsMainFormClass(form.ClassName())) {
    // The first instance keeps the role; later ones of the class are just listed. A class that is
    // both main and login counts as main.
    if (!mainForm_) mainForm_ = &form;
  } else if (IsLoginFormClass(form.ClassName())) {
    if (!loginForm_) loginForm_ = &form;
  }
  if (std::find(forms_.begin(), forms_.end(), &form) == forms_.end()) forms_.push_back(&form);
}

void TZelGUIMainModule::UnregisterFormInstance(TZelBaseForm& form) {
  // Noted before the erase: a form that was never registered, such as one whose AfterConstruction
  // threw, must not influence the session's end. The flags and modal result are read below, so the
  // form must still be usable during this call.
  const bool listed = std::find(forms_.begin(), forms_.end(), &form) != forms_.end();
  std::erase(forms_, &form);
  std::erase(released_, static_cast<TComponent*>(&form));
  if (mainForm_ == &form) mainForm_ = nullptr;
  if (loginForm_ == &form) loginForm_ = nullptr;
  if (!listed) return;
  const int flags = form.WindowFlags();
  if (flags & (zwfMainForm | zwfLoginForm | zwfFirstWindow)) FTerminateRequested = EndsSession(form);
}

// A main form that was also the first window ends the session whatever its result. A login form or
// other first window ends it unless closed with mrOk, so a successful login goes on. A main form
// that was not first ends it only with mrCancel; mrNone, for example, does not.
bool TZelGUIMainModule::EndsSession(const TZelBaseForm& form) const {
  const int flags = form.WindowFlags();
  const bool main = flags & zwfMainForm, login = flags & zwfLoginForm, first = flags & zwfFirstWindow;
  if (main && first) return true;
  if (login || first) return form.ModalResult() != mrOk;
  if (main) return form.ModalResult() == mrCancel;
  return false;
}

// Hands out consecutive ranges of 128 values: with the counter at b, two calls return b and b +
// 128 and leave it at b + 256.
int TZelGUIMainModule::TakeWindowStackBase() {
  const int base = stackBase_;
  stackBase_ += 128;
  return base;
}

void TZelGUIMainModule::ReleaseWindowStackBase(int base) {
  // Only the range handed out last can be taken back. With b and b + 128 in use, releasing b first
  // changes nothing, and releasing b + 128 then sets the counter to b + 128.
  if (stackBase_ == base + 128) stackBase_ = base;
}

// --- Per-session lookup ----------------------------------------------------------------------------

TComponent* FindSessionComponent(std::string_view name) {
  // Forms are searched before other components, so a form wins when names are equal. A form still
  // loading is passed over, so a name does not resolve to a half-read one.
  TZelGUIMainModule* module = TZelGUIMainModule::Current();
  if (!module) return nullptr;
  for (TZelBaseForm* form : module->FormInstances())
    if (!form->ComponentState().Contains(csLoading) && SameText(form->Name(), name)) return form;
  // The session's data modules: the registered ones (SessionModules) and any other non-form
  // component the application made with the module as owner.
  for (size_t i = 0; i < module->ComponentCount(); ++i) {
    TComponent* c = module->Components(i);
    // Forms are excluded here too; otherwise a loading form skipped above would be found as a
    // component of the module.
    if (!dynamic_cast<TZelBaseForm*>(c) && SameText(c->Name(), name)) return c;
  }
  return nullptr;
}

// One hook serves all sessions, because the function it installs asks Current() for the module at
// each lookup.
void InstallSessionLookup() { SetFindGlobalComponent(&FindSessionComponent); }

}  // namespace zel
