/*
 * Runs a function on a pthread with a chosen stack size; started_ tells whether the handle still
 * needs a join or detach, and a move passes that duty on.
 */
#include "platform/core/Threads.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace zel {

namespace {
void* RunBody(void* arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return nullptr;
}
}  // namespace

Thread::Thread(size_t stackBytes, std::function<void()> body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stackBytes > 0) pthread_attr_setstacksize(&attr, stackBytes);
  // On the heap because the new thread may use it after this constructor has returned; RunBody
  // frees it.
  auto* arg = new std::function<void()>(std::move(body));
  int rc = pthread_create(&handle_, &attr, RunBody, arg);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // RunBody never ran, so the function is still owned here.
    delete arg;
    throw std::runtime_error("Unable to create thread (error " + std::to_string(rc) + ")");
  }
  started_ = true;
}

Thread::Thread(Thread&& other) noexcept
    : handle_(other.handle_), started_(std::exchange(other.started_, false)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    // Blocks until the old thread ends, since its handle is overwritten next.
    if (started_) Join();
    handle_ = other.handle_;
    started_ = std::exchange(other.started_, false);
  }
  return *this;
}

Thread::~Thread() {
  if (started_) Join();
}

void Thread::Join() {
  if (!started_) return;
  pthread_join(handle_, nullptr);
  started_ = false;
}

void Thread::Detach() {
  // A handle already joined or detached must not be used again.
  if (!started_) return;
  pthread_detach(handle_);
  started_ = false;
}

uint32_t CurrentThreadId32() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

}  // namespace zel
