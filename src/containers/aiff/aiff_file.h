// The tags of AIFF and AIFF-C files: an ID3v2 chunk and the text chunks.
#pragma once

#include <vector>

#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"

namespace sonitag::aiff {

// The tags of an AIFF file, in file order.
Result<std::vector<GenericTag>> read_tags(ByteSource& source, ContainerKind kind, StoredView view = StoredView::skip);

// The file with its text chunks rebuilt from the tag.
Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, ContainerKind kind);

}  // namespace sonitag::aiff
