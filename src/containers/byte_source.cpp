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
  bool in_window = offset >= window_offset_ && offset - window_offset_ + want <= window_.size();
  if (!in_window) {
    SONITAG_ASSIGN(window_, pread_up_to(offset, kWindowSize));
    window_offset_ = offset;
  }
  auto begin = window_.begin() + static_cast<std::ptrdiff_t>(offset - window_offset_);
  size_t count = std::min(want, static_cast<size_t>(window_.end() - begin));
  return Bytes(begin, begin + static_cast<std::ptrdiff_t>(count));
}

Result<Bytes> FileSource::pread_up_to(uint64_t offset, size_t n) {
  size_t want = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
  Bytes out(want);
  size_t done = 0;
  do {
    ssize_t got = pread(fd_, out.data() + done, want - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(LibError::io(IoError::from_errno(errno)));
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  } while (done < want);
  out.resize(done);
  return out;
}

Result<Bytes> CountingSource::read_at(uint64_t offset, size_t n) {
  SONITAG_ASSIGN(Bytes bytes, inner_.read_at(offset, n));
  bytes_read_ += bytes.size();
  return bytes;
}

}  // namespace sonitag
