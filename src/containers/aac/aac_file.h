// ADTS streams of AAC audio: an ID3v2 tag at the start, an ID3v1 tag at the end.
#pragma once

#include <vector>

#include "containers/ape/stream_bounds.h"
#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/generic_tag.h"
#include "containers/read_request.h"

namespace sonitag::aac {

// The tags of an ADTS stream, in file order, and its audio properties, as asked: the frames lie
// between the tags that reading them found.
Result<FileRead> read(ByteSource& source, const ReadRequest& request);

// The audio properties of the frames of `region`.
Result<AudioProperties> read_properties(ByteSource& source, ape::StreamRegion region, DurationScan duration);

}  // namespace sonitag::aac
