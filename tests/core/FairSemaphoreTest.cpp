// The fair gate: at most its limit of holders, waiters admitted strictly in the order they came.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/Events.h"

namespace zel {
namespace {

// Polls until the condition holds (at most 10 s).
template <typename F>
bool Eventually(F condition) {
  for (int i = 0; i < 1000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return condition();
}

TEST(FairSemaphoreTest, WaitersAreAdmittedInTheOrderTheyCame) {
  TFairSemaphore gate(1);
  gate.Acquire();
  std::mutex lock;
  std::vector<int> order;
  std::vector<std::thread> waiters;
  // Each waiter is queued before the next one starts, so their arrival order is known.
  for (int i = 0; i < 5; ++i) {
    waiters.emplace_back([&, i] {
      gate.Acquire();
      {
        std::lock_guard guard(lock);
        order.push_back(i);
      }
      gate.Release();
    });
    ASSERT_TRUE(Eventually([&] { return gate.Waiting() == i + 1; }));
  }
  EXPECT_EQ(gate.InUse(), 1);
  gate.Release();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(gate.InUse(), 0);
}

TEST(FairSemaphoreTest, NoMoreThanTheLimitHoldAtOnceAndARaisedLimitLetsWaitersIn) {
  TFairSemaphore gate(3);
  std::atomic<int> inside{0}, most{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&] {
      for (int round = 0; round < 50; ++round) {
        gate.Acquire();
        const int now = ++inside;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::yield();
        --inside;
        gate.Release();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_LE(most.load(), 3);
  EXPECT_GE(most.load(), 1);

  gate.SetLimit(1);
  gate.Acquire();
  std::thread waiter([&] {
    gate.Acquire();
    gate.Release();
  });
  ASSERT_TRUE(Eventually([&] { return gate.Waiting() == 1; }));
  gate.SetLimit(2);  // the waiter gets in while the first holder still holds
  waiter.join();
  gate.Release();
  EXPECT_EQ(gate.InUse(), 0);
}

TEST(FairSemaphoreTest, NoLimitAdmitsEveryoneAtOnce) {
  TFairSemaphore gate(0);
  for (int i = 0; i < 100; ++i) gate.Acquire();
  EXPECT_EQ(gate.InUse(), 100);
  EXPECT_EQ(gate.Waiting(), 0);
  for (int i = 0; i < 100; ++i) gate.Release();
}

}  // namespace
}  // namespace zel
