// Musepack files (SV7 and SV8): the stream header first (after a leading ID3v2 tag), an APEv2 tag
// and an ID3v1 tag at the end. The audio itself is never read.
#pragma once

#include <optional>

#include "containers/ape/stream_bounds.h"
#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/read_request.h"

namespace sonitag::musepack {

// SV7: the fixed header fields after the four bytes of magic.
inline constexpr size_t kSv7HeaderSize = 24;

// Checks the SV7 header, or the first SV8 packet, at `offset`, and gives where it ends.
Result<uint64_t> check_stream_header(ByteSource& source, uint64_t offset);

// The audio properties of the stream in `region`, between its tags.
Result<AudioProperties> read_properties(ByteSource& source, ape::StreamRegion region, DurationScan duration);

// A number of SV8's variable length (packet sizes, sample counts): at most nine bytes of seven
// bits, most significant first, each but the last with its high bit set. Nothing when the bytes
// end first or there would be more.
std::optional<uint64_t> read_varint(ByteReader& reader);

}  // namespace sonitag::musepack
