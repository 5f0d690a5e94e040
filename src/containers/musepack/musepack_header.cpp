/*
 * Checks how a Musepack stream begins and works out where its header ends, from the first 30 bytes
 * alone.
 */
#include "containers/musepack/musepack_file.h"

namespace sonitag::musepack {

namespace {

constexpr size_t kMaxSizeBytes = 9;

LibError header_error(std::string description) { return LibError::decode(ContainerKind::musepack, std::move(description)); }

}  // namespace

std::optional<uint64_t> read_varint(ByteReader& reader) {
  uint64_t value = 0;
  for (size_t i = 0; i < kMaxSizeBytes; ++i) {
    auto byte = reader.read_u8();
    if (!byte) return std::nullopt;
    // The bytes 0x81 0x00 give 1 * 128 + 0 = 128; nine bytes fill 63 bits at most, so the shift
    // loses none.
    value = (value << 7) | (*byte & 0x7F);
    if (!(*byte & 0x80)) return value;
  }
  return std::nullopt;
}

Result<uint64_t> check_stream_header(ByteSource& source, uint64_t offset) {
  SONITAG_ASSIGN(Bytes head, source.read_at(offset, 4 + 2 + kSv7HeaderSize));
  if (starts_with(head, "MP+")) {
    // SV7 needs 28 of the 30 bytes asked for, so a slightly shorter read still passes.
    if (head.size() < 4 + kSv7HeaderSize) return fail(header_error("File header is incomplete"));
    return offset + 4 + kSv7HeaderSize;
  }
  if (!starts_with(head, "MPCK")) return fail(header_error("File missing magic signature"));
  // The first packet: a key of two capital letters and a size that counts key and size bytes.
  ByteReader reader(ByteView(head).subspan(4));
  auto key = reader.take(2);
  if (!key || (*key)[0] < 'A' || (*key)[0] > 'Z' || (*key)[1] < 'A' || (*key)[1] > 'Z')
    return fail(header_error("File has an invalid packet key"));
  auto size = read_varint(reader);
  // The reader started at the key, so its two bytes are taken off to leave the length of the size
  // field.
  size_t size_bytes = reader.position() - 2;
  // With a one-byte size field the least size is 3, an empty packet.
  if (!size || *size < 2 + size_bytes || *size > source.size() - offset - 4)
    return fail(header_error("File has an invalid packet size"));
  return offset + 4 + *size;
}

}  // namespace sonitag::musepack
