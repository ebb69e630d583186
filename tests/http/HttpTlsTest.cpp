// TLS on the HTTP server with a self-signed certificate made for the test run.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/http/HttpServer.h"
#include "tests/http/RawClient.h"

namespace zel::http {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

// Writes cert.pem, key.pem and key-secret.pem (pass phrase "secret") into a fresh folder.
class TCertificateFiles {
 public:
  TCertificateFiles() : folder_(fs::temp_directory_path() / ("zel_http_tls_" + std::to_string(::getpid()))) {
    fs::create_directories(folder_);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1,
                               -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509_sign(cert.get(), key.get(), EVP_sha256());
    Write("cert.pem", [&](FILE* f) { PEM_write_X509(f, cert.get()); });
    Write("key.pem", [&](FILE* f) { PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    Write("key-secret.pem", [&](FILE* f) {
      PEM_write_PrivateKey(f, key.get(), EVP_aes_256_cbc(), nullptr, 0, nullptr, const_cast<char*>("secret"));
    });
  }
  ~TCertificateFiles() { fs::remove_all(folder_); }
  std::string Path(const std::string& file) const { return (folder_ / file).string(); }

 private:
  template <class Action>
  void Write(const std::string& file, Action action) {
    FILE* f = std::fopen(Path(file).c_str(), "wb");
    action(f);
    std::fclose(f);
  }
  fs::path folder_;
};

// One GET over TLS with the given protocol bounds; answers the body, throws when TLS fails.
std::string TlsGet(uint16_t port, int minVersion = 0, int maxVersion = 0) {
  asio::io_context io;
  asio::ssl::context context(asio::ssl::context::tls_client);
  context.set_verify_mode(asio::ssl::verify_none);
  if (minVersion) {
    SSL_CTX_set_min_proto_version(context.native_handle(), minVersion);
    SSL_CTX_set_max_proto_version(context.native_handle(), maxVersion);
    SSL_CTX_set_cipher_list(context.native_handle(), "DEFAULT:@SECLEVEL=0");
  }
  asio::ssl::stream<asio::ip::tcp::socket> stream(io, context);
  stream.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
  stream.handshake(asio::ssl::stream_base::client);
  asio::write(stream, asio::buffer(std::string("GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n")));
  std::string answer;
  boost::system::error_code ec;
  asio::read(stream, asio::dynamic_buffer(answer), ec);  // ends with truncation or eof at close
  return answer.substr(answer.find("\r\n\r\n") + 4);
}

class THttpTlsTest : public ::testing::Test {
 protected:
  void Start(const std::string& keyFile, const std::string& password) {
    THttpServerConfig config;
    config.Bindings = {{"127.0.0.1", 0}};
    config.HeaderTimeoutMs = 2000;
    config.Tls = {true, files_.Path("root-missing.pem"), files_.Path("cert.pem"), files_.Path(keyFile), password};
    server_ = std::make_unique<TIdHTTPServer>(config);
    server_->OnCommandGet = [](TIdContext& context, TIdHTTPRequestInfo&, TIdHTTPResponseInfo& response) {
      response.ContentText = context.IsTls ? "secure" : "plain";
    };
    server_->OnException = [this](TIdContext*, const std::exception&) { ++errors_; };
    server_->SetActive(true);
    port_ = server_->BoundPorts().at(0);
  }

  TCertificateFiles files_;
  std::unique_ptr<TIdHTTPServer> server_;
  uint16_t port_ = 0;
  std::atomic<int> errors_{0};
};

TEST_F(THttpTlsTest, ServesOverTlsAndSurvivesBadClients) {
  Start("key.pem", "");
  EXPECT_EQ(TlsGet(port_), "secure");
  EXPECT_EQ(TlsGet(port_, TLS1_2_VERSION, TLS1_2_VERSION), "secure");
  EXPECT_ANY_THROW(TlsGet(port_, TLS1_1_VERSION, TLS1_1_VERSION));
  {
    test::TRawClient plain(port_);  // plain HTTP on a TLS port: the handshake fails, quietly
    plain.Send("GET / HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(plain.ClosedWithin(3000));
  }
  { test::TRawClient silent(port_); }  // connects and leaves
  EXPECT_EQ(TlsGet(port_), "secure");
  server_->SetActive(false);
  EXPECT_EQ(errors_, 0);
}

TEST_F(THttpTlsTest, EncryptedKeyNeedsItsPassword) {
  Start("key-secret.pem", "secret");
  EXPECT_EQ(TlsGet(port_), "secure");
  server_->SetActive(false);
  server_->Config().Tls.Password = "wrong";
  EXPECT_THROW(server_->SetActive(true), std::runtime_error);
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
  test::TRawClient plain(server_->BoundPorts().at(0));
  EXPECT_EQ(plain.Request("GET / HTTP/1.1\r\n\r\n").Body, "plain");
}

}  // namespace
}  // namespace zel::http
