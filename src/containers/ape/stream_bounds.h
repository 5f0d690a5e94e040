// Where the audio of a stream lies between its tags: after a leading ID3v2 tag (and an APE tag
// right after it), before the APE and ID3v1 tags at the end. The readers of audio properties ask;
// only the markers and sizes of the tags are read.
#pragma once

#include <cstdint>

#include "containers/byte_source.h"

namespace sonitag::ape {

// Where the audio of a stream that may end with an APE tag and an ID3v1 tag ends: before them.
// Reads the places of their markers only. `not_before` is where the audio starts.
Result<uint64_t> trailing_tags_start(ByteSource& source, uint64_t not_before);

// The bytes of a stream with a header of its own (Monkey's Audio, WavPack, Musepack) between its
// tags: after a leading ID3v2 tag and an APE tag that follows it, before the APE and ID3v1 tags at
// the end.
struct StreamRegion {
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t size() const { return end > start ? end - start : 0; }
};
Result<StreamRegion> stream_region(ByteSource& source);

// The bytes of a stream of frames (MPEG audio, ADTS) between its tags: after a leading ID3v2 tag,
// before the APE and ID3v1 tags at the end.
Result<StreamRegion> frame_region(ByteSource& source);

}  // namespace sonitag::ape
