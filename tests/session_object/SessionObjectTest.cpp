// The application session's life cycle, served with requests built in memory: the first request's
// set-up, recording, the first page and its reload, logging, and the termination and restart
// answers.
#include "session/zelGUISession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "jsmodel/ExtThread.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUIServerUtils.h"
#include "session/zelGUIApplication.h"
#include "tests/server/ServerTestModule.h"

namespace zel {
namespace {

// What the fake main modules of a test saw.
struct TModuleLog {
  // Counted over all modules of a test, because a reload replaces the module while the log stays.
  int created = 0, destroyed = 0;
  std::vector<std::string> shown;
  bool handleLogin = false;  // OnBeforeLogin answers Handled
};

// Writes what the session does to it into the shared log. A form once shown is reported by
// HasMainForm or HasLoginForm from then on, as a real module's would be.
class TFakeMainModule : public IZelMainModule {
 public:
  explicit TFakeMainModule(TModuleLog& log) : FLog(log) { ++FLog.created; }
  ~TFakeMainModule() override { ++FLog.destroyed; }
  bool EnableSynchronousOperations() const override { return false; }
  // Names a theme that has no style sheet, so the first request has to fall back to "default".
  std::string Theme() const override { return "no-such-theme"; }
  bool HasMainForm() const override { return FMainShown; }
  bool HasLoginForm() const override { return FLoginShown; }
  // Only "TLoginForm" counts as the login form; any other class name marks the main form as shown.
  void ShowForm(const std::string& formClass) override {
    FLog.shown.push_back(formClass);
    (formClass == "TLoginForm" ? FLoginShown : FMainShown) = true;
  }
  void DoBeforeLogin(bool& handled) override { handled = FLog.handleLogin; }

 private:
  // A reference, so the log must outlive the module. The fixture declares log_ before session_ and
  // therefore destroys it after the session that owns the module.
  TModuleLog& FLog;
  bool FMainShown = false, FLoginShown = false;
};

// The protected steps the request handling calls, opened for the tests.
class TTestSession : public TZelGUISession {
 public:
  using TZelGUISession::BuildRestartAnswer;
  using TZelGUISession::BuildTerminationAnswer;
  using TZelGUISession::SetupRequest;
};

http::TIdHTTPRequestInfo PageRequest(const std::string& params = {}, http::THeaderList headers = {}) {
  http::TIdHTTPRequestInfo request;
  request.Command = "GET";
  request.Document = "/";
  // Stored as raw query text, still percent-encoded; decoding it is left to the session.
  request.UnparsedParams = params;
  request.RawHeaders = std::move(headers);
  return request;
}

// The path is not "/", so Serve runs only the set-up for such a request and never calls Home.
http::TIdHTTPRequestInfo AjaxRequest(const std::string& params = "IsEvent=1&Obj=O1&Evt=click") {
  auto request = PageRequest("Ajax=1&" + params);
  request.Document = "/HandleEvent";
  return request;
}

class SessionObjectTest : public test::ServerFixture {
 protected:
  void SetUp() override {
    Start("", false);
    SetMainFormClass("TMainForm");
    // With true the name is that of the login form. Left empty, no login form is registered and
    // the main form comes first.
    SetMainFormClass("", true);
    // The factory runs whenever a session needs a main module, and each module it makes writes to
    // the same log_. It captures the fixture, so it must not be called after the test ends.
    SetMainModuleClass([this](TZelGUISession&) { return std::make_unique<TFakeMainModule>(log_); });
  }
  void TearDown() override {
    // The session goes first, while the server module and the log still exist. The registered
    // classes live outside the fixture and are emptied so that the next test does not inherit this
    // factory.
    session_.reset();
    AppClasses() = {};
    ServerFixture::TearDown();
  }

  // Replaces the session of the test, so a reference from an earlier call is dangling afterwards.
  // Main form and factory must be registered before, as creation already copies the main form's
  // name.
  TTestSession& NewSession() {
    session_ = std::make_unique<TTestSession>();
    session_->CreateInitialized(nullptr, "192.0.2.1", "S1D");
    session_->FHost = "app.test:8077";
    session_->FBaseURL = "/app";
    return *session_;
  }

  // The set-up of one request and, for the page, Home; the answer text is returned.
  std::string Serve(http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response) {
    TTestSession& s = *session_;
    s.FCurrentRequest = &request;
    s.FCurrentResponse = &response;
    TSessionScope scope(&s);
    // Request and response belong to the caller, so the session must drop its pointers to them on
    // every way out. A destructor does this even when SetupRequest throws, as the error tests
    // expect.
    struct Detach {
      TTestSession& s;
      ~Detach() { s.FCurrentRequest = nullptr, s.FCurrentResponse = nullptr; }
    } detach{s};
    // Without this the returned text could still hold the answer of the request before.
    s.Response.Clear();
    s.SetupRequest();
    if (request.Document == "/") s.Home();
    return s.Response.Text();
  }
  // For tests that need only the answer text. The response is gone on return, so a test that
  // checks cookie headers has to use the other overload.
  std::string Serve(http::TIdHTTPRequestInfo request) {
    http::TIdHTTPResponseInfo response;
    return Serve(request, response);
  }

  TModuleLog log_;
  std::unique_ptr<TTestSession> session_;
};

// The cache folders are made at creation: application code may write into them directly.
TEST_F(SessionObjectTest, CreationTakesTheModuleSettingsAndMakesTheCacheFolders) {
  module_->SetAjaxTimeout(20000);
  module_->SetExtLocale("de");
  TTestSession& s = NewSession();
  // These values must hold right after CreateInitialized, before any request is served.
  EXPECT_EQ(s.FRecoverTimeout, 30000);
  EXPECT_EQ(s.FLanguage, "de");
  EXPECT_TRUE(s.HTMLQuirksMode);
  EXPECT_EQ(s.FMainFormClass, "TMainForm");
  EXPECT_EQ(s.FSeqFolder, module_->ModuleCachePath() + "S1D/_SEQ/");
  EXPECT_EQ(s.FCacheFolder, module_->ModuleCachePath() + "S1D/");
  EXPECT_TRUE(std::filesystem::is_directory(s.FSeqFolder));
  // -1 stands for no request so far, as a page numbers its requests from 0.
  EXPECT_EQ(s.FCurrentSeq, -1);
  EXPECT_EQ(s.FLastSeq, -1);
  EXPECT_EQ(s.FEventsWithoutObject.size(), 16u);
  EXPECT_LT(s.IdleMilliseconds(), 5000);

  // "[Auto]" is not a language itself, so the session starts with none.
  module_->SetExtLocale("[Auto]");
  EXPECT_EQ(NewSession().FLanguage, "");
}

TEST_F(SessionObjectTest, TheFirstRequestMakesApplicationAndMainModuleAndShowsTheMainForm) {
  TTestSession& s = NewSession();
  // The "MSIE" in the agent text is what makes FIsIE true below.
  Serve(PageRequest("a=1&b=x%20y", {{"User-Agent", "Mozilla/4.0 (compatible; MSIE 8.0)"}}));
  ASSERT_NE(s.Application(), nullptr);
  // Serve has already returned here: the application stays the thread's current one between
  // requests.
  EXPECT_EQ(CurrentApplication(), s.Application());
  EXPECT_EQ(s.Application()->StartParams, (std::vector<std::string>{"a=1", "b=x y"}));  // decoded
  EXPECT_TRUE(s.FIsIE);
  EXPECT_EQ(log_.created, 1);
  EXPECT_EQ(log_.shown, std::vector<std::string>{"TMainForm"});
  EXPECT_TRUE(s.FPageShown);
  EXPECT_FALSE(s.FIsLoginPage);
  EXPECT_EQ(s.Theme, "default");  // a theme without style sheet is not kept
}

TEST_F(SessionObjectTest, AReloadRecreatesTheApplicationObjectAndTheMainModule) {
  TTestSession& s = NewSession();
  Serve(PageRequest());
  // Kept only for comparing addresses. The second page request frees this module, so the pointer
  // must not be followed after that.
  const IZelMainModule* first = s.MainModule();
  Serve(AjaxRequest());
  EXPECT_EQ(s.MainModule(), first);  // Ajax requests keep them
  // Pretends that the old page had got as far as request 7; otherwise both fields would be -1
  // anyway and the reset could not be seen.
  s.FLastSeq = s.FReceivedSeq = 7;
  Serve(PageRequest());
  // The counts prove the replacement better than an address could, since a new module may get the
  // freed one's memory. Two made and one destroyed means that just the new one is alive.
  EXPECT_EQ(log_.created, 2);
  EXPECT_EQ(log_.destroyed, 1);
  EXPECT_EQ(log_.shown, (std::vector<std::string>{"TMainForm", "TMainForm"}));
  EXPECT_EQ(CurrentApplication(), s.Application());
  // The new page numbers its requests from 0 again.
  EXPECT_EQ(s.FLastSeq, -1);
  EXPECT_EQ(s.FReceivedSeq, -1);
}

TEST_F(SessionObjectTest, TheLoginFormComesFirstUnlessOnBeforeLoginHandledIt) {
  SetMainFormClass("TLoginForm", true);
  TTestSession& s = NewSession();
  Serve(PageRequest());
  EXPECT_EQ(log_.shown, std::vector<std::string>{"TLoginForm"});
  EXPECT_TRUE(s.FIsLoginPage);

  // The fake module reads this through the log, so it also reaches the module that the next
  // session creates. The log still holds "TLoginForm" from the first session, hence the look at
  // the last entry only.
  log_.handleLogin = true;
  TTestSession& handled = NewSession();
  Serve(PageRequest());
  EXPECT_EQ(log_.shown.back(), "TMainForm");
  EXPECT_FALSE(handled.FIsLoginPage);
}

TEST_F(SessionObjectTest, MissingApplicationClassesAnswerTheirErrors) {
  SetMainFormClass("");
  NewSession();
  // The error leaves Serve as an exception. FAIL returns from the test if none comes, and an
  // exception of another type is not caught here and fails the test too.
  try {
    Serve(PageRequest());
    FAIL() << "no error";
  } catch (const EZelSessionException& e) {
    EXPECT_STREQ(e.what(), "Application MainForm not found.");
  }
  // The main form is put back so that the second error can only come from the missing module
  // class.
  SetMainFormClass("TMainForm");
  AppClasses().MainModuleClass = nullptr;
  NewSession();
  try {
    Serve(PageRequest());
    FAIL() << "no error";
  } catch (const EZelSessionException& e) {
    EXPECT_STREQ(e.what(), "ZelServerInstance.MainModuleClass = nil");
  }
}

TEST_F(SessionObjectTest, AMonitorSessionNeedsNoApplicationClasses) {
  AppClasses() = {};
  TTestSession& s = NewSession();
  // Has to be set before the first request, whose set-up then picks the control panel form and an
  // application object but makes no main module.
  s.FIsMonitor = true;
  Serve(PageRequest());
  EXPECT_EQ(s.FMainFormClass, "TServerControlPanelForm");
  EXPECT_EQ(s.MainModule(), nullptr);
  EXPECT_NE(s.Application(), nullptr);
}

TEST_F(SessionObjectTest, TheForwardedForAddressJoinsTheLogSource) {
  TTestSession& s = NewSession();
  // The first address of the list is taken and trimmed. In the log it follows the peer address
  // after a comma.
  Serve(PageRequest("", {{"X-Forwarded-For", " 203.0.113.9 , 10.1.1.1"}}));
  EXPECT_EQ(s.ForwardedFor(), "203.0.113.9");
  s.Log("hello");
  EXPECT_NE(test::ReadLogs(root_).find("[192.0.2.1,203.0.113.9]:hello"), std::string::npos);
}

TEST_F(SessionObjectTest, RecordingWithoutTheOptionAnswersTheError) {
  NewSession();
  try {
    // The "_SREC=1" parameter asks for a recording, but no session option was set on the module.
    Serve(PageRequest("_SREC=1"));
    FAIL() << "no error";
  } catch (const EZelSessionException& e) {
    EXPECT_STREQ(e.what(), "Sesison Record Option is not enabled.");
  }
}

TEST_F(SessionObjectTest, TheRecordFileStaysInTheRecordsFolder) {
  module_->SetOptions({soAllowSessionRecording});
  const std::string records = root_ + "records/";
  const struct {
    const char* name;
    // Only the last part of the name is used. "..%2F..%2Fx" decodes to "../../x" and gives
    // "x.urc"; a backslash separates folders too, and "y.txt" keeps its own extension; "c:z" loses
    // the drive.
    const char* file;
  } cases[] = {{"..%2F..%2Fx", "x.urc"}, {"..\\..\\y.txt", "y.txt"}, {"c:z", "z.urc"}};
  for (const auto& c : cases) {
    TTestSession& s = NewSession();
    Serve(PageRequest(std::string("_SREC=1&_S_ID=secret&_FNAME=") + c.name));
    EXPECT_EQ(s.FRecordFile, records + c.file) << c.name;
  }
  // "..": no name at all, so the module name and the time name the file.
  TTestSession& s = NewSession();
  Serve(PageRequest("_SREC=1&_FNAME=.."));
  // The time part of the name changes from run to run, so only the start and the extension are
  // compared.
  EXPECT_EQ(s.FRecordFile.rfind(records + "zeltest.bin-", 0), 0u) << s.FRecordFile;
  EXPECT_TRUE(EndsText(".urc", s.FRecordFile));
}

TEST_F(SessionObjectTest, EveryRequestOfARecordedSessionIsAppended) {
  module_->SetOptions({soAllowSessionRecording});
  TTestSession& s = NewSession();
  Serve(PageRequest("_SREC=1&_S_ID=secret&_FNAME=rec", {{"Host", "h"}}));
  // Goes to the same session without "_SREC", so it is recorded because the first request started
  // the recording.
  auto post = AjaxRequest("_S_ID=secret&Evt=click");
  post.Command = "POST";
  post.PostBody = "foo";
  Serve(post);
  // Binary mode keeps the line ends as written; the record format uses CR LF.
  std::ifstream in(s.FRecordFile, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The session id came with both requests. In the file its value is replaced by the mark
  // "@@@SESSION_ID@@@", so the plain text may not occur anywhere.
  EXPECT_EQ(text.find("secret"), std::string::npos);
  // One whole record: method, path, the parameters after @@@P, the headers after @@@H, and @@@E
  // with an empty line as the end.
  EXPECT_NE(text.find("\r\nGET\r\n/\r\n@@@P\r\n_SREC=1&_S_ID=@@@SESSION_ID@@@&_FNAME=rec\r\n@@@H\r\nHost: h\r\n@@@E\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\r\nPOST\r\n/HandleEvent\r\n"), std::string::npos);
  // The body is stored in Base64 after @@@D: "foo" becomes "Zm9v".
  EXPECT_NE(text.find("@@@D\r\nZm9v\r\n@@@E\r\n\r\n"), std::string::npos);
  // A search that finds the text at position 0 is a prefix test. The file must start with a time
  // mark of less than one minute.
  EXPECT_EQ(text.rfind("@@@R\r\n00:00:", 0), 0u);
}

TEST_F(SessionObjectTest, OnePerPCSetsTheSessionCookieOnThePageAndClearsItOnTermination) {
  module_->ServerLimits().SetSessionRestrict(srOnePerPC);
  TTestSession& s = NewSession();
  http::TIdHTTPResponseInfo page;
  auto request = PageRequest();
  Serve(request, page);
  // Serve does not flush cookies, so the test does it. The result is empty because a page sends
  // its cookies as headers of the response.
  EXPECT_EQ(s.Application()->Cookies().Flush(page), "");
  ASSERT_EQ(page.Cookies.size(), 1u);
  EXPECT_EQ(page.Cookies[0].SetCookieText(), "ZEL_GUI_SESSION_ID=S1D; path=/");

  // After an Ajax request cookie changes travel as script, so the clearing of the session cookie
  // can be seen in the answer text.
  Serve(AjaxRequest());
  s.Terminate("Bye");
  s.BuildTerminationAnswer();
  EXPECT_EQ(s.Response.Text().rfind("document.cookie=\"ZEL_GUI_SESSION_ID=; path=/\";_clat_();", 0), 0u)
      << s.Response.Text();
}

TEST_F(SessionObjectTest, TheTerminationPageFillsTheTemplateOrWrapsTheMessage) {
  // With no template lines the message is simply put between html tags.
  module_->ServerMessages().SetTerminateTemplate({});
  TTestSession& s = NewSession();
  Serve(PageRequest());
  // Moves the session from page to Ajax mode, so the cookie set next must come out as script ahead
  // of the termination script.
  Serve(AjaxRequest());
  s.Application()->Cookies().SetCookie("c", "1");
  // Without an argument the default text "Web session terminated." is used.
  s.Terminate();
  s.BuildTerminationAnswer();
  EXPECT_EQ(s.Response.Text(),
            "document.cookie=\"c=1; path=/\";_clat_();var w=window;var dc=w.document;w.onbeforeunload=null;dc.open();"
            "dc.write(\"<html>\"+\"Web session terminated.\"+\"</html>\");dc.close();");
  EXPECT_TRUE(s.Terminated());

  // The template lines are joined with a line feed, then the message and the application URL
  // replace the marks. Angle brackets are written as \x3C and \x3E, so the script text holds no
  // literal tag.
  module_->ServerMessages().SetTerminateTemplate({"<p>[###message###]</p>", "<a href=\"[###url###]\">again</a>"});
  TTestSession& t = NewSession();
  Serve(PageRequest());
  t.Terminate("Done");
  t.BuildTerminationAnswer();
  EXPECT_EQ(t.Response.Text(),
            "_clat_();var w=window;var dc=w.document;w.onbeforeunload=null;dc.open();"
            "dc.write(\"\\x3Cp\\x3EDone\\x3C/p\\x3E\\n\\x3Ca href=\\\"http://app.test:8077/app/\\\"\\x3Eagain\\x3C/a\\x3E\");"
            "dc.close();");

  // A referring URL from the request goes into the attribute escaped.
  t.FRefererURL = "http://h/\"><script>";
  t.BuildTerminationAnswer();
  EXPECT_NE(t.Response.Text().find("http://h/&quot;&gt;&lt;script&gt;"), std::string::npos) << t.Response.Text();
}

TEST_F(SessionObjectTest, AnErrorOrARestartKeepsTheAnswer) {
  TTestSession& s = NewSession();
  Serve(PageRequest());
  s.Response.Assign("shown();");
  // Says that the answer already shows an error. Building the termination answer must then leave
  // the text alone, yet the session still has to end as terminated.
  s.FErrorShown = true;
  s.Terminate();
  s.BuildTerminationAnswer();
  EXPECT_EQ(s.Response.Text(), "shown();");
  EXPECT_TRUE(s.Terminated());
}

TEST_F(SessionObjectTest, TheRestartScriptGoesToTheRestartURLOrReloads) {
  TTestSession& s = NewSession();
  Serve(PageRequest());
  s.Restart();
  EXPECT_TRUE(s.IsTerminating());
  // With no referring URL the target is put together from scheme, host and base URL.
  s.BuildRestartAnswer();
  EXPECT_EQ(s.Response.Text(),
            "_clat_();window.onunload=null;window.onbeforeunload=null;window.location=\"http://app.test:8077/app/\";");

  s.FSecure = true;
  // A referring URL wins over the application's own address and keeps its query.
  s.FRefererURL = "https://ref.test/x?a=1";
  s.BuildRestartAnswer();
  EXPECT_EQ(s.Response.Text(),
            "_clat_();window.onunload=null;window.onbeforeunload=null;window.location=\"https://ref.test/x?a=1\";");
  s.FRefererURL.clear();
  // With neither a referring URL nor a host there is no address to go to, so the script reloads
  // the document instead.
  s.FHost.clear();
  s.BuildRestartAnswer();
  EXPECT_EQ(s.Response.Text(),
            "_clat_();window.onunload=null;window.onbeforeunload=null;window.document.close();"
            "window.location.reload(true);");

  // A cookie changed by the request (a new theme) survives into the restart answer, wherever the
  // request's end put its script before.
  http::TIdHTTPResponseInfo response;
  auto ajax = AjaxRequest();
  Serve(ajax, response);
  s.Application()->Cookies().SetCookie("__current_theme", "gray");
  // The session is restarting, so this call must not use up the changed cookie: the Flush below
  // still returns it.
  s.BuildTerminationAnswer();
  EXPECT_EQ(s.Application()->Cookies().Flush(response), "document.cookie=\"__current_theme=gray; path=/\";");
  // The cookie script has been flushed by now, yet the restart answer must still begin with it.
  // Otherwise a flush at the end of the request would lose the new theme.
  s.BuildRestartAnswer();
  EXPECT_EQ(s.Response.Text().rfind("document.cookie=\"__current_theme=gray; path=/\";_clat_();", 0), 0u);
}

TEST_F(SessionObjectTest, URLsOfMethodsAndTheApplication) {
  TTestSession& s = NewSession();
  EXPECT_EQ(s.MethodURI("HandleEvent"), "/app/HandleEvent");
  // An empty base URL leaves just the leading slash of the method path.
  s.FBaseURL = "";
  EXPECT_EQ(s.MethodURI("HandleEvent"), "/HandleEvent");
  s.FSecure = true;
  // The secure flag changes the scheme to https, and the URL ends in a slash even without a base
  // path.
  EXPECT_EQ(s.ApplicationURL(), "https://app.test:8077/");
}

TEST_F(SessionObjectTest, DestructionFreesTheMainModuleAndLeavesNoCurrentApplication) {
  NewSession();
  Serve(PageRequest());
  // Must free the main module along with the session and clear the thread's application pointer,
  // which would dangle otherwise.
  session_.reset();
  EXPECT_EQ(log_.destroyed, 1);
  EXPECT_EQ(CurrentApplication(), nullptr);
}

}  // namespace
}  // namespace zel
