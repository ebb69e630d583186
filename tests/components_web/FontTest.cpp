// TZelFont and colours: CSS texts, pixel sizes, change flags, property access by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/zelGUIFont.h"
#include "tests/jsmodel/NodeCheck.h"

namespace zel {
namespace {

// The two special values differ: -1 gives the word "none", while clNone gives a fully transparent
// colour. For a plain value the low byte is red, so 0x123456 splits into red 56, green 34 and blue
// 12. System colours go through a table, and an index past its end falls back to black.
TEST(ZelColor, CSSOfPlainSpecialAndSystemColours) {
  struct Case {
    TColor color;
    std::string css;
  } cases[] = {
      {-1, "none"},
      {clNone, "rgba(0,0,0,0)"},
      {clRed, "#FF0000"},
      {0x123456, "#563412"},         // stored $00BBGGRR, written red first
      {clWindow, "#FFFFFF"},
      {clWindowText, "#000000"},
      {clBtnFace, "#F0F0F0"},
      {SystemColor(24), "#FFFFE1"},  // info background
      {SystemColor(30), "#F0F0F0"},  // the last index of the table
      {SystemColor(31), "#000000"},  // beyond the table
      {SystemColor(0x105), "#000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorToCSS(c.color), c.css) << std::hex << c.color;
  // ColorToRGB() returns red in the high byte, the reverse of how TColor stores it, so blue ends
  // up in the low byte.
  EXPECT_EQ(ColorToRGB(clBlue), 0x0000FFu);
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0u);
}

// A negative height is already a pixel size and only loses its sign. A positive one is a cell
// height, of which five sixths are kept: 9 gives 7.5 and rounds to 8, while 15 gives 12.5 and
// rounds to 12. The smallest int has no positive counterpart, so its result is capped at
// 2147483647.
TEST(ZelFont, PixelSizeOfCellHeightsRoundsHalfToEven) {
  struct Case {
    int height, pixels;
  } cases[] = {
      {-11, 11}, {0, 0}, {12, 10}, {1, 1}, {3, 2} /* 2.5 */, {9, 8} /* 7.5 */, {15, 12} /* 12.5 */,
      {21, 18} /* 17.5 */, {7, 6} /* 5.83 */, {-2147483647 - 1, 2147483647}, {2147483647, 1789569706},
  };
  for (const Case& c : cases) EXPECT_EQ(FontPixelSize(c.height), c.pixels) << c.height;
}

// The defaults let a case write {} for 11px Tahoma in the window text colour and name only what
// differs.
struct FontSetup {
  TFontStyles style;
  int height = -11;
  std::string name = "Tahoma";
  TColor color = clWindowText;
};

void Apply(TZelFont& font, const FontSetup& s) {
  font.SetStyle(s.style);
  font.SetHeight(s.height);
  font.SetName(s.name);
  font.SetColor(s.color);
}

// Unquoted text joins its parts with semicolons, while quoted text forms object entries joined by
// commas. The order of styles is fixed and does not follow the set: italic comes before bold,
// line-through before underline. Each decoration word brings a trailing space. In the quoted form
// a font name has its quotes and angle brackets escaped, so it can end neither the string nor an
// enclosing script element.
TEST(ZelFont, CSSTextForms) {
  struct Case {
    FontSetup font;
    bool withColor, quoted, withPrefix, braces;
    std::string css;
  } cases[] = {
      {{}, false, false, true, false, "font:11px Tahoma"},
      {{}, false, true, true, true, "{font:\"11px Tahoma\"}"},
      {{}, false, true, true, false, "font:\"11px Tahoma\""},
      {{}, false, false, false, true, "11px Tahoma"},  // braces belong to the quoted form only
      {{{fsBold, fsUnderline}}, false, false, true, false, "font:bold 11px Tahoma;text-decoration:underline "},
      {{{fsItalic, fsBold, fsUnderline, fsStrikeOut}, 12, "Courier New", clRed}, true, true, true, true,
       "{font:\"italic bold 10px Courier New\",\"text-decoration\":\"line-through underline \",color:\"#FF0000\"}"},
      {{{fsStrikeOut}, -14, "Arial", clBtnFace}, true, false, true, false,
       "font:14px Arial;text-decoration:line-through ;color:#F0F0F0"},
      {{{}, -11, "Tahoma", clNone}, true, false, false, false, "11px Tahoma;color:rgba(0,0,0,0)"},
      {{{}, -11, "A\"B</script>"}, false, true, true, true, "{font:\"11px A\\\"B\\x3C/script\\x3E\"}"},
  };
  for (const Case& c : cases) {
    TZelFont font;
    Apply(font, c.font);
    const std::string css = font.CSSText(c.withColor, c.quoted, c.withPrefix, c.braces);
    EXPECT_EQ(css, c.css);
    // Only the quoted form with braces is a complete expression; the others are fragments that
    // would not parse after "return".
    if (c.quoted && c.braces) test::ExpectValidJS("return " + css + ";");
  }
}

TEST(ZelFont, ColourOnlyTexts) {
  TZelFont font;
  font.SetColor(clBlue);
  EXPECT_EQ(font.ColorCSSText(false, false), "color:#0000FF");
  // As in CSSText(), asking for braces has no effect on unquoted text.
  EXPECT_EQ(font.ColorCSSText(false, true), "color:#0000FF");
  EXPECT_EQ(font.ColorCSSText(true, false), "color:\"#0000FF\"");
  EXPECT_EQ(font.ColorCSSText(true, true), "{color:\"#0000FF\"}");
  test::ExpectValidJS("return " + font.ColorCSSText(true, true) + ";");
}

// Each step starts from a cleared font; the flags say what a control must send.
TEST(ZelFont, ChangeFlagsTellColourFromFont) {
  // The flags record that a setter changed something, not the net difference: going to red and
  // back leaves the colour flag set and notifies twice. SetSize(8) is silent because 8 points is
  // the height -11 the font already has.
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*change)(TZelFont&);
    bool fontChanged, colorChanged;
    int notifications;
  } cases[] = {
      {"colour", [](TZelFont& f) { f.SetColor(clRed); }, false, true, 1},
      {"same colour", [](TZelFont& f) { f.SetColor(clWindowText); }, false, false, 0},
      {"colour and back", [](TZelFont& f) { f.SetColor(clRed); f.SetColor(clWindowText); }, false, true, 2},
      {"height", [](TZelFont& f) { f.SetHeight(-14); }, true, false, 1},
      {"size of the current height", [](TZelFont& f) { f.SetSize(8); }, false, false, 0},
      {"style", [](TZelFont& f) { f.SetStyle({fsBold}); }, true, false, 1},
      {"assign of name and colour",
       [](TZelFont& f) {
         TFont other;
         other.SetName("Arial");
         other.SetColor(clRed);
         // Name and colour both differ here, yet one Assign() notifies only once.
         f.Assign(other);
       },
       true, true, 1},
      {"assign of a colour",
       [](TZelFont& f) {
         TFont other;
         // Matches the name given to the font under test, leaving the colour as the only
         // difference.
         other.SetName("Other");
         other.SetColor(clRed);
         f.Assign(other);
       },
       false, true, 1},
      {"assign of the same values",
       [](TZelFont& f) {
         TFont other;
         other.SetName("Other");
         f.Assign(other);
       },
       false, false, 0},
      {"by name", [](TZelFont& f) { f.SetPropValue("color", TPropValue(int64_t(clRed))); }, false, true, 1},
  };
  for (const Case& c : cases) {
    TZelFont font;
    font.SetName("Other");
    // Naming the font raises a flag itself. It is cleared here, and OnChange is attached
    // afterwards, so the setup counts in neither result.
    font.ClearChanged();
    int notifications = 0;
    font.OnChange = [&](TFont&) { ++notifications; };
    c.change(font);
    EXPECT_EQ(font.FontChanged(), c.fontChanged) << c.what;
    EXPECT_EQ(font.ColorChanged(), c.colorChanged) << c.what;
    EXPECT_EQ(font.Changed(), c.fontChanged || c.colorChanged) << c.what;
    EXPECT_EQ(notifications, c.notifications) << c.what;
    font.ClearChanged();
    EXPECT_FALSE(font.Changed() || font.FontChanged() || font.ColorChanged()) << c.what;
  }
}

TEST(ZelFont, PropertiesByName) {
  TZelFont font;
  EXPECT_EQ(std::get<int64_t>(font.GetPropValue("Height")), -11);
  // Names are matched without regard to case, and integer properties travel as int64_t.
  EXPECT_EQ(std::get<int64_t>(font.GetPropValue("size")), 8);
  font.SetPropValue("Size", TPropValue(int64_t(12)));
  // Size and height are two views of one value: 12 points is 16 pixels, stored as -16.
  EXPECT_EQ(font.Height(), -16);
  // A set is passed as a bit mask in enum order: bit 0 is bold and bit 2 underline, so 0b0101
  // selects both.
  font.SetPropValue("Style", TPropValue(int64_t(0b0101)));  // bold, underline
  EXPECT_EQ(font.Style(), (TFontStyles{fsBold, fsUnderline}));
  EXPECT_EQ(std::get<int64_t>(font.GetPropValue("Style")), 0b0101);
  font.SetPropValue("Name", TPropValue(std::string("Verdana")));
  EXPECT_EQ(std::get<std::string>(font.GetPropValue("Name")), "Verdana");

  // Each entry is refused for one reason: an unknown name, a bit beyond the four styles, a number
  // out of range or a value of the wrong type. Sets report their own message, which does not name
  // the property.
  struct Case {
    const char* name;
    TPropValue value;
    std::string error;
  } bad[] = {
      {"Colour", TPropValue(int64_t(1)), "SetInheritedPropValue: Property [Colour] not found."},
      {"Style", TPropValue(int64_t(0b10000)), "SetSetProperty: Unexpected buffer size!"},
      {"Style", TPropValue(std::string("fsBold")), "SetSetProperty: Unexpected buffer size!"},
      {"Charset", TPropValue(int64_t(256)), "SetInheritedPropValue: Wrong value for property [Charset]."},
      {"Pitch", TPropValue(int64_t(3)), "SetInheritedPropValue: Wrong value for property [Pitch]."},
      {"Name", TPropValue(int64_t(3)), "SetInheritedPropValue: Wrong value for property [Name]."},
  };
  for (const Case& c : bad) {
    try {
      font.SetPropValue(c.name, c.value);
      // Reached only if nothing was thrown. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << c.name << " accepted";
    } catch (const EZelPropertyError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
  try {
    font.GetPropValue("Weight");
    ADD_FAILURE() << "Weight read";
  } catch (const EZelPropertyError& e) {
    // Both sides are C strings, so EXPECT_STREQ is needed to compare the text rather than the
    // addresses.
    EXPECT_STREQ(e.what(), "GetInheritedPropValue: Property [Weight] not found.");
  }
  // Nothing of the refused values was stored.
  EXPECT_EQ(font.Charset(), 1);
  EXPECT_EQ(font.Style(), (TFontStyles{fsBold, fsUnderline}));
}

}  // namespace
}  // namespace zel
