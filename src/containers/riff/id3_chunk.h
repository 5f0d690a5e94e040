// ID3v2 tags stored as a chunk of a RIFF (little-endian) or AIFF (big-endian) container.
#pragma once

#include <vector>

#include "containers/byte_source.h"
#include "containers/generic_tag.h"

namespace sonitag::chunks {

// The destination with its first "ID3 " or "id3 " chunk removed and, when `tag_bytes` is not
// empty, an "ID3 " chunk holding them appended to the container.
Result<Bytes> save_id3v2_chunk(ByteView tag_bytes, const Bytes& destination, ContainerKind kind);

}  // namespace sonitag::chunks
