// Vorbis comments in the comment packet of Ogg Vorbis, Opus and Speex streams.
#pragma once

#include <vector>

#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"

namespace sonitag::ogg {

// The Vorbis comments of an Ogg stream.
Result<std::vector<GenericTag>> read_tags(ByteSource& source, ContainerKind kind, StoredView view = StoredView::skip);

// The file with its comment packet rebuilt from the tag.
Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, ContainerKind kind);

}  // namespace sonitag::ogg
