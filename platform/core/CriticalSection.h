// The recursive lock shared by the server host, the session list and the theme manager.
#pragma once

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zel {

// A recursive lock that knows its owner: leaving it from another thread is a programming error and
// fails loudly instead of corrupting the lock.
class TZelCriticalSection {
 public:
  void Enter();
  bool TryEnter();
  void Leave();  // throws EAssertionFailed when the calling thread does not own the lock
  bool OwnedByCurrentThread() const { return owner_.load() == std::this_thread::get_id(); }

  // std::lock_guard / std::unique_lock compatibility.
  void lock() { Enter(); }
  bool try_lock() { return TryEnter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int recursion_ = 0;
};

class EAssertionFailed : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace zel
