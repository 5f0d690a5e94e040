// A run of back-to-back frames in a window of a stream (MPEG audio, ADTS), counted by their
// headers. Streams without a length header are measured from the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "containers/byte_source.h"
#include "containers/bytes.h"
#include "containers/property_support.h"

namespace sonitag::mpeg {

struct FrameRun {
  uint64_t frames = 0;
  uint64_t bytes = 0;
  uint64_t samples = 0;
};

// What a frame header says: its length in bytes and the samples it decodes to.
struct FrameSize {
  size_t length = 0;
  uint32_t samples = 0;
};

// Counts the frames of `window` from its start, as long as each header is valid and the whole
// frame is in the window. `frame_at` gives the size of a frame whose header starts at the front of
// the bytes it is given, or nothing. Frames shorter than their header end the run.
template <class FrameAt>
FrameRun count_frames(ByteView window, FrameAt frame_at) {
  FrameRun run;
  size_t position = 0;
  while (position < window.size()) {
    std::optional<FrameSize> frame = frame_at(window.subspan(position));
    if (!frame || frame->length < 4 || frame->length > window.size() - position) break;
    ++run.frames;
    run.bytes += frame->length;
    run.samples += frame->samples;
    position += frame->length;
  }
  return run;
}

// Counts the frames of the stream from `from` to `end` of `source` by their headers alone, each
// `header_size` bytes (the frames between them are not read, but by the read-ahead of the source),
// as long as each header is valid and its frame ends by `end`. A scan for the exact length where
// no header gives it: it reads the whole stream.
template <class FrameAt>
Result<FrameRun> scan_frames(ByteSource& source, uint64_t from, uint64_t end, size_t header_size, FrameAt frame_at) {
  FrameRun run;
  for (uint64_t position = from; end - position >= header_size;) {
    SONITAG_ASSIGN(Lent header, source.lend(position, header_size));
    std::optional<FrameSize> frame = frame_at(header.bytes());
    if (!frame || frame->length < header_size || frame->length > end - position) break;
    ++run.frames;
    run.bytes += frame->length;
    run.samples += frame->samples;
    position += frame->length;
  }
  return run;
}

// The duration and bitrate of a stream of `audio_bytes` from a run at its start: measured when the
// run is the whole stream, else estimated at the run's average frame length.
inline void measure_by_run(AudioProperties& audio, const FrameRun& run, uint64_t audio_bytes, uint32_t sample_rate) {
  if (run.frames == 0) return;
  audio.duration_exact = run.bytes == audio_bytes;
  uint64_t samples = audio.duration_exact ? run.samples
                                          : static_cast<uint64_t>(static_cast<double>(audio_bytes) /
                                                                  static_cast<double>(run.bytes) * static_cast<double>(run.samples));
  set_duration(audio, samples, sample_rate);
  audio.bitrate = average_bitrate(audio_bytes, audio.duration_ms);
}

}  // namespace sonitag::mpeg
