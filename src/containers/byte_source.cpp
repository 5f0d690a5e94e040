/*
 * Checks byte ranges against a source's size and hands them out as owned copies or loans. The base
 * class builds both on read_at, while SpanSource lends its own memory.
 */
#include "containers/byte_source.h"

#include <algorithm>

namespace sonitag {

Result<Bytes> ByteSource::read_exact(uint64_t offset, size_t n) {
  // Subtracting after the first test avoids a wrapping offset + n: with size 10 and offset 8, n =
  // 3 fails because 3 > 2.
  if (offset > size() || n > size() - offset) return fail(LibError::io(IoError::unexpected_eof()));
  SONITAG_ASSIGN(Bytes bytes, read_at(offset, n));
  if (bytes.size() != n) return fail(LibError::io(IoError::unexpected_eof()));
  return bytes;
}

Result<Lent> ByteSource::lend(uint64_t offset, size_t n) {
  SONITAG_ASSIGN(lent_, read_exact(offset, n));
  return Lent(lent_);
}

namespace {

LibError unexpected_end() { return LibError::io(IoError::unexpected_eof()); }

}  // namespace

Result<Lent> SpanSource::lend(uint64_t offset, size_t n) {
  if (offset > bytes_.size() || n > bytes_.size() - offset) return fail(unexpected_end());
  return Lent(bytes_.subspan(static_cast<size_t>(offset), n));
}

Result<Bytes> SpanSource::read_at(uint64_t offset, size_t n) {
  if (offset >= bytes_.size()) return Bytes{};
  size_t count = static_cast<size_t>(std::min<uint64_t>(n, bytes_.size() - offset));
  auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(offset);
  return Bytes(begin, begin + static_cast<std::ptrdiff_t>(count));
}

}  // namespace sonitag
