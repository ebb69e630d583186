// A small blocking HTTP client for integration tests: one request per connection unless a
// connection object is kept, headers with lower-case names.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zel::test {

struct TestResponse {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  bool closed = false;  // the server closed the connection after this response
  std::string Header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
};

using TestHeaders = std::vector<std::pair<std::string, std::string>>;

// Sends one request to 127.0.0.1:port and reads the answer (HEAD answers have no body).
TestResponse HttpRequest(uint16_t port, const std::string& method, const std::string& target,
                         const TestHeaders& headers = {}, const std::string& body = {});
// The same from another local address (127.0.0.2...: another client to the server).
TestResponse HttpRequestFrom(const std::string& localAddress, uint16_t port, const std::string& method,
                             const std::string& target, const TestHeaders& headers = {}, const std::string& body = {});
inline TestResponse HttpGet(uint16_t port, const std::string& target, const TestHeaders& headers = {}) {
  return HttpRequest(port, "GET", target, headers);
}

// Writes raw bytes and returns everything the server sends until it closes (or timeoutMs passes).
std::string SendRaw(uint16_t port, const std::string& bytes, int timeoutMs = 5000);

}  // namespace zel::test
