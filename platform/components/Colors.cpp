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

}  // namespace

std::optional<TColor> IdentToColor(std::string_view ident) {
  for (const ColorName& c : kColorNames)
    if (SameText(c.Name, ident)) return c.Value;
  return std::nullopt;
}

std::optional<std::string> ColorToIdent(TColor color) {
  for (const ColorName& c : kColorNames)
    if (c.Value == color) return std::string(c.Name);
  return std::nullopt;
}

}  // namespace zel
