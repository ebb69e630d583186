/*
 * Holds the value types shared by the controls: parameters and name=value lines received from the
 * client, and groups of settings that are written out as JavaScript object text. Incoming text is
 * turned into a typed value once, on loading, and the conversions then work on its normalized
 * text. Many setters store a value and call OnChange only if it differs, and nested objects report
 * to the one that contains them. The text builders leave out members at their default and append a
 * comma after each one written, so the last comma has to be removed or a member without one must
 * come last.
 */
#include "components/zelGUITypes.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtThread.h"
#include "jsmodel/ZelJSText.h"
#include "platform/components/ClassBuilder.h"
#include "platform/core/StrUtils.h"

namespace zel {

namespace {

// A finite decimal floating-point number of the whole (trimmed) text, else 0.
double TextToDouble(std::string_view text) {
  std::string t = Trim(text);
  // std::from_chars accepts no leading plus sign, so "+1.5" would otherwise give 0.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  double value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // The whole text must be consumed, so "1.5x" gives 0. An out-of-range "1e999" fails through ec,
  // while "inf" and "nan" parse and are turned away by isfinite.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return 0;
  return value;
}

// A JavaScript string literal of plain text.
std::string Quoted(std::string_view text) { return "\"" + EscapeJS(text) + "\""; }

// The first character (UTF-8 sequence) of the text.
std::string FirstCharacter(const std::string& text) {
  if (text.empty()) return {};
  const auto lead = static_cast<unsigned char>(text[0]);
  // The lead byte tells the length: 0xC3 masked with 0xE0 is 0xC0, hence 2 bytes. A byte that
  // cannot start a sequence counts as one character, and substr shortens a sequence cut off by the
  // end of the text.
  size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
  return text.substr(0, length);
}

// Leaves text without a final comma alone, so an object with no members stays "{" until its brace
// is closed.
void RemoveTrailingComma(std::string& text) {
  if (!text.empty() && text.back() == ',') text.pop_back();
}

// Stores the value and returns true only if it differs, which lets setters skip the notification
// for an equal value. Field and value must have the same type, as V is deduced from both.
template <class V>
bool Update(V& field, V value) {
  if (field == value) return false;
  field = std::move(value);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TZelParam

void TZelParam::Load(std::string raw) {
  raw_ = std::move(raw);
  // A typed value starts with a type letter between two \x03 characters. The size test comes first
  // because the letter and the second mark are read by index; the value after them may be empty.
  if (raw_.size() >= 3 && raw_[0] == '\x03' && raw_[2] == '\x03') {
    std::string rest = raw_.substr(3);
    switch (raw_[1]) {
      case 'b': {
        // Whatever does not match "true" becomes false, and text_ is rewritten to one of the two
        // standard spellings.
        const bool value = SameText(rest, "true");
        typed_ = value;
        text_ = value ? "true" : "false";
        return;
      }
      case 'd': {
        // An unreadable number becomes 0, and text_ is rebuilt from the number, so it may differ
        // from what was received.
        const double value = TextToDouble(rest);
        typed_ = value;
        text_ = FloatToJS(value);
        return;
      }
      default:
        // Other type letters give a plain string without its prefix; raw_ still holds it. The copy
        // must come before the move on the next line.
        text_ = rest;
        typed_ = std::move(rest);
        return;
    }
  }
  text_ = raw_;
  typed_ = raw_;
}

// Works on the normalized text, so a boolean parameter, whose text is "true" or "false", gives the
// default 0.
int64_t TZelParam::AsInt64() const { return StrToInt64Def(text_, 0); }

int TZelParam::AsClientPosition() const { return ClientPosition(text_); }

int TZelParam::AsClientSize() const { return ClientSize(text_); }

double TZelParam::AsDouble() const { return TextToDouble(text_); }

// Only the word counts: a parameter with the text "1" is false.
bool TZelParam::AsBoolean() const { return SameText(text_, "true"); }

// Takes the text as the name of a client object in the current session; without a session or a
// name there is nothing to look up.
TExtObject* TZelParam::AsObject() const {
  TExtThread* session = CurrentSession();
  return session && !text_.empty() ? session->FindObject(text_) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TZelStrings

TZelStrings TZelStrings::FromLines(std::vector<std::string> lines) {
  TZelStrings list;
  list.lines_ = std::move(lines);
  return list;
}

std::string TZelStrings::Values(std::string_view name) const {
  for (const std::string& line : lines_) {
    // Splits at the first equals sign, so "a=b=c" gives "b=c" for "a". The first matching line
    // wins and lines without a sign are skipped. A missing name and an empty value both return an
    // empty string.
    const size_t eq = line.find('=');
    if (eq != std::string::npos && std::string_view(line).substr(0, eq) == name) return line.substr(eq + 1);
  }
  return {};
}

TZelParam& TZelStrings::GetParam(std::string_view name) {
  // There is a single param_ for the whole list, so the next call overwrites the parameter
  // returned by this one. Take what you need from it before asking for another name.
  param_.Load(Values(name));
  return param_;
}

// ---------------------------------------------------------------------------------------------
// TZelClientEvents

const TClassInfo& TZelClientEvents::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelClientEvents>("TZelClientEvents", TPersistent::StaticClassInfo())
          .Bool("Enabled", &TZelClientEvents::Enabled, &TZelClientEvents::SetEnabled, true)
          .Strings("ExtEvents", &TZelClientEvents::ExtEvents, &TZelClientEvents::SetExtEvents)
          .Strings("ZelEvents", &TZelClientEvents::ZelEvents, &TZelClientEvents::SetZelEvents)
          .Build();
  return info;
}

void TZelClientEvents::Changed() {
  if (OnChange) OnChange();
}

void TZelClientEvents::SetEnabled(bool value) {
  if (Update(enabled_, value)) Changed();
}

void TZelClientEvents::SetExtEvents(TZelEventStrings value) {
  if (Update(extEvents_, std::move(value))) Changed();
}

void TZelClientEvents::SetZelEvents(TZelEventStrings value) {
  if (Update(zelEvents_, std::move(value))) Changed();
}

void TZelClientEvents::Assign(const TPersistent& source) {
  const auto* events = dynamic_cast<const TZelClientEvents*>(&source);
  if (!events) return TPersistent::Assign(source);
  // Compared before the copy, since afterwards the lists are equal. Writing the fields directly
  // instead of through the setters gives one notification even if both lists change.
  const bool changed = extEvents_ != events->extEvents_ || zelEvents_ != events->zelEvents_;
  extEvents_ = events->extEvents_;
  zelEvents_ = events->zelEvents_;
  if (changed) Changed();
}

// ---------------------------------------------------------------------------------------------
// Keys

const TClassInfo& TZelKey::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelKey>("TZelKey", TPersistent::StaticClassInfo())
          .Integer("Key", &TZelKey::Key, &TZelKey::SetKey, 0)
          .Set("ShiftState", &TZelKey::ShiftState, &TZelKey::SetShiftState, TZelShiftState{},
               {"ussShift", "ussAlt", "ussCtrl"})
          .Bool("HandleBrowser", &TZelKey::HandleBrowser, &TZelKey::SetHandleBrowser, false)
          .Build();
  return info;
}

void TZelKey::Changed() {
  if (OnChange) OnChange();
}

void TZelKey::SetKey(uint16_t value) {
  if (Update(key_, value)) Changed();
}

void TZelKey::SetShiftState(TZelShiftState value) {
  if (Update(shiftState_, value)) Changed();
}

void TZelKey::SetHandleBrowser(bool value) {
  if (Update(handleBrowser_, value)) Changed();
}

// Returns the members without braces, which the caller adds. The shift state is written even when
// empty and comes last, so no comma is left over: key 13 without modifiers or browser handling
// gives "k:13,s:0".
std::string TZelKey::ToJsonMembers() const {
  std::string r;
  if (key_ != 0) r += "k:" + std::to_string(key_) + ",";
  if (handleBrowser_) r += "h:true,";
  return r + "s:" + std::to_string(shiftState_.Bits());
}

namespace {

// Both navigate-key classes publish the same properties; only Enabled's default differs.
template <class T>
TClassInfo NavigateKeysInfo(const char* name, bool enabledDefault) {
  // The four keys are published with a getter only: they are parts of the object and are changed
  // in place, never replaced.
  return TClassBuilder<T>(name, TPersistent::StaticClassInfo())
      .Bool("Enabled", &T::Enabled, &T::SetEnabled, enabledDefault)
      .Bool("HandleTabs", &T::HandleTabs, &T::SetHandleTabs, true)
      .Bool("Cycle", &T::Cycle, &T::SetCycle, true)
      .Bool("SelectText", &T::SelectText, &T::SetSelectText, false)
      .Object("Next", &T::Next)
      .Object("Prior", &T::Prior)
      .Object("KeySubmit", &T::KeySubmit)
      .Object("KeyCancel", &T::KeyCancel)
      .Build();
}

}  // namespace

TZelNavigateKeys::TZelNavigateKeys() : TZelNavigateKeys(true) {}

TZelNavigateKeys::TZelNavigateKeys(bool enabled) : enabled_(enabled) {
  // A change inside any of the four keys is reported as a change of the whole group. The callbacks
  // capture this, so they are valid only for this very object.
  for (TZelKey* key : {&next_, &prior_, &keySubmit_, &keyCancel_}) key->OnChange = [this] { Changed(); };
}

const TClassInfo& TZelNavigateKeys::StaticClassInfo() {
  static const TClassInfo info = NavigateKeysInfo<TZelNavigateKeys>("TZelNavigateKeys", true);
  return info;
}

const TClassInfo& TZelFormNavigateKeys::StaticClassInfo() {
  static const TClassInfo info = NavigateKeysInfo<TZelFormNavigateKeys>("TZelFormNavigateKeys", false);
  return info;
}

void TZelNavigateKeys::Changed() {
  if (OnChange) OnChange();
}

void TZelNavigateKeys::SetEnabled(bool value) {
  if (Update(enabled_, value)) Changed();
}

void TZelNavigateKeys::SetHandleTabs(bool value) {
  if (Update(handleTabs_, value)) Changed();
}

void TZelNavigateKeys::SetCycle(bool value) {
  if (Update(cycle_, value)) Changed();
}

void TZelNavigateKeys::SetSelectText(bool value) {
  if (Update(selectText_, value)) Changed();
}

std::string TZelNavigateKeys::ToJson() const {
  // A disabled group is written as an empty object, whatever its other settings are.
  if (!enabled_) return "{}";
  std::string r = "{e:true,";
  if (selectText_) r += "st:true,";
  if (handleTabs_) r += "t:true,";
  if (cycle_) r += "c:true,";
  // The four keys are written even when unset, and the last one has no comma. With HandleTabs and
  // Cycle on and SelectText off, the text begins "{e:true,t:true,c:true,gn:{".
  r += "gn:{" + next_.ToJsonMembers() + "},";
  r += "gp:{" + prior_.ToJsonMembers() + "},";
  r += "gs:{" + keySubmit_.ToJsonMembers() + "},";
  r += "gc:{" + keyCancel_.ToJsonMembers() + "}";
  return r + "}";
}

void TZelNavigateKeys::Assign(const TPersistent& source) {
  const auto* keys = dynamic_cast<const TZelNavigateKeys*>(&source);
  if (!keys) return TPersistent::Assign(source);
  // One notification for the whole copy.
  auto onChange = std::exchange(OnChange, nullptr);
  bool changed = false;
  auto note = [&changed] { changed = true; };
  // For the duration of the copy, changes only set the local flag. Those of the four keys arrive
  // here too, through the callbacks set in the constructor.
  OnChange = note;
  SetEnabled(keys->enabled_);
  SetHandleTabs(keys->handleTabs_);
  SetCycle(keys->cycle_);
  SetSelectText(keys->selectText_);
  next_.Assign(keys->next_);
  prior_.Assign(keys->prior_);
  keySubmit_.Assign(keys->keySubmit_);
  keyCancel_.Assign(keys->keyCancel_);
  // The real handler must be back before Changed is called, or the call would only set the flag
  // again.
  OnChange = std::move(onChange);
  if (changed) Changed();
}

// ---------------------------------------------------------------------------------------------
// Monitored keys

const TClassInfo& TZelMonitoredKeyItem::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelMonitoredKeyItem>("TZelMonitoredKeyItem", TCollectionItem::StaticClassInfo())
          .Integer("KeyStart", &TZelMonitoredKeyItem::KeyStart, &TZelMonitoredKeyItem::SetKeyStart, 0)
          .Integer("KeyEnd", &TZelMonitoredKeyItem::KeyEnd, &TZelMonitoredKeyItem::SetKeyEnd, 0)
          .String("CharStart", &TZelMonitoredKeyItem::CharStart, &TZelMonitoredKeyItem::SetCharStart, "")
          .String("CharEnd", &TZelMonitoredKeyItem::CharEnd, &TZelMonitoredKeyItem::SetCharEnd, "")
          .Bool("HandleBrowser", &TZelMonitoredKeyItem::HandleBrowser, &TZelMonitoredKeyItem::SetHandleBrowser, true)
          .Build();
  return info;
}

// Keeps a single character: "abc" is stored as "a", and empty text stays empty.
void TZelMonitoredKeyItem::SetCharStart(const std::string& value) { charStart_ = FirstCharacter(value); }

void TZelMonitoredKeyItem::SetCharEnd(const std::string& value) { charEnd_ = FirstCharacter(value); }

std::string TZelMonitoredKeyItem::ToJson() const {
  std::string r = "{";
  if (keyStart_ != 0) r += "ks:" + std::to_string(keyStart_) + ",";
  if (keyEnd_ != 0) r += "ke:" + std::to_string(keyEnd_) + ",";
  if (!charStart_.empty()) r += "cs:" + Quoted(charStart_) + ",";
  if (!charEnd_.empty()) r += "ce:" + Quoted(charEnd_) + ",";
  // Browser handling is on by default here, so only false is written; TZelKey has it off by
  // default and writes only true. An item with KeyStart 112 and KeyEnd 123 and the rest at default
  // gives "{ks:112,ke:123}".
  if (!handleBrowser_) r += "h:false,";
  RemoveTrailingComma(r);
  return r + "}";
}

const TClassInfo& TZelMonitoredKeys::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelMonitoredKeys>("TZelMonitoredKeys", TPersistent::StaticClassInfo())
          .Bool("Enabled", &TZelMonitoredKeys::Enabled, &TZelMonitoredKeys::SetEnabled, false)
          .Bool("KeyEnableAll", &TZelMonitoredKeys::KeyEnableAll, &TZelMonitoredKeys::SetKeyEnableAll, false)
          .Bool("KeyHandleAll", &TZelMonitoredKeys::KeyHandleAll, &TZelMonitoredKeys::SetKeyHandleAll, true)
          .Collection("Keys", &TZelMonitoredKeys::Keys)
          .Build();
  return info;
}

std::string TZelMonitoredKeys::ToJson() const {
  std::string r = "{";
  if (enabled_) r += "e:true,";
  if (keyEnableAll_) r += "ea:true,";
  if (!keyHandleAll_) r += "ha:false,";
  // The list is written even when it is empty or monitoring is disabled, so with everything at
  // default the result is "{a:[]}".
  r += "a:[";
  for (size_t i = 0; i < keys_.Count(); ++i) r += keys_[i].ToJson() + ",";
  // Removes the comma after the last item. Without items the text ends in "[", which is left
  // alone.
  RemoveTrailingComma(r);
  return r + "]}";
}

// ---------------------------------------------------------------------------------------------
// Cell attributes

const TClassInfo& TZelCellStyle::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelCellStyle>("TZelCellStyle", TPersistent::StaticClassInfo())
                                     .String("Cls", &TZelCellStyle::Cls, &TZelCellStyle::SetCls, "")
                                     .String("Padding", &TZelCellStyle::Padding, &TZelCellStyle::SetPadding, "")
                                     .String("Style", &TZelCellStyle::Style, &TZelCellStyle::SetStyle, "")
                                     .Build();
  return info;
}

void TZelCellStyle::Changed() {
  if (OnChange) OnChange();
}

// Unlike most setters here, the three of this class notify even if the value stays the same.
void TZelCellStyle::SetCls(const std::string& value) {
  cls_ = value;
  Changed();
}

void TZelCellStyle::SetPadding(const std::string& value) {
  padding_ = value;
  Changed();
}

void TZelCellStyle::SetStyle(const std::string& value) {
  style_ = value;
  Changed();
}

// Does not call Changed, so an owner that clears the style has to update its own state.
void TZelCellStyle::Clear() {
  cls_.clear();
  padding_.clear();
  style_.clear();
}

TZelCellAttribs::TZelCellAttribs(bool web) : web_(web) {
  // Font changes mark the cell as modified only in web mode, while style changes do so in both
  // modes.
  font_.OnChange = [this](TFont&) {
    if (web_) modified_ = true;
  };
  style_.OnChange = [this] { modified_ = true; };
}

void TZelCellAttribs::SetColor(TColor value) {
  color_ = value;
  modified_ = true;
}

// Leaves color_ as it is. Since GetAsString compares the two, this alone can make the background
// color appear in its result or vanish from it.
void TZelCellAttribs::SetDefaultColor(TColor value) {
  defaultColor_ = value;
  modified_ = true;
}

void TZelCellAttribs::Clear() {
  color_ = defaultColor_;
  const TFont defaults;
  font_.Assign(defaults);
  // Otherwise GetAsString could still take the font as changed and write it out.
  font_.ClearChanged();
  style_.Clear();
  // Has to come last, because assigning the font may run its OnChange and set the flag again.
  modified_ = false;
}

namespace {

// Text inside a single-quoted JavaScript string.
std::string SingleQuoted(std::string_view text) { return ReplaceAll(EscapeJS(text), "'", "\\'"); }

}  // namespace

std::string TZelCellAttribs::GetAsString() const {
  if (!web_) return {};
  std::string r = "{";
  if (color_ != defaultColor_) r += "b:'" + ColorToCSS(color_) + "',";
  if (font_.Changed()) {
    // A font color of -1 stands for none and is left out.
    if (font_.Color() != -1) r += "fc:'" + ColorToCSS(font_.Color()) + "',";
    r += "ft:'" + SingleQuoted(font_.CSSText(false, false, false, false)) + "',";
  }
  // Padding and free style are joined into one text and a final semicolon is dropped: padding
  // "2px" with style "color:red;" gives "padding:2px;color:red".
  std::string css = style_.Padding().empty() ? std::string() : "padding:" + style_.Padding() + ";";
  css += style_.Style();
  if (!css.empty() && css.back() == ';') css.pop_back();
  if (!css.empty()) r += "fs:'" + SingleQuoted(css) + "',";
  if (!style_.Cls().empty()) r += "fcls:'" + SingleQuoted(style_.Cls()) + "',";
  // If nothing differs from the defaults, no member is written and the result is "{}"; outside web
  // mode it is an empty string instead.
  RemoveTrailingComma(r);
  return r + "}";
}

// ---------------------------------------------------------------------------------------------
// TZelPicture

const TClassInfo& TZelPicture::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelPicture>("TZelPicture", TPersistent::StaticClassInfo())
                                     .String("Picture", &TZelPicture::Picture, &TZelPicture::SetPicture, "")
                                     .String("Url", &TZelPicture::Url, &TZelPicture::SetUrl, "")
                                     .Build();
  return info;
}

void TZelPicture::SetPicture(const std::string& value) {
  // Update stands first in the condition, so the value is stored even if no handler is set.
  if (Update(picture_, value) && OnChange) OnChange();
}

void TZelPicture::SetUrl(const std::string& value) {
  if (Update(url_, value) && OnChange) OnChange();
}

}  // namespace zel
