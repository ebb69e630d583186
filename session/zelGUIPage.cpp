// The bootstrap page of a session: the registries of libraries and script-loader entries, what the
// first request prepares (theme style sheets, custom meta and CSS, the favicon), the client settings
// script, the loader script, and the HTML page that wraps the first request's script.
#include <ctime>
#include <string_view>
#include <utility>

#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ZelJSText.h"
#include "platform/core/Paths.h"
#include "platform/core/StrUtils.h"
#include "platform/http/HttpTypes.h"
#include "server/zelGUICacheFiles.h"
#include "server/zelGUIFavicon.h"
#include "server/zelGUIServer.h"
#include "server/zelLogger.h"
#include "session/zelGUISession.h"

namespace zel {

namespace {

constexpr const char* kCRLF = "\r\n";

// Registry entry flags: where the file lies, which pages load it, how.
constexpr uint8_t kExtPath = 1, kZelPath = 2, kPackagesPath = 4, kMobilePath = 8;
constexpr uint8_t kDesktop = 16, kMobile = 32, kAlways = 64, kAsync = 128;
constexpr uint8_t kZelDesktop = kZelPath | kDesktop;

// Which of the first 32 re-sends of a failed request carry the failure details (bit n-1 for the
// n-th); the client runtime's ext-sync-min.js reads it with the same meaning.
constexpr const char* kErrLogTry = "0x0000FFFF";
constexpr int kDefaultAjaxTimeout = 30000;

bool IsRaw(std::string_view text) { return StartsText("*", text) || StartsText("@*", text); }

// The registry text of a library name: a ".css" name becomes "@" + the name without its extension,
// a ".js" name loses its extension; raw ("*") and already marked names stay as given.
std::string LibraryText(const std::string& name) {
  if (IsRaw(name)) return name;
  if (EndsText(".css", name)) {
    const std::string stem = name.substr(0, name.size() - 4);
    return StartsText("@", stem) ? stem : "@" + stem;
  }
  if (EndsText(".js", name)) return name.substr(0, name.size() - 3);
  return name;
}

// Adds an entry unless one with the same text exists: the first registration keeps its place.
void Register(std::vector<TZelLibraryEntry>& list, const std::string& text, uint8_t flags) {
  if (text.empty()) return;
  for (const TZelLibraryEntry& entry : list)
    if (entry.Name == text) return;
  list.push_back({text, flags});
}

bool AppliesToDesktop(uint8_t flags) { return (flags & (kAlways | kDesktop)) != 0; }

// The URL prefixes of a page, each ending with "/" (the base URL also begins with one).
struct TPagePaths {
  std::string Base;      // the session's base URL
  std::string Root;      // the application's root URL: the base without its final "/"
  std::string Ext;       // the Ext JS folder, below the base
  std::string Zel;       // the framework's client runtime
  std::string Mobile;
  std::string Packages;

  // The folder a registry entry's flags select (none: no prefix).
  const std::string& ForFlags(uint8_t flags) const {
    static const std::string none;
    if (flags & kExtPath) return Ext;
    if (flags & kZelPath) return Zel;
    if (flags & kPackagesPath) return Packages;
    if (flags & kMobilePath) return Mobile;
    return none;
  }
};

TPagePaths PagePaths(const TZelGUIServerModule& module, const std::string& baseURL) {
  TPagePaths paths;
  paths.Base = IncludeTrailingDelimiter(baseURL.empty() ? std::string("/") : baseURL);
  paths.Root = paths.Base.substr(0, paths.Base.size() - 1);  // "/" gives "": URLs keep one leading "/"
  const std::string& ext = module.ExtURLPrefix();
  paths.Ext = StartsText("/", ext) ? ext.substr(1) : ext;
  paths.Zel = module.ZelURLPrefix();
  paths.Mobile = module.ZelMobileURLPrefix();
  paths.Packages = module.PackagesURLPrefix();
  return paths;
}

std::string StyleSheetTag(const std::string& url) { return "<link rel=stylesheet href=\"" + url + "\" />" + kCRLF; }
std::string ScriptTag(const std::string& url, bool async = false) {
  return std::string("<script ") + (async ? "async " : "") + "src=\"" + url + "\"></script>" + kCRLF;
}

// The tag of one library entry on a desktop page.
std::string LibraryTag(const TZelLibraryEntry& entry, const TPagePaths& paths) {
  std::string name = entry.Name;
  const bool css = StartsText("@", name);
  if (css) name.erase(0, 1);
  std::string url;
  if (StartsText("*", name)) {
    url = name.substr(1);
    if (EndsText("*", url)) url.pop_back();
    if (StartsText("/", url)) url = paths.Root + url;
  } else {
    const char* ext = css ? ".css" : ".js";
    url = paths.Base + paths.ForFlags(entry.Flags) + name + (EndsText(ext, name) ? "" : ext);
  }
  return css ? StyleSheetTag(url) : ScriptTag(url, (entry.Flags & kAsync) != 0);
}

// The tag of one custom-file line (the server module's CustomFiles or the session's own), or
// nothing for a line that names no file.
std::string CustomFileTag(const std::string& line, const TPagePaths& paths) {
  std::string url = Trim(line);
  if (url.find('.') == std::string::npos) return {};
  if (url.size() >= 2 && url.front() == '"' && url.back() == '"') {
    url = url.substr(1, url.size() - 2);  // quoted: exactly as written
  } else {
    url = NormalizeDelimiters(url);
    if (!StartsText("/", url) && !StartsText("http:", url) && !StartsText("https:", url)) url = "/" + url;
    if (StartsText("/", url)) url = paths.Root + url;
  }
  return StartsText(".css", ExtractFileExt(url)) ? StyleSheetTag(url) : ScriptTag(url);
}

// A folder below a prefix: one "/" between them.
std::string JoinURL(const std::string& folder, const std::string& path) {
  if (StartsText("/", path) && EndsText("/", folder)) return folder + path.substr(1);
  return folder + path;
}

// The loader entries of a desktop page, sorted into the Ext.Loader calls that declare them.
struct TLoaderCalls {
  std::vector<std::string> Paths, Requires, SyncRequires, Scripts;
};

TLoaderCalls LoaderCalls(const std::vector<TZelLibraryEntry>& entries, const TPagePaths& paths) {
  TLoaderCalls calls;
  for (const TZelLibraryEntry& entry : entries) {
    if (!AppliesToDesktop(entry.Flags)) continue;
    const std::string folder = paths.Base + paths.ForFlags(entry.Flags);
    const std::string& text = entry.Name;
    if (StartsText("@@", text)) {
      calls.SyncRequires.push_back(QuoteJS(text.substr(2)));
    } else if (StartsText("@", text)) {
      calls.Requires.push_back(QuoteJS(text.substr(1)));
    } else if (StartsText("#", text)) {
      calls.Scripts.push_back("Ext.Loader.loadScript(" + QuoteJS(folder + text.substr(1) + ".js") + ");");
    } else if (size_t eq = text.find('='); eq != std::string::npos) {
      calls.Paths.push_back(QuoteJS(text.substr(0, eq)) + ":" + QuoteJS(JoinURL(folder, text.substr(eq + 1))));
    }
  }
  return calls;
}

// The loader's script block; empty when nothing is declared or required.
std::string LoaderScript(const TLoaderCalls& calls) {
  if (calls.Paths.empty() && calls.Requires.empty() && calls.SyncRequires.empty()) return {};
  // "\n\r" as the page has always written it; browsers read it as two line breaks.
  std::string script = "<script type=\"text/javascript\">\n\r";
  if (!calls.Paths.empty())
    script += "Ext.Loader.setConfig({disableCaching:false,enabled:true,paths:{" + JoinStrings(calls.Paths, ",") + "}});";
  if (!calls.Requires.empty()) script += "Ext.require([" + JoinStrings(calls.Requires, ",") + "]);";
  if (!calls.SyncRequires.empty()) script += "Ext.syncRequire([" + JoinStrings(calls.SyncRequires, ",") + "]);";
  return script + "Ext.Loader.setConfig({disableCaching:true})\n\r</script>\n\r";
}

// The theme's own script below the Ext folder, from the list "<name> <script path>" that the Ext
// installation carries (zel-themes.txt, kept by the server module); empty when the theme has none.
std::string ThemeScriptPath(TZelGUIServerModule& module, const std::string& theme) {
  const std::string list = module.ThemeScriptList().Text(module.ExtRootPath() + "zel-themes.txt");
  for (const std::string& line : SplitString(list, '\n')) {
    const std::string entry = Trim(line);
    const size_t gap = entry.find_first_of(" \t");
    if (gap == std::string::npos || entry.compare(0, gap, theme) != 0) continue;
    const std::string path = TrimLeft(std::string_view(entry).substr(gap));
    return path.substr(0, path.find_first_of(" \t"));
  }
  return {};
}

// Lines of a setting as one text, trimmed.
std::string LinesText(const std::vector<std::string>& lines) { return Trim(JoinStrings(lines, kCRLF)); }

// The custom CSS as a style element (left as it is when it already is one).
std::string CustomCSS(const std::vector<std::string>& lines) {
  const std::string css = LinesText(lines);
  if (css.empty() || StartsText("<style", css)) return css;
  return "<style type=\"text/css\">" + css + "</style>";
}

// The statements of the client settings, in page order.
std::vector<std::string> SettingsStatements(const TZelGUISession& session, const TZelGUIServerModule& module) {
  std::vector<std::string> js;
  js.push_back("zelVars._extVer=\"" + module.ExtJSVersion().substr(0, 5) + "\";");
  js.push_back("_S_ID=\"_S_ID=" + session.FSessionId + "\";");
  // A tagged node's event requests go to the node's own URLs (the runtime's base).
  if (!module.NodeTag().empty()) js.push_back("zelVars._baseURL=" + QuoteJS(session.MethodURI("")) + ";");
  if (session.FAjaxTimeout != kDefaultAjaxTimeout)
    js.push_back("Ext.Ajax.timeout=" + std::to_string(session.FAjaxTimeout) + ";");
  if (!module.AsyncRequest()) js.push_back("zelVars._zelAsync=false;");
  if (session.FDetailedLog) js.push_back("zelSyncObj.fModeAdvLog=true;");
  if (session.FRecoveryEnabled) {
    const TZelConnectionFailureRecovery& recovery = module.ConnectionFailureRecovery();
    js.push_back(std::string("zelSyncObj.errShow=") + (recovery.ShowMessage() ? "true" : "false") + ";");
    js.push_back("zelSyncObj.errText=" + QuoteJS(recovery.ErrorMessage()) + ";");
    js.push_back("zelSyncObj.errRetryText=" + QuoteJS(recovery.RetryMessage()) + ";");
    js.push_back("zelSyncObj.errTextColor=" + QuoteJS(ColorToCSS(recovery.TextColor())) + ";");
    js.push_back("zelSyncObj.errAfterRetry=" + std::to_string(recovery.ShowMaskAfterErrorCount()) + ";");
  } else {
    js.push_back("zelSyncObj.fMode=false;");
  }
  js.push_back(std::string("zelSyncObj.errLogTry=") + kErrLogTry + ";");
  return js;
}

// The start of the document: doctype and html element.
std::string DocumentStart(bool quirksMode, const std::string& charSet) {
  if (quirksMode) return std::string("<!DOCTYPE html public>") + kCRLF + "<html>";
  return "<?xml version=\"1.0\" encoding=\"" + charSet + "\"?>" + kCRLF +
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">" +
         kCRLF + "<html xmlns=\"http://www.w3.org/1999/xhtml\">";
}

// The login page's body background.
std::string LoginStyle(TColor color, const std::string& backgroundURL) {
  std::string style = std::string("<style>body{") + kCRLF;
  if (color != clWhite) style += "background-color:" + ColorToCSS(color) + ";" + kCRLF;
  if (!backgroundURL.empty()) style += "background-image:url(\"" + backgroundURL + "\");" + kCRLF;
  return style + "}</style>" + kCRLF;
}

std::string MetaTags(const std::string& charSet) {
  std::string meta;
  for (const std::string& tag :
       {std::string("<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"),
        "<meta http-equiv=\"content-type\" content=\"charset=" + charSet + "\">",
        std::string("<meta http-equiv=\"cache-control\" content=\"no-cache\">"),
        std::string("<meta http-equiv=\"pragma\" content=\"no-cache\">"),
        std::string("<meta http-equiv=\"expires\" content=\"-1\">")})
    meta += tag + kCRLF;
  return meta;
}

}  // namespace

// ------------------------------------------------------------------------------------ registries

std::vector<TZelLibraryEntry>& GlobalLibraries() {
  static std::vector<TZelLibraryEntry> entries = {
      {"AlwaysOnTop", kZelDesktop},
      {LibraryText("jQuery/jquery-1.11.2.min.js"), kZelPath | kAlways},
      {LibraryText("ClearButton/ClearButton.js"), kZelDesktop},
      {LibraryText("ClearButton/ClearButton.css"), kZelDesktop},
      {LibraryText("jQuery/MaskedInput/jquery.inputmask.min.js"), kZelDesktop},
      {LibraryText("jQuery/autoNumeric/autoNumeric-1.9.35.js"), kZelDesktop},
  };
  return entries;
}

std::vector<TZelLibraryEntry>& GlobalLoaderEntries() {
  static std::vector<TZelLibraryEntry> entries = {{"Ext.zel=/", kZelDesktop}};
  return entries;
}

void TZelGUISession::AddLibrary(const std::string& name, uint8_t flags) { Register(FLibraries, LibraryText(name), flags); }

void TZelGUISession::AddLoaderEntry(const std::string& name, uint8_t flags) { Register(FLoaderEntries, name, flags); }

void TZelGUISession::AddCustomFile(const std::string& line) { FCustomFiles.push_back(line); }

// ------------------------------------------------------------------------- first-request set-up

void TZelGUISession::PrepareThemeSheets() {
  TZelGUIServerModule& module = Module();
  AddLibrary("css/zel-xtheme-common.css", kZelDesktop);
  if (Theme.empty() || Theme == "default") {
    AddLibrary("css/zel-xtheme.css", kZelDesktop);
  } else {
    const std::string sheet = "css/zel-xtheme-" + Theme + ".css";
    if (StartsText("zel_", Theme) && FileExists(module.ZelPackagesRootPath() + "themes/" + sheet))
      AddLibrary("themes/" + sheet, kPackagesPath | kDesktop);
    else if (FileExists(module.ZelRootPath() + sheet))
      AddLibrary(sheet, kZelDesktop);
  }
  FCustomMeta = LinesText(module.CustomMeta());
  FCustomCSS = CustomCSS(module.CustomCSS());
  FFaviconLink = FaviconLink(module, TZelCacheOwner{FSessionId, FBaseURL});
}

// ------------------------------------------------------------------------------------ the page

std::string TZelGUISession::SettingsScript() const {
  return JoinStrings(SettingsStatements(*this, Module()), "");
}

void TZelGUISession::SetPageHeaders() {
  if (!FCurrentResponse) return;
  const std::time_t now = std::time(nullptr);
  FCurrentResponse->Expires = now - 365 * 24 * 60 * 60;
  FCurrentResponse->LastModified = now;
  FCurrentResponse->CacheControl = "max-age=0, no-cache, no-store, must-revalidate, proxy-revalidate";
  FCurrentResponse->Pragma = "no-cache";
}

std::string TZelGUISession::BuildPage(const std::string& script) {
  TZelGUIServerModule& module = Module();
  const TPagePaths paths = PagePaths(module, FBaseURL);

  for (const std::string& statement : SettingsStatements(*this, module)) SetCustomJS(statement);

  AddLibrary("ext-zelgui-min", kZelDesktop);
  std::string libraries;
  for (const TZelLibraryEntry& entry : FLibraries)
    if (AppliesToDesktop(entry.Flags)) libraries += LibraryTag(entry, paths);
  for (const std::vector<std::string>* lines : {&module.CustomFiles(), &std::as_const(FCustomFiles)})
    for (const std::string& line : *lines) libraries += CustomFileTag(line, paths);
  libraries += TExtThread::FLibraries;  // what the application added by SetLibrary

  const TLoaderCalls loader = LoaderCalls(FLoaderEntries, paths);
  SetDependencies(LoaderScript(loader));
  SetScriptLoader(JoinStrings(loader.Scripts, ""));

  const bool rtl = FMainModule && FMainModule->RTL();
  const bool zelTheme = StartsText("zel_", Theme);
  const std::string theme = Theme.empty() ? std::string("default") : Theme;
  const std::string extBase = paths.Base + paths.Ext;

  std::string page = DocumentStart(HTMLQuirksMode, CharSet);
  page.reserve(script.size() + FCustomJS.size() + libraries.size() + 6144);  // one allocation for the usual page
  page += std::string(kCRLF) + "<head>" + kCRLF;
  if (FIsLoginPage)
    page += LoginStyle(module.BGColorLogin(), FMainModule ? FMainModule->LoginBackgroundURL() : std::string());
  page += "<title>" + module.Title() + "</title>" + kCRLF;
  page += MetaTags(CharSet);
  page += FFaviconLink + kCRLF + FCustomMeta + kCRLF;
  page += StyleSheetTag(paths.Base + paths.Zel + "css/zel-ext.css");
  page += StyleSheetTag(paths.Base + (zelTheme ? paths.Packages + "themes/" : paths.Ext) + "resources/css/ext-all" +
                        (theme != "default" ? "-" + theme : "") + (rtl ? "-rtl" : "") + ".css");
  page += ScriptTag(extBase + ExtBuild + (rtl ? "-rtl" : "") + ".js");
  // Ext JS 6.2 needs the theme's own script right after ext-all.js: without it Ext.theme.name is
  // undefined and the themes' borders and toolbar heights come out wrong.
  if (const std::string themeScript = ThemeScriptPath(module, theme); !themeScript.empty())
    page += ScriptTag(extBase + themeScript);
  page += ScriptTag(paths.Base + paths.Zel + "ext-zelcommon-min.js");
  page += ScriptTag(paths.Base + paths.Zel + "ext-sync-min.js");
  // No language known yet reads as English: there is no "ext-lang-.js".
  if (!FLanguage.empty() && FLanguage != "en") page += ScriptTag(extBase + "locale/ext-lang-" + FLanguage + ".js");
  page += FDependencies + StyleBlock() + libraries + FCustomCSS + kCRLF + "</head>" + kCRLF;

  page += std::string("<script>") + kCRLF;
  if (!FCustomJS.empty()) page += FCustomJS + kCRLF;
  page += "Ext.application({name:\"zelApplication\",controllers: [\"Ext.ux.util.AlwaysOnTop\"],launch: function(){" +
          FScriptLoader +
          "setTimeout(function(){Ext.get(\"loading\").remove();Ext.get(\"loading-mask\").fadeOut({remove:true});},250);";
  page += "Ext.BLANK_IMAGE_URL=\"" + extBase + "resources/themes/images/default/tree/s.gif\";" + kCRLF +
          "Ext.BLANK_IMAGE_SRC=\"<img src=\"+Ext.BLANK_IMAGE_URL+\">\";" + kCRLF +
          "TextMetrics=new Ext.util.TextMetrics(Ext.getBody());" + kCRLF;
  page += "var _ajxerr=false;_ifrm_(\"FRM_" + FSessionId + "\");" + (FShowAjaxErrors ? "_showAjaxErr=true;" : "") +
          "_ajxflerr=" + QuoteJS(FUnavailableMessage) + ";";
  page += "Download=Ext.DomHelper.append(document.body,{tag:\"iframe\",cls:\"x-hidden\"});";
  page.append("try{").append(script).append("}catch(e){alert(e.message)}}});").append(kCRLF);
  if (!FMainModule || FMainModule->TerminateOnBrowserClose())
    page += std::string("window.onunload=function(){_cunld_()}") + kCRLF;
  if (FMainModule && FMainModule->WarnOnBackButton())
    page += std::string("window.onbeforeunload=function(){return \" \"};") + kCRLF;
  page += std::string("</script>") + kCRLF + "<body>" + kCRLF +
          "<div id=\"loading-mask\"></div><div id=\"loading\"><div class=\"loading-indicator\">" + FLoadingMessage +
          "</div></div>" + kCRLF;
  page += std::string("<div id=body></div><noscript>This web application requires JavaScript enabled</noscript>") +
          "</body>" + kCRLF + FCustomHTML + "</html>";
  return page;
}

}  // namespace zel
