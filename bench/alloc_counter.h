#pragma once
// Counts heap allocations made on the main thread, so a benchmark can report how many one
// iteration makes (an idle frame should make none). It replaces malloc, calloc, realloc and the
// aligned allocators themselves, not only operator new: Bullet, SQLite and the C library
// allocate with malloc directly, and libstdc++'s operator new lands here too, so every kind is
// counted once. Worker threads (the HTTP client) are not counted. Include it in exactly one
// file of a benchmark program.

#include <malloc.h>

#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace pitlane::bench {
inline std::size_t g_allocations = 0;
// Set on the thread that runs the benchmarks; thread-local storage of the executable itself
// needs no allocation to reach.
inline thread_local bool t_counted = false;
struct MainThreadMark {
  MainThreadMark() { t_counted = true; }
};
inline MainThreadMark g_main_thread_mark;
inline void count_allocation() {
  if (t_counted) ++g_allocations;
}
}  // namespace pitlane::bench

extern "C" {
void* malloc(std::size_t size) noexcept {
  pitlane::bench::count_allocation();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  pitlane::bench::count_allocation();
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
  pitlane::bench::count_allocation();
  return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  pitlane::bench::count_allocation();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  pitlane::bench::count_allocation();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  pitlane::bench::count_allocation();
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}
