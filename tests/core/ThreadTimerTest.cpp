#include "platform/core/ThreadTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zel {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Generous: only a timer that never ticks comes near it.
constexpr auto kPatience = std::chrono::seconds(20);

// Records the time of every tick and lets the test wait for a number of them.
class TickLog {
 public:
  void Tick() {
    std::lock_guard lock(mutex_);
    times_.push_back(Clock::now());
    cond_.notify_all();
  }
  bool WaitFor(size_t count) {
    std::unique_lock lock(mutex_);
    return cond_.wait_for(lock, kPatience, [&] { return times_.size() >= count; });
  }
  std::vector<Clock::time_point> Times() {
    std::lock_guard lock(mutex_);
    return times_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<Clock::time_point> times_;
};

// The handler lengthens the interval on the first tick: the next tick must wait the new interval
// from the end of the first one, not come at once because the interval changed.
TEST(ThreadTimerTest, FirstDelayThenTheIntervalSetInsideTheHandler) {
  constexpr uint32_t kFirstMs = 100, kThenMs = 150;
  TickLog log;
  TZelThreadTimer timer;
  timer.SetOnTimer([&](TZelThreadTimer& sender) {
    sender.SetInterval(kThenMs);
    log.Tick();
  });
  timer.SetInterval(kFirstMs);
  const auto enabledAt = Clock::now();
  timer.SetEnabled(true);
  ASSERT_TRUE(log.WaitFor(4));
  timer.SetEnabled(false);

  const auto times = log.Times();
  EXPECT_GE(times[0] - enabledAt, milliseconds(kFirstMs));
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], milliseconds(kThenMs)) << i;
  EXPECT_EQ(timer.Interval(), kThenMs);
}

// A shorter interval set from another thread replaces a long wait at once; so does Trigger.
TEST(ThreadTimerTest, IntervalChangeAndTriggerCutALongWaitShort) {
  TickLog log;
  TZelThreadTimer timer;
  timer.SetOnTimer([&](TZelThreadTimer&) { log.Tick(); });
  timer.SetInterval(3'600'000);
  timer.SetEnabled(true);
  timer.Trigger();
  ASSERT_TRUE(log.WaitFor(1));
  timer.SetInterval(5);
  EXPECT_TRUE(log.WaitFor(3));
}

TEST(ThreadTimerTest, DestructionDoesNotWaitForTheInterval) {
  {
    TZelThreadTimer never;  // no thread at all
  }
  {
    TZelThreadTimer waiting;
    waiting.SetOnTimer([](TZelThreadTimer&) {});
    waiting.SetInterval(3'600'000);
    waiting.SetEnabled(true);
  }
  {
    TZelThreadTimer idle;  // thread started, then parked disabled
    idle.SetOnTimer([](TZelThreadTimer&) {});
    idle.SetEnabled(true);
    idle.SetEnabled(false);
  }
  SUCCEED();  // a hang here ends in the test's time-out
}

TEST(ThreadTimerTest, AFailingHandlerStopsItsTimerAndLeavesTheMessage) {
  TickLog reports, ticks;
  std::string reportedContext, reportedMessage;
  bool fail = true;  // touched by the timer thread only while the test waits
  TZelThreadTimer timer;
  timer.SetOnTimer([&](TZelThreadTimer&) {
    if (fail) throw std::runtime_error("sampler broke");
    ticks.Tick();
  });
  timer.SetOnException([&](TZelThreadTimer&, const std::exception& e, const std::string& context) {
    reportedContext = context;
    reportedMessage = e.what();
    reports.Tick();
  });
  timer.SetInterval(1);
  timer.SetEnabled(true);
  ASSERT_TRUE(reports.WaitFor(1));
  // The report comes after the timer was disabled, so the state is settled here.
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.ExceptionMsg(), "sampler broke");
  EXPECT_EQ(reportedContext, "TZelThreadTimer.OnTimer");
  EXPECT_EQ(reportedMessage, "sampler broke");

  // Enabling again clears the message and the timer ticks again.
  fail = false;
  timer.SetEnabled(true);
  EXPECT_EQ(timer.ExceptionMsg(), "");
  EXPECT_TRUE(ticks.WaitFor(2));
}

TEST(ThreadTimerTest, SettingTheHandlerDisables) {
  TZelThreadTimer timer;
  timer.SetOnTimer([](TZelThreadTimer&) {});
  timer.SetEnabled(true);
  EXPECT_TRUE(timer.Enabled());
  timer.SetOnTimer([](TZelThreadTimer&) {});
  EXPECT_FALSE(timer.Enabled());
}

}  // namespace
}  // namespace zel
