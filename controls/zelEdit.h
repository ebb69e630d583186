// Single-line text fields: TZelInputMask (the client input mask of an edit), TZelBaseEdit (all
// behaviour: text, character case, maximum length, password, key filter, mask), TZelCustomEdit
// (chooses the client class, Ext.form.field.Text) and TZelEdit, the control forms place.
#pragma once

#include <string>

#include "components/zelGUIFormControl.h"

namespace zel {

enum TZelEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TZelCharEOLEventType { ceKeyPress, ceKeyDown };

// The input mask the client applies while the user types (the input-mask plug-in the page loads).
// Mask letters: "9" a digit, "a" a letter, "*" a letter or digit; any other character is shown
// as it is. MaskChar fills the places not typed yet. The mask is a typing aid only: the server
// takes any posted text as it comes, so code that needs the format checks the text itself.
class TZelInputMask : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::string& Mask() const { return FMask; }
  void SetMask(const std::string& value) { FMask = value; }
  const std::string& MaskChar() const { return FMaskChar; }
  void SetMaskChar(const std::string& value) { FMaskChar = value; }
  // Reading Text drops the mask's literal characters.
  bool UnmaskText() const { return FUnmaskText; }
  void SetUnmaskText(bool value) { FUnmaskText = value; }
  // Reading Text removes every blank.
  bool RemoveWhiteSpace() const { return FRemoveWhiteSpace; }
  void SetRemoveWhiteSpace(bool value) { FRemoveWhiteSpace = value; }
  // Reading Text turns every MaskChar into a blank.
  bool RemoveMaskChar() const { return FRemoveMaskChar; }
  void SetRemoveMaskChar(bool value) { FRemoveMaskChar = value; }

  // The text as Text reads it back (see the three options).
  std::string Apply(const std::string& text) const;

 private:
  std::string FMask, FMaskChar = "_";
  bool FUnmaskText = false, FRemoveWhiteSpace = false, FRemoveMaskChar = true;
};

class TZelBaseEdit : public TZelFormControl {
 public:
  explicit TZelBaseEdit(TComponent* owner, std::string_view extClass = "Ext.form.field.Text");

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // The text as the user sees it (with a mask: as InputMask's options read it back).
  std::string Text() const;
  // Applies CharCase; a changed text is sent with the next render.
  void SetText(const std::string& value) override;
  // The stored text, exactly as typed or set.
  const std::string& RawText() const { return TZelFormControl::Text(); }
  TJSValue GetValue() const override { return TJSValue(Text()); }

  // Empty (or a NUL character): a plain field; any other character: a password field.
  const std::string& PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(const std::string& value);
  TZelEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TZelEditCharCase value);
  // At most this many characters (0: no bound): the browser's field stops the user's typing there,
  // and a posted text that is longer (whatever sent it) is cut to it on the server. Text set by
  // server code is not cut.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int value);
  // When set, the key event of CharEOLEventType reaches the server only for this character.
  const std::string& CharEOL() const { return FCharEOL; }
  void SetCharEOL(const std::string& value) { FCharEOL = value; }
  TZelCharEOLEventType CharEOLEventType() const { return FCharEOLEventType; }
  void SetCharEOLEventType(TZelCharEOLEventType value) { FCharEOLEventType = value; }
  TZelInputMask& InputMask() { return FInputMask; }
  const TZelInputMask& InputMask() const { return FInputMask; }

  // Selects the field's text in the browser.
  void SelectText();

  std::string GetEventStatement(const std::string& eventName, TExtObject* object) override;

 protected:
  void ConfigureControl() override;
  void UpdatePending() override;
  void ApplyPostedValue(int i, const std::string& text) override;
  void ApplyCharCase();

 private:
  std::string CasedText(const std::string& text) const;
  bool IsPassword() const { return !FPasswordChar.empty() && FPasswordChar != std::string(1, '\0'); }

  std::string FPasswordChar, FCharEOL;
  TZelEditCharCase FCharCase = ecNormal;
  int FMaxLength = 0;
  TZelCharEOLEventType FCharEOLEventType = ceKeyPress;
  TZelInputMask FInputMask;
  bool FPasswordSent = false;  // the input's type as last sent
  bool FValueChanged = false;  // the text changed on the server since it was last sent
};

class TZelCustomEdit : public TZelBaseEdit {
 public:
  explicit TZelCustomEdit(TComponent* owner) : TZelBaseEdit(owner, "Ext.form.field.Text") {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TZelEdit : public TZelCustomEdit {
 public:
  using TZelCustomEdit::TZelCustomEdit;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

}  // namespace zel
