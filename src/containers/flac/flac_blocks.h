// The metadata blocks of a native FLAC stream: "fLaC", then blocks of a one-byte header (last-block
// flag and type), a 24-bit big-endian length and the body, up to the first audio frame.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/byte_source.h"

namespace sonitag::flac {

enum BlockType : uint8_t {
  kStreamInfo = 0,
  kPadding = 1,
  kVorbisComment = 4,
  kPicture = 6,
};

inline constexpr uint8_t kLastBlockFlag = 0x80;
inline constexpr uint32_t kLargestBlock = 0xFFFFFF;

struct BlockRef {
  uint8_t type;
  uint64_t body_offset;
  uint32_t length;
};

struct StreamLayout {
  std::vector<BlockRef> blocks;  // in file order, STREAMINFO first
  uint64_t audio_start;          // the first byte after the last metadata block
};

// Walks the blocks of the stream whose "fLaC" marker is at `marker`, reading only block headers.
// Refuses a stream without the marker or a leading STREAMINFO block of at least 18 bytes, a block
// that runs past the end of the source, and a second VORBIS_COMMENT block.
Result<StreamLayout> walk_blocks(ByteSource& source, uint64_t marker);

}  // namespace sonitag::flac
