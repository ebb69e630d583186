// The Ajax event protocol over real HTTP: sequence order, the answer cache, lost sequences, routing
// to mirrors, error alerts, Base64 answers, parameter decoding, ending sessions and blocking
// handlers on the session's worker.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/JSFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUIFavicon.h"
#include "server/zelGUIServerStats.h"
#include "server/zelGUISessionManager.h"
#include "session/zelGUIAppClasses.h"
#include "session/zelGUISession.h"
#include "tests/server/ServerTestModule.h"
#include "tests/session_ajax/AjaxTestModule.h"
#include "tests/support/TestHttpClient.h"

namespace zel::test {
namespace {

std::string Base64Decode(const std::string& text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const size_t v = kAlphabet.find(c);
    if (v == std::string::npos) continue;  // "=" padding
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// The values of JavaScript expressions as Node computes them, one per expression (each must give a
// string without line breaks).
std::vector<std::string> NodeValues(const std::vector<std::string>& expressions) {
  const std::string script = testing::TempDir() + "zel_params_" + std::to_string(::getpid()) + ".js";
  {
    std::ofstream out(script, std::ios::binary);
    for (const std::string& e : expressions) out << "console.log(String(" << e << "));\n";
  }
  std::vector<std::string> lines;
  FILE* pipe = popen(("node " + script).c_str(), "r");
  if (!pipe) return lines;
  std::string text;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  pclose(pipe);
  std::filesystem::remove(script);
  lines = SplitString(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Every log file below the start folder's log folder (connection lines go to a sub-folder).
std::string ReadAllLogs(const std::string& startFolder) {
  std::string text;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(startFolder + "log", ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return text;
}

std::string Hex(int seq) { return IntToHex(static_cast<uint64_t>(seq), 1); }

// Polls until the condition holds (at most 10 s); false when it never did.
template <typename F>
bool Eventually(F condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

const std::string kNotFound = " not found in session list. It could be timed out, refresh page and try again.";

class AjaxProtocolTest : public ServerFixture {
 protected:
  void SetUp() override { AjaxHandlerLog().Clear(); }

  void StartApp(const std::string& lines = "", bool synchronous = false) {
    Start(lines);
    module_->SetSessionClass(NewZelGUISession);
    SetMainModuleClass([synchronous](TZelGUISession& session) {
      return std::make_unique<TAjaxTestMainModule>(session, synchronous);
    });
    SetMainFormClass("TAjaxTestForm");
  }

  // Opens the application page: a new session with its main form; remembers the session.
  void OpenSession() {
    TestResponse page = HttpGet(port_, "/");
    ASSERT_EQ(page.status, 200) << page.body;
    module_->SessionManager()->Sessions().ForEach([this](TIdExtSession& s) {
      session_ = dynamic_cast<TZelGUISession*>(&s);
      id_ = s.FSessionId;
      seqFolder_ = session_ ? session_->FSeqFolder : std::string();
    });
    ASSERT_NE(session_, nullptr);
  }

  // The last completed sequence, read under the session's lock like the request threads do.
  int LastSeq() {
    std::lock_guard lock(session_->FLock);
    return session_->LastSeq();
  }

  // An event request as the client runtime sends it; seq < 0 sends none.
  TestResponse Event(const std::string& obj, const std::string& event, int seq, const std::string& extra = "") {
    std::string target = "/HandleEvent?Ajax=1&IsEvent=1&Obj=" + obj + "&Evt=" + event;
    if (seq >= 0) target += "&_seq_=" + Hex(seq);
    return HttpGet(port_, target + extra + "&_S_ID=" + id_);
  }
  std::future<TestResponse> EventAsync(const std::string& obj, const std::string& event, int seq,
                                       const std::string& extra = "") {
    return std::async(std::launch::async, [=, this] { return Event(obj, event, seq, extra); });
  }

  std::string id_;
  std::string seqFolder_;
  TZelGUISession* session_ = nullptr;
};

TEST_F(AjaxProtocolTest, FirstPageOfAnApplicationWithoutMainFormIsThePageWithTheError) {
  StartApp();
  SetMainFormClass("");
  TestResponse page = HttpGet(port_, "/");
  SetMainFormClass("TAjaxTestForm");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("ext-all.js"), std::string::npos);
  EXPECT_NE(page.body.find("alert(\"Application MainForm not found.\")"), std::string::npos) << page.body;
}

TEST_F(AjaxProtocolTest, RequestsAreServedInSequenceOrderWhateverOrderTheyArriveIn) {
  StartApp();
  OpenSession();
  EXPECT_EQ(Event("BTN", "click", 0, "&n=0").body, "clicked(0);");

  // 2 arrives before 1: it waits until 1 has been processed.
  auto second = EventAsync("BTN", "click", 2, "&n=2");
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  TestResponse first = Event("BTN", "click", 1, "&n=1");
  EXPECT_EQ(first.body, "clicked(1);");
  EXPECT_EQ(second.get().body, "clicked(2);");
  EXPECT_EQ(AjaxHandlerLog().Snapshot(), (std::vector<std::string>{"click:0", "click:1", "click:2"}));
  EXPECT_EQ(LastSeq(), 2);
}

TEST_F(AjaxProtocolTest, RepeatedSequenceIsAnsweredFromTheCacheWithoutRunningItsHandlerAgain) {
  StartApp();
  OpenSession();
  const TestResponse shortAnswer = Event("BTN", "click", 0, "&n=0");
  const TestResponse longAnswer = Event("BTN", "long", 1);
  ASSERT_EQ(longAnswer.status, 200);
  ASSERT_GT(longAnswer.body.size(), 256u);
  EXPECT_TRUE(std::filesystem::exists(seqFolder_ + "1"));

  // The client lost both answers and sends the requests again.
  EXPECT_EQ(Event("BTN", "click", 0, "&n=0&_f_=1").body, shortAnswer.body);
  EXPECT_EQ(Event("BTN", "long", 1, "&_f_=1").body, longAnswer.body);
  EXPECT_EQ(AjaxHandlerLog().Count("click"), 1);
  EXPECT_EQ(AjaxHandlerLog().Count("long"), 1);
}

TEST_F(AjaxProtocolTest, LostSequenceRejectsTheNextOneThenGivesUpOnItAndGoesOn) {
  // RecoverTimeout is 1500 ms: the second re-send comes later than that and ends the recovery.
  StartApp("  AjaxTimeout = 1000\n");
  OpenSession();
  EXPECT_EQ(Event("BTN", "click", 0, "&n=0").status, 200);

  // 1 never arrives; 2 is re-sent by the client after each failure.
  TestResponse rejected = Event("BTN", "click", 2, "&n=2&_f_=1");
  EXPECT_EQ(rejected.status, 401);
  EXPECT_EQ(rejected.body, "");
  TestResponse givenUp = Event("BTN", "click", 2, "&n=2&_f_=1");
  EXPECT_EQ(givenUp.status, 401);
  EXPECT_EQ(givenUp.body, "F");
  EXPECT_EQ(LastSeq(), 2);

  EXPECT_EQ(Event("BTN", "click", 3, "&n=3").body, "clicked(3);");
  EXPECT_EQ(AjaxHandlerLog().Snapshot(), (std::vector<std::string>{"click:0", "click:3"}));
  const std::string log = ReadAllLogs(root_);
  for (const std::string line : {"Failed Sequence Recovery: SeqId: 2, Event: click", "Failed Sequence Reset to: 1",
                                 "Failed Sequence Recovery : TDiff:", "Missing Sequence: Exp:1, TDiff:"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(AjaxProtocolTest, WithoutRecoveryAWaitingRequestRunsAfterTheAjaxTimeoutAndRepeatsAreLost) {
  StartApp("  AjaxTimeout = 500\n  ConnectionFailureRecovery.Enabled = False\n");
  OpenSession();
  EXPECT_EQ(Event("BTN", "click", 0, "&n=0").body, "clicked(0);");
  EXPECT_EQ(Event("BTN", "click", 2, "&n=2").body, "clicked(2);");  // 1 is lost
  // Without an answer cache a repeat cannot be answered again; it never runs twice.
  const TestResponse repeat = Event("BTN", "click", 2, "&n=2");
  EXPECT_EQ(repeat.status, 401);
  EXPECT_EQ(repeat.body, "F");
  EXPECT_EQ(AjaxHandlerLog().Count("click:2"), 1);
  EXPECT_NE(ReadAllLogs(root_).find("Internal Error: SEQ WAIT TIMEOUT: "), std::string::npos);
}

TEST_F(AjaxProtocolTest, RequestWithoutSequenceIsProcessedAtOnceWhileNumberedOnesWait) {
  StartApp();
  OpenSession();
  EXPECT_EQ(Event("BTN", "click", 0, "&n=0").status, 200);
  auto waiting = EventAsync("BTN", "click", 2, "&n=2");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Event("BTN", "click", -1, "&n=x").body, "clicked(x);");
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  EXPECT_EQ(Event("BTN", "click", 1, "&n=1").status, 200);
  EXPECT_EQ(waiting.get().body, "clicked(2);");
}

TEST_F(AjaxProtocolTest, MissingObjectsAnswerTheAlertUnlessTheEventMayBeDropped) {
  StartApp();
  OpenSession();
  struct Case {
    std::string obj, event, extra, body;
  } cases[] = {
      {"GONE", "click", "", "try{}finally{alert(\"Event:click, Object: GONE" + kNotFound + "\");}"},
      {"GONE", "click", "&_a_=1", ""},
      {"GONE", "resize", "", ""},
      {"GONE", "Focus", "", ""},
      {"GONE", "data", "", "{[]}"},
      {"BTN", "nosuch", "", ""},
  };
  for (const Case& c : cases) {
    TestResponse r = Event(c.obj, c.event, -1, c.extra);
    EXPECT_EQ(r.status, 200) << c.event;
    EXPECT_EQ(r.body, c.body) << c.obj << " " << c.event << c.extra;
  }
  // A mirror freed by an earlier request is gone from the session's registry.
  EXPECT_EQ(Event("BTN", "free", -1).status, 200);
  EXPECT_EQ(Event("TMP", "click", -1).body, "try{}finally{alert(\"Event:click, Object: TMP" + kNotFound + "\");}");
  EXPECT_EQ(Event("TMP", "close", -1).body, "");
}

TEST_F(AjaxProtocolTest, HandlerFailureKeepsThePartialAnswerAndAlertsTheMessage) {
  StartApp();
  OpenSession();
  TestResponse r = Event("BTN", "throw", 0);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "try{partial();}finally{alert(\"Handler failed.\");}");
  EXPECT_EQ(Event("BTN", "click", 1, "&n=1").body, "clicked(1);");
}

TEST_F(AjaxProtocolTest, Base64AnswerIsThePathEncodedAnswerAndIsCachedAsSent) {
  StartApp();
  OpenSession();
  const std::string extra = "&p=text&text=%C3%A9%20%22q%22%20%25%20%2B&base64=1";
  TestResponse r = Event("BTN", "echo", 0, extra);
  ASSERT_EQ(r.body.rfind("___BASE64___", 0), 0u) << r.body;
  EXPECT_EQ(UrlDecode(Base64Decode(r.body.substr(12)), false), "echo(\"\xC3\xA9 \\\"q\\\" % +\");");
  EXPECT_EQ(Event("BTN", "echo", 0, extra + "&_f_=1").body, r.body);
}

TEST_F(AjaxProtocolTest, ParametersReachHandlersDecodedAndMalformedOnesDoNoHarm) {
  StartApp();
  OpenSession();
  struct Case {
    std::string query, body;
  } cases[] = {
      {"&p=t&t=a%2Bb+c%20d", "echo(\"a+b+c d\");"},               // "+" stays, as DecodeParam has it
      {"&p=t&t=%FF%FEx", "echo(\"\xEF\xBF\xBD\xEF\xBF\xBDx\");"},  // invalid UTF-8
      {"&p=t&t=one&t=two", "echo(\"one\");"},                      // the first of repeated names
      {"&p=_fp_&_fp_=E1%3Da%2520b%26_S_ID%3Dx", "echo(\"E1=a%20b&_S_ID=x\");"},  // decoded once only
      {"&p=t&t=%E2%80%8Bz%zz", "echo(\"z%zz\");"},  // zero-width blanks go, a broken escape stays
  };
  for (const Case& c : cases) EXPECT_EQ(Event("BTN", "echo", -1, c.query).body, c.body) << c.query;

  // Malformed or out-of-range sequence numbers mean "no sequence": processed at once.
  for (const std::string seq : {"zz", "-5", "FFFFFFFFFF", "", "0x1"})
    EXPECT_EQ(HttpGet(port_, "/HandleEvent?Ajax=1&IsEvent=1&Obj=BTN&Evt=click&n=s&_seq_=" + seq + "&_S_ID=" + id_).body,
              "clicked(s);")
        << seq;
  EXPECT_EQ(Event("BTN", "click", 0, "&Evt=throw&n=0").body, "clicked(0);");
  EXPECT_EQ(LastSeq(), 0);
}

// A value the server puts into an Ajax params string (FormatQuery), as the browser evaluates the
// script and sends it, reaches the handler unchanged; so does a client value concatenated in a
// listener function (%0.nm).
TEST_F(AjaxProtocolTest, ValuesFormattedIntoAjaxParamsReachTheHandlerAsSent) {
  StartApp();
  OpenSession();
  const std::vector<std::string> values = {
      "a&b=c", "100%", "1+1 = 2", "%41%2", "x\"y'z\\", "</script>", "caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80",
  };
  std::vector<std::string> expressions;
  for (const std::string& value : values) expressions.push_back("\"" + FormatQuery("echo", {"p", "t", "t", value}) + "\"");
  // The listener's parameter string as a function of the Ext event's first argument.
  const std::string listener = TextToJSFunction("\"" + FormatQuery("echo", {"p", "t", "t", "%0.nm", "u", "a b"}) + "\"");
  for (const std::string& value : values) expressions.push_back("(" + listener + ")({nm:" + QuoteJS(value) + "})");

  const std::vector<std::string> sent = NodeValues(expressions);
  ASSERT_EQ(sent.size(), 2 * values.size()) << "node";
  for (size_t i = 0; i < sent.size(); ++i) {
    const std::string& value = values[i % values.size()];
    EXPECT_EQ(Event("BTN", "echo", -1, "&" + sent[i]).body, "echo(" + QuoteJS(value) + ");") << sent[i];
  }
  EXPECT_EQ(Event("BTN", "echo", -1, "&p=u&" + sent.back()).body, "echo(\"a b\");");
}

TEST_F(AjaxProtocolTest, EndingSessionAnswersItsRequestThenRefusesFurtherOnesWith503) {
  StartApp();
  OpenSession();
  TestResponse last = Event("BTN", "end", 0);
  EXPECT_EQ(last.status, 200);
  EXPECT_NE(last.body.find("Bye"), std::string::npos) << last.body;
  TestResponse refused = Event("BTN", "click", 1, "&n=1");
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.body, "");
  EXPECT_EQ(AjaxHandlerLog().Count("click"), 0);
}

TEST_F(AjaxProtocolTest, MainModuleAskingToEndAfterAnEventEndsTheSessionWithTheTerminateMessage) {
  StartApp();
  OpenSession();
  TestResponse last = Event("BTN", "closemain", 0);
  EXPECT_EQ(last.status, 200);
  EXPECT_NE(last.body.find(module_->ServerMessages().TerminateMessage()), std::string::npos) << last.body;
  EXPECT_EQ(Event("BTN", "click", 1, "&n=1").status, 503);
  EXPECT_EQ(AjaxHandlerLog().Count("click"), 0);
}

TEST_F(AjaxProtocolTest, EventOfAPageWhoseMainFormIsGoneEndsTheSessionWithTheInvalidSessionMessage) {
  StartApp();
  OpenSession();
  EXPECT_EQ(Event("BTN", "forget", 0).status, 200);
  TestResponse last = Event("BTN", "click", 1, "&n=1");
  EXPECT_NE(last.body.find(module_->ServerMessages().InvalidSessionMessage()), std::string::npos) << last.body;
  EXPECT_EQ(Event("BTN", "click", 2, "&n=2").status, 503);
  EXPECT_EQ(AjaxHandlerLog().Count("click"), 0);
}

TEST_F(AjaxProtocolTest, ComponentErrorsOfThePostEventStepAreShownAsOneAlert) {
  StartApp();
  OpenSession();
  EXPECT_EQ(Event("BTN", "defer", 0).body,
            "try{deferred();}finally{alert(\"Render : Btn1:TZelButton:bad size\\nTZelPanel:no parent.\");}");
  EXPECT_EQ(Event("BTN", "click", 1, "&n=1").body, "clicked(1);");
}

TEST_F(AjaxProtocolTest, WaitingHandlerAnswersItsRequestAndResumesInTheRequestThatReleasesIt) {
  StartApp("", true);
  OpenSession();
  EXPECT_EQ(Event("BTN", "wait", 0).body, "waiting;");
  // Later events run on the same worker inside the wait.
  EXPECT_EQ(Event("BTN", "click", 1, "&n=1").body, "clicked(1);");
  EXPECT_EQ(Event("BTN", "throw", 2).body, "try{partial();}finally{alert(\"Handler failed.\");}");
  EXPECT_EQ(Event("BTN", "release", 3).body, "released;resumed;");
  EXPECT_EQ(Event("BTN", "click", 4, "&n=4").body, "clicked(4);");
  EXPECT_EQ(AjaxHandlerLog().Snapshot(),
            (std::vector<std::string>{"wait:", "click:1", "throw:", "release:", "click:4"}));
}

TEST_F(AjaxProtocolTest, RePostRequestAnswersThePageThatPostsIntoTheSessionFrame) {
  StartApp();
  OpenSession();
  TestResponse r = HttpGet(port_, "/HandleEvent?a=1&__EXECURL__=HandleEvent%3FObj%3DBTN%26x%3D%22%3E&b=2&_S_ID=" + id_);
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("<html><form id=\"private\" method=\"POST\" action=\""), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("HandleEvent?Obj=BTN&amp;x=&quot;&gt;&amp;a=1&amp;b=2&amp;_S_ID=" + id_ + "\" target=\"FRM_" +
                        id_ + "\"><script>document.getElementById(\"private\").submit();window.close();</script>"
                        "</form></html>"),
            std::string::npos)
      << r.body;
  EXPECT_EQ(AjaxHandlerLog().Snapshot().size(), 0u);
}

TEST_F(AjaxProtocolTest, SequenceNumbersAtTheIntegerLimitNeitherOverflowNorWedgeTheSession) {
  StartApp("  AjaxTimeout = 1000\n");
  OpenSession();
  EXPECT_EQ(Event("BTN", "click", 0, "&n=0").body, "clicked(0);");
  // A number far ahead of the session's is no request of its page: lost at once, however often it
  // is re-sent, and it never becomes the session's last sequence.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const TestResponse far = Event("BTN", "click", 0x7FFFFFFF, "&n=far&_f_=1");
    EXPECT_EQ(far.status, 401);
    EXPECT_EQ(far.body, "F");
  }
  EXPECT_EQ(Event("BTN", "click", 66, "&n=66").body, "F");  // 64 beyond the next one is the most that may wait
  EXPECT_EQ(LastSeq(), 0);
  EXPECT_EQ(Event("BTN", "click", 1, "&n=1").body, "clicked(1);");

  // A session that really reaches the highest number goes on without overflowing.
  {
    std::lock_guard lock(session_->FLock);
    session_->FLastSeq = session_->FReceivedSeq = 0x7FFFFFFE;
  }
  EXPECT_EQ(Event("BTN", "click", 0x7FFFFFFF, "&n=top").body, "clicked(top);");
  EXPECT_EQ(Event("BTN", "click", 0x7FFFFFFF, "&n=top&_f_=1").body, "clicked(top);");  // from the cache
  EXPECT_EQ(Event("BTN", "click", 0x7FFFFFF0, "&n=old").body, "F");
  EXPECT_EQ(HttpGet(port_, "/HandleEvent?Ajax=1&IsEvent=1&Obj=BTN&Evt=click&n=x&_seq_=80000000&_S_ID=" + id_).body,
            "clicked(x);");  // beyond the range: no sequence
  EXPECT_EQ(LastSeq(), 0x7FFFFFFF);
  EXPECT_EQ(AjaxHandlerLog().Snapshot(), (std::vector<std::string>{"click:0", "click:1", "click:top", "click:x"}));
}

TEST_F(AjaxProtocolTest, ReplayedEventWhoseAnswerIsGoneIsAnsweredAsLostAndNeverRunsAgain) {
  StartApp();
  OpenSession();
  // 65 newer events push the answer of 0 out of the cache.
  for (int seq = 0; seq <= 65; ++seq) ASSERT_EQ(Event("BTN", "click", seq, "&n=" + std::to_string(seq)).status, 200);
  const TestResponse replay = Event("BTN", "click", 0, "&n=0&_f_=1");
  EXPECT_EQ(replay.status, 401);
  EXPECT_EQ(replay.body, "F");
  EXPECT_EQ(Event("BTN", "click", 1, "&n=1").body, "F");

  // An answer that could not be stored: its repeat is lost as well.
  std::filesystem::remove_all(seqFolder_);
  std::filesystem::create_directories(session_->FCacheFolder);  // else made by the session's first file
  std::ofstream(seqFolder_.substr(0, seqFolder_.size() - 1)) << "not a folder";
  EXPECT_EQ(Event("BTN", "long", 66).status, 200);
  EXPECT_EQ(Event("BTN", "long", 66, "&_f_=1").body, "F");
  EXPECT_EQ(Event("BTN", "click", 67, "&n=67").body, "clicked(67);");
  const std::vector<std::string> runs = AjaxHandlerLog().Snapshot();
  EXPECT_EQ(std::count(runs.begin(), runs.end(), "click:0"), 1);
  EXPECT_EQ(std::count(runs.begin(), runs.end(), "click:1"), 1);
  EXPECT_EQ(AjaxHandlerLog().Count("long"), 1);
}

TEST_F(AjaxProtocolTest, RequestsWaitingForTheirSessionHoldNoServerWidePlace) {
  StartApp("  ServerLimits.MaxRequests = 2\n");
  OpenSession();
  TZelGUISession* const first = session_;
  const std::string firstId = id_;
  EXPECT_EQ(Event("BTN", "click", 0, "&n=0").status, 200);
  // Four requests wait for the missing 1: more than MaxRequests.
  std::vector<std::future<TestResponse>> waiting;
  for (int seq = 2; seq <= 5; ++seq) waiting.push_back(EventAsync("BTN", "click", seq, "&n=" + std::to_string(seq)));
  ASSERT_TRUE(Eventually([&] { return first->FActiveRequests.load() == 4; }));

  // A new visitor and another session are served meanwhile.
  session_ = nullptr;
  TestResponse page = HttpGet(port_, "/");
  ASSERT_EQ(page.status, 200);
  module_->SessionManager()->Sessions().ForEach([&](TIdExtSession& s) {
    if (s.FSessionId != firstId) id_ = s.FSessionId;
  });
  EXPECT_EQ(Event("BTN", "click", 0, "&n=other").body, "clicked(other);");
  for (auto& request : waiting) EXPECT_EQ(request.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  // The missing request arrives: the waiting ones follow in their order.
  id_ = firstId;
  EXPECT_EQ(Event("BTN", "click", 1, "&n=1").body, "clicked(1);");
  for (size_t i = 0; i < waiting.size(); ++i) EXPECT_EQ(waiting[i].get().body, "clicked(" + std::to_string(i + 2) + ");");
  EXPECT_EQ(AjaxHandlerLog().Snapshot(), (std::vector<std::string>{"click:0", "click:other", "click:1", "click:2",
                                                                   "click:3", "click:4", "click:5"}));
  EXPECT_LE(module_->Stats().Peak(skRequests), 2);
}

TEST_F(AjaxProtocolTest, RequestTextEchoedInAlertsIsCutAndMarkersFromOutsideAreRemoved) {
  StartApp();
  OpenSession();
  const std::string huge(3000, 'x');
  const TestResponse r = HttpRequest(port_, "POST", "/HandleEvent?_S_ID=" + id_, {{"Content-Type", "application/x-www-form-urlencoded"}},
                                     "Ajax=1&IsEvent=1&Obj=" + huge + "&Evt=" + huge);
  EXPECT_EQ(r.status, 200);
  EXPECT_LT(r.body.size(), 500u) << r.body.substr(0, 300);
  EXPECT_NE(r.body.find("Event:" + std::string(100, 'x') + "..., Object: " + std::string(100, 'x') + "..."),
            std::string::npos)
      << r.body.substr(0, 300);
  const TestResponse path = HttpGet(port_, "/" + huge + "?Ajax=1&_S_ID=" + id_);
  EXPECT_LT(path.body.size(), 300u);

  // U+0001..U+0005 mean something inside the JS model: from outside they are dropped.
  EXPECT_EQ(Event("GONE", "%25%02x%03", -1).body,
            "try{}finally{alert(\"Event:%x, Object: GONE" + kNotFound + "\");}");
  EXPECT_EQ(Event("BTN", "echo", -1, "&p=t&t=a%01b%02c%03d%04e%05f").body, "echo(\"abcdef\");");
  EXPECT_EQ(Event("BTN", "echo", -1, "&p=t&t=%03b%03true").body, "echo(\"btrue\");");
}

TEST_F(AjaxProtocolTest, AjaxAnswersAreScriptAndSayNotToSniff) {
  StartApp();
  OpenSession();
  const TestResponse answer = Event("BTN", "click", 0, "&n=0");
  EXPECT_EQ(answer.Header("content-type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(answer.Header("x-content-type-options"), "nosniff");
  EXPECT_EQ(Event("BTN", "click", 0, "&n=0&_f_=1").Header("content-type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(HttpGet(port_, "/").Header("content-type").rfind("text/html", 0), 0u);
}

TEST_F(AjaxProtocolTest, UnusableCacheFolderCostsThePageItsIconAndNoAnswerNamesAServerFolder) {
  StartApp();
  // The module's cache folder cannot take anything (a file stands in its place, as on a full or
  // read-only disk, whoever runs the test).
  const std::string cache = module_->ModuleCachePath();
  std::filesystem::remove_all(cache);
  std::ofstream(cache.substr(0, cache.size() - 1)) << "in the way";
  const TestResponse page = HttpGet(port_, "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body.find("finally{alert("), std::string::npos) << page.body;
  EXPECT_EQ(page.body.find("SHORTCUT ICON"), std::string::npos);
  EXPECT_EQ(page.body.find(root_), std::string::npos);
  EXPECT_NE(ReadAllLogs(root_).find("Favicon"), std::string::npos);

  std::filesystem::remove(cache.substr(0, cache.size() - 1));
  OpenSession();
  const TestResponse failed = Event("BTN", "lost", 0);
  EXPECT_EQ(failed.body.find(root_), std::string::npos) << failed.body;
  EXPECT_NE(failed.body.find("Cannot open \\\"cache/zeltest_bin/" + id_ + "/x.txt\\\""), std::string::npos)
      << failed.body;
  EXPECT_NE(ReadAllLogs(root_).find("Cannot open \"" + session_->FCacheFolder + "x.txt\""), std::string::npos);
}

// The page links the session's favicon, whose file is written into the session's cache folder when
// the browser first asks for it, and goes with the session.
TEST_F(AjaxProtocolTest, FaviconOfANewSessionIsWrittenWhenFirstAskedForAndGoesWithTheSession) {
  StartApp();
  OpenSession();
  const std::string folder = session_->FCacheFolder;
  const std::string url = "/cache/zeltest_bin/" + id_ + "/favicon.ico";
  EXPECT_EQ(session_->FFaviconLink, "<link REL=\"SHORTCUT ICON\" HREF=\"" + url + "\">");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_FALSE(std::filesystem::exists(folder + "favicon.ico"));

  for (int fetch = 0; fetch < 2; ++fetch) {  // written by the first, read from the file by the second
    const TestResponse icon = HttpGet(port_, url);
    EXPECT_EQ(icon.status, 200) << fetch;
    EXPECT_EQ(icon.Header("content-type"), "image/x-icon");
    EXPECT_EQ(icon.body, FaviconBytes(*module_));
    EXPECT_FALSE(icon.Header("last-modified").empty());
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "favicon.ico"));

  // Only a listed session gets one: no folder is made for an ID nobody holds.
  const std::string stranger = module_->ModuleCachePath() + "NOSUCHSESSION";
  EXPECT_EQ(HttpGet(port_, "/cache/zeltest_bin/NOSUCHSESSION/favicon.ico").status, 404);
  EXPECT_FALSE(std::filesystem::exists(stranger));
  // Other missing files of a listed session stay missing.
  EXPECT_EQ(HttpGet(port_, "/cache/zeltest_bin/" + id_ + "/other.ico").status, 404);

  session_ = nullptr;
  module_->SessionManager()->Sessions().PurgeSessions(true);
  EXPECT_TRUE(Eventually([&] { return !std::filesystem::exists(folder); }));
  EXPECT_EQ(HttpGet(port_, url).status, 404);  // an ended session's icon is not made again
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// The session's file server (paths without a dot inside the program's folder) with the cache tree
// in the program's folder, as a server has it by default.
TEST_F(AjaxProtocolTest, SessionServesOnlyItsOwnCacheFilesAndNeverItsAnswers) {
  const std::string cacheBase = ExecutableFolder() + "answers-" + std::to_string(::getpid()) + "/";
  struct Cleanup {
    std::string folder;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
  } cleanup{cacheBase};
  StartApp("  CacheFolder = '" + cacheBase + "'\n");
  OpenSession();
  const std::string firstId = id_, firstCache = session_->FCacheFolder;
  ASSERT_EQ(firstCache.rfind(ExecutableFolder(), 0), 0u) << firstCache;
  ASSERT_EQ(Event("BTN", "long", 0).status, 200);
  ASSERT_TRUE(std::filesystem::exists(seqFolder_ + "0"));
  std::ofstream(firstCache + "note") << "first";
  session_ = nullptr;
  ASSERT_EQ(HttpGet(port_, "/").status, 200);
  std::string secondId, secondCache;
  module_->SessionManager()->Sessions().ForEach([&](TIdExtSession& s) {
    if (s.FSessionId != firstId) {
      secondId = s.FSessionId;
      secondCache = dynamic_cast<TZelGUISession&>(s).FCacheFolder;
    }
  });
  std::filesystem::create_directories(secondCache);  // a session's folder comes with its first file
  std::ofstream(secondCache + "note") << "second";

  const std::string base = firstCache.substr(ExecutableFolder().size() - 1);  // the URL path
  const std::string other = "/" + secondCache.substr(ExecutableFolder().size());
  struct Case {
    std::string path, id;
    int status;
  } cases[] = {
      {base + "_SEQ/0", secondId, 404},  // another session's answer
      {base + "note", secondId, 404},    // another session's file
      {base + "_SEQ/0", firstId, 404},   // its own answer
      {base + "note", firstId, 200},     // its own file
      {other + "note", secondId, 200},
  };
  for (const Case& c : cases) {
    const TestResponse r = HttpGet(port_, c.path + "?_S_ID=" + c.id);
    EXPECT_EQ(r.status, c.status) << c.path << " " << (c.id == firstId ? "first" : "second");
    EXPECT_EQ(r.body.find("long("), std::string::npos);
  }
}

}  // namespace
}  // namespace zel::test
