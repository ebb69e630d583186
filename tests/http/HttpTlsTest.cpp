// TLS on the HTTP server with a self-signed certificate made for the test run.
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/http/HttpServer.h"
#include "tests/http/RawClient.h"
#include "tests/support/TestTls.h"

namespace zel::http {
namespace {

namespace fs = std::filesystem;

// A fresh folder with the test certificate files, removed afterwards.
class TCertificateFiles {
 public:
  // The process id keeps test processes running at the same time apart. Fixtures in one process
  // share the path in turn, because the destructor removes the folder before the next fixture
  // builds it again.
  TCertificateFiles() : folder_(fs::temp_directory_path() / ("zel_http_tls_" + std::to_string(::getpid()))) {
    fs::create_directories(folder_);
    zel::test::WriteSelfSignedCertificate(folder_.string());
  }
  ~TCertificateFiles() { fs::remove_all(folder_); }
  std::string Path(const std::string& file) const { return (folder_ / file).string(); }

 private:
  fs::path folder_;
};

using zel::test::TlsGet;

class THttpTlsTest : public ::testing::Test {
 protected:
  void Start(const std::string& keyFile, const std::string& password) {
    THttpServerConfig config;
    // Port 0 lets the system pick a free port, so the real number is known only after activation.
    config.Bindings = {{"127.0.0.1", 0}};
    config.HeaderTimeoutMs = 2000;
    config.Tls = {true, files_.Path("root-missing.pem"), files_.Path("cert.pem"), files_.Path(keyFile), password};
    server_ = std::make_unique<TIdHTTPServer>(config);
    // The body reports how the server saw the connection, so a client can tell TLS from plain text
    // by the answer alone.
    server_->OnCommandGet = [](TIdContext& context, TIdHTTPRequestInfo&, TIdHTTPResponseInfo& response) {
      response.ContentText = context.IsTls ? "secure" : "plain";
    };
    server_->OnException = [this](TIdContext*, const std::exception&) { ++errors_; };
    server_->SetActive(true);
    port_ = server_->BoundPorts().at(0);
  }

  // Declared before the server so that it is destroyed after it: the folder outlives the server
  // that was given its paths.
  TCertificateFiles files_;
  std::unique_ptr<TIdHTTPServer> server_;
  uint16_t port_ = 0;
  std::atomic<int> errors_{0};
};

TEST_F(THttpTlsTest, ServesOverTlsAndSurvivesBadClients) {
  Start("key.pem", "");
  EXPECT_EQ(TlsGet(port_), "secure");
  EXPECT_EQ(TlsGet(port_, "/", TLS1_2_VERSION, TLS1_2_VERSION), "secure");
  // Both version arguments are TLS 1.1, which leaves no newer version to agree on, so the request
  // has to fail.
  EXPECT_ANY_THROW(TlsGet(port_, "/", TLS1_1_VERSION, TLS1_1_VERSION));
  {
    test::TRawClient plain(port_);  // plain HTTP on a TLS port: the handshake fails, quietly
    plain.Send("GET / HTTP/1.1\r\n\r\n");
    // 3000 ms is longer than the 2000 ms header timeout set in Start, so a close caused only by
    // that timeout would still arrive in time.
    EXPECT_TRUE(plain.ClosedWithin(3000));
  }
  { test::TRawClient silent(port_); }  // connects and leaves
  EXPECT_EQ(TlsGet(port_), "secure");
  server_->SetActive(false);
  // Failed handshakes and abandoned connections must not reach OnException.
  EXPECT_EQ(errors_, 0);
}

TEST_F(THttpTlsTest, EncryptedKeyNeedsItsPassword) {
  Start("key-secret.pem", "secret");
  EXPECT_EQ(TlsGet(port_), "secure");
  server_->SetActive(false);
  server_->Config().Tls.Password = "wrong";
  EXPECT_THROW(server_->SetActive(true), std::runtime_error);
  // The right password goes back first, leaving the missing certificate as the only reason for the
  // next failure.
  server_->Config().Tls.Password = "secret";
  server_->Config().Tls.CertFile = files_.Path("missing.pem");
  try {
    server_->SetActive(true);
    FAIL() << "a missing certificate must refuse activation";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("missing.pem"), std::string::npos);
  }
  EXPECT_FALSE(server_->Active());
}

TEST_F(THttpTlsTest, PortQuestionDecidesPerConnection) {
  Start("key.pem", "");
  server_->SetActive(false);
  server_->OnQuerySSLPort = [](uint16_t) { return false; };
  server_->SetActive(true);
  // The port is asked for again because binding to port 0 a second time may give a different
  // number than the one in port_.
  test::TRawClient plain(server_->BoundPorts().at(0));
  EXPECT_EQ(plain.Request("GET / HTTP/1.1\r\n\r\n").Body, "plain");
}

}  // namespace
}  // namespace zel::http
