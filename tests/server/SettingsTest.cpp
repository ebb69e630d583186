// The server module's published settings: defaults, normalisation, and the application's stored
// description of its module.
#include <gtest/gtest.h>

#include "app/ServerModuleDescription.h"
#include "platform/components/ClassBuilder.h"
#include "platform/components/Reader.h"
#include "platform/components/Writer.h"
#include "server/zelGUIServerSettings.h"

namespace zel {
namespace {

// Expected both as the default of a fresh settings object and as the value loaded from the
// application's description, so a change to the page has to be made in both places and here. The
// bracketed ### marks are compared as plain text; nothing fills them in at this point.
const std::vector<std::string> kExceptionPage{
    "<html>",
    "<body bgcolor=\"#dfe8f6\">",
    "<p style=\"text-align:center;color:#A05050\">An Exception has occured in application:</p>",
    "<p style=\"text-align:center;color:#0000A0\">[###message###]</p>",
    "<p style=\"text-align:center;color:#A05050\"><a href=\"[###url###]\">Restart application</a></p>",
    "</body>",
    "</html>"};
// The same page without the exception heading. It is expected as the terminate page in both
// sources and as the invalid-session page in the description.
const std::vector<std::string> kMessagePage{
    "<html>",
    "<body bgcolor=\"#dfe8f6\">",
    "<p style=\"text-align:center;color:#0000A0\">[###message###]</p>",
    "<p style=\"text-align:center;color:#A05050\"><a href=\"[###url###]\">Restart application</a></p>",
    "</body>",
    "</html>"};

TEST(ServerSettings, Defaults) {
  TZelGUIServerSettings s;
  EXPECT_TRUE(s.Enabled());
  EXPECT_EQ(s.CacheFolder(), "");
  EXPECT_EQ(s.FilesFolder(), "files/");
  EXPECT_EQ(s.TempFolder(), "temp/");
  EXPECT_EQ(s.ExtRoot(), "[ext]/");
  EXPECT_EQ(s.ZelRoot(), "[zel]/");
  EXPECT_EQ(s.ZelPackagesRoot(), "[zelpack]/");
  EXPECT_EQ(s.ZelMobileRoot(), "[zelm]/");
  EXPECT_EQ(s.TouchRoot(), "[touch]/");
  EXPECT_EQ(s.SessionTimeout(), 600000);
  EXPECT_EQ(s.Port(), 8077);
  EXPECT_EQ(s.Title(), "New Application");
  EXPECT_EQ(s.BGColor(), 8404992);
  EXPECT_EQ(s.BGColorLogin(), 16777215);
  EXPECT_EQ(s.FaviconOptions(), (TZelFaviconOptions{foVisible, foLocalCache}));
  EXPECT_EQ(s.AjaxTimeout(), 30000);
  EXPECT_TRUE(s.StandAloneServer());
  EXPECT_EQ(s.ExtJSVersion(), "6.2.0.981");
  EXPECT_EQ(s.TouchVersion(), "2.4.2");
  EXPECT_EQ(s.ZelGUIVersion(), ZELGUI_VERSION);
  EXPECT_EQ(s.ExtLocale(), "[Auto]");
  EXPECT_EQ(s.Options(), TZelServerOptions{soAutoPlatformSwitch});
  EXPECT_EQ(s.ServerMessages().ExceptionTemplate(), kExceptionPage);
  EXPECT_EQ(s.ServerMessages().TerminateTemplate(), kMessagePage);
  EXPECT_EQ(s.SSL().SSLOptions().Method(), sslvTLSv1_1);
  EXPECT_EQ(s.SSL().SSLOptions().KeyFile(), "key.pem");
  EXPECT_EQ(s.ServerLimits().MaxSessions(), 250);
  EXPECT_EQ(s.ServerLimits().MaxGDIObjects(), 10000);
  EXPECT_EQ(s.ServerLimits().MaxSessionsPerIP(), 10);
  EXPECT_EQ(s.ServerLimits().NewSessionTimeout(), 60000);
  EXPECT_EQ(s.ServerLimits().MaxConnectionsPerIP(), 100);
  // Widened before the shift: 4 << 30 is 4294967296, which does not fit in a 32-bit int.
  EXPECT_EQ(s.ServerLimits().MaxSessionUploadBytes(), int64_t(4) << 30);
  EXPECT_EQ(s.ServerLogger().Options(), (TZelLoggerOptions{logIndyExceptions, logSessionExceptions}));
  EXPECT_EQ(s.HTTPServerOptions().MaxPoolSize(), 200);
  EXPECT_EQ(s.ConnectionFailureRecovery().TextColor(), 11162880);
  EXPECT_EQ(s.ISAPIOptions().ThreadPoolsize(), 100);
  EXPECT_EQ(s.Compression().MinTextSize(), 512);
  // Nothing differs from its default: only the always-written values appear.
  s.SetName("M");
  // The whole text is compared, so a published property whose initial value and declared default
  // drift apart shows up here as an extra line.
  EXPECT_EQ(WriteDescription(s), "object M: TZelGUIServerSettings\n  SuppressErrors = []\n  Bindings = <>\nend\n");
}

TEST(ServerSettings, FolderAndUrlNormalisation) {
  using Setter = void (TZelGUIServerSettings::*)(const std::string&);
  using Getter = const std::string& (TZelGUIServerSettings::*)() const;
  // Member pointers let a row name its property, so one loop covers them all. A property fits only
  // if its setter takes a const string reference and its getter returns one.
  struct Case {
    Setter set;
    Getter get;
    std::string in, out;
  };
  using S = TZelGUIServerSettings;
  // Folders are trimmed, get slashes for backslashes and end in a slash: " pub " becomes "pub",
  // then "pub/". A blank value goes back to the default, which is empty for the cache folder and
  // the server root. UrlPath works the other way round, with a slash in front and none at the end:
  // " app " becomes "/app", while "//app//" becomes "//app/" because a leading slash is there
  // already and just one trailing slash is removed.
  const Case cases[] = {
      {&S::SetFilesFolder, &S::FilesFolder, "files\\", "files/"},
      {&S::SetFilesFolder, &S::FilesFolder, "   ", "files/"},
      {&S::SetFilesFolder, &S::FilesFolder, " pub ", "pub/"},
      {&S::SetTempFolder, &S::TempFolder, "", "temp/"},
      {&S::SetTempFolder, &S::TempFolder, "..\\tmp\\up", "../tmp/up/"},
      {&S::SetCacheFolder, &S::CacheFolder, "  ", ""},
      {&S::SetCacheFolder, &S::CacheFolder, "data", "data/"},
      {&S::SetServerRoot, &S::ServerRoot, "/srv/app", "/srv/app/"},
      {&S::SetServerRoot, &S::ServerRoot, "", ""},
      {&S::SetExtRoot, &S::ExtRoot, "", "[ext]/"},
      {&S::SetExtRoot, &S::ExtRoot, "/libs/[ext]\\", "/libs/[ext]/"},
      {&S::SetZelRoot, &S::ZelRoot, " ", "[zel]/"},
      {&S::SetZelMobileRoot, &S::ZelMobileRoot, "", "[zelm]/"},
      {&S::SetZelPackagesRoot, &S::ZelPackagesRoot, "", "[zelpack]/"},
      {&S::SetTouchRoot, &S::TouchRoot, "", "[touch]/"},
      {&S::SetExtJSVersion, &S::ExtJSVersion, "", "6.2.0.981"},
      {&S::SetExtJSVersion, &S::ExtJSVersion, "4.2.5.1763", "4.2.5.1763"},
      {&S::SetTouchVersion, &S::TouchVersion, " ", "2.4.2"},
      {&S::SetUrlPath, &S::UrlPath, "", ""},
      {&S::SetUrlPath, &S::UrlPath, "/", ""},
      {&S::SetUrlPath, &S::UrlPath, " app ", "/app"},
      {&S::SetUrlPath, &S::UrlPath, "/app/", "/app"},
      {&S::SetUrlPath, &S::UrlPath, "//app//", "//app/"},  // one of each only
      {&S::SetUrlPath, &S::UrlPath, "a/b", "/a/b"},
      {&S::SetUrlReferer, &S::UrlReferer, "  HTTPS://Example.ORG/x ", "https://example.org/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.in + "'");
    // A fresh object per row, so a blank value is seen to give the default and not what an earlier
    // row stored.
    TZelGUIServerSettings s;
    (s.*c.set)(c.in);
    EXPECT_EQ((s.*c.get)(), c.out);
  }

  TZelGUIServerSettings s;
  s.ConnectionFailureRecovery().SetShowMaskAfterErrorCount(-3);
  EXPECT_EQ(s.ConnectionFailureRecovery().ShowMaskAfterErrorCount(), 0);
}

TEST(ServerSettings, TheApplicationsDescriptionGivesItsValues) {
  TZelGUIServerSettings s;
  LoadFromDescription(s, kZelServerModuleDescription);
  EXPECT_EQ(s.Name(), "ZelServerModule");
  EXPECT_EQ(s.FilesFolder(), "files/");  // stored as 'files\'
  EXPECT_EQ(s.TempFolder(), "temp/");
  EXPECT_EQ(s.Title(), "New Application");
  EXPECT_EQ(s.BGColor(), 8404992);
  EXPECT_EQ(s.BGColorLogin(), clWhite);
  EXPECT_EQ(s.CharSet(), "utf-8");
  EXPECT_TRUE(s.SuppressErrors().Empty());
  EXPECT_EQ(s.UnavailableErrMsg(), "Communication Error");
  EXPECT_EQ(s.LoadingMessage(), "Loading...");
  EXPECT_TRUE(s.BindingList().empty());
  EXPECT_EQ(s.ServerMessages().ExceptionTemplate(), kExceptionPage);
  EXPECT_EQ(s.ServerMessages().InvalidSessionTemplate(), kMessagePage);
  EXPECT_EQ(s.ServerMessages().TerminateTemplate(), kMessagePage);
  EXPECT_EQ(s.ServerMessages().InvalidSessionMessage(), "Invalid session or session Timeout.");
  EXPECT_EQ(s.ServerMessages().TerminateMessage(), "Web session terminated.");
  EXPECT_EQ(s.Compression().MinTextSize(), 512);
  const TZelSSLOptions& ssl = s.SSL().SSLOptions();
  EXPECT_EQ(ssl.RootCertFile(), "root.pem");
  EXPECT_EQ(ssl.CertFile(), "cert.pem");
  EXPECT_EQ(ssl.KeyFile(), "key.pem");
  EXPECT_EQ(ssl.Method(), sslvTLSv1_1);
  EXPECT_EQ(ssl.SSLVersions(), TZelSSLVersions{sslvTLSv1_1});
  EXPECT_EQ(ssl.Mode(), sslmUnassigned);
  EXPECT_TRUE(ssl.VerifyMode().Empty());
  EXPECT_EQ(ssl.VerifyDepth(), 0);
  EXPECT_EQ(s.ConnectionFailureRecovery().ErrorMessage(), "Connection Error");
  EXPECT_EQ(s.ConnectionFailureRecovery().RetryMessage(), "Retrying...");
  // Differs from the default, under which the server keeps connections open, so this value can
  // only come from the text.
  EXPECT_FALSE(s.HTTPServerOptions().KeepAlive());
  EXPECT_TRUE(s.HTTPServerOptions().DisableKeepAliveInDebugMode());  // untouched
}

TEST(ServerSettings, StoredValuesAndBindingsRoundTrip) {
  TZelGUIServerSettings s;
  // The header names TZelServerModule while the object is a TZelGUIServerSettings: the reader does
  // not insist on a matching class. The text mixes values that are kept (MaxSessions = 100),
  // values that are accepted without effect (StandAloneServer, ZelGUIVersion) and values that are
  // normalised as by the setters (an empty ExtRoot, a count of -1).
  LoadFromDescription(s, R"(object M: TZelServerModule
  StandAloneServer = False
  ZelGUIVersion = '9.9.9.9'
  ExtRoot = ''
  Bindings = <
    item
      IP = '127.0.0.1'
      Port = 9001
    end>
  ServerLimits.MaxSessions = 100
  ServerLimits.MaxSessionsPerIP = 50
  SSL.SSLPort = 8443
  Options = [soAutoPlatformSwitch, soAllowSessionRecording]
  ConnectionFailureRecovery.ShowMaskAfterErrorCount = -1
end
)");
  // The stored False is read without an error but changes nothing. The same goes for the version
  // on the next line, which stays at the constant built into the code.
  EXPECT_TRUE(s.StandAloneServer());
  EXPECT_EQ(s.ZelGUIVersion(), ZELGUI_VERSION);
  EXPECT_EQ(s.ExtRoot(), "[ext]/");
  ASSERT_EQ(s.BindingList().size(), 1u);
  EXPECT_EQ(s.BindingList()[0].IP, "127.0.0.1");
  EXPECT_EQ(s.BindingList()[0].Port, 9001);
  EXPECT_EQ(s.ConnectionFailureRecovery().ShowMaskAfterErrorCount(), 0);

  const std::string written = WriteDescription(s);
  EXPECT_EQ(written.find("StandAloneServer"), std::string::npos);
  EXPECT_EQ(written.find("ZelGUIVersion"), std::string::npos);
  EXPECT_EQ(written.find("ExtRoot"), std::string::npos);
  EXPECT_NE(written.find("ServerLimits.MaxSessions = 100"), std::string::npos);
  // A stored value wins over the default, and one that differs from it is written again.
  EXPECT_EQ(s.ServerLimits().MaxSessionsPerIP(), 50);
  EXPECT_NE(written.find("ServerLimits.MaxSessionsPerIP = 50"), std::string::npos);
  TZelGUIServerSettings again;
  LoadFromDescription(again, written);
  // Comparing the second text with the first covers each written property, including those this
  // test does not name, such as the recording option.
  EXPECT_EQ(WriteDescription(again), written);

  // Assigning a nested setting copies its values.
  TZelGUIServerSettings other;
  other.SetSSL(s.SSL());
  other.SetServerLimits(s.ServerLimits());
  EXPECT_EQ(other.SSL().SSLPort(), 8443);
  EXPECT_EQ(other.ServerLimits().MaxSessions(), 100);
  EXPECT_NE(&other.SSL(), &s.SSL());
}

// The application's module class, as the reader sees it: the settings plus its handlers.
class TTestServerModule : public TZelGUIServerSettings {
 public:
  using TZelGUIServerSettings::TZelGUIServerSettings;
  static const TClassInfo& StaticClassInfo();
  // Virtual, so code that holds the object by its base class still finds the handlers registered
  // for this class.
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void BeforeInit(TComponent* sender) { beforeInitSender = sender; }
  void Login(TComponent*, const std::string& user, const std::string& password, bool& valid, int) {
    valid = user == "admin" && password == "secret";
  }
  TComponent* beforeInitSender = nullptr;
};

// Built once, on the first call, and shared by all instances. The base class's info is passed in
// to keep the inherited properties loadable. The strings are the names by which a description
// refers to the handlers; they need not match the C++ names.
const TClassInfo& TTestServerModule::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TTestServerModule>("TTestServerModule", TZelGUIServerSettings::StaticClassInfo())
          .Method("ZelServerModuleBeforeInit", &TTestServerModule::BeforeInit)
          .Method("ZelServerModuleControlPanelLogin", &TTestServerModule::Login)
          .Build();
  return info;
}

TEST(ServerSettings, EventsNameMethodsOfTheModule) {
  TTestServerModule m;
  LoadFromDescription(m, "object M: TZelServerModule\n"
                         "  OnBeforeInit = ZelServerModuleBeforeInit\n"
                         "  OnControlPanelLogin = ZelServerModuleControlPanelLogin\n"
                         "end\n");
  ASSERT_TRUE(m.OnBeforeInit && m.OnControlPanelLogin);
  m.OnBeforeInit(&m);
  // Shows that the loader bound the handler to the object being loaded, since the call changed
  // this m.
  EXPECT_EQ(m.beforeInitSender, &m);
  // Starts as false, so true can only come from the handler.
  bool valid = false;
  m.OnControlPanelLogin(nullptr, "admin", "secret", valid, 1);
  EXPECT_TRUE(valid);
}

TEST(ServerSettings, ABadDescriptionIsRejectedWithItsLine) {
  // Swaps one value in the application's real description. If that line is reworded, find returns
  // npos and replace throws std::out_of_range before the load, so the test fails instead of
  // checking an unchanged text.
  const std::string bad = std::string(kZelServerModuleDescription).replace(
      std::string(kZelServerModuleDescription).find("  HTTPServerOptions.KeepAlive = False"),
      std::string("  HTTPServerOptions.KeepAlive = False").size(), "  HTTPServerOptions.KeepAlive = Maybe");
  TZelGUIServerSettings s;
  try {
    LoadFromDescription(s, bad);
    FAIL() << "no error";
  } catch (const EZelReadError& e) {
    // Lines are counted through the whole description, so adding or removing one above the
    // KeepAlive entry moves this number.
    EXPECT_EQ(e.Line(), 47);
    EXPECT_NE(std::string(e.what()).find("Maybe"), std::string::npos) << e.what();
  }
  // This class has registered handlers, so the error is about the unknown name and not about a
  // class without any handlers of its own.
  TTestServerModule m;
  EXPECT_THROW(LoadFromDescription(m, "object M: TZelServerModule\n  OnBeforeInit = NoSuchHandler\nend\n"), EZelReadError);
}

}  // namespace
}  // namespace zel
