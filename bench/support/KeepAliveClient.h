// A blocking HTTP/1.1 client on one keep-alive connection to 127.0.0.1, for load drivers: each Get
// reuses the connection and opens a new one only when the server has closed it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zel::bench {

struct TBenchResponse {
  int status = 0;  // 0: no answer (connection failed)
  std::string body;
};

class TKeepAliveClient {
 public:
  explicit TKeepAliveClient(uint16_t port);
  ~TKeepAliveClient();
  TKeepAliveClient(const TKeepAliveClient&) = delete;
  TKeepAliveClient& operator=(const TKeepAliveClient&) = delete;

  TBenchResponse Get(const std::string& target);
  // A header sent with every later request (e.g. "Accept-Encoding" as a browser sends it).
  void AddHeader(std::string name, std::string value) { FHeaders.emplace_back(std::move(name), std::move(value)); }
  // Connections opened so far (1 when keep-alive held throughout).
  int Connects() const { return FConnects; }

 private:
  struct TIo;
  struct TConnection;
  bool Connect();

  uint16_t FPort;
  int FConnects = 0;
  std::unique_ptr<TIo> FIo;  // one for the client's life: a new connection costs only its socket
  std::unique_ptr<TConnection> FConnection;
  std::vector<std::pair<std::string, std::string>> FHeaders;
};

}  // namespace zel::bench
