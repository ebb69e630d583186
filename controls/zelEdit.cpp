/*
 * Keeps the text of an edit field on the server in step with the browser's input element. Assigned
 * and posted texts both pass through the character case and are stored raw; the input mask's
 * filter is applied only when Text() reads them. An assigned text raises FValueChanged and goes
 * out in UpdatePending, while a posted one is stored without raising it. ConfigureControl writes
 * the whole state for a render, and later setter calls send their own change.
 */
#include "controls/zelEdit.h"

#include <cstdio>
#include <vector>

#include "platform/components/ClassBuilder.h"
#include "platform/core/StrUtils.h"

namespace zel {

namespace {

// These mask characters stand for typed input; any other mask character is a literal.
bool IsMaskPlaceholder(const std::string& c) { return c == "9" || c == "a" || c == "*"; }

// The text in the edit's character case.
std::string ApplyCase(const std::string& text, TZelEditCharCase charCase) {
  if (charCase == ecUpperCase) return UpperCase(text);
  if (charCase == ecLowerCase) return LowerCase(text);
  return text;
}

}  // namespace

// ================================================================================== TZelInputMask

const TClassInfo& TZelInputMask::StaticClassInfo() {
  // RemoveMaskChar is on by default, so with the mask "99/99" and nothing else set, "12/__" reads
  // back as "12/" and two spaces.
  static const TClassInfo info =
      TClassBuilder<TZelInputMask>("TZelInputMask", TPersistent::StaticClassInfo())
          .String("Mask", &TZelInputMask::Mask, &TZelInputMask::SetMask, "")
          .String("MaskChar", &TZelInputMask::MaskChar, &TZelInputMask::SetMaskChar, "_")
          .Bool("UnmaskText", &TZelInputMask::UnmaskText, &TZelInputMask::SetUnmaskText, false)
          .Bool("RemoveWhiteSpace", &TZelInputMask::RemoveWhiteSpace, &TZelInputMask::SetRemoveWhiteSpace, false)
          .Bool("RemoveMaskChar", &TZelInputMask::RemoveMaskChar, &TZelInputMask::SetRemoveMaskChar, true)
          .Build();
  return info;
}

// The steps build on each other. With the mask "99/99", all options on and the text "12/3_",
// unmasking drops the slash and gives "123_", the mask character becomes a space, and removing
// spaces leaves "123". Removing spaces first would leave the blank from the mask character behind.
std::string TZelInputMask::Apply(const std::string& text) const {
  std::string out = text;
  if (FUnmaskText) {
    // Mask and text are compared by position, so both are split into characters; by bytes, one
    // multi-byte character would shift all that follow.
    const std::vector<std::string> mask = Utf8Characters(FMask);
    const std::vector<std::string> chars = Utf8Characters(text);
    out.clear();
    // A literal is dropped only where the text really has it; a differing character is kept. Text
    // beyond the mask's length is lost.
    for (size_t i = 0; i < chars.size() && i < mask.size(); ++i)
      if (IsMaskPlaceholder(mask[i]) || mask[i] != chars[i]) out += chars[i];
  }
  if (FRemoveMaskChar && !FMaskChar.empty()) out = ReplaceAll(out, FMaskChar, " ");
  if (FRemoveWhiteSpace) out = ReplaceAll(out, " ", "");
  return out;
}

// =================================================================================== TZelBaseEdit

TZelBaseEdit::TZelBaseEdit(TComponent* owner, std::string_view extClass) : TZelFormControl(owner, extClass) {
  SetBounds(Left(), Top(), 121, 22);
  SetParentColor(false);
  SetColor(clWindow);
  FCursorElement = "inputEl";
}

const TClassInfo& TZelBaseEdit::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelBaseEdit>("TZelBaseEdit", TZelFormControl::StaticClassInfo())
          .String("PasswordChar", &TZelBaseEdit::PasswordChar, &TZelBaseEdit::SetPasswordChar, "")
          .Enum("CharCase", &TZelBaseEdit::CharCase, &TZelBaseEdit::SetCharCase, ecNormal,
                {"ecNormal", "ecUpperCase", "ecLowerCase"})
          .Integer("MaxLength", &TZelBaseEdit::MaxLength, &TZelBaseEdit::SetMaxLength, 0)
          .String("CharEOL", &TZelBaseEdit::CharEOL, &TZelBaseEdit::SetCharEOL, "")
          .Enum("CharEOLEventType", &TZelBaseEdit::CharEOLEventType, &TZelBaseEdit::SetCharEOLEventType, ceKeyPress,
                {"ceKeyPress", "ceKeyDown"})
          .Object("InputMask", static_cast<TZelInputMask& (TZelBaseEdit::*)()>(&TZelBaseEdit::InputMask))
          .Build();
  return info;
}

std::string TZelBaseEdit::CasedText(const std::string& text) const { return ApplyCase(text, FCharCase); }

std::string TZelBaseEdit::Text() const {
  const std::string& raw = RawText();
  // While loading, the text comes back unfiltered, whatever mask settings have been read so far.
  if (FInputMask.Mask().empty() || IsLoading()) return raw;
  return FInputMask.Apply(raw);
}

void TZelBaseEdit::SetText(const std::string& value) {
  const std::string text = CasedText(value);
  // Compared after the case change: with ecUpperCase, assigning "abc" over a stored "ABC" sends
  // nothing.
  if (text == RawText()) return;
  StoreText(text);
  FValueChanged = true;
}

// The browser's field keeps to MaxLength only while the user types: a posted text is cut here.
void TZelBaseEdit::ApplyPostedValue(int, const std::string& text) {
  const std::string cased = CasedText(text);
  // The cut comes last, so the limit holds for the text as stored; a MaxLength of 0 means no
  // limit.
  StoreText(FMaxLength > 0 ? std::string(Utf8Prefix(cased, static_cast<size_t>(FMaxLength))) : cased);
}

// Before its first render the field has no input element yet: the first render sends the type as
// the configuration entry "inputType"; afterwards the input element's type is assigned.
void TZelBaseEdit::SetPasswordChar(const std::string& value) {
  FPasswordChar = value;
  if (!IsWeb() || Configuring() || !JSComponent()) return;
  // FPasswordSent holds what the browser was last told. A new password character that leaves
  // IsPassword() the same needs no call.
  if (IsPassword() == FPasswordSent) return;
  FPasswordSent = IsPassword();
  JSAssign("inputEl.dom.type", {FPasswordSent ? "password" : "text"});
}

void TZelBaseEdit::SetCharCase(TZelEditCharCase value) {
  if (value == FCharCase) return;
  FCharCase = value;
  if (IsWeb() && Rendered()) ApplyCharCase();
}

// The style changes only what the browser shows; the characters themselves are converted by
// CasedText when a text is assigned or posted.
void TZelBaseEdit::ApplyCharCase() {
  if (FCharCase == ecNormal || !IsWeb() || !JSComponent()) return;
  const char* css = FCharCase == ecUpperCase ? "uppercase" : "lowercase";
  if (Configuring())
    SetPendingStyle(JSComponent(), "text-transform", css, true);
  else
    JSCall("setFieldStyle", {std::string("textTransform:") + css});
}

void TZelBaseEdit::SetMaxLength(int value) {
  if (value == FMaxLength) return;
  FMaxLength = value;
  if (IsWeb() && Rendered() && JSComponent())
    JSCall("setElProp", {"maxLength", std::to_string(value), 2, nullptr, true, "inputEl"});
}

void TZelBaseEdit::SelectText() {
  if (IsWeb() && JSComponent()) JSCall("selectText", std::string_view());
}

// Adds a JavaScript test to the chosen key event, so the rest of the handler runs only for the
// first character of CharEOL. Further characters in CharEOL are ignored.
std::string TZelBaseEdit::GetEventStatement(const std::string& eventName, TExtObject* object) {
  std::string statement = TZelFormControl::GetEventStatement(eventName, object);
  if (FCharEOL.empty()) return statement;
  const char* filtered = FCharEOLEventType == ceKeyDown ? "keydown" : "keypress";
  if (!SameText(eventName, filtered)) return statement;
  const std::vector<std::string> chars = Utf8Characters(FCharEOL);
  char32_t code = static_cast<unsigned char>(chars[0][0]);
  if (chars[0].size() > 1) {  // the code point of a multi-byte character
    // The mask keeps the payload bits of the UTF-8 lead byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. For the bytes C3 A9 the lead gives 3, and shifting in 0x29 makes 0xE9,
    // written as 00E9.
    code &= 0x3F >> (chars[0].size() - 1);
    for (size_t i = 1; i < chars[0].size(); ++i) code = (code << 6) | (static_cast<unsigned char>(chars[0][i]) & 0x3F);
  }
  // Four digits is the minimum width; a four-byte character needs at most six, so the buffer has
  // room.
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(code));
  return statement + "if(P1.getCharCode()!=0x" + hex + ")return;";
}

void TZelBaseEdit::ConfigureControl() {
  if (IsWeb() && JSComponent()) {
    // The text goes out in full below; a flag left set would make UpdatePending send it a second
    // time.
    FValueChanged = false;
    FPasswordSent = IsPassword();
    if (FPasswordSent) JSConfig("inputType", {"password"});
    ApplyCharCase();
    if (FMaxLength > 0) {
      JSConfig("maxLength", {FMaxLength});
      JSConfig("enforceMaxLength", {true});
    }
    if (!FInputMask.Mask().empty()) {
      TJSValues mask{"mask", FInputMask.Mask()};
      // "_" is the default of MaskChar, so only a different character is sent as the placeholder.
      if (FInputMask.MaskChar() != "_") mask.insert(mask.end(), {"placeholder", FInputMask.MaskChar()});
      JSConfig("zelInpMaskObj", {JSObject(mask)});
    }
    // A masked field gets its text through SetFieldValue instead of the "value" entry. Both take
    // the raw text, with the mask's literals still in it.
    if (!RawText().empty()) {
      if (FInputMask.Mask().empty())
        JSConfig("value", {RawText()});
      else
        SetFieldValue(TJSValue(RawText()));
    }
  }
  // The base class comes last, after this class's entries, and runs outside web mode too.
  TZelFormControl::ConfigureControl();
}

void TZelBaseEdit::UpdatePending() {
  TZelFormControl::UpdatePending();
  if (!FValueChanged || !IsWeb()) return;
  // Several SetText calls before this point cost one update, carrying the last text.
  FValueChanged = false;
  SetFieldValue(TJSValue(Text()));
}

// ================================================================================ TZelCustomEdit

const TClassInfo& TZelCustomEdit::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelCustomEdit>("TZelCustomEdit", TZelBaseEdit::StaticClassInfo()).Build();
  return info;
}

const TClassInfo& TZelEdit::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelEdit>("TZelEdit", TZelCustomEdit::StaticClassInfo()).Build();
  return info;
}

}  // namespace zel
