// What the readers of stream headers share: telling damage (absent fields) from a failed read (an
// error), the reads of a bounded window, and the durations and rates made from sample counts.
#pragma once

#include <cstdint>
#include <optional>

#include "containers/byte_source.h"
#include "containers/audio_properties.h"

namespace sonitag::properties {

// True for a failure of the source itself; every other error of a walker means damaged headers.
bool is_read_failure(const LibError& error);

// The value of a walker's result, nothing when the headers it walked are damaged, or the error
// when the source could not be read.
template <class T>
Result<std::optional<T>> unless_damaged(Result<T> result) {
  if (result.ok()) return std::optional<T>(std::move(result).value());
  if (is_read_failure(result.error())) return fail(std::move(result).error());
  return std::optional<T>();
}

// Runs `fill`, a reader that fills the record as far as the headers allow and fails where they are
// damaged: the record keeps what was found before, and only a failed read is an error.
template <class Fill>
Result<AudioProperties> filled(Fill fill) {
  AudioProperties audio;
  Status status = fill(audio);
  if (!status.ok() && is_read_failure(status.error())) return fail(std::move(status).error());
  return audio;
}

// Sets the duration of `samples` at `sample_rate`, when both are known.
void set_duration(AudioProperties& audio, uint64_t samples, uint32_t sample_rate);

// Bits per second of `bytes` over the duration, when it is known and not zero.
std::optional<uint32_t> average_bitrate(uint64_t bytes, std::optional<double> duration_ms);

// Where the audio of a stream that may end with an APE tag and an ID3v1 tag ends: before them.
// Reads the places of their markers only. `not_before` is where the audio starts.
Result<uint64_t> trailing_tags_start(ByteSource& source, uint64_t not_before);

// The bytes of the stream between the tags of a Monkey's Audio, WavPack or Musepack file: after a
// leading ID3v2 tag and an APE tag that follows it, before the APE and ID3v1 tags at the end.
struct StreamRegion {
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t size() const { return end > start ? end - start : 0; }
};
Result<StreamRegion> stream_region(ByteSource& source);

}  // namespace sonitag::properties
