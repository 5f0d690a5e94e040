// The tags of RIFF WAVE files: an ID3v2 chunk and a LIST INFO chunk.
#pragma once

#include <vector>

#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"

namespace sonitag::wav {

// The tags of a WAV file, in file order.
Result<std::vector<GenericTag>> read_tags(ByteSource& source, ContainerKind kind, StoredView view = StoredView::skip);

// The file with its LIST INFO chunk replaced, appended or removed.
Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, ContainerKind kind);

}  // namespace sonitag::wav
