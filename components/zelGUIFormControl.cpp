/*
 * Carries edited values between browser fields and server controls, and turns a control's settings
 * and handlers into client code. A posted form text is split into pairs, decoded, sorted into
 * plain and typed values and walked down the container tree; an accepting control strips the
 * sequence header and passes the bare text to its virtual ApplyPostedValue. The sequence kept from
 * that header goes out again with values sent by SetFieldValue. ConfigureControl sends the
 * settings and attaches listeners for the handlers assigned by then; the SetOn... methods attach
 * or detach them afterwards.
 */
#include "components/zelGUIFormControl.h"

#include <cctype>
#include <unordered_map>
#include <utility>
#include <vector>

#include "components/zelGUIContainers.h"
#include "jsmodel/ClientRuntime.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtThread.h"
#include "jsmodel/ZelJSText.h"
#include "platform/components/ClassBuilder.h"
#include "platform/core/StrUtils.h"
#include "platform/http/RequestParams.h"

namespace zel {

namespace {

constexpr char kSeqMark = '\x02';
constexpr char kTypeMark = '\x03';

// A decoded value that carries a type: \x03 ... \x03 once an optional sequence header
// (\x02 ... \x02 ... \x02) is removed.
bool IsTypedValue(const std::string& value) {
  if (value.find(kTypeMark) == std::string::npos) return false;
  std::string_view rest = value;
  if (!rest.empty() && rest[0] == kSeqMark) {
    // For \x02, "1A", \x02, \x02, \x03, "date", \x03 the marks are found at 3 and 4, so the first
    // five characters go and the rest begins and ends with the type mark. The state value between
    // the second and third mark may be empty, as here.
    const size_t second = rest.find(kSeqMark, 1);
    // npos is handed on instead of searched from: npos + 1 wraps to 0 and would find the first
    // mark again.
    const size_t third = second == std::string_view::npos ? second : rest.find(kSeqMark, second + 1);
    if (third == std::string_view::npos) return false;
    rest.remove_prefix(third + 1);
  }
  // The size test asks for at least one character between the marks. Without it a lone \x03 would
  // pass, being front and back at once.
  return rest.size() > 2 && rest.front() == kTypeMark && rest.back() == kTypeMark;
}

// The hexadecimal sequence number of a header; false when it is no number.
bool ParseSequence(std::string_view hex, int& out) {
  // Seven hex digits reach at most 0xFFFFFFF (268435455), which fits an int; an eighth could
  // overflow the sum below. On failure out keeps its old value.
  if (hex.empty() || hex.size() > 7) return false;
  int value = 0;
  for (char c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // "1A" gives 1 for the first digit, then 1 * 16 + 10 = 26.
    value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  out = value;
  return true;
}

// Posted values by name (the first of each name counts); each is taken once.
class TPostedValues {
 public:
  void Add(std::string name, std::string value) {
    // The index stored is the size before the push, which is the slot push_back then fills. For a
    // duplicate name try_emplace inserts nothing, so the later value is dropped and both members
    // stay in step.
    if (FIndex.try_emplace(name, FValues.size()).second) FValues.push_back(std::move(value));
  }
  bool Empty() const { return FIndex.empty(); }
  bool Only(const std::string& name) const { return FIndex.size() == 1 && FIndex.count(name) == 1; }
  // The value posted under name, removed; false when there is none (left).
  bool Take(const std::string& name, std::string& value) {
    auto it = FIndex.find(name);
    if (it == FIndex.end()) return false;
    value = std::move(FValues[it->second]);
    // Only the index entry goes; the emptied string stays in FValues so that the indexes held for
    // other names remain right. This is why Empty and Only ask FIndex and not the vector.
    FIndex.erase(it);
    return true;
  }

 private:
  std::vector<std::string> FValues;
  std::unordered_map<std::string, size_t> FIndex;
};

// Gives each input control of container (recursively) its posted values, in child order.
void Distribute(TZelContainer& container, TPostedValues& posted) {
  for (size_t c = 0; c < container.ChildCount() && !posted.Empty(); ++c) {
    TControl* child = container.Child(c);
    // Tested before the container branch, so the walk does not descend into the children of a form
    // control, even one that is a container as well.
    if (auto* field = dynamic_cast<TZelFormControl*>(child)) {
      for (int i = 0; i < field->ValueObjectCount(); ++i) {
        std::string value;
        // Acceptance is asked first: for a read-only or disabled field the value is not taken out
        // of posted and the control keeps what the server holds. A malformed header makes
        // ApplyPostedText throw, and the exception ends the whole walk with the remaining values
        // not handed out.
        if (field->AcceptsPostedValue(i) && posted.Take(field->ValueName(i), value)) field->ApplyPostedText(i, value);
      }
    } else if (auto* inner = dynamic_cast<TZelContainer*>(child)) {
      Distribute(*inner, posted);
    }
  }
}

}  // namespace

std::string DecodePostedValue(std::string_view raw, std::string_view charSet) {
  std::string out;
  size_t start = 0;
  // The text is cut at the literal escapes %02 and %03 before anything is decoded, since
  // DecodeParam drops marker characters. "%021A%02abc" gives \x02, then "1A" decoded, \x02, and
  // "abc" as the tail. A percent sign typed by the user arrives as %25, so "%2502" does not match
  // and is decoded as ordinary text.
  for (size_t i = 0; i + 2 < raw.size(); ++i) {
    if (raw[i] != '%' || raw[i + 1] != '0' || (raw[i + 2] != '2' && raw[i + 2] != '3')) continue;
    out += DecodeParam(raw.substr(start, i - start), charSet);
    out += raw[i + 2] == '2' ? kSeqMark : kTypeMark;
    start = i + 3;
    // With the loop's own increment this steps over all three characters of the escape, to where
    // start now points.
    i += 2;
  }
  out += DecodeParam(raw.substr(start), charSet);
  return out;
}

void DistributePostedValues(TZelContainer& container, const std::string& text) {
  TExtThread* session = CurrentSession();
  const std::string charSet = session ? session->CharSet : std::string();
  // The first-of-a-name rule holds within each table. A name posted both plain and typed is
  // therefore kept in both, and its control gets the typed value last.
  TPostedValues plain, typed;
  // Indexed in place and bounded like the request's parameters (the dispatcher refuses an event
  // that posts more): at most that many values are read.
  const http::TRequestParams pairs(text);
  for (size_t i = 0; i < pairs.Count(); ++i) {
    const http::TRawParam pair = pairs.Raw(i);
    std::string value = DecodePostedValue(pair.Value, charSet);
    (IsTypedValue(value) ? typed : plain).Add(std::string(pair.Name), std::move(value));
  }
  if (plain.Empty() && typed.Empty()) return;
  if (typed.Empty() && plain.Only("_S_ID")) return;
  // Two full walks instead of one, so that the plain values of the whole tree are applied before
  // the first typed value, wherever their controls stand.
  Distribute(container, plain);
  Distribute(container, typed);
}

// ================================================================================ TZelFormControl

TZelFormControl::TZelFormControl(TComponent* owner, std::string_view extClass, TMirrorFactory newMirror)
    : TZelControl(owner, extClass, newMirror) {
  // Fonts, colours and CSS go to the input element.
  FFontMode = 2;
  FHasFieldElement = true;
  JSObjects().Entry("@").Options = TJSObjectList::kFontOption | TJSObjectList::kStyleOption;
}

const TClassInfo& TZelFormControl::StaticClassInfo() {
  // Built once, on the first call, which also builds the parent's info first. The defaults given
  // here (100, laLeft, ":", 50) repeat the member initialisers and the values ConfigureControl
  // compares with; change all three places together.
  static const TClassInfo info =
      TClassBuilder<TZelFormControl>("TZelFormControl", TZelControl::StaticClassInfo())
          .String("FieldLabel", &TZelFormControl::FieldLabel, &TZelFormControl::SetFieldLabel, "")
          .Integer("FieldLabelWidth", &TZelFormControl::FieldLabelWidth, &TZelFormControl::SetFieldLabelWidth, 100)
          .Enum("FieldLabelAlign", &TZelFormControl::FieldLabelAlign, &TZelFormControl::SetFieldLabelAlign, laLeft,
                {"laLeft", "laTop", "laRight"})
          .String("FieldLabelSeparator", &TZelFormControl::FieldLabelSeparator,
                  &TZelFormControl::SetFieldLabelSeparator, ":")
          .String("EmptyText", &TZelFormControl::EmptyText, &TZelFormControl::SetEmptyText, "")
          .Bool("ReadOnly", &TZelFormControl::ReadOnly, &TZelFormControl::SetReadOnly, false)
          .Integer("CheckChangeDelay", &TZelFormControl::CheckChangeDelay, &TZelFormControl::SetCheckChangeDelay, 50)
          .Bool("ClearButton", &TZelFormControl::ClearButton, &TZelFormControl::SetClearButton, false)
          .Event("OnChange", &TZelFormControl::OnChange)
          .Event("OnChangeValue", &TZelFormControl::OnChangeValue)
          .Event("OnEnter", &TZelFormControl::OnEnter)
          .Event("OnExit", &TZelFormControl::OnExit)
          .Event("OnKeyPress", &TZelFormControl::OnKeyPress)
          .Event("OnKeyDown", &TZelFormControl::OnKeyDown)
          .Event("OnKeyUp", &TZelFormControl::OnKeyUp)
          .Build();
  return info;
}

// ------------------------------------------------------------------------------------- settings

void TZelFormControl::SetFieldLabel(const std::string& value) {
  if (value == FFieldLabel) return;
  // Stored through a virtual method, so a descendant can keep the label in its own way. Before
  // rendering nothing is sent; ConfigureControl sends the stored label later.
  StoreFieldLabel(value);
  if (IsWeb() && Rendered()) ApplyFieldLabel(value);
}

void TZelFormControl::SetFieldLabelWidth(int value) {
  if (value == FFieldLabelWidth) return;
  FFieldLabelWidth = value;
  // Ext JS 6.2 has no label width setter: the width counts only while the object is being created.
  if (IsWeb() && Rendered() && JSComponent() && JSComponent()->IsDeclaredInResponse())
    JSConfig("labelWidth", {value});
}

void TZelFormControl::SetFieldLabelAlign(TZelLabelAlign value) {
  if (value == FFieldLabelAlign) return;
  FFieldLabelAlign = value;
  if (IsWeb() && Rendered()) ApplyLabelAlign();
}

void TZelFormControl::ApplyFieldLabel(const std::string& text, TExtObject* object) {
  if (!object) object = JSComponent();
  if (object) JSProperty("fieldLabel", TJSValues{text}, "setFieldLabel", object);
}

// Ext JS 6.2 fields have no label-align setter (a call raises a TypeError in the page): the
// alignment is a configuration entry while the object is being created, and counts from then on.
void TZelFormControl::ApplyLabelAlign(TExtObject* object) {
  // Indexed by TZelLabelAlign, so the order must follow the enum: laTop is 1 and gives "top".
  static const char* const kNames[] = {"left", "top", "right"};
  if (!object) object = JSComponent();
  if (object && object->IsDeclaredInResponse()) JSConfig("labelAlign", {kNames[FFieldLabelAlign]}, object);
}

void TZelFormControl::SetReadOnly(bool value) {
  if (value == FReadOnly) return;
  FReadOnly = value;
  SetReadOnlyState(value);
}

void TZelFormControl::SetReadOnlyState(bool on) {
  // Compared with the state last applied, not with FReadOnly, so a descendant can call this with a
  // state of its own without changing the published property.
  if (on == FAppliedReadOnly) return;
  // Noted before the virtual call, so an override of ApplyReadOnly that comes back here with the
  // same state returns at once.
  FAppliedReadOnly = on;
  ApplyReadOnly(on);
}

void TZelFormControl::ApplyReadOnly(bool on) {
  if (IsWeb() && JSComponent()) JSProperty("readOnly", TJSValues{on}, "setReadOnly");
}

// ---------------------------------------------------------------------------------------- value

TJSValue TZelFormControl::GetValue() const { return TJSValue(Text()); }

void TZelFormControl::SetValue(const TJSValue& value) {
  // Each kind is brought to the text the control stores: true becomes "True", the integer 42
  // becomes "42", a Char its UTF-8 bytes. Kinds without a case of their own empty the text.
  switch (value.GetKind()) {
    case TJSValue::Kind::Null: SetText({}); break;
    case TJSValue::Kind::String: SetText(value.AsString()); break;
    case TJSValue::Kind::Boolean: SetText(value.AsBool() ? "True" : "False"); break;
    case TJSValue::Kind::Float: SetText(FloatToJS(value.AsFloat())); break;
    case TJSValue::Kind::Integer:
    case TJSValue::Kind::Int64: SetText(std::to_string(value.AsInt())); break;
    case TJSValue::Kind::Char: SetText(Utf8Encode(value.AsChar())); break;
    default: SetText({}); break;
  }
}

void TZelFormControl::StoreText(const std::string& value) {
  if (value == Text()) return;
  // Naming the base skips any override of SetText, so an override may itself call StoreText
  // without looping. The text is stored before the event, so an OnChangeValue handler already
  // reads the new one.
  TZelControl::SetText(value);
  DoChangeValue();
}

void TZelFormControl::DoChangeValue() {
  if (OnChangeValue) OnChangeValue(this);
}

void TZelFormControl::SetFieldValue(const TJSValue& value, TExtObject* object) {
  if (!IsWeb()) return;
  if (!object) object = JSComponent();
  if (!object) return;
  // A null value is left out of the argument list: the client function then gets two arguments
  // instead of three. FValueSeq is one number for the whole control, whichever object is
  // addressed.
  if (value.GetKind() == TJSValue::Kind::Null)
    JSCallGlobal(client::kSetFieldValue, {object, FValueSeq}, object);
  else
    JSCallGlobal(client::kSetFieldValue, {object, FValueSeq, value}, object);
}

std::string TZelFormControl::ValueName(int i) const {
  // ConfigureControl gives the client object this same name and Distribute looks the posted value
  // up under it, so an override must return the same result on both occasions.
  TExtObject* object = ValueObject(i);
  return object ? RemoveNameDelimiters(object->FJSName) : std::string();
}

void TZelFormControl::ApplyPostedText(int i, const std::string& text) {
  struct TFlag {  // the flag is cleared and _rsov_ sent also when the text is malformed
    TZelFormControl& self;
    int index;
    explicit TFlag(TZelFormControl& s, int i) : self(s), index(i) { self.FApplyingPostedValue = true; }
    ~TFlag() {
      self.FApplyingPostedValue = false;
      // FValueSeq is read when the call ends, so the number confirmed is the one just taken from
      // the header. If the header fails before that point, the earlier number is confirmed.
      if (TExtObject* object = self.ValueObject(index); object && self.IsWeb())
        self.JSCallGlobal(client::kValueTaken, {object, self.FValueSeq}, object);
    }
  } flag(*this, i);
  std::string value = text;
  if (text.size() > 1 && text[0] == kSeqMark) {
    // Cleared before the checks, so a malformed header leaves no state value from the previous
    // post. A text without a header leaves both the state value and the sequence as they were.
    FStateValueText.clear();
    // For \x02, "1A", \x02, "x", \x02, "abc" second is 3 and the sequence 0x1A = 26; third is 5,
    // the state value "x" and the text "abc".
    const size_t second = text.find(kSeqMark, 1);
    if (second == std::string::npos) throw EZelComponentError("Invalid Response Format: 2");
    int seq = 0;
    if (!ParseSequence(std::string_view(text).substr(1, second - 1), seq))
      throw EZelComponentError("Invalid Response Format: 0");
    // Set only after the number has parsed, but before the third mark is looked for: a header that
    // lacks just that mark still moves the sequence on.
    FValueSeq = seq;
    const size_t third = text.find(kSeqMark, second + 1);
    if (third == std::string::npos) throw EZelComponentError("Invalid Response Format: 1");
    FStateValueText = RemoveMarkers(std::string_view(text).substr(second + 1, third - second - 1));
    value = text.substr(third + 1);
  }
  // The type tag has done its part (the order of the values): a stored text keeps no marker, or
  // quoting it later would make a regular expression of it.
  ApplyPostedValue(i, RemoveMarkers(value));
}

// ------------------------------------------------------------------------------------ rendering

void TZelFormControl::ConfigureControl() {
  if (IsWeb()) {
    for (int i = 0; i < ValueObjectCount(); ++i) {
      TExtObject* object = ValueObject(i);
      if (!object) continue;
      JSConfig("name", {ValueName(i)}, object);
      // Ext JS text fields raise key events only with this setting. It is sent whether or not a
      // key handler is assigned, because SetOnKeyPress and its like may add a listener after
      // creation.
      JSConfig("enableKeyEvents", {true}, object);
    }
  }
  TZelControl::ConfigureControl();
  TExtComponent* main = JSComponent();
  if (!IsWeb() || !main) return;
  // Only what differs from the Ext JS defaults (50 ms, left, 100 pixels, ":") is sent. An empty
  // label separator differs from ":" and so does go out.
  if (!FEmptyText.empty()) JSConfig("emptyText", {FEmptyText});
  if (FCheckChangeDelay != 50) JSConfig("checkChangeBuffer", {FCheckChangeDelay});
  if (!FFieldLabel.empty()) ApplyFieldLabel(FFieldLabel);
  if (FFieldLabelAlign != laLeft) ApplyLabelAlign();
  if (FFieldLabelWidth != 100) JSConfig("labelWidth", {FFieldLabelWidth});
  if (FFieldLabelSeparator != ":") JSConfig("labelSeparator", {FFieldLabelSeparator});
  if (FClearButton)
    JSConfigPlugin("Ext.ux.form.field.ClearButton",
                   {"rtl", RTL(), "hideClearButtonWhenMouseOut", false, "clearOnEscape", false});
  if (OnEnter) AddFieldListener("focus");
  if (OnExit) AddFieldListener("blur");
  if (OnChange) AddFieldListener("change");
  if (OnKeyPress) AddFieldListener("keypress");
  if (OnKeyDown) AddFieldListener("keydown");
  if (OnKeyUp) AddFieldListener("keyup");
}

// ---------------------------------------------------------------------------------- listeners

TZelJSEvent TZelFormControl::FieldHandler(const std::string& event) {
  using E = TZelJSEvent;
  if (event == "keypress") return E::Of<&TZelFormControl::EvKeyPress>(this);
  if (event == "keydown") return E::Of<&TZelFormControl::EvKeyDown>(this);
  if (event == "keyup") return E::Of<&TZelFormControl::EvKeyUp>(this);
  if (event == "focus") return E::Of<&TZelFormControl::EvFocus>(this);
  if (event == "blur") return E::Of<&TZelFormControl::EvBlur>(this);
  // Any other name falls through to the change handler. A new event needs its own line here and,
  // if its parameters differ, a branch in AddFieldListener.
  return E::Of<&TZelFormControl::EvChange>(this);
}

void TZelFormControl::AddFieldListener(const std::string& event, TExtObject* object) {
  if (!object) object = JSComponent();
  if (!object) return;
  // Names and client expressions in turn, where %0 and %1 stand for the listener's arguments.
  // EvKeyPress reads "char" and ReadKey reads "key" and "ss" by these names, so both sides must be
  // changed together.
  TJSValues params;
  if (event == "keypress")
    params = {"this", "%0.nm", "char", "_gkp_(%0, %1)"};
  else if (event == "keydown" || event == "keyup")
    params = {"this", "%0.nm", "key", "_gkc_(%0, %1)", "ss", "_pss_(%0, %1)"};
  else if (event == "change")
    params = {"This", "%0.nm", "newValue", "%1", "oldValue", "%2"};
  else
    params = {"this", "%0.nm"};
  JSAddEvent(event, params, nullptr, FieldHandler(event), GetEventStatement(event, object), object);
}

void TZelFormControl::ToggleFieldListener(const std::string& event, bool on) {
  // While the control is being configured, or before it has a client object, storing the handler
  // is enough: ConfigureControl looks at the handler fields itself.
  if (!IsWeb() || Configuring() || !JSComponent()) return;
  const TZelJSEvent handler = FieldHandler(event);
  // The client is bound to the Ev... method and not to the user's handler. Replacing one handler
  // by another thus finds the listener bound and sends nothing; only going from none to one, or
  // back, does.
  const bool bound = JSHasEvent(event, handler, JSComponent());
  if (on && !bound)
    AddFieldListener(event);
  else if (!on && bound)
    JSRemoveEvent(event, handler, JSComponent());
}

void TZelFormControl::SetOnChange(TNotifyEvent handler) {
  // Stored first, because the next line must test the member: handler has been moved from.
  OnChange = std::move(handler);
  ToggleFieldListener("change", bool(OnChange));
}
void TZelFormControl::SetOnEnter(TNotifyEvent handler) {
  OnEnter = std::move(handler);
  ToggleFieldListener("focus", bool(OnEnter));
}
void TZelFormControl::SetOnExit(TNotifyEvent handler) {
  OnExit = std::move(handler);
  ToggleFieldListener("blur", bool(OnExit));
}
void TZelFormControl::SetOnKeyPress(TZelKeyPressEvent handler) {
  OnKeyPress = std::move(handler);
  ToggleFieldListener("keypress", bool(OnKeyPress));
}
void TZelFormControl::SetOnKeyDown(TZelKeyEvent handler) {
  OnKeyDown = std::move(handler);
  ToggleFieldListener("keydown", bool(OnKeyDown));
}
void TZelFormControl::SetOnKeyUp(TZelKeyEvent handler) {
  OnKeyUp = std::move(handler);
  ToggleFieldListener("keyup", bool(OnKeyUp));
}

// "key" (0 when not a number) and "ss" (bits: shift, alt, ctrl).
void TZelFormControl::ReadKey(TZelStrings* params) {
  // Without parameters the last key and shift state stay, and EvKeyDown and EvKeyUp still call
  // their handlers with them.
  if (!params) return;
  FLastKeyCode = static_cast<uint16_t>(params->GetParam("key").AsInteger());
  const int ss = params->GetParam("ss").AsInteger();
  // Emptied first, since the lines below only add. An ss of 5 (1 + 4) gives shift and ctrl.
  FLastShift = {};
  if (ss & 1) FLastShift.Include(ssShift);
  if (ss & 2) FLastShift.Include(ssAlt);
  if (ss & 4) FLastShift.Include(ssCtrl);
}

void TZelFormControl::EvKeyPress(TExtObject*, const std::string&, TZelStrings* params) {
  if (!params) return;
  // Split into whole UTF-8 characters, so that a character of several bytes, such as "é", is not
  // cut after its first.
  const std::vector<std::string> typed = Utf8Characters(params->Values("char"));
  FLastKeyChar = typed.empty() ? std::string() : typed[0];
  // The handler gets a copy by reference: it may change Key, but LastKeyChar keeps what the client
  // sent.
  std::string key = FLastKeyChar;
  if (OnKeyPress) OnKeyPress(this, key);
}

void TZelFormControl::EvKeyDown(TExtObject*, const std::string&, TZelStrings* params) {
  ReadKey(params);
  // A copy for the same reason: a handler that changes Key leaves LastKeyCode alone.
  uint16_t key = FLastKeyCode;
  if (OnKeyDown) OnKeyDown(this, key, FLastShift);
}

void TZelFormControl::EvKeyUp(TExtObject*, const std::string&, TZelStrings* params) {
  ReadKey(params);
  uint16_t key = FLastKeyCode;
  if (OnKeyUp) OnKeyUp(this, key, FLastShift);
}

void TZelFormControl::EvFocus(TExtObject*, const std::string&, TZelStrings*) {
  // Tested again on arrival, because the public field can be emptied directly while the client's
  // listener is still attached.
  if (OnEnter) OnEnter(this);
}
void TZelFormControl::EvBlur(TExtObject*, const std::string&, TZelStrings*) {
  if (OnExit) OnExit(this);
}
void TZelFormControl::EvChange(TExtObject*, const std::string&, TZelStrings*) {
  if (OnChange) OnChange(this);
}

}  // namespace zel
