// A byte source over an open file, read with positioned reads: a path read never pulls the audio
// into memory.
#pragma once

#include "containers/byte_source.h"
#include "util/file_system.h"

namespace sonitag {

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

// The file is not owned; `size` is its size when it was opened, and reads never go past it, so a
// file that grows meanwhile does not turn into a larger read.
class FileSource final : public ByteSource {
 public:
  FileSource(const fs::File& file, uint64_t size) : file_(file), size_(size) {}
  uint64_t size() const override { return size_; }
  Result<Bytes> read_at(uint64_t offset, size_t n) override;
  Result<Lent> lend(uint64_t offset, size_t n) override;

  // Reads shorter than this (page, atom and frame headers, and the small pages of a long Ogg
  // comment packet) are served from a window read ahead of them: a system call for each would
  // cost more than the bytes it brings.
  static constexpr size_t kSmallRead = 4096;
  static constexpr size_t kWindowSize = 64 * 1024;

 private:
  Result<Bytes> pread_up_to(uint64_t offset, size_t n);
  Result<size_t> pread_into(uint8_t* out, uint64_t offset, size_t n);
  Result<ByteView> window_at(uint64_t offset, size_t n);
  const fs::File& file_;
  uint64_t size_;
  Bytes window_;
  uint64_t window_offset_ = 0;
  size_t window_filled_ = 0;
  ScratchLease scratch_;
};

// The system's error behind a failed read of a source, for the messages that carry it.
IoError io_cause(const LibError& error);

}  // namespace sonitag
