// The application object's client facts and the cookie set's way into pages and Ajax answers.
#include "session/zelGUIApplication.h"

#include <gtest/gtest.h>

#include "session/zelGUISession.h"

namespace zel {
namespace {

using namespace browserflag;

// Each row gives the exact flag word, so an extra bit fails as surely as a missing one. The
// version counts only where it selects a bit: br=2 with bv=2 adds 256 and with bv=3 adds 512, but
// bv=121 adds nothing.
TEST(ClientInfoTest, BrowserBitsSystemBitsAndVersionGiveTheFlagWord) {
  const struct {
    const char* info;
    int flags;
  } cases[] = {
      {"sw=1920;sh=1080;br=33;os=1;bv=120", kChrome | kWebkit | kLinux},
      {"br=2;os=4;bv=2", kGecko | 256 | kWindows},
      {"br=2;os=4;bv=3", kGecko | 512 | kWindows},
      {"br=2;os=2;bv=121", kGecko | kMac},
      {"br=4;os=4;bv=6", kIE | 2 | kWindows},
      {"br=4;os=4;bv=11.0", kIE | 64 | kWindows},
      {"br=4;os=4;bv=12", kIE | kWindows},
      {"br=48;os=2;bv=4", kSafari | 32768 | kWebkit | kMac},
      {"br=16;os=2;bv=17", kSafari | kMac},
      {"br=8;os=1", kLinux},  // opera has no flag of its own
      {"", 0},
      {"garbage;br=x;=3", 0},
  };
  for (const auto& c : cases) {
    // A new session and application for each row, so flags set by one row cannot leak into the
    // next.
    TZelGUISession session;
    TZelGUIApplication app(session);
    app.SetClientInfo(c.info);
    EXPECT_EQ(app.BrowserFlags(), c.flags) << c.info;
  }
}

TEST(ClientInfoTest, ScreenSizeIsRead) {
  TZelGUISession session;
  TZelGUIApplication app(session);
  app.SetClientInfo("sw=1280;sh=720;br=1");
  EXPECT_EQ(app.ScreenWidth(), 1280);
  EXPECT_EQ(app.ScreenHeight(), 720);
  // Within what a screen holds (windows are centred with it); what is no number changes nothing.
  app.SetClientInfo("sw=-2147483648;sh=2147483647");
  // The lowest int is raised to 0 and the highest is cut to 100000.
  EXPECT_EQ(app.ScreenWidth(), 0);
  EXPECT_EQ(app.ScreenHeight(), 100000);
  app.SetClientInfo("sw=wide;sh=99999999999999999999");
  // Neither text is a usable int, so the values left by the call before must still stand.
  EXPECT_EQ(app.ScreenWidth(), 0);
  EXPECT_EQ(app.ScreenHeight(), 100000);
}

TEST(ApplicationTest, TheApplicationIsTheThreadsCurrentOneWhileItLives) {
  TZelGUISession session;
  {
    // The inner block ends the application's life while the session lives on, so the last check
    // sees the effect of its destructor alone.
    TZelGUIApplication app(session);
    EXPECT_EQ(CurrentApplication(), &app);
    // Only the first "=" splits a parameter, so "_FNAME=a=b" has the value "a=b". "_F" is merely
    // the start of a name and must not match; it gives the same empty text as a missing parameter.
    app.StartParams = {"_SREC=1", "_FNAME=a=b", "x="};
    EXPECT_EQ(app.StartParam("_FNAME"), "a=b");
    EXPECT_EQ(app.StartParam("_F"), "");
    EXPECT_EQ(app.StartParam("missing"), "");
  }
  EXPECT_EQ(CurrentApplication(), nullptr);
}

// ---------------------------------------------------------------- cookies

class CookiesTest : public ::testing::Test {
 protected:
  void LoadRequestCookies() {
    http::TIdHTTPCookie kept;
    kept.Name = "kept";
    kept.Value = "1";
    // Loaded cookies can be read but do not count as changed, which is what keeps "kept" out of
    // the flushed headers.
    cookies.Load({kept});
  }
  TZelGUICookies cookies;
  http::TIdHTTPResponseInfo response;
};

TEST_F(CookiesTest, OnAPageOnlyTheChangedCookiesBecomeHeadersAndNoScript) {
  LoadRequestCookies();
  cookies.SetCookie(" theme ", "gray");
  EXPECT_EQ(cookies.GetCookie("theme"), "gray");
  EXPECT_EQ(cookies.GetCookie("kept"), "1");
  EXPECT_EQ(cookies.Flush(response), "");
  ASSERT_EQ(response.Cookies.size(), 1u);  // "kept" is not sent back stripped of its attributes
  EXPECT_EQ(response.Cookies[0].SetCookieText(), "theme=gray; path=/");
  // Flushed: nothing more goes out until the next change.
  http::TIdHTTPResponseInfo next;
  EXPECT_EQ(cookies.Flush(next), "");
  EXPECT_TRUE(next.Cookies.empty());
}

TEST_F(CookiesTest, OnAnAjaxAnswerTheChangeIsScriptAndNoHeader) {
  cookies.FIsAjax = true;
  // The quote in the value is escaped for the script text, and the two flags add "secure" and
  // "httponly". Both changes of "a" go out in call order, so the browser ends with "z".
  cookies.SetCookie("a", "x\"y", "/", true, true);
  cookies.SetCookie("a", "z");
  EXPECT_EQ(cookies.Flush(response), "document.cookie=\"a=x\\\"y; path=/; secure; httponly\";document.cookie=\"a=z; path=/\";");
  EXPECT_TRUE(response.Cookies.empty());
  EXPECT_EQ(cookies.Flush(response), "");
}

TEST_F(CookiesTest, ABlankNameChangesNothing) {
  // In Ajax mode a change would come back as script, so the empty result shows that the blank name
  // was dropped.
  cookies.FIsAjax = true;
  cookies.SetCookie("  ", "v");
  EXPECT_EQ(cookies.Flush(response), "");
  EXPECT_TRUE(response.Cookies.empty());
}

}  // namespace
}  // namespace zel
