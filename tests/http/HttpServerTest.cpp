// The HTTP server end to end: a real server on a free loopback port, spoken to with raw sockets.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "platform/core/Threads.h"
#include "platform/http/HttpServer.h"
#include "tests/http/RawClient.h"

namespace zel::http {
namespace {

using test::TRawClient;
using test::TRawResponse;
using namespace std::chrono_literals;

// Each test talks to a live server through TRawClient sockets: it sets handler_ and configure_
// first, then calls Start, which wires the callbacks, activates the server and stores its port. A
// request is copied into last_ before handler_ or the default answer runs, so a test can inspect
// what was parsed. Server threads and the test thread share last_ and errors_ under mutex_ and the
// two connection counters as atomics. TearDown stops the server, then demands that connects match
// disconnects and that no exception was reported. Later tests also count connections and process
// threads, or take request bodies through small sinks.
class THttpServerTest : public ::testing::Test {
 protected:
  static THttpServerConfig SmallConfig() {
    THttpServerConfig config;
    // Port 0 lets the system pick a free port; Start reads the real one back from BoundPorts.
    config.Bindings = {{"127.0.0.1", 0}};
    // Far longer than the short waits in which a test expects a connection to stay open, so the
    // idle limit can't be mistaken for another reason to close.
    config.IdleTimeoutMs = 10000;
    return config;
  }

  // handler_ and configure_ must be set before this call: handler_ is read by server threads
  // without a lock, and configure_ is read once. A second call replaces the server, so the old one
  // should be stopped first.
  void Start(THttpServerConfig config = SmallConfig()) {
    server_ = std::make_unique<TIdHTTPServer>(std::move(config));
    server_->OnCommandGet = [this](TIdContext& context, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
      {
        // The lock covers the copy alone. Held while handler_ runs, it would let one blocked
        // handler stall every other request and LastRequest.
        std::lock_guard lock(mutex_);
        last_ = request;
      }
      if (handler_) return handler_(context, request, response);
      response.ContentType = "text/plain";
      response.ContentText = "context " + std::to_string(context.Id);
    };
    server_->OnConnect = [this](TIdContext&) { ++connects_; };
    server_->OnDisconnect = [this](TIdContext&) { ++disconnects_; };
    server_->OnException = [this](TIdContext*, const std::exception& e) {
      std::lock_guard lock(mutex_);
      errors_.push_back(e.what());
    };
    // Runs before activation, so hooks such as OnContextCreated and OnCreateBodySink are in place
    // for the first connection.
    if (configure_) configure_(*server_);
    server_->SetActive(true);
    port_ = server_->BoundPorts().at(0);
  }

  // Returns a copy taken under the lock, so a later request can't change it while the test
  // compares fields.
  TIdHTTPRequestInfo LastRequest() {
    std::lock_guard lock(mutex_);
    return last_;
  }

  void TearDown() override {
    // Stopping comes first so that connections still open are counted as disconnected before the
    // totals are compared. The pointer is null if a test ends without calling Start.
    if (server_) server_->SetActive(false);
    EXPECT_EQ(connects_, disconnects_);
    // front() is evaluated only when the check fails, because the macro streams its message only
    // then; an empty vector is not read.
    EXPECT_TRUE(errors_.empty()) << errors_.front();
  }

  // Declared first and so destroyed last, after the members its callbacks use through this. The
  // server must therefore already be stopped when the fixture is destroyed.
  std::unique_ptr<TIdHTTPServer> server_;
  // Left empty, each request gets the default text with the connection's id.
  std::function<void(TIdContext&, TIdHTTPRequestInfo&, TIdHTTPResponseInfo&)> handler_;
  std::function<void(TIdHTTPServer&)> configure_;
  uint16_t port_ = 0;
  std::mutex mutex_;
  TIdHTTPRequestInfo last_;
  std::vector<std::string> errors_;
  std::atomic<int> connects_{0}, disconnects_{0};
};

TEST_F(THttpServerTest, RequestFieldsArrive) {
  Start();
  TRawClient client(port_);
  // 14 bytes, the number the Content-Length check below expects. It holds a plus sign for a blank
  // and a two-byte UTF-8 character in percent form.
  std::string body = "b=x+y&c=%C3%A9";
  TRawResponse r = client.Request(
      "POST /app/a%20b?a=1 HTTP/1.1\r\nHost: h.test\r\nUser-Agent: UA/1\r\nCookie: s=1; t=2\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nCookie: u=3\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_EQ(r.Status, 200);
  TIdHTTPRequestInfo q = LastRequest();
  EXPECT_EQ(q.Command, "POST");
  EXPECT_EQ(q.URI, "/app/a%20b?a=1");
  // Document is the decoded path without the query, while URI keeps the target as it was sent.
  EXPECT_EQ(q.Document, "/app/a b");
  EXPECT_EQ(q.QueryParams, "a=1");
  // Query and form body are joined by "&" and stay encoded: "a=1&b=x+y&c=%C3%A9". Param does the
  // decoding.
  EXPECT_EQ(q.UnparsedParams, "a=1&" + body);
  EXPECT_EQ(q.Param("b"), "x y");
  EXPECT_EQ(q.Param("c"), "\xC3\xA9");
  EXPECT_EQ(q.PostBody, body);
  EXPECT_EQ(q.Version, "HTTP/1.1");
  EXPECT_EQ(q.Host, "h.test");
  EXPECT_EQ(q.UserAgent, "UA/1");
  EXPECT_EQ(q.RemoteIP, "127.0.0.1");
  EXPECT_NE(q.RemotePort, 0);
  // ASSERT rather than EXPECT, since the next line indexes the third cookie. The first Cookie
  // header gives s and t, the second gives u.
  ASSERT_EQ(q.Cookies.size(), 3u);
  EXPECT_EQ(q.Cookies[2].Name, "u");
  // The two Cookie headers stay separate entries: Host, User-Agent, Cookie, Content-Type, Cookie
  // and Content-Length make six.
  EXPECT_EQ(q.RawHeaders.size(), 6u);
  EXPECT_TRUE(q.RawHeadersText.starts_with("Host: h.test\r\nUser-Agent: UA/1\r\n"));
  EXPECT_TRUE(q.RawHeadersText.ends_with("Content-Length: 14\r\n\r\n"));
}

TEST_F(THttpServerTest, KeepAliveUnlessAskedToClose) {
  handler_ = [](TIdContext& context, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
    response.ContentText = std::to_string(context.Id);
    response.CloseConnection = request.Document == "/close";
  };
  Start();
  {
    TRawClient client(port_);
    TRawResponse first = client.Request("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    TRawResponse second = client.Request("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(first.Header("Connection"), "keep-alive");
    EXPECT_EQ(second.Status, 200);
    EXPECT_EQ(first.Body, second.Body);  // the same connection served both
  }
  struct Case { std::string request, connection; bool closes; };
  const Case cases[] = {
      {"GET / HTTP/1.0\r\n\r\n", "close", true},
      {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", "keep-alive", false},
      {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", "close", true},
      {"GET /close HTTP/1.1\r\n\r\n", "close", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    TRawClient client(port_);
    TRawResponse r = client.Request(c.request);
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Header("Connection"), c.connection);
    // A connection that should stay open is watched for 200 ms, well below the 10 s idle limit
    // that would close it anyway.
    EXPECT_EQ(client.ClosedWithin(c.closes ? 3000 : 200), c.closes);
  }
}

TEST_F(THttpServerTest, KeepAliveSwitchedOffInConfig) {
  THttpServerConfig config = SmallConfig();
  // The HTTP/1.1 request below doesn't ask to close, so the "close" answer can come from this
  // switch alone.
  config.KeepAlive = false;
  config.ServerSoftware = "zel test";
  Start(config);
  TRawClient client(port_);
  TRawResponse r = client.Request("GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(r.Header("Connection"), "close");
  EXPECT_EQ(r.Header("Server"), "zel test");
  EXPECT_FALSE(r.Header("Date").empty());
  EXPECT_TRUE(client.ClosedWithin(3000));
}

TEST_F(THttpServerTest, PipelinedRequestsAnsweredInOrder) {
  handler_ = [](TIdContext&, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
    response.ContentText = request.Document;
  };
  Start();
  TRawClient client(port_);
  // All three requests go out in one write. The POST body ends after "abc", so the line break
  // before the third request is a stray empty line that the server must skip.
  client.Send("GET /one HTTP/1.1\r\n\r\nPOST /two HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc\r\nGET /three HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.Read().Body, "/one");
  EXPECT_EQ(client.Read().Body, "/two");
  EXPECT_EQ(client.Read().Body, "/three");
}

TEST_F(THttpServerTest, HeadSendsLengthWithoutBody) {
  handler_ = [](TIdContext&, TIdHTTPRequestInfo&, TIdHTTPResponseInfo& response) {
    response.ContentText = "twelve bytes";
  };
  Start();
  TRawClient client(port_);
  // The length 12 is that of the text a GET would return. If the server sent the body as well,
  // those bytes would be read as the start of the next answer on this connection.
  TRawResponse head = client.Request("HEAD / HTTP/1.1\r\n\r\n", true);
  EXPECT_EQ(head.Status, 200);
  EXPECT_EQ(head.Header("Content-Length"), "12");
  TRawResponse get = client.Request("GET / HTTP/1.1\r\n\r\n");  // no stray body bytes in between
  EXPECT_EQ(get.Body, "twelve bytes");
}

TEST_F(THttpServerTest, OtherMethodsWithAndWithoutHandler) {
  Start();
  {
    TRawClient client(port_);
    // Start sets no OnCommandOther, so a method such as DELETE is answered 501 and the connection
    // ends, though its body was complete.
    EXPECT_EQ(client.Request("DELETE /x HTTP/1.1\r\nContent-Length: 2\r\n\r\nab").Status, 501);
    EXPECT_TRUE(client.ClosedWithin(3000));
  }
  server_->SetActive(false);
  // The callback is set while the server is stopped, so no connection thread can be reading it at
  // the same time.
  server_->OnCommandOther = [](TIdContext&, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
    response.ContentText = request.Command + " " + request.PostBody;
  };
  server_->SetActive(true);
  TRawClient client(server_->BoundPorts().at(0));
  EXPECT_EQ(client.Request("PUT /x HTTP/1.1\r\nContent-Length: 2\r\n\r\nab").Body, "PUT ab");
}

TEST_F(THttpServerTest, HandlerExceptionBecomes500WithMessage) {
  handler_ = [](TIdContext&, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
    // The text and the cookie are set before the throw to show that the 500 answer drops what the
    // handler had already prepared.
    response.ContentText = "partial";
    response.Cookies.push_back({"lost", "1", "", "", std::nullopt, false, false});
    // Answered with the exception's message as the body. TearDown still requires errors_ to be
    // empty, so a standard exception from a handler must not reach OnException.
    if (request.Document == "/throw") throw std::runtime_error("Invalid session or session Timeout.");
  };
  Start();
  TRawClient client(port_);
  TRawResponse r = client.Request("GET /throw HTTP/1.1\r\n\r\n");
  EXPECT_EQ(r.Status, 500);
  EXPECT_EQ(r.Body, "Invalid session or session Timeout.");
  EXPECT_EQ(r.Header("Content-Type"), "text/html");
  EXPECT_EQ(r.Header("Set-Cookie"), "");
  EXPECT_EQ(client.Request("GET / HTTP/1.1\r\n\r\n").Status, 200);  // the connection lives on
}

TEST_F(THttpServerTest, RefusedRequestsCloseWhileOthersAreServed) {
  THttpServerConfig config = SmallConfig();
  config.MaxHeaderBytes = 4096;
  config.MaxBodyBytes = 1000;
  configure_ = [](TIdHTTPServer& server) {
    // The line limit belongs to the connection's context, so it is set as each context is created,
    // before a line is read.
    server.OnContextCreated = [](TIdContext& context) { context.MaxLineLength = 200; };
  };
  Start(config);
  TRawClient bystander(port_);
  EXPECT_EQ(bystander.Request("GET / HTTP/1.1\r\n\r\n").Status, 200);

  std::string manyHeaders;
  // Each line is 158 or 159 bytes, below the line limit of 200, but the 40 together make 6350
  // bytes, above the 4096 allowed for the head. Only the block limit can trip.
  for (int i = 0; i < 40; ++i) manyHeaders += "X-H" + std::to_string(i) + ": " + std::string(150, 'v') + "\r\n";
  struct Case { std::string name, request; int status; };
  // Each request breaks one limit or rule. The unfinished head shows that an overlong request line
  // is refused without waiting for its end; the chunk size 5dc is 1500 in hex, over the body limit
  // of 1000.
  const Case cases[] = {
      {"long request line", "GET /" + std::string(300, 'a') + " HTTP/1.1\r\n\r\n", 414},
      {"long request line, head unfinished", "GET /" + std::string(5000, 'a'), 414},
      {"long header line", "GET / HTTP/1.1\r\nX-Long: " + std::string(300, 'b') + "\r\n\r\n", 431},
      {"header block", "GET / HTTP/1.1\r\n" + manyHeaders + "\r\n", 431},
      {"declared body", "POST / HTTP/1.1\r\nContent-Length: 2000\r\n\r\n" + std::string(2000, 'c'), 413},
      {"chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5dc\r\n" + std::string(1500, 'd') +
                           "\r\n0\r\n\r\n", 413},
      {"garbage", "GARBAGE\r\n\r\n", 400},
      {"bad length", "GET / HTTP/1.1\r\nContent-Length: abc\r\n\r\n", 400},
      {"bad version", "GET / HTTP/9.x\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRawClient client(port_);
    TRawResponse r = client.Request(c.request);
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(r.Header("Connection"), "close");
    EXPECT_TRUE(client.ClosedWithin(3000));
  }
  // This connection was opened before the refusals and must have survived all of them.
  EXPECT_EQ(bystander.Request("GET / HTTP/1.1\r\n\r\n").Status, 200);
}

TEST_F(THttpServerTest, SlowOrSilentClientsAreClosed) {
  THttpServerConfig config = SmallConfig();
  // The silent client and the one left after its answer run into the idle limit, the body that
  // stops after 3 of 10 bytes into the body limit, and the trickling head into the header limit.
  config.IdleTimeoutMs = 300;
  config.HeaderTimeoutMs = 400;
  config.BodyTimeoutMs = 300;
  Start(config);
  TRawClient silent(port_);
  TRawClient afterRequest(port_);
  EXPECT_EQ(afterRequest.Request("GET / HTTP/1.1\r\n\r\n").Status, 200);
  TRawClient slowBody(port_);
  slowBody.Send("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
  TRawClient trickle(port_);
  bool trickleClosed = false;
  // Each byte comes well within the idle and header pauses, but the head is never finished.
  for (int i = 0; i < 40 && !trickleClosed; ++i) {
    // A failed send counts as closed too, since the server may hang up between two bytes. The 100
    // ms wait on the next line also sets the pace.
    trickleClosed = !trickle.Send(i == 0 ? "GET / HTTP/1.1\r\n" : "X");
    trickleClosed = trickleClosed || trickle.ClosedWithin(100);
  }
  EXPECT_TRUE(trickleClosed);
  EXPECT_TRUE(silent.ClosedWithin(3000));
  EXPECT_TRUE(afterRequest.ClosedWithin(3000));
  EXPECT_TRUE(slowBody.ClosedWithin(3000));
}

TEST_F(THttpServerTest, BlockedHandlerDoesNotStallOtherConnections) {
  std::mutex gateMutex;
  std::condition_variable gate;
  bool open = false;
  handler_ = [&](TIdContext&, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
    if (request.Document == "/wait") {
      std::unique_lock lock(gateMutex);
      // The predicate is checked under the lock, so a gate opened before this wait begins is
      // noticed and the wake-up isn't lost.
      gate.wait(lock, [&] { return open; });
    }
    response.ContentText = request.Document;
  };
  Start();
  TRawClient waiting(port_);
  waiting.Send("GET /wait HTTP/1.1\r\n\r\n");
  for (int i = 0; i < 3; ++i) {
    TRawClient other(port_);
    EXPECT_EQ(other.Request("GET /other HTTP/1.1\r\n\r\n").Body, "/other");
  }
  {
    std::lock_guard lock(gateMutex);
    // Must be set before the server is stopped: a handler still waiting here would keep its
    // connection from ending.
    open = true;
  }
  gate.notify_all();
  EXPECT_EQ(waiting.Read().Body, "/wait");
}

TEST_F(THttpServerTest, ConnectionsBeyondTheLimitGet503) {
  THttpServerConfig config = SmallConfig();
  config.MaxConnections = 2;
  Start(config);
  // Held by pointer so the test can hang up in the middle, while second stays connected.
  auto first = std::make_unique<TRawClient>(port_);
  TRawClient second(port_);
  EXPECT_EQ(first->Request("GET / HTTP/1.1\r\n\r\n").Status, 200);
  EXPECT_EQ(second.Request("GET / HTTP/1.1\r\n\r\n").Status, 200);
  EXPECT_EQ(server_->ConnectionCount(), 2);
  {
    TRawClient refused(port_);
    // The refused client sends nothing; the 503 comes on connecting.
    EXPECT_EQ(refused.Read().Status, 503);
    EXPECT_TRUE(refused.ClosedWithin(3000));
  }
  first.reset();
  // The server notices the hang-up a little later. Without this wait, up to 3 s, the third client
  // could still meet a full server and get 503.
  for (int i = 0; i < 300 && server_->ConnectionCount() > 1; ++i) std::this_thread::sleep_for(10ms);
  TRawClient third(port_);
  EXPECT_EQ(third.Request("GET / HTTP/1.1\r\n\r\n").Status, 200);
}

// Beyond the keep-alive pool, busy connections keep serving; only those left idle are closed,
// and only as many as bring the count back to the pool's size.
TEST_F(THttpServerTest, PoolShedsIdleConnectionsBeyondItsSizeOnly) {
  THttpServerConfig config = SmallConfig();
  config.MaxPoolSize = 2;
  // One second, against an idle limit of 10 s: connections closed within the polling time of about
  // 5 s are closed because of the pool size.
  config.PoolIdleMs = 1000;
  Start(config);
  std::vector<std::unique_ptr<TRawClient>> clients;
  for (int i = 0; i < 4; ++i) clients.push_back(std::make_unique<TRawClient>(port_));
  // Four connections busy in turn, each answer keeps its connection open.
  for (int round = 0; round < 3; ++round)
    for (auto& client : clients) {
      TRawResponse r = client->Request("GET / HTTP/1.1\r\n\r\n");
      EXPECT_EQ(r.Status, 200);
      EXPECT_NE(r.Header("Connection"), "close");
    }
  EXPECT_EQ(server_->ConnectionCount(), 4);
  // Left idle: two are closed, two stay.
  for (int i = 0; i < 500 && server_->ConnectionCount() > 2; ++i) std::this_thread::sleep_for(10ms);
  int closed = 0;
  for (auto& client : clients) {
    // Which two are closed isn't fixed, so each client is tried, and one that is still open must
    // also still answer.
    if (client->ClosedWithin(300))
      ++closed;
    else
      EXPECT_EQ(client->Request("GET / HTTP/1.1\r\n\r\n").Status, 200);
  }
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(server_->ConnectionCount(), 2);
}

TEST_F(THttpServerTest, StopClosesIdleConnectionsPromptlyAndRestarts) {
  THttpServerConfig config = SmallConfig();
  // With a minute of idle time, connections that end within seconds can't have timed out by
  // themselves.
  config.IdleTimeoutMs = 60000;
  Start(config);
  std::vector<std::unique_ptr<TRawClient>> clients;
  for (int i = 0; i < 4; ++i) {
    clients.push_back(std::make_unique<TRawClient>(port_));
    EXPECT_EQ(clients.back()->Request("GET / HTTP/1.1\r\n\r\n").Status, 200);
  }
  clients.push_back(std::make_unique<TRawClient>(port_));  // connected, never sent a byte
  // The fifth client has had no answer to prove it was accepted, so the count is polled; otherwise
  // the stop could come before it and the five disconnects below would not add up.
  for (int i = 0; i < 300 && server_->ConnectionCount() < 5; ++i) std::this_thread::sleep_for(10ms);
  auto started = std::chrono::steady_clock::now();
  server_->SetActive(false);
  // Far below the idle time-out: the stop wakes the waiting connections itself.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  // Read straight after the stop without polling: SetActive(false) must return only once the
  // disconnect callbacks have run.
  EXPECT_EQ(disconnects_, 5);
  for (auto& client : clients) EXPECT_TRUE(client->ClosedWithin(1000));

  server_->SetActive(true);
  TRawClient again(server_->BoundPorts().at(0));
  EXPECT_EQ(again.Request("GET / HTTP/1.1\r\n\r\n").Status, 200);
}

// Threads of this process (the server's acceptor, connection and parked threads among them).
int ThreadCount() {
  // On Linux this folder has one entry per thread of the process, so the count includes threads
  // that don't belong to the server.
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                        std::filesystem::directory_iterator{}));
}

// Waits up to 10 s for the thread count to reach `count`; returns the last count seen.
int WaitForThreadCount(int count) {
  int seen = ThreadCount();
  // Stops at the first exact match, so a count that holds for less than one 10 ms poll can be
  // missed.
  for (int i = 0; i < 1000 && seen != count; ++i) {
    std::this_thread::sleep_for(10ms);
    seen = ThreadCount();
  }
  return seen;
}

// Connections one after the other are served by one parked thread in turn; without parked
// threads each one gets a thread of its own.
TEST_F(THttpServerTest, FinishedConnectionThreadServesTheNextConnection) {
  // The handler runs on connection threads, so the set of thread ids needs its own lock.
  std::mutex threadsMutex;
  std::set<uint32_t> threads;
  handler_ = [&](TIdContext&, TIdHTTPRequestInfo&, TIdHTTPResponseInfo& response) {
    std::lock_guard lock(threadsMutex);
    threads.insert(CurrentThreadId32());
    response.ContentText = "ok";
  };
  struct Case { int maxIdleThreads; size_t threadsSeen; };
  // Five connections in turn: with no parked threads allowed they show five thread ids, with up to
  // four allowed the same thread serves them all and one id is seen.
  for (const Case& c : {Case{0, 5}, Case{4, 1}}) {
    THttpServerConfig config = SmallConfig();
    // Each answer closes its connection, so every request needs a new connection and the thread is
    // released.
    config.KeepAlive = false;
    config.MaxIdleThreads = c.maxIdleThreads;
    Start(config);
    threads.clear();
    for (int i = 0; i < 5; ++i) {
      TRawClient client(port_);
      EXPECT_EQ(client.Request("GET / HTTP/1.1\r\n\r\n").Body, "ok");
      EXPECT_TRUE(client.ClosedWithin(3000));
      // Room for the thread to park after closing the socket.
      for (int k = 0; k < 300 && server_->ConnectionCount() > 0; ++k) std::this_thread::sleep_for(10ms);
      // The connection count says nothing about whether the thread has parked yet, hence a fixed
      // pause after it reaches zero.
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(threads.size(), c.threadsSeen) << "MaxIdleThreads " << c.maxIdleThreads;
    // Stops this round's server before the next Start replaces it.
    server_->SetActive(false);
  }
}

// At most MaxIdleThreads threads stay parked, and those end once ThreadIdleMs have passed.
TEST_F(THttpServerTest, ParkedThreadsAreBoundedAndEndWhenIdle) {
  THttpServerConfig config = SmallConfig();
  config.MaxIdleThreads = 2;
  // Long enough for the 10 ms polling to see the two parked threads before they end, short enough
  // for the 10 s wait to see them gone.
  config.ThreadIdleMs = 1500;
  // Taken before the server starts, as the process may have other threads. If it is 1, the counts
  // that follow are 2 listening, 7 with five clients, 4 with two parked, then 2 again.
  const int before = ThreadCount();
  Start(config);
  const int listening = WaitForThreadCount(before + 1);  // the acceptor
  {
    std::vector<std::unique_ptr<TRawClient>> clients;
    for (int i = 0; i < 5; ++i) {
      clients.push_back(std::make_unique<TRawClient>(port_));
      EXPECT_EQ(clients.back()->Request("GET / HTTP/1.1\r\n\r\n").Status, 200);
    }
    // All five clients are still connected here, so each holds a thread of its own.
    EXPECT_EQ(ThreadCount(), listening + 5);
  }
  // The five connections end at once: two threads park, three end; the two end after their wait.
  EXPECT_EQ(WaitForThreadCount(listening + 2), listening + 2);
  EXPECT_EQ(WaitForThreadCount(listening), listening);
  // A new connection after that starts a thread again.
  TRawClient late(port_);
  EXPECT_EQ(late.Request("GET / HTTP/1.1\r\n\r\n").Status, 200);
}

// Stopping does not wait for parked threads' idle time: they wake and end with the server.
TEST_F(THttpServerTest, StopEndsParkedThreadsAtOnce) {
  THttpServerConfig config = SmallConfig();
  // Ten minutes, so threads that are gone right after the stop were woken by it.
  config.ThreadIdleMs = 600000;
  const int before = ThreadCount();
  Start(config);
  {
    std::vector<std::unique_ptr<TRawClient>> clients;
    // The three connections are open together, which forces three threads; one after the other
    // they could share one. All three park only if the default MaxIdleThreads is at least 3.
    for (int i = 0; i < 3; ++i) {
      clients.push_back(std::make_unique<TRawClient>(port_));
      EXPECT_EQ(clients.back()->Request("GET / HTTP/1.1\r\n\r\n").Status, 200);
    }
  }
  for (int i = 0; i < 300 && server_->ConnectionCount() > 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(ThreadCount(), before + 4);  // the acceptor and three parked threads
  auto started = std::chrono::steady_clock::now();
  server_->SetActive(false);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  // Checked without polling: the stop must have ended the acceptor and the parked threads before
  // it returns.
  EXPECT_EQ(ThreadCount(), before);

  server_->SetActive(true);
  TRawClient again(server_->BoundPorts().at(0));
  EXPECT_EQ(again.Request("GET / HTTP/1.1\r\n\r\n").Status, 200);
}

TEST_F(THttpServerTest, PortInUseIsReported) {
  Start();
  THttpServerConfig config = SmallConfig();
  config.Bindings = {{"127.0.0.1", port_}};
  // The fixture's server still holds port_, so activating this one must throw and leave it
  // inactive.
  TIdHTTPServer second(config);
  EXPECT_THROW(second.SetActive(true), std::runtime_error);
  EXPECT_FALSE(second.Active());
}

// Writes into variables of the test, because the server owns the sink. Both must outlive the sink.
class TCollectingSink : public TBodySink {
 public:
  TCollectingSink(std::string& target, bool& finished) : target_(target), finished_(finished) {}
  void Write(const char* data, size_t count) override { target_.append(data, count); }
  void Finish() override { finished_ = true; }

 private:
  std::string& target_;
  bool& finished_;
};

// Throws on the first write to show how an error while storing a body reaches the client.
class TFailingSink : public TBodySink {
 public:
  void Write(const char*, size_t) override { throw std::runtime_error("Disk full"); }
  void Finish() override {}
};

TEST_F(THttpServerTest, BodySinkTakesBodyBeyondTheLimit) {
  THttpServerConfig config = SmallConfig();
  config.MaxBodyBytes = 1000;
  std::string received;
  bool finished = false;
  configure_ = [&](TIdHTTPServer& server) {
    // The result chooses the path of the body: a sink receives it piece by piece past
    // MaxBodyBytes, while null leaves it to PostBody and that limit.
    server.OnCreateBodySink = [&](TIdContext&, const TIdHTTPRequestInfo& request) -> std::unique_ptr<TBodySink> {
      if (request.Document == "/fail") return std::make_unique<TFailingSink>();
      if (request.Document != "/upload") return nullptr;
      return std::make_unique<TCollectingSink>(received, finished);
    };
  };
  handler_ = [&](TIdContext&, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
    // "0 finished" proves two things: the body bypassed PostBody, and Finish ran before the
    // handler.
    response.ContentText = std::to_string(request.PostBody.size()) + (finished ? " finished" : "");
  };
  Start(config);
  std::string body(3 << 20, '\0');
  // The second term shifts the pattern, so a lost or swapped block shows up: byte 0 is 0, but byte
  // 256 is 1792 + 1 = 1793, which is 1 in the low byte.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + i / 251);
  TRawClient client(port_);
  // Sends from its own thread so that the test can read meanwhile; with 3 MiB, a blocking send
  // could otherwise wait on a server that is itself waiting.
  std::thread sender([&] {
    client.Send("POST /upload HTTP/1.1\r\nContent-Type: multipart/form-data\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body);
  });
  TRawResponse r = client.Read(false, 20000);
  sender.join();
  EXPECT_EQ(r.Body, "0 finished");
  // EXPECT_TRUE on the comparison keeps a failure from printing 3 MiB of binary data.
  EXPECT_TRUE(received == body);
  // Without a sink the same size is refused.
  TRawClient other(port_);
  // No body byte is sent: the declared 3145728 bytes are enough for the refusal.
  EXPECT_EQ(other.Request("POST /other HTTP/1.1\r\nContent-Length: 3145728\r\n\r\n").Status, 413);
  // A failing sink is answered with its message.
  TRawClient failing(port_);
  TRawResponse failed = failing.Request("POST /fail HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde");
  EXPECT_EQ(failed.Status, 500);
  EXPECT_EQ(failed.Body, "Disk full");
  // Unlike after an exception in a handler, the connection closes here.
  EXPECT_TRUE(failing.ClosedWithin(3000));
}

// Takes some bytes, then wants no more (an upload over its limit).
class TStoppingSink : public TBodySink {
 public:
  void Write(const char*, size_t count) override { taken_ += count; }
  void Finish() override { finished_ = true; }
  // True after the first write that brings data, so the server must stop feeding the body almost
  // at once.
  bool Stopped() const override { return taken_ >= 1; }
  size_t taken_ = 0;
  bool finished_ = false;
};

TEST_F(THttpServerTest, AStoppedSinkGetsTheRequestAnsweredWithoutTheRestOfTheBody) {
  configure_ = [&](TIdHTTPServer& server) {
    server.OnCreateBodySink = [&](TIdContext&, const TIdHTTPRequestInfo&) -> std::unique_ptr<TBodySink> {
      return std::make_unique<TStoppingSink>();
    };
  };
  handler_ = [&](TIdContext&, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
    // The request keeps the sink until the handler has run, which lets the handler read its state.
    auto* sink = dynamic_cast<TStoppingSink*>(request.BodySink.get());
    ASSERT_NE(sink, nullptr);
    // Finish must not be called on a stopped sink, so the expected text is "refused after stop".
    response.ContentText = "refused after " + std::string(sink->finished_ ? "finish" : "stop");
  };
  Start();
  TRawClient client(port_);
  // The client sends only the start of a large declared body, as a browser whose upload is refused
  // would still be sending: the answer comes all the same, then the connection closes.
  client.Send("POST /upload HTTP/1.1\r\nContent-Type: multipart/form-data\r\nContent-Length: 100000000\r\n\r\n" +
              std::string(100000, 'x'));
  TRawResponse r = client.Read(false, 10000);
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Body, "refused after stop");
  // Unread body bytes may still arrive and could be taken for the next request, so the connection
  // can't be reused.
  EXPECT_TRUE(client.ClosedWithin(3000));
}

TEST_F(THttpServerTest, ContentStreamRangeIsStreamedAndFreed) {
  // The process id keeps test runs at the same time from sharing one file.
  auto path = std::filesystem::temp_directory_path() / ("zel_http_range_" + std::to_string(::getpid()));
  std::string content(300000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is served.
  std::ofstream(path, std::ios::binary) << content;
  // Ignores the Range header, so the later HEAD and plain GET get the same part of the file.
  handler_ = [&](TIdContext&, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
    response.ResponseNo = 206;
    response.ContentType = "application/octet-stream";
    // Takes an offset and a count, while the range fields below name first and last byte, both
    // included: 250000 - 100000 + 1 = 150001.
    response.ContentStream = std::make_unique<TFileContentStream>(path.string(), 100000, 150001);
    response.ContentLength = response.ContentStream->Size();
    response.ContentRangeUnits = "bytes";
    response.ContentRangeStart = 100000;
    response.ContentRangeEnd = 250000;
    response.ContentRangeInstanceLength = 300000;
    response.AcceptRanges = "bytes";
  };
  Start();
  TRawClient client(port_);
  TRawResponse r = client.Request("GET /download HTTP/1.1\r\nRange: bytes=100000-250000\r\n\r\n");
  EXPECT_EQ(r.Status, 206);
  EXPECT_EQ(r.Header("Content-Range"), "bytes 100000-250000/300000");
  EXPECT_EQ(r.Header("Content-Length"), "150001");
  EXPECT_TRUE(r.Body == content.substr(100000, 150001));
  TRawResponse head = client.Request("HEAD /download HTTP/1.1\r\n\r\n", true);
  EXPECT_EQ(head.Header("Content-Length"), "150001");
  // Sent on the connection that just answered HEAD, so a body wrongly sent there would spoil this
  // answer.
  EXPECT_EQ(client.Request("GET /download HTTP/1.1\r\n\r\n").Body.size(), 150001u);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace zel::http
