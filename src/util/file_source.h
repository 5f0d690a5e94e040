// A byte source over an open file, read with positioned reads: a path read never pulls the audio
// into memory.
#pragma once

#include "containers/byte_pool.h"
#include "containers/byte_source.h"
#include "util/file_system.h"

namespace sonitag {

// Buffers lent to one file source at a time on each thread: reading file after file on a worker
// thread reuses the memory of the last small regions and read-ahead windows instead of
// allocating (and zeroing) new ones each time. Buffers above kKeptSize are let go with their
// source.
class ScratchLease {
 public:
  static constexpr size_t kKeptSize = 4 << 20;
  // `slot` tells the thread's buffers apart: one for regions, one for each window.
  explicit ScratchLease(size_t slot);
  ~ScratchLease();
  ScratchLease(ScratchLease&&) = default;
  ScratchLease& operator=(ScratchLease&&) = default;
  // At least `n` bytes; what they hold is left from earlier reads.
  uint8_t* room(size_t n);

 private:
  size_t slot_;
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
  // cost more than the bytes it brings. A window at a new place reads one page ahead; each window
  // that goes on where the last one ended reads twice as far, up to kWindowSize, so a walk over
  // many small pages costs few calls and a single header read costs few bytes.
  static constexpr size_t kSmallRead = 4096;
  static constexpr size_t kFirstWindow = 4096;
  static constexpr size_t kWindowSize = 64 * 1024;

 private:
  struct Window {
    explicit Window(size_t slot) : memory(slot) {}
    ScratchLease memory;
    uint8_t* bytes = nullptr;
    uint64_t offset = 0;
    size_t filled = 0;
    // The bytes of [offset, offset + n) it holds from `offset` on, if it holds that offset.
    size_t holds(uint64_t at) const { return at >= offset && at - offset < filled ? filled - static_cast<size_t>(at - offset) : 0; }
  };

  Result<Bytes> pread_up_to(uint64_t offset, size_t n);
  Result<size_t> pread_into(uint8_t* out, uint64_t offset, size_t n);
  Result<ByteView> window_at(uint64_t offset, size_t n);
  // Fills out[0, n) with the file's bytes from `offset`: what a window already holds of their
  // start is copied from it, the rest read, so no byte is read from the file twice.
  Result<size_t> fill(uint8_t* out, uint64_t offset, size_t n);
  const fs::File& file_;
  uint64_t size_;
  // The two most recent windows: a reader that looks at the start, then at the audio after the
  // tag, then at the start again finds both still there.
  Window windows_[2] = {Window(1), Window(2)};
  size_t newest_ = 0;
  size_t next_window_ = kFirstWindow;
  ScratchLease scratch_{0};
  BlockRef region_;  // the last large region lent, where the pictures in it stay
};

// The system's error behind a failed read of a source, for the messages that carry it.
IoError io_cause(const LibError& error);

}  // namespace sonitag
