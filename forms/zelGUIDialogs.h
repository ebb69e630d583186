// Message dialogs and prompts: the kinds, button sets and callbacks of ShowMessage, MessageDlg and
// Prompt (forms and their window halves offer them), and the script of the Ext JS message box.
//
// An answer comes back as the window's event "callback" or "promptcallback" with the pressed
// button's id ("ButtonID") and, for prompts, the field's text ("text"). A call blocks (on the
// session's worker, synchronous operations on, no callback), or calls its callback later, or, with
// neither, shows the box without asking for the answer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zel {

class TComponent;

enum TDialogKind : uint8_t { dlgWarning, dlgError, dlgInformation, dlgConfirmation, dlgCustom };

// A set of buttons: only the four lowest bits are shown.
using TDialogButtons = uint16_t;
enum : TDialogButtons { btnYes = 1, btnNo = 2, btnOK = 4, btnCancel = 8 };

// Dialog answers: Sender is the form object, Res the modal result of the pressed button.
using TZelDialogCallBack = std::function<void(TComponent* Sender, int Res)>;
using TZelDialogCallBackAnonProc = std::function<void(TComponent* Sender, int Res)>;
using TZelPromptCallBack = std::function<void(TComponent* Sender, int Res, std::string Value)>;
using TZelPromptCallBackAnonProc = std::function<void(TComponent* Sender, int Res, std::string Value)>;

// The callbacks waiting for a form's dialog answer (one dialog at a time per form).
struct TZelCallBackObj {
  TZelDialogCallBack DialogMethod;
  TZelDialogCallBackAnonProc DialogClosure;
  TZelPromptCallBack PromptMethod;
  TZelPromptCallBackAnonProc PromptClosure;
};

// The modal result of the button id the box sends back ("yes", "no", "ok", "cancel", exact case);
// any other id gives 0.
int DialogResultOfButton(std::string_view buttonId);

// What one box shows and how its answer returns; Script() writes the statement(s).
struct TZelMessageBox {
  std::string Title;
  std::string Message;       // prepared: line breaks as "<br>", prefixes removed
  TDialogButtons Buttons = btnOK;
  TDialogKind Kind = dlgCustom;
  bool IsPrompt = false;
  bool MultiLine = false;
  bool Password = false;     // the prompt field hides its text ("@*")
  std::string DefaultValue;
  std::string WindowName;    // JS name of the form's window, which receives the answer
  bool WantsAnswer = false;
  bool Async = false;        // "@@": the answer is sent asynchronously

  // Line breaks ("\r\n", "\r", "\n") as "<br>", then the "@@" prefix and, when passwordPrefix, the
  // "@*" prefix taken off the text into Async and Password.
  void SetMessage(const std::string& text, bool passwordPrefix);
  // The statement of ShowMessage: "Ext.Msg.show({...});".
  std::string MessageScript() const;
  // The statements of MessageDlg and Prompt: "var m=Ext.Msg.show({...});" (+ the field type).
  std::string DialogScript() const;
  // The title and icon term of a kind; a custom box shows the application's title and no icon.
  static const char* KindTitle(TDialogKind kind);
  static const char* KindIcon(TDialogKind kind);
};

}  // namespace zel
