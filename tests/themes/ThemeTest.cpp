// Theme metrics: defaults and fallbacks, where each theme's sheet is looked for, the theme list, a
// session's metrics, and the sheets we ship.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempFolder.h"
#include "themes/seCSSParser.h"
#include "themes/zelGUITheme.h"

namespace zel {
namespace {

// A manager over a temp folder laid out like an installation, recording its log lines.
struct ThemeFixture {
  // Declaration order matters: the manager's callback writes to log, so log is built before the
  // manager and destroyed after it. The folder goes last, once nothing uses its files.
  test::TempFolder home;
  std::vector<std::string> log;
  TZelThemeManager manager{[this](const std::string& line) { log.push_back(line); }};

  ThemeFixture() {
    // The order is desktop client, mobile client, packages, then the home folder itself; the
    // lookup tests below depend on it. Each path ends with "/".
    manager.SetFolders({home.Path() + "zel/", home.Path() + "zelm/", home.Path() + "zelpackages/", home.Path()});
  }
  void Sheet(const std::string& relative, const std::string& rule) { home.Write(relative, rule); }
};

// Runs a sheet's text through the same parse and read steps without any file, so the metrics rules
// can be tested apart from the folder lookup.
TZelThemeProps Read(const std::string& css) {
  TseCSSParser sheet;
  sheet.SetText(css);
  sheet.Parse();
  TZelThemeProps props;
  props.ReadFrom(sheet);
  return props;
}

// Two sources of values are compared: a props object never read from a sheet, and one read from a
// sheet that has no .zelgui_theme rule. The 40px under .other must not leak in. They agree on the
// values in the loop, but the header height is 26 untouched and 25 after a read.
TEST(ThemeProps, DefaultsWithoutAFileAndFallbacksForAFileWithoutValues) {
  const TZelThemeProps defaults;
  const TZelThemeProps empty = Read("/* no metrics rule */ .other { window-header-height: 40px; }");
  EXPECT_EQ(defaults.WindowHeaderHeight, 26);
  EXPECT_EQ(empty.WindowHeaderHeight, 25);  // the one value that differs
  for (const TZelThemeProps* p : {&defaults, &empty}) {
    EXPECT_EQ(p->WindowBorderWidth, 6);
    EXPECT_EQ(p->WindowBottomBorder, 6);
    EXPECT_EQ(p->TabHeaderHeight, 25);
    EXPECT_TRUE(p->FormShowIcon);
    EXPECT_EQ(p->PanelHeaderHeight, 26);
    EXPECT_EQ(p->PanelHeaderWidth, 27);
    EXPECT_EQ(p->MenuBandHeight, 26);
    EXPECT_EQ(p->CalendarFormWidth, 189);
    EXPECT_EQ(p->CalendarFormHeight, 254);
    EXPECT_EQ(p->MobileBandHeight, 47);
    EXPECT_EQ(p->MobileBorderWidth, 6);
    EXPECT_EQ(p->BorderlessBorderWidth, 5);
    EXPECT_EQ(p->BorderlessBorderTop, 5);
    EXPECT_EQ(p->BorderlessBorderBottom, 5);
  }
}

// Each row gives the header height, side border and bottom border expected from the sheet. A value
// that is not a whole number, with or without "px", falls back: "2.5em" gives 25 and a bare "px"
// gives 6. The bottom border falls back to the side border, so a side of 4 alone gives 4 and 4.
TEST(ThemeProps, ReadsTheLastMetricsRule) {
  struct Case {
    const char* css;
    int header, border, bottom;
  } cases[] = {
      {".zelgui_theme { window-header-height: 30px; }", 30, 6, 6},
      {".zelgui_theme { border-left-width: 4px; }", 25, 4, 4},  // bottom follows the side border
      {".zelgui_theme { border-left-width: 4px; border-bottom-width: 2px; }", 25, 4, 2},
      {".ZELGUI_THEME { Window-Header-Height: 31; }", 31, 6, 6},
      {".zelgui_theme { window-header-height: 2.5em; border-left-width: px; }", 25, 6, 6},
      {".zelgui_theme { window-header-height: 30px }", 25, 6, 6},  // no final ";": not read
      // The second rule decides, even for what only the first one holds.
      {".zelgui_theme { window-header-height: 30px; border-left-width: 3px; }\n"
       ".zelgui_theme { border-bottom-width: 1px; }",
       25, 6, 1},
  };
  for (const Case& c : cases) {
    const TZelThemeProps p = Read(c.css);
    EXPECT_EQ(p.WindowHeaderHeight, c.header) << c.css;
    EXPECT_EQ(p.WindowBorderWidth, c.border) << c.css;
    EXPECT_EQ(p.WindowBottomBorder, c.bottom) << c.css;
  }
}

// Each property gets a value different from its fallback, so a misspelt or skipped property name
// shows up as a failure. The sheet sets borderless-border-width alone, and that one value of 1px
// must reach the width, the top and the bottom.
TEST(ThemeProps, ReadsEveryPropertyAndTheBorderlessFrameOnce) {
  const TZelThemeProps p = Read(
      ".zelgui_theme { window-header-height: 44px; border-left-width: 2px; border-bottom-width: 3px;"
      " tab-header-height: 40px; panel-header-height: 41px; panel-header-width: 42px; menu-band-height: 43px;"
      " calendar-form-width: 200px; calendar-form-height: 260px; mobile-band-height: 50px;"
      " mobile-border-width: 7px; borderless-border-width: 1px; form-show-icon: false; }");
  EXPECT_EQ(p.WindowHeaderHeight, 44);
  EXPECT_EQ(p.WindowBorderWidth, 2);
  EXPECT_EQ(p.WindowBottomBorder, 3);
  EXPECT_EQ(p.TabHeaderHeight, 40);
  EXPECT_EQ(p.PanelHeaderHeight, 41);
  EXPECT_EQ(p.PanelHeaderWidth, 42);
  EXPECT_EQ(p.MenuBandHeight, 43);
  EXPECT_EQ(p.CalendarFormWidth, 200);
  EXPECT_EQ(p.CalendarFormHeight, 260);
  EXPECT_EQ(p.MobileBandHeight, 50);
  EXPECT_EQ(p.MobileBorderWidth, 7);
  EXPECT_EQ(p.BorderlessBorderWidth, 1);
  EXPECT_EQ(p.BorderlessBorderTop, 1);
  EXPECT_EQ(p.BorderlessBorderBottom, 1);
  EXPECT_FALSE(p.FormShowIcon);
}

// Of these texts only "false", in either case, and "0" turn the icon off. An empty or unknown text
// keeps the default of true, and a number other than 0 counts as true.
TEST(ThemeProps, FormShowIconIsABooleanText) {
  const std::pair<const char*, bool> cases[] = {{"", true},      {"true", true}, {"TRUE", true},
                                                {"false", false}, {"False", false}, {"0", false},
                                                {"2", true},      {"-1", true},   {"maybe", true}};
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(Read(std::string(".zelgui_theme { form-show-icon: ") + value + "; }").FormShowIcon, expected)
        << '"' << value << '"';
}

TEST(ThemeManager, MissingSheetGivesDefaultsAndOneLogLine) {
  ThemeFixture f;
  // The header is 26, not the 25 of a sheet without the rule: a missing file leaves the defaults
  // untouched.
  const TZelThemeProps& props = f.manager.GetThemeProps("default");
  EXPECT_EQ(props.WindowHeaderHeight, 26);
  EXPECT_EQ(props.WindowBorderWidth, 6);
  // The same address shows that the result of a failed lookup is kept too, so the log below holds
  // one line after two calls.
  EXPECT_EQ(&f.manager.GetThemeProps("default"), &props);  // kept: no second look
  EXPECT_EQ(f.log, std::vector<std::string>{"TZelThemeProps: File not found: " + f.home.Path() + "zel/css/zel-xtheme.css"});
}

// Each sheet has its own header height, so the number read tells which file was used. "gray" leads
// to zel/css/zel-xtheme-gray.css, "@gray" to zelm/css/zel-gray.css, and "zel_dark" to the packages
// folder. "default" matches in any case and has no suffix in its file name.
TEST(ThemeManager, LooksEachKindOfThemeUpInItsOwnFolder) {
  ThemeFixture f;
  f.Sheet("zel/css/zel-xtheme.css", ".zelgui_theme { window-header-height: 28px; }");
  f.Sheet("zel/css/zel-xtheme-gray.css", ".zelgui_theme { window-header-height: 29px; }");
  f.Sheet("zelm/css/zel-gray.css", ".zelgui_theme { window-header-height: 47px; }");
  f.Sheet("zelpackages/themes/css/zel-xtheme-zel_dark.css", ".zelgui_theme { window-header-height: 33px; }");
  struct Case {
    const char* name;
    int header;
    bool touch;
  } cases[] = {{"default", 28, false}, {"DEFAULT", 28, false}, {"gray", 29, false},
               {"@gray", 47, true},    {"zel_dark", 33, false}, {"", 26, false}};
  for (const Case& c : cases) {
    const TZelThemeProps& props = f.manager.GetThemeProps(c.name);
    EXPECT_EQ(props.WindowHeaderHeight, c.header) << c.name;
    EXPECT_EQ(props.Touch, c.touch) << c.name;
  }
  // An empty name answers the shared default object and looks for no file, so it adds no log line
  // either.
  EXPECT_EQ(&f.manager.GetThemeProps(""), &f.manager.DefaultProps());
  EXPECT_NE(&f.manager.GetThemeProps("@gray"), &f.manager.GetThemeProps("gray"));  // kept apart by the "@"
  // The message is evaluated only on failure, when the log has a first line to show.
  EXPECT_TRUE(f.log.empty()) << f.log.front();
  // A touch theme without a sheet names the mobile folder's file.
  f.manager.GetThemeProps("@crisp");
  EXPECT_EQ(f.log, std::vector<std::string>{"TZelThemeProps: File not found: " + f.home.Path() + "zelm/css/zel-crisp.css"});
}

// The sheet at the top of the home folder holds 99px as bait. Names with "..", "/" or a backslash
// must answer the default object itself, not a copy, and get an empty file name.
TEST(ThemeManager, ANameThatLeavesItsFolderReadsNothing) {
  ThemeFixture f;
  f.Sheet("secret.css", ".zelgui_theme { window-header-height: 99px; }");
  for (const char* name : {"../../secret", "..", "x/../../../secret", "@../secret", "a\\b"}) {
    EXPECT_EQ(&f.manager.GetThemeProps(name), &f.manager.DefaultProps()) << name;
    EXPECT_EQ(f.manager.ThemeFileName(name, false), "") << name;
  }
  // A sheet that was looked for and not found would leave a line here; an empty log shows that
  // these names are turned away before that.
  EXPECT_TRUE(f.log.empty());
}

TEST(ThemeManager, ListsThemesOnceSkippingCommonAndZelNew) {
  ThemeFixture f;
  // "zel-xtheme.css" is listed as "default" and "-gray" as "gray"; the common sheet is shared
  // styling and no theme, and "zel-ext.css" lacks the prefix.
  for (const char* file : {"zel-xtheme.css", "zel-xtheme-common.css", "zel-xtheme-gray.css", "zel-ext.css"})
    f.Sheet(std::string("zel/css/") + file, "");
  for (const char* folder : {"ext-theme-zel_dark", "ext-theme-zel_new", ".ext-theme-hidden", "other"})
    std::filesystem::create_directories(f.home.Path() + "zelpackages/themes/resources/" + folder);
  f.Sheet("zelpackages/themes/resources/ext-theme-file", "");  // a file, not a folder
  // Desktop sheets come before package themes. "gray" precedes "default" in line with the file
  // names, where "-" sorts before ".". Of the package entries only ext-theme-zel_dark remains: the
  // others are zel_new, a hidden folder, a folder without the prefix and a plain file.
  const std::vector<std::string> expected{"gray", "default", "zel_dark"};
  EXPECT_EQ(f.manager.GetThemes(), expected);
  // Added after the first call, so it would appear in a list that was read again.
  f.Sheet("zel/css/zel-xtheme-later.css", "");
  EXPECT_EQ(f.manager.GetThemes(), expected);  // read once
}

// A main module as the theme manager sees it.
struct FakeSession : IZelThemeSession {
  std::string theme, touchTheme;
  bool touch = false;
  // The slot the manager fills on the first lookup. CachedThemeProps returns it by reference so
  // that the manager can write to it; null means nothing has been looked up yet. It points to an
  // object it does not own.
  const TZelThemeProps* cached = nullptr;
  std::string ThemeName() const override { return theme; }
  std::string TouchThemeName() const override { return touchTheme; }
  bool IsTouchSession() const override { return touch; }
  const TZelThemeProps*& CachedThemeProps() override { return cached; }
};

// Without a session the manager answers its defaults. With one, IsTouchSession chooses between the
// two theme names, and the result is stored in the session's slot.
TEST(ThemeManager, SessionMetricsComeFromTheMainModuleAndStayWithIt) {
  ThemeFixture f;
  f.Sheet("zel/css/zel-xtheme-gray.css", ".zelgui_theme { window-header-height: 29px; }");
  f.Sheet("zelm/css/zel-crisp.css", ".zelgui_theme { window-header-height: 47px; }");
  EXPECT_EQ(&f.manager.SessionThemeProps(nullptr), &f.manager.DefaultProps());

  FakeSession desktop;
  desktop.theme = "gray";
  desktop.touchTheme = "crisp";
  EXPECT_EQ(f.manager.SessionThemeProps(&desktop).WindowHeaderHeight, 29);
  EXPECT_EQ(desktop.cached, &f.manager.GetThemeProps("gray"));
  // There is no neptune sheet here, so a new lookup would give 26 instead of 29.
  desktop.theme = "neptune";  // the metrics found first stay with the session
  EXPECT_EQ(f.manager.SessionThemeProps(&desktop).WindowHeaderHeight, 29);

  FakeSession touch = desktop;
  // The copy brings along the pointer to gray's metrics; unless it is cleared, the manager would
  // answer those and never look at the touch theme.
  touch.cached = nullptr;
  touch.touch = true;
  const TZelThemeProps& props = f.manager.SessionThemeProps(&touch);
  EXPECT_EQ(props.WindowHeaderHeight, 47);
  EXPECT_TRUE(props.Touch);
  // The session names the theme "crisp" without the "@"; the manager must arrive at the same
  // object as a direct lookup of "@crisp".
  EXPECT_EQ(&props, &f.manager.GetThemeProps("@crisp"));
}

// Eight threads ask at once for two themes not yet loaded: odd ones for "gray", which has a sheet,
// even ones for "@gray", which has none.
TEST(ThemeManager, ConcurrentFirstLookupsShareOneObject) {
  ThemeFixture f;
  f.Sheet("zel/css/zel-xtheme-gray.css", ".zelgui_theme { window-header-height: 29px; }");
  constexpr int kThreads = 8;
  // Sized before the threads start, so each one writes to its own slot and no vector grows while
  // others use it.
  std::vector<const TZelThemeProps*> seen(kThreads);
  std::vector<std::vector<std::string>> names(kThreads);
  {
    // The inner block ends the life of this vector, and destroying a jthread joins it. The checks
    // below therefore run after the last thread has finished.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] {
        seen[i] = &f.manager.GetThemeProps(i % 2 ? "gray" : "@gray");
        names[i] = f.manager.GetThemes();
      });
  }
  for (int i = 0; i < kThreads; ++i) {
    // Threads of the same parity asked for the same theme, so slot 6 must equal slot 0 and slot 7
    // must equal slot 1, by address and not just by value.
    EXPECT_EQ(seen[i], seen[i % 2]);
    EXPECT_EQ(names[i], names[0]);
  }
  EXPECT_EQ(seen[1]->WindowHeaderHeight, 29);
  EXPECT_EQ(f.log.size(), 1u);  // "@gray" has no sheet, and is looked for once
}

// The sheets we ship: every theme the page offers has one, with a complete metrics rule.
TEST(ShippedThemeSheets, EveryOfferedThemeHasCompleteMetrics) {
  TZelThemeManager manager;
  // Only the desktop client folder is real here, so the list comes from the sheets in the source
  // tree.
  manager.SetFolders({ZEL_CLIENT_DIR, "", "", "/nonexistent/"});
  const std::vector<std::string> themes = manager.GetThemes();
  std::set<std::string> listed(themes.begin(), themes.end());

  // The themes the page offers: those the setup script laid out (when it ran).
  std::ifstream offered(std::string(ZEL_TEST_DEFAULT_HOME) + "ext-6.2.0.981/zel-themes.txt");
  // Each line of the file holds two words, and only the first is checked. If the file is absent,
  // the first read fails and the loop checks nothing.
  std::string name, script;
  while (offered >> name >> script) EXPECT_TRUE(listed.count(name)) << "no sheet for theme " << name;

  // Also guards the loop below, which would pass without checking anything if the list were empty.
  ASSERT_TRUE(listed.count("default"));
  for (const std::string& theme : themes) {
    TseCSSParser sheet;
    // A sheet that cannot be loaded ends the test here, so that it is reported once and not again
    // for each property.
    ASSERT_TRUE(sheet.LoadFromFile(manager.ThemeFileName(theme, false))) << theme;
    sheet.Parse();
    // A missing property would go unnoticed at run time, because a fallback replaces it.
    // GetExactValue reads the last .zelgui_theme rule, so that one rule has to hold all of these,
    // each closed by ";".
    for (const char* property : {"window-header-height", "border-left-width", "border-bottom-width",
                                 "borderless-border-width", "panel-header-height", "panel-header-width",
                                 "tab-header-height", "menu-band-height", "form-show-icon"})
      EXPECT_NE(sheet.GetExactValue(".zelgui_theme", property), "") << theme << ": " << property;
  }
}

}  // namespace
}  // namespace zel
