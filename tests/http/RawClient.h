// A deliberately simple blocking HTTP client over a raw loopback socket, for tests that need to
// send malformed, partial or pipelined requests and see exactly what comes back.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/StrUtils.h"

namespace zel::http::test {

struct TRawResponse {
  int Status = 0;  // 0: nothing (or nothing complete) arrived
  std::string Head;
  std::string Body;

  std::string Header(std::string_view name) const {
    size_t pos = 0;
    while ((pos = Head.find("\r\n", pos)) != std::string::npos) {
      pos += 2;
      size_t colon = Head.find(':', pos);
      size_t end = Head.find("\r\n", pos);
      if (colon == std::string::npos || colon > end) continue;
      if (SameText(std::string_view(Head).substr(pos, colon - pos), name))
        return Trim(std::string_view(Head).substr(colon + 1, end - colon - 1));
    }
    return {};
  }
};

class TRawClient {
 public:
  // receiveBuffer above 0: the socket's receive buffer, set before connecting (the window the
  // server sees then stays that small: a slow reader).
  explicit TRawClient(uint16_t port, int receiveBuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("connect failed");
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~TRawClient() { ::close(fd_); }
  TRawClient(const TRawClient&) = delete;
  TRawClient& operator=(const TRawClient&) = delete;

  // False when the server has already gone (reset or closed).
  bool Send(std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // Reads one response (its body by Content-Length; no body after a HEAD request).
  TRawResponse Read(bool headRequest = false, int timeoutMs = 5000) {
    TRawResponse response;
    size_t headEnd;
    while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos)
      if (!Fill(timeoutMs)) return response;
    response.Head = pending_.substr(0, headEnd + 2);
    pending_.erase(0, headEnd + 4);
    size_t length = headRequest ? 0 : static_cast<size_t>(StrToInt64Def(response.Header("Content-Length"), 0));
    while (pending_.size() < length)
      if (!Fill(timeoutMs)) return response;
    response.Body = pending_.substr(0, length);
    pending_.erase(0, length);
    response.Status = StrToIntDef(response.Head.substr(9, 3), -1);
    return response;
  }

  TRawResponse Request(std::string_view data, bool headRequest = false) {
    Send(data);
    return Read(headRequest);
  }

  // Reads and discards up to `count` bytes; the number read, or -1 once the server has closed.
  long Discard(size_t count, int timeoutMs) {
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, timeoutMs) <= 0) return 0;
    char buffer[65536];
    ssize_t n = ::recv(fd_, buffer, std::min(count, sizeof buffer), 0);
    return n <= 0 ? -1 : static_cast<long>(n);
  }

  // True when the server closes the connection within the time (no further bytes expected).
  bool ClosedWithin(int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      end - std::chrono::steady_clock::now()).count());
      pollfd pfd{fd_, POLLIN, 0};
      if (::poll(&pfd, 1, left < 1 ? 1 : left) <= 0) continue;
      char buffer[4096];
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return true;
    }
    return false;
  }

 private:
  bool Fill(int timeoutMs) {
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, timeoutMs) <= 0) return false;
    char buffer[65536];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  std::string pending_;
};

}  // namespace zel::http::test
