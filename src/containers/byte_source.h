// Random-access, read-only byte sources. Readers use only this interface and read only the
// regions that hold tags, so a path read never pulls the audio data into memory.
#pragma once

#include <cstdint>

#include "containers/bytes.h"
#include "containers/lib_error.h"

namespace sonitag {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Up to `n` bytes from `offset`; fewer only when the source ends first, none past its end.
  virtual Result<Bytes> read_at(uint64_t offset, size_t n) = 0;

  // Exactly `n` bytes from `offset`, or an unexpected-end-of-file error. Callers check declared
  // sizes against size() first, so a damaged size never turns into a large allocation here.
  Result<Bytes> read_exact(uint64_t offset, size_t n);

  // The same bytes as read_exact, as a view that stays valid until the next call on this source.
  // For a tag region that is parsed and let go: a span source hands out its own memory, a file
  // source a buffer it reuses, so the region is neither allocated nor copied once more. Other
  // sources read it through read_at and keep the copy until the next view.
  virtual Result<ByteView> view_exact(uint64_t offset, size_t n);

 private:
  Bytes viewed_;
};

// A span of memory that outlives the source.
class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(ByteView bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  Result<Bytes> read_at(uint64_t offset, size_t n) override;
  Result<ByteView> view_exact(uint64_t offset, size_t n) override;

 private:
  ByteView bytes_;
};

// A buffer lent to one file source at a time on each thread: reading file after file on a worker
// thread reuses the memory of the last tag region instead of allocating (and faulting in) a new
// one each time. Buffers above kKeptSize are let go with their source.
class ScratchLease {
 public:
  static constexpr size_t kKeptSize = 4 << 20;
  ScratchLease();
  ~ScratchLease();
  ScratchLease(ScratchLease&&) = default;
  ScratchLease& operator=(ScratchLease&&) = default;
  // At least `n` bytes; what they hold is left from earlier reads.
  uint8_t* room(size_t n);

 private:
  Bytes bytes_;
};

// An open file descriptor, read with pread; the descriptor is not owned.
class FileSource final : public ByteSource {
 public:
  // Fails with the operating system's error when the file cannot be examined.
  static Result<FileSource> open(int fd);
  uint64_t size() const override { return size_; }
  Result<Bytes> read_at(uint64_t offset, size_t n) override;
  Result<ByteView> view_exact(uint64_t offset, size_t n) override;

  // Reads shorter than this (page, atom and frame headers, and the small pages of a long Ogg
  // comment packet) are served from a window read ahead of them: a system call for each would
  // cost more than the bytes it brings.
  static constexpr size_t kSmallRead = 4096;
  static constexpr size_t kWindowSize = 64 * 1024;

 private:
  FileSource(int fd, uint64_t size, bool is_directory) : fd_(fd), size_(size), is_directory_(is_directory) {}
  Result<Bytes> pread_up_to(uint64_t offset, size_t n);
  Result<size_t> pread_into(uint8_t* out, uint64_t offset, size_t n);
  Result<ByteView> window_at(uint64_t offset, size_t n);
  int fd_;
  uint64_t size_;
  bool is_directory_;
  Bytes window_;
  uint64_t window_offset_ = 0;
  size_t window_filled_ = 0;
  ScratchLease scratch_;
};

// Counts the bytes another source hands out (tests and benchmarks use it).
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(ByteSource& inner) : inner_(inner) {}
  uint64_t size() const override { return inner_.size(); }
  Result<Bytes> read_at(uint64_t offset, size_t n) override;
  Result<ByteView> view_exact(uint64_t offset, size_t n) override;
  uint64_t bytes_read() const { return bytes_read_; }

 private:
  ByteSource& inner_;
  uint64_t bytes_read_ = 0;
};

}  // namespace sonitag
