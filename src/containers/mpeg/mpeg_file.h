// MPEG audio streams: an ID3v2 tag at the start, an APE tag and an ID3v1 tag at the end, which
// ape::StreamFile reads and writes as in a stream without a header of its own.
#pragma once

#include "containers/ape/stream_bounds.h"
#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/read_request.h"

namespace sonitag::mpeg {

// The audio properties of the stream in `region`, between its tags.
Result<AudioProperties> read_properties(ByteSource& source, ape::StreamRegion region, DurationScan duration);

}  // namespace sonitag::mpeg
