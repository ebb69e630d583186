// The server's running counters, each a current value with the largest value seen: sessions,
// requests in progress, open connections, the eraser queue, worker threads, bytes sent and received,
// and the last compression ratio. Updated from request threads, the session list, the worker pool
// and the cache eraser at once, so every field is atomic; the web monitor reads them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace zel {

// The counter kinds; the numbers are the ones callers pass to Count and SetCounter.
enum TZelStatKind : int {
  skSessions = 0,             // +1 per created session, -1 per destroyed one
  skSessionsToDestroy = 1,    // sessions kept for deferred destruction
  skPurgeQueue = 2,           // eraser queue length ("Purged Files/Folders")
  skRequests = 3,             // session requests in progress
  skBytesSent = 4,            // 64-bit total, no peak
  skBytesReceived = 5,        // 64-bit total, no peak
  skConnections = 6,          // open HTTP connections
  skWorkersCreated = 11,      // set by the session manager
  skWorkersBusy = 12,         // set by the session manager
  skWorkersIdle = 13,         // set by the session manager
  skMonitorSessions = 14,     // sessions of the web monitor, no peak
};

class TZelGUIServerStats {
 public:
  // Kinds 3, 6, 14: a value below 1 decrements, any other increments by one.
  // Kinds 0, 1, 2: the value is added. Kinds 4, 5: the value is added to the 64-bit total.
  // Increments raise the peak (not for 14). Other kinds are ignored.
  void Count(TZelStatKind kind, int64_t value);
  // Kinds 11, 12 and 13 only: sets the current value and raises the peak.
  void SetCounter(TZelStatKind kind, int32_t value);

  // Current value of any kind (the totals for 4 and 5); 0 for unknown kinds.
  int64_t Current(TZelStatKind kind) const;
  // Largest current value seen; 0 for kinds without a peak.
  int32_t Peak(TZelStatKind kind) const;

  int64_t BytesSent() const { return bytesSent_.load(std::memory_order_relaxed); }
  int64_t BytesReceived() const { return bytesReceived_.load(std::memory_order_relaxed); }

  // The compression ratio (0..1), copied in after every file and session response.
  double CompressionRatio() const { return compressionRatio_.load(std::memory_order_relaxed); }
  void SetCompressionRatio(double ratio) { compressionRatio_.store(ratio, std::memory_order_relaxed); }

 private:
  struct TCounter {
    std::atomic<int32_t> current{0};
    std::atomic<int32_t> peak{0};
  };
  static constexpr int kKinds = 15;

  static bool Valid(TZelStatKind kind) { return kind >= 0 && kind < kKinds; }
  static bool HasPeak(TZelStatKind kind) {
    return kind != skBytesSent && kind != skBytesReceived && kind != skMonitorSessions;
  }
  void RaisePeak(TZelStatKind kind, int32_t value);

  std::array<TCounter, kKinds> counters_{};
  // 64-bit atomics instead of a lock: on every 64-bit target these are single lock-free additions.
  std::atomic<int64_t> bytesSent_{0};
  std::atomic<int64_t> bytesReceived_{0};
  std::atomic<double> compressionRatio_{0.0};
};

}  // namespace zel
