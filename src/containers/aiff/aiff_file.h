// The tags of AIFF and AIFF-C files: an ID3v2 chunk and the text chunks.
#pragma once

#include <vector>

#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"
#include "containers/save_options.h"
#include "containers/iff/iff_chunks.h"
#include "containers/read_request.h"

namespace sonitag::aiff {

// "FORM", the size and "AIFF" or "AIFC"; big-endian sizes; the audio in the "SSND" chunk. A file
// must hold a "COMM" chunk of at least 18 bytes and an "SSND" chunk.
Status check_header(ByteView header);
Status check_chunks(const iff::ChunkLayout& layout);
inline constexpr iff::Form kForm{ContainerKind::aiff, true, "SSND", check_header, check_chunks, false};

// The tags of an AIFF file, in file order, and its audio properties, as asked: the chunks
// are walked once for both.
Result<FileRead> read(ByteSource& source, const ReadRequest& request);

// The file with its text chunks rebuilt from the tag.
Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options = {});

// The audio properties of the file whose chunks `layout` walked; null when they are damaged.
Result<AudioProperties> read_properties(ByteSource& source, const iff::ChunkLayout* layout);

}  // namespace sonitag::aiff
