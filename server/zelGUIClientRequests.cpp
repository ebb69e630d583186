/*
 * Counts places per address under one mutex: Enter hands out a place and its destructor gives it
 * back through Leave. A place holds a plain pointer to the counter, so it must not outlive it.
 */
#include "server/zelGUIClientRequests.h"

#include <utility>

namespace zel {

TZelClientRequests::TPlace::TPlace(TPlace&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), address_(std::move(other.address_)) {}

TZelClientRequests::TPlace& TZelClientRequests::TPlace::operator=(TPlace&& other) noexcept {
  if (this != &other) {
    // The place held so far is given back before the new one is taken over.
    Release();
    owner_ = std::exchange(other.owner_, nullptr);
    address_ = std::move(other.address_);
  }
  return *this;
}

TZelClientRequests::TPlace::~TPlace() { Release(); }

void TZelClientRequests::TPlace::Release() {
  // The owner is cleared first, so a place is given back only once.
  if (owner_) std::exchange(owner_, nullptr)->Leave(address_);
}

TZelClientRequests::TPlace TZelClientRequests::Enter(const std::string& address, int bound) {
  std::lock_guard lock(mutex_);
  int& held = held_[address];
  // A refusal leaves no zero entry behind, since the count is then at least 1.
  if (bound > 0 && held >= bound) return {};
  ++held;
  return TPlace(this, address);
}

void TZelClientRequests::Leave(const std::string& address) {
  std::lock_guard lock(mutex_);
  auto it = held_.find(address);
  if (it != held_.end() && --it->second <= 0) held_.erase(it);
}

}  // namespace zel
