// The tags of RIFF WAVE files: an ID3v2 chunk and a LIST INFO chunk.
#pragma once

#include <vector>

#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"
#include "containers/save_options.h"
#include "containers/iff/iff_chunks.h"
#include "containers/read_request.h"

namespace sonitag::wav {

// "RIFF", the size and "WAVE"; little-endian sizes; the audio in the "data" chunk.
Status check_header(ByteView header);
inline constexpr iff::Form kForm{ContainerKind::wav, false, "data", check_header, nullptr, true};

// The tags of a WAV file, in file order, and its audio properties, as asked: the chunks
// are walked once for both.
Result<FileRead> read(ByteSource& source, const ReadRequest& request);

// The file with its LIST INFO chunk replaced, appended or removed.
Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options = {});

// The audio properties of the file whose chunks `layout` walked; null when they are damaged.
Result<AudioProperties> read_properties(ByteSource& source, const iff::ChunkLayout* layout);

}  // namespace sonitag::wav
