// MPEG audio streams: an ID3v2 tag at the start, an APE tag and an ID3v1 tag at the end, which
// ape::StreamTags reads and writes as in a stream without a header of its own.
#pragma once

#include "containers/audio_properties.h"
#include "containers/byte_source.h"

namespace sonitag::mpeg {

Result<AudioProperties> read_properties(ByteSource& source);

}  // namespace sonitag::mpeg
