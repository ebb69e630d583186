/*
 * Enter and a successful TryEnter record the calling thread as owner once the mutex is held; Leave
 * tests that record before it touches the count.
 */
#include "platform/core/CriticalSection.h"

namespace zel {

void TZelCriticalSection::Enter() {
  mutex_.lock();
  owner_.store(std::this_thread::get_id());
  ++recursion_;
}

bool TZelCriticalSection::TryEnter() {
  if (!mutex_.try_lock()) return false;
  owner_.store(std::this_thread::get_id());
  ++recursion_;
  return true;
}

void TZelCriticalSection::Leave() {
  if (!OwnedByCurrentThread()) throw EAssertionFailed("Assertion failure (zelGUIServerUtils, line 439)");
  // After two Enters the first Leave only lowers the count to 1; the owner is cleared while the
  // mutex is still held, so the next owner's entry is not overwritten.
  if (--recursion_ == 0) owner_.store(std::thread::id{});
  mutex_.unlock();
}

}  // namespace zel
