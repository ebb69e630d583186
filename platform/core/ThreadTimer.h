// A server-side timer: calls OnTimer on a thread of its own, independent of any session, every
// Interval milliseconds while enabled. The handler may change the interval (or disable the timer)
// from inside a tick; the destructor stops the thread at once, even in the middle of a long wait.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

#include "platform/core/Threads.h"

namespace zel {

class TZelThreadTimer {
 public:
  using TTimerEvent = std::function<void(TZelThreadTimer& sender)>;
  // Told about an exception that escaped OnTimer; context is "TZelThreadTimer.OnTimer".
  using TExceptionReport =
      std::function<void(TZelThreadTimer& sender, const std::exception& e, const std::string& context)>;

  // The thread only waits and calls the handler, so a small stack does; it is created on the first
  // enabling, so a timer that never runs costs no thread.
  static constexpr size_t kDefaultStackBytes = 256 * 1024;

  explicit TZelThreadTimer(size_t stackBytes = kDefaultStackBytes);
  // Stops the thread without waiting for the current interval to run out. Must not be called from
  // the timer's own handler (the thread cannot join itself).
  ~TZelThreadTimer();
  TZelThreadTimer(const TZelThreadTimer&) = delete;
  TZelThreadTimer& operator=(const TZelThreadTimer&) = delete;

  // Enabling clears ExceptionMsg and starts a fresh interval; disabling stops ticking.
  void SetEnabled(bool enabled);
  bool Enabled() const;

  // Milliseconds between ticks (0 counts as 1). A change while a wait runs starts the new period
  // at once; a change from inside the handler applies to the wait that follows it.
  void SetInterval(uint32_t ms);
  uint32_t Interval() const;

  // Setting the handler disables the timer first: the caller enables it when ready.
  void SetOnTimer(TTimerEvent handler);
  void SetOnException(TExceptionReport report);

  // Ticks as soon as possible instead of at the end of the current interval (enabled timers only).
  void Trigger();

  // The message of the exception that last stopped the timer; empty after enabling.
  std::string ExceptionMsg() const;

  // A lock for handlers that share data with other threads; the timer itself never takes it.
  void Lock() { userLock_.lock(); }
  void Release() { userLock_.unlock(); }
  void Unlock() { userLock_.unlock(); }

 private:
  void Run();
  // Waits for the next tick under lock; false when the thread must end.
  bool WaitForTick(std::unique_lock<std::mutex>& lock);
  void Fire(std::unique_lock<std::mutex>& lock);

  const size_t stackBytes_;
  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable wake_;
  bool enabled_ = false;
  uint32_t interval_ = 1000;
  bool restart_ = false;    // the interval changed or the timer was re-enabled: wait afresh
  bool triggered_ = false;  // tick now
  bool terminated_ = false;
  TTimerEvent onTimer_;
  TExceptionReport onException_;
  std::string exceptionMsg_;
  std::recursive_mutex userLock_;
  Thread thread_;  // last: joined before the state it uses goes away
};

}  // namespace zel
