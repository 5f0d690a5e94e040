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
};

// A span of memory that outlives the source.
class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(ByteView bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  Result<Bytes> read_at(uint64_t offset, size_t n) override;

 private:
  ByteView bytes_;
};

// An open file descriptor, read with pread; the descriptor is not owned.
class FileSource final : public ByteSource {
 public:
  // Fails with the operating system's error when the file cannot be examined.
  static Result<FileSource> open(int fd);
  uint64_t size() const override { return size_; }
  Result<Bytes> read_at(uint64_t offset, size_t n) override;

  // Reads shorter than this (page, atom and frame headers, and the small pages of a long Ogg
  // comment packet) are served from a window read ahead of them: a system call for each would
  // cost more than the bytes it brings.
  static constexpr size_t kSmallRead = 4096;
  static constexpr size_t kWindowSize = 64 * 1024;

 private:
  FileSource(int fd, uint64_t size, bool is_directory) : fd_(fd), size_(size), is_directory_(is_directory) {}
  Result<Bytes> pread_up_to(uint64_t offset, size_t n);
  int fd_;
  uint64_t size_;
  bool is_directory_;
  Bytes window_;
  uint64_t window_offset_ = 0;
};

// Counts the bytes another source hands out (tests and benchmarks use it).
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(ByteSource& inner) : inner_(inner) {}
  uint64_t size() const override { return inner_.size(); }
  Result<Bytes> read_at(uint64_t offset, size_t n) override;
  uint64_t bytes_read() const { return bytes_read_; }

 private:
  ByteSource& inner_;
  uint64_t bytes_read_ = 0;
};

}  // namespace sonitag
