// Writing a generic tag as an ID3v2.4 tag.
#pragma once

#include "containers/generic_tag.h"
#include "containers/lib_error.h"

namespace sonitag::id3v2 {

inline constexpr size_t kPaddingSize = 1024;

// The bytes of a tag in the ID3v2.4 layout with 1024 bytes of padding; no bytes at all when the
// tag has no frames. Fails with `oversized` when frames and padding reach 2^28 bytes.
Result<Bytes> build_tag(const GenericTag& tag);

}  // namespace sonitag::id3v2
