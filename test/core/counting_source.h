// A source that counts the bytes another one hands out, for tests of how much a reader reads.
#pragma once

#include "containers/byte_source.h"

namespace sonitag::test {

class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(ByteSource& inner) : inner_(inner) {}
  uint64_t size() const override { return inner_.size(); }
  Result<Bytes> read_at(uint64_t offset, size_t n) override {
    SONITAG_ASSIGN(Bytes bytes, inner_.read_at(offset, n));
    bytes_read_ += bytes.size();
    return bytes;
  }
  Result<Lent> lend(uint64_t offset, size_t n) override {
    SONITAG_ASSIGN(Lent bytes, inner_.lend(offset, n));
    bytes_read_ += bytes.bytes().size();
    return bytes;
  }
  uint64_t bytes_read() const { return bytes_read_; }

 private:
  ByteSource& inner_;
  uint64_t bytes_read_ = 0;
};

}  // namespace sonitag::test
