/*
 * Updates and reads the counters without a lock: a change is one relaxed atomic operation, then a
 * separate step lifts the peak where the kind has one. A reader can therefore briefly see a
 * current value above its peak. Byte totals bypass the counter array and live in 64-bit fields.
 */
#include "server/zelGUIServerStats.h"

namespace zel {

void TZelGUIServerStats::RaisePeak(TZelStatKind kind, int32_t value) {
  if (!HasPeak(kind)) return;
  std::atomic<int32_t>& peak = counters_[kind].peak;
  // One compare-and-exchange step per attempt: when threads race, the largest value stays.
  int32_t seen = peak.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so the test repeats against the newer peak: with value 7 and
  // seen 5, a rival's 9 ends the loop and stays.
  while (value > seen && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

void TZelGUIServerStats::Count(TZelStatKind kind, int64_t value) {
  switch (kind) {
    case skRequests:
    case skConnections:
    case skMonitorSessions:
      if (value < 1) {
        counters_[kind].current.fetch_sub(1, std::memory_order_relaxed);
      } else {
        // fetch_add returns the value before the addition, so the + 1 gives the count this call
        // itself reached; a separate load could miss a short-lived peak.
        RaisePeak(kind, counters_[kind].current.fetch_add(1, std::memory_order_relaxed) + 1);
      }
      break;
    case skSessions:
    case skSessionsToDestroy:
    case skPurgeQueue: {
      const auto delta = static_cast<int32_t>(value);
      RaisePeak(kind, counters_[kind].current.fetch_add(delta, std::memory_order_relaxed) + delta);
      break;
    }
    case skBytesSent:
      bytesSent_.fetch_add(value, std::memory_order_relaxed);
      break;
    case skBytesReceived:
      bytesReceived_.fetch_add(value, std::memory_order_relaxed);
      break;
    default:
      break;
  }
}

void TZelGUIServerStats::SetCounter(TZelStatKind kind, int32_t value) {
  if (kind != skWorkersCreated && kind != skWorkersBusy && kind != skWorkersIdle) return;
  counters_[kind].current.store(value, std::memory_order_relaxed);
  RaisePeak(kind, value);
}

int64_t TZelGUIServerStats::Current(TZelStatKind kind) const {
  if (kind == skBytesSent) return BytesSent();
  if (kind == skBytesReceived) return BytesReceived();
  if (!Valid(kind)) return 0;
  return counters_[kind].current.load(std::memory_order_relaxed);
}

int32_t TZelGUIServerStats::Peak(TZelStatKind kind) const {
  if (!Valid(kind) || !HasPeak(kind)) return 0;
  return counters_[kind].peak.load(std::memory_order_relaxed);
}

}  // namespace zel
