/*
 * Converts stored colour values to RGB, and to and from their identifiers, by way of two constant
 * tables. An identifier leads to a TColor, which may still be a system colour; ColorToRGB is the
 * step that turns that into actual colour bytes. The identifier lookups scan their table from the
 * front and return nothing on a miss, whereas ColorToRGB gives a number for every input.
 */
#include "platform/components/Colors.h"

#include <array>
#include <utility>

#include "platform/core/StrUtils.h"

namespace zel {

namespace {

struct ColorName {
  const char* Name;
  TColor Value;
};

// The array size must equal the number of entries: a size too large leaves zeroed entries, whose
// null Name IdentToColor would pass to SameText.
constexpr std::array<ColorName, 50> kColorNames{{
    {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
    {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
    {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
    {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clNone", clNone}, {"clDefault", clDefault},
    {"clScrollBar", SystemColor(0)}, {"clBackground", SystemColor(1)}, {"clActiveCaption", SystemColor(2)},
    {"clInactiveCaption", SystemColor(3)}, {"clMenu", SystemColor(4)}, {"clWindow", clWindow},
    {"clWindowFrame", SystemColor(6)}, {"clMenuText", SystemColor(7)}, {"clWindowText", clWindowText},
    {"clCaptionText", SystemColor(9)}, {"clActiveBorder", SystemColor(10)}, {"clInactiveBorder", SystemColor(11)},
    {"clAppWorkSpace", SystemColor(12)}, {"clHighlight", SystemColor(13)}, {"clHighlightText", SystemColor(14)},
    {"clBtnFace", clBtnFace}, {"clBtnShadow", SystemColor(16)}, {"clGrayText", SystemColor(17)},
    {"clBtnText", clBtnText}, {"clInactiveCaptionText", SystemColor(19)}, {"clBtnHighlight", SystemColor(20)},
    {"cl3DDkShadow", SystemColor(21)}, {"cl3DLight", SystemColor(22)}, {"clInfoText", SystemColor(23)},
    {"clInfoBk", SystemColor(24)}, {"clHotLight", SystemColor(26)}, {"clGradientActiveCaption", SystemColor(27)},
    {"clMenuHighlight", SystemColor(29)},
}};

// RGB of the system colours by index; the table is documented in Colors.h.
constexpr std::array<uint32_t, 31> kSystemColors = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};

}  // namespace

uint32_t ColorToRGB(TColor color) {
  // Unsigned, so the masks and shifts work on plain bits: clSkyBlue, 0xF0CAA6, comes out as
  // 0xA6CAF0.
  uint32_t value = static_cast<uint32_t>(color);
  if ((value & 0xFF000000u) == 0xFF000000u) {
    // clBtnFace is 0xFF00000F, so index 15 gives 0xF0F0F0; -1 yields index 0xFFFFFF, past the
    // table, and gives 0.
    uint32_t index = value & 0x00FFFFFFu;
    return index < kSystemColors.size() ? kSystemColors[index] : 0;
  }
  // $00BBGGRR; the high byte of other values (clNone, clDefault) is not part of the colour.
  return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

std::optional<TColor> IdentToColor(std::string_view ident) {
  for (const ColorName& c : kColorNames)
    if (SameText(c.Name, ident)) return c.Value;
  return std::nullopt;
}

// Whole 32-bit values are compared, so clWindow is not reported as clWhite although both render as
// 0xFFFFFF.
std::optional<std::string> ColorToIdent(TColor color) {
  for (const ColorName& c : kColorNames)
    if (c.Value == color) return std::string(c.Name);
  return std::nullopt;
}

}  // namespace zel
