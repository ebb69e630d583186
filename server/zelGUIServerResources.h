// What the server process uses of the machine: heap memory handed out, resident memory, system-wide
// CPU load (sampled every second by a thread timer) and GDI objects, each with the largest value
// seen. The web monitor shows them; the dispatcher reads them before creating a session.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "platform/core/ThreadTimer.h"
#include "server/zelGUIServerUtils.h"

namespace zel {

// System-wide CPU load between two samples of /proc/stat's text, from its first "cpu" line:
// 1 - (idle + iowait time passed) / (all time passed), clamped to 0..1. An empty or unreadable
// previous sample (the first one), or no time passed, gives 0.
double CpuLoadBetween(std::string_view previousStat, std::string_view currentStat);

class TZelGUIServerResources {
 public:
  static constexpr uint32_t kFirstSampleMs = 5000;
  static constexpr uint32_t kSampleIntervalMs = 1000;

  // Starts the CPU sampler: first tick after firstSampleMs, then every sampleIntervalMs.
  explicit TZelGUIServerResources(uint32_t firstSampleMs = kFirstSampleMs,
                                  uint32_t sampleIntervalMs = kSampleIntervalMs);
  ~TZelGUIServerResources();  // stops the sampler at once
  TZelGUIServerResources(const TZelGUIServerResources&) = delete;
  TZelGUIServerResources& operator=(const TZelGUIServerResources&) = delete;

  // Bytes the heap allocator has handed out and not taken back; raises the peak.
  int64_t InternalMemory();
  int64_t InternalMemoryPeak() const;
  // Resident set size of the process in bytes; raises the peak.
  int64_t ProcessMemory();
  int64_t ProcessMemoryPeak() const;
  // Raises both memory peaks, for every new session. The resident set is one read; the heap figure
  // walks the allocator's free lists in every arena (tens of microseconds on a busy heap), so it is
  // taken again only after kHeapPeakIntervalMs.
  static constexpr uint32_t kHeapPeakIntervalMs = 100;
  void RecordMemoryPeaks();
  // The last sampled load (0 to 1) and the largest sampled so far.
  double CpuLoad() const;
  double CpuLoadPeak() const;
  // GDI objects exist only on Windows: a Linux process holds none, so these are always 0 and the
  // MaxGDIObjects limit never refuses a session here.
  int GdiObjects() { return 0; }
  int GdiObjectsPeak() const { return 0; }

  // The timer that samples the CPU load, for hooking its exception report.
  TZelThreadTimer& SampleTimer() { return timer_; }

 private:
  void SampleCpuLoad();

  // Raises peak to value when it is larger, under the lock; returns value.
  template <typename T>
  T RaisePeak(T& peak, T value) {
    std::lock_guard lock(lock_);
    if (value > peak) peak = value;
    return value;
  }
  template <typename T>
  T Read(const T& figure) const {
    std::lock_guard lock(lock_);
    return figure;
  }

  const uint32_t sampleIntervalMs_;
  const int statmFd_;  // /proc/self/statm, open for the object's life: one read per sample
  mutable TZelCriticalSection lock_;  // guards the figures below
  int64_t internalMemoryPeak_ = 0;
  int64_t processMemoryPeak_ = 0;
  double cpuLoad_ = 0;
  double cpuLoadPeak_ = 0;
  std::chrono::steady_clock::time_point lastHeapPeak_{};
  TZelThreadTimer timer_;  // last: stopped before the figures it writes go away
};

}  // namespace zel
