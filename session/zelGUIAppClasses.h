// What a session needs of the application above it: the main module (per-session settings and
// events, the forms' steps around every event) and the registry of the application's classes. The
// forms layer implements IZelMainModule; a session only talks to it through this interface.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel {

class TZelGUISession;

class IZelMainModule {
 public:
  virtual ~IZelMainModule() = default;

  // --- Settings
  virtual bool EnableSynchronousOperations() const = 0;
  virtual std::string Theme() const { return "default"; }
  virtual bool RTL() const { return false; }
  virtual bool TerminateOnBrowserClose() const { return true; }
  virtual bool WarnOnBackButton() const { return false; }  // BackButtonAction = bbaWarnUser
  virtual std::string LoginBackgroundURL() const { return {}; }

  // --- Forms
  virtual bool HasMainForm() const = 0;   // the main form instance exists
  virtual bool HasLoginForm() const = 0;  // the login form instance exists
  // Creates (when missing) and shows the form of that registered class: the session's first page.
  virtual void ShowForm(const std::string& formClass) = 0;
  // Every form's step before an event is handled and after it (render phases, deferred errors).
  virtual void PreEvent() {}
  virtual void PostEvent() {}
  // Frees the objects queued for release that may go now (closed windows, after their modal call).
  virtual void FreeReleasedObjects() {}
  // The closing of the main or login form asks the session to end.
  virtual bool TerminateRequested() const { return false; }

  // --- Events (each false/no-op when the application assigned no handler)
  virtual void DoBeforeLogin(bool& handled) {}
  virtual void DoHandleRequest(bool& handled) {}
  virtual bool DoSessionTimeout(int& extendMs) { return false; }
};

// Makes the session's main module.
using TMainModuleClass = std::function<std::unique_ptr<IZelMainModule>(TZelGUISession& session)>;

// The application's classes, registered by its start-up code before the server starts.
struct TZelAppClasses {
  TMainModuleClass MainModuleClass;
  std::string MainFormClass;   // class name of the main form; empty: none registered
  std::string LoginFormClass;  // class name of the login form; empty: none
  // Data-module classes: every session makes one instance of each, in this order.
  std::vector<std::string> DataModuleClasses;
};

TZelAppClasses& AppClasses();
void SetMainModuleClass(TMainModuleClass mainModuleClass);
// Files the form class as main form, or as login form when isLogin.
void SetMainFormClass(const std::string& formClass, bool isLogin = false);
// Adds a data-module class (a registered component class) that every session instantiates.
void RegisterDataModuleClass(const std::string& moduleClass);

}  // namespace zel
