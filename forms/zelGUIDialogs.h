// Message dialogs and prompts: the kinds, button sets and callbacks of ShowMessage, MessageDlg and
// Prompt (forms and their window halves offer them), and the script of the Ext JS message box.
//
// An answer comes back as the window's event "callback" or "promptcallback" with the pressed
// button's id ("ButtonID") and, for prompts, the field's text ("text"); it counts only when it names
// a button of the box that waits (TZelMessageBox::AnswerResult). A call blocks (on the session's
// worker, synchronous operations on, no callback), or calls its callback later, or, with neither,
// shows the box without asking for the answer.
//
// The box shows its message as text: characters that mean markup are shown as they are, line
// breaks as line breaks. A message the application has written as HTML itself is passed as
// TZelMessageText::Markup(html); never put text a user typed into one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// The message of a box: plain text or markup. A string converts implicitly, and is plain text.
class TZelMessageText {
 public:
  // Plain text: shown exactly as written ("<", "&" and quotes escaped), line breaks as line breaks.
  TZelMessageText(const char* text) : FText(text ? text : "") {}
  TZelMessageText(std::string text) : FText(std::move(text)) {}
  // HTML the application wrote itself, shown as markup (line breaks still become "<br>").
  static TZelMessageText Markup(std::string html) {
    TZelMessageText text(std::move(html));
    text.FMarkup = true;
    return text;
  }
  const std::string& Text() const { return FText; }
  bool IsMarkup() const { return FMarkup; }

 private:
  std::string FText;
  bool FMarkup = false;
};

// What one box shows and how its answer returns; Script() writes the statement(s).
struct TZelMessageBox {
  std::string Title;          // plain text
  std::string Message;        // prepared markup: plain text escaped, line breaks as "<br>", prefixes removed
  TDialogButtons Buttons = btnOK;
  TDialogKind Kind = dlgCustom;
  bool IsPrompt = false;
  bool MultiLine = false;
  bool Password = false;     // the prompt field hides its text ("@*")
  std::string DefaultValue;
  std::string WindowName;    // JS name of the form's window, which receives the answer
  bool WantsAnswer = false;
  bool Async = false;        // "@@": the answer is sent asynchronously

  // Plain text escaped, line breaks ("\r\n", "\r", "\n") as "<br>", then the "@@" prefix and, when
  // passwordPrefix, the "@*" prefix taken off the text into Async and Password.
  void SetMessage(const TZelMessageText& text, bool passwordPrefix);
  // The result an answer ("callback"/"promptcallback" with the button id) gives: the button's when
  // the box offers it, 0 for "cancel" when it offers no Cancel (Ext JS sends "cancel" when the close
  // tool or Escape closes a box); none, and the answer is ignored, for any other id or the other
  // event (a prompt answers with "promptcallback").
  std::optional<int> AnswerResult(std::string_view eventName, std::string_view buttonId) const;
  // The statement of ShowMessage: "Ext.Msg.show({...});".
  std::string MessageScript() const;
  // The statements of MessageDlg and Prompt: "var m=Ext.Msg.show({...});" (+ the field type).
  std::string DialogScript() const;
  // The title and icon term of a kind; a custom box shows the application's title and no icon.
  static const char* KindTitle(TDialogKind kind);
  static const char* KindIcon(TDialogKind kind);
};

}  // namespace zel
