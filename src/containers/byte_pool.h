// Memory for large byte runs that is reused: tag regions read from a file, packets assembled and
// let go, and the pictures found in them, which go to JavaScript as cover Buffers and come back
// when those are collected. Its blocks are mapped once and kept: reading file after file writes
// into memory that is already faulted in, instead of faulting in a few hundred kilobytes a call and
// unmapping them again when the collector frees them in a batch, whatever the process's allocator
// does with what it is given back. The parsers reach the pool through the doors below only.
#pragma once

#include <initializer_list>
#include <utility>

#include "containers/bytes.h"

namespace sonitag {

namespace byte_pool {

struct Block;

// Blocks are handed out in multiples of kGrain; runs below kSmallest are left to malloc. The pool
// cuts at most kKeptTotal bytes of blocks (none above kLargest) from memory it keeps for good;
// blocks beyond that are mapped alone and unmapped when freed.
inline constexpr size_t kGrain = 64 * 1024;
inline constexpr size_t kSmallest = 64 * 1024;
inline constexpr size_t kLargest = 8 << 20;
inline constexpr size_t kKeptTotal = 96 << 20;
// A picture may keep its block when the rest of the block is at most this part of its own size:
// an eighth.
inline constexpr size_t kMostHeldBeyondPart = 8;

// The bytes of free blocks the pool keeps now (tests).
size_t kept_bytes();

}  // namespace byte_pool

// A share of a block: the block goes back to the pool when the last share goes, from any thread.
class BlockRef {
 public:
  BlockRef() = default;
  // A block of at least `n` bytes (n >= 1), of which the caller writes what it needs before it
  // shares them: a block is filled once and only read after.
  static BlockRef take(size_t n);
  BlockRef(const BlockRef& other);
  BlockRef(BlockRef&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  BlockRef& operator=(BlockRef other) noexcept;
  ~BlockRef();

  explicit operator bool() const { return block_ != nullptr; }
  uint8_t* data() const;
  size_t capacity() const;

  // The share as a pointer for an owner outside C++ (a Buffer's finalizer), and back.
  void* release() && { return std::exchange(block_, nullptr); }
  static BlockRef adopt(void* share) { return BlockRef(static_cast<byte_pool::Block*>(share)); }

  // The share of the live block that `bytes` lie in, if they lie in one.
  static BlockRef holding(ByteView bytes);

 private:
  friend class PictureBytes;
  explicit BlockRef(byte_pool::Block* block) : block_(block) {}
  byte_pool::Block* block_ = nullptr;
};

// The bytes of a picture: owned, or a run of a pooled block that they share with whatever else
// lies in it (the tag region they were read in), so that no picture is copied on its way from the
// file to its cover Buffer. Copies share the block; the bytes never change.
class PictureBytes {
 public:
  PictureBytes() = default;
  PictureBytes(Bytes bytes) : owned_(std::move(bytes)) {}  // NOLINT: owned bytes are pictures too
  PictureBytes(std::initializer_list<uint8_t> bytes) : owned_(bytes) {}
  PictureBytes(BlockRef block, ByteView within) : block_(std::move(block)), within_(within) {}

  ByteView view() const { return block_ ? within_ : ByteView(owned_); }
  operator ByteView() const { return view(); }  // NOLINT: read wherever bytes are read
  const uint8_t* data() const { return view().data(); }
  size_t size() const { return view().size(); }
  bool empty() const { return size() == 0; }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + size(); }
  uint8_t operator[](size_t i) const { return view()[i]; }

  // The block the bytes lie in, if they lie in one.
  const BlockRef& block() const { return block_; }
  // The bytes as a vector of their own: moved when owned, copied out of a block.
  Bytes to_bytes() &&;

  // The memory the picture keeps alive beyond its own bytes: the rest of its block, or what its
  // vector holds in reserve.
  size_t held_beyond() const;
  // Whether that is at most an eighth of the picture's size, so that whoever keeps the picture
  // keeps little else alive.
  bool holds_little_else() const;
  // The same picture, for a caller that may keep it long, holding little else where that costs
  // no more than copying the picture would: a block mapped alone for a larger tag gives back
  // the pages around its one picture, and a picture of kSmallest bytes or more that still shares
  // its block with much else (the other pictures of a tag, say) is copied into pages of its own.
  // A smaller one is left as it is: it costs less to copy where it goes next.
  PictureBytes alone() &&;

  friend bool operator==(const PictureBytes& a, const PictureBytes& b);

 private:
  Bytes owned_;
  BlockRef block_;
  ByteView within_;
};

// The bytes of a picture found in `data`: shared with the pooled block `data` lies in, else copied
// into one of their own (into malloc's memory when small).
PictureBytes picture_bytes(ByteView data);

// A buffer for bytes that are parsed and let go, in a pooled block: filled once up to the
// capacity it was made with, then read.
class TransientBytes {
 public:
  TransientBytes() = default;
  // Empty, with room for `capacity` bytes.
  explicit TransientBytes(size_t capacity);
  TransientBytes(TransientBytes&&) noexcept = default;
  TransientBytes& operator=(TransientBytes&&) noexcept = default;
  TransientBytes(const TransientBytes&) = delete;
  TransientBytes& operator=(const TransientBytes&) = delete;

  ByteView bytes() const { return ByteView(data_, size_); }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  // Room for the bytes up to the capacity: write, then resize to what was written.
  uint8_t* data() { return data_; }
  void resize(size_t n) { size_ = n <= capacity_ ? n : capacity_; }
  void append(ByteView bytes);
  // The bytes as a picture: they stay where they are, shared.
  PictureBytes release();

 private:
  BlockRef block_;
  Bytes small_;  // below the pool's smallest block
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace sonitag
