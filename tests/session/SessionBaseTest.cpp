// The session base: headers, parameters, the registry, and the request skeleton with its hooks.
#include "session/ExtHTTPServer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tests/jsmodel/NodeCheck.h"
#include "tests/session/SessionTestRequest.h"

namespace zel {
namespace {

using test::MakeRequest;

// A session that records which hooks ran and can be told what to do in them.
class TRecordingSession : public TIdExtSession {
 public:
  // Hook names in the order they ran. Tests compare the whole list, so an extra, missing or
  // reordered hook fails them too.
  std::vector<std::string> calls;
  bool before = true;
  bool eventThrows = false;
  std::string homeAnswer;
  bool homeLogsOut = false;
  // 0 means that Home leaves the response's status as it was.
  int homeStatus = 0;

  bool BeforeHandleRequest() override {
    calls.push_back("before");
    return before;
  }
  void AfterHandleRequest() override {
    // The two texts show whether the request is still attached when this hook runs. The tests
    // expect plain "after", so clearing FCurrentRequest before the hook would fail them.
    calls.push_back(FCurrentRequest ? "after" : "after without request");
  }
  void HandleEvent() override {
    calls.push_back("event");
    // Recorded before the throw, so a failing event still shows up in calls, ahead of the "error
    // ..." entry from OnError.
    if (eventThrows) throw std::runtime_error("event failed");
  }
  void OnError(const std::exception& e, const std::string& message) override {
    calls.push_back("error " + message);
    TIdExtSession::OnError(e, message);  // re-raises
  }
  void Home() override {
    calls.push_back("home");
    if (homeStatus) FCurrentResponse->ResponseNo = homeStatus;
    if (homeLogsOut) Logout();
    // An empty homeAnswer adds nothing, so in the logout case the text sent does not come from
    // this hook.
    Response.Append(homeAnswer);
  }

  using TIdExtSession::TakeLastGarbage;
};

// Distinct addresses standing for mirrors; the base stores them and never looks inside.
TExtObject* Fake(int i) {
  // Static, so the addresses stay valid and distinct for the whole run. i must stay within 0..7,
  // the size of the array.
  static char slots[8];
  return reinterpret_cast<TExtObject*>(&slots[i]);
}

TEST(SessionBaseTest, RequestHeadersAreReadByTheirServerVariableNames) {
  TRecordingSession session;
  EXPECT_EQ(session.GetRequestHeader("HTTP_USER_AGENT"), "");  // no request

  auto request = MakeRequest("/", {{"x-forwarded-for", "10.1.2.3"}, {"User-Agent", "Agent/1"},
                                   {"X-Requested-With", "XMLHttpRequest"}});
  // Attached by hand because no HandleRequest runs here, which would otherwise set and clear the
  // pointer.
  session.FCurrentRequest = &request;
  // The server variable name finds "x-forwarded-for": the HTTP_ prefix falls away, underscores
  // stand for hyphens, and case does not matter.
  EXPECT_EQ(session.GetRequestHeader("HTTP_X_FORWARDED_FOR"), "10.1.2.3");
  EXPECT_EQ(session.GetRequestHeader("HTTP_USER_AGENT"), "Agent/1");
  EXPECT_EQ(session.GetRequestHeader("http_x_requested_with"), "XMLHttpRequest");
  EXPECT_EQ(session.GetRequestHeader("HTTP_ACCEPT_LANGUAGE"), "");
  // The request is declared after the session and so is destroyed first. Without this reset the
  // session would hold a dangling pointer while it is torn down.
  session.FCurrentRequest = nullptr;
}

TEST(SessionBaseTest, ParametersAreSplitStrictlyAtAmpersands) {
  TRecordingSession session;
  // Covers a value with a blank, an empty value and a piece without a name. "=odd" must not
  // disturb the parameter after it, which is why Ajax=1 comes last.
  session.LoadParams("a=1&b=x y&c=&=odd&Ajax=1");
  EXPECT_EQ(session.GetQuery("a"), "1");
  EXPECT_EQ(session.GetQuery("b"), "x y");
  // An empty value and a missing name both read as "", so GetQuery alone cannot tell them apart.
  EXPECT_EQ(session.GetQuery("c"), "");
  EXPECT_EQ(session.GetQuery("Ajax"), "1");
  EXPECT_EQ(session.GetQuery("ajax"), "");  // names are case-sensitive
  EXPECT_EQ(session.GetQuery("missing"), "");
  // Loading replaces the earlier parameters instead of adding to them, so an empty string leaves
  // none.
  session.LoadParams("");
  EXPECT_TRUE(session.FParams.empty());
}

TEST(SessionBaseTest, AddingAKnownNameReplacesItsObjectAndKeepsTheRegistrySortedAndUnique) {
  TRecordingSession session;
  session.AddToGarbage("b", Fake(1));
  // The literal is split because a hex escape takes all the hex digits that follow: "\x04a" would
  // be read as a single escape instead of \x04 and then "a".
  session.AddToGarbage("O\x04" "a\x04", Fake(2));
  // A null object still takes up its name; the later add under "c" fills the same entry.
  session.AddToGarbage("c", nullptr);
  session.AddToGarbage("Oa", Fake(3));  // the same key without its delimiters
  session.AddToGarbage("c", Fake(4));

  // Five adds fall on three keys: "b", "Oa" (added with and without delimiters) and "c" (added
  // twice).
  EXPECT_EQ(session.GarbageCount(), 3u);
  EXPECT_EQ(session.FindObject("O\x04" "a\x04"), Fake(3));
  EXPECT_EQ(session.FindObject("c"), Fake(4));

  // The registry hands its objects back last key first: "c", "b", "Oa".
  EXPECT_EQ(session.TakeLastGarbage(), Fake(4));
  EXPECT_EQ(session.TakeLastGarbage(), Fake(1));
  EXPECT_EQ(session.TakeLastGarbage(), Fake(3));
  // Taking from an empty registry gives null, so a caller can loop until then.
  EXPECT_EQ(session.TakeLastGarbage(), nullptr);
  EXPECT_EQ(session.GarbageCount(), 0u);
}

TEST(SessionBaseTest, HandleEventIsReachedInAnyCaseAndAnEmptyPathIsHome) {
  const struct {
    const char* document;
    const char* reached;
  } cases[] = {{"/HandleEvent", "event"}, {"/handleevent", "event"}, {"/HANDLEEVENT", "event"},
               {"/", "home"},            {"", "home"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    // A fresh session for each case, so that calls starts empty and the comparison below sees one
    // request's hooks.
    TRecordingSession session;
    auto request = MakeRequest(c.document);
    http::TIdHTTPResponseInfo response;
    session.HandleRequest(request, response);
    // The parentheses around the vector are needed: the macro would otherwise split its arguments
    // at the commas inside the braces.
    EXPECT_EQ(session.calls, (std::vector<std::string>{"before", c.reached, "after"}));
    EXPECT_EQ(session.FCurrentRequest, nullptr);
  }
}

TEST(SessionBaseTest, NothingIsServedWhenBeforeHandleRequestDeclines) {
  TRecordingSession session;
  session.before = false;
  auto request = MakeRequest("/HandleEvent");
  http::TIdHTTPResponseInfo response;
  session.HandleRequest(request, response);
  // Declining skips the event but not the closing hook, so whatever BeforeHandleRequest set up can
  // still be undone in AfterHandleRequest.
  EXPECT_EQ(session.calls, (std::vector<std::string>{"before", "after"}));
}

TEST(SessionBaseTest, AfterHandleRequestRunsWhenTheEventsErrorIsRaisedAgain) {
  TRecordingSession session;
  session.eventThrows = true;
  // Text already waiting when the event fails. The last check shows that it does not reach the
  // response once the error leaves HandleRequest.
  session.Response.Append("partial();");
  auto request = MakeRequest("/HandleEvent");
  http::TIdHTTPResponseInfo response;
  EXPECT_THROW(session.HandleRequest(request, response), std::runtime_error);
  EXPECT_EQ(session.calls, (std::vector<std::string>{"before", "event", "error event failed", "after"}));
  // Both pointers refer to the caller's locals, so they must be cleared even when an exception
  // leaves HandleRequest.
  EXPECT_EQ(session.FCurrentRequest, nullptr);
  EXPECT_EQ(session.FCurrentResponse, nullptr);
  EXPECT_EQ(response.ContentText, "");
}

TEST(SessionBaseTest, TheAnswerBecomesTheResponseTextOnlyWhenThereIsOneToSend) {
  const struct {
    const char* name;
    std::string answer;
    int status;
    bool stream;
    std::string expected;
  } cases[] = {
      {"answer", "a();", 0, false, "a();"},
      {"empty answer keeps the text", "", 0, false, "before"},
      {"not modified", "a();", 304, false, "before"},
      {"a stream is the body", "a();", 0, true, "before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordingSession session;
    session.homeAnswer = c.answer;
    session.homeStatus = c.status;
    auto request = MakeRequest("/");
    http::TIdHTTPResponseInfo response;
    // A marker text: if it is still there afterwards, the request did not write ContentText. With
    // "a();" and status 0 it is replaced; with status 304 it stays.
    response.ContentText = "before";
    if (c.stream) response.ContentStream = std::make_unique<http::TMemoryContentStream>("body");
    session.HandleRequest(request, response);
    EXPECT_EQ(response.ContentText, c.expected);
    // The buffer is emptied even when its text was not sent; otherwise the answer to a 304 would
    // turn up in the session's next response.
    EXPECT_TRUE(session.Response.Empty());
  }
}

TEST(SessionBaseTest, LogoutClosesTheWindowAndEndsTheSessionsActivity) {
  TRecordingSession session;
  session.CreateInitialized(nullptr, "127.0.0.1", "S1");
  // Checked before the request, so that the 0 at the end is a change and not merely the starting
  // value.
  EXPECT_GT(session.LastTimeStamp(), 0);
  session.homeLogsOut = true;
  // Text left from before the logout. The exact comparison below fails if any of it is sent along
  // with the close command.
  session.Response.Append("stale();");
  auto request = MakeRequest("/");
  http::TIdHTTPResponseInfo response;
  session.HandleRequest(request, response);
  EXPECT_EQ(response.ContentText, "window.close();");
  EXPECT_EQ(session.LastTimeStamp(), 0);
}

TEST(SessionBaseTest, TheNotFoundAlertKeepsTheRequestedPathInsideItsString) {
  // Characters that could break out of the alert: both quotes, closing tags, and a final backslash
  // that would escape the string's closing quote if it were not escaped itself.
  const std::string path = "no-such-method\"b</script><b>'x\\";
  TRecordingSession session;
  auto request = MakeRequest("/" + path);
  http::TIdHTTPResponseInfo response;
  session.HandleRequest(request, response);

  EXPECT_EQ(response.ResponseNo, 404);
  const std::string& answer = response.ContentText;
  // Inside an HTML page "</script>" ends the script even within a string literal, so the answer
  // must not contain "</" at all.
  EXPECT_EQ(answer.find("</"), std::string::npos) << answer;
  // An ASSERT, because the substr below relies on both ends being present; on an answer shorter
  // than 8 characters the length would wrap around.
  ASSERT_TRUE(answer.starts_with("alert(") && answer.ends_with(");")) << answer;
  test::ExpectValidJS(answer);
  // Cuts 6 characters of "alert(" and 2 of ");", 8 in all, which leaves the string literal with
  // its quotes.
  test::ExpectStringValue(answer.substr(6, answer.size() - 8), "Method: '" + path + "' not found");
}

}  // namespace
}  // namespace zel
