#include "util/file_source.h"

#include <algorithm>

namespace sonitag {

namespace {

LibError unexpected_end() { return LibError::io(IoError::unexpected_eof()); }

Bytes& spare_scratch() {
  thread_local Bytes spare;
  return spare;
}

}  // namespace

ScratchLease::ScratchLease() { std::swap(bytes_, spare_scratch()); }

ScratchLease::~ScratchLease() {
  Bytes& spare = spare_scratch();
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

// The bytes from `offset` on, up to `n`, out of the read-ahead window; the window is read again
// (into the same buffer) when it does not hold them.
Result<ByteView> FileSource::window_at(uint64_t offset, size_t n) {
  bool in_window = offset >= window_offset_ && offset - window_offset_ + n <= window_filled_;
  if (!in_window) {
    window_.resize(kWindowSize);
    window_filled_ = 0;
    SONITAG_ASSIGN(window_filled_, pread_into(window_.data(), offset, static_cast<size_t>(std::min<uint64_t>(kWindowSize, size_ - offset))));
    window_offset_ = offset;
  }
  size_t at = static_cast<size_t>(offset - window_offset_);
  return ByteView(window_).subspan(at, std::min(n, window_filled_ - at));
}

Result<Lent> FileSource::lend(uint64_t offset, size_t n) {
  if (offset > size_ || n > size_ - offset) return fail(unexpected_end());
  if (n < kSmallRead) {
    // Served from the window, which stays as it is until the next call.
    SONITAG_ASSIGN(ByteView window, window_at(offset, n));
    if (window.size() != n) return fail(unexpected_end());
    return Lent(window);
  }
  uint8_t* out = scratch_.room(n);
  SONITAG_ASSIGN(size_t got, pread_into(out, offset, n));
  if (got != n) return fail(unexpected_end());
  return Lent(ByteView(out, n));
}

Result<Bytes> FileSource::pread_up_to(uint64_t offset, size_t n) {
  Bytes out(static_cast<size_t>(std::min<uint64_t>(n, size_ - offset)));
  SONITAG_ASSIGN(size_t got, pread_into(out.data(), offset, out.size()));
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
