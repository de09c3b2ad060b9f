#pragma once
// Counts calls of the global operator new, so a benchmark can report how many allocations one
// iteration makes (an idle frame should make none). Include it in exactly one file of a
// benchmark program: it replaces the global allocation functions.

// g++ inlines the replaced functions and then sees free() of memory that, by its own builtin
// idea of new, did not come from malloc. Here it does.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace pitlane::bench {
inline std::size_t g_allocations = 0;
}  // namespace pitlane::bench

void* operator new(std::size_t size) {
  ++pitlane::bench::g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  ++pitlane::bench::g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++pitlane::bench::g_allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
