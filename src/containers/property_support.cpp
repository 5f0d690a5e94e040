#include "containers/property_support.h"

#include "containers/ape/ape_tag.h"
#include "containers/id3v1/id3v1.h"
#include "containers/id3v2/leading_tag.h"

namespace sonitag::properties {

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
  if (bits_per_second >= UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(bits_per_second + 0.5);
}

Result<uint64_t> trailing_tags_start(ByteSource& source, uint64_t not_before) {
  SONITAG_ASSIGN(bool has_id3v1, id3v1::has_trailing_tag(source, not_before));
  uint64_t end = source.size() - (has_id3v1 ? id3v1::kTagSize : 0);
  if (end < not_before || end - not_before < ape::kHeaderSize) return end;
  SONITAG_ASSIGN(Bytes footer, source.read_at(end - ape::kHeaderSize, ape::kHeaderSize));
  if (!starts_with(footer, "APETAGEX")) return end;
  auto parsed = ape::parse_header(footer);
  if (!parsed.ok()) return end;
  // The footer counts the items and itself; a header before the items is 32 bytes more.
  uint64_t length = parsed->size + (parsed->has_header() ? ape::kHeaderSize : 0);
  if (parsed->size < ape::kHeaderSize || length > end - not_before) return end;
  return end - length;
}

Result<StreamRegion> stream_region(ByteSource& source) {
  StreamRegion region;
  SONITAG_ASSIGN(region.start, id3v2::leading_tag_end(source));
  SONITAG_ASSIGN(Bytes header, source.read_at(region.start, ape::kHeaderSize));
  if (starts_with(header, "APETAGEX")) {
    auto parsed = ape::parse_header(header);
    if (parsed.ok()) region.start += ape::kHeaderSize + uint64_t{parsed->size};
  }
  if (region.start > source.size()) region.start = source.size();
  SONITAG_ASSIGN(region.end, trailing_tags_start(source, region.start));
  return region;
}

}  // namespace sonitag::properties
