// Theme metrics: the few pixel sizes of a client theme that server-side layout needs (window title
// and borders, panel and tab headers, the menu band). Each theme's style sheet carries them in its
// ".zelgui_theme" rule; the theme manager reads a sheet once and keeps its metrics by theme name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/CriticalSection.h"

namespace zel {

class TseCSSParser;

// The metrics of one theme. Constructed with the defaults used when no style sheet was read;
// never changed once loaded, so readers need no lock.
struct TZelThemeProps {
  int WindowHeaderHeight = 26;    // window top edge to its client area (title bar and frame)
  int WindowBorderWidth = 6;      // frame left and right of the client area
  int WindowBottomBorder = 6;     // frame below the client area
  int TabHeaderHeight = 25;       // tab bar
  bool FormShowIcon = true;       // windows show their icon in the title bar
  int PanelHeaderHeight = 26;     // panel header on the top or bottom
  int PanelHeaderWidth = 27;      // panel header on the left or right
  int MenuBandHeight = 26;        // a form's main menu toolbar
  int CalendarFormWidth = 189;
  int CalendarFormHeight = 254;
  int MobileBandHeight = 47;
  int MobileBorderWidth = 6;
  int BorderlessBorderWidth = 5;  // frame of a window without title and border: left and right,
  int BorderlessBorderTop = 5;    // top
  int BorderlessBorderBottom = 5; // and bottom
  bool Touch = false;             // the metrics of a touch theme

  // Reads the ".zelgui_theme" rule of a parsed sheet. A missing or non-numeric value takes its
  // fallback, which is the constructor default except for the window header (25) and the bottom
  // border (the side border just read).
  void ReadFrom(const TseCSSParser& sheet);
};

// Where theme style sheets lie; every folder ends with "/".
struct TZelThemeFolders {
  std::string ZelRoot;          // framework client folder: css/zel-xtheme[-<name>].css
  std::string ZelMobileRoot;    // mobile framework folder: css/zel-<name>.css (touch themes)
  std::string ZelPackagesRoot;  // packages folder: themes/css/zel-xtheme-zel_<...>.css
  std::string InstallFolder;    // framework installation folder: zelpackages/themes/resources/ext-theme-*
};

// What a session's main module offers the manager: its theme names, whether the session runs the
// touch client, and a slot where it keeps the metrics found on first use.
class IZelThemeSession {
 public:
  virtual ~IZelThemeSession() = default;
  virtual std::string ThemeName() const = 0;
  virtual std::string TouchThemeName() const = 0;
  virtual bool IsTouchSession() const = 0;
  virtual const TZelThemeProps*& CachedThemeProps() = 0;
};

// One per server module: the metrics of every theme asked for so far, and the theme list.
class TZelThemeManager {
 public:
  using TLogSink = std::function<void(const std::string& line)>;

  explicit TZelThemeManager(TLogSink log = {});
  ~TZelThemeManager();
  TZelThemeManager(const TZelThemeManager&) = delete;
  TZelThemeManager& operator=(const TZelThemeManager&) = delete;

  // Set once the server's roots are resolved, before the first look-up: metrics already handed out
  // stay as they are (sessions keep references to them).
  void SetFolders(TZelThemeFolders folders);

  // The metrics of a theme, loaded on first use and kept under the name. Empty: the default
  // metrics (no file). "default", in any case, reads the default theme's sheet. A name starting
  // with "@" is a touch theme (the "@" is not part of the file name). A name that could leave its
  // folder (a "/", "\" or "..") reads nothing: it gets the default metrics and is not kept.
  const TZelThemeProps& GetThemeProps(const std::string& name);
  const TZelThemeProps& DefaultProps() const { return defaults_; }

  // The metrics of a session: the default metrics without a session (main module); else those its
  // main module keeps, found on first use from its touch theme ("@" + name) or its theme.
  const TZelThemeProps& SessionThemeProps(IZelThemeSession* session);

  // The theme names: one per framework sheet zel-xtheme[-<name>].* ("default" for the sheet
  // without a name; "common" is no theme), then one per package theme folder ext-theme-<name>
  // (except "zel_new"). Read once.
  std::vector<std::string> GetThemes();

  // The style sheet a theme name reads (before any file check); empty for a name that is refused.
  std::string ThemeFileName(std::string_view name, bool touch) const;

 private:
  std::unique_ptr<TZelThemeProps> Load(const std::string& name, bool touch) const;

  TLogSink log_;
  TZelThemeProps defaults_;
  TZelCriticalSection lock_;  // guards everything below
  TZelThemeFolders folders_;
  std::map<std::string, std::unique_ptr<TZelThemeProps>> themes_;
  std::vector<std::string> themeNames_;
  bool themeNamesRead_ = false;
};

}  // namespace zel
