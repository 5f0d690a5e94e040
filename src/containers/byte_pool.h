// Large byte buffers given back when their owner is done with them (a Buffer that JavaScript
// collected) and handed out again for the next picture. Reading file after file then copies each
// cover into memory that is already mapped, instead of faulting in a few hundred kilobytes and
// unmapping them again when the garbage collector frees them in a batch.
#pragma once

#include "containers/bytes.h"

namespace sonitag::byte_pool {

// Buffers smaller than this are left to malloc, larger ones are never kept, and the pool holds at
// most kKeptTotal bytes of capacity.
inline constexpr size_t kSmallest = 64 * 1024;
inline constexpr size_t kLargest = 8 << 20;
inline constexpr size_t kKeptTotal = 32 << 20;

// An empty buffer with room for `n` bytes: a kept one when one fits (at least `n`, at most twice
// it), else a new one.
Bytes with_capacity(size_t n);

// A copy of `bytes`, in a kept buffer when one fits.
Bytes copy_of(ByteView bytes);

// Keeps `bytes` for a later copy when they fit the pool; frees them otherwise. Any thread. Also
// for transient buffers (a packet assembled from pages, a decoded base64 field) once parsed.
void give_back(Bytes&& bytes);

// The capacity the pool holds now (tests).
size_t kept_bytes();

}  // namespace sonitag::byte_pool
