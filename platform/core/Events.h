// Events between threads. TAutoResetEvent: a signal releases exactly one waiter (or the next one
// to wait), and waiting consumes the signal; the session hand-over between request threads and
// worker threads is built on these. TPulseEvent: a pulse wakes every thread waiting at that moment
// and leaves nothing behind for later waiters. TFairSemaphore: a counting gate that admits its
// waiters strictly in the order they came.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace zel {

class TAutoResetEvent {
 public:
  // Notifies under the lock: a woken waiter may destroy the event as soon as it returns, so the
  // signalling thread must not touch it after unlocking.
  void SetEvent() {
    std::lock_guard lock(mutex_);
    signalled_ = true;
    cond_.notify_one();
  }

  void ResetEvent() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
  }

  // Waits without a time limit.
  void WaitFor() {
    std::unique_lock lock(mutex_);
    cond_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
  }

  // True when signalled within ms milliseconds (a negative time waits without limit).
  bool WaitFor(long ms) {
    if (ms < 0) {
      WaitFor();
      return true;
    }
    std::unique_lock lock(mutex_);
    if (!cond_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return signalled_; })) return false;
    signalled_ = false;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  bool signalled_ = false;
};

// Waiters read Generation() before they check their condition and pass it to WaitFor, so a pulse
// that comes between the check and the wait is not missed.
class TPulseEvent {
 public:
  void Pulse() {
    std::lock_guard lock(mutex_);
    ++generation_;
    cond_.notify_all();
  }

  uint64_t Generation() {
    std::lock_guard lock(mutex_);
    return generation_;
  }

  // True when a pulse came after seenGeneration was read, within ms milliseconds.
  bool WaitFor(long ms, uint64_t seenGeneration) {
    std::unique_lock lock(mutex_);
    return cond_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return generation_ != seenGeneration; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  uint64_t generation_ = 0;
};

// At most `limit` holders at once (0 or less: no limit); a thread that finds the gate full waits on
// its own condition variable and is handed a place by Release, first come first served, so that no
// waiter is passed over however many come after it.
class TFairSemaphore {
 public:
  explicit TFairSemaphore(int limit = 0) : limit_(limit) {}
  TFairSemaphore(const TFairSemaphore&) = delete;
  TFairSemaphore& operator=(const TFairSemaphore&) = delete;

  // A new limit; a higher one lets waiters in at once.
  void SetLimit(int limit) {
    std::lock_guard lock(mutex_);
    limit_ = limit;
    GrantWaiters();
  }

  void Acquire() {
    std::unique_lock lock(mutex_);
    if (queue_.empty() && HasRoom()) {
      ++inUse_;
      return;
    }
    Waiter self;
    queue_.push_back(&self);
    self.cond.wait(lock, [&] { return self.granted; });  // Release counted this thread in
  }

  void Release() {
    std::lock_guard lock(mutex_);
    --inUse_;
    GrantWaiters();
  }

  int InUse() const {
    std::lock_guard lock(mutex_);
    return inUse_;
  }
  int Waiting() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(queue_.size());
  }

 private:
  struct Waiter {
    std::condition_variable cond;
    bool granted = false;
  };
  bool HasRoom() const { return limit_ <= 0 || inUse_ < limit_; }
  // Under the lock: the oldest waiters take the free places. A waiter's condition variable lives
  // on its stack and it cannot return before it gets the lock, so notifying under the lock is safe.
  void GrantWaiters() {
    while (!queue_.empty() && HasRoom()) {
      Waiter* next = queue_.front();
      queue_.pop_front();
      ++inUse_;
      next->granted = true;
      next->cond.notify_one();
    }
  }

  mutable std::mutex mutex_;
  std::deque<Waiter*> queue_;  // oldest first
  int limit_;
  int inUse_ = 0;
};

}  // namespace zel
