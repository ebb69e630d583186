// A TCP socket with deadlines, usable as the lowest layer under Beast's HTTP reads and asio's TLS
// stream. asio's own blocking reads wait forever, so the socket runs non-blocking and every wait is
// a poll() bounded by the current limit; shutting the socket down from another thread wakes it.
#pragma once

#include <poll.h>

#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/system_error.hpp>
#include <chrono>

namespace zel::http {

class TSocketStream {
 public:
  using Clock = std::chrono::steady_clock;
  using executor_type = boost::asio::ip::tcp::socket::executor_type;
  using lowest_layer_type = boost::asio::ip::tcp::socket;

  // Takes an accepted socket; switches it to non-blocking mode and turns Nagle off.
  explicit TSocketStream(boost::asio::ip::tcp::socket socket);

  executor_type get_executor() { return socket_.get_executor(); }
  lowest_layer_type& lowest_layer() { return socket_; }
  const lowest_layer_type& lowest_layer() const { return socket_; }
  int NativeHandle() { return socket_.native_handle(); }

  // Reads end with timed_out at `deadline` (absolute), or after `pauseMs` without any data
  // (per call; negative: no pause limit). Writes end after `pauseMs` the peer does not read.
  void SetReadLimits(Clock::time_point deadline, int pauseMs);
  void SetWritePause(int pauseMs) { writePauseMs_ = pauseMs; }

  template <class MutableBuffers>
  size_t read_some(const MutableBuffers& buffers, boost::system::error_code& ec) {
    Clock::time_point limit = ReadLimit();
    for (;;) {
      size_t n = socket_.read_some(buffers, ec);
      if (ec != boost::asio::error::would_block) return n;
      if (!Wait(POLLIN, limit, ec)) return 0;
    }
  }
  template <class MutableBuffers>
  size_t read_some(const MutableBuffers& buffers) {
    boost::system::error_code ec;
    size_t n = read_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }

  template <class ConstBuffers>
  size_t write_some(const ConstBuffers& buffers, boost::system::error_code& ec) {
    Clock::time_point limit = PauseLimit(writePauseMs_);
    for (;;) {
      size_t n = socket_.write_some(buffers, ec);
      if (ec != boost::asio::error::would_block) return n;
      if (!Wait(POLLOUT, limit, ec)) return 0;
    }
  }
  template <class ConstBuffers>
  size_t write_some(const ConstBuffers& buffers) {
    boost::system::error_code ec;
    size_t n = write_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }

  // Sends our FIN, then discards what the peer still sends for a short while, so that a response
  // written just before is not destroyed by a reset when unread request bytes remain.
  void Linger();
  void Close();

 private:
  static Clock::time_point PauseLimit(int pauseMs);
  Clock::time_point ReadLimit() const;
  // Waits for `events` until `limit`; false with ec set on time-out or poll failure.
  bool Wait(short events, Clock::time_point limit, boost::system::error_code& ec);

  boost::asio::ip::tcp::socket socket_;
  Clock::time_point readDeadline_ = Clock::time_point::max();
  int readPauseMs_ = -1;
  int writePauseMs_ = -1;
};

}  // namespace zel::http
