// ID3v1 tags: 128 bytes at the very end of the file, in the ID3v1.1 layout.
#pragma once

#include <optional>

#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"
#include "containers/save_options.h"

namespace sonitag::id3v1 {

inline constexpr size_t kTagSize = 128;

// True when a block of 128 bytes is an ID3v1 tag: it starts with "TAG" and does not end with
// the footer of an APE tag.
bool is_tag_block(ByteView block);

// True when the last 128 bytes of `bytes` are an ID3v1 tag.
bool ends_with_tag(ByteView bytes);

// The same test on a source, reading only the marker and the place of an APE footer, for a tag
// that starts at or after `not_before`.
Result<bool> has_trailing_tag(ByteSource& source, uint64_t not_before);

// The ID3v1 tag in the last 128 bytes of the source, when there is one that starts at or after
// `not_before` (so that it cannot overlap a tag at the start of the file).
Result<std::optional<GenericTag>> read_trailing_tag(ByteSource& source, uint64_t not_before = 0);

// The 128 bytes of a tag, "TAG" included.
GenericTag parse_tag(ByteView block);

// The 128 bytes for a generic tag, or nothing when it holds none of the ID3v1 fields.
std::optional<Bytes> build_tag(const GenericTag& tag);

// The file with its ID3v1 tag written over the existing one, appended, or removed when the generic
// tag holds none of the ID3v1 fields.
Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options = {});

// The same for a file whose last 128 bytes are the existing tag when `has_tag`, and whose tag may
// begin no earlier than `not_before`. An empty tag whose removal would leave "TAG" 128 bytes from
// the new end becomes a blank tag instead, so that those bytes stay out of the tag.
Result<Edit> replace_trailing_tag(const GenericTag& tag, ByteSource& file, bool has_tag, uint64_t not_before);

}  // namespace sonitag::id3v1
