// Monkey's Audio files: the stream header first (after a leading ID3v2 tag), an APEv2 tag and an
// ID3v1 tag at the end. The audio itself is never read.
#pragma once

#include "containers/ape/stream_bounds.h"
#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/read_request.h"

namespace sonitag::monkeys_audio {

// From version 3.98 on a descriptor of its own size comes first, then the header; before it, one
// header of 32 bytes.
inline constexpr uint16_t kDescriptorVersion = 3980;
inline constexpr uint32_t kDescriptorSize = 52;
inline constexpr uint32_t kHeaderSize = 24;
inline constexpr size_t kOldHeaderSize = 32;

// Checks the descriptor and header that start at `offset`, and gives where they end.
Result<uint64_t> check_stream_header(ByteSource& source, uint64_t offset);

// The audio properties of the stream in `region`, between its tags.
Result<AudioProperties> read_properties(ByteSource& source, ape::StreamRegion region, DurationScan duration);

}  // namespace sonitag::monkeys_audio
