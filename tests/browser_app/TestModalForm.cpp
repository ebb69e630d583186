/*
 * Runs blocking dialogs from button handlers and logs their results in the page. Build gives each
 * form its buttons; a click on one without a modal result reaches the form's callback, which may
 * open a further form or dialog. Since ShowModal, Prompt and MessageDlg return only when answered,
 * a Note written after one records its result, and nested calls are logged from the innermost
 * outwards.
 */
#include "tests/browser_app/TestModalForm.h"

#include "controls/zelButton.h"
#include "forms/zelGUIMainModule.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtThread.h"
#include "platform/components/ClassBuilder.h"

namespace zel::testapp {

namespace {

// Gets the form from the main module that the calling form belongs to, so F must be registered by
// RegisterModalForms.
template <class F>
F& Instance(TZelBaseForm& any) {
  return *any.MainModule()->GetFormInstance<F>();
}

}  // namespace

const TClassInfo& TModalProbeForm::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TModalProbeForm>("TModalProbeForm", TZelForm::StaticClassInfo()).Build();
  return info;
}

void TModalProbeForm::Build(const std::string& name, std::initializer_list<const char*> captions,
                            const std::function<void(const std::string&)>& onClick) {
  SetName(name);
  SetCaption(name);
  SetBounds(0, 0, 420, 160);
  int left = 10;
  for (const char* caption : captions) {
    auto& button = NewComponent<TZelButton>(*this);
    button.SetName(caption);
    button.SetParent(this);
    button.SetCaption(caption);
    button.SetBounds(left, 60, 75, 25);
    // Buttons of 75 pixels with gaps of 5: the five of ModalMain start at 10, 90, 170, 250 and 330
    // and end at 405, within the width of 420.
    left += 80;
    // A std::string makes the comparisons below go by content, and gives each click handler its
    // own copy.
    const std::string text = caption;
    if (text == "OK")
      button.SetModalResult(mrOk);
    else if (text == "Cancel")
      button.SetModalResult(mrCancel);
    else
      button.SetOnClick([onClick, text](TComponent*) { onClick(text); });
  }
}

void TModalProbeForm::Note(const std::string& entry) {
  if (TExtThread* session = CurrentSession()) session->JSCode("zelModalLog+=" + QuoteJS(entry + ";") + ";");
}

TModalMainForm::TModalMainForm(TComponent* owner) : TModalProbeForm(owner) {
  OnCreate = [this](TComponent*) {
    Build("ModalMain", {"Chain", "Ask", "Prompt", "Ping", "Echo"}, [this](const std::string& c) { Click(c); });
    // Note appends with +=, which fails in the page on an undeclared variable, so the log must
    // exist before the first entry.
    if (TExtThread* session = CurrentSession()) session->JSCode("window.zelModalLog='';");
  };
}

const TClassInfo& TModalMainForm::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TModalMainForm>("TModalMainForm", TModalProbeForm::StaticClassInfo()).Build();
  return info;
}

void TModalMainForm::Click(const std::string& caption) {
  if (caption == "Chain") {
    // Next in Step1, OK in Step2, then Cancel in Step1 logs "2:1;1:2;".
    Note("1:" + std::to_string(Instance<TModalStepForm<1>>(*this).ShowModal()));
  } else if (caption == "Ask") {
    Note("asker:" + std::to_string(Instance<TModalAskForm>(*this).ShowModal()));
  } else if (caption == "Prompt") {
    std::string value;
    const int result = Prompt("Line one\rLine two", "Value", dlgInformation, btnOK | btnCancel, value);
    Note("prompt:" + std::to_string(result) + ":" + value);
  } else if (caption == "Ping") {
    // Can run while another handler waits; its entry then comes before that handler's.
    Note("ping:" + std::to_string(++FPings));
  } else if (caption == "Echo") {
    std::string typed;
    // Any result but mrOk ends the handler with no box and no log entry.
    if (Prompt("Type anything:", "", dlgInformation, btnOK | btnCancel, typed) != mrOk) return;
    ShowMessage("You typed: " + typed);
    Note("echo:" + typed);
  }
}

template <int N>
TModalStepForm<N>::TModalStepForm(TComponent* owner) : TModalProbeForm(owner) {
  OnCreate = [this](TComponent*) {
    Build("Step" + std::to_string(N), {"OK", "Cancel", "Next"}, [this](const std::string&) {
      // The bound also ends the template recursion: without it each step would instantiate the
      // next without end. Next in Step3 does nothing.
      if constexpr (N < 3) Note(std::to_string(N + 1) + ":" + std::to_string(Instance<TModalStepForm<N + 1>>(*this).ShowModal()));
    });
  };
}

template <int N>
const TClassInfo& TModalStepForm<N>::StaticClassInfo() {
  // Static and declared before info, so the characters behind c_str() outlive it. Each N has its
  // own pair.
  static const std::string name = "TModalStepForm" + std::to_string(N);
  static const TClassInfo info =
      TClassBuilder<TModalStepForm<N>>(name.c_str(), TModalProbeForm::StaticClassInfo()).Build();
  return info;
}

TModalAskForm::TModalAskForm(TComponent* owner) : TModalProbeForm(owner) {
  // Both buttons carry a modal result, so the empty callback is not called.
  OnCreate = [this](TComponent*) { Build("Asker", {"OK", "Cancel"}, [](const std::string&) {}); };
  // The question is asked while the ShowModal started by Ask has not yet returned, which nests one
  // blocking call in another.
  OnShow = [this](TComponent*) { Note("asked:" + std::to_string(MessageDlg("Sure?", dlgConfirmation, btnYes | btnNo))); };
}

const TClassInfo& TModalAskForm::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TModalAskForm>("TModalAskForm", TModalProbeForm::StaticClassInfo()).Build();
  return info;
}

// Each step number is a class of its own and needs its own line; a fourth step would also need the
// bound in the Next handler raised.
void RegisterModalForms() {
  RegisterClass<TModalMainForm>();
  RegisterClass<TModalStepForm<1>>();
  RegisterClass<TModalStepForm<2>>();
  RegisterClass<TModalStepForm<3>>();
  RegisterClass<TModalAskForm>();
}

}  // namespace zel::testapp
