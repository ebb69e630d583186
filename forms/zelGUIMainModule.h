// The session's main module: the per-session settings that are not form properties (themes, key
// handling, browser close and back button, blocking calls), the registry of the session's form
// instances (it owns them: a form's owner is its main module), the per-session lookup of forms by
// name and the render steps around every event. The application derives its own class (e.g.
// TZelMainModule) and keeps its settings in a stored description of that class.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/zelGUITypes.h"
#include "platform/components/Component.h"
#include "platform/core/CompactFunction.h"
#include "session/zelGUIAppClasses.h"
#include "themes/zelGUITheme.h"

namespace zel {

class TZelBaseForm;
class TExtObject;
class TZelGUIApplication;

enum TZelDocumentKeyOption { dkDisableBackSpace, dkDisableTab, dkDisableESC, dkDisableF5, dkDisableAll };
using TZelDocumentKeyOptions = TSet<TZelDocumentKeyOption>;
enum TZelBrowserOption { boDisableMouseRightClick };
using TZelBrowserOptions = TSet<TZelBrowserOption>;
enum TZelBackButtonAction { bbaDoNothing, bbaWarnUser };

// The cookies holding the last theme (RecallLastTheme).
inline constexpr const char* kThemeCookie = "__current_theme";
inline constexpr const char* kTouchThemeCookie = "__current_touch_theme";

class TZelGUIMainModule : public TComponent, public IZelMainModule {
 public:
  // application: the session's application object (nullptr in tests without a session); the
  // module becomes this thread's current one. Form classes come from the registry (AppClasses()).
  explicit TZelGUIMainModule(TZelGUIApplication* application = nullptr);
  // The forms go first, while the module can still take their unregistration.
  ~TZelGUIMainModule() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // The main module of the session the calling thread serves (the per-thread value a request or
  // worker thread sets through the session; else the one last made on this thread), or nullptr.
  static TZelGUIMainModule*& Current();

  // Loads the stored description of the module's class, when it has one (settings of the
  // application's module). The session's factory calls it once the object is complete.
  void LoadSettings();

  // --- IZelMainModule
  bool EnableSynchronousOperations() const override { return FSynchronous; }
  std::string Theme() const override;
  bool RTL() const override { return FRTL; }
  bool TerminateOnBrowserClose() const override { return FTerminateOnBrowserClose; }
  bool WarnOnBackButton() const override { return FBackButtonAction == bbaWarnUser; }
  bool HasMainForm() const override { return MainFormInstance() != nullptr; }
  bool HasLoginForm() const override { return LoginFormInstance() != nullptr; }
  // The session's first page: creates the form of that class (when missing) and shows it.
  void ShowForm(const std::string& formClass) override;
  // Before an event every form's bounds count as sent; after it every form renders what changed
  // (a form created during the event renders first and shows); released forms go before that.
  void PreEvent() override;
  void PostEvent() override;
  void FreeReleasedObjects() override;
  bool TerminateRequested() const override { return FTerminateRequested; }
  void DoBeforeLogin(bool& handled) override;
  void DoHandleRequest(bool& handled) override;
  bool DoSessionTimeout(int& extendMs) override;

  // --- Settings
  void SetEnableSynchronousOperations(bool value) { FSynchronous = value; }
  // Trimmed and lower-cased, empty becomes the default; with RecallLastTheme the cookie remembers
  // it (and an Ajax request reloads the application so that the new theme takes effect).
  void SetTheme(const std::string& value);
  std::string TouchTheme() const;
  void SetTouchTheme(const std::string& value);
  bool RecallLastTheme() const { return FRecallLastTheme; }
  void SetRecallLastTheme(bool value) { FRecallLastTheme = value; }
  TZelBackButtonAction BackButtonAction() const { return FBackButtonAction; }
  // On an Ajax request a change installs or removes the browser's leave-page question at once.
  void SetBackButtonAction(TZelBackButtonAction value);
  void SetTerminateOnBrowserClose(bool value) { FTerminateOnBrowserClose = value; }
  void SetRTL(bool value) { FRTL = value; }
  TZelDocumentKeyOptions DocumentKeyOptions() const { return keyOptions_; }
  void SetDocumentKeyOptions(TZelDocumentKeyOptions value) { keyOptions_ = value; }
  TZelBrowserOptions BrowserOptions() const { return browserOptions_; }
  void SetBrowserOptions(TZelBrowserOptions value) { browserOptions_ = value; }
  TZelNavigateKeys& NavigateKeys() { return navigateKeys_; }
  TZelMonitoredKeys& MonitoredKeys() { return monitoredKeys_; }
  // The session's theme metrics (the defaults until the server's theme manager gives others).
  const TZelThemeProps& ThemeProps() { return themeProps_; }
  void SetThemeProps(const TZelThemeProps& props) { themeProps_ = props; }
  // Pictures behind the main form's windows and behind the login form: a URL, or a path the
  // page can load (e.g. "files/bg.png"). Empty: none.
  TZelPicture& Background() { return FBackground; }
  TZelPicture& LoginBackground() { return FLoginBackground; }
  std::string BackgroundURL() const;
  std::string LoginBackgroundURL() const override;
  // The session's data modules: one instance of each registered data-module class (AppClasses()),
  // made with the module, owned by it and read from their stored descriptions.
  const std::vector<TComponent*>& SessionModules() const { return sessionModules_; }
  TZelGUIApplication* Application() const { return FApplication; }
  // The session application's remote address, "127.0.0.1" without one.
  std::string RemoteAddress() const;

  // --- Events (Sender: this module)
  // One pointer each while unassigned (a session holds its own main module).
  TCompactFunction<void(TComponent* sender, bool& handled)> OnBeforeLogin;
  TCompactFunction<void(TComponent* session, bool& handled)> OnHandleRequest;
  TCompactFunction<void(TComponent* session, int& extendMs)> OnSessionTimeout;
  TCompactFunction<void(TComponent* sender)> OnBrowserClose;

  // --- Form registry
  // The session's instance of exactly that class (a derived class does not match), created when
  // missing and create is set (class names compare case-insensitively). Creating a class from
  // within its own creation throws "An instance of <Class> already is being created."; a name that
  // is not a registered form class throws.
  TZelBaseForm* GetFormInstance(std::string_view className, bool create = true);
  template <class F>
  F* GetFormInstance(bool create = true) {
    return static_cast<F*>(GetFormInstance(F::StaticClassInfo().Name(), create));
  }
  // Files the form as main or login form by its class; appends it to the instance list once.
  void RegisterFormInstance(TZelBaseForm& form);
  // Called while a form is destroyed: leaves the list, and the closing of the main or login form
  // decides whether the session ends (TerminateRequested).
  void UnregisterFormInstance(TZelBaseForm& form);
  // Whether freeing the form, closed as it is now, ends the session (the main or login form).
  bool EndsSession(const TZelBaseForm& form) const;
  const std::vector<TZelBaseForm*>& FormInstances() const { return forms_; }
  TZelBaseForm* MainFormInstance() const { return mainForm_; }
  TZelBaseForm* LoginFormInstance() const { return loginForm_; }
  const std::string& MainFormClass() const { return mainFormClass_; }
  const std::string& LoginFormClass() const { return loginFormClass_; }
  void SetMainFormClass(const std::string& c) { mainFormClass_ = c; }
  void SetLoginFormClass(const std::string& c) { loginFormClass_ = c; }
  bool IsMainFormClass(std::string_view c) const { return !c.empty() && c == mainFormClass_; }
  bool IsLoginFormClass(std::string_view c) const { return !c.empty() && c == loginFormClass_; }
  bool StartedWithLoginForm() const { return !loginFormClass_.empty(); }
  // Stacking ranges of the session's windows: 128 each from 10 up, given back from the top only.
  int TakeWindowStackBase();
  void ReleaseWindowStackBase(int base);
  int WindowStackBase() const { return stackBase_; }
  // Frees the component after the current event (FreeReleasedObjects). A form waits longer: until
  // the handler that called its blocking ShowModal has finished and no blocking call of it is on
  // the worker's stack.
  void ReleaseLater(TComponent& component);
  // The form is shown again: it stays.
  void CancelRelease(TComponent& component) { std::erase(released_, &component); }
  // Renders, on the calling thread, the forms whose first render is still pending (a blocking call
  // does this on the worker before it waits).
  void RenderPendingForms();
  // Increasing numbers ordering the shows of windows and boxes.
  uint64_t NextShowStamp() { return ++showStamp_; }
  TExtObject* PageViewport() const { return viewport_; }
  void SetPageViewport(TExtObject* viewport) { viewport_ = viewport; }

  // Set by the forms' own tests; the registry and the settings above use them.
  std::string mainFormClass_, loginFormClass_;
  TZelBaseForm* mainForm_ = nullptr;
  TZelBaseForm* loginForm_ = nullptr;
  std::vector<TComponent*> released_;
  TZelDocumentKeyOptions keyOptions_{dkDisableBackSpace, dkDisableESC};
  TZelBrowserOptions browserOptions_;
  TZelThemeProps themeProps_;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void CreateSessionModules();
  void SetStoredTheme(std::string& stored, const std::string& value, const char* fallback, const char* cookie);
  std::string ReadTheme(const std::string& stored, const char* cookie) const;

  TZelGUIApplication* FApplication = nullptr;
  std::string FTheme = "default", FTouchTheme = "sencha-touch";
  bool FRecallLastTheme = false;
  bool FSynchronous = false;
  TZelBackButtonAction FBackButtonAction = bbaDoNothing;
  bool FTerminateOnBrowserClose = true;
  bool FRTL = false;
  bool FTerminateRequested = false;
  std::vector<TZelBaseForm*> forms_;
  std::vector<std::string> creating_;  // classes whose instance is being created now
  int stackBase_ = 10;
  uint64_t showStamp_ = 0;
  TExtObject* viewport_ = nullptr;
  TZelNavigateKeys navigateKeys_;
  TZelMonitoredKeys monitoredKeys_;
  TZelPicture FBackground, FLoginBackground;
  std::vector<TComponent*> sessionModules_;
};

// The current session's form or data module of that name (case-insensitive; forms still being
// read are skipped), or nullptr. Installed as the reader's global hook by InstallSessionLookup(), so
// that "Form.Component" references in descriptions resolve within the session.
TComponent* FindSessionComponent(std::string_view name);
void InstallSessionLookup();

// Registers M (a TZelGUIMainModule) as the sessions' main module class: each session makes one
// with its application object, and M's stored description is read into it.
template <class M>
void RegisterMainModuleClass();

// Registers D (a component class with a stored description, e.g. a data module holding
// connections) as a data module every session makes (see SessionModules()).
template <class D>
void RegisterDataModuleClass() {
  RegisterClass<D>();
  RegisterDataModuleClass(D::StaticClassInfo().Name());
}

}  // namespace zel

#include "session/zelGUISession.h"

namespace zel {
template <class M>
void RegisterMainModuleClass() {
  InstallSessionLookup();
  SetMainModuleClass([](TZelGUISession& session) -> std::unique_ptr<IZelMainModule> {
    auto module = std::make_unique<M>(session.Application());
    module->LoadSettings();
    return module;
  });
}
}  // namespace zel
