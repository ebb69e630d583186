// What TExtThread learns from each request before serving it: language, browser, Ajax, and a fresh
// placeholder table.
#include "jsmodel/ExtThread.h"

#include <gtest/gtest.h>

#include "tests/session/SessionTestRequest.h"
#include "tests/support/TempFolder.h"

namespace zel {
namespace {

using test::MakeRequest;

// Serves one home request with the given headers and parameters.
void Serve(TExtThread& session, http::THeaderList headers, std::string params = {}) {
  auto request = MakeRequest("/", std::move(headers), std::move(params));
  http::TIdHTTPResponseInfo response;
  session.HandleRequest(request, response);
}

// A session whose Ext locale scripts lie in a folder of its own.
struct TLocatedSession : TExtThread {
  std::string folder;
  std::string LocaleFolder() const override { return folder; }
};

// A folder with the Ext locale scripts of the given languages.
class LanguageTest : public ::testing::Test {
 protected:
  void AddLocale(const std::string& language) {
    root.Write("ext/locale/ext-lang-" + language + ".js", "// locale");
  }
  std::string LanguageOf(const std::string& acceptLanguage) {
    TLocatedSession session;
    session.folder = root.Path() + "ext/locale/";
    Serve(session, {{"Accept-Language", acceptLanguage}});
    return session.FLanguage;
  }
  test::TempFolder root;
};

TEST_F(LanguageTest, TheRegionStaysOnlyWhenItsLocaleScriptExists) {
  AddLocale("de_DE");
  AddLocale("en_US");
  const struct {
    const char* header;
    const char* language;
  } cases[] = {
      {"de-de", "de_DE"},          {"en-us,en;q=0.5", "en_US"}, {"fr-fr,fr;q=0.8", "fr"},
      {"fr", "fr"},                {"", ""},                    {"de", "de"},
      // Never a path nor markup: a value with other characters than letters and "_" is not
      // looked up, and its first 2 characters stay only when they are letters.
      {"../../e-tc", ""},          {"<s-cr", ""},               {"de_DE/../../x", "de"},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageOf(c.header), c.language) << c.header;
}

TEST_F(LanguageTest, WithoutTheLocaleScriptOnlyTheLanguageRemains) {
  EXPECT_EQ(LanguageOf("de-de"), "de");
}

TEST_F(LanguageTest, TheLanguageIsDecidedOnceAndLocaleFolderCanBeMovedByASubclass) {
  test::TempFolder extRoot;
  extRoot.Write("locale/ext-lang-pt_BR.js", "// locale");
  TLocatedSession session;
  session.folder = extRoot.Path() + "locale/";
  Serve(session, {{"Accept-Language", "pt-br"}});
  EXPECT_EQ(session.FLanguage, "pt_BR");
  Serve(session, {{"Accept-Language", "de-de"}});
  EXPECT_EQ(session.FLanguage, "pt_BR");
}

// The request chooses no folder to look in: a DOCUMENT_ROOT header (any spelling) is not a place
// the server's files lie.
TEST_F(LanguageTest, TheRequestNamesNoLocaleFolder) {
  AddLocale("de_DE");
  for (const char* header : {"Document-Root", "DOCUMENT_ROOT", "Document_Root"}) {
    TExtThread session;
    Serve(session, {{"Accept-Language", "de-de"}, {header, root.Path()}});
    EXPECT_EQ(session.FLanguage, "de") << header;
  }
}

TEST(BrowserFactsTest, TheFirstBrowserNamedInTheUserAgentDecides) {
  const struct {
    const char* agent;
    TBrowser browser;
  } cases[] = {
      {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36",
       TBrowser::brChrome},
      {"Mozilla/5.0 (Macintosh) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15",
       TBrowser::brSafari},
      {"Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0", TBrowser::brFirefox},
      {"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1)", TBrowser::brIE},
      {"Opera/9.80 (X11; Linux x86_64) Presto/2.12", TBrowser::brOpera},
      {"Mozilla/5.0 (compatible; Konqueror/4.5; Linux)", TBrowser::brKonqueror},
      {"curl/8.0", TBrowser::brUnknown},
      {"", TBrowser::brUnknown},
  };
  for (const auto& c : cases) {
    TExtThread session;
    Serve(session, {{"User-Agent", c.agent}});
    EXPECT_EQ(session.FBrowser, c.browser) << c.agent;
  }
}

TEST(BrowserFactsTest, AKnownBrowserIsKeptAndAnUnknownOneIsAskedAgain) {
  TExtThread session;
  Serve(session, {});
  EXPECT_EQ(session.FBrowser, TBrowser::brUnknown);
  Serve(session, {{"User-Agent", "Firefox/121.0"}});
  EXPECT_EQ(session.FBrowser, TBrowser::brFirefox);
  Serve(session, {{"User-Agent", "Chrome/120.0"}});
  EXPECT_EQ(session.FBrowser, TBrowser::brFirefox);
}

TEST(BrowserFactsTest, AjaxIsDecidedForEveryRequest) {
  const struct {
    const char* name;
    http::THeaderList headers;
    std::string params;
    bool upload;
    bool ajax;
  } cases[] = {
      {"plain", {}, "a=1", false, false},
      {"XMLHttpRequest header", {{"X-Requested-With", "XMLHttpRequest"}}, "", false, true},
      {"other requester", {{"X-Requested-With", "Fetch"}}, "", false, false},
      {"Ajax parameter", {}, "x=2&Ajax=1", false, true},
      {"Ajax parameter not 1", {}, "Ajax=0", false, false},
      {"upload", {}, "", true, true},
  };
  TExtThread session;
  for (const auto& c : cases) {
    session.FIsUpload = c.upload;
    Serve(session, c.headers, c.params);
    EXPECT_EQ(session.FIsAjax, c.ajax) << c.name;
  }
}

TEST(BrowserFactsTest, EveryRequestStartsWithAnEmptyPlaceholderTable) {
  TExtThread session;
  session.JSReturns.emplace_back("-29095", "a.b");
  Serve(session, {});
  EXPECT_TRUE(session.JSReturns.empty());
}

}  // namespace
}  // namespace zel
