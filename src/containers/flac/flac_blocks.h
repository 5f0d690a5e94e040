// The metadata blocks of a native FLAC stream: "fLaC", then blocks of a one-byte header (last-block
// flag and type), a 24-bit big-endian length and the body, up to the first audio frame.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "containers/byte_source.h"
#include "containers/read_warning.h"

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
  uint64_t length;  // as the header declares it, or as the content says where the two disagree

  uint64_t header_offset() const { return body_offset - 4; }
};

struct StreamLayout {
  std::vector<BlockRef> blocks;  // in file order, STREAMINFO first
  uint64_t audio_start;          // the first byte after the last metadata block
  // Why the walk stopped at a block it could not tell the end of (one cut by the end of the file,
  // or one whose length leads to no next block) or, right after STREAMINFO, at a header no block
  // can have: the blocks before it are read, and `audio_start` is where it begins. A save refuses
  // such a stream, which it cannot rebuild without knowing where the audio starts.
  std::optional<LibError> stopped;
  // Blocks whose length disagreed with their content, and where the walk stopped.
  ReadWarnings warnings;
};

// Walks the blocks of the stream whose "fLaC" marker is at `marker`, reading only block headers
// and, where a length leads nowhere, the layout of the content. Refuses a stream without the
// marker or a leading STREAMINFO block of at least 18 bytes, all in the file.
//
// A block ends where its header says when a block header (or, after the last block, an audio
// frame or the end of the file) follows there. Where none does, a VORBIS_COMMENT or PICTURE block
// ends where its content does, if a block header or an audio frame follows that; any other block
// keeps its declared length where what follows could be a block of a type not known here. Else
// the walk stops at the block. STREAMINFO keeps its declared length; the walk stops after it
// where a header of the invalid type or a second STREAMINFO follows.
Result<StreamLayout> walk_blocks(ByteSource& source, uint64_t marker);

}  // namespace sonitag::flac
