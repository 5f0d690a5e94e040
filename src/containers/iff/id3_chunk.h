// ID3v2 tags stored as a chunk of a RIFF (little-endian) or AIFF (big-endian) container.
#pragma once

#include <optional>
#include <vector>

#include "containers/byte_source.h"
#include "containers/generic_tag.h"
#include "containers/save_options.h"
#include "containers/iff/iff_chunks.h"

namespace sonitag::iff {

// "ID3 " is written; "id3 " is read too.
bool is_id3_chunk(const Chunk& chunk);

// The ID3v2 tag of a chunk, or nothing when the chunk holds no ID3v2 header. A tag that declares
// itself longer than its chunk is read as far as the chunk goes.
Result<std::optional<GenericTag>> read_id3v2_chunk(ByteSource& source, const Chunk& chunk, const Form& form,
                                                   TagReading reading = {});

// The file with its "ID3 " and "id3 " chunks removed and, when `tag_bytes` is not empty, an "ID3 "
// chunk holding them appended to the container.
Result<Edit> put_id3v2_chunk(ByteView tag_bytes, ByteSource& file, const Form& form);

// The writer of ID3v2 tags in WAV and AIFF files: the tag in the ID3v2.4 layout, in its chunk.
Result<Edit> save_id3v2_chunk(const GenericTag& tag, ByteSource& file, const Form& form, const SaveOptions& options);

// The same for the files of one form, as the container table takes it.
template <const Form& form>
Result<Edit> save_id3v2_chunk(const GenericTag& tag, ByteSource& file, const SaveOptions& options) {
  return save_id3v2_chunk(tag, file, form, options);
}

}  // namespace sonitag::iff
