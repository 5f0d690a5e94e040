// WavPack files: blocks of audio, an APEv2 tag and an ID3v1 tag at the end. The audio itself is
// never read.
#pragma once

#include "containers/ape/stream_bounds.h"
#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/read_request.h"

namespace sonitag::wavpack {

// Every block starts with a 32-byte header whose size field counts what follows its first 8 bytes.
inline constexpr size_t kBlockHeaderSize = 32;

// Checks the header of the first block, at `offset`, and gives where it ends.
Result<uint64_t> check_stream_header(ByteSource& source, uint64_t offset);

// Where the blocks that follow one another from `offset` end: past the last whole block.
Result<uint64_t> stream_end(ByteSource& source, uint64_t offset);

// The audio properties of the stream in `region`, between its tags.
Result<AudioProperties> read_properties(ByteSource& source, ape::StreamRegion region, DurationScan duration);

}  // namespace sonitag::wavpack
