/*
 * Finds where the audio of a stream starts and ends by stepping over the tags around it. Both
 * region functions start after the leading ID3v2 tag, and stream_region also steps over an APE tag
 * found there. The start has to be settled first, because trailing_tags_start works back from the
 * end of the file and uses it as the limit that a trailing tag may not cross.
 */
#include "containers/ape/stream_bounds.h"

#include "containers/ape/ape_tag.h"
#include "containers/id3v1/id3v1.h"
#include "containers/id3v2/leading_tag.h"

namespace sonitag::ape {

Result<uint64_t> trailing_tags_start(ByteSource& source, uint64_t not_before) {
  SONITAG_ASSIGN(bool has_id3v1, id3v1::has_trailing_tag(source, not_before));
  uint64_t end = source.size() - (has_id3v1 ? id3v1::kTagSize : 0);
  if (end < not_before || end - not_before < kHeaderSize) return end;
  SONITAG_ASSIGN(Bytes footer, source.read_at(end - kHeaderSize, kHeaderSize));
  if (!starts_with(footer, "APETAGEX")) return end;
  auto parsed = parse_header(footer);
  if (!parsed.ok()) return end;
  // The footer counts the items and itself; a header before the items is 32 bytes more.
  uint64_t length = parsed->size + (parsed->has_header() ? kHeaderSize : 0);
  // With the end at 5000, a size of 1032 and a header, the length is 1064 and the audio ends at
  // 3936. A footer whose length does not fit is left as part of the audio.
  if (parsed->size < kHeaderSize || length > end - not_before) return end;
  return end - length;
}

Result<StreamRegion> stream_region(ByteSource& source) {
  StreamRegion region;
  SONITAG_ASSIGN(region.start, id3v2::leading_tag_end(source));
  SONITAG_ASSIGN(Bytes header, source.read_at(region.start, kHeaderSize));
  if (starts_with(header, "APETAGEX")) {
    auto parsed = parse_header(header);
    if (parsed.ok()) region.start += kHeaderSize + uint64_t{parsed->size};
  }
  // The declared size may run past the file; the start is pulled back so that the search from the
  // end gets a limit inside it.
  if (region.start > source.size()) region.start = source.size();
  SONITAG_ASSIGN(region.end, trailing_tags_start(source, region.start));
  return region;
}

Result<StreamRegion> frame_region(ByteSource& source) {
  StreamRegion region;
  SONITAG_ASSIGN(region.start, id3v2::leading_tag_end(source));
  SONITAG_ASSIGN(region.end, trailing_tags_start(source, region.start));
  return region;
}

}  // namespace sonitag::ape
