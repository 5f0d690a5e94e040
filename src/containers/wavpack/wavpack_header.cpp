/*
 * Recognises a WavPack stream by its first block header and finds where its run of blocks ends.
 * The header check is strict and reports an error, while the walk simply stops at bytes that are
 * not a whole block and does not look at the version.
 */
#include "containers/wavpack/wavpack_file.h"

namespace sonitag::wavpack {

namespace {

// The stream versions read.
constexpr uint16_t kOldest = 0x402;
constexpr uint16_t kNewest = 0x410;

}  // namespace

Result<uint64_t> check_stream_header(ByteSource& source, uint64_t offset) {
  SONITAG_ASSIGN(Bytes head, source.read_at(offset, kBlockHeaderSize));
  ByteReader reader(head);
  auto magic = reader.take(4);
  auto block_size = reader.read_u32_le();
  auto version = reader.read_u16_le();
  if (!magic || !starts_with(*magic, "wvpk") || !block_size || !version || head.size() < kBlockHeaderSize)
    return fail(LibError::decode(ContainerKind::wavpack, "File has an incomplete block header"));
  if (*block_size < kBlockHeaderSize - 8 || *version < kOldest || *version > kNewest)
    return fail(LibError::decode(ContainerKind::wavpack, "File has an invalid block header"));
  return offset + kBlockHeaderSize;
}

Result<uint64_t> stream_end(ByteSource& source, uint64_t offset) {
  // Each block is at least its header long, so the walk ends.
  uint64_t at = offset;
  // Testing `at` against the size first keeps the unsigned subtraction from wrapping.
  while (at <= source.size() && source.size() - at >= kBlockHeaderSize) {
    SONITAG_ASSIGN(Bytes head, source.read_at(at, 8));
    ByteReader reader(head);
    auto magic = reader.take(4);
    auto block_size = reader.read_u32_le();
    if (!magic || !starts_with(*magic, "wvpk") || !block_size || *block_size < kBlockHeaderSize - 8) break;
    if (*block_size > source.size() - at - 8) break;
    // The smallest size accepted, 24, moves on by 32 bytes. Widening before the addition keeps a
    // size near the 32-bit limit from wrapping.
    at += 8 + uint64_t{*block_size};
  }
  return at;
}

}  // namespace sonitag::wavpack
