// What the readers of stream headers share: telling damage (absent fields) from a failed read (an
// error), the reads of a bounded window, and the durations and rates made from sample counts.
#pragma once

#include <cstdint>
#include <optional>

#include "containers/byte_source.h"
#include "containers/audio_properties.h"

namespace sonitag {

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

}  // namespace sonitag
