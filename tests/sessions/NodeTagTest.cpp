// Several server processes behind a load balancer: a node tag in every session ID and in the
// request line of every session request, the refusal of requests that do not name this node, the
// health check, and the command-line parameters that make one program several nodes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/components/Reader.h"
#include "server/zelGUIServerStats.h"
#include "server/zelGUISessionManager.h"
#include "tests/server/ServerTestModule.h"
#include "tests/support/TestHttpClient.h"

namespace zel::test {
namespace {

// "/" answers the new session's ID; an event answers "event <ID>" so a test sees which session
// served it.
class TTagSession : public TIdExtSession {
 public:
  bool BeforeHandleRequest() override {
    FIsAjax = GetQuery("Ajax") == "1";
    return true;
  }
  void Home() override { Response.Append("id=" + FSessionId); }
  void HandleEvent() override { Response.Append("event " + FSessionId); }
};

class NodeTagTest : public ServerFixture {
 protected:
  void SetUp() override { temp_.Write("root/files/hello.txt", "hello"); }

  void StartNode(const std::string& lines) {
    Start(lines);
    module_->SetSessionClass([] { return std::make_unique<TTagSession>(); });
  }
  std::string NewSession() {
    TestResponse r = HttpGet(port_, "/");
    EXPECT_EQ(r.status, 200) << r.body;
    return r.body.substr(3);
  }
  int SessionCount() { return module_->SessionManager()->Sessions().Count(); }
  std::string Invalid() { return module_->ServerMessages().InvalidSessionMessage(); }
  // An event posted as the client runtime does: the ID in the form body only.
  TestResponse PostEvent(const std::string& target, const std::string& id) {
    return HttpRequest(port_, "POST", target, {{"Content-Type", "application/x-www-form-urlencoded"}},
                       "Ajax=1&IsEvent=1&Evt=click&_S_ID=" + id);
  }
};

TEST_F(NodeTagTest, SessionIdsStartWithTheTagAndOnlyRequestsThatNameTheNodeReachThem) {
  StartNode("  NodeTag = 'n1'\n");
  const std::string id = NewSession();
  ASSERT_EQ(id.rfind("n1-", 0), 0u) << id;
  EXPECT_EQ(id.find('-', 3), std::string::npos);
  const std::string foreignId = "n2" + id.substr(2);  // the same random part, another node's tag

  struct Case {
    std::string method, target, body;
    bool served;
  } cases[] = {
      // The node's segment in the path, the ID in the body: the client runtime's events.
      {"POST", "/~n1/HandleEvent", id, true},
      // The ID in the query: URLs built from the session ID.
      {"GET", "/HandleEvent?Ajax=1&_S_ID=" + id, "", true},
      {"GET", "/~n1/HandleEvent?Ajax=1&_S_ID=" + id, "", true},
      // No tag in the request line: the balancer could not have routed it, so it is not served.
      {"POST", "/HandleEvent", id, false},
      // Another node's tag, in the path or in the query.
      {"POST", "/~n2/HandleEvent", id, false},
      {"GET", "/HandleEvent?Ajax=1&_S_ID=" + foreignId, "", false},
      {"GET", "/~n1/HandleEvent?Ajax=1&_S_ID=" + foreignId, "", false},
      // Malformed tags.
      {"POST", "/~N1/HandleEvent", id, false},
      {"POST", "/~n1x/HandleEvent", id, false},
      {"POST", "/~/HandleEvent", id, false},
      {"POST", "/~n1", id, false},
      {"GET", "/HandleEvent?Ajax=1&_S_ID=n1" + id.substr(3), "", false},
  };
  for (const Case& c : cases) {
    TestResponse r = c.method == "POST" ? PostEvent(c.target, c.body) : HttpGet(port_, c.target);
    if (c.served) {
      EXPECT_EQ(r.status, 200) << c.method << " " << c.target;
      EXPECT_EQ(r.body, "event " + id) << c.target;
    } else {
      EXPECT_EQ(r.status, 500) << c.method << " " << c.target;
      EXPECT_EQ(r.body, Invalid()) << c.target;
    }
  }
  EXPECT_EQ(SessionCount(), 1);

  // Files: through this node's segment as without it; another node's segment finds nothing.
  EXPECT_EQ(HttpGet(port_, "/~n1/files/hello.txt").body, "hello");
  EXPECT_EQ(HttpGet(port_, "/files/hello.txt").body, "hello");
  EXPECT_EQ(HttpGet(port_, "/~n2/files/hello.txt").status, 404);
}

TEST_F(NodeTagTest, WithoutATagIdsAndPathsStayAsTheyWere) {
  StartNode("");
  const std::string id = NewSession();
  EXPECT_EQ(id.find('-'), std::string::npos) << id;
  EXPECT_EQ(PostEvent("/HandleEvent", id).body, "event " + id);
  EXPECT_NE(PostEvent("/~n1/HandleEvent", id).status, 200);  // a path like any other
  EXPECT_EQ(HttpGet(port_, "/~n1/files/hello.txt").status, 404);
}

TEST_F(NodeTagTest, HealthAnswersWithoutASessionAndFailsOnceTheServerIsGoingAway) {
  StartNode("  NodeTag = 'n7'\n");
  TestResponse r = HttpGet(port_, "/health");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "OK n7");
  EXPECT_EQ(r.Header("content-type").rfind("text/plain", 0), 0u);
  EXPECT_EQ(HttpRequest(port_, "HEAD", "/health").status, 200);
  EXPECT_EQ(SessionCount(), 0);
  EXPECT_EQ(module_->Stats().Current(skSessions), 0);

  // A pause that waits for a request in flight: from its first moment the check fails.
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<bool> inHook{false};
  module_->OnHTTPCommand = [&](http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response,
                               bool& handled) {
    if (request.Document != "/slow") return;
    inHook = true;
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
    handled = true;
  };
  std::thread slow([&] { HttpGet(port_, "/slow"); });
  while (!inHook) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::thread pause([&] { module_->SetActive(false); });
  while (!module_->ShuttingDown()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(HttpGet(port_, "/health").status, 503);
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  slow.join();
  pause.join();
  module_->SetActive(true);
  port_ = module_->ListeningPort();
  EXPECT_EQ(HttpGet(port_, "/health").status, 200);
}

TEST_F(NodeTagTest, CommandLineNamesTheNodeAndTheStartFolder) {
  const std::string elsewhere = temp_.Path() + "state/";
  module_ = std::make_unique<TTestServerModule>(root_, Description("  Port = 0\n  NodeTag = 'n1'\n"));
  module_->Start({"/NodeTag=n2", "/root=" + elsewhere});
  module_->SetSessionClass([] { return std::make_unique<TTagSession>(); });
  port_ = module_->ListeningPort();
  EXPECT_EQ(module_->NodeTag(), "n2");
  EXPECT_EQ(module_->StartFolder(), elsewhere);
  EXPECT_EQ(NewSession().rfind("n2-", 0), 0u);
  module_.reset();
  EXPECT_NE(ReadLogs(elsewhere).find("HTTP Server Started."), std::string::npos);
  EXPECT_EQ(ReadLogs(root_), "");
}

// Behind a balancer every connection comes from its address: per-address limits count the client
// it names in X-Forwarded-For, but only when it is a trusted proxy.
TEST_F(NodeTagTest, ForwardedClientAddressIsTakenOnlyFromATrustedProxy) {
  auto newSessionFrom = [&](const std::string& forwarded) {
    return HttpGet(port_, "/", {{"X-Forwarded-For", forwarded}}).status;
  };
  for (const bool trusted : {true, false}) {
    module_ = std::make_unique<TTestServerModule>(
        root_, Description("  Port = 0\n  ServerLimits.MaxSessionsPerIP = 2\n"));
    module_->Start(trusted ? std::vector<std::string>{"/trustedproxy=10.9.9.9, 127.0.0.1"}
                           : std::vector<std::string>{});
    module_->SetSessionClass([] { return std::make_unique<TTagSession>(); });
    port_ = module_->ListeningPort();
    EXPECT_EQ(newSessionFrom("10.0.0.1"), 200);
    // Only the balancer's own (last) entry counts; what the client wrote before it proves nothing.
    EXPECT_EQ(newSessionFrom("10.0.0.2, 10.0.0.1"), 200);
    EXPECT_NE(newSessionFrom("10.0.0.1"), 200) << "trusted " << trusted;
    EXPECT_EQ(newSessionFrom("10.0.0.3") == 200, trusted) << "trusted " << trusted;
    if (trusted) {
      // Something that is no address leaves the balancer's own, which has a quota of its own.
      EXPECT_EQ(newSessionFrom("<script>"), 200);
      EXPECT_EQ(newSessionFrom(""), 200);
      EXPECT_NE(newSessionFrom("10.0.0.1;x"), 200);
    }
    module_.reset();
  }
}

// Behind a balancer every connection comes from it. The connection bounds do not turn the balancer
// away (its health check gets through however many connections its clients hold); each client it
// names is held to MaxConnectionsPerIP requests in progress instead. Other peers keep both bounds.
TEST_F(NodeTagTest, ClientsOfATrustedProxyAreHeldToTheConnectionBoundEachOnItsOwn) {
  std::mutex mutex;
  std::condition_variable changed;
  int holding = 0;
  bool release = false;
  module_ = std::make_unique<TTestServerModule>(
      root_, Description("  Port = 0\n  ServerLimits.MaxConnections = 2\n  ServerLimits.MaxConnectionsPerIP = 2\n"));
  // "/hold" stays in progress until released.
  module_->OnHTTPCommand = [&](http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response, bool& handled) {
    if (request.Document != "/hold") return;
    std::unique_lock lock(mutex);
    ++holding;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    response.ContentText = "held";
    handled = true;
  };
  module_->Start({"/trustedproxy=127.0.0.1"});
  module_->SetSessionClass([] { return std::make_unique<TTagSession>(); });
  port_ = module_->ListeningPort();

  // Client 10.0.0.1 (through the balancer at 127.0.0.1) holds two requests: the node's two
  // connections and the client's two places.
  std::vector<std::thread> held;
  for (int i = 0; i < 2; ++i)
    held.emplace_back([&] { HttpGet(port_, "/hold", {{"X-Forwarded-For", "10.0.0.1"}}); });
  auto releaseHeld = [&] {
    {
      std::lock_guard lock(mutex);
      release = true;
    }
    changed.notify_all();
    for (auto& t : held)
      if (t.joinable()) t.join();
  };
  struct Releaser {
    std::function<void()> run;
    ~Releaser() { run(); }
  } releaser{releaseHeld};
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return holding == 2; }));
  }

  struct Case {
    std::string from, forwarded, target;
    int status;
  } cases[] = {
      {"127.0.0.1", "10.0.0.1", "/files/hello.txt", 503},  // the client's bound is reached
      {"127.0.0.1", "10.0.0.2", "/files/hello.txt", 200},  // another client of the balancer
      {"127.0.0.1", "10.0.0.2", "/", 200},                 // ... and its first page
      {"127.0.0.1", "", "/health", 200},                   // the balancer's health check
      {"127.0.0.2", "", "/health", 503},                   // a direct peer: MaxConnections is reached
      {"127.0.0.2", "10.0.0.2", "/files/hello.txt", 503},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " for " + c.forwarded + " " + c.target);
    TestHeaders headers;
    if (!c.forwarded.empty()) headers.emplace_back("X-Forwarded-For", c.forwarded);
    EXPECT_EQ(HttpRequestFrom(c.from, port_, "GET", c.target, headers).status, c.status);
  }
  // Finished requests give their places back.
  releaseHeld();
  EXPECT_EQ(HttpGet(port_, "/files/hello.txt", {{"X-Forwarded-For", "10.0.0.1"}}).status, 200);
}

TEST_F(NodeTagTest, BadTagsStopStartUp) {
  for (const std::string tag : {"N1", "n-1", "n/1", "a b", "abcdefghijklmnopq"}) {
    TTestServerModule fromSettings(root_, Description("  Port = 0\n  NodeTag = '" + tag + "'\n"));
    EXPECT_THROW(fromSettings.Start({}), EZelReadError) << tag;
  }
  TTestServerModule fromCommandLine(root_, Description("  Port = 0\n"));
  EXPECT_THROW(fromCommandLine.Start({"/nodetag=n~1"}), std::invalid_argument);
  TTestServerModule relativeRoot(root_, Description("  Port = 0\n"));
  EXPECT_THROW(relativeRoot.Start({"/root=state"}), std::invalid_argument);
}

}  // namespace
}  // namespace zel::test
