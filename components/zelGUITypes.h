// The small value types controls share: the event parameter list handlers receive (TZelStrings,
// TZelParam), client event snippets (TZelClientEvents), key navigation and monitored keys with their
// JSON forms, grid cell attributes and pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "components/zelGUIFont.h"
#include "platform/components/Collection.h"
#include "platform/components/Persistent.h"
#include "platform/core/Set.h"

namespace zel {

class TExtObject;

// One event parameter. The client may send a typed value: the character 3, a type letter and the
// character 3 before the text. "b" is a Boolean (true exactly when the rest is "true", any case),
// "d" a floating-point number; any other letter, or no prefix, is the text (prefix removed).
// Conversions never raise: what is not a number reads as 0.
class TZelParam {
 public:
  using TVariant = std::variant<bool, double, std::string>;

  // Refills the parameter from the raw text of a request parameter.
  void Load(std::string raw);

  const std::string& AsRawValue() const { return raw_; }
  // The typed value as text: Booleans as "true"/"false", numbers in JavaScript notation.
  const std::string& Value() const { return text_; }
  const std::string& AsString() const { return text_; }
  // The text as a decimal 64-bit integer (0 when it is not one), cut to the result's width.
  int AsInteger() const { return static_cast<int>(AsInt64()); }
  uint32_t AsCardinal() const { return static_cast<uint32_t>(AsInt64()); }
  int64_t AsInt64() const;
  // A pixel position or size the browser reports, limited to what a screen can hold
  // (ClientPosition, ClientSize of jsmodel/ZelJSText.h); 0 when it is no number. The framework
  // reads every position and size a client sends this way.
  int AsClientPosition() const;
  int AsClientSize() const;
  // The text as a finite floating-point number, 0 when it is not one.
  double AsDouble() const;
  bool AsBoolean() const;
  const TVariant& AsVariant() const { return typed_; }
  // The mirror of the calling thread's session whose JavaScript name is the text, or nullptr.
  TExtObject* AsObject() const;

 private:
  std::string raw_;
  std::string text_;
  TVariant typed_{std::string()};
};

// The lines of a list of name=value lines, as handlers and client event settings hold them.
using TZelEventStrings = std::vector<std::string>;

// The parameter list an event handler receives: one "name=value" line per request parameter,
// values already decoded. Names compare exactly, as the session's own GetQuery does.
class TZelStrings {
 public:
  TZelStrings() = default;
  static TZelStrings FromLines(std::vector<std::string> lines);

  void Add(std::string line) { lines_.push_back(std::move(line)); }
  size_t Count() const { return lines_.size(); }
  const std::string& operator[](size_t index) const { return lines_.at(index); }
  const std::vector<std::string>& Lines() const { return lines_; }

  // The value of the first line named name ("" when there is none).
  std::string Values(std::string_view name) const;
  // The list's one parameter object, refilled from the named value on every call: read it before
  // the next call.
  TZelParam& GetParam(std::string_view name);

 private:
  std::vector<std::string> lines_;
  TZelParam param_;
};

// JavaScript event snippets of a control, as name=value lines. A name is an optional client-object
// entry name and a dot, then the event name (an "On" prefix is dropped); the value is a function
// text. ExtEvents bind as Ext listeners; ZelEvents as the runtime's own (with "afterCreate" and
// "beforeinit" handled specially by the control).
class TZelClientEvents : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  const TZelEventStrings& ExtEvents() const { return extEvents_; }
  void SetExtEvents(TZelEventStrings value);
  const TZelEventStrings& ZelEvents() const { return zelEvents_; }
  void SetZelEvents(TZelEventStrings value);

  // Copies both lists (not Enabled); another class raises EZelAssignError.
  void Assign(const TPersistent& source) override;

  // Called after every effective change.
  std::function<void()> OnChange;

 private:
  void Changed();

  bool enabled_ = true;
  TZelEventStrings extEvents_;
  TZelEventStrings zelEvents_;
};

// Modifier keys of a key setting; as an integer bit set shift is 1, alt 2, ctrl 4.
enum TZelShift { ussShift, ussAlt, ussCtrl };
using TZelShiftState = TSet<TZelShift>;

class TZelKey : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  uint16_t Key() const { return key_; }
  void SetKey(uint16_t value);
  TZelShiftState ShiftState() const { return shiftState_; }
  void SetShiftState(TZelShiftState value);
  bool HandleBrowser() const { return handleBrowser_; }
  void SetHandleBrowser(bool value);

  // The inner part of the key's JSON object: "k:<code>," when set, "h:true," when HandleBrowser,
  // then "s:<shift bits>".
  std::string ToJsonMembers() const;

  std::function<void()> OnChange;

 private:
  void Changed();

  uint16_t key_ = 0;
  TZelShiftState shiftState_;
  bool handleBrowser_ = false;
};

// Keyboard navigation between a container's fields. TZelFormNavigateKeys is the same setting with
// Enabled off by default.
class TZelNavigateKeys : public TPersistent {
 public:
  TZelNavigateKeys();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool HandleTabs() const { return handleTabs_; }
  void SetHandleTabs(bool value);
  bool Cycle() const { return cycle_; }
  void SetCycle(bool value);
  bool SelectText() const { return selectText_; }
  void SetSelectText(bool value);
  TZelKey& Next() { return next_; }
  TZelKey& Prior() { return prior_; }
  TZelKey& KeySubmit() { return keySubmit_; }
  TZelKey& KeyCancel() { return keyCancel_; }
  const TZelKey& Next() const { return next_; }
  const TZelKey& Prior() const { return prior_; }
  const TZelKey& KeySubmit() const { return keySubmit_; }
  const TZelKey& KeyCancel() const { return keyCancel_; }

  // "{}" when disabled; otherwise the flags and the four keys (see the .cpp).
  std::string ToJson() const;

  // Copies every value from any navigate-keys setting (form or not).
  void Assign(const TPersistent& source) override;

  // Called after every effective change, the keys' included.
  std::function<void()> OnChange;

 protected:
  explicit TZelNavigateKeys(bool enabled);

 private:
  void Changed();

  bool enabled_;
  bool handleTabs_ = true;
  bool cycle_ = true;
  bool selectText_ = false;
  TZelKey next_, prior_, keySubmit_, keyCancel_;
};

class TZelFormNavigateKeys : public TZelNavigateKeys {
 public:
  TZelFormNavigateKeys() : TZelNavigateKeys(false) {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// One monitored key range: key codes KeyStart..KeyEnd and/or characters CharStart..CharEnd (each one
// character, empty = none).
class TZelMonitoredKeyItem : public TCollectionItem {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  uint16_t KeyStart() const { return keyStart_; }
  void SetKeyStart(uint16_t value) { keyStart_ = value; }
  uint16_t KeyEnd() const { return keyEnd_; }
  void SetKeyEnd(uint16_t value) { keyEnd_ = value; }
  const std::string& CharStart() const { return charStart_; }
  // Keeps the first character (UTF-8) of the text.
  void SetCharStart(const std::string& value);
  const std::string& CharEnd() const { return charEnd_; }
  void SetCharEnd(const std::string& value);
  bool HandleBrowser() const { return handleBrowser_; }
  void SetHandleBrowser(bool value) { handleBrowser_ = value; }

  std::string ToJson() const;

 private:
  uint16_t keyStart_ = 0;
  uint16_t keyEnd_ = 0;
  std::string charStart_;
  std::string charEnd_;
  bool handleBrowser_ = true;
};

class TZelMonitoredKeys : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }
  bool KeyEnableAll() const { return keyEnableAll_; }
  void SetKeyEnableAll(bool value) { keyEnableAll_ = value; }
  bool KeyHandleAll() const { return keyHandleAll_; }
  void SetKeyHandleAll(bool value) { keyHandleAll_ = value; }
  TCollectionOf<TZelMonitoredKeyItem>& Keys() { return keys_; }
  const TCollectionOf<TZelMonitoredKeyItem>& Keys() const { return keys_; }

  std::string ToJson() const;

 private:
  bool enabled_ = false;
  bool keyEnableAll_ = false;
  bool keyHandleAll_ = true;
  TCollectionOf<TZelMonitoredKeyItem> keys_;
};

// The CSS of a grid cell: a class, a padding and style text.
class TZelCellStyle : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::string& Cls() const { return cls_; }
  void SetCls(const std::string& value);
  const std::string& Padding() const { return padding_; }
  void SetPadding(const std::string& value);
  const std::string& Style() const { return style_; }
  void SetStyle(const std::string& value);
  void Clear();

  // Called by every setter.
  std::function<void()> OnChange;

 private:
  void Changed();

  std::string cls_, padding_, style_;
};

// The attributes of one grid cell that a grid's draw handler may set: background colour, font and
// style. Every setter marks the attributes modified; so does a font change in web mode.
class TZelCellAttribs {
 public:
  explicit TZelCellAttribs(bool web);
  TZelCellAttribs(const TZelCellAttribs&) = delete;
  TZelCellAttribs& operator=(const TZelCellAttribs&) = delete;

  bool Web() const { return web_; }
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  // The background colour that needs no attribute (clNone unless set).
  TColor DefaultColor() const { return defaultColor_; }
  void SetDefaultColor(TColor value);
  TZelFont& Font() { return font_; }
  const TZelFont& Font() const { return font_; }
  TZelCellStyle& Style() { return style_; }
  const TZelCellStyle& Style() const { return style_; }
  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }

  // Back to the default colour, the default font (change flags cleared), no style, not modified.
  void Clear();

  // The object the client's cell renderer reads, e.g. {b:'#FF0000',ft:'bold 11px Tahoma'}: "b" the
  // background (when not the default), "fc"/"ft" the font colour and text (when the font changed),
  // "fs" padding and style, "fcls" the class; "{}" when there is nothing to say, "" outside web mode.
  std::string GetAsString() const;

 private:
  bool web_;
  TColor color_ = clNone;
  TColor defaultColor_ = clNone;
  TZelFont font_;
  TZelCellStyle style_;
  bool modified_ = false;
};

// An image for image-bearing controls: a picture resource name or a URL.
class TZelPicture : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::string& Picture() const { return picture_; }
  void SetPicture(const std::string& value);
  const std::string& Url() const { return url_; }
  void SetUrl(const std::string& value);

  std::function<void()> OnChange;

 private:
  std::string picture_;
  std::string url_;
};

}  // namespace zel
