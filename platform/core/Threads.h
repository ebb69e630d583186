// Threads with an explicit stack size (a server may keep thousands waiting), and a short stable
// number per thread for log lines.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zel {

class Thread {
 public:
  Thread() = default;
  // Starts `body` at once on a new thread with `stackBytes` of stack (0: the system default).
  Thread(size_t stackBytes, std::function<void()> body);
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();  // joins a thread that was neither joined nor detached

  bool Joinable() const { return started_; }
  void Join();
  void Detach();

 private:
  pthread_t handle_{};
  bool started_ = false;
};

// The kernel's id of the calling thread, truncated to 32 bits.
uint32_t CurrentThreadId32();

}  // namespace zel
