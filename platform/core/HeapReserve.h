// Heap pages faulted in ahead, in batches. Every new session keeps some tens of KiB, allocated on
// the thread that serves its first page; the allocator grows that thread's arena a page at a time,
// and every new page costs a trap when first written (several microseconds each in a virtual
// machine, a good part of a session's cost). Growing the arena by a larger step and populating
// its pages with one system call lets the next sessions' objects land on pages already there.
#pragma once

#include <cstddef>

namespace zel {

// Grows the calling thread's heap arena by about `bytes` at once, with the pages populated in one
// call, and leaves them free at its top for the next allocations. The first call also keeps the
// allocator from handing such a block out as a mapping of its own, and from giving a free top of
// that size straight back. Does nothing under a sanitizer's allocator or on a kernel without
// populating madvise.
void PrefaultHeap(size_t bytes);

// For code that creates long-lived objects on request threads: prefaults `bytes` on every
// `every`-th call made on the same thread (the first call included).
void PrefaultHeapEvery(int every, size_t bytes);

}  // namespace zel
