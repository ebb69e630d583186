#include "tests/support/TestHttpClient.h"

#include <poll.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>

#include "platform/core/StrUtils.h"

namespace zel::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

TestResponse HttpRequest(uint16_t port, const std::string& method, const std::string& target,
                         const TestHeaders& headers, const std::string& body) {
  return HttpRequestFrom("", port, method, target, headers, body);
}

TestResponse HttpRequestFrom(const std::string& localAddress, uint16_t port, const std::string& method,
                             const std::string& target, const TestHeaders& headers, const std::string& body) {
  asio::io_context io;
  tcp::socket socket(io);
  // Binding needs an open socket, hence the explicit open; port 0 lets the system pick a free one.
  if (!localAddress.empty()) {
    socket.open(tcp::v4());
    socket.bind(tcp::endpoint(asio::ip::make_address(localAddress), 0));
  }
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  bhttp::request<bhttp::string_body> request;
  request.method_string(method);
  request.target(target);
  request.version(11);
  request.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
  for (const auto& [name, value] : headers) request.set(name, value);
  request.body() = body;
  // Runs after the caller's headers, so its Content-Length replaces theirs. An empty POST still
  // sends Content-Length: 0.
  if (!body.empty() || method == "POST") request.prepare_payload();
  bhttp::write(socket, request);

  beast::flat_buffer buffer;
  bhttp::response_parser<bhttp::string_body> parser;
  parser.body_limit(256u << 20);
  // A HEAD answer may announce a Content-Length with no body behind it; without the skip, the read
  // would wait for those bytes.
  if (method == "HEAD") parser.skip(true);
  bhttp::read(socket, buffer, parser);
  const auto& message = parser.get();
  TestResponse response;
  response.status = static_cast<int>(message.result_int());
  // A repeated field keeps its last value.
  for (const auto& field : message) response.headers[LowerCase(std::string(field.name_string()))] = std::string(field.value());
  response.body = message.body();
  response.closed = !message.keep_alive();
  return response;
}

std::string SendRaw(uint16_t port, const std::string& bytes, int timeoutMs) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  boost::system::error_code ec;
  // A write error does not stop the call, so an answer sent before an early close can still be
  // read.
  asio::write(socket, asio::buffer(bytes), ec);
  std::string received;
  // One deadline spans all reads: each poll gets the time left, not a fresh timeout.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char chunk[8192];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{socket.native_handle(), POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
    size_t n = socket.read_some(asio::buffer(chunk), ec);
    if (ec || n == 0) break;
    received.append(chunk, n);
  }
  return received;
}

}  // namespace zel::test
