/*
 * Checks that the bytes at an offset begin a stream of the expected kind, and gives the offset
 * just past the part it looked at. check_stream_header picks the checker for the kind; each
 * checker matches the magic first and then tests the fields that decide whether the header can be
 * real. No state is kept between calls, and errors from the checkers carry the container kind.
 */
#include "containers/ape/stream_header.h"

namespace sonitag::ape {

namespace {

// The WavPack stream versions read.
constexpr uint16_t kWavPackOldest = 0x402;
constexpr uint16_t kWavPackNewest = 0x410;

// Musepack SV7: the fixed header fields after the magic; SV8: a packet of at most nine size bytes.
constexpr size_t kSv7HeaderSize = 24;
// Nine bytes of seven bits each make 63 bits, so the size built from them fits in 64.
constexpr size_t kMaxVarintBytes = 9;

LibError header_error(ContainerKind kind, std::string description) {
  return LibError::decode(kind, std::move(description));
}

// The version right after the magic decides the layout: older files have their fields at the
// offset itself, newer ones behind a descriptor.
Result<uint64_t> check_monkeys_audio(ByteSource& source, uint64_t offset) {
  SONITAG_ASSIGN(Bytes head, source.read_at(offset, kDescriptorSize));
  if (!starts_with(head, "MAC "))
    return fail(header_error(ContainerKind::ape,
                             "Invalid data found while reading header, expected any of [\"MAC \", \"APETAGEX\", \"ID3\"]"));
  ByteReader reader(head);
  reader.skip(4);
  auto version = reader.read_u16_le();
  if (!version) return fail(header_error(ContainerKind::ape, "File header is incomplete"));

  uint64_t fields_at = offset;
  size_t fields_size = kOldMonkeysHeaderSize;
  // Places within the 32-byte header of older versions; the newer header holds the same two fields
  // at 18 and 20.
  size_t channels_at = 10, sample_rate_at = 12;
  if (*version >= kDescriptorVersion) {
    // Steps over the two bytes after the version, so that the descriptor's size is read from byte
    // 8.
    reader.skip(2);
    auto descriptor_size = reader.read_u32_le();
    auto header_size = reader.read_u32_le();
    if (!descriptor_size || !header_size || *descriptor_size < kDescriptorSize || *header_size < kMonkeysHeaderSize)
      return fail(header_error(ContainerKind::ape, "File header is incomplete"));
    // The descriptor gives its own length, so one longer than 52 bytes still leads to the header:
    // at offset 0 with a length of 60, the fields begin at 60.
    fields_at = offset + *descriptor_size;
    fields_size = kMonkeysHeaderSize;
    channels_at = 18;
    sample_rate_at = 20;
  }
  // The first test keeps the subtraction in the second from wrapping when the descriptor's size
  // points past the end.
  if (fields_at > source.size() || source.size() - fields_at < fields_size)
    return fail(header_error(ContainerKind::ape, "File header is incomplete"));
  SONITAG_ASSIGN(Bytes fields, source.read_exact(fields_at, fields_size));
  ByteReader channels(ByteView(fields).subspan(channels_at));
  ByteReader sample_rate(ByteView(fields).subspan(sample_rate_at));
  if (channels.read_u16_le().value_or(0) == 0 || sample_rate.read_u32_le().value_or(0) == 0)
    return fail(header_error(ContainerKind::ape, "File header has no channels or no sample rate"));
  // Ends after the 24 or 32 bytes that were read, even where the header declares a larger size.
  return fields_at + fields_size;
}

Result<uint64_t> check_wavpack(ByteSource& source, uint64_t offset) {
  SONITAG_ASSIGN(Bytes head, source.read_at(offset, kWavPackHeaderSize));
  ByteReader reader(head);
  auto magic = reader.take(4);
  auto block_size = reader.read_u32_le();
  auto version = reader.read_u16_le();
  // The fields read so far take up only 10 bytes, so the full length of the header needs a test of
  // its own.
  if (!magic || !starts_with(*magic, "wvpk") || !block_size || !version || head.size() < kWavPackHeaderSize)
    return fail(header_error(ContainerKind::wavpack, "File has an incomplete block header"));
  // The block size leaves out the first 8 bytes, so a block that is nothing but its header stores
  // 24, and less than that cannot be right.
  if (*block_size < kWavPackHeaderSize - 8 || *version < kWavPackOldest || *version > kWavPackNewest)
    return fail(header_error(ContainerKind::wavpack, "File has an invalid block header"));
  return offset + kWavPackHeaderSize;
}

Result<uint64_t> check_musepack(ByteSource& source, uint64_t offset) {
  // Enough for either version: SV7 needs 28 bytes, SV8 at most 15 for the magic, the key and nine
  // size bytes.
  SONITAG_ASSIGN(Bytes head, source.read_at(offset, 4 + 2 + kSv7HeaderSize));
  if (starts_with(head, "MP+")) {
    if (head.size() < 4 + kSv7HeaderSize) return fail(header_error(ContainerKind::musepack, "File header is incomplete"));
    return offset + 4 + kSv7HeaderSize;
  }
  if (!starts_with(head, "MPCK")) return fail(header_error(ContainerKind::musepack, "File missing magic signature"));
  // The first packet: a key of two capital letters and a size that counts key and size bytes.
  ByteReader reader(ByteView(head).subspan(4));
  auto key = reader.take(2);
  if (!key || (*key)[0] < 'A' || (*key)[0] > 'Z' || (*key)[1] < 'A' || (*key)[1] > 'Z')
    return fail(header_error(ContainerKind::musepack, "File has an invalid packet key"));
  uint64_t size = 0;
  size_t size_bytes = 0;
  while (true) {
    auto byte = reader.read_u8();
    if (!byte || ++size_bytes > kMaxVarintBytes) return fail(header_error(ContainerKind::musepack, "File has an invalid packet size"));
    // Seven bits a byte, the highest first, and a set top bit says that another byte follows: 0x81
    // 0x00 gives 128.
    size = (size << 7) | (*byte & 0x7F);
    if (!(*byte & 0x80)) break;
  }
  // With one size byte the smallest packet is 3. The subtraction cannot wrap, since the magic, key
  // and size were already read from the source past the offset.
  if (size < 2 + size_bytes || size > source.size() - offset - 4)
    return fail(header_error(ContainerKind::musepack, "File has an invalid packet size"));
  return offset + 4 + size;
}

}  // namespace

Result<uint64_t> check_stream_header(ByteSource& source, ContainerKind kind, uint64_t offset) {
  switch (kind) {
    case ContainerKind::ape: return check_monkeys_audio(source, offset);
    case ContainerKind::wavpack: return check_wavpack(source, offset);
    case ContainerKind::musepack: return check_musepack(source, offset);
    // The other kinds are named instead of left to a default, so that a newly added kind can be
    // noticed at compile time.
    case ContainerKind::aac:
    case ContainerKind::aiff:
    case ContainerKind::flac:
    case ContainerKind::mpeg:
    case ContainerKind::mp4:
    case ContainerKind::opus:
    case ContainerKind::vorbis:
    case ContainerKind::speex:
    case ContainerKind::wav: break;
  }
  return fail(LibError::unknown_container());
}

}  // namespace sonitag::ape
