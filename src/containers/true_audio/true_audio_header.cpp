/*
 * Recognises a True Audio stream header and decodes its sample layout; the check for a stream at
 * an offset relies on the same parser.
 */
#include "containers/true_audio/true_audio_file.h"

namespace sonitag::true_audio {

std::optional<StreamHeader> parse_header(ByteView bytes) {
  if (bytes.size() < kHeaderSize || !starts_with(bytes, "TTA1")) return std::nullopt;
  ByteReader reader(bytes.subspan(4));
  reader.skip(2);  // the format: integer, encrypted or floating-point samples
  StreamHeader header;
  // The size check above covers these reads, which end at byte 18 of 22, so the zero fallbacks are
  // not reached.
  header.channels = reader.read_u16_le().value_or(0);
  header.bits_per_sample = reader.read_u16_le().value_or(0);
  header.sample_rate = reader.read_u32_le().value_or(0);
  header.samples = reader.read_u32_le().value_or(0);
  return header;
}

Result<uint64_t> check_stream_header(ByteSource& source, uint64_t offset) {
  SONITAG_ASSIGN(Bytes head, source.read_at(offset, kHeaderSize));
  if (!starts_with(head, "TTA1"))
    return fail(LibError::decode(ContainerKind::true_audio, "File missing magic signature"));
  // The signature matched, so this fails only when fewer than 22 bytes were read.
  if (!parse_header(head)) return fail(LibError::decode(ContainerKind::true_audio, "File header is incomplete"));
  return offset + kHeaderSize;
}

}  // namespace sonitag::true_audio
