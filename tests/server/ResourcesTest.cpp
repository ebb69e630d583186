/*
 * Tests the load, memory and object figures that the server reports about itself. The load formula
 * is checked as a plain function on pairs of text samples, the memory figures by holding a 64 MiB
 * block and watching them move, and the sampler on its real timer. The limits on time and size are
 * loose, to leave room for slow machines and unrelated allocations.
 */
#include "server/zelGUIServerResources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace zel {
namespace {

// One row: two samples in the layout of /proc/stat and the load expected between them, which is
// the growth of the busy fields divided by the growth of busy and idle fields together. In "half
// busy" user and system grow by 50 each and idle by 100, so 100 / 200 = 0.5.
struct LoadCase {
  const char* name;
  const char* previous;
  const char* current;
  double load;
};

// Fields: user nice system idle iowait irq softirq steal guest guest_nice.
const LoadCase kLoadCases[] = {
    {"first sample", "", "cpu  100 0 100 800 0 0 0 0 0 0\n", 0.0},
    {"half busy", "cpu  100 0 100 800 0 0 0 0 0 0\n", "cpu  150 0 150 900 0 0 0 0 0 0\n", 0.5},
    {"iowait counts as idle", "cpu  0 0 0 0 0 0 0 0\n", "cpu  25 0 0 50 25 0 0 0\n", 0.25},
    {"every field but guest counts", "cpu  0 0 0 0 0 0 0 0 0 0\n", "cpu  10 10 10 40 0 10 10 10 500 500\n",
     0.6},
    {"all idle", "cpu  1 1 1 1 1 1 1 1\n", "cpu  1 1 1 101 1 1 1 1\n", 0.0},
    {"all busy", "cpu  1 1 1 1 1 1 1 1\n", "cpu  101 1 1 1 1 1 1 1\n", 1.0},
    {"idle ran backwards: above 1 clamps", "cpu  0 0 0 500 0 0 0 0\n", "cpu  200 0 0 400 0 0 0 0\n", 1.0},
    {"busy ran backwards: below 0 clamps", "cpu  500 0 0 0 0 0 0 0\n", "cpu  400 0 0 200 0 0 0 0\n", 0.0},
    {"no time passed", "cpu  5 0 5 90 0 0 0 0\n", "cpu  5 0 5 90 0 0 0 0\n", 0.0},
    {"only the first line counts", "cpu  0 0 0 0 0 0 0 0\ncpu0 0 0 0 0\n",
     "cpu  30 0 0 70 0 0 0 0\ncpu0 999 0 0 0\n", 0.3},
    {"per-CPU line is not the total", "cpu0 0 0 0 0 0 0 0 0\n", "cpu0 50 0 0 50 0 0 0 0\n", 0.0},
    {"unreadable current", "cpu  0 0 0 0 0 0 0 0\n", "garbage", 0.0},
    {"too few fields", "cpu  0 0\n", "cpu  50 50\n", 0.0},
};

// A result outside 0 to 1 is clamped: with user up 200 and idle down 100 the quotient is 200 / 100
// = 2, reported as 1. Samples that cannot be compared (empty, unreadable, too short, no time
// passed) give 0 instead of an error.
TEST(ResourcesTest, CpuLoadBetweenTwoSamples) {
  for (const LoadCase& c : kLoadCases)
    EXPECT_NEAR(CpuLoadBetween(c.previous, c.current), c.load, 1e-9) << c.name;
}

TEST(ResourcesTest, MemoryFiguresArePlausibleAndPeaksNeverFall) {
  TZelGUIServerResources resources;
  const int64_t process = resources.ProcessMemory();
  EXPECT_GT(process, 1 << 20);              // a running test binary holds more than 1 MiB
  EXPECT_LT(process, int64_t{1} << 40);     // and far less than 1 TiB
  const int64_t before = resources.InternalMemory();
  EXPECT_GT(before, 0);

  constexpr size_t kBlock = 64 << 20;
  int64_t during = 0;
  {
    auto block = std::make_unique<char[]>(kBlock);
    block[0] = block[kBlock - 1] = 1;
    during = resources.InternalMemory();
    EXPECT_GE(during, before + static_cast<int64_t>(kBlock) / 2);
  }
  const int64_t after = resources.InternalMemory();
  EXPECT_LT(after, during);
  EXPECT_GE(resources.InternalMemoryPeak(), during);
  EXPECT_GE(resources.ProcessMemoryPeak(), process);

  EXPECT_EQ(resources.GdiObjects(), 0);
  EXPECT_EQ(resources.GdiObjectsPeak(), 0);
}

// A new session raises both peaks, but the heap (a walk of the allocator's free lists) is read again
// only once the interval has passed.
TEST(ResourcesTest, SessionPeaksReadTheHeapAtMostOncePerInterval) {
  using Clock = std::chrono::steady_clock;
  TZelGUIServerResources resources;
  // Taken before the recording, so the time measured below is never shorter than the time since
  // the recording. If it is under the interval, the heap must not have been read again.
  const auto firstRecord = Clock::now();
  resources.RecordMemoryPeaks();
  const int64_t firstPeak = resources.InternalMemoryPeak();
  EXPECT_GT(firstPeak, 0);
  EXPECT_GT(resources.ProcessMemoryPeak(), 0);

  constexpr size_t kBlock = 64 << 20;
  auto block = std::make_unique<char[]>(kBlock);
  block[0] = block[kBlock - 1] = 1;
  resources.RecordMemoryPeaks();
  const auto interval = std::chrono::milliseconds(TZelGUIServerResources::kHeapPeakIntervalMs);
  if (Clock::now() - firstRecord < interval) {
    EXPECT_EQ(resources.InternalMemoryPeak(), firstPeak);
  }

  std::this_thread::sleep_for(interval + std::chrono::milliseconds(10));
  resources.RecordMemoryPeaks();
  EXPECT_GE(resources.InternalMemoryPeak(), firstPeak + static_cast<int64_t>(kBlock) / 2);
}

// The first tick switches the sampler to its steady interval and leaves a load between 0 and 1.
TEST(ResourcesTest, SamplerTicksFirstAfterTheDelayThenEveryInterval) {
  // Taken before the constructor starts the timer, so the measured time cannot come out below the
  // 20 ms delay.
  const auto created = std::chrono::steady_clock::now();
  TZelGUIServerResources resources(20, 5);
  EXPECT_EQ(resources.SampleTimer().Interval(), 20u);
  // If the sampler does not tick, the loop ends at this time and the ASSERT below fails, instead
  // of the test looping for ever.
  const auto deadline = created + std::chrono::seconds(20);
  while (resources.SampleTimer().Interval() != 5u && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(resources.SampleTimer().Interval(), 5u);
  EXPECT_GE(std::chrono::steady_clock::now() - created, std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a few more samples

  const double load = resources.CpuLoad();
  EXPECT_GE(load, 0.0);
  EXPECT_LE(load, 1.0);
  // The load is read first: a sample taken in between can raise the peak but not lower it, so this
  // order keeps the comparison valid.
  EXPECT_GE(resources.CpuLoadPeak(), load);
  EXPECT_LE(resources.CpuLoadPeak(), 1.0);
}

TEST(ResourcesTest, DestroyedBeforeTheFirstSample) {
  TZelGUIServerResources resources;  // first sample due in 5 s
  EXPECT_EQ(resources.CpuLoad(), 0.0);
}  // a hang here ends in the test's time-out

}  // namespace
}  // namespace zel
