#include "containers/flac/flac_blocks.h"

namespace sonitag::flac {

namespace {

constexpr size_t kMarkerSize = 4;
constexpr size_t kBlockHeaderSize = 4;
constexpr uint32_t kSmallestStreamInfo = 18;

LibError flac_error(std::string description) { return LibError::decode(ContainerKind::flac, std::move(description)); }

}  // namespace

Result<StreamLayout> walk_blocks(ByteSource& source, uint64_t marker) {
  SONITAG_ASSIGN(Bytes marker_bytes, source.read_at(marker, kMarkerSize));
  if (!starts_with(marker_bytes, "fLaC")) return fail(flac_error("File missing \"fLaC\" stream marker"));

  StreamLayout layout;
  uint64_t position = marker + kMarkerSize;
  bool seen_comment = false;
  while (position < source.size()) {
    SONITAG_ASSIGN(Bytes header_bytes, source.read_exact(position, kBlockHeaderSize));
    ByteReader header(header_bytes);
    uint8_t flags_and_type = *header.read_u8();
    uint32_t length = *header.read_u24_be();
    BlockRef block{static_cast<uint8_t>(flags_and_type & 0x7F), position + kBlockHeaderSize, length};
    if (length > source.size() - block.body_offset) return fail(LibError::io(IoError::unexpected_eof()));
    if (layout.blocks.empty()) {
      if (block.type != kStreamInfo) return fail(flac_error("File missing mandatory STREAMINFO block"));
      if (length < kSmallestStreamInfo) return fail(flac_error("File has an invalid STREAMINFO block size (< 18)"));
    }
    if (block.type == kVorbisComment) {
      if (seen_comment) return fail(flac_error("Streams are only allowed one Vorbis Comments block per stream"));
      seen_comment = true;
    }
    layout.blocks.push_back(block);
    position = block.body_offset + length;
    if (flags_and_type & kLastBlockFlag) break;
  }
  if (layout.blocks.empty()) return fail(flac_error("File missing mandatory STREAMINFO block"));
  layout.audio_start = position;
  return layout;
}

}  // namespace sonitag::flac
