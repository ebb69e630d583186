#include "bench/support/KeepAliveClient.h"

#include <utility>  // Boost 1.74's Asio uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace zel::bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

struct TKeepAliveClient::TIo {
  asio::io_context io;
};

struct TKeepAliveClient::TConnection {
  explicit TConnection(asio::io_context& io) : socket(io) {}
  tcp::socket socket;
  beast::flat_buffer buffer;
};

TKeepAliveClient::TKeepAliveClient(uint16_t port) : FPort(port), FIo(std::make_unique<TIo>()) {}
TKeepAliveClient::~TKeepAliveClient() = default;

bool TKeepAliveClient::Connect() {
  FConnection = std::make_unique<TConnection>(FIo->io);
  boost::system::error_code ec;
  FConnection->socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), FPort), ec);
  FConnection->socket.set_option(tcp::no_delay(true), ec);
  ++FConnects;
  if (!ec) return true;
  FConnection.reset();
  return false;
}

TBenchResponse TKeepAliveClient::Get(const std::string& target) {
  bhttp::request<bhttp::empty_body> request{bhttp::verb::get, target, 11};
  request.set(bhttp::field::host, "127.0.0.1:" + std::to_string(FPort));
  for (const auto& [name, value] : FHeaders) request.set(name, value);
  request.keep_alive(true);
  // A kept connection the server has closed fails on write or read: one retry on a new one. A
  // failure on a fresh connection is not retried (the request may have been served).
  for (;;) {
    const bool reused = FConnection != nullptr;
    if (!reused && !Connect()) return {};
    boost::system::error_code ec;
    bhttp::write(FConnection->socket, request, ec);
    bhttp::response<bhttp::string_body> response;
    if (!ec) bhttp::read(FConnection->socket, FConnection->buffer, response, ec);
    if (ec) {
      FConnection.reset();
      if (reused) continue;
      return {};
    }
    if (!response.keep_alive()) FConnection.reset();
    return {static_cast<int>(response.result_int()), std::move(response.body())};
  }
}

}  // namespace zel::bench
