// A blocking HTTP/1.1 client on one keep-alive connection to 127.0.0.1, for load drivers: each Get
// reuses the connection and opens a new one only when the server has closed it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
  // Connections opened so far (1 when keep-alive held throughout).
  int Connects() const { return FConnects; }

 private:
  struct TConnection;
  bool Connect();

  uint16_t FPort;
  int FConnects = 0;
  std::unique_ptr<TConnection> FConnection;
};

}  // namespace zel::bench
