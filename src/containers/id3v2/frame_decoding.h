// The transformations a tag or a frame may carry: unsynchronisation and zlib compression.
#pragma once

#include <cstddef>

#include "containers/bytes.h"
#include "containers/lib_error.h"

namespace sonitag::id3v2 {

// Undoes unsynchronisation: every 00 byte that follows an FF byte is removed.
Bytes undo_unsynchronisation(ByteView bytes);

// Inflates a zlib stream that should hold at most `limit` bytes. Output grows with the data that
// really comes out of the stream, never from the declared size, and inflating stops with an error
// as soon as it passes `limit`.
Result<Bytes> inflate_frame(ByteView compressed, size_t limit);

}  // namespace sonitag::id3v2
