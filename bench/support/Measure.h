// What the benchmarks read off the process and off their timing loops: resident memory
// (/proc/self/statm), the thread count (/proc/self/status), the load average and latency
// percentiles.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zel::bench {

// Resident set of this process in bytes (second field of /proc/self/statm, in pages).
inline int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t sizePages = 0, residentPages = 0;
  statm >> sizePages >> residentPages;
  return residentPages * ::sysconf(_SC_PAGESIZE);
}

// Threads of this process ("Threads:" line of /proc/self/status).
inline int ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return 0;
}

// The one-minute load average (/proc/loadavg), as text.
inline std::string LoadAverage() {
  std::string one;
  std::ifstream("/proc/loadavg") >> one;
  return one;
}

// Durations of one timed operation, in microseconds.
class TLatencies {
 public:
  using Clock = std::chrono::steady_clock;

  void Add(Clock::time_point start, Clock::time_point end) {
    FSamples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  // The value below which the fraction p of the samples lie (nearest rank); 0 without samples.
  double Percentile(double p) {
    if (FSamples.empty()) return 0;
    std::sort(FSamples.begin(), FSamples.end());
    const size_t rank = static_cast<size_t>(p * static_cast<double>(FSamples.size() - 1) + 0.5);
    return FSamples[std::min(rank, FSamples.size() - 1)];
  }
  void Merge(const TLatencies& other) { FSamples.insert(FSamples.end(), other.FSamples.begin(), other.FSamples.end()); }
  size_t Count() const { return FSamples.size(); }
  void Reserve(size_t n) { FSamples.reserve(n); }

 private:
  std::vector<double> FSamples;
};

}  // namespace zel::bench
