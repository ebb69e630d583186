/*
 * Turns a font into CSS or JavaScript configuration text and gives access to its published
 * properties by name with checked values. Changes to the font set flags that separate colour from
 * the rest, and they accumulate until they are cleared. The property setter validates a value
 * against the property's kind before handing it on, so a rejected value leaves the font untouched.
 */
#include "components/zelGUIFont.h"

#include <cstdint>
#include <variant>

#include "jsmodel/ExtBridgeUtils.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

namespace {

// A JavaScript string literal of CSS text (without the special forms QuoteJS gives some texts).
std::string Quoted(std::string_view text) { return "\"" + EscapeJS(text) + "\""; }

std::string NotFound(std::string_view operation, std::string_view name) {
  return std::string(operation) + ": Property [" + std::string(name) + "] not found.";
}

}  // namespace

int FontPixelSize(int height) {
  // Negative heights are already pixel sizes with the sign flipped. The smallest int has no
  // positive counterpart, so it is capped instead of overflowing.
  if (height <= 0) return height == INT32_MIN ? INT32_MAX : -height;
  // height / 1.2 = 5 * height / 6, in integers so that halves are exact; halves go to the even
  // neighbour.
  const int64_t numerator = int64_t(height) * 5;
  int64_t quotient = numerator / 6;
  const int64_t twiceRemainder = (numerator % 6) * 2;
  // The remainder is doubled to compare it with 6 without fractions. Height 16 gives 80 / 6 = 13
  // remainder 2, so 13; height 3 is exactly 2.5 and stays at 2; height 9 is exactly 7.5 and goes
  // up to 8.
  if (twiceRemainder > 6 || (twiceRemainder == 6 && quotient % 2 != 0)) ++quotient;
  return static_cast<int>(quotient);
}

const TClassInfo& TZelFont::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelFont>("TZelFont", TFont::StaticClassInfo()).Build();
  return info;
}

void TZelFont::Changed(bool colorOnly) {
  // A general change can include a new colour, so the colour is also compared with the last one
  // seen. The flags are set before the inherited call, so anything it triggers already finds them.
  if (colorOnly || Color() != lastColor_) colorChanged_ = true;
  if (!colorOnly) fontChanged_ = true;
  lastColor_ = Color();
  changed_ = true;
  TFont::Changed(colorOnly);
}

void TZelFont::ClearChanged() {
  fontChanged_ = colorChanged_ = changed_ = false;
  // The current colour becomes the baseline for the next comparison in Changed.
  lastColor_ = Color();
}

std::string TZelFont::CSSText(bool withColor, bool quoted, bool withPrefix, bool braces) const {
  const TFontStyles style = Style();
  std::string r;
  if (style.Contains(fsItalic)) r += "italic ";
  if (style.Contains(fsBold)) r += "bold ";
  r += std::to_string(FontPixelSize(Height())) + "px " + Name();
  // Quoting happens before the decoration and colour are appended, because in the quoted form
  // those are separate properties. A bold 11-pixel Arial with prefix and underline starts as
  // font:"bold 11px Arial" and continues with "text-decoration"; unquoted, the parts are joined by
  // semicolons.
  if (quoted) r = Quoted(r);
  const bool underline = style.Contains(fsUnderline), strikeOut = style.Contains(fsStrikeOut);
  if (underline || strikeOut) {
    r += quoted ? ",\"text-decoration\":\"" : ";text-decoration:";
    if (strikeOut) r += "line-through ";
    if (underline) r += "underline ";
    if (quoted) r += '"';
  }
  if (withPrefix && !r.empty()) r.insert(0, "font:");
  if (withColor) {
    r += quoted ? ",color:" : ";color:";
    r += quoted ? Quoted(ColorToCSS(Color())) : ColorToCSS(Color());
  }
  // Braces apply to the quoted form only, since plain CSS text is not an object literal.
  return quoted && braces ? "{" + r + "}" : r;
}

std::string TZelFont::ColorCSSText(bool quoted, bool braces) const {
  if (!quoted) return "color:" + ColorToCSS(Color());
  std::string r = "color:" + Quoted(ColorToCSS(Color()));
  return braces ? "{" + r + "}" : r;
}

TPropValue TZelFont::GetPropValue(std::string_view name) const {
  const TPropInfo* prop = ClassInfo().FindProperty(name);
  if (!prop || !prop->Get) throw EZelPropertyError(NotFound("GetInheritedPropValue", name));
  TPropValue value = prop->Get(*this);
  // A set travels as an integer bit mask, so any other held type is refused.
  if (prop->Kind == TPropKind::Set && !std::holds_alternative<int64_t>(value))
    throw EZelPropertyError("GetSetProperty: Unexpected buffer size!");
  return value;
}

void TZelFont::SetPropValue(std::string_view name, const TPropValue& value) {
  const TPropInfo* prop = ClassInfo().FindProperty(name);
  if (!prop || !prop->Set) throw EZelPropertyError(NotFound("SetInheritedPropValue", name));
  const std::string wrongValue = "SetInheritedPropValue: Wrong value for property [" + prop->Name + "].";
  switch (prop->Kind) {
    case TPropKind::Set: {
      // Only the set's own member bits fit its storage.
      const auto* bits = std::get_if<int64_t>(&value);
      const size_t members = prop->MemberNames.size();
      // With 4 members the mask 15 passes, but 16 >> 4 leaves 1 and is refused. From 63 members
      // on, a non-negative value cannot have a bit too many, and skipping the shift avoids an
      // undefined shift width.
      if (!bits || *bits < 0 || (members < 63 && (uint64_t(*bits) >> members) != 0))
        throw EZelPropertyError("SetSetProperty: Unexpected buffer size!");
      break;
    }
    case TPropKind::Integer:
    case TPropKind::Int64:
    case TPropKind::Color: {
      const auto* number = std::get_if<int64_t>(&value);
      // Both bounds are inclusive.
      if (!number || *number < prop->Min || *number > prop->Max) throw EZelPropertyError(wrongValue);
      break;
    }
    case TPropKind::Enum: {
      const auto* ordinal = std::get_if<int64_t>(&value);
      // Ordinals count from zero, so three member names allow 0 to 2.
      if (!ordinal || *ordinal < 0 || uint64_t(*ordinal) >= prop->MemberNames.size()) throw EZelPropertyError(wrongValue);
      break;
    }
    case TPropKind::Bool:
      if (!std::holds_alternative<bool>(value)) throw EZelPropertyError(wrongValue);
      break;
    case TPropKind::String:
      if (!std::holds_alternative<std::string>(value)) throw EZelPropertyError(wrongValue);
      break;
    default: break;
  }
  prop->Set(*this, value);
}

}  // namespace zel
