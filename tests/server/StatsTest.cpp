#include "server/zelGUIServerStats.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

namespace zel {
namespace {

TEST(StatsTest, CountRulesPerKind) {
  TZelGUIServerStats stats;
  // Up/down kinds: any value of 1 or more is +1, below 1 is -1.
  stats.Count(skRequests, 5);
  stats.Count(skRequests, 1);
  stats.Count(skRequests, 0);
  EXPECT_EQ(stats.Current(skRequests), 1);
  EXPECT_EQ(stats.Peak(skRequests), 2);
  stats.Count(skMonitorSessions, 1);
  stats.Count(skMonitorSessions, 1);
  EXPECT_EQ(stats.Current(skMonitorSessions), 2);
  EXPECT_EQ(stats.Peak(skMonitorSessions), 0);  // no peak kept

  // Additive kinds.
  stats.Count(skPurgeQueue, 3);
  stats.Count(skPurgeQueue, -2);
  EXPECT_EQ(stats.Current(skPurgeQueue), 1);
  EXPECT_EQ(stats.Peak(skPurgeQueue), 3);

  // 64-bit totals, past what 32 bits hold.
  stats.Count(skBytesSent, 3'000'000'000);
  stats.Count(skBytesSent, 3'000'000'000);
  stats.Count(skBytesReceived, 42);
  EXPECT_EQ(stats.BytesSent(), 6'000'000'000);
  EXPECT_EQ(stats.Current(skBytesSent), 6'000'000'000);
  EXPECT_EQ(stats.Current(skBytesReceived), 42);
  EXPECT_EQ(stats.Peak(skBytesSent), 0);

  // Set counters keep the largest value as peak.
  stats.SetCounter(skWorkersBusy, 9);
  stats.SetCounter(skWorkersBusy, 4);
  EXPECT_EQ(stats.Current(skWorkersBusy), 4);
  EXPECT_EQ(stats.Peak(skWorkersBusy), 9);
  stats.SetCounter(skSessions, 100);  // not a set counter
  EXPECT_EQ(stats.Current(skSessions), 0);

  stats.SetCompressionRatio(0.75);
  EXPECT_DOUBLE_EQ(stats.CompressionRatio(), 0.75);
}

// Every thread is inside its request before any leaves: the peak must be exactly the thread count,
// whatever order the peak updates land in.
TEST(StatsTest, PeakRaceKeepsTheLargestValue) {
  constexpr int kThreads = 16;
  constexpr int kRounds = 200;
  TZelGUIServerStats stats;
  std::barrier sync(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        stats.Count(skRequests, 1);
        stats.SetCounter(skWorkersCreated, round * kThreads + t);
        sync.arrive_and_wait();
        stats.Count(skRequests, 0);
        sync.arrive_and_wait();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(stats.Current(skRequests), 0);
  EXPECT_EQ(stats.Peak(skRequests), kThreads);
  EXPECT_EQ(stats.Peak(skWorkersCreated), kRounds * kThreads - 1);
}

}  // namespace
}  // namespace zel
