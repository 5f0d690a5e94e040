// The ID3v2 tag at the start of a file: where it ends, and the writers that place a tag there.
#pragma once

#include <cstdint>
#include <optional>

#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"
#include "containers/id3v2/tag_writer.h"
#include "containers/save_options.h"

namespace sonitag::id3v2 {

// The size of an ID3v2 tag that starts at `offset` of the source (header, body and a footer when
// flagged), or nothing when no ID3v2 header starts there.
Result<std::optional<uint64_t>> tag_size_at(ByteSource& source, uint64_t offset);

// Where a leading ID3v2 tag ends: its size, or 0 when the file starts with none.
Result<uint64_t> leading_tag_end(ByteSource& source);

// The file with its leading ID3v2 tag (only one at offset 0) replaced by `tag_bytes`, which may be
// empty to remove it.
Result<Edit> replace_leading_tag(Bytes tag_bytes, ByteSource& file);

// How a tag saved with `options` is laid out, where it had `room` bytes (0 for a new tag) beside
// `audio_size` bytes of audio.
TagLayout layout_in(const SaveOptions& options, uint64_t room, uint64_t audio_size);

// The writers of the containers that keep ID3v2 at the file start: MPEG and ADTS files save the
// tag there; APE and FLAC files always lose it, whatever the tag holds; Musepack files lose an
// empty one and refuse to save any other.
Result<Edit> save_leading_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options = {});
Result<Edit> strip_leading_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options = {});
Result<Edit> strip_empty_leading_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options = {});

}  // namespace sonitag::id3v2
