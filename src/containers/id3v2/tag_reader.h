// Reading ID3v2 tags of versions 2.2, 2.3 and 2.4.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "containers/byte_source.h"
#include "containers/generic_tag.h"

namespace sonitag::id3v2 {

// A tag at the start of a file, and how many bytes it takes there.
struct LeadingTag {
  GenericTag tag;
  uint64_t size;
};

// Reads the ID3v2 tag at offset 0, when there is one. A tag whose declared size goes past the end
// of the source is refused before anything is allocated for it.
Result<std::optional<LeadingTag>> read_leading_tag(ByteSource& source, TagReading reading = {});

// The same, the tag appended to `tags`: gives where it ends, 0 when the source starts with none.
Result<uint64_t> read_leading_tag_into(std::vector<GenericTag>& tags, ByteSource& source, TagReading reading);

// Parses a whole tag, header included, into a generic tag of format ID3v2, with its stored view
// when asked. Frames that do not decode are stepped over with a warning (frame_walk.h); the tag
// fails only for a header, or an extended header, that is not valid. `offset` is where the tag
// begins in the file, for the offsets of the warnings.
Result<GenericTag> parse_tag(ByteView tag, TagReading reading = {}, uint64_t offset = 0);

}  // namespace sonitag::id3v2
