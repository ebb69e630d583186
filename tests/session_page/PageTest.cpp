// The bootstrap page: the registries, what the first request prepares, the settings and loader
// scripts, the page text around the first script, and its response headers.
#include <gtest/gtest.h>

#include <cstdio>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/core/Paths.h"
#include "platform/http/HttpTypes.h"
#include "server/zelGUIFavicon.h"
#include "session/zelGUISession.h"
#include "tests/jsmodel/NodeCheck.h"
#include "tests/server/ServerTestModule.h"

namespace zel::test {
namespace {

// The session with the page steps within reach of the tests.
class TPageSession : public TZelGUISession {
 public:
  using TZelGUISession::BuildPage;
  using TZelGUISession::PrepareThemeSheets;
  using TZelGUISession::SetPageHeaders;
  using TZelGUISession::SettingsScript;
};

// A main module with the settings the page reads.
class TStubMainModule : public IZelMainModule {
 public:
  bool EnableSynchronousOperations() const override { return false; }
  bool HasMainForm() const override { return true; }
  bool HasLoginForm() const override { return false; }
  // Does nothing, since these tests pass the first script to BuildPage themselves.
  void ShowForm(const std::string&) override {}
  bool RTL() const override { return rtl; }
  bool TerminateOnBrowserClose() const override { return terminateOnClose; }
  bool WarnOnBackButton() const override { return warnOnBack; }
  std::string LoginBackgroundURL() const override { return loginBackground; }

  // The defaults give the same page as a session without a main module, so a test changes only the
  // setting it is about.
  bool rtl = false, terminateOnClose = true, warnOnBack = false;
  std::string loginBackground;
};

// A file that cannot be opened gives an empty text and no error; the checks on the content then
// fail.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text between the first occurrence of open (after from) and the next close.
std::string Between(const std::string& text, const std::string& open, const std::string& close, size_t from = 0) {
  // A missing opening or closing text gives an empty result, the same as nothing between the two,
  // so callers have to rule out an empty text where it matters.
  size_t start = text.find(open, from);
  if (start == std::string::npos) return {};
  start += open.size();
  size_t end = text.find(close, start);
  return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

// Builds pages on a session that is filled by hand, without a request being dispatched. Files in a
// temporary folder decide which themes and locales exist, and Start can be called again within a
// test to get a module with other settings.
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only "default" and "gray" have a theme script in this list, so pages of other themes get no
    // script tag of their own.
    temp_.Write("root/ext/zel-themes.txt",
                "default classic/theme-classic/theme-classic.js\ngray classic/theme-gray/theme-gray.js\n");
    // The sheets may be empty because their presence alone matters. "gray" lies in the Zel folder
    // and "zel_blue" in the packages folder, so both places of the search are covered.
    temp_.Write("root/zel/css/zel-xtheme-gray.css", "");
    temp_.Write("root/zelpack/themes/css/zel-xtheme-zel_blue.css", "");
    Start();
  }
  void TearDown() override {
    session_.reset();
    module_.reset();
  }

  // A module (not listening) with its client roots in the test's folder, and a fresh session as
  // the first request finds it: desktop, default theme, English.
  void Start(const std::string& lines = "") {
    // The session is freed before the module it works with, also when a test calls Start a second
    // time.
    session_.reset();
    module_.reset();
    // The extra lines are appended to the module's description, so a test states its settings as
    // property text, one indented line for each.
    module_ = std::make_unique<TTestServerModule>(
        root_, Description("  Enabled = False\n  ExtRoot = '" + root_ + "ext/'\n  ZelRoot = '" + root_ +
                           "zel/'\n  ZelPackagesRoot = '" + root_ + "zelpack/'\n" + lines));
    module_->Start({});
    session_ = std::make_unique<TPageSession>();
    // CreateInitialized is not called, so the fields the page reads are filled here. They are
    // copies: a later change to the module's Ajax timeout or messages does not reach this session.
    session_->FSessionId = "SID1";
    session_->FLibraries = GlobalLibraries();
    session_->FLoaderEntries = GlobalLoaderEntries();
    session_->FLanguage = "en";
    session_->Theme = "default";
    session_->HTMLQuirksMode = true;
    session_->FAjaxTimeout = module_->AjaxTimeout();
    session_->FRecoveryEnabled = module_->ConnectionFailureRecovery().Enabled();
    session_->FLoadingMessage = module_->LoadingMessage();
    session_->FUnavailableMessage = module_->UnavailableErrMsg();
  }

  std::string Page(const std::string& script = "O1.show();") {
    // Has to come before BuildPage, as it settles the theme's style sheets and the favicon link
    // that the page text contains.
    session_->PrepareThemeSheets();
    return session_->BuildPage(script);
  }

  TempFolder temp_;
  // Uses temp_, so it must stay declared after it. Module and session follow and are therefore
  // destroyed before the folder is.
  std::string root_ = temp_.Path() + "root/";
  std::unique_ptr<TTestServerModule> module_;
  std::unique_ptr<TPageSession> session_;
};

TEST_F(PageTest, TypicalDesktopPage) {
  // The whole page is compared byte for byte, so the order of the tags is fixed: Ext's sheets and
  // scripts, the theme script, the runtime, the loader set-up, then the libraries. Note the line
  // ends "\n\r" around the loader script, while the rest uses "\r\n".
  const std::string expected =
      "<!DOCTYPE html public>\r\n<html>\r\n<head>\r\n"
      "<title>New Application</title>\r\n"
      "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">\r\n"
      "<meta http-equiv=\"content-type\" content=\"charset=utf-8\">\r\n"
      "<meta http-equiv=\"cache-control\" content=\"no-cache\">\r\n"
      "<meta http-equiv=\"pragma\" content=\"no-cache\">\r\n"
      "<meta http-equiv=\"expires\" content=\"-1\">\r\n"
      "<link REL=\"SHORTCUT ICON\" HREF=\"/cache/zeltest_bin/SID1/favicon.ico\">\r\n\r\n"
      "<link rel=stylesheet href=\"/zel-0.1.0.0/css/zel-ext.css\" />\r\n"
      "<link rel=stylesheet href=\"/ext-6.2.0.981/resources/css/ext-all.css\" />\r\n"
      "<script src=\"/ext-6.2.0.981/ext-all.js\"></script>\r\n"
      "<script src=\"/ext-6.2.0.981/classic/theme-classic/theme-classic.js\"></script>\r\n"
      "<script src=\"/zel-0.1.0.0/ext-zelcommon-min.js\"></script>\r\n"
      "<script src=\"/zel-0.1.0.0/ext-sync-min.js\"></script>\r\n"
      "<script type=\"text/javascript\">\n\r"
      "Ext.Loader.setConfig({disableCaching:false,enabled:true,paths:{\"Ext.zel\":\"/zel-0.1.0.0/\"}});"
      "Ext.Loader.setConfig({disableCaching:true})\n\r</script>\n\r"
      "<script src=\"/zel-0.1.0.0/AlwaysOnTop.js\"></script>\r\n"
      "<script src=\"/zel-0.1.0.0/jQuery/jquery-1.11.2.min.js\"></script>\r\n"
      "<script src=\"/zel-0.1.0.0/ClearButton/ClearButton.js\"></script>\r\n"
      "<link rel=stylesheet href=\"/zel-0.1.0.0/ClearButton/ClearButton.css\" />\r\n"
      "<script src=\"/zel-0.1.0.0/jQuery/MaskedInput/jquery.inputmask.min.js\"></script>\r\n"
      "<script src=\"/zel-0.1.0.0/jQuery/autoNumeric/autoNumeric-1.9.35.js\"></script>\r\n"
      "<link rel=stylesheet href=\"/zel-0.1.0.0/css/zel-xtheme-common.css\" />\r\n"
      "<link rel=stylesheet href=\"/zel-0.1.0.0/css/zel-xtheme.css\" />\r\n"
      "<script src=\"/zel-0.1.0.0/ext-zelgui-min.js\"></script>\r\n"
      "\r\n</head>\r\n"
      "<script>\r\n"
      "zelVars._extVer=\"6.2.0\";_S_ID=\"_S_ID=SID1\";zelSyncObj.errShow=true;"
      "zelSyncObj.errText=\"Connection Error\";zelSyncObj.errRetryText=\"Retrying...\";"
      "zelSyncObj.errTextColor=\"#0055AA\";zelSyncObj.errAfterRetry=1;zelSyncObj.errLogTry=0x0000FFFF;\r\n"
      "Ext.application({name:\"zelApplication\",controllers: [\"Ext.ux.util.AlwaysOnTop\"],launch: function(){"
      "setTimeout(function(){Ext.get(\"loading\").remove();Ext.get(\"loading-mask\").fadeOut({remove:true});},250);"
      "Ext.BLANK_IMAGE_URL=\"/ext-6.2.0.981/resources/themes/images/default/tree/s.gif\";\r\n"
      "Ext.BLANK_IMAGE_SRC=\"<img src=\"+Ext.BLANK_IMAGE_URL+\">\";\r\n"
      "TextMetrics=new Ext.util.TextMetrics(Ext.getBody());\r\n"
      "var _ajxerr=false;_ifrm_(\"FRM_SID1\");_showAjaxErr=true;_ajxflerr=\"Communication Error\";"
      "Download=Ext.DomHelper.append(document.body,{tag:\"iframe\",cls:\"x-hidden\"});"
      "try{O1.show();}catch(e){alert(e.message)}}});\r\n"
      "window.onunload=function(){_cunld_()}\r\n"
      "</script>\r\n<body>\r\n"
      "<div id=\"loading-mask\"></div><div id=\"loading\"><div class=\"loading-indicator\">Loading...</div></div>\r\n"
      "<div id=body></div><noscript>This web application requires JavaScript enabled</noscript></body>\r\n"
      "</html>";
  EXPECT_EQ(Page(), expected);
}

TEST_F(PageTest, InlineScriptParses) {
  // This entry and the custom script add text to the page's script, so the check covers more than
  // the plain page.
  session_->AddLoaderEntry("#extra/helper", 18);
  session_->FCustomJS = "var custom=1;";
  // The title holds a closing tag inside a string, which must not break the script's syntax.
  const std::string page = Page("var w=Ext.create(\"Ext.window.Window\",{title:\"a</b>\"});w.show();");
  const std::string script = Between(page, "<script>\r\n", "</script>\r\n<body>");
  ASSERT_FALSE(script.empty());
  ExpectValidJS(script);
  // The loader script is a block of its own in the head, outside the text cut out above, so it is
  // checked separately.
  ExpectValidJS(Between(session_->FDependencies, "<script type=\"text/javascript\">", "</script>"));
}

// A page built again (a reload) lists every library and statement once.
TEST_F(PageTest, RebuiltPageRepeatsNothing) {
  // The second call runs both steps on the same session. Whatever the first pass registered, such
  // as the theme sheets, must not be added again.
  const std::string first = Page();
  EXPECT_EQ(Page(), first);
}

TEST_F(PageTest, LocaleScriptOnlyForOtherLanguages) {
  const std::string locale = "<script src=\"/ext-6.2.0.981/locale/ext-lang-";
  EXPECT_EQ(Page().find(locale), std::string::npos);

  session_->FLanguage = "de";
  const std::string page = Page();
  EXPECT_NE(page.find(locale + "de.js\"></script>\r\n"), std::string::npos);
  // After the runtime scripts, before the libraries.
  EXPECT_LT(page.find("ext-sync-min.js"), page.find(locale));
  EXPECT_LT(page.find(locale), page.find("AlwaysOnTop.js"));

  // With no language at all there must be no tag either, instead of one for a file without a
  // language code.
  session_->FLanguage.clear();
  EXPECT_EQ(session_->BuildPage("").find(locale), std::string::npos);
}

// The locale scripts are looked up in the server's own Ext folder, whatever the request says.
TEST_F(PageTest, LocaleScriptsAreLookedUpInTheServersExtFolder) {
  EXPECT_EQ(session_->LocaleFolder(), root_ + "ext/locale/");
  // The German file lies in the server's own folder and the French one only in the folder that the
  // request header names, so a look into the wrong folder would show in the results.
  temp_.Write("root/ext/locale/ext-lang-de_DE.js", "// locale");
  temp_.Write("elsewhere/ext/locale/ext-lang-fr_CA.js", "// locale");
  auto languageOf = [&](const std::string& acceptLanguage) {
    TPageSession session;
    http::TIdHTTPRequestInfo request;
    request.Document = "/";
    request.RawHeaders = {{"Accept-Language", acceptLanguage}, {"Document-Root", temp_.Path() + "elsewhere"}};
    session.FCurrentRequest = &request;
    // The qualified name runs only the base class's step, which sets the language, and leaves out
    // what the session class adds.
    session.TExtThread::BeforeHandleRequest();
    // The request is a local of this lambda and ends before the session does, so the pointer is
    // taken back.
    session.FCurrentRequest = nullptr;
    return session.FLanguage;
  };
  // "de-de" is turned into "de_DE", for which a file exists. For "fr-ca" the server has no "fr_CA"
  // file, so the bare language "fr" remains.
  EXPECT_EQ(languageOf("de-de"), "de_DE");
  EXPECT_EQ(languageOf("fr-ca"), "fr");
}

TEST_F(PageTest, SettingsScriptFollowsTheSettings) {
  struct Case {
    const char* lines;
    bool recovery, detailedLog;
    const char* expected;
  };
  // The timeout and the async setting are written only when they are changed. Without recovery the
  // error texts give way to fMode=false. With ShowMessage off errShow is false, but the texts are
  // still sent, and a quote in them is escaped.
  const Case cases[] = {
      {"", true, false,
       "zelVars._extVer=\"6.2.0\";_S_ID=\"_S_ID=SID1\";zelSyncObj.errShow=true;zelSyncObj.errText=\"Connection "
       "Error\";zelSyncObj.errRetryText=\"Retrying...\";zelSyncObj.errTextColor=\"#0055AA\";"
       "zelSyncObj.errAfterRetry=1;zelSyncObj.errLogTry=0x0000FFFF;"},
      {"  AjaxTimeout = 45000\n  AsyncRequest = False\n", false, false,
       "zelVars._extVer=\"6.2.0\";_S_ID=\"_S_ID=SID1\";Ext.Ajax.timeout=45000;zelVars._zelAsync=false;"
       "zelSyncObj.fMode=false;zelSyncObj.errLogTry=0x0000FFFF;"},
      {"  ConnectionFailureRecovery.ShowMessage = False\n"
       "  ConnectionFailureRecovery.ErrorMessage = 'Lost \"link\"'\n",
       true, true,
       "zelVars._extVer=\"6.2.0\";_S_ID=\"_S_ID=SID1\";zelSyncObj.fModeAdvLog=true;zelSyncObj.errShow=false;"
       "zelSyncObj.errText=\"Lost \\\"link\\\"\";zelSyncObj.errRetryText=\"Retrying...\";"
       "zelSyncObj.errTextColor=\"#0055AA\";zelSyncObj.errAfterRetry=1;zelSyncObj.errLogTry=0x0000FFFF;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    Start(c.lines);
    // Set after Start, which has just filled the recovery field from the module's settings.
    session_->FRecoveryEnabled = c.recovery;
    session_->FDetailedLog = c.detailedLog;
    EXPECT_EQ(session_->SettingsScript(), c.expected);
    // The declarations in front provide the objects that the settings script assigns to.
    ExpectValidJS("var zelVars={},zelSyncObj={},Ext={Ajax:{}},_S_ID;" + session_->SettingsScript());
  }
}

// The client runtime reads errLogTry with the same meaning: the page must set the value the
// runtime starts with.
TEST_F(PageTest, ErrLogTryAgreesWithTheClientRuntime) {
  const std::string runtime = ReadFile(std::string(ZEL_SOURCE_DIR) + "/client/ext-sync-min.js");
  // Cuts the start value out of the client source, from the field name up to the next comma.
  const std::string value = Between(runtime, "errLogTry: ", ",");
  // "0x" and eight digits make ten characters. The comparison below is one of text, so the same
  // number in another notation would fail, and an empty value has to be stopped here.
  ASSERT_EQ(value.size(), 10u) << value;
  EXPECT_NE(session_->SettingsScript().find("zelSyncObj.errLogTry=" + value + ";"), std::string::npos);
}

TEST_F(PageTest, CustomFilesBecomeTags) {
  struct Case {
    const char* line;
    const char* tag;  // empty: no tag
  };
  // A plain path gets forward slashes and the base URL in front, while a full URL or a quoted path
  // is used as it stands. The extension chooses the kind of tag, even with a query behind it, and
  // a name without one gives no tag.
  const Case cases[] = {
      {"files\\sub\\style.css", "<link rel=stylesheet href=\"/app/files/sub/style.css\" />\r\n"},
      {"  /lib/tool.js  ", "<script src=\"/app/lib/tool.js\"></script>\r\n"},
      {"https://cdn.example/x.css?v=2", "<link rel=stylesheet href=\"https://cdn.example/x.css?v=2\" />\r\n"},
      {"\"../odd path/y.js\"", "<script src=\"../odd path/y.js\"></script>\r\n"},
      {"noextension", ""},
      {"", ""},
  };
  session_->FBaseURL = "/app";
  for (const Case& c : cases) session_->AddCustomFile(c.line);
  const std::string page = Page();
  std::string expected;
  // Joined in line order without gaps, so the search below also fails if anything stands between
  // two of the tags.
  for (const Case& c : cases) expected += c.tag;
  // After the registry entries, in line order, before the custom CSS and the end of the head.
  EXPECT_NE(page.find("ext-zelgui-min.js\"></script>\r\n" + expected + "\r\n</head>"), std::string::npos) << page;
  EXPECT_EQ(page.find("noextension"), std::string::npos);
}

TEST_F(PageTest, ServerCustomFilesComeFirst) {
  // This file comes from the module's settings and the next one from the session. The base URL is
  // empty here, so both paths start with a slash.
  Start("  CustomFiles.Strings = (\n    'files/a.css')\n");
  session_->AddCustomFile("files/b.js");
  EXPECT_NE(Page().find("<link rel=stylesheet href=\"/files/a.css\" />\r\n<script src=\"/files/b.js\"></script>\r\n"),
            std::string::npos);
}

TEST_F(PageTest, LibraryRegistry) {
  session_->AddLibrary("ClearButton/ClearButton.js", 18);  // a start-up entry again
  session_->AddLibrary("my/extra.js", 18);
  // The same name with another number is still the same entry: the first registration stays and
  // the page has one tag.
  session_->AddLibrary("my/extra.js", 66);
  session_->AddLibrary("my/extra.css", 18);  // a style sheet of the same name is another entry
  session_->AddLibrary("ext/ux.js", 1 | 16 | 128);
  // Asterisks mark a path that is used without a version folder in front; they do not appear in
  // the tag.
  session_->AddLibrary("*/shared/raw.js*", 64);
  session_->AddLibrary("@*https://cdn.example/raw.css", 64);
  session_->AddLibrary("touch/only.js", 2 | 32);
  // The name has no extension, so ".js" is added and the page asks for "/noprefix.js".
  session_->AddLibrary("noprefix", 16);
  const std::string page = Page();

  auto count = [&page](const std::string& part) {
    size_t n = 0;
    // Going on one character after each hit counts every occurrence, so a repeated tag shows up as
    // 2, where a plain search would not notice it.
    for (size_t at = page.find(part); at != std::string::npos; at = page.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("ClearButton/ClearButton.js"), 1u);
  EXPECT_EQ(count("<script src=\"/zel-0.1.0.0/my/extra.js\"></script>\r\n"), 1u);
  EXPECT_EQ(count("<link rel=stylesheet href=\"/zel-0.1.0.0/my/extra.css\" />\r\n"), 1u);
  EXPECT_EQ(count("<script async src=\"/ext-6.2.0.981/ext/ux.js\"></script>\r\n"), 1u);
  EXPECT_EQ(count("<script src=\"/shared/raw.js\"></script>\r\n"), 1u);
  EXPECT_EQ(count("<link rel=stylesheet href=\"https://cdn.example/raw.css\" />\r\n"), 1u);
  EXPECT_EQ(count("<script src=\"/noprefix.js\"></script>\r\n"), 1u);
  EXPECT_EQ(count("touch/only"), 0u);
  // Registration order.
  EXPECT_LT(page.find("autoNumeric"), page.find("my/extra.js"));
  EXPECT_LT(page.find("my/extra.js"), page.find("my/extra.css"));
}

TEST_F(PageTest, LoaderScript) {
  // One "@" asks for Ext.require and two ask for Ext.syncRequire. "#" names a script file, which
  // is loaded by the launch function and not in the head.
  session_->AddLoaderEntry("@Ext.ux.Foo", 18);
  session_->AddLoaderEntry("@@Ext.ux.Bar", 18);
  // Registered twice on purpose; the class may appear only once in the syncRequire list.
  session_->AddLoaderEntry("@@Ext.ux.Bar", 18);
  session_->AddLoaderEntry("#extra/helper", 18);
  session_->AddLoaderEntry("Ext.touch=touch/", 2 | 32);  // mobile pages only
  const std::string page = Page();
  const std::string dependencies =
      "<script type=\"text/javascript\">\n\r"
      "Ext.Loader.setConfig({disableCaching:false,enabled:true,paths:{\"Ext.zel\":\"/zel-0.1.0.0/\"}});"
      "Ext.require([\"Ext.ux.Foo\"]);Ext.syncRequire([\"Ext.ux.Bar\"]);"
      "Ext.Loader.setConfig({disableCaching:true})\n\r</script>\n\r";
  EXPECT_EQ(session_->FDependencies, dependencies);
  EXPECT_EQ(session_->FScriptLoader, "Ext.Loader.loadScript(\"/zel-0.1.0.0/extra/helper.js\");");
  // The load call comes first in launch, ahead of the timer that removes the loading mask.
  EXPECT_NE(page.find("launch: function(){Ext.Loader.loadScript(\"/zel-0.1.0.0/extra/helper.js\");setTimeout("),
            std::string::npos);
}

TEST_F(PageTest, NoLoaderScriptWithoutPathsOrRequires) {
  // Removes the start-up entries, among them the "Ext.zel" path. Nothing is then left for the
  // loader set-up, and the whole script block is left out while "#" entries still work.
  session_->FLoaderEntries.clear();
  session_->AddLoaderEntry("#only/a/script", 18);
  Page();
  EXPECT_EQ(session_->FDependencies, "");
  EXPECT_EQ(session_->FScriptLoader, "Ext.Loader.loadScript(\"/zel-0.1.0.0/only/a/script.js\");");
}

TEST_F(PageTest, ThemeSheetsAndScripts) {
  struct Case {
    const char* theme;
    const char* sheets;    // the theme's style sheets among the libraries
    const char* extSheet;  // the Ext theme's style sheet
    const char* script;    // the theme's own script after ext-all.js; empty: none
  };
  // "gray" has a sheet in the Zel folder and "zel_blue" one in the packages folder, where its Ext
  // sheet is then taken from as well. "neptune" has none in either, so a script must follow the
  // common sheet directly, which the trailing "<script" checks.
  const Case cases[] = {
      {"gray", "<link rel=stylesheet href=\"/zel-0.1.0.0/css/zel-xtheme-common.css\" />\r\n"
               "<link rel=stylesheet href=\"/zel-0.1.0.0/css/zel-xtheme-gray.css\" />\r\n",
       "/ext-6.2.0.981/resources/css/ext-all-gray.css", "/ext-6.2.0.981/classic/theme-gray/theme-gray.js"},
      {"zel_blue", "<link rel=stylesheet href=\"/zel-0.1.0.0/css/zel-xtheme-common.css\" />\r\n"
                   "<link rel=stylesheet href=\"/zelpackages/themes/css/zel-xtheme-zel_blue.css\" />\r\n",
       "/zelpackages/themes/resources/css/ext-all-zel_blue.css", ""},
      {"neptune", "<link rel=stylesheet href=\"/zel-0.1.0.0/css/zel-xtheme-common.css\" />\r\n<script",
       "/ext-6.2.0.981/resources/css/ext-all-neptune.css", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theme);
    // A new module and session for each theme, so no sheet of the theme before remains among the
    // libraries.
    Start();
    session_->Theme = c.theme;
    const std::string page = Page();
    EXPECT_NE(page.find(c.sheets), std::string::npos);
    EXPECT_NE(page.find("<link rel=stylesheet href=\"" + std::string(c.extSheet) + "\" />\r\n"), std::string::npos);
    const std::string extAll = "<script src=\"/ext-6.2.0.981/ext-all.js\"></script>\r\n";
    // For a theme without a script the runtime script has to follow ext-all.js at once, which
    // shows that no tag was put between them.
    const std::string next = *c.script ? "<script src=\"" + std::string(c.script) + "\"></script>\r\n"
                                       : "<script src=\"/zel-0.1.0.0/ext-zelcommon-min.js\"></script>\r\n";
    EXPECT_NE(page.find(extAll + next), std::string::npos);
  }
}

TEST_F(PageTest, RightToLeftAndMainModuleSettings) {
  auto module = std::make_unique<TStubMainModule>();
  module->rtl = true;
  module->terminateOnClose = false;
  module->warnOnBack = true;
  // The session takes over the module here, so its settings are made before the move.
  session_->FMainModule = std::move(module);
  const std::string page = Page();
  // Right-to-left changes both the Ext style sheet and the Ext script to their "-rtl" files.
  EXPECT_NE(page.find("/ext-6.2.0.981/resources/css/ext-all-rtl.css\" />"), std::string::npos);
  EXPECT_NE(page.find("<script src=\"/ext-6.2.0.981/ext-all-rtl.js\"></script>"), std::string::npos);
  // The unload handler belongs to closing the session with the browser, so it is gone once that
  // setting is off. The back button warning is independent of it and comes last in the script.
  EXPECT_EQ(page.find("window.onunload"), std::string::npos);
  EXPECT_NE(page.find("}});\r\nwindow.onbeforeunload=function(){return \" \"};\r\n</script>"), std::string::npos);
}

TEST_F(PageTest, LoginPageBackground) {
  auto module = std::make_unique<TStubMainModule>();
  module->loginBackground = "/files/bg.png";
  session_->FMainModule = std::move(module);
  // The background applies to the login page only, so the flag has to be set by hand here.
  session_->FIsLoginPage = true;
  EXPECT_NE(Page().find("<head>\r\n<style>body{\r\nbackground-image:url(\"/files/bg.png\");\r\n}</style>\r\n<title>"),
            std::string::npos);

  // Start also drops the main module with its image, so the colour of the server settings is used.
  // The colour name becomes a CSS value.
  Start("  BGColorLogin = clRed\n");
  session_->FIsLoginPage = true;
  EXPECT_NE(Page().find("<head>\r\n<style>body{\r\nbackground-color:#FF0000;\r\n}</style>\r\n<title>"),
            std::string::npos);
}

TEST_F(PageTest, XhtmlDocumentWithoutQuirksMode) {
  session_->HTMLQuirksMode = false;
  // The first 170 characters end inside the html tag. The expected text is cut to the same length,
  // so only the XML line, the document type and the start of that tag are compared.
  EXPECT_EQ(Page().substr(0, 170),
            std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r\n"
                        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>")
                .substr(0, 170));
}

TEST_F(PageTest, CustomMetaCssAndHtml) {
  // The outer blanks of both settings are trimmed, while the line break between the two style
  // lines stays.
  Start("  CustomMeta.Strings = (\n    '  <meta name=\"a\" content=\"1\">  ')\n"
        "  CustomCSS.Strings = (\n    '  .x{color:red}'\n    '.y{color:blue}  ')\n");
  session_->FCustomHTML = "<div id=extra></div>";
  const std::string page = Page();
  EXPECT_NE(page.find("<meta http-equiv=\"expires\" content=\"-1\">\r\n" + session_->FFaviconLink +
                      "\r\n<meta name=\"a\" content=\"1\">\r\n<link"),
            std::string::npos);
  EXPECT_NE(page.find("<style type=\"text/css\">.x{color:red}\r\n.y{color:blue}</style>\r\n</head>"),
            std::string::npos);
  // The custom HTML goes after the end of the body, just before the closing html tag.
  EXPECT_TRUE(page.ends_with("</body>\r\n<div id=extra></div></html>"));

  // Style text that already brings its own tag is not wrapped in a second one.
  Start("  CustomCSS.Strings = (\n    '<style>.z{}</style>')\n");
  EXPECT_NE(Page().find("ext-zelgui-min.js\"></script>\r\n<style>.z{}</style>\r\n</head>"), std::string::npos);
}

// The session's own copy is linked at once and written when the browser first asks for it (the
// dispatcher calls WriteSessionFavicon then); the shared copy is written with the first page.
TEST_F(PageTest, FaviconWrittenOnceIntoTheChosenCacheFolder) {
  // The length has to be given because the text starts with zero bytes: 4 bytes of header and 10
  // of text make 14.
  const std::string icon("\0\0\1\0icon-bytes", 14);
  module_->SetFavicon(icon);
  session_->PrepareThemeSheets();
  EXPECT_EQ(session_->FFaviconLink, "<link REL=\"SHORTCUT ICON\" HREF=\"/cache/zeltest_bin/SID1/favicon.ico\">");
  const std::string sessionFile = module_->ModuleCachePath() + "SID1/favicon.ico";
  // Preparing the page only makes the link; the file must not exist until WriteSessionFavicon is
  // called.
  EXPECT_FALSE(FileExists(sessionFile));
  EXPECT_TRUE(WriteSessionFavicon(*module_, "SID1"));
  EXPECT_EQ(ReadFile(sessionFile), icon);
  EXPECT_NE(session_->BuildPage("").find("<meta http-equiv=\"expires\" content=\"-1\">\r\n" + session_->FFaviconLink +
                                         "\r\n"),
            std::string::npos);

  // Shared: written once for all sessions; an existing file is left as it is.
  module_->SetFaviconOptions({foVisible});
  const std::string sharedFile = module_->ResourceCachePath() + "favicon.ico";
  // Write takes a path relative to the temporary folder, so that prefix is cut off.
  temp_.Write(sharedFile.substr(temp_.Path().size()), "older");
  session_->PrepareThemeSheets();
  EXPECT_EQ(session_->FFaviconLink, "<link REL=\"SHORTCUT ICON\" HREF=\"/cache/zeltest_bin/res/favicon.ico\">");
  EXPECT_EQ(ReadFile(sharedFile), "older");

  EXPECT_FALSE(WriteSessionFavicon(*module_, "SID2"));  // shared: no session copies

  // Without foVisible there is no link, even though the local cache is chosen.
  module_->SetFaviconOptions({foLocalCache});
  session_->PrepareThemeSheets();
  EXPECT_EQ(session_->FFaviconLink, "");
  EXPECT_FALSE(WriteSessionFavicon(*module_, "SID2"));  // not shown: none at all
  // The refused calls must not leave an empty session folder behind.
  EXPECT_FALSE(DirectoryExists(module_->ModuleCachePath() + "SID2"));

  // Without an icon of the module's, the program's own: a 16 x 16 icon file.
  std::remove(sessionFile.c_str());
  module_->SetFavicon("");
  module_->SetFaviconOptions({foVisible, foLocalCache});
  session_->PrepareThemeSheets();
  EXPECT_EQ(session_->FFaviconLink, "<link REL=\"SHORTCUT ICON\" HREF=\"/cache/zeltest_bin/SID1/favicon.ico\">");
  EXPECT_TRUE(WriteSessionFavicon(*module_, "SID1"));
  const std::string programIcon = ReadFile(sessionFile);
  // The sizes of an icon file with one image: 6 bytes of header, 16 for the directory entry, 40
  // for the bitmap header, 16 x 16 pixels of 4 bytes, and a mask of 16 rows of 4 bytes. That makes
  // 1150.
  ASSERT_EQ(programIcon.size(), 6u + 16u + 40u + 16u * 16u * 4u + 16u * 4u);
  // Type 1 for an icon, one image, width and height 16. The length 8 is needed because of the zero
  // bytes.
  EXPECT_EQ(programIcon.substr(0, 8), std::string("\0\0\1\0\1\0\x10\x10", 8));
}

TEST_F(PageTest, NoCacheHeaders) {
  http::TIdHTTPResponseInfo response;
  // SetPageHeaders writes into the session's current response; the pointer is taken back
  // afterwards because the response is a local.
  session_->FCurrentResponse = &response;
  const std::time_t before = std::time(nullptr);
  session_->SetPageHeaders();
  session_->FCurrentResponse = nullptr;
  EXPECT_EQ(response.CacheControl, "max-age=0, no-cache, no-store, must-revalidate, proxy-revalidate");
  EXPECT_EQ(response.Pragma, "no-cache");
  ASSERT_TRUE(response.Expires && response.LastModified);
  EXPECT_GE(*response.LastModified, before);
  // The page is dated as expired a full year before it was changed, 31536000 seconds, so a browser
  // clock that is somewhat slow still finds it out of date.
  EXPECT_EQ(*response.LastModified - *response.Expires, 365 * 24 * 60 * 60);
}

}  // namespace
}  // namespace zel::test
