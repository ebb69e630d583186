/*
 * Turns the stream's deadline, pause limits and minimum rates into points in time, and waits on
 * the socket until such a limit. The header's read_some and write_some take the earliest limit
 * once per call, try the socket first and come to Wait only on would_block, so data already there
 * is delivered even past the deadline. The rates count moved bytes across calls.
 */
#include "platform/http/SocketStream.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace zel::http {

namespace asio = boost::asio;
using boost::system::error_code;

TSocketStream::TSocketStream(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {
  error_code ec;
  socket_.non_blocking(true, ec);
  socket_.set_option(asio::ip::tcp::no_delay(true), ec);
}

void TSocketStream::SetReadLimits(Clock::time_point deadline, int pauseMs) {
  readDeadline_ = deadline;
  readPauseMs_ = pauseMs;
  readRate_.Stop();
}

void TSocketStream::TMinRate::Start(int bytesPerSecond, int graceMs) {
  bytesPerSecond_ = std::max(0, bytesPerSecond);
  // The grace is taken as a head start of the clock: the limit is start + grace + moved / rate.
  start_ = Clock::now() + std::chrono::milliseconds(std::max(0, graceMs));
  moved_ = 0;
}

// For example, 20000 bytes moved at 1000 per second give 20000 ms; with a grace of 5000 ms the
// limit lies 25 s after Start.
TSocketStream::Clock::time_point TSocketStream::TMinRate::Limit() const {
  if (bytesPerSecond_ <= 0) return Clock::time_point::max();
  // Capped, so the sum cannot overflow the clock for any number of bytes.
  const uint64_t ms = std::min<uint64_t>(moved_ * 1000 / static_cast<uint64_t>(bytesPerSecond_), uint64_t{1} << 40);
  return start_ + std::chrono::milliseconds(ms);
}

// A pause of 0 gives a limit of now, so the call succeeds only if the socket is ready at once.
TSocketStream::Clock::time_point TSocketStream::PauseLimit(int pauseMs) {
  if (pauseMs < 0) return Clock::time_point::max();
  return Clock::now() + std::chrono::milliseconds(pauseMs);
}

TSocketStream::Clock::time_point TSocketStream::ReadLimit() const {
  return std::min({readDeadline_, PauseLimit(readPauseMs_), readRate_.Limit()});
}

bool TSocketStream::Wait(short events, Clock::time_point limit, error_code& ec) {
  for (;;) {
    int timeoutMs = -1;
    if (limit != Clock::time_point::max()) {
      // Rounded up, so that 0.4 ms left still waits 1 ms instead of counting as timed out.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(limit - Clock::now()).count();
      if (left <= 0) {
        ec = asio::error::timed_out;
        return false;
      }
      // poll takes an int, so a long wait is cut to 2^30 ms, about 12 days. When that or a signal
      // ends poll early, the loop works out the time left anew.
      timeoutMs = static_cast<int>(std::min<long long>(left, 1 << 30));
    }
    pollfd pfd{socket_.native_handle(), events, 0};
    int rc = ::poll(&pfd, 1, timeoutMs);
    if (rc > 0) return true;  // readiness, hang-up or error: the next call reports which
    if (rc < 0 && errno != EINTR) {
      ec = error_code(errno, boost::system::system_category());
      return false;
    }
  }
}

void TSocketStream::Linger() {
  error_code ec;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  if (ec) return;
  Clock::time_point limit = Clock::now() + std::chrono::milliseconds(500);
  char sink[4096];
  size_t discarded = 0;
  // The 500 ms are checked only when no data is ready; a peer that sends without a gap is stopped
  // by this 1 MiB bound.
  while (discarded < (1u << 20)) {
    size_t n = socket_.read_some(asio::buffer(sink), ec);
    if (ec == asio::error::would_block) {
      if (!Wait(POLLIN, limit, ec)) return;
      continue;
    }
    if (ec) return;
    discarded += n;
  }
}

void TSocketStream::Close() {
  error_code ec;
  socket_.close(ec);
}

}  // namespace zel::http
