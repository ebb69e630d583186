/*
 * Builds the Ext JS script of message boxes and prompts and carries their answers back to the
 * form. A call prepares a box with NewBox, fills in its settings and passes it to EmitBox, which
 * sends the script and remembers the box if an answer is wanted. TakeDialogAnswer later checks the
 * browser's event against that remembered box, stores the result and text in the form's fields and
 * runs the waiting callbacks. A blocking call instead waits and then reads those same fields. Only
 * one box per form can be waiting.
 */
#include "forms/zelGUIDialogs.h"

#include <limits>

#include "forms/zelGUIForm.h"
#include "forms/zelGUIJSForm.h"
#include "forms/zelGUIMainModule.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtThread.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUIServer.h"

namespace zel {

namespace {

// The platform's texts of the dialogs (titles and button captions, "&" marks the accelerator).
constexpr const char* kOkCaption = "OK";

// Ties together the bit in a button set, the Ext constant, the caption, the id the browser sends
// back and the modal result, so the scripts and the answer check cannot disagree.
struct TButtonTerm {
  TDialogButtons Bit;
  const char* ExtTerm;
  const char* Caption;
  const char* Id;
  int Result;
};
constexpr TButtonTerm kButtons[] = {
    {btnYes, "Ext.MessageBox.YES", "&Yes", "yes", mrYes},
    {btnNo, "Ext.MessageBox.NO", "&No", "no", mrNo},
    {btnOK, "Ext.MessageBox.OK", "OK", "ok", mrOk},
    {btnCancel, "Ext.MessageBox.CANCEL", "Cancel", "cancel", mrCancel},
};

std::string AppTitle() {
  TZelGUIServerModule* module = ServerModule();
  return module ? module->Title() : std::string();
}

std::string AnswerCall(const TZelMessageBox& box) {
  // The window name goes in unquoted, as a JavaScript expression. The text relies on the enclosing
  // function naming its parameters bid and, for prompts, t.
  std::string call = "ajaxRequest(" + box.WindowName +
                     (box.IsPrompt ? ",\"promptcallback\",{ButtonID:bid, text:t}" : ",\"callback\",{ButtonID:bid}");
  // The undefined fills the fourth argument so that true lands in the fifth.
  if (box.Async) call += ",undefined,true";
  return call + ")";
}

// A custom box (no title of its own) shows the application's title, like ShowMessage.
std::string DialogTitle(TDialogKind kind) {
  const char* title = TZelMessageBox::KindTitle(kind);
  return title ? std::string(title) : AppTitle();
}

std::string JSNameOf(const TExtObject* object) { return object ? RemoveNameDelimiters(object->FJSName) : std::string(); }

}  // namespace

// Looks only at the id and not at which buttons a box offered; AnswerResult makes that check.
int DialogResultOfButton(std::string_view buttonId) {
  for (const TButtonTerm& button : kButtons)
    if (buttonId == button.Id) return button.Result;
  return mrNone;
}

const char* TZelMessageBox::KindTitle(TDialogKind kind) {
  switch (kind) {
    case dlgWarning: return "Warning";
    case dlgError: return "Error";
    case dlgInformation: return "Information";
    case dlgConfirmation: return "Confirm";
    default: return nullptr;
  }
}

const char* TZelMessageBox::KindIcon(TDialogKind kind) {
  switch (kind) {
    case dlgWarning: return "Ext.Msg.WARNING";
    case dlgError: return "Ext.Msg.ERROR";
    case dlgInformation: return "Ext.Msg.INFO";
    case dlgConfirmation: return "Ext.Msg.QUESTION";
    default: return nullptr;
  }
}

// With Yes and No offered (1 + 2 = 3), "yes" gives mrYes, "cancel" gives mrNone and "ok" gives
// nullopt. mrNone is a real answer that ends the wait, whereas nullopt leaves the box waiting.
std::optional<int> TZelMessageBox::AnswerResult(std::string_view eventName, std::string_view buttonId) const {
  if (!SameText(eventName, IsPrompt ? "promptcallback" : "callback")) return std::nullopt;
  for (const TButtonTerm& button : kButtons) {
    if (buttonId != button.Id) continue;
    if (Buttons & button.Bit) return button.Result;
    if (button.Bit == btnCancel) return mrNone;  // closed by its close tool or Escape
    return std::nullopt;
  }
  return std::nullopt;
}

void TZelMessageBox::SetMessage(const TZelMessageText& text, bool passwordPrefix) {
  // Escaping has to come before the line breaks are replaced, or the inserted "<br>" would itself
  // be escaped and shown as text.
  const std::string markup = text.IsMarkup() ? text.Text() : HtmlEscape(text.Text());
  // "\r\n" is replaced first, so a Windows line end gives one "<br>" and not two.
  std::string prepared = ReplaceAll(ReplaceAll(ReplaceAll(markup, "\r\n", "<br>"), "\r", "<br>"), "\n", "<br>");
  // The order of the prefixes matters: "@@@*Code" sets Async, then Password, and leaves "Code".
  // Without passwordPrefix a leading "@*" stays in the message.
  Async = prepared.starts_with("@@");
  if (Async) prepared.erase(0, 2);
  Password = passwordPrefix && prepared.starts_with("@*");
  if (Password) prepared.erase(0, 2);
  Message = std::move(prepared);
}

std::string TZelMessageBox::MessageScript() const {
  // The button is fixed to OK whatever Buttons holds, so an answer is recognised only because
  // Buttons defaults to btnOK.
  std::string js = "Ext.Msg.show({title:" + QuoteJS(HtmlEscape(Title)) + ",msg:" + QuoteJS(Message) +
                   ",buttons:Ext.MessageBox.OK";
  const std::string caption = StripAccelerators(kOkCaption);
  // A caption that matches the id apart from case needs no buttonText entry, and "OK" is such a
  // caption.
  if (!SameText(caption, "ok")) js += ",buttonText:{ok:" + QuoteJS(HtmlEscape(caption)) + "}";
  if (WantsAnswer) js += ",fn:function(bid){" + AnswerCall(*this) + "}";
  return js + "});";
}

std::string TZelMessageBox::DialogScript() const {
  std::string buttons, captions;
  for (const TButtonTerm& button : kButtons) {
    if (!(Buttons & button.Bit)) continue;
    // Ext's button constants are separate bits, so adding them forms a set: Buttons 3 gives
    // "Ext.MessageBox.YES+Ext.MessageBox.NO" once the last "+" is dropped.
    buttons += std::string(button.ExtTerm) + "+";
    const std::string caption = StripAccelerators(button.Caption);
    if (!SameText(caption, button.Id)) captions += std::string(button.Id) + ":" + QuoteJS(HtmlEscape(caption)) + ",";
  }
  if (!buttons.empty()) buttons.pop_back();
  if (!captions.empty()) captions.pop_back();
  // Message is already markup from SetMessage and is only quoted; escaping it again would show its
  // "<br>" as text.
  std::string js = "var m=Ext.Msg.show({title:" + QuoteJS(HtmlEscape(Title)) + ",msg:" + QuoteJS(Message);
  if (!buttons.empty()) js += ",buttons:" + buttons;
  if (!captions.empty()) js += ",buttonText:{" + captions + "}";
  if (WantsAnswer) js += ",fn:function(bid,t){" + AnswerCall(*this) + "}";
  if (IsPrompt) js += ",prompt:true";
  if (IsPrompt && MultiLine) js += ",multiline:true";
  if (!DefaultValue.empty()) js += ",value:" + QuoteJS(DefaultValue);
  if (const char* icon = KindIcon(Kind)) js += ",icon:" + std::string(icon);
  js += "});";
  // Ext.Msg is one shared box, so the type is written for ordinary prompts too; otherwise a field
  // left as "password" by an earlier prompt would keep hiding its text.
  if (IsPrompt) js += std::string("m.textField.inputEl.dom.type=\"") + (Password ? "password" : "text") + "\";";
  return js;
}

// --- The window half's dialogs --------------------------------------------------------------------
// A blocking call renders the forms whose first show is pending before its box: their OnShow (which
// may ask questions of its own) runs first, and the box's answer has a window to go to.

TZelMessageBox TZelBaseJSForm::NewBox(const TZelMessageText& msg, bool passwordPrefix, bool wantsAnswer) const {
  TZelMessageBox box;
  box.SetMessage(msg, passwordPrefix);
  box.WindowName = JSNameOf(Window());
  box.WantsAnswer = wantsAnswer;
  return box;
}

// A box that wants no answer leaves FPendingBox alone, so an earlier box can still be answered.
// One that does want an answer replaces it.
void TZelBaseJSForm::EmitBox(const TZelMessageBox& box, bool dialog) {
  if (TExtThread* session = CurrentSession()) session->JSCode(dialog ? box.DialogScript() : box.MessageScript());
  if (!box.WantsAnswer) return;
  FPendingBox = box;
  if (TZelGUIMainModule* module = FForm->MainModule()) FBoxStamp = module->NextShowStamp();
}

void TZelBaseJSForm::StoreDialogCallbacks(TZelDialogCallBack method, TZelDialogCallBackAnonProc closure) {
  FCallbacks.DialogMethod = std::move(method);
  FCallbacks.DialogClosure = std::move(closure);
}

void TZelBaseJSForm::ShowMessage(const TZelMessageText& msg, TZelDialogCallBack method, TZelDialogCallBackAnonProc closure) {
  const bool sync = SynchronousOperations();
  const bool blocking = sync && !method && !closure;
  // Worked out before the callbacks are moved away, because a moved-from std::function can no
  // longer be relied on to tell whether it was set.
  const bool wantsAnswer = blocking || method || closure;
  if (wantsAnswer) StoreDialogCallbacks(std::move(method), std::move(closure));
  if (blocking) RenderPendingForms();
  // Made after the pending forms are rendered, as NewBox copies the window's name at this moment.
  TZelMessageBox box = NewBox(msg, false, wantsAnswer);
  box.Title = AppTitle();
  EmitBox(box, false);
  if (blocking) WaitForAnswer(sync);
}

int TZelBaseJSForm::MessageDlg(const TZelMessageText& msg, TDialogKind kind, TDialogButtons buttons,
                               TZelDialogCallBack method, TZelDialogCallBackAnonProc closure) {
  const bool sync = SynchronousOperations();
  const bool blocking = sync && !method && !closure;
  const bool wantsAnswer = blocking || method || closure;
  StoreDialogCallbacks(std::move(method), std::move(closure));
  if (blocking) RenderPendingForms();
  TZelMessageBox box = NewBox(msg, true, wantsAnswer);
  box.Kind = kind;
  box.Buttons = buttons;
  box.Title = DialogTitle(kind);
  EmitBox(box, true);
  // With a callback, or without synchronous operations, mrNone only means "no answer yet"; the
  // button pressed reaches the callback, if there is one.
  if (!blocking) return mrNone;
  WaitForAnswer(sync);
  return FDialogResult;
}

int TZelBaseJSForm::Prompt(const TZelMessageText& msg, const std::string& defaultValue, TDialogKind kind,
                           TDialogButtons buttons, std::string& value, bool multiLine) {
  const bool sync = SynchronousOperations();
  if (sync) RenderPendingForms();
  TZelMessageBox box = NewBox(msg, true, sync);
  box.Kind = kind;
  box.Buttons = buttons;
  box.Title = DialogTitle(kind);
  box.IsPrompt = true;
  box.MultiLine = multiLine;
  box.DefaultValue = defaultValue;
  EmitBox(box, true);
  // Returns before value is touched, so the caller's string keeps its content when no waiting is
  // possible.
  if (!sync) return mrNone;
  WaitForAnswer(sync);
  // Copied whichever button was pressed, so the caller must look at the result before using the
  // text.
  value = FPromptText;
  return FDialogResult;
}

// This form never waits, even when synchronous operations are on: the answer arrives only through
// the callbacks.
void TZelBaseJSForm::Prompt(const TZelMessageText& msg, const std::string& defaultValue, TDialogKind kind,
                            TDialogButtons buttons, TZelPromptCallBack method, TZelPromptCallBackAnonProc closure,
                            bool multiLine) {
  const bool wantsAnswer = method || closure;
  // Dialog callbacks left from an earlier box are dropped, since this prompt takes over as the
  // form's waiting dialog.
  FCallbacks.DialogMethod = nullptr;
  FCallbacks.DialogClosure = nullptr;
  FCallbacks.PromptMethod = std::move(method);
  FCallbacks.PromptClosure = std::move(closure);
  TZelMessageBox box = NewBox(msg, true, wantsAnswer);
  box.Kind = kind;
  box.Buttons = buttons;
  box.Title = DialogTitle(kind);
  box.IsPrompt = true;
  box.MultiLine = multiLine;
  box.DefaultValue = defaultValue;
  EmitBox(box, true);
}

// The answer of the box: every blocking dialog of this form ends with it; the callbacks waiting for
// it run once. An answer that names no button of the waiting box (or comes when none waits) is
// ignored: the wait goes on and no callback runs.
bool TZelBaseJSForm::TakeDialogAnswer(const std::string& eventName, TZelStrings& params) {
  const std::optional<int> result =
      FPendingBox ? FPendingBox->AnswerResult(eventName, params.Values("ButtonID")) : std::nullopt;
  // Tests whether there is a result, not its value: mrNone from a closed box must still be taken
  // as an answer.
  if (!result) return false;
  FDialogAnswered = true;
  FDialogResult = *result;
  FPromptText = params.Values("text");
  // Cleared before any callback runs, so a callback can open another box on this form without its
  // pending entry being wiped afterwards.
  FPendingBox.reset();
  if (SameText(eventName, "promptcallback")) {
    // The callbacks are moved out and their slots emptied before the calls: each runs once, and
    // new ones stored by a running callback survive. If both a method and a closure were given,
    // both run, the method first.
    TZelPromptCallBack method = std::move(FCallbacks.PromptMethod);
    TZelPromptCallBackAnonProc closure = std::move(FCallbacks.PromptClosure);
    FCallbacks.PromptMethod = nullptr;
    FCallbacks.PromptClosure = nullptr;
    if (method) method(FForm, FDialogResult, FPromptText);
    if (closure) closure(FForm, FDialogResult, FPromptText);
  } else {
    TZelDialogCallBack method = std::move(FCallbacks.DialogMethod);
    TZelDialogCallBackAnonProc closure = std::move(FCallbacks.DialogClosure);
    FCallbacks.DialogMethod = nullptr;
    FCallbacks.DialogClosure = nullptr;
    if (method) method(FForm, FDialogResult);
    if (closure) closure(FForm, FDialogResult);
  }
  return true;
}

}  // namespace zel
