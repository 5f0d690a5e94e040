// Random-access, read-only byte sources. Readers use only this interface and read only the
// regions that hold tags, so a path read never pulls the audio data into memory.
#pragma once

#include <cstdint>

#include "containers/bytes.h"
#include "containers/lib_error.h"

namespace sonitag {

// Bytes a source lends: valid until the next call on that source, which may reuse their memory.
// A loan cannot be copied and gives its bytes only when asked by name, so that whoever holds one
// sees it is no buffer of their own: parse it, or copy out what must outlive it.
class Lent {
 public:
  explicit Lent(ByteView bytes) : bytes_(bytes) {}
  Lent(Lent&&) = default;
  Lent& operator=(Lent&&) = default;
  Lent(const Lent&) = delete;
  Lent& operator=(const Lent&) = delete;
  ByteView bytes() const { return bytes_; }

 private:
  ByteView bytes_;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Up to `n` bytes from `offset`; fewer only when the source ends first, none past its end.
  virtual Result<Bytes> read_at(uint64_t offset, size_t n) = 0;

  // Exactly `n` bytes from `offset`, or an unexpected-end-of-file error. Callers check declared
  // sizes against size() first, so a damaged size never turns into a large allocation here.
  Result<Bytes> read_exact(uint64_t offset, size_t n);

  // The same bytes as read_exact, lent. For a tag region that is parsed and let go: a span source
  // lends its own memory, a file source a buffer it reuses, so the region is neither allocated nor
  // copied once more. Other sources read it through read_at and keep the copy until the next loan.
  virtual Result<Lent> lend(uint64_t offset, size_t n);

 private:
  Bytes lent_;
};

// A span of memory that outlives the source.
class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(ByteView bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  Result<Bytes> read_at(uint64_t offset, size_t n) override;
  Result<Lent> lend(uint64_t offset, size_t n) override;

 private:
  ByteView bytes_;
};

}  // namespace sonitag
