/*
 * Separates source failures from damage, and turns sample and byte counts into milliseconds and
 * bit rates.
 */
#include "containers/property_support.h"


namespace sonitag {

// Running past the end counts as damage, not as a failed read.
bool is_read_failure(const LibError& error) {
  return error.io_error().has_value() && error.io_error()->kind() != IoKind::unexpected_eof;
}

void set_duration(AudioProperties& audio, uint64_t samples, uint32_t sample_rate) {
  if (sample_rate == 0) return;
  audio.duration_ms = static_cast<double>(samples) * 1000.0 / sample_rate;
}

std::optional<uint32_t> average_bitrate(uint64_t bytes, std::optional<double> duration_ms) {
  if (!duration_ms || *duration_ms <= 0) return std::nullopt;
  double bits_per_second = static_cast<double>(bytes) * 8.0 * 1000.0 / *duration_ms;
  // Checked before the cast, which is undefined for a double out of range.
  if (bits_per_second >= UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(bits_per_second + 0.5);
}

}  // namespace sonitag
