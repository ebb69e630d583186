#include "platform/core/HeapReserve.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEL_SANITIZER_ALLOCATOR 1
#endif

namespace zel {

#ifndef ZEL_SANITIZER_ALLOCATOR
namespace {

// Blocks up to this size come from the arenas (glibc's default of 128 KiB would map a reserve on
// its own and unmap it on free), and a free top of up to twice that stays with the arena.
constexpr int kArenaBlockBytes = 1 << 20;

void TuneAllocatorOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, kArenaBlockBytes);
    mallopt(M_TRIM_THRESHOLD, 2 * kArenaBlockBytes);
  });
}

}  // namespace
#endif

void PrefaultHeap(size_t bytes) {
#ifndef ZEL_SANITIZER_ALLOCATOR
  if (bytes == 0 || bytes >= static_cast<size_t>(kArenaBlockBytes)) return;
  TuneAllocatorOnce();
  void* block = std::malloc(bytes);
  if (!block) return;
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t from = (start + page - 1) & ~(page - 1);
  const uintptr_t to = (start + bytes) & ~(page - 1);
#ifdef MADV_POPULATE_WRITE
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
  std::free(block);
#else
  (void)bytes;
#endif
}

void PrefaultHeapEvery(int every, size_t bytes) {
  // Per thread, because the arena that grows is the calling thread's.
  thread_local int calls = 0;
  if (every > 0 && calls++ % every == 0) PrefaultHeap(bytes);
}

}  // namespace zel
