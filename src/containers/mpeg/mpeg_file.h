// Where the tags of MPEG audio and ADTS files live: ID3v2 at the start, APE and ID3v1 at the end.
#pragma once

#include <vector>

#include "containers/byte_source.h"
#include "containers/generic_tag.h"

namespace sonitag::mpeg {

// The tags of an MPEG or AAC stream, in file order.
Result<std::vector<GenericTag>> read_tags(ByteSource& source, ContainerKind kind, StoredView view = StoredView::skip);

}  // namespace sonitag::mpeg
