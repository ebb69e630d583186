// TZelFormControl: the base of every control whose client object holds a value the user edits.
// On top of TZelControl it adds the field label, the empty-text hint, read-only, the key, change,
// focus and blur events, and the value channel between browser and server:
//
// - Towards the server every event of a form posts the values of all its fields ("_fp_"); before
//   the handler runs, DistributePostedValues spreads them over the form's input controls, so server
//   code reads what the user typed. The client sends a field's value as
//   "\x02<sequence, hex>\x02<state value>\x02<text>": the sequence counts the user's changes of that
//   field, and the server answers _rsov_(field, sequence) when it has taken it.
// - Towards the browser a value set by server code goes out as _sfv_(field, sequence, value),
//   tagged with the sequence the client last reported: the client keeps its own newer typing
//   (typed after that sequence left the page) instead of overwriting it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "components/zelGUIClasses.h"

namespace zel {

class TZelContainer;

enum TZelLabelAlign { laLeft, laTop, laRight };

// Key: one character (UTF-8).
using TZelKeyPressEvent = std::function<void(TComponent* Sender, std::string& Key)>;
using TZelKeyEvent = std::function<void(TComponent* Sender, uint16_t& Key, TShiftState Shift)>;

class TZelFormControl : public TZelControl {
 public:
  explicit TZelFormControl(TComponent* owner, std::string_view extClass = "Ext.form.field.Text",
                           TMirrorFactory newMirror = nullptr);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // --- Published settings
  const std::string& FieldLabel() const { return FFieldLabel; }
  void SetFieldLabel(const std::string& value);
  // Sent while the client object is being created only (the client has no setter for it).
  int FieldLabelWidth() const { return FFieldLabelWidth; }
  void SetFieldLabelWidth(int value);
  // Sent while the client object is being created only (the client has no setter for it).
  TZelLabelAlign FieldLabelAlign() const { return FFieldLabelAlign; }
  void SetFieldLabelAlign(TZelLabelAlign value);
  const std::string& FieldLabelSeparator() const { return FFieldLabelSeparator; }
  void SetFieldLabelSeparator(const std::string& value) { FFieldLabelSeparator = value; }
  // Read at the first render only.
  const std::string& EmptyText() const { return FEmptyText; }
  void SetEmptyText(const std::string& value) { FEmptyText = value; }
  int CheckChangeDelay() const { return FCheckChangeDelay; }
  void SetCheckChangeDelay(int value) { FCheckChangeDelay = value; }
  bool ClearButton() const { return FClearButton; }
  void SetClearButton(bool value) { FClearButton = value; }
  virtual bool ReadOnly() const { return FReadOnly; }
  virtual void SetReadOnly(bool value);

  // --- Value
  // The control's value (the base: its text).
  virtual TJSValue GetValue() const;
  // Sets the text from the value's string form; null or empty sets an empty text.
  virtual void SetValue(const TJSValue& value);
  // Sends a value to the client (_sfv_) on object (the main object when null).
  void SetFieldValue(const TJSValue& value, TExtObject* object = nullptr);

  // --- Value objects: the client objects that each post one value.
  virtual int ValueObjectCount() const { return 1; }
  virtual TExtObject* ValueObject(int i) const { return JSComponent(); }
  // The name the client posts the value under (the object's JavaScript name).
  virtual std::string ValueName(int i) const;
  // Not read-only and enabled.
  virtual bool AcceptsPostedValue(int i) const { return !ReadOnly() && Enabled(); }
  // Applies one posted value (with its sequence header) to value object i: the sequence and state
  // value are taken, the text goes to ApplyPostedValue without any marker character (a type tag
  // included), and _rsov_ confirms the sequence (also when the text was malformed).
  void ApplyPostedText(int i, const std::string& text);
  // The sequence number the client last reported (-1 before any).
  int ValueSequence() const { return FValueSeq; }
  // The middle part of the last posted value.
  const std::string& StateValueText() const { return FStateValueText; }
  // True while a posted value is being stored (nothing is echoed back to the client).
  bool ApplyingPostedValue() const { return FApplyingPostedValue; }

  // The key last received from the client.
  const std::string& LastKeyChar() const { return FLastKeyChar; }
  uint16_t LastKeyCode() const { return FLastKeyCode; }
  TShiftState LastShiftState() const { return FLastShift; }

  // --- Events (assign the field before the first render; afterwards use the setter)
  TNotifyEvent OnChange, OnChangeValue, OnEnter, OnExit;
  TZelKeyPressEvent OnKeyPress;
  TZelKeyEvent OnKeyDown, OnKeyUp;
  void SetOnChange(TNotifyEvent handler);
  void SetOnEnter(TNotifyEvent handler);
  void SetOnExit(TNotifyEvent handler);
  void SetOnKeyPress(TZelKeyPressEvent handler);
  void SetOnKeyDown(TZelKeyEvent handler);
  void SetOnKeyUp(TZelKeyEvent handler);

 protected:
  void ConfigureControl() override;
  // Keeps the text; when it differs, OnChangeValue fires (for server changes and posted values).
  void StoreText(const std::string& value);
  virtual void StoreFieldLabel(const std::string& value) { FFieldLabel = value; }
  virtual void ApplyFieldLabel(const std::string& text, TExtObject* object = nullptr);
  virtual void ApplyLabelAlign(TExtObject* object = nullptr);
  virtual void ApplyReadOnly(bool on);
  // Sends read-only when it differs from the last value sent.
  void SetReadOnlyState(bool on);
  virtual std::string GetValueText(int i) const { return {}; }
  virtual void ApplyPostedValue(int i, const std::string& text) {}
  virtual void DoChangeValue();

 private:
  void AddFieldListener(const std::string& event, TExtObject* object = nullptr);
  void ToggleFieldListener(const std::string& event, bool on);
  TZelJSEvent FieldHandler(const std::string& event);
  void ReadKey(TZelStrings* params);

  void EvKeyPress(TExtObject*, const std::string&, TZelStrings*);
  void EvKeyDown(TExtObject*, const std::string&, TZelStrings*);
  void EvKeyUp(TExtObject*, const std::string&, TZelStrings*);
  void EvFocus(TExtObject*, const std::string&, TZelStrings*);
  void EvBlur(TExtObject*, const std::string&, TZelStrings*);
  void EvChange(TExtObject*, const std::string&, TZelStrings*);

  std::string FFieldLabel, FFieldLabelSeparator = ":", FEmptyText;
  int FFieldLabelWidth = 100;
  TZelLabelAlign FFieldLabelAlign = laLeft;
  int FCheckChangeDelay = 50;
  bool FClearButton = false;
  bool FReadOnly = false, FAppliedReadOnly = false;
  int FValueSeq = -1;
  std::string FStateValueText;
  bool FApplyingPostedValue = false;
  std::string FLastKeyChar;
  uint16_t FLastKeyCode = 0;
  TShiftState FLastShift;
};

// Spreads a form's posted field values ("_fp_": name=value pairs joined by "&", each value
// percent-encoded) over the input controls of container and, recursively, of its child containers.
// Plain values are applied before typed ones (a value of the form \x03<type>\x03...). An "_fp_"
// holding only the session parameter changes nothing.
void DistributePostedValues(TZelContainer& container, const std::string& text);

// One posted value as the client encoded it: percent escapes decoded in the session's character
// set, where only the explicit escapes %02 and %03 give the header characters \x02 and \x03
// (every other marker character is dropped, as in all request text).
std::string DecodePostedValue(std::string_view raw, std::string_view charSet);

}  // namespace zel
