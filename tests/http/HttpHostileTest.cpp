// The HTTP server against hostile clients: garbage of every kind, endless chunk lines, handlers
// that throw what they should not. Afterwards the server must still serve and hold no connection.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "platform/http/HttpServer.h"
#include "tests/http/RawClient.h"

namespace zel::http {
namespace {

using test::TRawClient;
using test::TRawResponse;
using namespace std::chrono_literals;

class THttpHostileTest : public ::testing::Test {
 protected:
  void Start(THttpServerConfig config = Config()) {
    server_ = std::make_unique<TIdHTTPServer>(std::move(config));
    server_->OnCommandGet = [this](TIdContext&, TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
      if (request.Document == "/throw-int") throw 42;
      if (request.Document == "/smuggled") ++smuggled_;
      if (request.Document == "/big") {
        response.ContentText.assign(16 << 20, 'b');
        return;
      }
      response.ContentText = "ok " + std::to_string(request.PostBody.size());
    };
    server_->OnCommandOther = server_->OnCommandGet;
    server_->OnConnect = [this](TIdContext&) { ++connects_; };
    server_->OnDisconnect = [this](TIdContext&) { ++disconnects_; };
    server_->SetActive(true);
    port_ = server_->BoundPorts().at(0);
  }

  static THttpServerConfig Config() {
    THttpServerConfig config;
    config.Bindings = {{"127.0.0.1", 0}};
    config.MaxHeaderBytes = 8192;
    config.MaxBodyBytes = 4096;
    config.HeaderTimeoutMs = 2000;
    config.IdleTimeoutMs = 2000;
    config.BodyTimeoutMs = 2000;
    return config;
  }

  // Every connection ends once its client has gone; polled, never timed.
  void ExpectAllConnectionsEnd() {
    for (int i = 0; i < 500 && server_->ConnectionCount() > 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(server_->ConnectionCount(), 0);
    EXPECT_EQ(connects_.load(), disconnects_.load());
  }

  void ExpectStillServes() {
    TRawClient client(port_);
    EXPECT_EQ(client.Request("GET / HTTP/1.1\r\n\r\n").Body, "ok 0");
  }

  std::unique_ptr<TIdHTTPServer> server_;
  uint16_t port_ = 0;
  std::atomic<int> connects_{0}, disconnects_{0};
  std::atomic<int> smuggled_{0};  // requests for "/smuggled" that were served
};

// Builds one hostile request from a seeded generator: random bytes, cut-off heads, header floods,
// broken chunked bodies, pipelined garbage.
std::string HostileRequest(std::mt19937& random) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto bytes = [&](int n) {
    std::string s(static_cast<size_t>(n), '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
  };
  const std::string valid = "GET /a HTTP/1.1\r\nHost: x\r\n\r\n";
  switch (pick(9)) {
    case 0: return bytes(1 + pick(3000));
    case 1: return valid.substr(0, static_cast<size_t>(pick(static_cast<int>(valid.size()))));
    case 2: {
      std::string r = "GET / HTTP/1.1\r\n";
      for (int i = 0, n = 100 + pick(3000); i < n; ++i) r += "X" + std::to_string(i) + ": v\r\n";
      return r + "\r\n";
    }
    case 3: {
      const char* sizes[] = {"zz", "-1", "ffffffffffffffffff", "10", "0x10", "", "1;" , "1 ; a=\"b"};
      return "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(sizes[pick(8)]) + "\r\n" +
             bytes(pick(40)) + "\r\n0\r\n\r\n";
    }
    case 4: return valid + bytes(pick(200)) + "\r\n\r\n" + valid;
    case 5: return "GET /" + bytes(pick(300)) + " HTTP/1.1\r\n\r\n";
    case 6: return "GET / HTTP/1.1\r\nContent-Length: " + std::to_string(random()) + "\r\n\r\n" + bytes(pick(100));
    case 7: return "GET / HTTP/1.1\r\n" + bytes(pick(500)) + ": " + bytes(pick(500)) + "\r\n\r\n";
    default: return "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + bytes(pick(500));  // a TLS hello on a plain port
  }
}

TEST_F(THttpHostileTest, GarbageNeverStopsTheServerNorLeaksConnections) {
  Start();
  std::mt19937 random(20240601);
  for (int i = 0; i < 300; ++i) {
    TRawClient client(port_);
    client.Send(HostileRequest(random));
    if (i % 3 == 0) client.ClosedWithin(50);  // some wait for an answer, most vanish at once
  }
  ExpectStillServes();
  ExpectAllConnectionsEnd();
}

TEST_F(THttpHostileTest, EndlessChunkLinesAndTrailersAreRefused) {
  Start();
  const std::string head = "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string cases[] = {
      head + "1;" + std::string(1 << 20, 'e'),                           // a chunk extension without end
      head + "1\r\na\r\n0\r\n" + std::string(1 << 20, 'T'),                // trailers without end
      head + "1\r\na\r\n0\r\nX: " + std::string(1 << 20, 't') + "\r\n",  // one huge trailer line
  };
  for (const std::string& request : cases) {
    TRawClient client(port_);
    std::thread sender([&] { client.Send(request); });
    TRawResponse r = client.Read(false, 10000);
    sender.join();
    EXPECT_EQ(r.Status, 400) << request.substr(head.size(), 12);
    EXPECT_TRUE(client.ClosedWithin(3000));
  }
  ExpectStillServes();
  ExpectAllConnectionsEnd();
}

// A coding other than one final "chunked" leaves the body's end unknown; behind a proxy the body
// would become a second request. Refused with 400, the connection closes, the body is never served.
TEST_F(THttpHostileTest, TransferCodingsOtherThanChunkedAreRefusedAndClose) {
  Start();
  const std::string smuggled = "GET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string codings[] = {"gzip",    "chunked, identity", "identity", "gzip, chunked",
                                 "chunked, chunked", "chunked\r\nTransfer-Encoding: gzip", "", ","};
  for (const std::string& coding : codings) {
    TRawClient client(port_);
    client.Send("POST /a HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: " + coding + "\r\n\r\n" + smuggled);
    EXPECT_EQ(client.Read().Status, 400) << coding;
    EXPECT_TRUE(client.ClosedWithin(3000)) << coding;
  }
  EXPECT_EQ(smuggled_.load(), 0);
  // One "chunked" (in any case) is read as a body; the request after it is served on the same
  // connection.
  TRawClient client(port_);
  client.Send("POST /a HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: Chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n" +
              smuggled);
  EXPECT_EQ(client.Read().Body, "ok 3");
  EXPECT_EQ(client.Read().Status, 200);
  EXPECT_EQ(smuggled_.load(), 1);
}

TEST_F(THttpHostileTest, ConnectionsFromOneAddressAreBounded) {
  THttpServerConfig config = Config();
  config.MaxConnectionsPerIP = 2;
  Start(config);
  auto first = std::make_unique<TRawClient>(port_);
  TRawClient second(port_);
  EXPECT_EQ(first->Request("GET / HTTP/1.1\r\n\r\n").Status, 200);
  EXPECT_EQ(second.Request("GET / HTTP/1.1\r\n\r\n").Status, 200);
  {
    TRawClient refused(port_);
    EXPECT_EQ(refused.Read().Status, 503);
    EXPECT_TRUE(refused.ClosedWithin(3000));
  }
  first.reset();  // its place is free again once the server has seen it go
  for (int i = 0; i < 500 && server_->ConnectionCount() > 1; ++i) std::this_thread::sleep_for(10ms);
  TRawClient third(port_);
  EXPECT_EQ(third.Request("GET / HTTP/1.1\r\n\r\n").Status, 200);
}

// A body trickling in with short pauses ends once it falls below the minimum rate, long before
// it is complete (each pause alone stays far below the pause limit).
TEST_F(THttpHostileTest, TricklingBodyEndsAtTheMinimumRate) {
  THttpServerConfig config = Config();
  config.MinTransferRate = 100;
  config.TransferGraceMs = 300;
  Start(config);
  TRawClient client(port_);
  client.Send("POST / HTTP/1.1\r\nContent-Length: 1000\r\n\r\n");
  int sent = 0;
  bool closed = false;
  while (sent < 200 && !closed) {  // one byte every 50 ms: 20 bytes a second
    closed = !client.Send("x") || client.ClosedWithin(50);
    ++sent;
  }
  EXPECT_TRUE(closed) << sent << " bytes sent";
  ExpectAllConnectionsEnd();
}

// A reader that takes the answer far slower than the minimum rate is cut off, though it never
// pauses as long as the pause limit.
TEST_F(THttpHostileTest, SlowReaderEndsAtTheMinimumRate) {
  THttpServerConfig config = Config();
  config.MinTransferRate = 16 << 20;
  config.TransferGraceMs = 300;
  Start(config);
  TRawClient client(port_, 8192);
  client.Send("GET /big HTTP/1.1\r\n\r\n");
  size_t received = 0;
  bool closed = false;
  const auto guard = std::chrono::steady_clock::now() + 60s;  // the answer is 16 MiB: 10 s at this pace
  while (!closed && received < (16u << 20) && std::chrono::steady_clock::now() < guard) {
    const long n = client.Discard(65536, 1000);
    closed = n < 0;
    if (n > 0) received += static_cast<size_t>(n);
    std::this_thread::sleep_for(10ms);  // a small window each time: about 1.6 MiB a second
  }
  EXPECT_TRUE(closed) << received << " bytes received";
  EXPECT_LT(received, 16u << 20);
  ExpectAllConnectionsEnd();
}

TEST_F(THttpHostileTest, HandlerThrowingANonStandardExceptionGets500) {
  Start();
  TRawClient client(port_);
  TRawResponse r = client.Request("GET /throw-int HTTP/1.1\r\n\r\n");
  EXPECT_EQ(r.Status, 500);
  EXPECT_EQ(client.Request("GET / HTTP/1.1\r\n\r\n").Body, "ok 0");  // the connection lives on
}

TEST_F(THttpHostileTest, FreePortIsKeptWhenReactivated) {
  Start();
  server_->SetActive(false);
  server_->SetActive(true);
  EXPECT_EQ(server_->BoundPorts().at(0), port_);
  ExpectStillServes();
}

}  // namespace
}  // namespace zel::http
