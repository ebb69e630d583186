// The test application's main form, built directly from mirror objects: one window whose buttons
// send their clicks to server handlers. Each handler exercises one part of the session protocol
// (a plain answer with a run counter, a blocking wait and its release, cookies, termination), so
// that the browser tests can watch the whole road of an event.
#pragma once

#include <string>

namespace zel {
class TExtComponent;
class TExtContainer;
class TZelGUISession;
}  // namespace zel

namespace zel::testapp {

// Texts the browser tests look for.
inline constexpr const char* kWindowTitle = "zelGUI Test Application";
inline constexpr const char* kResumedText = "resumed";

class TTestMainForm {
 public:
  static constexpr const char* kClassName = "TTestMainForm";

  explicit TTestMainForm(TZelGUISession& session);
  // Frees the window and with it the buttons, so that no event reaches a freed form.
  ~TTestMainForm();
  TTestMainForm(const TTestMainForm&) = delete;
  TTestMainForm& operator=(const TTestMainForm&) = delete;

  // Emits the window with its buttons into the answer being built.
  void Show();

 private:
  using THandler = void (TTestMainForm::*)();
  TExtComponent* AddButton(const std::string& caption, THandler handler);
  void ShowMessage(const std::string& text);

  void OnHello();      // "Hello #n": n counts the handler's runs in this session
  void OnWait();       // blocks until Release is clicked, then says "resumed"
  void OnRelease();
  void OnCookie();     // reports the cookie the request brought and sets the next value
  void OnTerminate();

  TZelGUISession& FSession;
  TExtContainer* FWindow = nullptr;  // the session's registry and this form free it
  TExtComponent* FWaitButton = nullptr;
  int FHelloRuns = 0;
  int FCookieRuns = 0;
  bool FWaiting = false;
  bool FReleased = false;
};

}  // namespace zel::testapp
