// Fonts and colours in the browser: colours as CSS, and TZelFont, the font of a web control, which
// records what changed since the control last sent it and writes itself as CSS.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "jsmodel/ZelJSText.h"            // ColorToCSS: -1 "none", clNone "rgba(0,0,0,0)", else "#RRGGBB"
#include "platform/components/Colors.h"  // ColorToRGB and the system-colour table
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

// TZelFont (the web font, a TFont with change flags and CSS texts) follows here once the platform
// font class exists.


}  // namespace zel
