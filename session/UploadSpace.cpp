/*
 * Counts a session's upload bytes, where only Take can refuse, and only a Take that does not fit
 * checks whether kept files have gone from disk.
 */
#include "session/UploadSpace.h"

#include <sys/stat.h>

#include <algorithm>

namespace zel {

bool TZelUploadSpace::Take(uint64_t count) {
  std::lock_guard lock(lock_);
  if (!Fits(count)) {
    // Relies on the lock taken above; std::mutex is not recursive, so it must not lock again.
    ForgetGoneFiles();
    if (!Fits(count)) return false;
  }
  used_ += count;
  return true;
}

void TZelUploadSpace::Give(uint64_t count) {
  std::lock_guard lock(lock_);
  used_ -= std::min(count, used_);
}

void TZelUploadSpace::Keep(const std::string& file, uint64_t size) {
  std::lock_guard lock(lock_);
  kept_.push_back({file, size});
}

uint64_t TZelUploadSpace::Used() const {
  std::lock_guard lock(lock_);
  return used_;
}

// Only when the bound is reached: a few stat calls, never one per written piece.
void TZelUploadSpace::ForgetGoneFiles() {
  std::erase_if(kept_, [this](const TKept& kept) {
    struct stat st {};
    if (::stat(kept.File.c_str(), &st) == 0) return false;
    used_ -= std::min(kept.Size, used_);
    return true;
  });
}

}  // namespace zel
