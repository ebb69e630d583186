#include "tests/support/TestTls.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>
#include <memory>

namespace zel::test {

namespace asio = boost::asio;

namespace {
// The action runs only with an open file; if opening fails, nothing is written and no error is
// raised.
template <class Action>
void WriteFile(const std::string& path, Action action) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  action(f);
  std::fclose(f);
}
}  // namespace

void WriteSelfSignedCertificate(const std::string& folderIn) {
  // An empty folder stays empty, so the files land in the current directory and not in "/".
  const std::string folder = folderIn.empty() || folderIn.back() == '/' ? folderIn : folderIn + "/";
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  // X.509 versions count from zero: 2 means version 3.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Backdated by a minute to allow for small clock differences; the certificate expires an hour
  // after it is made.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                             0);
  // Issuer equal to subject makes it self-signed. The signature covers all the fields set above,
  // so signing comes last.
  X509_set_issuer_name(cert.get(), name);
  X509_sign(cert.get(), key.get(), EVP_sha256());
  WriteFile(folder + "cert.pem", [&](FILE* f) { PEM_write_X509(f, cert.get()); });
  WriteFile(folder + "key.pem",
            [&](FILE* f) { PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
  WriteFile(folder + "key-secret.pem", [&](FILE* f) {
    PEM_write_PrivateKey(f, key.get(), EVP_aes_256_cbc(), nullptr, 0, nullptr, const_cast<char*>("secret"));
  });
}

std::string TlsGet(uint16_t port, const std::string& target, int minVersion, int maxVersion) {
  asio::io_context io;
  asio::ssl::context context(asio::ssl::context::tls_client);
  context.set_verify_mode(asio::ssl::verify_none);
  // maxVersion counts only together with minVersion; a maximum of 0 means the highest the library
  // supports. Security level 0 lets OpenSSL negotiate old protocol versions that its higher levels
  // refuse.
  if (minVersion) {
    SSL_CTX_set_min_proto_version(context.native_handle(), minVersion);
    SSL_CTX_set_max_proto_version(context.native_handle(), maxVersion);
    SSL_CTX_set_cipher_list(context.native_handle(), "DEFAULT:@SECLEVEL=0");
  }
  asio::ssl::stream<asio::ip::tcp::socket> stream(io, context);
  stream.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
  stream.handshake(asio::ssl::stream_base::client);
  // "Connection: close" is needed because the read below goes on until the server ends the
  // connection.
  asio::write(stream, asio::buffer("GET " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n"));
  std::string answer;
  boost::system::error_code ec;
  asio::read(stream, asio::dynamic_buffer(answer), ec);  // ends with truncation or eof at close
  const size_t body = answer.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

}  // namespace zel::test
