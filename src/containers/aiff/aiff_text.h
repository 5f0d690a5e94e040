// AIFF text chunks: "NAME", "AUTH", "(c) ", "ANNO" (one per comment) and "COMT" (timed comments).
#pragma once

#include <optional>

#include "containers/byte_source.h"
#include "containers/generic_tag.h"
#include "containers/iff/iff_chunks.h"

namespace sonitag::aiff {

// True for the chunks that make up the AIFF text tag.
bool is_text_chunk(const iff::Chunk& chunk);

// The AIFF text tag made of the text chunks of the file, in file order, or nothing when there are
// none. "(c) " gives an unknown text item; "COMT" an unknown binary item holding the chunk's data
// as it is, so that the timed comments survive a save.
Result<std::optional<GenericTag>> read_text_tag(ByteSource& source, const iff::ChunkLayout& layout);

// The text chunks of a tag, whole and big-endian, in the order "COMT", "NAME", "AUTH", "(c) ",
// "ANNO"; no bytes for a tag without any of them.
Bytes build_text_chunks(const GenericTag& tag);

}  // namespace sonitag::aiff
