// True Audio files: an ID3v2 tag at the start, then the stream header ("TTA1" and the layout of
// the samples), the seek table and the frames, then an APEv2 tag and an ID3v1 tag at the end. The
// audio itself is never read.
#pragma once

#include <optional>

#include "containers/ape/stream_bounds.h"
#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/read_request.h"

namespace sonitag::true_audio {

// "TTA1", then the format, channels, bits per sample, sample rate, samples per channel and the
// header's CRC, little-endian.
inline constexpr size_t kHeaderSize = 22;

struct StreamHeader {
  uint16_t channels = 0;
  uint16_t bits_per_sample = 0;
  uint32_t sample_rate = 0;
  uint32_t samples = 0;  // per channel
};

// The header at the start of `bytes`, when they start with "TTA1" and hold all of it.
std::optional<StreamHeader> parse_header(ByteView bytes);

// Checks the stream header at `offset`, and gives where it ends.
Result<uint64_t> check_stream_header(ByteSource& source, uint64_t offset);

// The audio properties of the stream in `region`, between its tags. The header always gives the
// sample count, so no scan is ever needed.
Result<AudioProperties> read_properties(ByteSource& source, ape::StreamRegion region, DurationScan duration);

}  // namespace sonitag::true_audio
