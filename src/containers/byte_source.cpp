#include "containers/byte_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sonitag {

Result<Bytes> ByteSource::read_exact(uint64_t offset, size_t n) {
  if (offset > size() || n > size() - offset) return fail(LibError::io(IoError::unexpected_eof()));
  SONITAG_ASSIGN(Bytes bytes, read_at(offset, n));
  if (bytes.size() != n) return fail(LibError::io(IoError::unexpected_eof()));
  return bytes;
}

Result<ByteView> ByteSource::view_exact(uint64_t offset, size_t n) {
  SONITAG_ASSIGN(viewed_, read_exact(offset, n));
  return ByteView(viewed_);
}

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

Result<ByteView> SpanSource::view_exact(uint64_t offset, size_t n) {
  if (offset > bytes_.size() || n > bytes_.size() - offset) return fail(unexpected_end());
  return bytes_.subspan(static_cast<size_t>(offset), n);
}

Result<Bytes> SpanSource::read_at(uint64_t offset, size_t n) {
  if (offset >= bytes_.size()) return Bytes{};
  size_t count = static_cast<size_t>(std::min<uint64_t>(n, bytes_.size() - offset));
  auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(offset);
  return Bytes(begin, begin + static_cast<std::ptrdiff_t>(count));
}

Result<FileSource> FileSource::open(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return fail(LibError::io(IoError::from_errno(errno)));
  return FileSource(fd, static_cast<uint64_t>(info.st_size), S_ISDIR(info.st_mode));
}

Result<Bytes> FileSource::read_at(uint64_t offset, size_t n) {
  // A directory opens for reading but every read of it fails.
  if (is_directory_) return fail(LibError::io(IoError::from_errno(EISDIR)));
  // Never past the size seen at open: a growing file does not turn into a huge read.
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

Result<ByteView> FileSource::view_exact(uint64_t offset, size_t n) {
  if (is_directory_) return fail(LibError::io(IoError::from_errno(EISDIR)));
  if (offset > size_ || n > size_ - offset) return fail(unexpected_end());
  if (n < kSmallRead) {
    // Served from the window, which stays as it is until the next call.
    SONITAG_ASSIGN(ByteView window, window_at(offset, n));
    if (window.size() != n) return fail(unexpected_end());
    return window;
  }
  uint8_t* out = scratch_.room(n);
  SONITAG_ASSIGN(size_t got, pread_into(out, offset, n));
  if (got != n) return fail(unexpected_end());
  return ByteView(out, n);
}

Result<Bytes> FileSource::pread_up_to(uint64_t offset, size_t n) {
  Bytes out(static_cast<size_t>(std::min<uint64_t>(n, size_ - offset)));
  SONITAG_ASSIGN(size_t got, pread_into(out.data(), offset, out.size()));
  out.resize(got);
  return out;
}

// Up to `n` bytes; fewer only when the file ends first.
Result<size_t> FileSource::pread_into(uint8_t* out, uint64_t offset, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(LibError::io(IoError::from_errno(errno)));
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

Result<ByteView> CountingSource::view_exact(uint64_t offset, size_t n) {
  SONITAG_ASSIGN(ByteView bytes, inner_.view_exact(offset, n));
  bytes_read_ += bytes.size();
  return bytes;
}

Result<Bytes> CountingSource::read_at(uint64_t offset, size_t n) {
  SONITAG_ASSIGN(Bytes bytes, inner_.read_at(offset, n));
  bytes_read_ += bytes.size();
  return bytes;
}

}  // namespace sonitag
