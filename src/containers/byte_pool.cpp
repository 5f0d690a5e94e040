#include "containers/byte_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "containers/page_memory.h"

namespace sonitag {

namespace byte_pool {

struct Block {
  uint8_t* bytes = nullptr;
  size_t capacity = 0;
  std::atomic<uint32_t> shares{0};
  bool carved = false;  // cut from a slab: kept for good
  // A block mapped alone: its mapping, of which [bytes, bytes + capacity) is what is left in use.
  uint8_t* mapping = nullptr;
  size_t mapping_size = 0;
};

namespace {

// Blocks are cut from slabs mapped kSlab at a time, up to kKeptTotal in all: a mapping of its
// own for each block would cost a system call, and page tables and a flush of every thread's
// address cache when unmapped, for every cover read while the pool is still filling. Blocks cut
// from slabs are never unmapped; past kKeptTotal blocks are mapped one by one and unmapped when
// freed.
constexpr size_t kSlab = 8 << 20;

struct Pool {
  std::mutex mutex;
  std::vector<Block*> free;                // the most recently freed last
  std::map<const uint8_t*, Block*> live;   // by the address of their bytes
  size_t free_total = 0;
  uint8_t* slab = nullptr;                 // what is left of the last slab
  size_t slab_left = 0;
  size_t carved_total = 0;
};

// Never destroyed: worker threads and finalizers may still use it while the process exits.
Pool& pool() {
  static Pool* instance = new Pool;
  return *instance;
}

size_t rounded(size_t n) { return (n + kGrain - 1) / kGrain * kGrain; }

// The smallest free block that holds `size` bytes without being more than twice as large, the
// most recently freed of those: a picture read into it then keeps little else alive (see
// PictureBytes::alone), and the pages of a recent block are the likeliest to be in the caches.
Block* take_free(Pool& p, size_t size) {
  size_t best = p.free.size();
  for (size_t i = p.free.size(); i-- > 0;) {
    const size_t capacity = p.free[i]->capacity;
    if (capacity < size || capacity / 2 > size) continue;
    if (best == p.free.size() || capacity < p.free[best]->capacity) best = i;
    if (capacity == size) break;
  }
  if (best == p.free.size()) return nullptr;
  Block* block = p.free[best];
  p.free.erase(p.free.begin() + static_cast<std::ptrdiff_t>(best));
  p.free_total -= block->capacity;
  return block;
}

// Under the pool's lock: a block cut from a slab while the pool may still grow, else mapped alone.
Block* new_block(Pool& p, size_t size) {
  auto* block = new Block;
  block->capacity = size;
  if (size <= kLargest && p.carved_total + size <= kKeptTotal) {
    if (p.slab_left < size) {
      // The rest of the old slab stays unused: it is smaller than any block still wanted.
      p.slab = map_pages(kSlab);
      p.slab_left = p.slab != nullptr ? kSlab : 0;
    }
    if (p.slab_left >= size) {
      block->bytes = p.slab;
      block->carved = true;
      p.slab += size;
      p.slab_left -= size;
      p.carved_total += size;
      return block;
    }
  }
  block->bytes = map_pages(size);
  if (block->bytes == nullptr) std::abort();  // out of address space: as a failed new would
  block->mapping = block->bytes;
  block->mapping_size = size;
  return block;
}

size_t rounded_to(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

// Under the pool's lock, for a block mapped alone: the memory of its pages before `from` and from
// `to` on goes back to the system. (A block cut from a slab stays whole: pieces cut from it would
// never join again, and the pool would fill with pieces too small for the runs it is asked for.)
void cut(Pool& p, Block* block, const uint8_t* from, const uint8_t* to) {
  const size_t page = page_size();
  const size_t begin = static_cast<size_t>(from - block->bytes) / page * page;
  const size_t end = std::min(block->capacity, rounded_to(static_cast<size_t>(to - block->bytes), page));
  if (begin == 0 && end == block->capacity) return;
  if (begin != 0) release_pages(block->bytes, begin);
  if (end != block->capacity) release_pages(block->bytes + end, block->capacity - end);
  p.live.erase(block->bytes);
  block->bytes += begin;
  block->capacity = end - begin;
  p.live.emplace(block->bytes, block);
}

Block* take_block(size_t n) {
  size_t size = rounded(std::max<size_t>(n, 1));
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  Block* block = take_free(p, size);
  if (block == nullptr) block = new_block(p, size);
  block->shares.store(1, std::memory_order_relaxed);
  p.live.emplace(block->bytes, block);
  return block;
}

// A block mapped for `n` bytes alone, or null when the system has no memory for it.
Block* take_alone(size_t n) {
  const size_t size = rounded_to(n, page_size());
  uint8_t* pages = map_pages(size);
  if (pages == nullptr) return nullptr;
  auto* block = new Block;
  block->bytes = block->mapping = pages;
  block->capacity = block->mapping_size = size;
  block->shares.store(1, std::memory_order_relaxed);
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  p.live.emplace(block->bytes, block);
  return block;
}

void give_back(Block* block) {
  Pool& p = pool();
  {
    std::lock_guard lock(p.mutex);
    p.live.erase(block->bytes);
    if (block->carved) {
      p.free.push_back(block);
      p.free_total += block->capacity;
      return;
    }
  }
  unmap_pages(block->mapping, block->mapping_size);
  delete block;
}

}  // namespace

size_t kept_bytes() {
  std::lock_guard lock(pool().mutex);
  return pool().free_total;
}

}  // namespace byte_pool

BlockRef BlockRef::take(size_t n) { return BlockRef(byte_pool::take_block(n)); }

BlockRef::BlockRef(const BlockRef& other) : block_(other.block_) {
  if (block_ != nullptr) block_->shares.fetch_add(1, std::memory_order_relaxed);
}

BlockRef& BlockRef::operator=(BlockRef other) noexcept {
  std::swap(block_, other.block_);
  return *this;
}

BlockRef::~BlockRef() {
  if (block_ != nullptr && block_->shares.fetch_sub(1, std::memory_order_acq_rel) == 1) byte_pool::give_back(block_);
}

uint8_t* BlockRef::data() const { return block_ != nullptr ? block_->bytes : nullptr; }

size_t BlockRef::capacity() const { return block_ != nullptr ? block_->capacity : 0; }

BlockRef BlockRef::holding(ByteView bytes) {
  if (bytes.empty()) return {};
  byte_pool::Pool& p = byte_pool::pool();
  std::lock_guard lock(p.mutex);
  auto after = p.live.upper_bound(bytes.data());
  if (after == p.live.begin()) return {};
  byte_pool::Block* block = std::prev(after)->second;
  if (bytes.data() + bytes.size() > block->bytes + block->capacity) return {};
  // Live blocks hold a share until they go back under this lock, so this one cannot be going.
  block->shares.fetch_add(1, std::memory_order_relaxed);
  return BlockRef(block);
}

Bytes PictureBytes::to_bytes() && {
  if (!block_) return std::move(owned_);
  return Bytes(within_.begin(), within_.end());
}

size_t PictureBytes::held_beyond() const {
  if (!block_) return owned_.capacity() - owned_.size();
  return block_.capacity() - within_.size();
}

bool PictureBytes::holds_little_else() const { return held_beyond() <= size() / byte_pool::kMostHeldBeyondPart; }

PictureBytes PictureBytes::alone() && {
  if (!block_ || within_.size() < byte_pool::kSmallest) return std::move(*this);
  byte_pool::Block* block = block_.block_;
  // Nothing but this picture reads a block mapped alone, so the pages around it can go.
  if (!block->carved && block->shares.load(std::memory_order_acquire) == 1) {
    byte_pool::Pool& p = byte_pool::pool();
    std::lock_guard lock(p.mutex);
    byte_pool::cut(p, block, within_.data(), within_.data() + within_.size());
  }
  if (holds_little_else()) return std::move(*this);
  // Into pages of its own, which go back to the system with the picture rather than to the pool,
  // which would keep them.
  if (byte_pool::Block* own = byte_pool::take_alone(within_.size())) {
    std::memcpy(own->bytes, within_.data(), within_.size());
    return PictureBytes(BlockRef(own), ByteView(own->bytes, within_.size()));
  }
  return Bytes(within_.begin(), within_.end());
}

bool operator==(const PictureBytes& a, const PictureBytes& b) {
  ByteView x = a.view();
  ByteView y = b.view();
  return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size()) == 0);
}

PictureBytes picture_bytes(ByteView data) {
  if (BlockRef holder = BlockRef::holding(data)) return PictureBytes(std::move(holder), data);
  if (data.size() < byte_pool::kSmallest) return Bytes(data.begin(), data.end());
  BlockRef block = BlockRef::take(data.size());
  std::memcpy(block.data(), data.data(), data.size());
  ByteView copied(block.data(), data.size());
  return PictureBytes(std::move(block), copied);
}

TransientBytes::TransientBytes(size_t capacity) : capacity_(capacity) {
  if (capacity >= byte_pool::kSmallest) {
    block_ = BlockRef::take(capacity);
    data_ = block_.data();
  } else {
    small_.resize(capacity);
    data_ = small_.data();
  }
}

void TransientBytes::append(ByteView bytes) {
  size_t n = std::min(bytes.size(), capacity_ - size_);
  if (n != 0) std::memcpy(data_ + size_, bytes.data(), n);
  size_ += n;
}

PictureBytes TransientBytes::release() {
  if (!block_) {
    small_.resize(size_);
    return std::move(small_);
  }
  ByteView bytes(data_, size_);
  return PictureBytes(std::move(block_), bytes);
}

}  // namespace sonitag
