// ID3v2 tags: reading versions 2.2, 2.3 and 2.4, writing version 2.4.
#pragma once

#include <cstdint>
#include <optional>

#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"

namespace sonitag::id3v2 {

inline constexpr size_t kHeaderSize = 10;
inline constexpr size_t kPaddingSize = 1024;

// The size of an ID3v2 tag that starts at `offset` of the source (header, body and a footer when
// flagged), or nothing when no ID3v2 header starts there.
Result<std::optional<uint64_t>> tag_size_at(ByteSource& source, uint64_t offset);

// Reads the ID3v2 tag at offset 0, when there is one. A tag whose declared size goes past the end
// of the source is refused before anything is allocated for it.
Result<std::optional<GenericTag>> read_leading_tag(ByteSource& source);

// Parses a whole tag, header included, into a generic tag of format ID3v2.
Result<GenericTag> parse_tag(ByteView tag);

// The bytes of a tag in the ID3v2.4 layout with 1024 bytes of padding; no bytes at all when the
// tag has no frames. Fails with `oversized` when frames and padding reach 2^28 bytes.
Result<Bytes> build_tag(const GenericTag& tag);

// The file with its leading ID3v2 tag (only one at offset 0) replaced by `tag_bytes`, which may be
// empty to remove it.
Result<Edit> replace_leading_tag(Bytes tag_bytes, ByteSource& file);

}  // namespace sonitag::id3v2
