// Colours as stored in descriptions: a 32-bit value laid out as $00BBGGRR, or a system colour
// ($FF000000 + system colour index). Descriptions may name a colour by identifier (clWhite,
// clBtnFace...); these are the identifiers and their values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zel {

using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours: $FF000000 plus the system colour index.
constexpr TColor SystemColor(int index) { return static_cast<TColor>(0xFF000000u | uint32_t(index)); }
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnText = SystemColor(18);

// The RGB value (0xRRGGBB) of a colour: an ordinary colour has its bytes swapped from $00BBGGRR; a
// system colour is looked up in the system-colour table below (an index outside it gives 0, black).
// Other high bytes are ignored; ColorToCSS (jsmodel) treats -1 and clNone before asking.
//
// The system-colour table is the server's own: browsers have no system colours, so every session
// renders these fixed values (a light desktop scheme):
//   index  identifier                  RGB        index  identifier                  RGB
//    0     clScrollBar                 #C8C8C8     16    clBtnShadow                 #A0A0A0
//    1     clBackground                #000000     17    clGrayText                  #6D6D6D
//    2     clActiveCaption             #99B4D1     18    clBtnText                   #000000
//    3     clInactiveCaption           #BFCDDB     19    clInactiveCaptionText       #000000
//    4     clMenu                      #F0F0F0     20    clBtnHighlight              #FFFFFF
//    5     clWindow                    #FFFFFF     21    cl3DDkShadow                #696969
//    6     clWindowFrame               #646464     22    cl3DLight                   #E3E3E3
//    7     clMenuText                  #000000     23    clInfoText                  #000000
//    8     clWindowText                #000000     24    clInfoBk                    #FFFFE1
//    9     clCaptionText               #000000     25    (none)                      #000000
//   10     clActiveBorder              #B4B4B4     26    clHotLight                  #0066CC
//   11     clInactiveBorder            #F4F7FC     27    clGradientActiveCaption     #B9D1EA
//   12     clAppWorkSpace              #ABABAB     28    clGradientInactiveCaption   #D7E4F2
//   13     clHighlight                 #3399FF     29    clMenuHighlight             #3399FF
//   14     clHighlightText             #FFFFFF     30    clMenuBar                   #F0F0F0
//   15     clBtnFace                   #F0F0F0
uint32_t ColorToRGB(TColor color);

// The value of a colour identifier (case-insensitive), or nothing when it is not one.
std::optional<TColor> IdentToColor(std::string_view ident);
// The identifier of a colour value, or nothing when no identifier has that value.
std::optional<std::string> ColorToIdent(TColor color);

}  // namespace zel
