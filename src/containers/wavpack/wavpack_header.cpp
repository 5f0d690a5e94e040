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

}  // namespace sonitag::wavpack
