// Memory taken from the system in whole pages, for the byte pool's slabs: it is not shared with
// the allocator's heaps, so a slab kept for good never blocks the heap from shrinking. The system
// calls are the platform layer's: util/page_memory_posix.cpp (mmap), util/page_memory_windows.cpp
// (VirtualAlloc), so that the tag library includes no system header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sonitag {

// The size of the system's pages: what map_pages rounds to, and the unit of release_pages.
size_t page_size();
// `size` bytes of zeroed pages, or null when the system has none to give.
uint8_t* map_pages(size_t size);
// Gives back pages that map_pages gave, all `size` bytes of them.
void unmap_pages(uint8_t* pages, size_t size);
// Gives the memory of whole pages within what map_pages gave back to the system while the
// address range stays reserved, until unmap_pages frees all of it.
void release_pages(uint8_t* pages, size_t size);

}  // namespace sonitag
