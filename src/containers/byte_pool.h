// Large byte buffers given back when their owner is done with them (a cover Buffer that
// JavaScript collected, a packet parsed and let go) and handed out again for the next picture.
// Reading file after file then copies each cover into memory that is already mapped, instead of
// faulting in a few hundred kilobytes and unmapping them again when the collector frees them in
// a batch. The parsers reach the pool through the two doors below, never directly.
#pragma once

#include "containers/bytes.h"

namespace sonitag {

// The bytes of a picture read from a file, copied into memory the pool keeps.
Bytes picture_bytes(ByteView data);

// A buffer for bytes that are parsed and let go: its memory comes from the pool and goes back to
// it when the buffer goes, on every way out of the code that holds it.
class TransientBytes {
 public:
  TransientBytes() = default;
  // Empty, with room for `capacity` bytes.
  explicit TransientBytes(size_t capacity);
  TransientBytes(TransientBytes&& other) noexcept = default;
  TransientBytes& operator=(TransientBytes&& other) noexcept;
  TransientBytes(const TransientBytes&) = delete;
  TransientBytes& operator=(const TransientBytes&) = delete;
  ~TransientBytes();

  Bytes& bytes() { return bytes_; }
  const Bytes& bytes() const { return bytes_; }
  // The bytes, to be kept: they no longer go back to the pool with the buffer.
  Bytes release() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

namespace byte_pool {

// Buffers smaller than this are left to malloc, larger ones are never kept, and the pool holds at
// most kKeptTotal bytes of capacity.
inline constexpr size_t kSmallest = 64 * 1024;
inline constexpr size_t kLargest = 8 << 20;
inline constexpr size_t kKeptTotal = 32 << 20;

// Keeps `bytes` for a later picture when they fit the pool; frees them otherwise. Any thread.
void give_back(Bytes&& bytes);

// The capacity the pool holds now (tests).
size_t kept_bytes();

}  // namespace byte_pool

}  // namespace sonitag
