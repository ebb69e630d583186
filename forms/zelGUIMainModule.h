// Placeholder of the session's main module for the forms layer, with the interface the forms use;
// the main module's own header replaces it. It owns the session's forms (their owner) and keeps the
// list of objects freed after the current event.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/zelGUITypes.h"
#include "platform/components/Component.h"
#include "session/zelGUIAppClasses.h"
#include "themes/zelGUITheme.h"

namespace zel {

class TZelBaseForm;
class TExtObject;

enum TZelDocumentKeyOption { dkDisableBackSpace, dkDisableTab, dkDisableESC, dkDisableF5, dkDisableAll };
using TZelDocumentKeyOptions = TSet<TZelDocumentKeyOption>;
enum TZelBrowserOption { boDisableMouseRightClick };
using TZelBrowserOptions = TSet<TZelBrowserOption>;

class TZelGUIMainModule : public TComponent, public IZelMainModule {
 public:
  TZelGUIMainModule() { Current() = this; }
  // The forms go first, while the module can still take their unregistration.
  ~TZelGUIMainModule() override {
    while (ComponentCount() > 0) RemoveComponent(*Components(ComponentCount() - 1)).reset();
    if (Current() == this) Current() = nullptr;
  }
  static TZelGUIMainModule*& Current() {
    static thread_local TZelGUIMainModule* current = nullptr;
    return current;
  }

  bool EnableSynchronousOperations() const override { return false; }
  bool HasMainForm() const override { return MainFormInstance() != nullptr; }
  bool HasLoginForm() const override { return LoginFormInstance() != nullptr; }
  void ShowForm(const std::string&) override {}
  // Before an event every form's bounds count as sent; after it every form renders what changed
  // (a form created during the event renders first and shows); released forms go before that.
  void PreEvent() override;
  void PostEvent() override;
  void FreeReleasedObjects() override;

  // The session's instance of a form class, made on demand (a registered class) when create is set.
  TZelBaseForm* GetFormInstance(std::string_view className, bool create = true);
  void RegisterFormInstance(TZelBaseForm& form);
  void UnregisterFormInstance(TZelBaseForm& form);
  const std::vector<TZelBaseForm*>& FormInstances() const { return forms_; }
  TZelBaseForm* MainFormInstance() const { return mainForm_; }
  TZelBaseForm* LoginFormInstance() const { return loginForm_; }
  bool IsMainFormClass(std::string_view c) const { return !c.empty() && c == mainFormClass_; }
  bool IsLoginFormClass(std::string_view c) const { return !c.empty() && c == loginFormClass_; }
  bool StartedWithLoginForm() const { return !loginFormClass_.empty(); }
  int TakeWindowStackBase() { return stackBase_ += 128, stackBase_ - 128; }
  void ReleaseWindowStackBase(int) {}
  void ReleaseLater(TComponent& component) { released_.push_back(&component); }
  TExtObject* PageViewport() const { return viewport_; }
  void SetPageViewport(TExtObject* viewport) { viewport_ = viewport; }
  TZelDocumentKeyOptions DocumentKeyOptions() const { return keyOptions_; }
  TZelBrowserOptions BrowserOptions() const { return browserOptions_; }
  TZelNavigateKeys& NavigateKeys() { return navigateKeys_; }
  TZelMonitoredKeys& MonitoredKeys() { return monitoredKeys_; }
  const TZelThemeProps& ThemeProps() { return themeProps_; }

  // Placeholder-only seams for the forms' own tests.
  std::string mainFormClass_, loginFormClass_;
  TZelBaseForm* mainForm_ = nullptr;
  TZelBaseForm* loginForm_ = nullptr;
  std::vector<TComponent*> released_;
  TZelDocumentKeyOptions keyOptions_{dkDisableBackSpace, dkDisableESC};
  TZelBrowserOptions browserOptions_;
  TZelThemeProps themeProps_;

 private:
  std::vector<TZelBaseForm*> forms_;
  int stackBase_ = 0;
  TExtObject* viewport_ = nullptr;
  TZelNavigateKeys navigateKeys_;
  TZelMonitoredKeys monitoredKeys_;
};

}  // namespace zel
