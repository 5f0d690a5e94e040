/*
 * Replaces the global operator new and delete to keep a running total and its peak. Each block
 * starts with a header holding its size, so delete takes off exactly what new added.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> g_held{0};
std::atomic<size_t> g_peak{0};
// A whole alignment unit, so the pointer handed out stays as aligned as malloc's.
constexpr size_t kHeader = alignof(std::max_align_t);
}  // namespace

void* operator new(size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) throw std::bad_alloc();
  *reinterpret_cast<size_t*>(block) = size;
  size_t held = g_held.fetch_add(size, std::memory_order_relaxed) + size;
  size_t peak = g_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once this total is stored or another thread's
  // is as high.
  while (held > peak && !g_peak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
  }
  return block + kHeader;
}
void operator delete(void* pointer) noexcept {
  if (!pointer) return;
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  g_held.fetch_sub(*reinterpret_cast<size_t*>(block), std::memory_order_relaxed);
  std::free(block);
}
void operator delete(void* pointer, size_t) noexcept { operator delete(pointer); }

namespace sonitag::test {

size_t bytes_held() { return g_held.load(); }
size_t peak_bytes_held() { return g_peak.load(); }
void reset_peak() { g_peak.store(g_held.load()); }

}  // namespace sonitag::test
