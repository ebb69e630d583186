/*
 * Finds, reads and keeps the metrics of client themes, and lists the theme names found on disk. A
 * name passes from GetThemeProps to Load, which gets the path from ThemeFileName, parses the sheet
 * and lets ReadFrom fill the metrics; the result stays in themes_ under that name.
 * SessionThemeProps puts a pointer to it in the session's slot, so later calls skip both lock and
 * map. Entries are not removed or reloaded while the manager lives, which keeps those pointers
 * valid but also means SetFolders has to come before the first look-up.
 */
#include "themes/zelGUITheme.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <mutex>

#include "platform/core/StrUtils.h"
#include "themes/seCSSParser.h"

namespace zel {

namespace {

constexpr std::string_view kThemeSelector = ".zelgui_theme";

// Drops the unit before converting, so "25px" is read as 25. The lookup is the exact one: a rule
// that lists the selector among others is not considered, and the last matching rule decides.
int ReadInt(const TseCSSParser& sheet, std::string_view property, int fallback) {
  return StrToIntDef(ReplaceAll(sheet.GetExactValue(kThemeSelector, property), "px", ""), fallback);
}

// "true", "false" (any case) or a whole number (0 is false); an empty value is true.
bool ReadBool(const TseCSSParser& sheet, std::string_view property, bool fallback) {
  const std::string value = Trim(sheet.GetExactValue(kThemeSelector, property));
  if (value.empty() || SameText(value, "true")) return true;
  if (SameText(value, "false")) return false;
  // Marks a failed conversion, so this one number, if written in a sheet, also gives the fallback.
  constexpr int64_t kNotANumber = INT64_MIN;
  const int64_t number = StrToInt64Def(value, kNotANumber);
  return number == kNotANumber ? fallback : number != 0;
}

// A theme name becomes part of a file name; one that names another folder is refused.
bool SafeThemeName(std::string_view name) {
  return name.find_first_of("/\\") == std::string_view::npos && name.find("..") == std::string_view::npos;
}

// File names in folder (or, with folders set, sub-folder names) that start with prefix, ignoring
// case and names starting with ".", sorted.
std::vector<std::string> NamesStartingWith(const std::string& folder, std::string_view prefix, bool folders) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error_code forms a missing folder gives an empty list instead of an exception, and an
  // error on the way ends the list with the names found so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with('.') || !StartsText(prefix, name)) continue;
    // Kept apart from ec so that an entry whose type cannot be read is skipped without ending the
    // walk.
    std::error_code typeEc;
    if (folders ? it->is_directory(typeEc) : it->is_regular_file(typeEc)) names.push_back(name);
  }
  // Directory order is unspecified; sorting makes the list repeatable, with upper case before
  // lower case.
  std::sort(names.begin(), names.end());
  return names;
}

// The name without its last extension.
std::string Stem(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

}  // namespace

void TZelThemeProps::ReadFrom(const TseCSSParser& sheet) {
  WindowHeaderHeight = ReadInt(sheet, "window-header-height", 25);
  WindowBorderWidth = ReadInt(sheet, "border-left-width", 6);
  // Has to follow the side border, whose fresh value is the fallback: with "border-left-width:
  // 8px" and no bottom width, both become 8.
  WindowBottomBorder = ReadInt(sheet, "border-bottom-width", WindowBorderWidth);
  TabHeaderHeight = ReadInt(sheet, "tab-header-height", 25);
  FormShowIcon = ReadBool(sheet, "form-show-icon", true);
  PanelHeaderHeight = ReadInt(sheet, "panel-header-height", 26);
  PanelHeaderWidth = ReadInt(sheet, "panel-header-width", 27);
  MenuBandHeight = ReadInt(sheet, "menu-band-height", 26);
  CalendarFormWidth = ReadInt(sheet, "calendar-form-width", 189);
  CalendarFormHeight = ReadInt(sheet, "calendar-form-height", 254);
  MobileBandHeight = ReadInt(sheet, "mobile-band-height", 47);
  MobileBorderWidth = ReadInt(sheet, "mobile-border-width", 6);
  BorderlessBorderWidth = ReadInt(sheet, "borderless-border-width", 5);
  BorderlessBorderTop = BorderlessBorderWidth;
  BorderlessBorderBottom = BorderlessBorderWidth;
}

TZelThemeManager::TZelThemeManager(TLogSink log) : log_(std::move(log)) {}

TZelThemeManager::~TZelThemeManager() = default;

void TZelThemeManager::SetFolders(TZelThemeFolders folders) {
  std::lock_guard guard(lock_);
  folders_ = std::move(folders);
  // Only the name list is dropped, so the next GetThemes scans the new folders; themes_ stays
  // because callers hold references into it.
  themeNames_.clear();
  themeNamesRead_ = false;
}

// Takes no lock; GetThemeProps reaches it through Load with lock_ already held. Without touch,
// "default" gives "css/zel-xtheme.css", "gray" gives "css/zel-xtheme-gray.css", and "zel_x" gives
// "themes/css/zel-xtheme-zel_x.css" under the packages root.
std::string TZelThemeManager::ThemeFileName(std::string_view name, bool touch) const {
  if (!SafeThemeName(name)) return {};
  const std::string theme = SameText(name, "default") ? std::string() : std::string(name);
  if (touch) return folders_.ZelMobileRoot + "css/zel-" + theme + ".css";
  if (StartsText("zel_", theme)) return folders_.ZelPackagesRoot + "themes/css/zel-xtheme-" + theme + ".css";
  return folders_.ZelRoot + "css/zel-xtheme" + (theme.empty() ? "" : "-" + theme) + ".css";
}

std::unique_ptr<TZelThemeProps> TZelThemeManager::Load(const std::string& name, bool touch) const {
  auto props = std::make_unique<TZelThemeProps>();
  props->Touch = touch;
  const std::string fileName = ThemeFileName(name, touch);
  TseCSSParser sheet;
  if (!sheet.LoadFromFile(fileName)) {
    // Runs while GetThemeProps holds lock_, so the sink must not wait for a thread that needs this
    // manager. The defaults returned next are kept like loaded metrics: the line appears once per
    // name, and a file added later is not read.
    if (log_) log_("TZelThemeProps: File not found: " + fileName);
    return props;
  }
  sheet.Parse();
  props->ReadFrom(sheet);
  return props;
}

const TZelThemeProps& TZelThemeManager::GetThemeProps(const std::string& name) {
  if (name.empty() || !SafeThemeName(name)) return defaults_;
  std::lock_guard guard(lock_);
  // The key is the name as given, case and "@" included, so "gray", "Gray" and "@gray" are three
  // entries, each loaded separately.
  auto found = themes_.find(name);
  if (found != themes_.end()) return *found->second;
  const bool touch = name.starts_with('@');
  std::unique_ptr<TZelThemeProps> props = Load(touch ? name.substr(1) : name, touch);
  // The map owns each object through a pointer, so the returned reference stays valid as more
  // themes are added.
  return *themes_.emplace(name, std::move(props)).first->second;
}

const TZelThemeProps& TZelThemeManager::SessionThemeProps(IZelThemeSession* session) {
  if (!session) return defaults_;
  // A reference to the session's own pointer, so the assignment below fills the slot. Once it is
  // set, a changed theme name has no effect until the slot is null again.
  const TZelThemeProps*& cached = session->CachedThemeProps();
  if (!cached)
    cached = &GetThemeProps(session->IsTouchSession() ? "@" + session->TouchThemeName() : session->ThemeName());
  return *cached;
}

std::vector<std::string> TZelThemeManager::GetThemes() {
  std::lock_guard guard(lock_);
  if (themeNamesRead_) return themeNames_;
  for (const std::string& file : NamesStartingWith(folders_.ZelRoot + "css/", "zel-xtheme", false)) {
    // "zel-xtheme-<name>": the name starts at the twelfth character.
    const std::string stem = Stem(file);
    // "zel-xtheme-gray" gives "gray"; "zel-xtheme" has only ten characters and becomes "default"
    // below.
    std::string name = stem.size() > 11 ? stem.substr(11) : std::string();
    if (name.empty()) name = "default";
    if (!SameText(name, "common")) themeNames_.push_back(name);
  }
  const std::string packageThemes = folders_.InstallFolder + "zelpackages/themes/resources/";
  for (const std::string& folder : NamesStartingWith(packageThemes, "ext-theme", true)) {
    // "ext-theme-<name>": the name starts at the eleventh character.
    const std::string name = folder.size() > 10 ? folder.substr(10) : std::string();
    if (!name.empty() && !SameText(name, "zel_new")) themeNames_.push_back(name);
  }
  // A flag rather than a test for an empty list, so folders without themes are not scanned again
  // on each call.
  themeNamesRead_ = true;
  return themeNames_;
}

}  // namespace zel
