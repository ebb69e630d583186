#include "platform/core/ThreadTimer.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace zel {

TZelThreadTimer::TZelThreadTimer(size_t stackBytes) : stackBytes_(stackBytes) {}

TZelThreadTimer::~TZelThreadTimer() {
  {
    std::lock_guard lock(mutex_);
    terminated_ = true;
  }
  wake_.notify_all();
  thread_.Join();
}

void TZelThreadTimer::SetEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  if (enabled) exceptionMsg_.clear();
  if (enabled == enabled_) return;
  enabled_ = enabled;
  restart_ = true;
  // The thread is created on the first enabling; it waits on mutex_ until we return.
  if (enabled && !thread_.Joinable()) thread_ = Thread(stackBytes_, [this] { Run(); });
  wake_.notify_all();
}

bool TZelThreadTimer::Enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void TZelThreadTimer::SetInterval(uint32_t ms) {
  std::lock_guard lock(mutex_);
  if (ms == interval_) return;
  interval_ = ms;
  if (!enabled_) return;
  restart_ = true;
  wake_.notify_all();
}

uint32_t TZelThreadTimer::Interval() const {
  std::lock_guard lock(mutex_);
  return interval_;
}

void TZelThreadTimer::SetOnTimer(TTimerEvent handler) {
  std::lock_guard lock(mutex_);
  enabled_ = false;
  onTimer_ = std::move(handler);
  wake_.notify_all();
}

void TZelThreadTimer::SetOnException(TExceptionReport report) {
  std::lock_guard lock(mutex_);
  onException_ = std::move(report);
}

void TZelThreadTimer::Trigger() {
  std::lock_guard lock(mutex_);
  if (!enabled_) return;
  triggered_ = true;
  wake_.notify_all();
}

std::string TZelThreadTimer::ExceptionMsg() const {
  std::lock_guard lock(mutex_);
  return exceptionMsg_;
}

void TZelThreadTimer::Run() {
  std::unique_lock lock(mutex_);
  while (WaitForTick(lock)) Fire(lock);
}

bool TZelThreadTimer::WaitForTick(std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (terminated_) return false;
    if (!enabled_) {
      wake_.wait(lock, [this] { return terminated_ || enabled_; });
      continue;
    }
    if (triggered_) {
      triggered_ = false;
      return true;
    }
    // A new interval, set from the handler or while waiting, counts from now.
    restart_ = false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<uint32_t>(interval_, 1));
    const bool woken =
        wake_.wait_until(lock, deadline, [this] { return terminated_ || !enabled_ || restart_ || triggered_; });
    if (!woken) return true;  // the interval ran out
  }
}

void TZelThreadTimer::Fire(std::unique_lock<std::mutex>& lock) {
  TTimerEvent handler = onTimer_;
  if (!handler) return;
  // The handler runs unlocked so it can change the interval, disable the timer or trigger it.
  lock.unlock();
  try {
    handler(*this);
  } catch (const std::exception& e) {
    // A failing handler stops its timer until someone enables it again; the process goes on.
    lock.lock();
    enabled_ = false;
    exceptionMsg_ = e.what();
    TExceptionReport report = onException_;
    lock.unlock();
    if (report) report(*this, e, "TZelThreadTimer.OnTimer");
  }
  lock.lock();
}

}  // namespace zel
