// Test-only forms for blocking calls in the browser, reachable at "/?form=modal": the window
// "ModalMain" with the buttons
//   Chain   ShowModal of Step1; Step1's and Step2's "Next" open Step2 and Step3 modally (nested);
//   Ask     ShowModal of Asker, whose OnShow asks "Sure?" (MessageDlg) on its very first show;
//   Prompt  a blocking Prompt with a message of two lines and the default "Value";
//   Ping    answers at once (another event of the page while a handler waits);
//   Echo    a blocking Prompt whose typed text comes back in a box ("You typed: <text>").
// Every result is appended to the page variable zelModalLog ("name:result;" entries).
#pragma once

#include <string>

#include "forms/zelGUIForm.h"

namespace zel::testapp {

// A window built in code with a button per caption; OK and Cancel carry ModalResult 1 and 2.
class TModalProbeForm : public TZelForm {
 public:
  explicit TModalProbeForm(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  bool LoadsDescription() const override { return false; }
  // Name, caption, size and the buttons; each button without a ModalResult calls onClick(caption).
  void Build(const std::string& name, std::initializer_list<const char*> captions,
             const std::function<void(const std::string&)>& onClick);
  // Appends an entry to zelModalLog in the page.
  static void Note(const std::string& entry);
};

class TModalMainForm : public TModalProbeForm {
 public:
  static constexpr const char* kQueryValue = "modal";
  explicit TModalMainForm(TComponent* owner);
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 private:
  void Click(const std::string& caption);
  int FPings = 0;
};

template <int N>
class TModalStepForm : public TModalProbeForm {
 public:
  explicit TModalStepForm(TComponent* owner);
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TModalAskForm : public TModalProbeForm {
 public:
  explicit TModalAskForm(TComponent* owner);
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// Registers the classes above (GetFormInstance finds them by name).
void RegisterModalForms();

}  // namespace zel::testapp
