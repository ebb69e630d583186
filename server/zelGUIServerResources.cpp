#include "server/zelGUIServerResources.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEL_SANITIZER_ALLOCATOR 1
// The sanitizer runtime's own count; its allocator replaces glibc's, whose statistics then stay 0.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace zel {

namespace {

struct TCpuTimes {
  bool valid = false;
  double idle = 0;   // idle + iowait
  double total = 0;  // user nice system idle iowait irq softirq steal
};

// The first line of /proc/stat: "cpu  user nice system idle iowait irq softirq steal guest guest_nice"
// in clock ticks. guest and guest_nice are already part of user and nice, so they are not added.
TCpuTimes ParseCpuTimes(std::string_view statText) {
  TCpuTimes times;
  const std::string_view line = statText.substr(0, statText.find('\n'));
  if (line.substr(0, 4) != "cpu ") return times;
  std::istringstream fields{std::string(line.substr(4))};
  double value = 0;
  int count = 0;
  for (; count < 8 && fields >> value; ++count) {
    times.total += value;
    if (count == 3 || count == 4) times.idle += value;
  }
  times.valid = count >= 4;  // kernels before 2.6 stop after idle
  return times;
}

std::string ReadWholeFile(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The previous /proc/stat sample is shared by the whole process: the load is system-wide, so every
// sampler measures from the last sample anyone took.
struct TPreviousCpuSample {
  std::shared_mutex lock;
  std::string statText;
};

TPreviousCpuSample& PreviousCpuSample() {
  static TPreviousCpuSample sample;
  return sample;
}

// Small blocks in use (uordblks) plus the large blocks glibc maps on their own (hblkhd).
int64_t HeapBytesInUse() {
#ifdef ZEL_SANITIZER_ALLOCATOR
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}

// /proc/self/statm, read again from its start through a descriptor kept open (the kernel writes
// the figures anew on every read): total program size, then resident pages.
int64_t ResidentBytes(int statmFd) {
  char text[128];
  const ssize_t n = statmFd < 0 ? -1 : ::pread(statmFd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  text[n] = '\0';
  long long sizePages = 0, residentPages = 0;
  if (std::sscanf(text, "%lld %lld", &sizePages, &residentPages) != 2) return 0;
  return residentPages * static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
}

// Takes a new sample and returns the load since the previous one (0 for the first).
double SampleSystemCpuLoad() {
  std::string current = ReadWholeFile("/proc/stat");
  TPreviousCpuSample& previous = PreviousCpuSample();
  // Taking a sample replaces the previous one, so it needs the writer's side of the lock.
  std::unique_lock lock(previous.lock);
  const double load = CpuLoadBetween(previous.statText, current);
  if (ParseCpuTimes(current).valid) previous.statText = std::move(current);
  return load;
}

}  // namespace

double CpuLoadBetween(std::string_view previousStat, std::string_view currentStat) {
  const TCpuTimes before = ParseCpuTimes(previousStat);
  const TCpuTimes after = ParseCpuTimes(currentStat);
  if (!before.valid || !after.valid) return 0;
  const double idle = after.idle - before.idle;
  const double total = after.total - before.total;
  if (total <= 0) return 0;
  return std::clamp(1.0 - idle / total, 0.0, 1.0);
}

TZelGUIServerResources::TZelGUIServerResources(uint32_t firstSampleMs, uint32_t sampleIntervalMs)
    : sampleIntervalMs_(sampleIntervalMs), statmFd_(::open("/proc/self/statm", O_RDONLY | O_CLOEXEC)) {
  timer_.SetOnTimer([this](TZelThreadTimer& sender) {
    sender.SetInterval(sampleIntervalMs_);  // the first tick comes late, the rest every interval
    SampleCpuLoad();
  });
  timer_.SetInterval(firstSampleMs);
  timer_.SetEnabled(true);
}

TZelGUIServerResources::~TZelGUIServerResources() {
  if (statmFd_ >= 0) ::close(statmFd_);
}

void TZelGUIServerResources::SampleCpuLoad() {
  const double load = SampleSystemCpuLoad();
  std::lock_guard lock(lock_);
  cpuLoad_ = load;
  cpuLoadPeak_ = std::max(cpuLoadPeak_, load);
}

int64_t TZelGUIServerResources::InternalMemory() { return RaisePeak(internalMemoryPeak_, HeapBytesInUse()); }

int64_t TZelGUIServerResources::InternalMemoryPeak() const { return Read(internalMemoryPeak_); }

int64_t TZelGUIServerResources::ProcessMemory() { return RaisePeak(processMemoryPeak_, ResidentBytes(statmFd_)); }

void TZelGUIServerResources::RecordMemoryPeaks() {
  ProcessMemory();
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(lock_);
    if (now - lastHeapPeak_ < std::chrono::milliseconds(kHeapPeakIntervalMs)) return;
    lastHeapPeak_ = now;
  }
  InternalMemory();
}

int64_t TZelGUIServerResources::ProcessMemoryPeak() const { return Read(processMemoryPeak_); }

double TZelGUIServerResources::CpuLoad() const { return Read(cpuLoad_); }

double TZelGUIServerResources::CpuLoadPeak() const { return Read(cpuLoadPeak_); }

}  // namespace zel
