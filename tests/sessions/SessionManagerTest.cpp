// The session manager over real HTTP: sessions found and created by the dispatcher, the blocking
// hand-over between request threads and workers (waits, nesting, aborts), the pool limit, the
// time-out purge, limits and restrictions.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/core/Abort.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUIDispatcher.h"
#include "server/zelGUIServerStats.h"
#include "server/zelGUISessionManager.h"
#include "tests/server/ServerTestModule.h"
#include "tests/support/TestHttpClient.h"

namespace zel::test {
namespace {

// What the test handlers observed, shared by all sessions of a test.
struct THandlerLog {
  std::atomic<int> unwound{0};   // handlers whose stack was unwound by an abort
  std::atomic<int> finished{0};  // handlers that ran to their end
  // Raised once per call of DoSessionTimeout, so it tells how often the purge asked, whatever the
  // answer was.
  std::atomic<int> timeoutAsked{0};
  // Taken with exchange(0), so a stored value answers a single question and the next one gets 0.
  std::atomic<int> extendMs{0};  // what the time-out handler answers (0: no extension)
};
// Global rather than part of a session or the module, so a test can still read the counts after
// module_.reset() has destroyed both.
THandlerLog gLog;
std::atomic<int> gSlowCreateMs{0};  // how long building a session takes

// A session whose events are words: "echo", "wait:X" (waits until "release:X"), "sleep:ms",
// "throw". Sync=0 runs the event on the request thread, otherwise on the session's worker.
class TTestSession : public TIdExtSession {
 public:
  // Sleeps before the base class initializes the session, which stretches the time in which a
  // session is being built. With 0, the value SetUp stores, there is no pause.
  void CreateInitialized(TZelGUISessions* owner, const std::string& remoteIP, const std::string& sessionId) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(gSlowCreateMs.load()));
    TIdExtSession::CreateInitialized(owner, remoteIP, sessionId);
  }
  void HandleRequest(http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response,
                     IZelRequestAdmission* admission = nullptr) override {
    // The lock covers the whole request, including the hand-over to the worker. A handler that
    // waits does not keep it: the request that began the wait is answered with "waitingA;" and
    // returns, and so the next request can enter.
    std::lock_guard lock(FLock);  // one request of a session at a time
    TIdExtSession::HandleRequest(request, response, admission);
  }
  bool BeforeHandleRequest() override {
    FIsAjax = GetQuery("Ajax") == "1";
    return true;
  }
  void Home() override {
    // Without a Slow parameter the default 0 means no pause. "/?Slow=20" keeps the request in
    // progress for at least 20 ms, which the MaxRequests test needs to make requests overlap.
    std::this_thread::sleep_for(std::chrono::milliseconds(StrToIntDef(GetQuery("Slow"), 0)));
    Response.Append("id=" + FSessionId);
  }
  void HandleEvent() override {
    const std::string event = GetQuery("Evt");
    if (GetQuery("Sync") == "0") {
      ExecuteEvent(nullptr, event);
      return;
    }
    // A false result becomes an exception, so the event cannot end in an empty answer that looks
    // like success. A full pool shows up differently: its test expects the message of
    // GetSessionWorker, not "no worker".
    if (!ServerModule()->SessionManager()->RunOnWorker(*this, nullptr, event))
      throw std::runtime_error("no worker");
  }
  void ExecuteEvent(TExtObject*, const std::string& event) override {
    // The destructor runs on every way out of ExecuteEvent, and done is set only at the normal
    // end. Any exception that leaves the function therefore counts as unwound, the one from
    // "throw" as well as an abort that comes out of WaitForSessionEvent.
    struct Unwind {
      bool done = false;
      ~Unwind() {
        if (!done) ++gLog.unwound;
      }
    } unwind;
    if (event == "echo") {
      Response.Append("echo;");
    } else if (StartsText("wait:", event)) {
      // Drops the five characters of "wait:", so "wait:A" gives the name "A".
      const std::string name = event.substr(5);
      // Written before the wait starts, so it goes out with the request that began it. What is
      // appended after the loop lands in the answer of the request that ended the wait.
      Response.Append("waiting" + name + ";");
      while (!FReleased[name]) WaitForSessionEvent(*this, true);
      // Reached only once the name is released and any wait nested inside this one has returned,
      // since nested handlers run on top of this stack frame.
      Response.Append("resumed" + name + ";");
    } else if (StartsText("release:", event)) {
      // Only sets the flag. The waiting loop tests it again when WaitForSessionEvent returns, so
      // the text of the release comes before the "resumed" text in the same answer.
      FReleased[event.substr(8)] = true;
      Response.Append("released" + event.substr(8) + ";");
    } else if (StartsText("sleep:", event)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(StrToIntDef(event.substr(6), 0)));
      Response.Append("slept;");
    } else if (event == "throw") {
      throw std::runtime_error("boom");
    }
    // Must stay the last step before the count, after all branches. An unknown word also gets
    // here: it writes nothing and counts as finished.
    unwind.done = true;
    ++gLog.finished;
  }
  // Puts the exception's message into the normal answer, so a test can compare it as text: "throw"
  // gives "error:boom;".
  void OnError(const std::exception&, const std::string& message) override {
    Response.Append("error:" + message + ";");
  }
  // Returns true each time; only the amount differs. With 400 stored, the first call answers 400
  // and the second 0, after which the session is purged.
  bool DoSessionTimeout(int& extendMs) override {
    ++gLog.timeoutAsked;
    extendMs = gLog.extendMs.exchange(0);
    return true;
  }

 private:
  std::mutex FLock;
  // Looking up a name that was not released yet adds it as false. A released name stays true for
  // the life of the session, so a second wait for the same name would not block.
  std::map<std::string, bool> FReleased;
};

class SessionManagerTest : public ServerFixture {
 protected:
  // gLog and gSlowCreateMs outlive a test, so they are cleared before each one. The assignment
  // runs from right to left and passes the plain value 0 along.
  void SetUp() override { gLog.unwound = gLog.finished = gLog.timeoutAsked = gLog.extendMs = gSlowCreateMs = 0; }

  void StartWith(const std::string& lines) {
    Start(lines);
    module_->SetSessionClass([] { return std::make_unique<TTestSession>(); });
  }
  // The reference is valid only as long as the current module_. Tests that reset the module call
  // Manager() again afterwards instead of keeping it.
  TZelGUISessionManager& Manager() { return *module_->SessionManager(); }

  // A new session; returns its ID.
  std::string NewSession() {
    TestResponse r = HttpGet(port_, "/");
    EXPECT_EQ(r.status, 200) << r.body;
    // Cuts "id=" off the answer of Home(). A failed EXPECT above does not stop the test, so after
    // a refusal this returns part of the error text, not an ID.
    return r.body.substr(3);
  }
  // The ID and the event go into the URL as they are, without encoding, so they may hold only
  // characters that are valid in a query.
  TestResponse Event(const std::string& id, const std::string& event, bool sync = true) {
    return HttpGet(port_, "/HandleEvent?_S_ID=" + id + "&Ajax=1&Evt=" + event + (sync ? "" : "&Sync=0"));
  }
  // Polls until the condition holds (at most 10 s); false when it never did.
  template <typename F>
  static bool Eventually(F condition) {
    for (int i = 0; i < 1000; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look after the final pause, so a condition that became true during it still counts.
    return condition();
  }
};

// Both waits share one worker stack: B's handler runs inside A's WaitForSessionEvent. That fixes
// the order in which they can end, whatever the order of the releases.
TEST_F(SessionManagerTest, WaitingHandlerLetsLaterEventsThroughAndResumesInTheRequestThatEndsTheWait) {
  StartWith("");
  const std::string id = NewSession();
  EXPECT_EQ(Event(id, "wait:A").body, "waitingA;");
  EXPECT_EQ(Event(id, "echo").body, "echo;");
  EXPECT_EQ(Event(id, "wait:B").body, "waitingB;");  // nested in A's wait
  EXPECT_EQ(Event(id, "echo").body, "echo;");
  // A's condition holds, but A resumes only after the inner wait has returned.
  EXPECT_EQ(Event(id, "release:A").body, "releasedA;");
  // The release is served in B's wait. B's loop sees its flag, writes "resumedB;" and returns into
  // A's loop, whose flag was already set, so "resumedA;" follows in the same answer.
  EXPECT_EQ(Event(id, "release:B").body, "releasedB;resumedB;resumedA;");
  EXPECT_EQ(Event(id, "echo").body, "echo;");
  EXPECT_EQ(Manager().WorkersCreated(), 1);
  EXPECT_EQ(Manager().WorkersBusy(), 0);
  EXPECT_EQ(Manager().WorkersIdle(), 1);
  EXPECT_EQ(gLog.unwound.load(), 0);
}

TEST_F(SessionManagerTest, AWaitServesAnyRequestOfItsSessionWithoutEnding) {
  StartWith("");
  const std::string id = NewSession();
  EXPECT_EQ(Event(id, "wait:A").body, "waitingA;");
  // A request that is no Ajax request is served inside the wait like any other; the wait goes on.
  EXPECT_EQ(HttpGet(port_, "/HandleEvent?_S_ID=" + id + "&Evt=echo").body, "echo;");
  EXPECT_EQ(gLog.unwound.load(), 0);
  EXPECT_EQ(Event(id, "release:A").body, "releasedA;resumedA;");
}

TEST_F(SessionManagerTest, HandlerExceptionIsAnsweredAndTheWorkerSurvives) {
  StartWith("");
  const std::string id = NewSession();
  EXPECT_EQ(Event(id, "throw").body, "error:boom;");
  EXPECT_EQ(Event(id, "wait:A").body, "waitingA;");
  EXPECT_EQ(Event(id, "throw").body, "error:boom;");  // inside the wait: the wait goes on
  EXPECT_EQ(Event(id, "release:A").body, "releasedA;resumedA;");
  // Still the first worker: neither the exception outside a wait nor the one inside it cost the
  // thread.
  EXPECT_EQ(Manager().WorkersCreated(), 1);
}

TEST_F(SessionManagerTest, PurgingAWaitingSessionAbortsTheWaitSilentlyAndFreesTheWorker) {
  StartWith("  SessionTimeout = 300\n");
  const std::string id = NewSession();
  EXPECT_EQ(Event(id, "wait:A").body, "waitingA;");
  EXPECT_EQ(Manager().WorkersBusy(), 1);
  // Wakes the purge again on each round, because the session is too young for it until 300 ms have
  // passed.
  ASSERT_TRUE(Eventually([&] {
    Manager().WakePurge();
    return Manager().Sessions().Count() == 0;
  }));
  // Read once, without polling: by the time the session has left the list, its handler must
  // already be unwound and its worker given back.
  EXPECT_EQ(gLog.unwound.load(), 1);
  EXPECT_EQ(Manager().WorkersBusy(), 0);
  EXPECT_EQ(Manager().WorkersIdle(), 1);
  EXPECT_EQ(Event(id, "echo").body, module_->ServerMessages().InvalidSessionMessage());
  // The worker serves the next session.
  EXPECT_EQ(Event(NewSession(), "echo").body, "echo;");
  EXPECT_EQ(Manager().WorkersCreated(), 1);
  EXPECT_EQ(ReadLogs(root_).find("boom"), std::string::npos);
}

TEST_F(SessionManagerTest, FullPoolFailsAfterTheBoundedWaitAndProceedsWhenAWaitEnds) {
  // AjaxTimeout 3000: a worker is awaited for 1000 ms.
  StartWith("  AjaxTimeout = 3000\n  ServerLimits.ThreadPoolSize = 2\n");
  // Three sessions for two workers. The waits of a and b keep both workers occupied between
  // requests, so c finds none.
  const std::string a = NewSession(), b = NewSession(), c = NewSession();
  EXPECT_EQ(Event(a, "wait:X").body, "waitingX;");
  EXPECT_EQ(Event(b, "wait:X").body, "waitingX;");
  EXPECT_EQ(Event(c, "echo").body,
            "error:TZelGUISessionManager.GetSessionWorker: Unable to create more threads.;");
  // A wait that ends while c waits for a worker lets c through.
  TestResponse third;
  // Both orders of events pass: c either waits until a's worker comes free or arrives when it is
  // already idle.
  std::thread waiter([&] { third = Event(c, "echo"); });
  EXPECT_EQ(Event(a, "release:X").body, "releasedX;resumedX;");
  // The join must come before third is read, as the other thread writes it.
  waiter.join();
  EXPECT_EQ(third.body, "echo;");
  EXPECT_EQ(Manager().WorkersCreated(), 2);
  EXPECT_EQ(module_->Stats().Peak(skWorkersBusy), 2);
}

TEST_F(SessionManagerTest, RequestsWaitingForAWorkerGetOneInTheOrderTheyCame) {
  StartWith("  ServerLimits.ThreadPoolSize = 1\n");
  const std::string a = NewSession(), b = NewSession(), c = NewSession();
  EXPECT_EQ(Event(a, "wait:X").body, "waitingX;");
  auto second = std::async(std::launch::async, [&] { return Event(b, "wait:Y").body; });
  // Waiting until b is counted as a waiter fixes the order of arrival. Were c started at once, it
  // could get into the queue first.
  ASSERT_TRUE(Eventually([&] { return Manager().WorkerWaiters() == 1; }));
  auto third = std::async(std::launch::async, [&] { return Event(c, "echo").body; });
  ASSERT_TRUE(Eventually([&] { return Manager().WorkerWaiters() == 2; }));
  // The worker a's wait gives back goes to b, which came first, and b keeps it while it waits.
  EXPECT_EQ(Event(a, "release:X").body, "releasedX;resumedX;");
  EXPECT_EQ(second.get(), "waitingY;");
  // A wait of 0 ms only asks for the state: c must still be without an answer, because b now holds
  // the only worker.
  EXPECT_EQ(third.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  EXPECT_EQ(Event(b, "release:Y").body, "releasedY;resumedY;");
  EXPECT_EQ(third.get(), "echo;");
  EXPECT_EQ(Manager().WorkerWaiters(), 0);
  EXPECT_EQ(Manager().WorkersCreated(), 1);
}

TEST_F(SessionManagerTest, BusySessionIsNeverPurgedButAnIdleOneIs) {
  StartWith("  SessionTimeout = 200\n");
  const std::string id = NewSession();
  std::thread busy([&] { EXPECT_EQ(Event(id, "sleep:1200").body, "slept;"); });
  // Ten rounds of 100 ms take about 1000 ms, five times the time-out of 200 ms, yet they end
  // before the 1200 ms event does. The session is thus busy during the checks.
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Manager().WakePurge();
    EXPECT_EQ(Manager().Sessions().Count(), 1);
  }
  busy.join();
  EXPECT_TRUE(Eventually([&] {
    Manager().WakePurge();
    return Manager().Sessions().Count() == 0;
  }));
  // The ID stays reserved until the eraser has removed the session's folder.
  EXPECT_TRUE(Eventually([&] { return !Manager().Sessions().IdIssued(id); }));
}

TEST_F(SessionManagerTest, TimeoutHandlerExtendsTheSessionOnce) {
  StartWith("  SessionTimeout = 200\n");
  // Set after SetUp has cleared it and before the session exists, so the first question finds 400.
  gLog.extendMs = 400;
  NewSession();
  // Asked once: kept 400 ms more; asked again: no extension, purged.
  ASSERT_TRUE(Eventually([&] {
    Manager().WakePurge();
    return Manager().Sessions().Count() == 0;
  }));
  // Two questions: the first took the 400 ms, the second got 0. A count of 1 would mean the
  // extension was not followed by another question.
  EXPECT_EQ(gLog.timeoutAsked.load(), 2);
}

TEST_F(SessionManagerTest, ShutdownWhileAHandlerWaitsUnwindsItAndLogsTheOrder) {
  StartWith("");
  const std::string id = NewSession();
  EXPECT_EQ(Event(id, "wait:A").body, "waitingA;");
  // Destroying the module runs the shutdown. The log is read only afterwards, when its last line
  // has been written.
  module_.reset();
  EXPECT_EQ(gLog.unwound.load(), 1);
  const std::string log = ReadLogs(root_);
  size_t pos = 0;
  for (const char* line : {"Terminating Session manager.", "Stopping Cache Eraser...", "Cache Eraser Stopped.",
                           "Destroying Worker Threads.", "Session manager terminated.", "Server Shutdown Completed."}) {
    // Each search starts where the previous line was found, so a line that is present but logged
    // too early fails as well.
    size_t at = log.find(line, pos);
    ASSERT_NE(at, std::string::npos) << line;
    pos = at;
  }
}

TEST_F(SessionManagerTest, BadSessionIdsAreSimplyNotFound) {
  StartWith("");
  const std::string id = NewSession();
  // Besides plain garbage, the list has near misses of the real ID: its first nine characters, and
  // the full ID with an encoded line break or "&x" behind it. A match by prefix would let some of
  // these through.
  const std::vector<std::string> badIds = {"",       "%00",         "x", std::string(5000, 'a'), id + "%0d%0a",
                                          "..%2F..", id.substr(0, 9), "%FF%FE", id + "%26x"};
  for (const std::string& bad : badIds) {
    TestResponse r = HttpGet(port_, "/HandleEvent?Ajax=1&Evt=echo&_S_ID=" + bad);
    EXPECT_EQ(r.status, 500) << bad.substr(0, 40);
    EXPECT_EQ(r.body, module_->ServerMessages().InvalidSessionMessage());
  }
  // The real session is unharmed, and the count of 1 below shows that no bad ID led to a new
  // session.
  EXPECT_EQ(Event(id, "echo").body, "echo;");
  EXPECT_EQ(Manager().Sessions().Count(), 1);
}

TEST_F(SessionManagerTest, MaxSessionsRefusesNewSessionsButNotTheMonitor) {
  StartWith("  AllowWebMonitor = True\n  ServerLimits.MaxSessions = 2\n");
  NewSession();
  NewSession();
  TestResponse r = HttpGet(port_, "/");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "Can not create more sessions: [Max= 2, Current= 2]");
  r = HttpGet(port_, "/server");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(module_->Stats().Current(skMonitorSessions), 1);
  // The limit is still reached here, but an unknown path gets the invalid-session message and not
  // the limit message.
  EXPECT_EQ(HttpGet(port_, "/xyz").body, module_->ServerMessages().InvalidSessionMessage());
}

TEST_F(SessionManagerTest, OnePerIPAndOnePerPCEndTheEarlierSession) {
  StartWith("  ServerLimits.SessionRestrict = srOnePerIP\n");
  const std::string first = NewSession();
  const std::string second = NewSession();
  // The earlier session is still in the list, only marked as terminated. FindSession is paired
  // with ClearSessionBusy in this test, since a session left busy would not be purged.
  TIdExtSession* old = Manager().Sessions().FindSession(first, "");
  ASSERT_NE(old, nullptr);
  EXPECT_TRUE(old->Terminated());
  TZelGUISessions::ClearSessionBusy(*old);
  TIdExtSession* kept = Manager().Sessions().FindSession(second, "");
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(kept->Terminated());
  TZelGUISessions::ClearSessionBusy(*kept);
  module_.reset();

  StartWith("  ServerLimits.SessionRestrict = srOnePerPC\n");
  const std::string pc = NewSession();
  // Here the cookie with the first session's ID ties the two requests to one PC, where srOnePerIP
  // needed no cookie.
  HttpGet(port_, "/", {{"Cookie", "ZEL_GUI_SESSION_ID=" + pc}});
  TIdExtSession* ended = Manager().Sessions().FindSession(pc, "");
  ASSERT_NE(ended, nullptr);
  EXPECT_TRUE(ended->Terminated());
  TZelGUISessions::ClearSessionBusy(*ended);
}

TEST_F(SessionManagerTest, MaxRequestsGateBoundsRequestsInProgress) {
  // The 0 values lift the session and per-address limits, as 300 sessions from one address must
  // succeed. That leaves the gate of 50 as the bound under test.
  StartWith("  ServerLimits.MaxRequests = 50\n  ServerLimits.MaxSessions = 0\n  ServerLimits.MaxConnections = 1000\n"
            "  ServerLimits.MaxSessionsPerIP = 0\n  ServerLimits.MaxConnectionsPerIP = 0\n");  // every client is 127.0.0.1
  std::vector<std::thread> clients;
  std::atomic<int> ok{0};
  // 300 new sessions whose first page takes 20 ms each.
  for (int i = 0; i < 300; ++i)
    clients.emplace_back([&] {
      if (HttpGet(port_, "/?Slow=20").status == 200) ++ok;
    });
  for (auto& t : clients) t.join();
  // Every client is served, so requests beyond the 50 wait for a place and are not refused.
  EXPECT_EQ(ok.load(), 300);
  EXPECT_EQ(module_->Stats().Current(skRequests), 0);
  // Guards the next check: a statistic that was never counted would stay at 0 and pass the upper
  // bound without proving anything.
  EXPECT_GE(module_->Stats().Peak(skRequests), 1);
  EXPECT_LE(module_->Stats().Peak(skRequests), 50);
  EXPECT_EQ(module_->Dispatcher().RequestGate().InUse(), 0);
  EXPECT_EQ(module_->Dispatcher().RequestGate().Waiting(), 0);
}

TEST_F(SessionManagerTest, MaxSessionsHoldsExactlyWhenManyArriveAtOnce) {
  StartWith("  ServerLimits.MaxSessions = 10\n  ServerLimits.MaxSessionsPerIP = 0\n"
            "  ServerLimits.MaxConnections = 1000\n");
  gSlowCreateMs = 20;  // a wide window between the check and the new session in the list
  std::vector<std::thread> clients;
  std::atomic<int> made{0}, refused{0};
  for (int i = 0; i < 40; ++i)
    clients.emplace_back([&] {
      const TestResponse r = HttpGet(port_, "/");
      if (r.status == 200) ++made;
      // Compares only the start of the message, because the number after "Current=" may differ
      // between requests that arrive together.
      if (r.status == 500 && r.body.rfind("Can not create more sessions: [Max= 10, Current= ", 0) == 0) ++refused;
    });
  for (auto& t : clients) t.join();
  EXPECT_EQ(made.load(), 10);
  EXPECT_EQ(refused.load(), 30);
  EXPECT_EQ(Manager().Sessions().Count(), 10);
  // The peak shows that the limit was not exceeded even for a moment, which the final count alone
  // could not tell.
  EXPECT_EQ(module_->Stats().Peak(skSessions), 10);
}

TEST_F(SessionManagerTest, SessionsPerAddressAreBoundedAndAPurgedOneMakesRoom) {
  StartWith("  AllowWebMonitor = True\n  ServerLimits.MaxSessionsPerIP = 3\n  SessionTimeout = 300\n");
  const std::string kept = NewSession();
  NewSession();
  NewSession();
  TestResponse r = HttpGet(port_, "/");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "Server Limit Exceeded: Too Many Sessions Per IP Address.");
  EXPECT_EQ(Manager().Sessions().Count(), 3);
  EXPECT_EQ(HttpGet(port_, "/server").status, 200);  // the monitor is not held to it
  // Sessions that time out make room again.
  ASSERT_TRUE(Eventually([&] {
    Manager().WakePurge();
    return Manager().Sessions().Count() == 0;
  }));
  // The count per address must fall together with the list. If it stayed at 3, the address would
  // be refused for good and the next request would fail.
  EXPECT_EQ(Manager().Sessions().CountOfAddress("127.0.0.1"), 0);
  EXPECT_EQ(HttpGet(port_, "/").status, 200);
}

// The sessions one address may hold: the default, and a stored value instead.
TEST_F(SessionManagerTest, SessionsPerAddressDefaultAndStoredBound) {
  const struct {
    std::string lines;
    int bound;
  } cases[] = {{"", 10}, {"  ServerLimits.MaxSessionsPerIP = 50\n", 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    StartWith(c.lines);
    for (int i = 0; i < c.bound; ++i) NewSession();
    const TestResponse r = HttpGet(port_, "/");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "Server Limit Exceeded: Too Many Sessions Per IP Address.");
    EXPECT_EQ(Manager().Sessions().Count(), c.bound);
    // Ends the server and its sessions, so the next case counts from zero under its own setting.
    module_.reset();
  }
}

TEST_F(SessionManagerTest, SessionWhoseBrowserNeverCameBackExpiresAfterTheShortTimeout) {
  StartWith("  ServerLimits.NewSessionTimeout = 300\n");
  const std::string abandoned = NewSession();
  const std::string used = NewSession();
  // This single event is what separates the two sessions: it takes the session out of the 300 ms
  // limit, which goes on applying to the abandoned one.
  EXPECT_EQ(Event(used, "echo").body, "echo;");
  ASSERT_TRUE(Eventually([&] {
    Manager().WakePurge();
    return Manager().Sessions().Count() == 1;
  }));
  // The session time-out (600000 ms) still holds for the session that sent an event.
  EXPECT_EQ(Event(used, "echo").body, "echo;");
  EXPECT_EQ(Event(abandoned, "echo").body, module_->ServerMessages().InvalidSessionMessage());
}

// A mobile device is sent to the mobile application with a script that carries the script name:
// request text, so it is escaped.
TEST_F(SessionManagerTest, PlatformSwitchEscapesTheScriptName) {
  class TMobileModule : public TTestServerModule {
   public:
    using TTestServerModule::TTestServerModule;
    bool HasMobileMainForm() const override { return true; }
  };
  // Built by hand because StartWith goes through Start(), which takes only settings lines and no
  // module class. Port 0 lets the system choose, so the port is asked for after the start.
  module_ = std::make_unique<TMobileModule>(root_, Description("  Port = 0\n"));
  module_->Start({});
  port_ = module_->ListeningPort();
  module_->SetSessionClass([] { return std::make_unique<TTestSession>(); });
  const TestHeaders phone = {{"User-Agent", "Mozilla/5.0 (iPhone; CPU iPhone OS 16_0 like Mac OS X) Mobile/15E148"}};
  TestResponse r = HttpGet(port_, "/?SCRIPT_NAME=%2Fapp%2F", phone);
  // "%2Fapp%2F" decodes to "/app/", and the "m" of the mobile application is added behind it,
  // which gives "/app/m".
  EXPECT_EQ(r.body, "<script type=\"text/javascript\">window.onunload=null;window.onbeforeunload=null;"
                    "window.location=\"/app/m\";</script>");
  r = HttpGet(port_, "/?SCRIPT_NAME=%22%3B%3C%2Fscript%3E%3Cscript%3Ealert(1)%2F%2F", phone);
  // The decoded name holds a quote and script tags. They must come out as \x22, \x3c and \x3e, so
  // that they neither end the string nor close the script element. The doubled backslashes here
  // are C++ spelling for single ones.
  EXPECT_EQ(r.body, "<script type=\"text/javascript\">window.onunload=null;window.onbeforeunload=null;"
                    "window.location=\"\\x22;\\x3c/script\\x3e\\x3cscript\\x3ealert(1)//m\";</script>");
  EXPECT_EQ(Manager().Sessions().Count(), 0);
}

TEST(SessionIdTest, IdsAreTenCharactersOfTheAlphabetAndAHexTime) {
  std::set<std::string> seen;
  // The 26 letters in both cases and the digits 1 to 9, 61 characters in all; 0 is not among them.
  const std::string alphabet = "qwertzuiopasdfghjklyxcvbnmQWERTZUIOPASDFGHJKLYXCVBNM123456789";
  for (int i = 0; i < 5000; ++i) {
    const std::string id = TZelGUISessions::NewSessionId();
    // Ten random characters and at least eight hex digits for the time make 18.
    ASSERT_GE(id.size(), 18u);
    for (char c : id.substr(0, 10)) ASSERT_NE(alphabet.find(c), std::string::npos) << id;
    for (char c : id.substr(10)) ASSERT_TRUE(std::isdigit(c) || (c >= 'A' && c <= 'F')) << id;
    // Only the random part is collected, so the 5000 different values below are reached without
    // help from the time part.
    seen.insert(id.substr(0, 10));
  }
  EXPECT_EQ(seen.size(), 5000u);
}

}  // namespace
}  // namespace zel::test
