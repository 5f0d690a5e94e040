#include "util/file_source.h"

#include <algorithm>

namespace sonitag {

namespace {

LibError unexpected_end() { return LibError::io(IoError::unexpected_eof()); }

Bytes& spare_scratch(size_t slot) {
  thread_local Bytes spare[3];
  return spare[slot];
}

}  // namespace

ScratchLease::ScratchLease(size_t slot) : slot_(slot) { std::swap(bytes_, spare_scratch(slot)); }

ScratchLease::~ScratchLease() {
  Bytes& spare = spare_scratch(slot_);
  if (bytes_.size() <= kKeptSize && bytes_.size() > spare.size()) std::swap(bytes_, spare);
}

uint8_t* ScratchLease::room(size_t n) {
  // The buffer only grows, so its bytes are zeroed once, when it first reaches a size.
  if (bytes_.size() < n) bytes_.resize(n);
  return bytes_.data();
}

Result<Bytes> FileSource::read_at(uint64_t offset, size_t n) {
  if (offset >= size_) return Bytes{};
  size_t want = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
  if (want >= kSmallRead) return pread_up_to(offset, want);
  SONITAG_ASSIGN(ByteView window, window_at(offset, want));
  return Bytes(window.begin(), window.end());
}

// The bytes from `offset` on, up to `n`, out of a window; a new window replaces the older one
// when neither holds them.
Result<ByteView> FileSource::window_at(uint64_t offset, size_t n) {
  if (n == 0) return ByteView();
  for (size_t k = 0; k < 2; ++k) {
    Window& window = windows_[(newest_ + k) % 2];
    if (window.holds(offset) >= n) return ByteView(window.bytes + (offset - window.offset), n);
  }
  Window& last = windows_[newest_];
  bool goes_on = last.filled != 0 && offset >= last.offset && offset <= last.offset + last.filled;
  next_window_ = goes_on ? std::min(2 * next_window_, kWindowSize) : kFirstWindow;
  size_t ahead = static_cast<size_t>(std::min<uint64_t>(std::max(next_window_, n), size_ - offset));
  newest_ = (newest_ + 1) % 2;
  Window& window = windows_[newest_];
  window.bytes = window.memory.room(ahead);
  window.filled = 0;
  window.offset = offset;
  SONITAG_ASSIGN(window.filled, fill(window.bytes, offset, ahead));
  return ByteView(window.bytes, std::min(n, window.filled));
}

Result<size_t> FileSource::fill(uint8_t* out, uint64_t offset, size_t n) {
  size_t copied = 0;
  for (const Window& window : windows_) {
    size_t held = std::min(window.holds(offset), n);
    if (held > copied) {
      std::copy_n(window.bytes + (offset - window.offset), held, out);
      copied = held;
    }
  }
  if (copied == n) return n;
  SONITAG_ASSIGN(size_t got, pread_into(out + copied, offset + copied, n - copied));
  return copied + got;
}

Result<Lent> FileSource::lend(uint64_t offset, size_t n) {
  if (offset > size_ || n > size_ - offset) return fail(unexpected_end());
  // A region a window holds already is lent from there, whatever its size.
  for (const Window& window : windows_) {
    if (window.holds(offset) >= n && n != 0) return Lent(ByteView(window.bytes + (offset - window.offset), n));
  }
  if (n < kSmallRead) {
    // Served from a window, which stays as it is until the next call.
    SONITAG_ASSIGN(ByteView window, window_at(offset, n));
    if (window.size() != n) return fail(unexpected_end());
    return Lent(window);
  }
  // A large region is read into a block of its own: a picture in it goes to its cover Buffer
  // where it was read, and the region's memory with it.
  uint8_t* out = nullptr;
  if (n >= byte_pool::kSmallest) {
    region_ = BlockRef::take(n);
    out = region_.data();
  } else {
    out = scratch_.room(n);
  }
  SONITAG_ASSIGN(size_t got, fill(out, offset, n));
  if (got != n) return fail(unexpected_end());
  return Lent(ByteView(out, n));
}

Result<Bytes> FileSource::pread_up_to(uint64_t offset, size_t n) {
  Bytes out(static_cast<size_t>(std::min<uint64_t>(n, size_ - offset)));
  SONITAG_ASSIGN(size_t got, fill(out.data(), offset, out.size()));
  out.resize(got);
  return out;
}

// Up to `n` bytes; fewer only when the file ends first.
Result<size_t> FileSource::pread_into(uint8_t* out, uint64_t offset, size_t n) {
  auto got = fs::read_at(file_, out, n, offset);
  if (!got.ok()) return fail(LibError::io(std::move(got).error()));
  return *got;
}

IoError io_cause(const LibError& error) { return error.io_error().value_or(IoError::unexpected_eof()); }

}  // namespace sonitag
