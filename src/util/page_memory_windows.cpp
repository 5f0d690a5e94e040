#include "containers/page_memory.h"

#include <windows.h>

namespace sonitag {

size_t page_size() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

uint8_t* map_pages(size_t size) {
  return static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

// Windows frees a whole reservation at once and asks for no size.
void unmap_pages(uint8_t* pages, size_t) { VirtualFree(pages, 0, MEM_RELEASE); }

void release_pages(uint8_t* pages, size_t size) { VirtualFree(pages, size, MEM_DECOMMIT); }

}  // namespace sonitag
