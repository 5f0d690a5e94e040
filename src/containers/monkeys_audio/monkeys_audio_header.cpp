/*
 * Checks the start of a Monkey's Audio stream and gives the offset just past its header. The
 * version picks one of two layouts, which sets where the fields lie; both then share one bounds
 * check and one test of channels and sample rate.
 */
#include "containers/monkeys_audio/monkeys_audio_file.h"

namespace sonitag::monkeys_audio {

namespace {

LibError header_error(std::string description) { return LibError::decode(ContainerKind::ape, std::move(description)); }

}  // namespace

Result<uint64_t> check_stream_header(ByteSource& source, uint64_t offset) {
  // A short read is accepted here, since an old file may hold fewer than 52 bytes.
  SONITAG_ASSIGN(Bytes head, source.read_at(offset, kDescriptorSize));
  if (!starts_with(head, "MAC "))
    return fail(header_error("Invalid data found while reading header, expected any of [\"MAC \", \"APETAGEX\", \"ID3\"]"));
  ByteReader reader(head);
  reader.skip(4);
  auto version = reader.read_u16_le();
  if (!version) return fail(header_error("File header is incomplete"));

  uint64_t fields_at = offset;
  size_t fields_size = kOldHeaderSize;
  size_t channels_at = 10, sample_rate_at = 12;
  if (*version >= kDescriptorVersion) {
    reader.skip(2);
    auto descriptor_size = reader.read_u32_le();
    auto header_size = reader.read_u32_le();
    if (!descriptor_size || !header_size || *descriptor_size < kDescriptorSize || *header_size < kHeaderSize)
      return fail(header_error("File header is incomplete"));
    fields_at = offset + *descriptor_size;
    fields_size = kHeaderSize;
    // Compression and flags take 2 + 2 bytes and three counts 4 each, so the channels are at 16 +
    // 2 bits-per-sample bytes = 18.
    channels_at = 18;
    sample_rate_at = 20;
  }
  // Subtracting after the first test avoids a sum that could wrap.
  if (fields_at > source.size() || source.size() - fields_at < fields_size)
    return fail(header_error("File header is incomplete"));
  SONITAG_ASSIGN(Bytes fields, source.read_exact(fields_at, fields_size));
  ByteReader channels(ByteView(fields).subspan(channels_at));
  ByteReader sample_rate(ByteView(fields).subspan(sample_rate_at));
  if (channels.read_u16_le().value_or(0) == 0 || sample_rate.read_u32_le().value_or(0) == 0)
    return fail(header_error("File header has no channels or no sample rate"));
  return fields_at + fields_size;
}

}  // namespace sonitag::monkeys_audio
