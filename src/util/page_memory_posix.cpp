/*
 * Maps zeroed, private pages straight from the system and gives them back, with null for a failed
 * mapping.
 */
#include "containers/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace sonitag {

size_t page_size() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

uint8_t* map_pages(size_t size) {
  void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : static_cast<uint8_t*>(pages);
}

void unmap_pages(uint8_t* pages, size_t size) { munmap(pages, size); }

// The range stays mapped, so unmap_pages is still needed for it.
void release_pages(uint8_t* pages, size_t size) { madvise(pages, size, MADV_DONTNEED); }

}  // namespace sonitag
