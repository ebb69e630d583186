// Fonts and colours in the browser: colours as CSS, and TZelFont, the font of a web control, which
// records what changed since the control last sent it and writes itself as CSS.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "jsmodel/ZelJSText.h"            // ColorToCSS: -1 "none", clNone "rgba(0,0,0,0)", else "#RRGGBB"
#include "platform/components/Colors.h"  // ColorToRGB and the system-colour table
#include "platform/components/Font.h"
#include "platform/components/Properties.h"

namespace zel {

// Property access by name on a font: an unknown name, or a set value with members the set does not
// have.
class EZelPropertyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The CSS pixel size of a font height: a positive height is a cell height, 1.2 times the character
// height (rounded half to even); a negative one is the character height itself.
int FontPixelSize(int height);

class TZelFont : public TFont {
 public:
  TZelFont() = default;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // What changed since ClearChanged: the colour, anything else, either.
  bool FontChanged() const { return fontChanged_; }
  bool ColorChanged() const { return colorChanged_; }
  bool Changed() const { return changed_; }
  void ClearChanged();

  // The font as CSS. Plain: "font:bold 11px Tahoma;text-decoration:underline ;color:#000000".
  // Quoted (members of a JavaScript object): font:"bold 11px Tahoma","text-decoration":"underline ",
  // color:"#000000", with braces around it when asked. withPrefix puts "font:" in front.
  std::string CSSText(bool withColor, bool quoted, bool withPrefix, bool braces) const;
  // The colour alone: "color:#000000"; quoted: color:"#000000", with braces {color:"#000000"}.
  std::string ColorCSSText(bool quoted, bool braces) const;

  // A published property by name (case-insensitive). Throws EZelPropertyError
  // "GetInheritedPropValue: Property [<name>] not found." / "SetInheritedPropValue: ...", and for
  // a set value with bits outside the set "SetSetProperty: Unexpected buffer size!".
  TPropValue GetPropValue(std::string_view name) const;
  void SetPropValue(std::string_view name, const TPropValue& value);

 protected:
  void Changed(bool colorOnly) override;

 private:
  bool fontChanged_ = false;
  bool colorChanged_ = false;
  bool changed_ = false;
  TColor lastColor_ = clWindowText;  // the colour when the flags were last cleared or raised
};

}  // namespace zel
