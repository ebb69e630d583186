// A TCP socket with deadlines, usable as the lowest layer under Beast's HTTP reads and asio's TLS
// stream. asio's own blocking reads wait forever, so the socket runs non-blocking and every wait is
// a poll() bounded by the current limit; shutting the socket down from another thread wakes it.
#pragma once

#include <poll.h>

#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/system_error.hpp>
#include <algorithm>
#include <chrono>
#include <cstdint>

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
  // Setting the read limits ends a minimum read rate.
  void SetReadLimits(Clock::time_point deadline, int pauseMs);
  void SetWritePause(int pauseMs) { writePauseMs_ = pauseMs; }
  // From now on, reads (writes) end with timed_out once fewer than `bytesPerSecond` have moved on
  // average after `graceMs`: the allowed time grows with every byte. bytesPerSecond 0: no rate.
  void SetMinReadRate(int bytesPerSecond, int graceMs) { readRate_.Start(bytesPerSecond, graceMs); }
  void SetMinWriteRate(int bytesPerSecond, int graceMs) { writeRate_.Start(bytesPerSecond, graceMs); }

  template <class MutableBuffers>
  size_t read_some(const MutableBuffers& buffers, boost::system::error_code& ec) {
    Clock::time_point limit = ReadLimit();
    for (;;) {
      size_t n = socket_.read_some(buffers, ec);
      if (ec != boost::asio::error::would_block) {
        readRate_.Moved(n);
        return n;
      }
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
    Clock::time_point limit = std::min(PauseLimit(writePauseMs_), writeRate_.Limit());
    for (;;) {
      size_t n = socket_.write_some(buffers, ec);
      if (ec != boost::asio::error::would_block) {
        writeRate_.Moved(n);
        return n;
      }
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
  // A minimum average rate: the time by which the bytes moved so far had to move at the least.
  class TMinRate {
   public:
    void Start(int bytesPerSecond, int graceMs);
    void Stop() { bytesPerSecond_ = 0; }
    void Moved(size_t n) { moved_ += n; }
    Clock::time_point Limit() const;

   private:
    int bytesPerSecond_ = 0;
    Clock::time_point start_;
    uint64_t moved_ = 0;
  };

  static Clock::time_point PauseLimit(int pauseMs);
  Clock::time_point ReadLimit() const;
  // Waits for `events` until `limit`; false with ec set on time-out or poll failure.
  bool Wait(short events, Clock::time_point limit, boost::system::error_code& ec);

  boost::asio::ip::tcp::socket socket_;
  Clock::time_point readDeadline_ = Clock::time_point::max();
  int readPauseMs_ = -1;
  int writePauseMs_ = -1;
  TMinRate readRate_, writeRate_;
};

}  // namespace zel::http
